/*
 * Builds a complete Jet 4 database image in memory and then puts it on disk through a temporary
 * file and a rename. Tables become layouts, cells become encoded values, values become rows, and
 * rows are packed into 4096-byte pages, with long memos going to pages of their own. Pages are
 * numbered in a fixed order: header, first usage map page, table definitions, long values, data,
 * definition continuations, further map pages. Since the start of each group depends on the sizes
 * of those before it, the steps in BuildDatabase must keep their order, and pointers not yet known
 * are filled in later. Invalid input is thrown as WriteError before a file is created.
 */
#include "jet_writer.h"

#include "jet_rc4.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevik::jetwriter {
namespace {

constexpr size_t kPageSize = 4096;
constexpr size_t kDataHeader = 14;                  // data page header up to the row offset table
// The longest row an empty page can take: 4096 - 14 - 2 = 4080 bytes, the last 2 being the row's
// own entry in the offset table.
constexpr size_t kMaxRowBytes = kPageSize - kDataHeader - 2;
constexpr size_t kMaxRowsPerPage = 255;             // a page/row pointer has one byte for the row
constexpr size_t kMemoHeader = 12;
constexpr size_t kMaxNameChars = 64;
constexpr size_t kMaxCompressedMemoChars = 1024;    // Access compresses memos only up to this length
constexpr uint32_t kMemoMaxBytes = 0xFFFFFF;        // the long-value header keeps a 24-bit length

// Jet column type codes.
enum : uint8_t {
    kTypeInteger = 0x03,
    kTypeLong = 0x04,
    kTypeDouble = 0x07,
    kTypeDateTime = 0x08,
    kTypeText = 0x0A,
    kTypeOle = 0x0B,
    kTypeMemo = 0x0C,
};

using Bytes = std::vector<uint8_t>;
using Page = std::array<uint8_t, kPageSize>;

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Shifting out the low byte first gives little-endian fields whatever the byte order of the host.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Append16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Append32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The page takes the upper 24 bits and the row the low 8, so page 5, row 3 is 0x503. It holds as
// long as rows stay below 256, which kMaxRowsPerPage ensures, and pages within 0xFFFFFF, which
// BuildDatabase checks.
uint32_t PageRow(uint32_t page, uint32_t row) { return page << 8 | row; }

// ---- text -------------------------------------------------------------------------------------

// Decodes UTF-8 into UTF-16 code units; Jet 4 text is UCS-2, so only the Basic
// Multilingual Plane can be stored (libmdb turns each half of a surrogate pair
// into '?').
std::u16string DecodeUtf8(std::string_view s, const std::string& where) {
    std::u16string out;
    // One byte of input never yields more than one code unit, so the byte count is enough room.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<uint8_t>(s[i]);
        uint32_t cp = 0;
        size_t len = 0;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            throw WriteError(where + ": the text is not valid UTF-8");
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // text is refused and not read past.
        if (i + len > s.size()) throw WriteError(where + ": the text is not valid UTF-8");
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<uint8_t>(s[i + k]);
            if ((cc & 0xC0) != 0x80) throw WriteError(where + ": the text is not valid UTF-8");
            cp = cp << 6 | (cc & 0x3F);
        }
        // The smallest code point that needs each length, indexed by length. It refuses overlong
        // forms: C0 AF decodes to 0x2F, which is below 0x80 and should have been one byte. The
        // same test refuses encoded surrogates.
        static constexpr uint32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            throw WriteError(where + ": the text is not valid UTF-8");
        }
        // Beyond being no useful text, a zero would break the compressed form in EncodeJetText,
        // where a zero byte switches the mode.
        if (cp == 0) throw WriteError(where + ": the text holds a NUL character");
        if (cp > 0xFFFF) {
            throw WriteError(where + ": Jet 4 text cannot hold characters beyond U+FFFF");
        }
        out.push_back(static_cast<char16_t>(cp));
        i += len;
    }
    return out;
}

// Stores a text in Jet 4 form: the "unicode compression" form (FF FE, then one
// byte per character) where it is shorter and possible, otherwise UCS-2LE.
Bytes EncodeJetText(const std::u16string& text, bool allow_compression, const std::string& where) {
    Bytes out;
    // An empty text has no bytes and no marker. What sets it apart from NULL is the present flag
    // in EncodedValue.
    if (text.empty()) return out;
    const bool one_byte = std::all_of(text.begin(), text.end(), [](char16_t ch) { return ch <= 0xFF; });
    const bool starts_with_bom = text.front() == 0xFEFF;
    // The compressed form takes 2 + n bytes against 2n, so it pays from 3 characters: 5 bytes
    // instead of 6. At 2 characters both take 4 and the plain form is used.
    if (allow_compression && one_byte && text.size() > 2) {
        out.reserve(2 + text.size());
        out.push_back(0xFF);
        out.push_back(0xFE);
        for (char16_t ch : text) out.push_back(static_cast<uint8_t>(ch));
        return out;
    }
    // Such a text never reaches the branch above, as U+FEFF does not fit one byte. This form is
    // used even when compression is not allowed, because the plain form would be misread.
    if (starts_with_bom) {
        // Plain UCS-2 starting with U+FEFF would begin FF FE and read as the
        // compressed form; write the compressed form switched to two-byte mode.
        out = {0xFF, 0xFE, 0x00};
        for (char16_t ch : text) {
            // The low byte is stored first, so U+0100 would be written 00 01 and its leading zero
            // would be taken as another mode switch.
            if ((ch & 0xFF) == 0) {
                throw WriteError(where + ": a text that starts with U+FEFF cannot hold characters ending in a zero byte");
            }
            Append16(out, ch);
        }
        return out;
    }
    out.reserve(2 * text.size());
    for (char16_t ch : text) Append16(out, ch);
    return out;
}

