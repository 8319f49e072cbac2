/*
 * Checks how the planner window maps XP columns to tree codes, finds each tree's maximum level and
 * keeps record moves in bounds. Each test opens a window on tables held in memory and supplies a
 * function for the last six XP rows, where the maximum is decided. Those figures go through a
 * static pointer into the table, and the window reads them from there. Maximum levels must be
 * computed after the window starts and before they are looked up.
 */
#include <gtest/gtest.h>

#include "test_window.h"

namespace brevik::testing {
namespace {

// A window on small tables whose "XPTrees" rows 44 to 49 are set per column.
class XPTables : public ::testing::Test {
protected:
    // Static because Figure is passed as a plain function and can capture nothing. Open sets it
    // before building the table, since Figure calls through it from row 44 on, and it keeps its
    // value until the next Open.
    static int32_t (*tail)(int row, int column);

    static int32_t Figure(int row, int column) { return row >= 44 ? tail(row, column) : (row + 1) * 100; }

    void Open(int32_t (*figures)(int row, int column)) {
        tail = figures;
        t = std::make_unique<TestWindow>(MemoryOpener(MakeSkillsTable({{5, SkillRow{0, "Shown", "All", "Base", 1, 1, 0, 0, 125000, ""}}}),
                                                      MakeXPTable(Figure, DefaultThreshold)));
        ASSERT_TRUE(t->Start());
    }

    std::unique_ptr<TestWindow> t;
};

int32_t (*XPTables::tail)(int, int) = nullptr;

// The two maps are not inverses throughout: tree 4 leads to column 9, but column 9 leads back to
// 0, the answer for no match. Tree 12 has no column, so column 6 stands for tree 13.
TEST_F(XPTables, ColumnMapsBothWays) {
    Open([](int, int) { return 1; });
    PlannerWindow& w = t->window;
    const std::pair<int16_t, int16_t> columns[] = {{0, 0}, {1, 7}, {6, 13}, {8, 20}, {9, 0}, {-1, 0}};
    for (const auto& [column, tree] : columns) EXPECT_EQ(w.XPTreeForColumn(column), tree) << column;
    const std::pair<int32_t, int16_t> trees[] = {{7, 1}, {20, 8}, {4, 9}, {780, 10}, {125000, 11}, {12, 0}, {0, 0}, {-7, 0}};
    for (const auto& [tree, column] : trees) EXPECT_EQ(w.ColumnForXPTree(tree), column) << tree;
}

// Text comparison means "07" and "7 " match nothing, although both would read as the number 7.
TEST_F(XPTables, TheShownTreeIsComparedAsText) {
    Open([](int, int) { return 1; });
    PlannerWindow& w = t->window;
    const std::pair<const char*, int16_t> shown[] = {{"20", 8}, {"125000", 11}, {"", 0}, {"0", 0}, {"07", 0}, {"7 ", 0}};
    for (const auto& [text, column] : shown) {
        w.txtInfo(9).SetText(text);
        EXPECT_EQ(w.ColumnForShownXPTree(), column) << '"' << text << '"';
    }
}

// Row r holds the figure for level r + 2. Column 3 last has data in row 46, so its maximum is 48;
// column 4 ends at row 43, which gives 45. Data in row 49 does not lift a maximum above 50.
TEST_F(XPTables, MaximumLevelsFromTheLastRowsWithData) {
    // Column 1: rows 48 and 49 hold figures; 2: only 49 is 0; 3: 47 to 49 are 0;
    // 4: 44 to 49 are all 0; 5: an empty figure is data.
    Open([](int row, int column) -> int32_t {
        switch (column) {
        case 1: return 5000;
        case 2: return row == 49 ? 0 : 5000;
        case 3: return row >= 47 ? 0 : 5000;
        case 4: return 0;
        default: return 5000;
        }
    });
    PlannerWindow& w = t->window;
    w.ComputeMaxLevels();
    EXPECT_EQ(w.MaxLevelByXPTree[7], 50);
    EXPECT_EQ(w.MaxLevelByXPTree[8], 50);
    EXPECT_EQ(w.MaxLevelByXPTree[9], 48);
    EXPECT_EQ(w.MaxLevelByXPTree[10], 45);
    EXPECT_EQ(w.MaxLevelByXPTree[11], 50);
    EXPECT_EQ(w.MaxLevelByXPTree[0], 0);   // entries of no tree stay 0

    EXPECT_EQ(w.MaxLevelForXPTree(13), w.MaxLevelByXPTree[13]);
    EXPECT_EQ(w.MaxLevelForXPTree(9), 48);
    EXPECT_EQ(w.MaxLevelForXPTree(5), 0);
    EXPECT_EQ(w.MaxLevelForXPTree(-4), 0);
    EXPECT_EQ(w.MaxLevelForXPTree(780), 50);
    // 0 stands for the tree the current record shows, read as a rounded leading number.
    const std::pair<const char*, int16_t> shown[] = {{"125000", 50}, {"9.4", 48}, {"10 levels", 45}, {"", 0}, {"abc", 0}};
    for (const auto& [text, level] : shown) {
        w.txtInfo(9).SetText(text);
        EXPECT_EQ(w.MaxLevelForXPTree(0), level) << '"' << text << '"';
    }
}

TEST_F(XPTables, AnEmptyFigureCountsAsData) {
    Open([](int, int) { return 0; });
    // Rows 44 to 49 of every column are 0, so every maximum is 45 ...
    PlannerWindow& w = t->window;
    w.ComputeMaxLevels();
    EXPECT_EQ(w.MaxLevelByXPTree[7], 45);
    // ... unless a row holds no value at all: that stops the scan.
    auto xp = MakeXPTable(Figure, DefaultThreshold);
    // The scan goes up from the bottom: it passes the 0 in row 48 and stops at the empty row 47,
    // so the maximum is 47 + 2 = 49. Column 2 has no such gap and stays at 45.
    xp->rows[47][1] = Value();
    TestWindow empty(MemoryOpener(MakeSkillsTable({}), xp));
    ASSERT_TRUE(empty.Start());
    empty.window.ComputeMaxLevels();
    EXPECT_EQ(empty.window.MaxLevelByXPTree[7], 49);
    EXPECT_EQ(empty.window.MaxLevelByXPTree[8], 45);
}

TEST_F(XPTables, RecordMovesStayInsideTheRecordSets) {
    Open([](int, int) { return 1; });
    PlannerWindow& w = t->window;
    ASSERT_TRUE(w.MoveSkills(5));
    EXPECT_EQ(w.txtInfo(2).Text(), "Shown");
    EXPECT_EQ(w.txtInfo(9).Text(), "125000");
    // Positions run from 0 to 453 even though the table was given a single skill. A refused move
    // leaves the position at 5, and figures past row 49 or column 12 come back empty instead of
    // failing.
    EXPECT_FALSE(w.MoveSkills(454));
    EXPECT_FALSE(w.MoveSkills(-1));
    EXPECT_EQ(w.SkillsPosition(), 5);
    EXPECT_TRUE(w.XPFigure(50, 1).IsEmpty());
    EXPECT_TRUE(w.XPFigure(0, 13).IsEmpty());
    EXPECT_EQ(w.XPFigure(0, 12).number(), DefaultThreshold(0));
    w.MoveLastBoth();
    EXPECT_EQ(w.SkillsPosition(), 453);
}

}  // namespace
}  // namespace brevik::testing
