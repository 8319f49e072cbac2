/*
 * Translates between XP-tree numbers and the columns of the XP figures, and derives the highest
 * level the figures support for each of the first eight trees. ComputeMaxLevels fills
 * MaxLevelByXPTree, which MaxLevelForXPTree then reads, so it has to run first, as NewCharacter
 * does after moving to the last records.
 */
#include "planner_window.h"

namespace brevik {
namespace {

// "XPTrees" columns 1 to 11 by XP-tree number.
constexpr std::array<int32_t, 11> kTreeOfColumn = {7, 8, 9, 10, 11, 13, 16, 20, 4, 780, 125000};
constexpr std::array<const char*, 11> kTreeTextOfColumn = {"7", "8", "9", "10", "11", "13", "16", "20", "4", "780", "125000"};

bool IsZero(const Value& v) {
    if (v.IsNumber()) return v.number() == 0;
    if (v.IsText()) {
        const auto n = WholeTextNumber(v.text());
        return n && *n == 0;
    }
    return false;   // an empty field is not 0
}

}  // namespace

int16_t PlannerWindow::XPTreeForColumn(int16_t Column) {
    // Columns 9 to 11 give 0 although the table lists them; 125000 would not fit the int16_t
    // result.
    if (Column < 1 || Column > 8) return 0;
    return static_cast<int16_t>(kTreeOfColumn[static_cast<size_t>(Column - 1)]);
}

int16_t PlannerWindow::ColumnForXPTree(int32_t XPTree) {
    for (size_t i = 0; i < kTreeOfColumn.size(); ++i) {
        if (kTreeOfColumn[i] == XPTree) return static_cast<int16_t>(i + 1);
    }
    return 0;
}

int16_t PlannerWindow::ColumnForShownXPTree() {
    const std::string& shown = txtInfo(9).Text();
    for (size_t i = 0; i < kTreeTextOfColumn.size(); ++i) {
        // Compared as text, so "07" finds no column.
        if (shown == kTreeTextOfColumn[i]) return static_cast<int16_t>(i + 1);
    }
    return 0;
}

int16_t PlannerWindow::MaxLevelForXPTree(int32_t XPTree) {
    int32_t t = XPTree;
    if (t == 0) t = ToInt32(LeadingNumber(txtInfo(9).Text())).value_or(0);
    if (t == 4 || t == 780 || t == 125000) return 50;
    switch (t) {
    case 7: case 8: case 9: case 10: case 11: case 13: case 16: case 20:
        return MaxLevelByXPTree[static_cast<size_t>(t)];
    default:
        return 0;
    }
}

void PlannerWindow::ComputeMaxLevels() {
    for (int16_t c = 1; c <= 8; ++c) {
        const auto t = static_cast<size_t>(XPTreeForColumn(c));
        MaxLevelByXPTree[t] = 50;
        // Row r holds the XP total of level r + 2, so a 0 there caps the tree at r + 1. Zeros in
        // rows 49 to 47 and a figure in row 46 give 48; the cap never drops below 45.
        for (int32_t r = 49; r >= 44; --r) {
            if (!IsZero(XPFigure(r, c))) break;
            MaxLevelByXPTree[t] = static_cast<int16_t>(r + 1);
        }
    }
}

}  // namespace brevik
