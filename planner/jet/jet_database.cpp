/*
 * Loads named tables of a Jet 4 file into memory and hands them out as record sets.
 * OpenSkillsDatabase calls LoadSkillsDatabase, which calls ReadTables and then checks the table
 * sizes; ReadTables reads the file once and gives the same bytes first to JetStructure and then to
 * libmdb. The order matters: the catalogue is checked before libmdb opens the buffer, and a
 * table's structure before libmdb reads that table. Errors travel upwards as finished sentences,
 * and an empty string means success.
 */
#include "jet_database.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <locale.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// mdbtools 1.0.0's header includes <glib.h> inside extern "C"; glib first.
#include <glib.h>
#include <mdbtools.h>

#include "jet_structure.h"

namespace brevik::jet {
namespace {

// Serves both to test that the file is made of whole pages and to bound the field offsets that
// libmdb reports within its page buffer.
constexpr size_t kPageSize = 4096;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// libmdb reports its own troubles on stderr, and dumps some damaged blocks on
// stdout; the planner says what is wrong in its own words, so both are kept off
// the terminal while libmdb works.
class QuietOutput {
public:
    // Flushing comes first, because text the planner has already buffered would otherwise be
    // written after the switch and vanish into /dev/null. Descriptors belong to the process, so
    // other threads lose their output too while this object lives.
    QuietOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        for (int i = 0; i < 2; ++i) {
            saved_[i] = ::dup(kFds[i]);
            // A stream is redirected only when its original was saved; without the copy the
            // destructor could not bring it back.
            if (saved_[i] >= 0 && null >= 0) ::dup2(null, kFds[i]);
        }
        // The duplicates made by dup2 keep /dev/null open, so this descriptor is no longer needed.
        if (null >= 0) ::close(null);
    }
    // Flushes while the redirection still stands, so that what libmdb left in the stdio buffers
    // goes to /dev/null and not to the restored terminal.
    ~QuietOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int i = 0; i < 2; ++i) {
            if (saved_[i] < 0) continue;
            ::dup2(saved_[i], kFds[i]);
            ::close(saved_[i]);
        }
    }
    // A copy would restore and close the same saved descriptors a second time.
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    static constexpr int kFds[2] = {STDOUT_FILENO, STDERR_FILENO};
    // -1 marks a descriptor that was not saved and must be left alone.
    int saved_[2] = {-1, -1};
};

// libmdb formats some numbers with printf; keep this thread in the "C" numeric
// locale meanwhile, whatever the application set.
class CNumericLocale {
public:
    CNumericLocale() {
        // Made once and kept for the life of the process. If it cannot be made, the thread keeps
        // its locale and previous_ stays null, so the destructor does nothing.
        static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        // uselocale changes the calling thread only, so the object must be destroyed on the thread
        // that made it.
        if (c_locale) previous_ = uselocale(c_locale);
    }
    ~CNumericLocale() {
        if (previous_) uselocale(previous_);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t previous_ = nullptr;
};

struct MdbCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
// Runs when ReadOneTable returns, early or not, and so before ReadTables closes the handle the
// table came from.
struct TableDefFreer {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};

template <typename T>
T LoadLE(const unsigned char* p) {
    T v;
    // Copied bytewise because a field can start at an odd offset, where reading through a cast
    // pointer would be undefined.
    std::memcpy(&v, p, sizeof v);  // little-endian host
    return v;
}

// The whole file, read before libmdb sees it so that the structure checked is
// the structure read.
struct FileBytes {
    std::vector<unsigned char> bytes;
    // Empty when the read succeeded; bytes is meaningful only then.
    std::string error;
};

FileBytes ReadWholeFile(const std::string& path) {
    FileBytes out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        out.error = err == ENOENT || err == ENOTDIR
                        ? "The skills database " + Quoted(path) + " was not found."
                        : "The skills database " + Quoted(path) + " cannot be opened: " + std::strerror(err) + ".";
        return out;
    }
    struct stat st {};
    // A directory can be opened read-only too, so the type has to be tested after opening.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.error = "The skills database " + Quoted(path) + " cannot be opened: it is not a file.";
        return out;
    }
    // The size is taken once: a file that grows meanwhile is read up to this size, and one that
    // shrinks is trimmed after the loop.
    out.bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.bytes.size()) {
        // read may return less than asked for, so the loop goes on from done until the buffer is
        // full.
        const ssize_t n = ::read(fd, out.bytes.data() + done, out.bytes.size() - done);
        // A signal interrupted the call before any byte arrived; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            out.error = "The skills database " + Quoted(path) + " cannot be read: " + std::strerror(err) + ".";
            return out;
        }
        // End of file before the expected size.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    out.bytes.resize(done);
    ::close(fd);
    return out;
}