Bytes EncodeName(const std::string& name, const std::string& what) {
    // Names are stored as plain two-byte text, never compressed, and the limit counts code units,
    // which makes at most 128 bytes. LayoutFor calls this just for its checks and drops the
    // result; TableDefinition uses the bytes.
    const std::u16string u = DecodeUtf8(name, what);
    if (u.empty() || u.size() > kMaxNameChars) {
        throw WriteError(what + " must have 1 to " + std::to_string(kMaxNameChars) + " characters");
    }
    Bytes out;
    for (char16_t ch : u) Append16(out, ch);
    return out;
}

// Folds ASCII letters only, leaving the bytes of other characters alone. It makes the keys for
// finding duplicate table and column names, so Name and NAME collide while names differing in the
// case of an accented letter do not.
std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// ---- the header page's masked block --------------------------------------------------------------

Page HeaderPage() {
    // Starts from zeros, which already gives the masked fields that are meant to be zero; only the
    // sort order is set explicitly.
    Page p{};
    p[1] = 0x01;
    std::memcpy(&p[0x04], "Standard Jet DB", 16);  // with its terminating zero
    Put32(&p[0x14], 1);                            // Jet 4
    // Plain values of the masked block: code page 0, database key 0 (not
    // encoded), an empty password (zeros for creation date 0), sort order
    // General (0x0409), creation date 0.
    Put16(&p[0x6E], 0x0409);
    static constexpr uint8_t kKey[] = {0xC7, 0xDA, 0x39, 0x6B};
    // Must come after every plain value in the block is set, as the cipher runs over the 128 bytes
    // from 0x18 to 0x97 in place. Anything written into that range afterwards would be stored
    // unmasked.
    jet::Rc4(kKey, sizeof kKey, &p[0x18], 128);
    return p;
}

// ---- columns and rows ----------------------------------------------------------------------------

struct ColumnLayout {
    std::string name;
    uint8_t type = 0;
    uint16_t col_len = 0;      // bytes (Text: 2 x characters; Memo and OLE: 0)
    int max_chars = 0;         // Text only
    bool fixed = false;
    uint16_t fixed_offset = 0;
    uint16_t var_index = 0;
};

// The column order here is the order of the cells in a row and of the bits in its null mask.
// fixed_len is the sum of the fixed column widths, and num_var counts the rest.
struct TableLayout {
    std::string name;
    bool system = false;
    std::vector<ColumnLayout> columns;
    uint16_t num_var = 0;
    uint16_t fixed_len = 0;
};

// Returns 0 for types of variable length, and MakeLayout relies on that to sort columns into fixed
// and variable.
uint16_t FixedLength(uint8_t type) {
    switch (type) {
    case kTypeInteger: return 2;
    case kTypeLong: return 4;
    case kTypeDouble:
    case kTypeDateTime: return 8;
    default: return 0;
    }
}

TableLayout MakeLayout(const std::string& name, bool system,
                       const std::vector<std::pair<std::string, std::pair<uint8_t, int>>>& cols) {
    // Offsets and variable indexes are handed out in column order. For Long, Text(10), Double the
    // fixed offsets are 0 and 4, fixed_len ends at 12, and the Text column gets var_index 0 and a
    // col_len of 20 bytes.
    TableLayout t;
    t.name = name;
    t.system = system;
    for (const auto& [cname, definition] : cols) {
        ColumnLayout c;
        c.name = cname;
        c.type = definition.first;
        c.max_chars = definition.second;
        c.fixed = FixedLength(c.type) > 0;
        if (c.fixed) {
            c.col_len = FixedLength(c.type);
            c.fixed_offset = t.fixed_len;
            t.fixed_len = static_cast<uint16_t>(t.fixed_len + c.col_len);
        } else {
            c.col_len = c.type == kTypeText ? static_cast<uint16_t>(2 * c.max_chars) : 0;
            // EncodeRow writes variable data in column order and depends on these indexes rising
            // in that same order.
            c.var_index = t.num_var++;
        }
        t.columns.push_back(c);
    }
    return t;
}

