// In-memory tables and the record-set interface the window reads them through.
//
// The skills database is small (a few hundred rows), so it is read whole into
// tables at start-up; the window then moves record sets over them by absolute
// position, exactly as the original data controls did.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brevik {

// One field value: empty (NULL), a number, or a text (UTF-8).
class Value {
public:
    enum class Kind : uint8_t { Empty, Number, Text };

    Value() = default;
    static Value Number(double n) { Value v; v.kind_ = Kind::Number; v.number_ = n; return v; }
    static Value Text(std::string s) { Value v; v.kind_ = Kind::Text; v.text_ = std::move(s); return v; }

    Kind kind() const { return kind_; }
    bool IsEmpty() const { return kind_ == Kind::Empty; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsText() const { return kind_ == Kind::Text; }
    double number() const { return number_; }
    const std::string& text() const { return text_; }

    // The value as a bound text box shows it: a number in plain decimal digits
    // (whole numbers without a fraction), a text as it is, empty as "".
    std::string ToDisplayText() const;

    bool operator==(const Value&) const = default;

private:
    Kind kind_ = Kind::Empty;
    double number_ = 0;
    std::string text_;
};

struct Table {
    std::string name;
    std::vector<std::string> columns;          // field names by ordinal
    std::vector<std::vector<Value>> rows;      // rows in stored order; each row has columns.size() values
};

// What the window needs of a record set: absolute positioning, move-last and
// fields by ordinal. Tests may implement it with fakes.
class RecordSet {
public:
    virtual ~RecordSet() = default;
    virtual int32_t RecordCount() const = 0;
    virtual int32_t FieldCount() const = 0;
    virtual int32_t AbsolutePosition() const = 0;
    // Returns false (and stays where it was) for a position outside 0..RecordCount()-1.
    virtual bool SetAbsolutePosition(int32_t position) = 0;
    virtual void MoveLast() = 0;
    // The field of the current record; an ordinal outside the table reads as empty.
    virtual const Value& Field(int32_t ordinal) const = 0;
};

// The two record sets of a freshly opened "Data.mdb", or why it could not be opened.
struct OpenedDatabase {
    std::unique_ptr<RecordSet> skills;
    std::unique_ptr<RecordSet> xptrees;
    std::string error;    // a sentence naming the file and what is wrong
};
using DatabaseOpener = std::function<OpenedDatabase(const std::string& path)>;

// A record set over a shared in-memory table.
class TableRecordSet final : public RecordSet {
public:
    explicit TableRecordSet(std::shared_ptr<const Table> table);
    int32_t RecordCount() const override;
    int32_t FieldCount() const override;
    int32_t AbsolutePosition() const override { return position_; }
    bool SetAbsolutePosition(int32_t position) override;
    void MoveLast() override;
    const Value& Field(int32_t ordinal) const override;
    const Table& table() const { return *table_; }

private:
    std::shared_ptr<const Table> table_;
    int32_t position_ = 0;
};

}  // namespace brevik