// What libmdb has bound for one column, and how to turn it into a Value.
struct ColumnReader {
    // Belongs to the MdbTableDef and is valid only as long as that is.
    MdbColumn* col = nullptr;
    // Stays null for a column that is not bound, which is how the row loop tells the two kinds
    // apart.
    char* text = nullptr;  // bind buffer for texts, memos and the types libmdb formats
    // Bound by address and refreshed with each fetched row, so the vector of readers must not be
    // resized after binding.
    int text_len = 0;
};

std::optional<Value> NumberFromText(const char* s, int len) {
    double d = 0;
    const auto [p, ec] = std::from_chars(s, s + len, d);
    // The whole text has to be a number: "12.50" gives 12.5, while "12x" or an empty text gives
    // nothing.
    if (ec != std::errc{} || p != s + len) return std::nullopt;
    return Value::Number(d);
}

// Only these columns are bound, so only these does libmdb format. Decimal
// columns go through its formatter only with a precision it can handle.
bool BindsText(const MdbColumn* col) {
    switch (col->col_type) {
    case MDB_TEXT:
    case MDB_MEMO:
        return true;
    case MDB_NUMERIC:
        // A Decimal column outside these limits is not bound, and FieldValue then gives it an
        // empty value. Precision 28 with scale 4 passes; precision 4 with scale 5 does not.
        return col->col_prec >= 1 && col->col_prec <= 28 && col->col_scale >= 0 && col->col_scale <= col->col_prec;
    default:
        return false;
    }
}

// Returns false when the field's place in the page is not sound.
bool FieldValue(const MdbHandle* mdb, const ColumnReader& r, Value& out) {
    const MdbColumn* col = r.col;
    if (BindsText(col)) {
        // NULL and the empty text both arrive as length 0 and both become an empty value.
        if (r.text_len <= 0) {
            out = Value();
        } else if (col->col_type == MDB_NUMERIC) {
            // A Decimal whose text does not parse as a number is kept as that text and not lost.
            out = NumberFromText(r.text, r.text_len).value_or(Value::Text(std::string(r.text, static_cast<size_t>(r.text_len))));
        } else {
            out = Value::Text(std::string(r.text, static_cast<size_t>(r.text_len)));
        }
        return true;
    }
    if (col->col_type == MDB_BOOL) {  // libmdb keeps "is NULL" of the mask bit, which is the value
        // The sense is inverted here: a length of 0 means the bit is set and gives 1, any other
        // length gives 0.
        out = Value::Number(col->cur_value_len ? 0 : 1);
        return true;
    }
    // Width of the stored value, which the bounds test below needs before the page is touched.
    size_t size = 0;
    switch (col->col_type) {
    case MDB_BYTE: size = 1; break;
    case MDB_INT: size = 2; break;
    case MDB_LONGINT:
    case MDB_FLOAT: size = 4; break;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME: size = 8; break;
    default:
        out = Value();  // OLE, binary, GUID and anything newer: not for the planner
        return true;
    }
    // Length 0 is how a NULL number shows; it has to be caught before the width test, which would
    // call it damage.
    if (col->cur_value_len == 0) {
        out = Value();
        return true;
    }
    // The sign is tested before the cast, since a negative start would become a huge size_t. An
    // 8-byte value may start at 4088 at the latest, as 4088 + 8 = 4096.
    if (col->cur_value_len < static_cast<int>(size) || col->cur_value_start < 0 ||
        static_cast<size_t>(col->cur_value_start) + size > kPageSize) {
        return false;
    }
    const unsigned char* p = mdb->pg_buf + col->cur_value_start;
    switch (col->col_type) {
    case MDB_BYTE: out = Value::Number(p[0]); break;
    case MDB_INT: out = Value::Number(LoadLE<int16_t>(p)); break;
    case MDB_LONGINT: out = Value::Number(LoadLE<int32_t>(p)); break;
    case MDB_FLOAT: out = Value::Number(LoadLE<float>(p)); break;
    // Currency is a 64-bit count of ten-thousandths: 12500 stands for 1.25.
    case MDB_MONEY: out = Value::Number(static_cast<double>(LoadLE<int64_t>(p)) / 10000.0); break;
    // Double and Date/Time share this case, since a date is stored as a double counting days.
    default: out = Value::Number(LoadLE<double>(p)); break;
    }
    return true;
}

