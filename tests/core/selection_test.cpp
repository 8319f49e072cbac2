// Selecting a skill: the trained, untrainable and untrained panels, the
// eligibility colours, the cheaper-prerequisite advice, and characters whose
// file was edited by hand.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "test_window.h"

namespace brevik {
namespace {

using testing::SkillRow;

// XP tree 8 (column 2) has data up to level 47; XP tree 9 (column 3) none for level 51.
int32_t Figure(int row, int column) {
    // The figure for level L lies in row L - 2, so row 46 belongs to level 48. A zero stands for
    // missing data.
    if (column == 2 && row >= 46) return 0;
    // Row 49 belongs to level 51; level 50 still has its figure in row 48.
    if (column == 3 && row == 49) return 0;
    return testing::DefaultXPFigure(row, column);
}

// The defaults describe a skill without prerequisites that costs one credit and is open from level
// 1, so a table entry names only what matters to its case.
SkillRow Row(std::string name, int slot, int xptree, int req1 = 0, int req2 = 0, int credits = 1, int minLvl = 1) {
    SkillRow r;
    r.name = std::move(name);
    r.slot = slot;
    r.xptree = xptree;
    r.req1 = req1;
    r.req2 = req2;
    r.credits = credits;
    r.minLvl = minLvl;
    return r;
}

std::shared_ptr<Table> Skills() {
    // The key is the skill's ID and also its row in the table. Blade and Footwork serve as
    // prerequisites for many of the others; the skills on tree 125000 are dear to raise, which
    // leaves room for a cheaper prerequisite.
    auto t = testing::MakeSkillsTable({
        {10, Row("Wayfaring", 0, 7)},
        {20, Row("Blade", 0, 7, 0, 0, 2)},
        {21, Row("Parry", 1, 7, 20)},
        {22, Row("Riposte", 2, 7, 20, 21)},
        {23, Row("Limited", 3, 8, 20)},
        {24, Row("Capped", 4, 9, 20)},
        {25, Row("Fixed", 5, 5)},
        {30, Row("Distant", 0, 7)},
        {40, Row("Onslaught", 6, 125000, 41)},
        {41, Row("Footwork", 7, 7)},
        {42, Row("Stance", 8, 8)},
        {43, Row("Feint", 9, 125000, 42)},
        {44, Row("Homage", 10, 125000, 10)},
        {45, Row("Backstep", 11, 125000, 0, 41)},
        {46, Row("Pincer", 12, 125000, 41, 42)},
        {47, Row("Guard", 13, 7)},
        {48, Row("Crossing", 14, 125000, 41, 47)},
        {49, Row("Echo", 15, 7, 41)},
        {50, Row("Wanderer", 16, 125000, 30)},
        {60, Row("Lunge", 17, 7, 0, 0, 2, 4)},
        {61, Row("Cleave", 18, 7, 0, 0, 3, 5)},
        {62, Row("Free", 19, 7, 0, 0, 0, 1)},
        {63, Row("Pilgrim", 20, 7, 10)},
        {64, Row("Twin", 21, 7, 20, 20)},
        {65, Row("Counter", 22, 7, 20, 21)},
        {66, Row("Sidestep", 23, 7, 0, 20)},
        {67, Row("Garbled", 24, 7)},
        {68, Row("Blank", 25, 7)},
    });
    // Column 7 holds the first prerequisite and column 8 the second. Both values are written over
    // the finished rows because Row takes only whole numbers.
    t->rows[67][7] = Value::Text("x");   // a prerequisite field that is no number
    t->rows[68][8] = Value();            // and one that is empty
    return t;
}

// Wayfaring (10) and Distant (30) are left out on purpose: as prerequisites they have no button on
// this tree, so their names come out blank.
const std::vector<int16_t> kRaceTree = {20, 21, 22, 23, 24, 25, 40, 41, 42, 43, 44, 45, 46, 47,
                                        48, 49, 50, 60, 61, 62, 63, 64, 65, 66, 67, 68};

class Selection : public ::testing::Test {
protected:
    Selection() : t(testing::MemoryOpener(Skills(), testing::MakeXPTable(Figure, testing::DefaultThreshold))) {}

