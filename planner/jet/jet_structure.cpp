/*
 * Walks the parts of a Jet 4 file that libmdb will follow and returns a sentence for the first
 * problem it meets, or an empty string. The constructor decodes the pages if the file has a key,
 * and the checks reach pages through Page, which yields null past the end. CheckCatalog and
 * CheckTable both have ReadDefinition collect the columns and data pages, then let CheckRows go
 * through the records, which passes long values to CheckLongValue and catalogue properties to
 * CheckProperties. The caller's bytes must outlive the object, since they are copied only when
 * decoding is needed.
 */
#include "jet_structure.h"

#include "jet_rc4.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

namespace brevik::jet {
namespace {

constexpr size_t kPage = 4096;
// The low 13 bits of a row slot are the offset and the upper three are flags. 13 bits reach 8191,
// so a masked offset still has to be compared with the page size.
constexpr unsigned kOffsetMask = 0x1FFF;

// Puts the value together from its bytes, low byte first, so alignment does not matter: 0x34 0x12
// gives 0x1234. The caller makes sure the bytes exist.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A row of a data page as libmdb finds it: start (flags kept) and length.
bool FindRow(const unsigned char* page, unsigned row, unsigned& start, unsigned& len) {
    // Keeps the slot itself inside the page: slot 1000 lies at 14 + 2000 = 2014.
    if (row > 1000) return false;
    start = U16(page + 14 + 2 * row);
    // Rows are stacked downwards from the end of the page, so a row ends where the one before it
    // starts. If row 0 starts at 4000 and row 1 at 3900, their lengths are 96 and 100.
    const unsigned next = row == 0 ? kPage : (U16(page + 12 + 2 * row) & kOffsetMask);
    const unsigned s = start & kOffsetMask;
    // Equal offsets pass and give a length of 0, which callers have to handle.
    if (s >= kPage || s > next || next > kPage) return false;
    len = next - s;
    return true;
}

// Column names only need to be matched against a few ASCII names.
std::string AsciiLower(const std::vector<unsigned char>& raw) {
    std::string out;
    // The bytes FF FE mark a compressed name with one byte per character; otherwise the name is
    // UTF-16, low byte first.
    if (raw.size() >= 2 && raw[0] == 0xFF && raw[1] == 0xFE) {
        for (size_t i = 2; i < raw.size(); ++i) out.push_back(static_cast<char>(raw[i]));
    } else {
        // A character with a nonzero high byte becomes 0x7F, so it cannot be mistaken for the
        // ASCII letter that shares its low byte. An odd last byte is ignored.
        for (size_t i = 0; i + 1 < raw.size(); i += 2) out.push_back(raw[i + 1] ? '\x7f' : static_cast<char>(raw[i]));
    }
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Only the column types that the checks compare against.
enum : uint8_t { kInteger = 0x03, kLong = 0x04, kText = 0x0A, kOle = 0x0B, kMemo = 0x0C };

}  // namespace

bool LooksLikeJet4(const unsigned char* b, size_t size) {
    // Covers the highest byte read below, at 0x17.
    if (size < 0x18) return false;
    // Sixteen bytes are compared, the 15 characters and the closing zero, so a longer name with
    // the same beginning does not match.
    return b[0] == 0 && std::memcmp(b + 4, "Standard Jet DB", 16) == 0 && b[0x14] == 1 && b[0x15] == 0 &&
           b[0x16] == 0 && b[0x17] == 0;
}

struct JetStructure::Column {
    uint8_t type = 0;
    bool fixed = false;
    // Position in a record's table of variable-column offsets; meaningful only when fixed is
    // false.
    uint16_t var_index = 0;
    // Number of the column's bit in the mask at the end of each record.
    uint16_t row_number = 0;
    std::string name;
};

struct JetStructure::Definition {
    // Zero means that the records carry no offset table at all.
    uint16_t num_var = 0;
    std::vector<Column> columns;
    // Sorted, without duplicates and each below page_count_, which lets CheckRows use Page without
    // a null test.
    std::vector<uint32_t> data_pages;  // as the pages-owned map lists them
};

JetStructure::JetStructure(const unsigned char* bytes, size_t size) : bytes_(bytes), page_count_(size / kPage) {
    // With a database key the pages after the first are RC4-coded, each with the
    // key XOR its page number; libmdb decodes them as it reads, so do we.
    uint32_t key = 0;
    // One whole page is enough for the 128 header bytes from 0x18. The division above drops an
    // incomplete last page, so a shorter file counts as having none.
    if (page_count_) {
        // The header block from 0x18 is masked with RC4 under a fixed key.
        static constexpr unsigned char kHeaderKey[] = {0xC7, 0xDA, 0x39, 0x6B};
        std::array<unsigned char, 128> header{};
        std::memcpy(header.data(), bytes + 0x18, header.size());
        Rc4(kHeaderKey, sizeof kHeaderKey, header.data(), header.size());
        // The key stands at file offset 0x3E, which is byte 38 of the block copied from 0x18.
        key = U32(header.data() + (0x3E - 0x18));
    }
    if (key != 0) {
        // Decodes into a copy, because the caller hands the original bytes to libmdb, which
        // decodes them itself.
        plain_.assign(bytes, bytes + page_count_ * kPage);
        for (size_t p = 1; p < page_count_; ++p) {
            // With key 0x11223344, page 3 gets 0x11223347, fed to RC4 low byte first as 47 33 22
            // 11. Page 0 is not coded this way, so the loop starts at 1.
            const uint32_t k = key ^ static_cast<uint32_t>(p);
            const unsigned char kb[4] = {static_cast<unsigned char>(k), static_cast<unsigned char>(k >> 8),
                                         static_cast<unsigned char>(k >> 16), static_cast<unsigned char>(k >> 24)};
            Rc4(kb, 4, plain_.data() + p * kPage, kPage);
        }
        bytes_ = plain_.data();
    }
}

const unsigned char* JetStructure::Page(uint32_t n) const {
    // A non-null result has a full 4096 bytes behind it, because page_count_ counts whole pages
    // only.
    return n < page_count_ ? bytes_ + static_cast<size_t>(n) * kPage : nullptr;
}

// Fills def and returns an empty string, or returns the problem with def possibly half filled.
// Only a definition that came back without a problem may go to CheckRows.
std::string JetStructure::ReadDefinition(uint32_t tdef_page, Definition& def) const {
    const std::string where = "the table definition on page " + std::to_string(tdef_page);
    const unsigned char* first = Page(tdef_page);
    if (!first || first[0] != 0x02) return where + " is missing";

    // The definition as one stream: the first page whole, then each continuation page past its header.
    std::vector<unsigned char> d(first, first + kPage);
    std::unordered_set<uint32_t> seen = {tdef_page};
    // The chain ends at link 0, at a page that is absent or of another type, or at one already
    // visited. A chain that ends too early leaves the stream short, and the length tests below
    // report it.
    for (uint32_t next = U32(first + 4); next != 0;) {
        const unsigned char* p = Page(next);
        if (!p || p[0] != 0x02 || !seen.insert(next).second) break;
        d.insert(d.end(), p + 8, p + kPage);
        next = U32(p + 4);
    }
    // The fixed offsets used here and for the page map are within the first page, which the stream
    // always contains.
    const uint16_t num_cols = U16(&d[0x2D]);
    const uint32_t num_real_idx = U32(&d[0x33]);
    def.num_var = U16(&d[0x2B]);
    if (num_cols > 255) return where + " declares " + std::to_string(num_cols) + " columns";
    // The column entries follow the 63-byte header and 12 bytes per index: with 2 indexes and 11
    // columns they start at 87 and end at 87 + 275 = 362. The sum is 64 bits wide so that a huge
    // index count cannot wrap around.
    uint64_t pos = 0x3F + 12ull * num_real_idx;
    if (pos + 25ull * num_cols > d.size()) return where + " runs past its pages";
    for (uint16_t i = 0; i < num_cols; ++i, pos += 25) {
        const unsigned char* e = &d[pos];
        Column c;
        c.type = e[0];
        c.var_index = U16(e + 7);
        c.row_number = U16(e + 9);
        c.fixed = (e[15] & 0x01) != 0;
        if (c.row_number > 255) return where + " gives a column an impossible number";
        def.columns.push_back(c);
    }
    // The names follow all the entries in the same order, each with a 2-byte length in front, so
    // this loop continues from the pos the first one left.
    for (Column& c : def.columns) {
        if (pos + 2 > d.size()) return where + " runs past its pages";
        const uint16_t len = U16(&d[pos]);
        pos += 2;
        if (pos + len > d.size()) return where + " runs past its pages";
        c.name = AsciiLower(std::vector<unsigned char>(d.begin() + static_cast<long>(pos),
                                                       d.begin() + static_cast<long>(pos + len)));
        pos += len;
    }

    // The map of the pages the table owns: libmdb copies it by the row's length and walks it.
    const uint32_t map = U32(&d[0x37]);
    const unsigned char* map_page = Page(map >> 8);
    unsigned start = 0;
    unsigned len = 0;
    if (!map_page || !FindRow(map_page, map & 0xFF, start, len)) return where + " points to no page map";
    const unsigned char* m = map_page + (start & kOffsetMask);
    // A map of type 0 needs its type byte and a 4-byte first page number before any bits.
    if (len < 1 || (m[0] == 0 && len < 5)) return where + " has a page map that is too short";
    if (m[0] == 0) {
        const uint32_t base = U32(m + 1);
        for (uint32_t i = 0; i < (len - 5) * 8; ++i) {
            // Bit i stands for page base + i: with base 100, bit 2 of the second bitmap byte is i
            // = 10, page 110. The last comparison drops numbers that wrapped past 32 bits.
            if ((m[5 + i / 8] >> (i % 8) & 1) && base + i < page_count_ && base + i >= base) def.data_pages.push_back(base + i);
        }
    } else if (m[0] == 1) {
        // A map of type 1 is a list of pointers to bitmap pages, each covering 4092 * 8 = 32736
        // pages.
        for (unsigned k = 0; 1 + 4 * (k + 1) <= len; ++k) {
            const uint32_t bitmap_page = U32(m + 1 + 4 * k);
            // No bitmap page means that the table owns nothing in this range; k still advances, so
            // later ranges keep their numbers.
            if (!bitmap_page) continue;
            const unsigned char* b = Page(bitmap_page);
            if (!b) return where + " has a page map that points past the end of the file";
            for (uint32_t i = 0; i < (kPage - 4) * 8; ++i) {
                // Bit 5 of the second bitmap page, k = 1, is page 32736 + 5 = 32741.
                const uint64_t page = static_cast<uint64_t>(k) * (kPage - 4) * 8 + i;
                if ((b[4 + i / 8] >> (i % 8) & 1) && page < page_count_) def.data_pages.push_back(static_cast<uint32_t>(page));
            }
        }
    }
    // libmdb walks the map in rising page order, each page once.
    std::sort(def.data_pages.begin(), def.data_pages.end());
    def.data_pages.erase(std::unique(def.data_pages.begin(), def.data_pages.end()), def.data_pages.end());
    return {};
}

// Only a circular chain is reported; a link that leads nowhere just ends the walk. The caller
// provides the 12-byte field header, of which the first 8 bytes are read.
std::string JetStructure::CheckLongValue(const unsigned char* h) const {
    const uint32_t memo_len = U32(h);
    if (memo_len & 0xC0000000u) return {};  // in the row, or one row of a long-value page
    if (memo_len & 0xFF000000u) return {};  // a kind libmdb leaves alone
    std::unordered_set<uint32_t> seen;
    for (uint32_t at = U32(h + 4); at != 0;) {
        const unsigned char* p = Page(at >> 8);
        unsigned start = 0;
        unsigned len = 0;
        if (!p || !FindRow(p, at & 0xFF, start, len) || len < 4) break;
        // The whole pointer is remembered, page and row together, so a chain may use several rows
        // of one page.
        if (!seen.insert(at).second) return "a long value whose pages run in a circle";
        // Each piece begins with the pointer to the next one; 0 ends the chain.
        at = U32(p + (start & kOffsetMask));
    }
    return {};
}

// A table's properties (the catalogue's LvProp): libmdb gathers the long value
// and parses its chunks trusting every length in them; a length of 0 would
// keep it in the same place for ever.
std::string JetStructure::CheckProperties(const unsigned char* field, unsigned field_len) const {
    if (field_len < 12) return {};
    const uint32_t kind = U32(field);
    std::vector<unsigned char> blob;
    // The top bits of the length say where the value is: in the field after its 12-byte header, in
    // a single row elsewhere, or, with neither bit set, in a chain of rows.
    if (kind & 0x80000000u) {
        blob.assign(field + 12, field + field_len);
    } else if (kind & 0x40000000u) {
        const uint32_t at = U32(field + 4);
        const unsigned char* p = Page(at >> 8);
        unsigned start = 0;
        unsigned len = 0;
        if (p && FindRow(p, at & 0xFF, start, len)) blob.assign(p + (start & kOffsetMask), p + (start & kOffsetMask) + len);
    } else if ((kind & 0xF0000000u) == 0 && (kind & 0x0F000000u) == 0) {
        // This loop keeps no record of visited rows, so CheckRows must call CheckLongValue on the
        // field first.
        for (uint32_t at = U32(field + 4); at != 0;) {  // loops were refused by CheckLongValue
            const unsigned char* p = Page(at >> 8);
            unsigned start = 0;
            unsigned len = 0;
            // A row of 4 bytes holds nothing but the link, so there is no data to gather.
            if (!p || !FindRow(p, at & 0xFF, start, len) || len <= 4) break;
            const unsigned char* row = p + (start & kOffsetMask);
            blob.insert(blob.end(), row + 4, row + len);
            at = U32(row);
        }
    } else {
        return "the catalogue holds properties of an unknown kind";
    }
    if (blob.empty()) return {};
    const std::string bad = "the catalogue holds damaged table properties";
    if (blob.size() < 4 || (std::memcmp(blob.data(), "MR2", 4) != 0 && std::memcmp(blob.data(), "KKD", 4) != 0)) {
        return {};  // libmdb refuses the block itself
    }
    const size_t n = blob.size();
    size_t names = 0;
    bool have_names = false;
    // After the 4-byte signature come chunks, each with a 4-byte length that includes its own
    // 6-byte header, then a 2-byte type. A chunk of 20 at position 4 has 14 bytes of content, and
    // the next starts at 24.
    for (size_t pos = 4; pos < n;) {
        if (pos + 6 > n) return bad;
        const uint32_t chunk = U32(&blob[pos]);
        const uint16_t type = U16(&blob[pos + 4]);
        // The lower limit also keeps chunk - 6 from wrapping round, and subtracting pos from n
        // avoids an overflow in the sum.
        if (chunk < 6 || chunk > n - pos) return bad;
        const unsigned char* c = &blob[pos + 6];
        const size_t len = chunk - 6;
        if (type == 0x80) {
            // Each name list replaces the one before, and the value chunks after it are checked
            // against its count.
            names = 0;
            have_names = true;
            for (size_t q = 0; q < len; ++names) {
                // Both the 2-byte length and the name it announces must end within the chunk.
                if (q + 2 > len || q + 2 + U16(c + q) > len) return bad;
                q += 2 + U16(c + q);
            }
        } else if (type <= 0x02 && have_names) {
            // The content starts with 6 bytes, the last two giving the length of a name; the
            // entries begin after that name.
            if (len < 6 || 6u + U16(c + 4) > len) return bad;
            for (size_t q = 6u + U16(c + 4); q < len;) {
                if (q + 8 > len) return bad;
                const uint16_t entry = U16(c + q);
                const uint8_t dtype = c[q + 3];
                const uint16_t elem = U16(c + q + 4);
                const uint16_t dsize = U16(c + q + 6);
                if (elem >= names || q + 8 + dsize > len) break;  // where libmdb stops
                // The value is formatted by its type, which reads its natural size
                // (and, for a few types, reads the page buffer at this offset).
                static constexpr uint8_t kNatural[] = {0, 1, 1, 2, 4, 8, 4, 8, 8, 0, 0, 0, 0, 0, 0, 16};
                // An entry of type 4 with 2 bytes of data is refused, since 4 bytes would be read.
                // Types beyond the table are not measured.
                if (dtype < sizeof kNatural && dsize < kNatural[dtype]) return bad;
                if ((dtype == 0x05 || dtype == 0x0F) && q + 8 + 16 > kPage) return bad;
                if (entry == 0) return bad;
                // Moves on by the length the entry gives for itself, not by the size of its data,
                // so a zero had to be refused first.
                q += entry;
            }
        }
        pos += chunk;
    }
    return {};
}

// Goes through the records of the pages in def, which must come from ReadDefinition for the same
// tdef_page. With catalog set it also checks the length of table names and the properties.
std::string JetStructure::CheckRows(uint32_t tdef_page, const Definition& def, bool catalog) const {
    const std::string where = "a record of the table on page " + std::to_string(tdef_page);
    for (uint32_t pg : def.data_pages) {
        const unsigned char* p = Page(pg);
        if (p[0] != 0x01 || U32(p + 4) != tdef_page) continue;  // libmdb skips pages not of this table
        const unsigned rows = U16(p + 12);
        // The second limit matches the highest slot FindRow accepts.
        for (unsigned r = 0; r < rows && r <= 1000; ++r) {
            unsigned start = 0;
            unsigned n = 0;
            if (!FindRow(p, r, start, n) || n == 0 || (start & 0x4000)) continue;
            const unsigned s = start & kOffsetMask;
            if (n < 2) return where + " is too short";
            const unsigned row_cols = U16(p + s);
            // One bit per column, rounded up to whole bytes: 11 columns take 2.
            const unsigned mask_len = (row_cols + 7) / 8;
            if (mask_len + 2 > n) return where + " is too short for its columns";
            // The mask is the last thing in a record, so it and the offsets before it are located
            // from the end.
            const unsigned char* mask = p + s + n - mask_len;
            std::vector<unsigned> offsets;  // start of each variable column, then the end of the data
            if (def.num_var > 0) {
                if (mask_len + 4 > n) return where + " is too short for its columns";
                const unsigned row_var = U16(p + s + n - mask_len - 2);
                // Adds up the column count, the row_var + 1 offsets, the count of variable columns
                // and the mask, so the loop below stays inside the record.
                if (2 + 2ull * (row_var + 1) + 2 + mask_len > n) return where + " has more columns than bytes";
                // The offsets are stored backwards. In a record of 100 bytes with a 2-byte mask,
                // the count is at 96, the first offset at 94 and the second at 92.
                for (unsigned i = 0; i <= row_var; ++i) offsets.push_back(U16(p + s + n - mask_len - 4 - 2 * i));
            }
            for (const Column& c : def.columns) {
                // A set bit means that the column has a value. A column numbered beyond the
                // record's mask counts as absent.
                const bool present = c.row_number / 8 < mask_len && (mask[c.row_number / 8] >> (c.row_number % 8) & 1);
                // A variable column needs its own offset and the following one, which marks its
                // end; without a table offsets is empty and every column is passed over.
                if (!present || c.fixed || c.var_index + 1u >= offsets.size()) continue;
                const unsigned from = offsets[c.var_index];
                const unsigned to = offsets[c.var_index + 1u];
                if (from > to || to > n) continue;  // libmdb refuses the record itself
                if (catalog && c.name == "name" && to - from > 128) return "a table name in the catalogue is too long";
                const bool properties = catalog && c.type == kOle && c.name == "lvprop";
                if ((c.type == kMemo || properties) && to - from >= 12) {
                    // Comes before CheckProperties, whose own walk along the chain relies on it.
                    if (std::string e = CheckLongValue(p + s + from); !e.empty()) return e;
                }
                if (properties && to > from) {
                    if (std::string e = CheckProperties(p + s + from, to - from); !e.empty()) return e;
                }
            }
        }
    }
    return {};
}

std::string JetStructure::CheckCatalog() const {
    Definition def;
    // The catalogue is itself a table, with its definition on page 2.
    if (std::string e = ReadDefinition(2, def); !e.empty()) return e;
    // libmdb binds these by name into buffers of its own; other types would not fit them.
    static const std::pair<const char*, uint8_t> kExpected[] = {
        {"id", kLong}, {"name", kText}, {"type", kInteger}, {"flags", kLong}, {"lvprop", kOle}};
    for (const auto& [name, type] : kExpected) {
        for (const Column& c : def.columns) {
            // Only a column that exists with another type is refused; a missing one passes here.
            // The names in def are already in lower case.
            if (c.name == name && c.type != type) return "the catalogue's column \"" + c.name + "\" has the wrong type";
        }
    }
    return CheckRows(2, def, true);
}

// The same walk as for the catalogue, without the tests that apply only to its names and
// properties.
std::string JetStructure::CheckTable(uint32_t tdef_page) const {
    Definition def;
    if (std::string e = ReadDefinition(tdef_page, def); !e.empty()) return e;
    return CheckRows(tdef_page, def, false);
}

}  // namespace brevik::jet
