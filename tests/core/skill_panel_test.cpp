#include <gtest/gtest.h>

#include <memory>

#include "test_window.h"

namespace brevik::testing {
namespace {

std::unique_ptr<TestWindow> StartWith(const std::map<int, SkillRow>& rows) {
    auto t = std::make_unique<TestWindow>(MemoryOpener(MakeSkillsTable(rows), MakeXPTable(DefaultXPFigure, DefaultThreshold)));
    EXPECT_TRUE(t->Start());
    return t;
}

TEST(CostColour, FollowsTheCaptionAndWhatTheCharacterHasLeft) {
    SetThousandsSeparator(",");
    struct Case {
        int16_t level, creditsSpent;
        int32_t availXP;
        const char* caption;
        Color expected;
    };
    const Case cases[] = {
        // credits: a cost equal to what is left is affordable
        {4, 0, 0, "Credits to Train: 3", kGreen},
        {4, 0, 0, "Credits to Train: 4", kRed},
        {2, 2, 0, "Credits to Train: 0", kRed},           // the level was lowered below what was spent
        {4, 0, 0, "Credits to Train: ", kGreen},           // never black
        {4, 0, 0, "Credits to Train: 99999999999", kRed},  // a damaged field is simply too dear
        // XP: a cost equal to what is left is not
        {1, 0, 1500, "XP to Raise: 1,499", kGreen},
        {1, 0, 1500, "XP to Raise: 1,500", kRed},
        {1, 0, 1500, "XP to Raise: 12,345", kRed},
        // no figure: black whatever is left
        {1, 0, 1500, "XP to Raise: Skill Maxed", kBlack},
        {1, 0, -5, "XP to Raise: Untrainable", kBlack},
        {1, 0, -5, "XP to Raise: No Further Data", kBlack},
        {1, 0, -5, "XP to Raise: ", kBlack},
        {1, 0, 1500, "XP to Raise: 0", kBlack},
        {1, 0, -5, "XP to Raise: 0", kBlack},
        {1, 0, 0, "XP to Raise: -1,500", kGreen},
    };
    auto t = StartWith({});
    PlannerWindow& w = t->window;
    for (const Case& c : cases) {
        w.Player.Level = c.level;
        w.Player.CreditsSpent = c.creditsSpent;
        w.Player.AvailXP = c.availXP;
        w.lblXPtoRaise.SetForeColor(kBlue);
        w.lblXPtoRaise.SetCaption(c.caption);   // the change notification colours it
        EXPECT_EQ(w.lblXPtoRaise.ForeColor(), c.expected) << c.caption << " with " << c.availXP << " XP";
    }
}

TEST(CostColour, ReadsFiguresAfterTheLastColonWithTheUsersSeparator) {
    auto t = StartWith({});
    PlannerWindow& w = t->window;
    SetThousandsSeparator(",");
    const std::pair<const char*, int32_t> cases[] = {
        {"XP to Raise: 12,345", 12345}, {"Credits to Train: 3", 3},   {"a: 1: 25", 25},
        {"no colon at all", 0},        {"XP to Raise: Untrainable", 0}, {"XP to Raise:", 0},
        {"XP to Raise: ", 0},           {"XP to Raise: -1,500", -1500},  {"XP to Raise: 7 levels", 7},
        {"XP to Raise: 1,2x", 12},      {"XP to Raise: 12,", 12},        {"XP to Raise: ,5", 0},
        {"XP:12", 2},   // the figure is read from two characters past the colon
    };
    for (const auto& [caption, n] : cases) EXPECT_EQ(w.GetCaptionNumber(caption), n) << caption;

    SetThousandsSeparator(".");
    EXPECT_EQ(w.GetCaptionNumber("XP to Raise: 1.234.567"), 1234567);
    SetThousandsSeparator(",");
}

TEST(ResetSkillInfo, ReturnsThePanelToNoSelection) {
    auto t = StartWith({});
    PlannerWindow& w = t->window;
    // A new character at level 1, after a selection had left its marks on the panel.
    w.Player = Player{};
    w.Player.Level = 1;
    w.MoveSkills(25);
    w.CurSkillID = 25;
    w.CurButton = 3;
    w.CurSlot = 4;
    w.shpSelect.SetVisible(true);
    for (int16_t i = 0; i <= 7; ++i) w.cmdSkillPM(i).SetEnabled(true);
    for (int16_t i = 0; i <= 3; ++i) w.cmdSkillPM(i).SetBackColor(kGreen);
    w.cmdTrain.SetEnabled(true);
    w.cmdUntrain.SetEnabled(true);
    w.lblXPtoRaise.SetCaption("XP to Raise: 1,000");
    w.lblInfo.SetCaption("Viewing the Magic Base tree");

    w.ResetSkillInfo();

    EXPECT_EQ(w.SkillsPosition(), 0);
    EXPECT_EQ(w.txtInfo(2).Text(), "None");
    EXPECT_EQ(w.lblSkillLevel.Caption(), "Skill Level: 0");
    EXPECT_EQ(w.lblAvailXP.Caption(), "Avail XP: ");
    EXPECT_EQ(w.lblTotalXP.Caption(), "Total XP: ");
    EXPECT_EQ(w.lblCreditNum.Caption(), "Credits: 0 / 0 / 0");
    EXPECT_EQ(w.lblXPtoRaise.Caption(), "XP to Raise: 0");
    EXPECT_EQ(w.lblXPtoRaise.ForeColor(), kBlack);
    EXPECT_EQ(w.lblXPtoUntrain.Caption(), "XP to Untrain: 0");
    EXPECT_EQ(w.CurSkillID, 0);
    EXPECT_EQ(w.CurButton, 0);
    EXPECT_EQ(w.CurSlot, 0);
    EXPECT_FALSE(w.shpSelect.Visible());
    for (int16_t i = 0; i <= 7; ++i) EXPECT_FALSE(w.cmdSkillPM(i).Enabled()) << i;
    for (int16_t i = 0; i <= 3; ++i) EXPECT_EQ(w.cmdSkillPM(i).BackColor(), kButtonFace) << i;
    EXPECT_FALSE(w.cmdTrain.Enabled());
    EXPECT_FALSE(w.cmdUntrain.Enabled());
    EXPECT_EQ(w.lblInfo.Caption(), "Viewing the Magic Base tree");   // the caller's own text stays

    // The XP and credit figures are worked out, a negative balance included.
    SetThousandsSeparator(",");
    w.Player.Level = 4;
    w.Player.CreditsSpent = 5;
    w.Player.AvailXP = 1500;
    w.Player.TotalXP = 1234567;
    w.ResetSkillInfo();
    EXPECT_EQ(w.lblCreditNum.Caption(), "Credits: -2 / 5 / 3");
    EXPECT_EQ(w.lblAvailXP.Caption(), "Avail XP: 1,500");
    EXPECT_EQ(w.lblTotalXP.Caption(), "Total XP: 1,234,567");
}

SkillRow Named(const char* name, int32_t req1 = 0, int32_t req2 = 0) {
    SkillRow r;
    r.name = name;
    r.req1 = req1;
    r.req2 = req2;
    return r;
}

TEST(PrereqNames, NameThePrerequisitesShownOnTheTree) {
    auto t = StartWith({
        {20, Named("Arc Sight")},
        {21, Named("Ember Call")},
        {22, Named("Both", 20, 21)},
        {23, Named("First Only", 21)},
        {24, Named("Second Only", 0, 20)},   // Req1 0: the first box stays empty
        {25, Named("Same Twice", 20, 20)},
        {26, Named("Elsewhere", 300, 21)},   // 300 is on another tree
    });
    PlannerWindow& w = t->window;
    w.ShowTree(20, 26, 0, 0);

    struct Case {
        int record;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {22, "Arc Sight", "Ember Call"}, {23, "Ember Call", ""}, {24, "", "Arc Sight"},
        {25, "Arc Sight", ""},           {26, "", "Ember Call"},  {20, "", ""},
    };
    for (const Case& c : cases) {
        w.MoveSkills(c.record);
        w.txtInfo_Change(7);   // as the selection does once its move is complete
        EXPECT_EQ(w.txtPrereq(0).Text(), c.first) << c.record;
        EXPECT_EQ(w.txtPrereq(1).Text(), c.second) << c.record;
    }

    // Only the box of Req1 starts the lookup.
    w.MoveSkills(22);
    w.txtInfo_Change(7);
    w.txtInfo(8).SetText("23");
    EXPECT_EQ(w.txtPrereq(0).Text(), "Arc Sight");
    EXPECT_EQ(w.txtPrereq(1).Text(), "Ember Call");

    // With no tree on show, moves leave the boxes as they were.
    w.ClearTree();
    w.MoveSkills(23);
    w.txtInfo_Change(7);
    EXPECT_EQ(w.txtPrereq(0).Text(), "Arc Sight");
    EXPECT_EQ(w.txtPrereq(1).Text(), "Ember Call");
}

}  // namespace
}  // namespace brevik::testing
