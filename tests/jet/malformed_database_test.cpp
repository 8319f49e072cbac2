// Each way a skills database can be wrong gets its own message naming the file,
// nothing of libmdb's on stdout or stderr, and no crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

#include "jet_database.h"
#include "jet_fixtures.h"

namespace brevik {
namespace {

using jettest::SkillsTable;
using jettest::XPTreesTable;

// The page size of a Jet 4 file. The offsets below are made of a page number times this plus a
// place within the page.
constexpr size_t kPage = 4096;

// gtest makes a new fixture object for each test, so each has its own folder_ and file names can
// be used again.
class MalformedDatabase : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<jetwriter::TableData>& tables) {
        const std::string path = folder_.File(name);
        jettest::WriteTables(path, tables);
        return path;
    }
    // Has just the smallest sizes that the loader accepts, so one record or row less is enough for
    // a refusal.
    std::string Good() { return Write("good.mdb", {SkillsTable(454), XPTreesTable(50)}); }

    // Both captures are fetched before the first EXPECT. gtest reports a failure on stdout, so a
    // check made earlier would put its own report into the captured text.
    void Expect(const std::string& path, const std::string& message) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const jet::LoadResult r = jet::LoadSkillsDatabase(path);
        const std::string stderr_text = ::testing::internal::GetCapturedStderr();
        const std::string stdout_text = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(r.database) << path;
        EXPECT_NE(r.error.find(message), std::string::npos) << "got: " << r.error;
        EXPECT_NE(r.error.find("\"" + path + "\""), std::string::npos) << "got: " << r.error;
        EXPECT_EQ(stderr_text, "") << path;
        EXPECT_EQ(stdout_text, "") << path;
    }

    jettest::TempFolder folder_;
};

// Shows that the unchanged file is accepted, so the refusals in the next test come from the
// changes made there.
TEST_F(MalformedDatabase, AWellFormedFileLoads) {
    const jet::LoadResult r = jet::LoadSkillsDatabase(Good());
    ASSERT_TRUE(r.database) << r.error;
    EXPECT_EQ(r.database->skills->rows.size(), 454u);
    EXPECT_EQ(r.database->xptrees->rows.size(), 50u);
    EXPECT_EQ(r.database->skills->rows[0][2], Value::Text("None"));
}

