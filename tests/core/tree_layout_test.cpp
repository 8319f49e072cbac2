#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "test_window.h"

namespace brevik::testing {
namespace {

SkillRow Row(int32_t slot, std::string name, int32_t req1 = 0, int32_t req2 = 0) {
    SkillRow r;
    r.slot = slot;
    r.name = std::move(name);
    r.req1 = req1;
    r.req2 = req2;
    return r;
}

std::unique_ptr<TestWindow> StartWith(std::shared_ptr<Table> skills) {
    auto t = std::make_unique<TestWindow>(MemoryOpener(std::move(skills), MakeXPTable(DefaultXPFigure, DefaultThreshold)));
    EXPECT_TRUE(t->Start());
    return t;
}

uint32_t References(omblet::IPicture* p) {
    p->AddRef();
    return p->Release();
}

std::string ControlsDump(TestWindow& t) { return DumpWindow(t.window, t.platform, t.canvas, false).Find("controls")->Dump(); }

// Magic Base of a Human: the race's records 77 to 94, then the shared records 1 to 3.
std::shared_ptr<Table> MagicBase() {
    return MakeSkillsTable({
        {77, Row(0, "Glass Ward")},
        {78, Row(13, "Quiet Flame")},
        {79, Row(47, "Storm Thread", 1)},        // needs a shared skill laid out after it: no line
        {80, Row(48, "Deep Thread", 79)},        // below the tree area, over the status line
        {81, Row(-7, "Lost Rune")},              // left of and above the client area
        {82, Row(34, "Twin Sigil", 83, 77)},     // 83 comes later, 77 earlier
        {1, Row(1, "Common Focus")},
        {2, Row(2, "Common Reach", 78)},         // a shared skill that needs a race skill: a line
        {3, Row(3, "Common Will")},
    });
}

TEST(ShowTree, LaysOutBothRangesInOrderWithLinesToEarlierButtonsAndRecomputedMarks) {
    auto t = StartWith(MagicBase());
    PlannerWindow& w = t->window;
    w.CurTree = 1;
    w.Player.TrainedSkills[0] = {10, 0, 0, 0, 0};        // the starting skill: never marked by the layout
    w.Player.TrainedSkills[1] = {1, 8, 0, 0, 0};
    w.Player.TrainedSkills[2] = {79, 25, 0, 0, 0};
    w.Player.TrainedSkills[3] = {80, 5, 0, 0, 0};        // its bonus lags: 79 at 25 gives 2
    w.Player.TrainedSkills[4] = {200, 12, 0, 0, 0};      // on another tree
    t->canvas.ops.clear();

    w.ShowTree(77, 94, 1, 3);

    ASSERT_EQ(w.SkillCount, 21);
    EXPECT_FALSE(w.cmdSkill.IsLoaded(22));
    EXPECT_EQ(w.SkillNames.size(), 22u);
    EXPECT_EQ(w.SkillNames[0], "");
    for (int16_t i = 1; i <= 21; ++i) {
        const int rec = i <= 18 ? 76 + i : i - 18;
        const Control& b = w.cmdSkill(i);
        EXPECT_EQ(b.Tag(), std::to_string(rec)) << i;
        EXPECT_TRUE(b.Visible()) << i;
        EXPECT_NE(b.Picture(), nullptr) << i;
        EXPECT_EQ(b.Width(), 40);
        EXPECT_EQ(b.Height(), 53);
    }
    EXPECT_EQ(w.SkillNames[2], "Quiet Flame");
    EXPECT_EQ(w.SkillNames[21], "Common Will");

    const std::pair<int16_t, std::pair<int32_t, int32_t>> places[] = {
        {1, {8, 8}}, {2, {64, 152}}, {3, {288, 512}}, {4, {8, 584}}, {5, {-48, -64}},
    };
    for (const auto& [i, at] : places) {
        EXPECT_EQ(std::make_pair(w.cmdSkill(i).Left(), w.cmdSkill(i).Top()), at) << "cmdSkill(" << i << ")";
    }

    const std::vector<DrawOp> expected = {
        TextOp(288, 564, kBlue, " 25 "),        // 79
        LineOp(308, 512, 28, 637),              // 80 to 79
        TextOp(8, 636, kBlue, " 7 "),           // 80, with its bonus recomputed
        LineOp(28, 8, 252, 421),                // 82 to 77
        TextOp(64, 60, kBlue, " 8 "),           // 1
        LineOp(84, 152, 140, 61),               // 2 to 78
    };
    EXPECT_EQ(t->canvas.ops, expected);
    EXPECT_EQ(w.Player.TrainedSkills[3].Bonus, 2);
    EXPECT_EQ(w.CurSkillID, 0);   // the selection is the menus' business
}

TEST(ShowTree, LayingOutTheSameTreeAgainGivesTheSameViewWithFreshBonuses) {
    auto t = StartWith(MagicBase());
    PlannerWindow& w = t->window;
    w.CurTree = 1;
    w.Player.TrainedSkills[1] = {79, 25, 0, 0, 0};
    w.Player.TrainedSkills[2] = {80, 5, 0, 0, 0};
    w.ShowTree(77, 94, 1, 3);
    const std::vector<DrawOp> firstOps = t->canvas.ops;
    const std::string firstControls = ControlsDump(*t);
    omblet::IPicture* picture = w.cmdSkill(1).Picture();
    const PicturePtr held(picture);
    const uint32_t whileShown = References(picture);
    const int clears = t->canvas.clears;

    w.ShowTree(77, 94, 1, 3);
    EXPECT_EQ(t->canvas.clears, clears + 1);
    EXPECT_EQ(t->canvas.ops, firstOps);
    EXPECT_EQ(ControlsDump(*t), firstControls);
    EXPECT_EQ(References(picture), whileShown);   // the old button let its picture go, the new one holds it

    w.Player.TrainedSkills[1].SkillLevel = 31;
    w.Player.TrainedSkills[2].Bonus = 0;
    w.ShowTree(77, 94, 1, 3);
    EXPECT_EQ(w.Player.TrainedSkills[2].Bonus, 3);
    EXPECT_EQ(t->canvas.ops[2], TextOp(8, 636, kBlue, " 8 "));
}

TEST(ShowTree, SpecialTreeAndASingleRange) {
    auto t = StartWith(MakeSkillsTable({}));
    PlannerWindow& w = t->window;
    w.CurTree = 10;
    w.Player.TrainedSkills[0] = {10, 3, 0, 0, 0};   // slot 0 is never scanned, whatever it holds
    w.Player.TrainedSkills[1] = {12, 1, 0, 0, 0};
    t->canvas.ops.clear();
    w.ShowTree(10, 13, 0, 0);
    EXPECT_EQ(w.SkillCount, 4);
    EXPECT_EQ(w.SkillNames.size(), 6u);
    // Record 12 sits in grid slot 12, at (8, 152).
    EXPECT_EQ(t->canvas.ops, (std::vector<DrawOp>{TextOp(-7, 201, kBlue, "Trained")}));

    // No second range when First2 is 0, but Last2 still sizes the names.
    w.ShowTree(10, 13, 0, 5);
    EXPECT_EQ(w.SkillCount, 4);
    EXPECT_EQ(w.SkillNames.size(), 11u);

    // A first range above its last lays out nothing; the names still cover every button.
    w.ShowTree(13, 10, 1, 3);
    ASSERT_EQ(w.SkillCount, 3);
    ASSERT_GE(w.SkillNames.size(), 4u);
    EXPECT_EQ(w.SkillNames[3], "Skill 3");
    EXPECT_EQ(w.cmdSkill(1).Tag(), "1");
}

TEST(ClearTree, UnloadsTheButtonsWithTheirPicturesAndClearsTheDrawing) {
    auto t = StartWith(MagicBase());
    PlannerWindow& w = t->window;

    w.SetDrawPosition(30, 40);
    const int clears = t->canvas.clears;
    w.ClearTree();   // nothing shown
    EXPECT_EQ(t->canvas.clears, clears + 1);
    EXPECT_EQ(w.SkillCount, 0);
    EXPECT_EQ(std::make_pair(w.CurrentX, w.CurrentY), std::make_pair(0, 0));

    w.ShowTree(77, 94, 1, 3);
    omblet::IPicture* picture = w.cmdSkill(21).Picture();
    const PicturePtr held(picture);
    const uint32_t whileShown = References(picture);
    w.ClearTree();
    EXPECT_EQ(w.SkillCount, 0);
    EXPECT_TRUE(t->canvas.ops.empty());
    EXPECT_EQ(w.cmdSkill.Elements().size(), 1u);   // only the template is left
    EXPECT_EQ(References(picture), whileShown - 1);
}

TEST(ShowTree, LaysOutWhatItCanAndSaysWhatItCouldNot) {
    auto skills = MakeSkillsTable({
        {34, Row(34, "Odd Needs")},
        {35, Row(5, "Needs Odd", 34)},
        {36, Row(0, "Slot As Text")},
    });
    auto& rows = skills->rows;
    rows[30][1] = Value();                   // no grid slot
    rows[31][1] = Value::Text("top left");   // not a number
    rows[32][1] = Value::Number(3000);       // row 500: its top does not fit 16 bits
    rows[33][1] = Value::Number(2.5);        // not a whole number
    rows[37][1] = Value::Number(-32768);
    rows[34][7] = Value::Text("abc");        // prerequisites that name nothing
    rows[34][8] = Value();
    rows[36][1] = Value::Text("7");          // a whole number written as text is fine
    auto t = StartWith(skills);
    PlannerWindow& w = t->window;
    t->canvas.ops.clear();
    t->platform.AnswerMsgBox(MsgAnswer::OK);

    w.ShowTree(28, 37, 452, 455);

    ASSERT_EQ(w.SkillCount, 7);
    const char* tags[] = {"28", "29", "34", "35", "36", "452", "453"};
    for (int16_t i = 1; i <= 7; ++i) EXPECT_EQ(w.cmdSkill(i).Tag(), tags[i - 1]) << i;
    EXPECT_EQ(w.SkillNames[5], "Slot As Text");
    EXPECT_EQ(std::make_pair(w.cmdSkill(5).Left(), w.cmdSkill(5).Top()), std::make_pair(64, 80));
    EXPECT_EQ(t->canvas.ops, (std::vector<DrawOp>{LineOp(252, 368, 308, 61)}));   // 35 to 34

    ASSERT_EQ(t->platform.dialogs.size(), 1u);
    const DialogRecord& box = t->platform.dialogs[0];
    EXPECT_EQ(box.icon, "critical");
    for (const char* named : {"Skill 30 (record 30)", "Skill 31 (record 31)", "Skill 32 (record 32)",
                              "Skill 33 (record 33)", "Skill 37 (record 37)", "record 454", "record 455"}) {
        EXPECT_NE(box.text.find(named), std::string::npos) << named << " in: " << box.text;
    }
    EXPECT_EQ(box.text.find("record 28)"), std::string::npos);

    // Record 0 has no picture: its button is there all the same.
    t->platform.AnswerMsgBox(MsgAnswer::OK);
    w.ShowTree(0, 1, 0, 0);
    ASSERT_EQ(w.SkillCount, 2);
    EXPECT_EQ(w.cmdSkill(1).Picture(), nullptr);
    EXPECT_NE(w.cmdSkill(2).Picture(), nullptr);
    ASSERT_EQ(t->platform.dialogs.size(), 2u);
    EXPECT_NE(t->platform.dialogs[1].text.find("None (record 0): no picture"), std::string::npos)
        << t->platform.dialogs[1].text;
}

}  // namespace
}  // namespace brevik::testing