TableLayout LayoutFor(const TableData& table) {
    const std::string where = "table \"" + table.name + "\"";
    // Called for its checks alone: a name that is empty, too long or not valid UTF-8 throws here,
    // before any row is encoded.
    EncodeName(table.name, "the name of " + where);
    if (table.columns.empty()) throw WriteError(where + " has no columns");
    if (table.columns.size() > 255) throw WriteError(where + " has more than 255 columns");
    std::vector<std::pair<std::string, std::pair<uint8_t, int>>> cols;
    std::vector<std::string> seen;
    for (const Column& c : table.columns) {
        EncodeName(c.name, "a column name of " + where);
        const std::string key = Lower(c.name);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            throw WriteError(where + " has two columns named \"" + c.name + "\"");
        }
        seen.push_back(key);
        uint8_t type = 0;
        switch (c.type) {
        case ColumnType::Long: type = kTypeLong; break;
        case ColumnType::Integer: type = kTypeInteger; break;
        case ColumnType::Double: type = kTypeDouble; break;
        case ColumnType::Text: type = kTypeText; break;
        case ColumnType::Memo: type = kTypeMemo; break;
        }
        // ParseHeader checks the same range for CSV input, but a TableData can also be handed to
        // BuildDatabase directly.
        if (type == kTypeText && (c.max_chars < 1 || c.max_chars > 255)) {
            throw WriteError("column \"" + c.name + "\" of " + where + ": a Text column holds 1 to 255 characters");
        }
        cols.push_back({c.name, {type, c.max_chars}});
    }
    return MakeLayout(table.name, false, cols);
}

// The value of a cell as it will be stored, before the row is put together.
struct EncodedValue {
    bool present = false;  // false: NULL
    Bytes bytes;           // fixed: the value; Text: the stored text; Memo: the stored text (header added later)
};

EncodedValue EncodeCell(const ColumnLayout& col, const Cell& cell, const std::string& where) {
    EncodedValue v;
    // NULL is accepted for every column type, OLE included. The catalogue depends on this for its
    // LvProp column, since a real OLE value throws below.
    if (std::holds_alternative<std::monostate>(cell)) return v;
    v.present = true;
    const auto* whole = std::get_if<int64_t>(&cell);
    const auto* real = std::get_if<double>(&cell);
    switch (col.type) {
    case kTypeLong:
    case kTypeInteger: {
        if (!whole) throw WriteError(where + (real ? ": a fraction in a whole-number column" : ": a text in a number column"));
        const int64_t lo = col.type == kTypeLong ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int16_t>::min();
        const int64_t hi = col.type == kTypeLong ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int16_t>::max();
        // With the range checked first, cutting the value to 32 or 16 bits loses nothing, and
        // negative numbers come out in two's complement: -1 in an Integer column is FF FF.
        if (*whole < lo || *whole > hi) {
            throw WriteError(where + ": " + std::to_string(*whole) + " is out of the column's range");
        }
        v.bytes.resize(col.col_len);
        if (col.type == kTypeLong) Put32(v.bytes.data(), static_cast<uint32_t>(*whole));
        else Put16(v.bytes.data(), static_cast<uint32_t>(*whole));
        return v;
    }
    case kTypeDouble:
    case kTypeDateTime: {
        if (!whole && !real) throw WriteError(where + ": a text in a number column");
        const double d = whole ? static_cast<double>(*whole) : *real;
        // Needed for CSV input too, because the number parser there accepts words such as inf and
        // nan.
        if (!std::isfinite(d)) throw WriteError(where + ": a number that is not finite");
        v.bytes.resize(8);
        std::memcpy(v.bytes.data(), &d, 8);  // little-endian host
        return v;
    }
    case kTypeText:
    case kTypeMemo: {
        const auto* s = std::get_if<std::string>(&cell);
        if (!s) throw WriteError(where + ": a number in a text column");
        const std::u16string u = DecodeUtf8(*s, where);
        // The limit counts characters as UTF-16 units, not UTF-8 bytes, so a Text(3) column takes
        // three accented letters although they are six bytes of input.
        if (col.type == kTypeText && u.size() > static_cast<size_t>(col.max_chars)) {
            throw WriteError(where + ": the text has " + std::to_string(u.size()) + " characters; the column holds " +
                             std::to_string(col.max_chars));
        }
        const bool compress = col.type == kTypeText || u.size() <= kMaxCompressedMemoChars;
        v.bytes = EncodeJetText(u, compress, where);
        // The limit applies to the stored bytes, so a memo in two-byte form may hold about half as
        // many characters as 0xFFFFFF. A longer length would lose its high byte in the 3-byte
        // field of the memo header.
        if (v.bytes.size() > kMemoMaxBytes) throw WriteError(where + ": the memo is too long");
        return v;
    }
    case kTypeOle:
        throw WriteError(where + ": OLE values are not written");
    default:
        throw WriteError(where + ": unknown column type");
    }
}

// Rows of a data page (or a long-value page), packed from the end of the page.
class PageBuilder {
public:
    bool Fits(size_t row_len) const {
        // The new row needs its own bytes and one more 2-byte offset entry, hence the + 1. On an
        // empty page a row of 4080 bytes just fits: 4080 + 2 + 14 = 4096.
        return rows_.size() < kMaxRowsPerPage && used_ + row_len + 2 * (rows_.size() + 1) + kDataHeader <= kPageSize;
    }
    size_t Room() const {  // the longest row that still fits
        // The same sum as in Fits without the new row. The comparison below guards the unsigned
        // subtraction, which would wrap on a page with no space left for another offset entry.
        const size_t taken = used_ + 2 * (rows_.size() + 1) + kDataHeader;
        return rows_.size() >= kMaxRowsPerPage || taken >= kPageSize ? 0 : kPageSize - taken;
    }
    // Does not check the space itself, so callers ask Fits first. The index returned stays valid,
    // as rows are never removed or reordered, and it becomes the low byte of a PageRow pointer.
    uint32_t Add(Bytes row) {
        used_ += row.size();
        rows_.push_back(std::move(row));
        return static_cast<uint32_t>(rows_.size() - 1);
    }
    // Lets a stored row be changed in place, as LongValueStore does with chain pointers. The
    // length must stay the same, because used_ is not updated.
    Bytes& row(uint32_t i) { return rows_[i]; }
    bool empty() const { return rows_.empty(); }