TEST_F(MalformedDatabase, EachFaultHasItsMessage) {
    const std::string good = Good();
    const std::vector<uint8_t> bytes = jettest::ReadBytes(good);
    auto variant = [&](const std::string& name, std::vector<uint8_t> b) {
        const std::string path = folder_.File(name);
        jettest::WriteBytes(path, b);
        return path;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size)); };
    std::vector<uint8_t> jet3 = bytes;
    // The byte at 0x14 holds the version of the Jet format, and 0 stands for Jet 3.
    jet3[0x14] = 0;
    std::vector<uint8_t> bad_catalog = bytes;
    // Overwrites the whole of page 2, bytes 8192 to 12287, where the catalogue's own table
    // definition lies.
    std::fill(bad_catalog.begin() + 2 * kPage, bad_catalog.begin() + 3 * kPage, 0xA5);
    ::mkdir(folder_.File("folder.mdb").c_str(), 0700);
    // A page map of no bytes: libmdb 1.0.0 takes it and dereferences a null map.
    std::vector<uint8_t> empty_map = bytes;
    // A pointer holds the page number above its lowest byte and the row in that byte, so this one
    // means row 255 of page 1.
    const uint32_t map_pointer = 1u << 8 | 255u;  // page 1 holds a handful of rows, not 256
    std::memcpy(&empty_map[3 * kPage + 0x37], &map_pointer, 4);
    // A long text whose chain of pages leads back to its start.
    jetwriter::TableData long_text = SkillsTable(454);
    long_text.rows[1][10] = std::string(6000, 'x');  // 12000 bytes: three long-value pages, 5 to 7
    const std::string looped_path = Write("looped.mdb", {long_text, XPTreesTable(50)});
    std::vector<uint8_t> looped = jettest::ReadBytes(looped_path);
    // The offsets below fit only while the long text lies on pages 5 to 7. If the writer lays the
    // file out differently, the test stops here instead of damaging some other page.
    ASSERT_EQ(std::string(looped.begin() + 7 * kPage + 4, looped.begin() + 7 * kPage + 8), "LVAL");
    // The two bytes at 14 give the place of the page's first row, low byte first. They count from
    // the start of the page, so the page's own offset is added.
    const size_t last_chunk = 7 * kPage + (looped[7 * kPage + 14] | looped[7 * kPage + 15] << 8);
    const uint32_t first_chunk = 5u << 8;
    // A chunk begins with the pointer to the next one. The last chunk now points to row 0 of page
    // 5, so the chain runs 5, 6, 7 and then 5 again.
    std::memcpy(&looped[last_chunk], &first_chunk, 4);

    // The files are written while this table is being filled, and the changed looped.mdb replaces
    // the sound one of that name. Cutting one page takes the records of XPTrees. Cutting two also
    // takes records of Skills, and the message then names Skills, the table reported first. The
    // sizes in the last cases are one below what the planner needs.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder_.File("absent.mdb"), "The skills database \"" + folder_.File("absent.mdb") + "\" was not found."},
        {folder_.File("folder.mdb"), "cannot be opened: it is not a file."},
        {variant("text.mdb", {'h', 'e', 'l', 'l', 'o', '\n'}), "\" is not a Jet 4 (Access 2000) database."},
        {variant("empty.mdb", {}), "\" is not a Jet 4 (Access 2000) database."},
        {variant("jet3.mdb", jet3), "\" is not a Jet 4 (Access 2000) database."},
        {variant("mid-page.mdb", cut(bytes.size() - 100)), "is cut short: it ends inside a page."},
        {variant("no-xp-data.mdb", cut(bytes.size() - kPage)),
         "is cut short: the table \"XPTrees\" declares 50 records, but only 0 can be read."},
        {variant("skills-cut.mdb", cut(bytes.size() - 2 * kPage)), "is cut short: the table \"Skills\" declares 454 records"},
        {variant("bad-catalog.mdb", bad_catalog), "is damaged"},
        {variant("empty-map.mdb", empty_map), "is damaged: the table definition on page 3 has a page map that is too short."},
        {variant("looped.mdb", looped), "is damaged: a long value whose pages run in a circle."},
        {Write("no-xp.mdb", {SkillsTable(454)}), "has no table \"XPTrees\"."},
        {Write("no-skills.mdb", {XPTreesTable(50)}), "has no table \"Skills\"."},
        {Write("few-skills.mdb", {SkillsTable(453), XPTreesTable(50)}),
         "The table \"Skills\" of the skills database \"" + folder_.File("few-skills.mdb") +
             "\" has 453 records; the planner needs at least 454."},
        {Write("few-fields.mdb", {SkillsTable(454, 10), XPTreesTable(50)}), "has 10 fields; the planner needs at least 11."},
        {Write("few-rows.mdb", {SkillsTable(454), XPTreesTable(49)}),
         "The table \"XPTrees\" of the skills database \"" + folder_.File("few-rows.mdb") +
             "\" has 49 rows; the planner needs at least 50."},
        {Write("few-columns.mdb", {SkillsTable(454), XPTreesTable(50, 12)}), "has 12 columns; the planner needs at least 13."},
    };
    for (const auto& c : cases) {
        Expect(c.path, c.message);
    }
}

// The catalogue's table properties: libmdb parses them trusting every length,
// and an entry of length 0 keeps it parsing the same entry for ever.
TEST_F(MalformedDatabase, TablePropertiesAreCheckedBeforeLibmdbParsesThem) {
    const std::vector<uint8_t> sound = jettest::ReadBytes(BREVIK_PROPERTIES_SAMPLE);  // a catalogue with properties
    // Jet 4 keeps this name as two bytes per character. The list of characters keeps the zero
    // bytes, at the first of which a plain literal would end.
    const std::string general = {'G', 0, 'e', 0, 'n', 0, 'e', 0, 'r', 0, 'a', 0, 'l', 0};
    const auto at = std::search(sound.begin(), sound.end(), general.begin(), general.end());
    // Without a match the offset worked out below would lie near the end of the file or past it,
    // so the test must not go on.
    ASSERT_NE(at, sound.end());
    std::vector<uint8_t> looping = sound;
    const auto entry = static_cast<size_t>(at - sound.begin()) - 8;  // the entry's length comes 8 bytes before its value
    looping[entry] = looping[entry + 1] = 0;
    std::vector<uint8_t> unknown = sound;  // libmdb dumps a block it does not know on stdout
    const std::string mr2 = {'M', 'R', '2', 0};
    *std::search(unknown.begin(), unknown.end(), mr2.begin(), mr2.end()) = 'X';
    jettest::WriteBytes(folder_.File("sound.mdb"), sound);
    jettest::WriteBytes(folder_.File("looping.mdb"), looping);
    jettest::WriteBytes(folder_.File("unknown.mdb"), unknown);
    // The sample has too few records to load in any case. Being refused for that, and not for its
    // properties, shows that the properties passed their check.
    Expect(folder_.File("sound.mdb"), "has 3 records; the planner needs at least 454.");
    Expect(folder_.File("looping.mdb"), "is damaged: the catalogue holds damaged table properties.");
    // An unknown block is no damage, so the file gets as far as the count of its records. Expect
    // also requires an empty stdout, which fails if libmdb dumps the block.
    Expect(folder_.File("unknown.mdb"), "has 3 records; the planner needs at least 454.");
}

}  // namespace
}  // namespace brevik
