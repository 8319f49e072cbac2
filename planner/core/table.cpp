/*
 * Formats field values as display text and moves a current position over a shared, read-only
 * table. Reads go through that position and fall back to an empty value instead of failing.
 */
#include "table.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace brevik {

std::string Value::ToDisplayText() const {
    switch (kind_) {
    case Kind::Empty:
        return {};
    case Kind::Text:
        return text_;
    case Kind::Number:
        break;
    }
    // Below 1e15 the cast to long long cannot overflow, so 3.0 shows as "3"; 2.5 fails the trunc
    // test and goes to to_chars.
    if (std::isfinite(number_) && number_ == std::trunc(number_) && std::fabs(number_) < 1e15) {
        return std::to_string(static_cast<long long>(number_));
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, number_);
    return std::string(buf, res.ptr);
}

TableRecordSet::TableRecordSet(std::shared_ptr<const Table> table) : table_(std::move(table)) {}

int32_t TableRecordSet::RecordCount() const { return static_cast<int32_t>(table_->rows.size()); }

int32_t TableRecordSet::FieldCount() const { return static_cast<int32_t>(table_->columns.size()); }

bool TableRecordSet::SetAbsolutePosition(int32_t position) {
    if (position < 0 || position >= RecordCount()) return false;
    position_ = position;
    return true;
}

void TableRecordSet::MoveLast() {
    if (RecordCount() > 0) position_ = RecordCount() - 1;
}

const Value& TableRecordSet::Field(int32_t ordinal) const {
    // Static, because callers get a reference that must outlive this call.
    static const Value empty;
    // Needed even for the initial position 0, which an empty table does not have.
    if (position_ < 0 || position_ >= RecordCount()) return empty;
    const auto& row = table_->rows[static_cast<size_t>(position_)];
    if (ordinal < 0 || static_cast<size_t>(ordinal) >= row.size()) return empty;
    return row[static_cast<size_t>(ordinal)];
}

}  // namespace brevik
