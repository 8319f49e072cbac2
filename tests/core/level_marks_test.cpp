/*
 * Checks the drawing around the skill buttons: the level marks below them and the lines to their
 * prerequisites. Buttons are placed by hand, one drawing method is called, and the recording
 * canvas gives back the operations in order. The window's colour and position afterwards are
 * compared too, as both outlast the call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "test_window.h"

namespace brevik::testing {
namespace {

constexpr int32_t kLine = RecordingCanvas::kTextHeight;

// Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and so cannot stand in a function
// that returns one.
std::unique_ptr<TestWindow> Started() {
    auto t = std::make_unique<TestWindow>(MemoryOpener(MakeSkillsTable({}), MakeXPTable(DefaultXPFigure, DefaultThreshold)));
    EXPECT_TRUE(t->Start());
    return t;
}

// Shown buttons placed by hand: (left, top, tag) for cmdSkill(1), cmdSkill(2), ...
void PlaceButtons(PlannerWindow& w, const std::vector<std::tuple<int32_t, int32_t, std::string>>& buttons) {
    for (const auto& [left, top, tag] : buttons) {
        // The count goes up before the control is loaded, because buttons are numbered from 1 and
        // cmdSkill(SkillCount) has to be the newest one.
        w.SkillCount = static_cast<int16_t>(w.SkillCount + 1);
        Control& b = w.LoadControl(w.cmdSkill, w.SkillCount);
        b.SetLeft(left);
        b.SetTop(top);
        b.SetTag(tag);
        b.SetVisible(true);
    }
}

// A mark is erased by printing the old text again in the erase colour, so old and new must use the
// same format and place. Level 0 has no mark. Printing leaves x at 0 and y one text height lower;
// the position is set anew for the second print, so y ends at 204 + kLine, not two lines down.
// With nothing to print, the position still moves to (64, 204) but the colour stays.
TEST(PrintSkillLvl, ErasesTheOldMarkAndPrintsTheNewOne) {
    struct Case {
        bool special;
        int16_t oldLevel, newLevel;
        std::vector<DrawOp> ops;
        Color foreAfter;
        int32_t xAfter, yAfter;
    };
    // The button stands at (64, 152): marks start at (64, 204), "Trained" at (49, 201).
    const Case cases[] = {
        {false, 0, 7, {TextOp(64, 204, kBlue, " 7 ")}, kBlue, 0, 204 + kLine},
        {false, 7, 12, {TextOp(64, 204, kEraseColor, " 7 "), TextOp(64, 204, kBlue, " 12 ")}, kBlue, 0, 204 + kLine},
        {false, 12, 0, {TextOp(64, 204, kEraseColor, " 12 ")}, kEraseColor, 0, 204 + kLine},
        {false, 0, 0, {}, kGreen, 64, 204},
        {false, 5, 5, {TextOp(64, 204, kEraseColor, " 5 "), TextOp(64, 204, kBlue, " 5 ")}, kBlue, 0, 204 + kLine},
        {false, 3, -7, {TextOp(64, 204, kEraseColor, " 3 "), TextOp(64, 204, kBlue, "-7 ")}, kBlue, 0, 204 + kLine},
        {true, 1, 2, {TextOp(49, 201, kEraseColor, "Trained"), TextOp(49, 201, kBlue, "Trained")}, kBlue, 0, 201 + kLine},
        {true, 0, -3, {TextOp(49, 201, kBlue, "Trained")}, kBlue, 0, 201 + kLine},
        {true, 4, 0, {TextOp(49, 201, kEraseColor, "Trained")}, kEraseColor, 0, 201 + kLine},
    };
    auto t = Started();
    PlannerWindow& w = t->window;
    PlaceButtons(w, {{64, 152, "30"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.special ? "Special " : "") << c.oldLevel << " -> " << c.newLevel);
        w.CurTree = c.special ? 10 : 4;
        t->canvas.ops.clear();
        // Green and (1, 1) match no expected result of a print, so they show whether the call
        // changed the colour and position.
        w.SetDrawColor(kGreen);
        w.SetDrawPosition(1, 1);
        w.PrintSkillLvl(w.cmdSkill(1), c.oldLevel, c.newLevel);
        EXPECT_EQ(t->canvas.ops, c.ops);
        EXPECT_EQ(w.ForeColor, c.foreAfter);
        EXPECT_EQ(w.CurrentX, c.xAfter);
        EXPECT_EQ(w.CurrentY, c.yAfter);
    }
}

// The line runs from the top of the prerequisite's button, 20 in from its left, to 53 below the
// top of the newest: 8 + 20 = 28 and 80, then 120 + 20 = 140 and 8 + 53 = 61. Of two buttons
// tagged 5 the first is used. Prerequisite 0 leaves the colour alone, while one that is not found
// still turns it black.
TEST(DrawPrereqLine, JoinsThePrerequisiteToTheNewestButton) {
    struct Case {
        const char* what;
        int16_t prereq;
        std::vector<DrawOp> ops;
        Color foreAfter;
    };
    // cmdSkill(1) at (8, 80) tagged 5, cmdSkill(2) at (176, 80) tagged 5 too,
    // cmdSkill(3), the newest, at (120, 8) tagged 9.
    const Case cases[] = {
        {"prerequisite shown", 5, {LineOp(28, 80, 140, 61)}, kBlack},
        {"none", 0, {}, kGreen},
        {"not on the tree", 77, {}, kBlack},
        {"the newest button itself", 9, {LineOp(140, 8, 140, 61)}, kBlack},
    };
    auto t = Started();
    PlannerWindow& w = t->window;
    PlaceButtons(w, {{8, 80, "5"}, {176, 80, "5"}, {120, 8, "9"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t->canvas.ops.clear();
        w.SetDrawColor(kGreen);
        w.SetDrawPosition(1, 2);
        w.DrawPrereqLine(c.prereq);
        EXPECT_EQ(t->canvas.ops, c.ops);
        EXPECT_EQ(w.ForeColor, c.foreAfter);
        if (c.ops.empty()) {
            EXPECT_EQ(std::make_pair(w.CurrentX, w.CurrentY), std::make_pair(1, 2));
        } else {
            EXPECT_EQ(std::make_pair(w.CurrentX, w.CurrentY), std::make_pair(c.ops[0].x2, c.ops[0].y2));
        }
    }
}

}  // namespace
}  // namespace brevik::testing