    // Rows fill the page from its end downwards while their offsets grow upwards after the header.
    // Rows of 100 and 50 bytes start at 3996 and 3946, and the free space noted is 3946 - (14 + 4)
    // = 3928. The owner is 4 raw bytes: a table's definition page number, the LVAL mark, or zeros
    // for usage maps.
    Page Finish(const uint8_t owner[4]) const {
        Page p{};
        p[0] = 0x01;
        p[1] = 0x01;
        std::memcpy(&p[4], owner, 4);
        Put16(&p[0x0C], static_cast<uint32_t>(rows_.size()));
        size_t end = kPageSize;
        for (size_t i = 0; i < rows_.size(); ++i) {
            const size_t start = end - rows_[i].size();
            std::memcpy(&p[start], rows_[i].data(), rows_[i].size());
            Put16(&p[kDataHeader + 2 * i], static_cast<uint32_t>(start));
            end = start;
        }
        // The gap between the last offset entry and the lowest row, known only once all rows are
        // placed.
        Put16(&p[2], static_cast<uint32_t>(end - (kDataHeader + 2 * rows_.size())));
        return p;
    }

private:
    std::vector<Bytes> rows_;
    // Row bytes alone; the header and the offset table are added in Fits and Room.
    size_t used_ = 0;
};

// Long-value (LVAL) pages for memos that do not stay in their row.
struct LongValueStore {
    // Must be set before the first value is stored, since AddRow derives from it the page numbers
    // that are written into rows.
    uint32_t first_page = 0;
    std::vector<PageBuilder> pages;

    std::pair<uint32_t, uint32_t> AddRow(Bytes row) {  // page number, row
        // Only the last page is tried, so space left on earlier pages stays unused and page
        // numbers never go back.
        if (pages.empty() || !pages.back().Fits(row.size())) pages.emplace_back();
        const uint32_t r = pages.back().Add(std::move(row));
        return {first_page + static_cast<uint32_t>(pages.size() - 1), r};
    }

    // Returns the 12-byte memo header that points at the stored value.
    Bytes Store(const Bytes& data) {
        Bytes header(kMemoHeader, 0);
        const auto len = static_cast<uint32_t>(data.size());
        header[0] = static_cast<uint8_t>(len);
        header[1] = static_cast<uint8_t>(len >> 8);
        header[2] = static_cast<uint8_t>(len >> 16);
        // A value that fits one row is stored whole and marked 0x40 in the header, with the
        // pointer leading straight to its bytes.
        if (data.size() <= kMaxRowBytes) {
            const auto [page, row] = AddRow(data);
            header[3] = 0x40;
            Put32(&header[4], PageRow(page, row));
            return header;
        }
        // A chain: each row is the pointer to the next row and a chunk.
        header[3] = 0x00;
        size_t pos = 0;
        std::optional<std::pair<uint32_t, uint32_t>> prev;
        // Splits the value over as many rows as it takes. In an empty store, 10000 bytes become
        // chunks of 4076, 4076 and 1848, each after a 4-byte pointer.
        while (pos < data.size()) {
            constexpr size_t kMinChunk = 256;
            size_t room = pages.empty() ? 0 : pages.back().Room();
            // The rest of the last page is used only if it takes the pointer and at least 256
            // bytes, or all that remains. Otherwise the chunk is sized for an empty page; it is
            // then too long for the current one, so AddRow opens a new page. This also keeps room
            // - 4 from wrapping.
            if (room < 4 + std::min(kMinChunk, data.size() - pos)) room = kMaxRowBytes;
            const size_t chunk = std::min(room - 4, data.size() - pos);
            Bytes row(4, 0);
            row.insert(row.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                       data.begin() + static_cast<std::ptrdiff_t>(pos + chunk));
            const auto at = AddRow(std::move(row));
            // A row's place is known only after it is added, so the link is written back into the
            // row before it, or into the memo header for the first. The last row keeps its four
            // zero bytes, which end the chain.
            if (prev) {
                Put32(RowBytes(*prev).data(), PageRow(at.first, at.second));
            } else {
                Put32(&header[4], PageRow(at.first, at.second));
            }
            prev = at;
            pos += chunk;
        }
        return header;
    }

    // The reference points into the row's vector on its page, so use it at once and before further
    // rows are added.
    Bytes& RowBytes(std::pair<uint32_t, uint32_t> at) { return pages[at.first - first_page].row(at.second); }
};