// Returns an empty string on success and sets result only then; on a problem the sentence comes
// back and result is untouched. Needs the catalogue already read and the handle's bind size set to
// bind_size.
std::string ReadOneTable(MdbHandle* mdb, const JetStructure& structure, const std::string& path,
                         const std::string& name, size_t bind_size, std::shared_ptr<Table>& result) {
    const size_t page_count = structure.page_count();
    MdbCatalogEntry* entry = nullptr;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        // The first entry that matches wins; case is ignored for ASCII letters only.
        if (e->object_type == MDB_TABLE && g_ascii_strcasecmp(e->object_name, name.c_str()) == 0) {
            entry = e;
            break;
        }
    }
    if (!entry) return "The skills database " + Quoted(path) + " has no table \"" + name + "\".";
    const std::string damaged = "The skills database " + Quoted(path) + " is damaged: the table \"" + name + "\" ";
    // Has to come before mdb_read_table, which follows the same definition and page pointers.
    if (std::string problem = structure.CheckTable(static_cast<uint32_t>(entry->table_pg)); !problem.empty()) {
        return "The skills database " + Quoted(path) + " is damaged: " + problem + ".";
    }
    std::unique_ptr<MdbTableDef, TableDefFreer> table(mdb_read_table(entry));
    if (!table) return damaged + "cannot be read.";
    if (!mdb_read_columns(table.get())) return damaged + "has no readable columns.";

    const unsigned int ncols = table->num_cols;
    std::vector<ColumnReader> readers(ncols);
    size_t text_columns = 0;
    for (unsigned int i = 0; i < ncols; ++i) {
        readers[i].col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        if (BindsText(readers[i].col)) ++text_columns;
    }
    // One block cut into slices of bind_size bytes, one slice for each bound column; three such
    // columns get offsets 0, bind_size and 2 * bind_size.
    std::unique_ptr<char[]> buffers(new char[std::max<size_t>(1, text_columns * bind_size)]);
    size_t next = 0;
    for (unsigned int i = 0; i < ncols; ++i) {
        if (!BindsText(readers[i].col)) continue;
        readers[i].text = buffers.get() + next * bind_size;
        readers[i].text[0] = '\0';
        ++next;
        // libmdb counts columns from 1, hence i + 1.
        if (mdb_bind_column(table.get(), static_cast<int>(i + 1), readers[i].text, &readers[i].text_len) < 0) {
            return damaged + "cannot be bound.";
        }
    }

    auto out = std::make_shared<Table>();
    out->name = name;
    out->columns.reserve(ncols);
    for (const ColumnReader& r : readers) out->columns.emplace_back(r.col->name);
    // The count comes from the file, so a large one is not turned into a large allocation up
    // front; the vector then simply grows.
    if (table->num_rows < 100000) out->rows.reserve(table->num_rows);

    mdb_rewind_table(table.get());
    // Each fetch overwrites the bind buffers and the columns' cur_value fields, so a row must be
    // converted completely before the next one is fetched.
    while (mdb_fetch_row(table.get())) {
        std::vector<Value> row(ncols);
        for (unsigned int i = 0; i < ncols; ++i) {
            const ColumnReader& r = readers[i];
            // A text that fills its buffer may have been cut off, so it is refused: with a bind
            // size of 100000, a length of 99999 already fails.
            if (r.text && static_cast<size_t>(r.text_len) + 1 >= bind_size) {
                return damaged + "holds a value longer than the file.";
            }
            if (r.col->col_type == MDB_MEMO && r.col->cur_value_len >= 12 && r.col->cur_value_start >= 0 &&
                static_cast<size_t>(r.col->cur_value_start) + 12 <= kPageSize) {
                // A memo kept in long-value pages past the end of the file was cut off.
                const unsigned char* h = mdb->pg_buf + r.col->cur_value_start;
                // The byte h[3] tells a memo in other pages from one held in the row. The pointer
                // at h + 4 has the row in its low byte and the page above it: 0x00012C05 is row 5
                // of page 300, which a file of 300 pages, 0 to 299, does not have.
                if ((h[3] == 0x40 || h[3] == 0x00) && (LoadLE<uint32_t>(h + 4) >> 8) >= page_count) {
                    return "The skills database " + Quoted(path) + " is cut short: a text of the table \"" + name +
                           "\" lies past its end.";
                }
            }
            if (!FieldValue(mdb, r, row[i])) return damaged + "has a field outside its page.";
        }
        out->rows.push_back(std::move(row));
    }
    // Only a shortage is an error; it shows that libmdb stopped early or skipped rows.
    if (out->rows.size() < table->num_rows) {
        return "The skills database " + Quoted(path) + " is cut short: the table \"" + name + "\" declares " +
               std::to_string(table->num_rows) + " records, but only " + std::to_string(out->rows.size()) +
               " can be read.";
    }
    result = std::move(out);
    return {};
}

}  // namespace