    void SetUp() override {
        SetThousandsSeparator(",");
        ASSERT_TRUE(t.Start());
        // The record sets are run to their ends and the maximum levels computed once, before any
        // selection; Fresh, which the case loops call again, resets only the character and the
        // layout.
        w.MoveLastBoth();
        w.ComputeMaxLevels();
        Fresh();
    }

    // A level-20 character with only the starting skill, the race tree on show, nothing selected.
    void Fresh() {
        w.Player = {};
        w.Player.Level = 20;
        // Slot 0 is reserved for the starting skill; the skills a case adds begin at slot 1.
        w.Player.TrainedSkills[0].SkillID = 10;
        w.Saved = true;
        Layout(4, kRaceTree);
    }

    // The buttons of a tree as the layout leaves them, then the panel's reset.
    void Layout(int16_t tree, const std::vector<int16_t>& records) {
        testing::PlaceButtons(w, tree, records);
        w.ResetSkillInfo();
        // Cleared last, so that drawing recorded later can only come from the selection under
        // test.
        t.canvas.ops.clear();
    }

    // Slots 1, 2, ... hold the given skills.
    void Slots(const std::vector<TrainedSkill>& slots) {
        // The shift by one keeps the starting skill in slot 0.
        for (size_t i = 0; i < slots.size(); ++i) w.Player.TrainedSkills[i + 1] = slots[i];
    }

    int16_t ButtonOf(int16_t id) {
        // Buttons count from 1 and carry the skill ID as text in their Tag. An ID without a button
        // is recorded as a failure, and button 1 is returned so the test can go on.
        for (int16_t i = 1; i <= w.SkillCount; ++i) {
            if (w.cmdSkill(i).Tag() == std::to_string(id)) return i;
        }
        ADD_FAILURE() << "no button for " << id;
        return 1;
    }

    void Select(int16_t id) { t.Click("cmdSkill", ButtonOf(id)); }
    // Zero-based: a skill bought to level 12 leaves the record set on row 10.
    int32_t XPRow() { return w.XPTreesRecordSet()->AbsolutePosition(); }
    // True only if the eight buttons agree with the expected state, so calling it with false
    // proves that none is enabled, not merely that one is disabled.
    bool LevelButtonsEnabled(bool expected) {
        for (int16_t i = 0; i <= 7; ++i) {
            if (w.cmdSkillPM(i).Enabled() != expected) return false;
        }
        return true;
    }
    std::vector<Color> EligibilityColours() {
        // The order matches the colour lists in EligibilityCase: minimum level, credits, first and
        // second prerequisite.
        return {w.txtInfo(5).ForeColor(), w.txtInfo(6).ForeColor(), w.txtPrereq(0).ForeColor(),
                w.txtPrereq(1).ForeColor()};
    }
    std::vector<Color> RaiseButtonColours() {
        return {w.cmdSkillPM(0).BackColor(), w.cmdSkillPM(1).BackColor(), w.cmdSkillPM(2).BackColor(),
                w.cmdSkillPM(3).BackColor()};
    }