// Puts one row together: [num_cols][fixed area][var data][eod][offsets reversed][var count][null mask].
Bytes EncodeRow(const TableLayout& t, std::vector<EncodedValue> values, LongValueStore& lval, size_t memo_inline_max,
                const std::string& where) {
    const size_t n = t.columns.size();
    // One bit per column, rounded up to whole bytes: 8 columns take 1 byte, 9 take 2.
    const size_t mask_len = (n + 7) / 8;
    // Memos: inline when short, in long-value rows otherwise. A row that would
    // be too long moves its inline memos out, the longest first.
    std::vector<bool> inline_memo(n, false);
    size_t var_total = 0;
    for (size_t c = 0; c < n; ++c) {
        const ColumnLayout& col = t.columns[c];
        // Fixed columns take their space in fixed_len even when NULL, and a NULL variable column
        // takes none, so neither adds to the total.
        if (col.fixed || !values[c].present) continue;
        if (col.type == kTypeMemo) {
            inline_memo[c] = values[c].bytes.size() <= memo_inline_max;
            // The 12-byte header stays in the row in either case; only the text itself can move
            // out.
            var_total += kMemoHeader + (inline_memo[c] ? values[c].bytes.size() : 0);
        } else {
            var_total += values[c].bytes.size();
        }
    }
    // The closing part of a row with variable columns: 2 bytes for the end of the data, 2 for each
    // offset and 2 for the count, so 10 bytes for 3 columns. A table without such columns writes
    // none of it.
    const size_t tail = t.num_var > 0 ? 2 + 2 * t.num_var + 2 : 0;
    auto row_len = [&] { return 2 + t.fixed_len + var_total + tail + mask_len; };
    // All moves are settled here, before any memo is stored, because the loop that writes the row
    // also sends the moved memos to the long-value pages. Each turn takes one memo out of the row
    // or throws, so it ends.
    while (row_len() > kMaxRowBytes) {
        size_t best = n;
        for (size_t c = 0; c < n; ++c) {
            if (inline_memo[c] && (best == n || values[c].bytes.size() > values[best].bytes.size())) best = c;
        }
        // Moving out an empty memo would free nothing, so once the longest one left is empty the
        // row cannot shrink further.
        if (best == n || values[best].bytes.empty()) {
            throw WriteError(where + ": the row takes more than " + std::to_string(kMaxRowBytes) + " bytes");
        }
        inline_memo[best] = false;
        var_total -= values[best].bytes.size();
    }

    Bytes row;
    row.reserve(row_len());
    Append16(row, static_cast<uint32_t>(n));
    // Reserves the fixed area as zeros. NULL fixed columns leave them in place, and the others are
    // copied over them at their offsets.
    row.resize(2 + t.fixed_len, 0);
    Bytes mask(mask_len, 0);
    std::vector<uint16_t> var_offsets(t.num_var, 0);
    for (size_t c = 0; c < n; ++c) {
        const ColumnLayout& col = t.columns[c];
        // A set bit means the column has a value. Column 10 is bit 2 of byte 1.
        if (values[c].present) mask[c / 8] = static_cast<uint8_t>(mask[c / 8] | 1u << (c % 8));
        if (col.fixed) {
            if (values[c].present) std::memcpy(&row[2 + col.fixed_offset], values[c].bytes.data(), col.col_len);
        }
    }
    // Variable columns in var-index order, which is column order here.
    for (size_t c = 0; c < n; ++c) {
        const ColumnLayout& col = t.columns[c];
        if (col.fixed) continue;
        // Recorded for NULL columns too: the next column then starts at the same offset and the
        // length comes out as zero. Offsets count from the start of the row, so the first one is 2
        // + fixed_len.
        var_offsets[col.var_index] = static_cast<uint16_t>(row.size());
        if (!values[c].present) continue;
        if (col.type == kTypeMemo) {
            if (inline_memo[c]) {
                Bytes header(kMemoHeader, 0);
                const auto len = static_cast<uint32_t>(values[c].bytes.size());
                header[0] = static_cast<uint8_t>(len);
                header[1] = static_cast<uint8_t>(len >> 8);
                header[2] = static_cast<uint8_t>(len >> 16);
                header[3] = 0x80;
                row.insert(row.end(), header.begin(), header.end());
                row.insert(row.end(), values[c].bytes.begin(), values[c].bytes.end());
            } else {
                const Bytes header = lval.Store(values[c].bytes);
                row.insert(row.end(), header.begin(), header.end());
            }
        } else {
            row.insert(row.end(), values[c].bytes.begin(), values[c].bytes.end());
        }
    }
    // For a Long and the Text abc, the text is stored as FF FE and 3 letters at offset 6. This
    // part then writes 11 for the end, 6 for the offset and 1 for the count, and the mask 0x03
    // closes a row of 18 bytes.
    if (t.num_var > 0) {
        // The size is taken before the two bytes are appended, so it is the offset just past the
        // last value.
        Append16(row, static_cast<uint32_t>(row.size()));  // end of the variable data
        for (size_t k = t.num_var; k-- > 0;) Append16(row, var_offsets[k]);
        Append16(row, t.num_var);
    }
    row.insert(row.end(), mask.begin(), mask.end());
    return row;
}