// All or nothing: either every name asked for has a table at the same index, or tables is empty
// and error is set.
TablesResult ReadTables(const std::string& path, const std::vector<std::string>& names) {
    TablesResult result;
    FileBytes file = ReadWholeFile(path);
    if (!file.error.empty()) {
        result.error = std::move(file.error);
        return result;
    }
    const std::vector<unsigned char>& bytes = file.bytes;
    if (!LooksLikeJet4(bytes.data(), bytes.size())) {
        result.error = Quoted(path) + " is not a Jet 4 (Access 2000) database.";
        return result;
    }
    // Three pages are the least, because the catalogue's definition is on page 2.
    if (bytes.size() % kPageSize != 0 || bytes.size() < 3 * kPageSize) {
        result.error = "The skills database " + Quoted(path) + " is cut short: " +
                       (bytes.size() % kPageSize ? "it ends inside a page." : "it holds no table definitions.");
        return result;
    }
    // Built over the buffer in file, which is declared earlier and therefore outlives both this
    // object and the libmdb handle.
    const JetStructure structure(bytes.data(), bytes.size());
    if (std::string problem = structure.CheckCatalog(); !problem.empty()) {
        result.error = "The skills database " + Quoted(path) + " is damaged: " + problem + ".";
        return result;
    }

    // This guard and the next are declared before the handle, so they are destroyed after it and
    // mdb_close still runs under them.
    const CNumericLocale c_numbers;
    const QuietOutput quiet;
    // Memos come back whole only if the bind buffers can hold the longest one:
    // its UTF-8 form takes at most twice the bytes it takes in the file.
    const size_t bind_size = std::max<size_t>(MDB_BIND_SIZE, 2 * std::min<size_t>(bytes.size(), 0xFFFFFF) + 16);
    std::unique_ptr<MdbHandle, MdbCloser> mdb(
        mdb_open_buffer(const_cast<unsigned char*>(bytes.data()), bytes.size(), MDB_NOFLAGS));
    if (!mdb) {
        result.error = Quoted(path) + " is not a Jet 4 (Access 2000) database.";
        return result;
    }
    // The catalogue is read with libmdb's own bind size: it binds into buffers of that size.
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        result.error = "The skills database " + Quoted(path) + " is damaged: its list of tables cannot be read.";
        return result;
    }
    // Must equal the size of the buffers ReadOneTable allocates, and must be set before any of its
    // columns are bound.
    mdb_set_bind_size(mdb.get(), bind_size);
    for (const std::string& name : names) {
        std::shared_ptr<Table> table;
        std::string error = ReadOneTable(mdb.get(), structure, path, name, bind_size, table);
        if (!error.empty()) {
            // Drops the tables already read, so that a caller never sees part of the list.
            result.tables.clear();
            result.error = std::move(error);
            return result;
        }
        result.tables.push_back(std::move(table));
    }
    return result;
}

// On success database is set and error is empty; on any problem it is the other way round.
LoadResult LoadSkillsDatabase(const std::string& path) {
    LoadResult result;
    TablesResult read = ReadTables(path, {"Skills", "XPTrees"});
    if (!read.error.empty()) {
        result.error = std::move(read.error);
        return result;
    }
    struct Need {
        const char* table;
        size_t rows;
        const char* row_word;
        size_t columns;
        const char* column_word;
    };
    // In the order of the names passed to ReadTables, since the loop pairs the two by index.
    static constexpr Need kNeeds[] = {{"Skills", 454, "records", 11, "fields"}, {"XPTrees", 50, "rows", 13, "columns"}};
    for (size_t i = 0; i < 2; ++i) {
        const Table& t = *read.tables[i];
        const Need& need = kNeeds[i];
        const std::string of = "The table \"" + std::string(need.table) + "\" of the skills database " + Quoted(path);
        // Wider or longer tables are accepted; only a shortfall is refused, and the columns are
        // judged before the rows.
        if (t.columns.size() < need.columns) {
            result.error = of + " has " + std::to_string(t.columns.size()) + " " + need.column_word +
                           "; the planner needs at least " + std::to_string(need.columns) + ".";
            return result;
        }
        if (t.rows.size() < need.rows) {
            result.error = of + " has " + std::to_string(t.rows.size()) + " " + need.row_word +
                           "; the planner needs at least " + std::to_string(need.rows) + ".";
            return result;
        }
    }
    // Shares ownership of the tables with the result of ReadTables, so no rows are copied.
    result.database = SkillsDatabase{read.tables[0], read.tables[1]};
    return result;
}

OpenedDatabase OpenSkillsDatabase(const std::string& path) {
    OpenedDatabase out;
    LoadResult loaded = LoadSkillsDatabase(path);
    if (!loaded.database) {
        out.error = std::move(loaded.error);
        return out;
    }
    // Each record set receives a shared pointer to its table, so the rows outlive the local
    // LoadResult. On failure this is not reached and only error is filled.
    out.skills = std::make_unique<TableRecordSet>(loaded.database->skills);
    out.xptrees = std::make_unique<TableRecordSet>(loaded.database->xptrees);
    return out;
}

}  // namespace brevik::jet