    testing::TestWindow t;
    // Must stay below t, since members are initialised in the order of declaration and this refers
    // into t.
    PlannerWindow& w = t.window;
};

TrainedSkill At(int16_t id, int16_t level, int16_t dependents = 0, int16_t bonus = 0) {
    return TrainedSkill{id, level, 0, dependents, bonus};
}

// ---------------------------------------------------------------- trained skills

struct TrainedCase {
    // Names the case in failure messages through SCOPED_TRACE.
    const char* what;
    int16_t skill;
    std::vector<TrainedSkill> slots;
    const char* level;
    const char* raise;
    const char* untrain;
    bool levelButtons;
    bool untrainEnabled;
    int32_t xpRow;   // -1: "XPTrees" not moved
};

TEST_F(Selection, TrainedPanels) {
    // Level L on tree 7 has cost (L - 1)² x 100 in total: at level 12 untraining shows 12,100, and
    // raising costs 14,400 - 12,100 = 2,300. Tree 8 doubles this, so level 47 shows 423,200. A
    // trained prerequisite adds one bonus level per ten of its own: Riposte at 45 with
    // prerequisites at 30 and 20 shows 45 + 3 + 2 = 50. Of two slots with the same skill, the
    // lower one counts.
    const TrainedCase cases[] = {
        {"level 1", 20, {At(20, 1)}, "Skill Level: 1", "XP to Raise: 100", "XP to Untrain: ", true, true, 0},
        {"level 12", 20, {At(20, 12)}, "Skill Level: 12", "XP to Raise: 2,300", "XP to Untrain: 12,100", true, true, 10},
        {"at its tree's maximum", 23, {At(23, 47)}, "Skill Level: 47", "XP to Raise: No Further Data",
         "XP to Untrain: 423,200", true, true, 45},
        {"at its maximum, bonus to 50", 23, {At(20, 30, 1), At(23, 47)}, "Skill Level: 50",
         "XP to Raise: No Further Data", "XP to Untrain: 423,200", true, true, 45},
        {"bonus brings it to 50", 22, {At(20, 30, 1), At(21, 20, 1), At(22, 45)}, "Skill Level: 50",
         "XP to Raise: Skill Maxed", "XP to Untrain: 193,600", true, true, 43},
        {"level 50, no bonus", 24, {At(24, 50)}, "Skill Level: 50", "XP to Raise: Skill Maxed",
         "XP to Untrain: 720,300", true, true, 48},
        {"level 50 with a bonus", 24, {At(20, 10, 1), At(24, 50)}, "Skill Level: 51", "XP to Raise: -720,300",
         "XP to Untrain: 720,300", true, true, 48},
        {"one dependent", 20, {At(20, 5, 1), At(21, 1)}, "Skill Level: 5", "XP to Raise: 900",
         "XP to Untrain: 1,600", true, false, 3},
        {"no XP tree", 25, {At(25, 1)}, "Skill Level: 1", "XP to Raise: Untrainable",
         "XP to Untrain: Cannot Untrain", false, false, -1},
        // A character file edited by hand: the panel shows what the values allow.
        {"level 0", 20, {At(20, 0)}, "Skill Level: 0", "XP to Raise: ", "XP to Untrain: ", true, true, -1},
        {"level 60", 20, {At(20, 60)}, "Skill Level: 60", "XP to Raise: ", "XP to Untrain: ", true, true, -1},
        {"level -3", 20, {At(20, -3)}, "Skill Level: -3", "XP to Raise: ", "XP to Untrain: ", true, true, -1},
        {"level 32767", 20, {At(20, INT16_MAX)}, "Skill Level: 32767", "XP to Raise: ",
         "XP to Untrain: ", true, true, -1},
        {"in two slots", 20, {At(20, 3), At(21, 1), At(20, 9)}, "Skill Level: 3", "XP to Raise: 500",
         "XP to Untrain: 400", true, true, 1},
    };
    for (const TrainedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Slots(c.slots);
        const Player before = w.Player;
        // Read before the click, because cases marked -1 must leave the record set exactly where
        // it was.
        const int32_t rowBefore = XPRow();
        Select(c.skill);

        const int16_t button = ButtonOf(c.skill);
        EXPECT_EQ(w.CurSkillID, c.skill);
        EXPECT_EQ(w.CurButton, button);
        // Checks the skill through CurSlot rather than a fixed slot number, as the cases place the
        // selected skill in different slots.
        EXPECT_EQ(w.Player.TrainedSkills[w.CurSlot].SkillID, c.skill);
        EXPECT_EQ(w.SkillsPosition(), c.skill);
        EXPECT_EQ(w.lblSkillLevel.Caption(), c.level);
        EXPECT_EQ(w.lblXPtoRaise.Caption(), c.raise);
        EXPECT_EQ(w.lblXPtoUntrain.Caption(), c.untrain);
        EXPECT_TRUE(LevelButtonsEnabled(c.levelButtons));
        EXPECT_EQ(w.cmdUntrain.Enabled(), c.untrainEnabled);
        EXPECT_FALSE(w.cmdTrain.Enabled());
        // A trained skill has no conditions left to meet, so red or green from an earlier
        // untrained selection must be gone.
        EXPECT_EQ(EligibilityColours(), std::vector<Color>(4, kBlack));
        EXPECT_EQ(XPRow(), c.xpRow < 0 ? rowBefore : c.xpRow);
        EXPECT_EQ(w.lblInfo.Caption(), w.txtInfo(2).Text() + " selected");
        // The selection frame starts 3 units to the left of and above its button.
        EXPECT_EQ(w.shpSelect.Left(), w.cmdSkill(button).Left() - 3);
        EXPECT_EQ(w.shpSelect.Top(), w.cmdSkill(button).Top() - 3);
        EXPECT_TRUE(w.shpSelect.Visible());

        // Nothing of the character changes but the selected slot's bonus.
        Player expected = before;
        // Selecting recomputes the bonus, so the new value is copied into the expectation; the
        // rest of the character must compare equal.
        expected.TrainedSkills[w.CurSlot].Bonus = w.Player.TrainedSkills[w.CurSlot].Bonus;
        EXPECT_EQ(w.Player, expected);
        // Looking at a skill is no change to the character, even if its stored bonus was
        // refreshed.
        EXPECT_TRUE(w.Saved);
        EXPECT_TRUE(t.platform.dialogs.empty());
        EXPECT_TRUE(t.canvas.ops.empty());
    }
}

TEST_F(Selection, StartingSkillOnTheSpecialTreeCannotChange) {
    Layout(10, {10});
    // A second trained skill is present, so a CurSlot of 0 shows that the slot was really searched
    // for.
    Slots({At(20, 4)});
    Select(10);
    EXPECT_EQ(w.CurSlot, 0);
    EXPECT_EQ(w.lblSkillLevel.Caption(), "Skill Level: 0");
    EXPECT_EQ(w.lblXPtoRaise.Caption(), "XP to Raise: Untrainable");
    EXPECT_EQ(w.lblXPtoUntrain.Caption(), "XP to Untrain: 0");
    EXPECT_TRUE(LevelButtonsEnabled(false));
    EXPECT_FALSE(w.cmdUntrain.Enabled());
    EXPECT_FALSE(w.cmdTrain.Enabled());
    EXPECT_EQ(w.lblInfo.Caption(), "Wayfaring selected");
}

// ---------------------------------------------------------------- untrained skills

struct EligibilityCase {
    const char* what;
    int16_t skill;
    int16_t level;
    int16_t creditsSpent;
    // txtInfo(5) (minimum level), txtInfo(6) (credits), txtPrereq(0), txtPrereq(1)
    std::vector<Color> colours;
    bool train;
    const char* prereq1;
    const char* prereq2;
};

TEST_F(Selection, UntrainedPanelsColourEachCondition) {
    const Color G = kGreen, R = kRed;
    // Available credits are level - 1 - credits spent. At level 4 with 1 spent that leaves 2:
    // enough for Lunge at 2, one short for Cleave at 3. At level 2 with 3 spent it is -2, so even
    // a skill that costs nothing is refused. A prerequisite in slot 0 counts here. If both
    // prerequisites name the same skill, only the first is met.
    const EligibilityCase cases[] = {
        {"credits and level just enough", 60, 4, 1, {G, G, G, G}, true, "", ""},
        {"one credit and one level short", 61, 4, 1, {R, R, G, G}, false, "", ""},
        {"no credits left after lowering", 62, 2, 3, {G, R, G, G}, false, "", ""},
        {"prerequisite only in slot 0", 63, 4, 0, {G, G, G, G}, true, "", ""},
        {"same prerequisite twice", 64, 4, 0, {G, G, G, R}, false, "Blade", ""},
        {"second prerequisite missing", 65, 4, 0, {G, G, G, R}, false, "Blade", "Parry"},
        {"first none, second trained", 66, 4, 0, {G, G, G, G}, true, "", "Blade"},
        {"prerequisite that is no number", 67, 4, 0, {G, G, R, G}, false, "", ""},
        {"prerequisite field empty", 68, 4, 0, {G, G, G, R}, false, "", ""},
    };
    for (const EligibilityCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        w.Player.Level = c.level;
        w.Player.CreditsSpent = c.creditsSpent;
        Slots({At(20, 5)});
        // A marker value: selecting an untrained skill must leave CurSlot alone, and 7 would
        // reveal a reset to 0.
        w.CurSlot = 7;
        const Player before = w.Player;
        Select(c.skill);

        EXPECT_EQ(EligibilityColours(), c.colours);
        EXPECT_EQ(w.cmdTrain.Enabled(), c.train);
        EXPECT_EQ(w.txtPrereq(0).Text(), c.prereq1);
        EXPECT_EQ(w.txtPrereq(1).Text(), c.prereq2);
        EXPECT_EQ(w.lblSkillLevel.Caption(), "Skill Level: Untrained");
        EXPECT_EQ(w.lblXPtoRaise.Caption(), "Credits to Train: " + w.txtInfo(6).Text());
        EXPECT_EQ(w.lblXPtoUntrain.Caption(), "");
        EXPECT_TRUE(LevelButtonsEnabled(false));
        EXPECT_FALSE(w.cmdUntrain.Enabled());
        // These buttons turn red only for advice, which an untrained skill never gets here.
        EXPECT_EQ(RaiseButtonColours(), std::vector<Color>(4, kButtonFace));
        EXPECT_EQ(w.CurSlot, 7);
        EXPECT_EQ(w.Player, before);
    }
}

TEST_F(Selection, RefreshRecoloursAfterTheLevelChanges) {
    // Level 4 with nothing spent leaves 3 credits, just what Cleave costs, so only its minimum
    // level of 5 blocks training.
    w.Player.Level = 4;
    Select(61);
    EXPECT_FALSE(w.cmdTrain.Enabled());
    w.Player.Level = 5;
    int16_t again = w.CurButton;
    // Clicking the selected button again is how the panel gets refreshed; the level change alone
    // recolours nothing in this test.
    w.cmdSkill_Click(again);
    EXPECT_EQ(EligibilityColours(), std::vector<Color>(4, kGreen));
    EXPECT_TRUE(w.cmdTrain.Enabled());
}

// ---------------------------------------------------------------- the advice

std::string Advice(const std::string& name, int steps, const std::string& cost, const std::string& saved) {
    // The plural follows the number of steps, so a single step reads "1 level".
    return "It is cheaper to raise " + name + " " + std::to_string(steps) + (steps > 1 ? " levels" : " level") +
           " and give this skill a bonus level than raising this skill 1 level directly\r\nXP Cost: " + cost +
           "  ---  XP Saved: " + saved + ")";
}

struct AdviceCase {
    const char* what;
    int16_t skill;
    std::vector<TrainedSkill> slots;
    // When empty, the caption must be the plain "... selected" and the raise buttons keep their
    // normal colour.
    std::string status;   // empty: no advice
    // Null for most cases, which skips the check of the raise caption.
    const char* raise = nullptr;
};

TEST_F(Selection, AdviceNamesTheCheaperPrerequisite) {
    // The advice takes the prerequisite to its next multiple of ten, where it gives one more bonus
    // level. Footwork from 47 to 50 costs (49² - 46²) x 100 = 28,500; raising Onslaught from 45
    // costs (45² - 44²) x 1,100 = 97,900, so 69,400 is saved. The steps count from the shown
    // level, but the price from the bought one: Stance at 44 + 4 needs two levels, 44 to 46, for
    // 35,200. Equal cost gives no advice, as Echo at 49 shows with 9,700 on both sides.
    const AdviceCase cases[] = {
        {"shown 47: three levels", 40, {At(41, 47, 1), At(40, 45)}, Advice("Footwork", 3, "28,500", "69,400")},
        {"shown 49: one level", 40, {At(41, 49, 1), At(40, 45)}, Advice("Footwork", 1, "9,700", "88,200")},
        {"shown 40: ten levels", 40, {At(41, 40, 1), At(40, 45)}, Advice("Footwork", 10, "88,000", "9,900")},
        {"shown 50: no cost", 40, {At(41, 50, 1), At(40, 45)}, ""},
        {"shown 50 from bonus levels: no cost", 40, {At(41, 40, 1, 10), At(40, 45)}, ""},
        {"bought level decides the maximum", 43, {At(42, 44, 1, 4), At(43, 45)}, Advice("Stance", 2, "35,200", "62,700")},
        {"beyond its tree's maximum", 43, {At(42, 45, 1), At(43, 45)}, ""},
        {"prerequisite only in slot 0", 44, {At(44, 45)}, ""},
        {"first prerequisite none", 45, {At(41, 47, 1), At(45, 45)}, ""},
        {"first gives no cost, second cheaper", 46, {At(41, 50, 1), At(42, 44, 1, 4), At(46, 45)}, ""},
        {"equal costs choose the second", 48, {At(41, 47, 1), At(47, 47, 1), At(48, 45)},
         Advice("Guard", 3, "28,500", "69,400")},
        {"cost equal to the raise", 49, {At(41, 49, 1), At(49, 49)}, ""},
        {"cost just below the raise", 49, {At(41, 49, 1), At(49, 50)}, Advice("Footwork", 1, "9,700", "200")},
        {"prerequisite off the tree: two blanks", 50, {At(30, 47, 1), At(50, 45)}, Advice("", 3, "28,500", "69,400")},
        {"skill maxed still advised", 40, {At(41, 47, 1), At(40, 46)}, Advice("Footwork", 3, "28,500", "71,600"),
         "XP to Raise: Skill Maxed"},
        {"no further data: none", 23, {At(20, 47, 1), At(23, 47)}, "", "XP to Raise: No Further Data"},
        {"hand-edited negative level", 40, {At(41, -5, 1), At(40, 45)}, ""},
    };
    for (const AdviceCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Slots(c.slots);
        const Player before = w.Player;
        Select(c.skill);

        // The caption and the button colour must agree: red raise buttons go with advice and the
        // normal face goes without it.
        const bool advised = !c.status.empty();
        EXPECT_EQ(w.lblInfo.Caption(), advised ? c.status : w.txtInfo(2).Text() + " selected");
        EXPECT_EQ(RaiseButtonColours(), std::vector<Color>(4, advised ? kRed : kButtonFace));
        if (c.raise) {
            EXPECT_EQ(w.lblXPtoRaise.Caption(), c.raise);
        }
        // Both record sets are back where the selection left them.
        EXPECT_EQ(w.SkillsPosition(), c.skill);
        // The advice reads other rows to price the prerequisite, so the record set must return to
        // the selected skill's own row: level 45 means row 43.
        EXPECT_EQ(XPRow(), w.Player.TrainedSkills[w.CurSlot].SkillLevel - 2);
        Player expected = before;
        expected.TrainedSkills[w.CurSlot].Bonus = w.Player.TrainedSkills[w.CurSlot].Bonus;
        EXPECT_EQ(w.Player, expected);
    }
}

TEST_F(Selection, AdviceLeavesThePrerequisiteNamesOfTheSelectedSkill) {
    // Both prerequisites are trained and can be priced, so working out the advice has to look at
    // each of them while the panel still shows Pincer.
    Slots({At(41, 47, 2), At(42, 44, 1, 4), At(46, 45)});
    Select(46);
    EXPECT_EQ(w.txtPrereq(0).Text(), "Footwork");
    EXPECT_EQ(w.txtPrereq(1).Text(), "Stance");
    // The first prerequisite's ID must still be that of Pincer, not a field of the prerequisite's
    // own record.
    EXPECT_EQ(w.txtInfo(7).Text(), "41");
}

TEST_F(Selection, UntrainedSkillAfterAnAdviceGetsTheButtonFaceBack) {
    Slots({At(41, 47, 1), At(40, 45)});
    Select(40);
    // Asserted first, because the check after the next selection means nothing unless the buttons
    // had turned red.
    ASSERT_EQ(RaiseButtonColours(), std::vector<Color>(4, kRed));
    Select(60);
    EXPECT_EQ(RaiseButtonColours(), std::vector<Color>(4, kButtonFace));
    EXPECT_EQ(w.lblInfo.Caption(), "Lunge selected");
}

}  // namespace
}  // namespace brevik