// The table definition as one byte stream; pages are cut from it afterwards.
Bytes TableDefinition(const TableLayout& t, uint32_t num_rows, uint32_t owned_map, uint32_t free_map) {
    // A 63-byte header, then one 25-byte entry per column, then all the names in the same order,
    // so entries and names are matched by position. A table with the single column Id comes to 63
    // + 25 + 2 + 4 + 2 = 96 bytes.
    Bytes d(0x3F, 0);
    d[0] = 0x02;
    d[1] = 0x01;
    Put32(&d[0x0C], 1625);
    Put32(&d[0x10], num_rows);
    d[0x28] = t.system ? 0x53 : 0x4E;
    Put16(&d[0x29], static_cast<uint32_t>(t.columns.size()));
    Put16(&d[0x2B], t.num_var);
    Put16(&d[0x2D], static_cast<uint32_t>(t.columns.size()));
    // BuildDatabase passes zeros for both map pointers and writes the real ones at these same
    // offsets later, so moving the fields means changing both places.
    Put32(&d[0x37], owned_map);
    Put32(&d[0x3B], free_map);
    for (size_t c = 0; c < t.columns.size(); ++c) {
        const ColumnLayout& col = t.columns[c];
        uint8_t e[25] = {};
        e[0] = col.type;
        Put32(&e[1], 1625);
        Put16(&e[5], static_cast<uint32_t>(c));
        Put16(&e[7], col.var_index);
        Put16(&e[9], static_cast<uint32_t>(c));
        const bool text = col.type == kTypeText || col.type == kTypeMemo;
        if (text) Put16(&e[0x0B], 0x0409);
        // Bit 0x01 marks a fixed column and must agree with the layout, since it decides whether
        // the offset at 0x15 or the index at 7 locates the value.
        e[0x0F] = static_cast<uint8_t>((col.fixed ? 0x01 : 0x00) | 0x02);
        e[0x10] = text ? 0x01 : 0x00;
        Put16(&e[0x15], col.fixed_offset);
        Put16(&e[0x17], col.col_len);
        d.insert(d.end(), e, e + sizeof e);
    }
    for (const ColumnLayout& col : t.columns) {
        const Bytes name = EncodeName(col.name, "column name");
        Append16(d, static_cast<uint32_t>(name.size()));
        d.insert(d.end(), name.begin(), name.end());
    }
    Append16(d, 0xFFFF);  // end of the (empty) list of column usage maps
    // Set last, when the full length is known. It covers the whole stream, including these first 8
    // bytes.
    Put32(&d[0x08], static_cast<uint32_t>(d.size()));
    return d;
}

// One table on its way to pages. In BuildDatabase entry 0 is the catalogue and entry i comes from
// tables[i - 1]. The rows are moved out of the vector into data_pages, but its size stays and
// later supplies the row count of the definition.
struct BuiltTable {
    TableLayout layout;
    std::vector<Bytes> rows;
    uint32_t tdef_page = 0;
    uint32_t first_data_page = 0;
    std::vector<PageBuilder> data_pages;
};

Bytes MapRow(uint32_t start_page, size_t page_count) {
    Bytes row;
    // A row is a zero type byte, the first page number and a bitmap in which bit i stands for
    // start_page + i. Ten pages from page 20 give a bitmap of FF 03, 7 bytes in all; an empty map
    // still has one zero bitmap byte.
    row.push_back(0x00);
    Append32(row, start_page);
    row.resize(5 + std::max<size_t>(1, (page_count + 7) / 8), 0);
    for (size_t i = 0; i < page_count; ++i) row[5 + i / 8] = static_cast<uint8_t>(row[5 + i / 8] | 1u << (i % 8));
    return row;
}

}  // namespace

