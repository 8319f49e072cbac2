// The sample Data.mdb of the build keeps the rules the planner's trees rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "jet_database.h"

namespace brevik {
namespace {

// Checks the sample database against a fixed table of which records belong to which tree. An entry
// of kTrees gives three races, each with a specialty and an inclusive range of records, and
// shared_first may add three records that all three races show: tree 1 for a Human is 77 to 94,
// then 1 to 3. The fixture loads the file once for the whole suite, and the tests read it through
// Num, Text and Req, which take a record number and a field index. They go from the layout to
// record ownership, positions, prerequisites and the experience tables.
struct Tree {
    int code;
    const char* group;
    int shared_first;  // 0: no shared block
    struct Race {
        const char* race;
        const char* specialty;
        int first, last;
    } races[3];
};

// Record ranges and specialisation names of the tree menus.
const Tree kTrees[] = {
    {1, "Magic", 1, {{"Human", "Base", 77, 94}, {"Lugian", "Base", 212, 229}, {"Tumerok", "Base", 387, 404}}},
    {2, "Magic", 0, {{"Human", "Enchanter", 61, 76}, {"Lugian", "Elementalist", 181, 195}, {"Tumerok", "Invoker", 374, 386}}},
    {3, "Magic", 0, {{"Human", "Sorcerer", 147, 163}, {"Lugian", "Sage", 282, 297}, {"Tumerok", "Healer", 344, 358}}},
    {4, "Melee", 4, {{"Human", "Base", 95, 113}, {"Lugian", "Base", 230, 249}, {"Tumerok", "Base", 405, 423}}},
    {5, "Melee", 0, {{"Human", "Bounty Hunter", 29, 44}, {"Lugian", "Berserker", 164, 180}, {"Tumerok", "Feral Intendant", 328, 343}}},
    {6, "Melee", 0, {{"Human", "Defender", 45, 60}, {"Lugian", "Juggernaut", 196, 211}, {"Tumerok", "Zealot", 438, 453}}},
    {7, "Missile", 7, {{"Human", "Base", 114, 131}, {"Lugian", "Base", 250, 266}, {"Tumerok", "Base", 424, 437}}},
    {8, "Missile", 0, {{"Human", "Alchemist", 14, 28}, {"Lugian", "Raider", 267, 281}, {"Tumerok", "Claw Bearer", 313, 327}}},
    {9, "Missile", 0, {{"Human", "Ranger", 132, 146}, {"Lugian", "Tactician", 298, 312}, {"Tumerok", "Hive Keeper", 359, 373}}},
};

// The values of field 9 that count as an XP tree. The figures test requires the set in use to
// equal this one, so a value added here must occur in at least one skill.
const std::set<int> kXPTrees = {7, 8, 9, 10, 11, 13, 16, 20, 4, 780, 125000};

class SampleDatabase : public ::testing::Test {
protected:
    // A failed ASSERT here only leaves this function, with db_ still null; the tests would run on.
    static void SetUpTestSuite() {
        const jet::LoadResult r = jet::LoadSkillsDatabase(BREVIK_SAMPLE_DATABASE);
        ASSERT_TRUE(r.database) << r.error;
        // Copied to the heap because r ends with this function while the tests go on reading the
        // database.
        db_ = new jet::SkillsDatabase(*r.database);
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    // A fatal failure in SetUp skips the test body, so no test dereferences db_ after a failed
    // load.
    void SetUp() override { ASSERT_NE(db_, nullptr); }

    // A record or field out of range makes at() throw, which GoogleTest reports as a failure of
    // the running test.
    static int Num(int record, int field) {
        const Value& v = db_->skills->rows.at(static_cast<size_t>(record)).at(static_cast<size_t>(field));
        EXPECT_TRUE(v.IsNumber()) << "record " << record << ", field " << field;
        return static_cast<int>(v.number());
    }
    static std::string Text(int record, int field) {
        return db_->skills->rows.at(static_cast<size_t>(record)).at(static_cast<size_t>(field)).ToDisplayText();
    }
    // Fields 7 and 8 are Req1 and Req2, so k is 0 or 1. The result is a record number, or 0 for no
    // prerequisite.
    static int Req(int record, int k) { return Num(record, 7 + k); }

    // The records of one tree as it is shown: the race block, then the shared block.
    static std::vector<int> Shown(const Tree& tree, const Tree::Race& race) {
        std::vector<int> out;
        for (int r = race.first; r <= race.last; ++r) out.push_back(r);
        // shared_first is also the loop's switch: 0 ends it before the first step, and 4 adds
        // records 4, 5 and 6.
        for (int r = tree.shared_first; tree.shared_first && r < tree.shared_first + 3; ++r) out.push_back(r);
        return out;
    }

    static jet::SkillsDatabase* db_;
};

jet::SkillsDatabase* SampleDatabase::db_ = nullptr;

TEST_F(SampleDatabase, HasTheLayoutThePlannerReads) {
    const Table& s = *db_->skills;
    ASSERT_EQ(s.rows.size(), 454u);
    ASSERT_EQ(s.columns.size(), 11u);
    // The first two columns are left out of the name check; the tests use them by position, as
    // record number and slot.
    const std::vector<std::string> named(s.columns.begin() + 2, s.columns.end());
    EXPECT_EQ(named, (std::vector<std::string>{"Skill", "Race", "Specialty", "MinLvl", "Credits", "Req1", "Req2", "XPTree",
                                               "Description"}));
    // Record 0 is a placeholder, which leaves 0 free to mean "no prerequisite".
    EXPECT_EQ(Text(0, 2), "None");
    // Each record's number equals its row index, so a prerequisite can be passed straight to Num
    // or Text as a record.
    for (int r = 0; r < 454; ++r) EXPECT_EQ(Num(r, 0), r);
    ASSERT_EQ(db_->xptrees->rows.size(), 50u);
    ASSERT_EQ(db_->xptrees->columns.size(), 13u);
}

TEST_F(SampleDatabase, BlocksCoverEveryRecordOnceWithItsRaceAndSpecialty) {
    std::map<int, std::pair<std::string, std::string>> owner;  // record -> race, specialty
    auto claim = [&](int first, int last, const std::string& race, const std::string& specialty) {
        // emplace refuses a key that is already there, so a record claimed by two ranges fails
        // here.
        for (int r = first; r <= last; ++r) EXPECT_TRUE(owner.emplace(r, std::make_pair(race, specialty)).second) << r;
    };
    for (const Tree& t : kTrees) {
        for (const auto& race : t.races) claim(race.first, race.last, race.race, race.specialty);
        if (t.shared_first) claim(t.shared_first, t.shared_first + 2, "All", "Base");
    }
    // Records 10 to 13 belong to none of the nine trees.
    claim(10, 13, "All", "Special");
    // The keys are distinct, so 453 of them with 1 the lowest and 453 the highest leave no room
    // for a gap.
    ASSERT_EQ(owner.size(), 453u);
    EXPECT_EQ(owner.begin()->first, 1);
    EXPECT_EQ(owner.rbegin()->first, 453);
    for (const auto& [record, rs] : owner) {
        EXPECT_EQ(Text(record, 3), rs.first) << "record " << record;
        EXPECT_EQ(Text(record, 4), rs.second) << "record " << record;
    }
}

TEST_F(SampleDatabase, SlotsAreUniquePerShownTreeWithDependentsAbovePrerequisites) {
    // The Special records form a tree of their own. With nine trees for three races each, 28 shown
    // trees are checked.
    std::vector<std::vector<int>> shown_trees = {{10, 11, 12, 13}};
    for (const Tree& t : kTrees) {
        for (const auto& race : t.races) shown_trees.push_back(Shown(t, race));
    }
    for (const auto& shown : shown_trees) {
        std::set<int> slots;
        for (int r : shown) {
            const int slot = Num(r, 1);
            EXPECT_GE(slot, 0) << r;
            // There are 48 slots in rows of six, so slot / 6 is a row from 0 to 7.
            EXPECT_LE(slot, 47) << r;
            EXPECT_TRUE(slots.insert(slot).second) << "slot " << slot << " twice, record " << r;
            for (int k = 0; k < 2; ++k) {
                const int p = Req(r, k);
                // A prerequisite may lie outside the tree being shown; it has no position here, so
                // there is nothing to compare.
                if (p && std::find(shown.begin(), shown.end(), p) != shown.end()) {
                    // A smaller row number is higher up. A skill in slot 13 is in row 2, so its
                    // prerequisite must be in slot 18 or later.
                    EXPECT_LT(slot / 6, Num(p, 1) / 6) << "record " << r << " is not above its prerequisite " << p;
                }
            }
        }
    }
}

TEST_F(SampleDatabase, PrerequisitesMakeTreesWithoutLoops) {
    int two_prereqs = 0;
    int shared_needs_race = 0;
    int race_needs_shared = 0;
    int earlier_in_tree = 0;
    int with_prereq = 0;
    for (int r = 1; r <= 453; ++r) {
        for (int k = 0; k < 2; ++k) {
            const int p = Req(r, k);
            EXPECT_GE(p, 0);
            EXPECT_LE(p, 453);
            EXPECT_NE(p, r);
            if (!p) continue;
            // Counts prerequisites rather than records: a skill with two adds 2.
            ++with_prereq;
            // Records 1 to 9 are the three shared blocks. The Special records 10 to 13 count as
            // not shared.
            const bool r_shared = r <= 9;
            const bool p_shared = p <= 9;
            if (r_shared && !p_shared) ++shared_needs_race;
            if (!r_shared && p_shared) ++race_needs_shared;
            if (p < r && Text(p, 3) == Text(r, 3) && Text(p, 4) == Text(r, 4)) ++earlier_in_tree;
        }
        if (Req(r, 0) && Req(r, 1)) ++two_prereqs;
    }
    EXPECT_GT(two_prereqs, 10);
    EXPECT_GE(shared_needs_race, 1);
    EXPECT_GE(race_needs_shared, 1);
    // The division is in whole numbers: of 205 prerequisites more than 184 would have to come
    // earlier.
    EXPECT_GT(earlier_in_tree, with_prereq * 9 / 10) << "most prerequisites come earlier in their own tree";

    // No loops, and in every race a chain of four or more.
    std::map<int, int> depth;  // -1 while on the path
    // Returns the length of the longest prerequisite chain ending at r within r's race; a record
    // without prerequisites has 1. Finished depths are kept in the map, so each record is worked
    // out once. Meeting a -1 means the walk came back to its own path; the loop is reported and 1
    // returned, which also stops the recursion.
    std::function<int(int)> depth_of = [&](int r) -> int {
        if (auto it = depth.find(r); it != depth.end()) {
            EXPECT_NE(it->second, -1) << "a prerequisite loop through record " << r;
            return std::max(it->second, 1);
        }
        depth[r] = -1;
        int d = 1;
        for (int k = 0; k < 2; ++k) {
            const int p = Req(r, k);
            // A prerequisite of another race is still walked, to find loops that cross races, but
            // adds nothing to the chain.
            if (p && Text(p, 3) == Text(r, 3)) d = std::max(d, 1 + depth_of(p));
            else if (p) depth_of(p);
        }
        return depth[r] = d;
    };
    std::map<std::string, int> deepest;
    // Starting from every record reaches every loop, wherever it lies.
    for (int r = 1; r <= 453; ++r) deepest[Text(r, 3)] = std::max(deepest[Text(r, 3)], depth_of(r));
    for (const char* race : {"Human", "Lugian", "Tumerok"}) EXPECT_GE(deepest[race], 4) << race;
}

TEST_F(SampleDatabase, FiguresSpreadOverEveryXPTreeAndSensibleRanges) {
    std::set<int> used;
    int outside = 0;
    int long_texts = 0;
    int commas_and_quotes = 0;
    for (int r = 1; r <= 453; ++r) {
        const int tree = Num(r, 9);
        if (kXPTrees.count(tree)) used.insert(tree);
        else ++outside;
        EXPECT_GE(Num(r, 5), 1) << r;
        EXPECT_LE(Num(r, 5), 50) << r;
        EXPECT_GE(Num(r, 6), 0) << r;
        const std::string d = Text(r, 10);
        EXPECT_GE(d.size(), 20u) << r;
        EXPECT_LE(d.size(), 400u) << r;
        long_texts += d.size() > 140;
        // Counts only texts that contain both characters.
        commas_and_quotes += d.find(',') != std::string::npos && d.find('"') != std::string::npos;
    }
    EXPECT_EQ(used, kXPTrees);
    // The four Special records are enough to meet this, as the next check requires all of them to
    // be outside.
    EXPECT_GE(outside, 4);
    for (int r = 10; r <= 13; ++r) EXPECT_EQ(kXPTrees.count(Num(r, 9)), 0u) << "Special skill " << r;
    EXPECT_GE(long_texts, 5);
    EXPECT_GE(commas_and_quotes, 2);
}

TEST_F(SampleDatabase, XPTablesRiseAndStopSoThatEveryMaximumLevelOccurs) {
    const Table& xp = *db_->xptrees;
    auto fig = [&](int r, int c) {
        const Value& v = xp.rows.at(static_cast<size_t>(r)).at(static_cast<size_t>(c));
        EXPECT_TRUE(v.IsNumber()) << "row " << r << ", column " << c;
        return v.number();
    };
    for (int r = 0; r < 50; ++r) {
        // Row r stands for level r + 2, so the 50 rows run from 2 to 51.
        EXPECT_EQ(fig(r, 0), r + 2);
        if (r > 0) {
            EXPECT_GT(fig(r, 12), fig(r - 1, 12)) << "threshold, row " << r;
        }
        for (int c = 1; c <= 11; ++c) {
            // A zero ends a column's data. From there down it must stay zero, and until then each
            // figure must exceed the one above. Row 0 has nothing above it to compare with.
            if (r == 0 || fig(r, c) == 0) continue;
            EXPECT_NE(fig(r - 1, c), 0) << "data after a zero, column " << c << ", row " << r;
            EXPECT_GT(fig(r, c), fig(r - 1, c)) << "column " << c << ", row " << r;
        }
    }
    // The maximum level of each of the first eight trees, read from rows 49 down to 44.
    std::set<int> maxima;
    bool figure_in_row_49 = false;
    for (int c = 1; c <= 8; ++c) {
        int max_level = 50;
        // Each zero met from the bottom up lowers the maximum: a zero in row 49 alone gives 50,
        // zeros in rows 49 and 48 give 49, and zeros down to row 44 give 45. The scan goes no
        // further.
        for (int r = 49; r >= 44 && fig(r, c) == 0; --r) max_level = r + 1;
        maxima.insert(max_level);
        // A maximum of 50 arises both with and without a figure in row 49, so the set of maxima
        // can't show whether the last row is used.
        figure_in_row_49 = figure_in_row_49 || fig(49, c) != 0;
    }
    EXPECT_EQ(maxima, (std::set<int>{45, 46, 47, 48, 49, 50}));
    EXPECT_TRUE(figure_in_row_49);
    for (int c = 9; c <= 11; ++c) EXPECT_NE(fig(48, c), 0) << "column " << c << " has data to level 50";
}

}  // namespace
}  // namespace brevik