std::vector<uint8_t> BuildDatabase(const std::vector<TableData>& tables, const Options& options) {
    if (tables.empty()) throw WriteError("a database needs at least one table");
    // Reserves the catalogue's own name, so a user table called MSysObjects in any mix of case is
    // refused as a duplicate.
    std::vector<std::string> seen = {"msysobjects"};
    std::vector<BuiltTable> built;
    built.reserve(tables.size() + 1);

    // The catalogue comes first; its rows are known once the table pages are.
    built.push_back({MakeLayout("MSysObjects", true,
                                {{"Id", {kTypeLong, 0}},
                                 {"ParentId", {kTypeLong, 0}},
                                 {"Name", {kTypeText, 128}},
                                 {"Type", {kTypeInteger, 0}},
                                 {"DateCreate", {kTypeDateTime, 0}},
                                 {"DateUpdate", {kTypeDateTime, 0}},
                                 {"Flags", {kTypeLong, 0}},
                                 {"ForeignName", {kTypeText, 128}},
                                 {"Database", {kTypeMemo, 0}},
                                 {"Connect", {kTypeMemo, 0}},
                                 {"LvProp", {kTypeOle, 0}}}),
                     {}, 2, 0, {}});
    for (const TableData& t : tables) {
        const std::string key = Lower(t.name);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            throw WriteError("two tables are named \"" + t.name + "\"");
        }
        seen.push_back(key);
        built.push_back({LayoutFor(t), {}, 0, 0, {}});
    }
    // The catalogue's definition is on page 2, so user tables get 3, 4 and so on. These numbers
    // must be set before the catalogue rows are built, as they serve as the object ids there.
    for (size_t i = 1; i < built.size(); ++i) built[i].tdef_page = static_cast<uint32_t>(2 + i);

    // Rows. Long values go to the pages right after the table definitions.
    LongValueStore lval;
    // With two user tables there are three definitions on pages 2 to 4, so long values start at
    // page 5. It has to be fixed before the first row is encoded.
    lval.first_page = static_cast<uint32_t>(2 + built.size());
    {
        constexpr uint32_t kTablesFolder = 0x0F000001;
        auto catalog_row = [&](uint32_t id, const std::string& name, uint32_t flags) {
            std::vector<EncodedValue> v(built[0].layout.columns.size());
            // The cells follow the column order of the catalogue layout above, and {} is NULL.
            // Going through int32_t turns a value such as 0x80000002 into -2147483646, which
            // passes the range check of a Long column with the same 32 bits.
            const std::vector<Cell> cells = {int64_t{static_cast<int32_t>(id)},
                                             int64_t{static_cast<int32_t>(kTablesFolder)},
                                             name,
                                             int64_t{1},
                                             {},
                                             {},
                                             int64_t{static_cast<int32_t>(flags)},
                                             {},
                                             {},
                                             {},
                                             {}};
            for (size_t c = 0; c < v.size(); ++c) {
                v[c] = EncodeCell(built[0].layout.columns[c], cells[c], "the catalogue");
            }
            return EncodeRow(built[0].layout, std::move(v), lval, options.memo_inline_max, "the catalogue");
        };
        // The catalogue lists itself first, with its definition page 2 as its id, and then the
        // user tables in the order given.
        built[0].rows.push_back(catalog_row(2, "MSysObjects", 0x80000002u));
        for (size_t i = 1; i < built.size(); ++i) {
            built[0].rows.push_back(catalog_row(built[i].tdef_page, built[i].layout.name, 0));
        }
    }
    for (size_t i = 1; i < built.size(); ++i) {
        const TableData& src = tables[i - 1];
        BuiltTable& bt = built[i];
        bt.rows.reserve(src.rows.size());
        for (size_t r = 0; r < src.rows.size(); ++r) {
            const auto& cells = src.rows[r];
            const std::string where = "table \"" + src.name + "\", row " + std::to_string(r + 1);
            // The CSV reader has made sure of this, but other callers may not have. Without it
            // EncodeRow would read values beyond the end of the vector.
            if (cells.size() != bt.layout.columns.size()) {
                throw WriteError(where + " has " + std::to_string(cells.size()) + " values for " +
                                 std::to_string(bt.layout.columns.size()) + " columns");
            }
            std::vector<EncodedValue> v(cells.size());
            for (size_t c = 0; c < cells.size(); ++c) {
                v[c] = EncodeCell(bt.layout.columns[c], cells[c], where + ", column \"" + bt.layout.columns[c].name + "\"");
            }
            bt.rows.push_back(EncodeRow(bt.layout, std::move(v), lval, options.memo_inline_max, where));
        }
    }

    // Data pages, table by table, in rising page numbers so readers keep the row order.
    uint32_t next_page = lval.first_page + static_cast<uint32_t>(lval.pages.size());
    for (BuiltTable& bt : built) {
        bt.first_data_page = next_page;
        for (Bytes& row : bt.rows) {
            // Rows go in strictly in order and only the last page is tried, which keeps the row
            // order. A fresh page always has room, since EncodeRow holds rows to kMaxRowBytes.
            if (bt.data_pages.empty() || !bt.data_pages.back().Fits(row.size())) bt.data_pages.emplace_back();
            bt.data_pages.back().Add(std::move(row));
        }
        next_page += static_cast<uint32_t>(bt.data_pages.size());
    }

    // Usage maps: two rows per table (pages owned, pages with free space) on page 1
    // and, when they do not fit there, on further pages at the end.
    std::vector<PageBuilder> map_pages(1);
    // Runs parallel to map_pages. The first map page is fixed at page 1; later ones hold 0 until
    // the pages before them are counted.
    std::vector<uint32_t> map_page_numbers = {1};
    std::vector<std::pair<uint32_t, uint32_t>> maps;  // per table: owned, free
    auto add_map_row = [&](Bytes row) {
        if (!map_pages.back().Fits(row.size())) {
            map_pages.emplace_back();
            map_page_numbers.push_back(0);  // numbered once the TDEF pages are counted
        }
        const uint32_t r = map_pages.back().Add(std::move(row));
        // Returns the index into map_pages, not a page number, as that may still be unknown. It is
        // translated when the definitions are written.
        return std::pair<size_t, uint32_t>{map_pages.size() - 1, r};
    };
    std::vector<std::pair<std::pair<size_t, uint32_t>, std::pair<size_t, uint32_t>>> map_slots;
    for (const BuiltTable& bt : built) {
        // A table without rows gets an empty map starting at 0, because first_data_page then names
        // a page belonging to whatever comes next.
        const auto owned = add_map_row(MapRow(bt.data_pages.empty() ? 0 : bt.first_data_page, bt.data_pages.size()));
        // The free-space map is left empty, so it names no page as having room.
        const auto free = add_map_row(MapRow(0, 0));
        map_slots.push_back({owned, free});
    }

    // Table definitions; the parts beyond their first page go to the end.
    std::vector<Bytes> tdefs;
    size_t continuation_pages = 0;
    constexpr size_t kTdefChunk = kPageSize - 8;
    for (size_t i = 0; i < built.size(); ++i) {
        // The map pointers are passed as 0 for now. They have a fixed width, so the length is
        // already final and the continuation pages can be counted.
        tdefs.push_back(TableDefinition(built[i].layout, static_cast<uint32_t>(built[i].rows.size()), 0, 0));
        const size_t body = tdefs.back().size() - 8;
        // Counts the pages needed beyond the first, rounding up. A body of 4088 bytes needs none;
        // one of 5000 leaves 912 over and needs 1.
        continuation_pages += body <= kTdefChunk ? 0 : (body - kTdefChunk + kTdefChunk - 1) / kTdefChunk;
    }
    const uint32_t first_continuation = next_page;
    const uint32_t first_extra_map = first_continuation + static_cast<uint32_t>(continuation_pages);
    for (size_t k = 1; k < map_pages.size(); ++k) map_page_numbers[k] = first_extra_map + static_cast<uint32_t>(k - 1);
    const uint32_t page_count = first_extra_map + static_cast<uint32_t>(map_pages.size() - 1);
    // Row pointers have 24 bits for the page number, so a larger file could not be addressed.
    // Checking here also comes before the whole image is allocated.
    if (page_count > 0xFFFFFF) throw WriteError("the database would be too large");

    std::vector<uint8_t> file(static_cast<size_t>(page_count) * kPageSize, 0);
    auto page_at = [&](uint32_t n) { return &file[static_cast<size_t>(n) * kPageSize]; };
    const Page header = HeaderPage();
    std::memcpy(page_at(0), header.data(), kPageSize);

    uint32_t cont = first_continuation;
    for (size_t i = 0; i < built.size(); ++i) {
        Bytes& d = tdefs[i];
        const auto& [owned, free] = map_slots[i];
        // All page numbers are known by now, so the slots become real pointers and replace the
        // zeros in the stream before it is cut into pages.
        Put32(&d[0x37], PageRow(map_page_numbers[owned.first], owned.second));
        Put32(&d[0x3B], PageRow(map_page_numbers[free.first], free.second));
        // First page: the stream from its start; continuation pages: an 8-byte header, then the stream.
        size_t pos = 8;
        uint32_t page = built[i].tdef_page;
        uint8_t* p = page_at(page);
        // Brings over the first 8 bytes of the stream; the loop then sets the page type, free
        // space and next-page link in them, as it does on continuation pages.
        std::memcpy(p, d.data(), 8);
        while (true) {
            // A stream of 5008 bytes puts 4088 on the first page after the header bytes and 912 on
            // the next, whose free space is then noted as 3176.
            const size_t chunk = std::min(kTdefChunk, d.size() - pos);
            std::memcpy(p + 8, d.data() + pos, chunk);
            p[0] = 0x02;
            p[1] = 0x01;
            Put16(p + 2, static_cast<uint32_t>(kTdefChunk - chunk));
            pos += chunk;
            if (pos >= d.size()) {
                Put32(p + 4, 0);
                break;
            }
            // Continuation pages are taken from one counter shared by all tables. It uses as many
            // as were counted above, so it stops where the further map pages begin.
            Put32(p + 4, cont);
            page = cont++;
            p = page_at(page);
        }
    }

    static constexpr uint8_t kLval[4] = {'L', 'V', 'A', 'L'};
    static constexpr uint8_t kNoOwner[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < lval.pages.size(); ++k) {
        const Page p = lval.pages[k].Finish(kLval);
        std::memcpy(page_at(lval.first_page + static_cast<uint32_t>(k)), p.data(), kPageSize);
    }
    for (const BuiltTable& bt : built) {
        uint8_t owner[4];
        // Data pages name the definition page of their table as owner, which is how a page is tied
        // to its table apart from the usage map.
        Put32(owner, bt.tdef_page);
        for (size_t k = 0; k < bt.data_pages.size(); ++k) {
            const Page p = bt.data_pages[k].Finish(owner);
            std::memcpy(page_at(bt.first_data_page + static_cast<uint32_t>(k)), p.data(), kPageSize);
        }
    }
    for (size_t k = 0; k < map_pages.size(); ++k) {
        const Page p = map_pages[k].Finish(kNoOwner);
        std::memcpy(page_at(map_page_numbers[k]), p.data(), kPageSize);
    }
    return file;
}

void WriteDatabase(const std::string& path, const std::vector<TableData>& tables, const Options& options) {
    // The image is complete before anything is created on disk, so bad input leaves an existing
    // file as it was.
    const std::vector<uint8_t> bytes = BuildDatabase(tables, options);
    // The temporary file is in the same directory as the target, hence on the same file system, so
    // the rename can replace an existing file in one step. mkstemp fills in the six X characters
    // in place, and tmp then holds the real name.
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) throw WriteError("cannot create a file beside \"" + path + "\": " + std::strerror(errno));
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // An interrupted call wrote nothing and is repeated. A short write is no error either:
            // done moves on and the loop sends the rest.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Keeps the error of a failed write before the calls below can change errno.
    const int saved = errno;
    // mkstemp creates the file for its owner alone, so it is opened for reading by others here.
    // The data is flushed before the rename, so that the final name does not come to stand for
    // content that is not yet on disk.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close stands on the left so that it runs even after a failure and the descriptor is not
    // leaked.
    ok = ::close(fd) == 0 && ok;
    // After an earlier failure the rename is not attempted, so the old file stays. Either kind of
    // failure removes the temporary file before throwing.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = ok ? errno : saved;
        std::remove(tmp.c_str());
        throw WriteError("cannot write \"" + path + "\": " + std::strerror(err));
    }
}

}  // namespace brevik::jetwriter
