// Train and Untrain: the packed slots, the dependents, the new skill's bonus,
// the level marks, the refresh, the status texts, and figures at their limits.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "test_window.h"

namespace brevik {
namespace {

using testing::SkillRow;

// Builds one skill record. req1 and req2 are the record numbers of its prerequisites, 0 for none.
// The rows share one xptree value, so they differ only in name, grid slot, credit cost and
// prerequisites.
SkillRow Row(std::string name, int slot, int credits, int req1 = 0, int req2 = 0) {
    SkillRow r;
    r.name = std::move(name);
    r.slot = slot;
    r.credits = credits;
    r.req1 = req1;
    r.req2 = req2;
    r.xptree = 7;
    return r;
}

// The prerequisites cover the shapes the tests need: Parry needs Blade alone, Riposte needs Blade
// and Parry, Pilgrim needs the starting skill 10, and Sidestep names Blade only in its second
// field, leaving the first at 0.
std::shared_ptr<Table> Skills() {
    return testing::MakeSkillsTable({
        {10, Row("Wayfaring", 0, 0)},
        {20, Row("Blade", 0, 2)},
        {21, Row("Parry", 7, 1, 20)},
        {22, Row("Riposte", 14, 3, 20, 21)},
        {23, Row("Pilgrim", 3, 1, 10)},
        {24, Row("Sidestep", 4, 1, 0, 20)},
    });
}

// Every test gets its own started window over in-memory tables and a character set up by Fresh().
// Tests that run several cases call Fresh() again before each one, since it replaces the whole
// Player.
class Training : public ::testing::Test {
protected:
    Training()
        : t(testing::MemoryOpener(Skills(), testing::MakeXPTable(testing::DefaultXPFigure, testing::DefaultThreshold))) {}

    void SetUp() override {
        SetThousandsSeparator(",");
        ASSERT_TRUE(t.Start());
        w.MoveLastBoth();
        w.ComputeMaxLevels();
        Fresh();
    }

    // A level-10 character with only the starting skill, the tree on show, nothing selected.
    void Fresh() {
        w.Player = {};
        w.Player.Level = 10;
        w.Player.AvailXP = 500;
        w.Player.TotalXP = 500;
        w.Player.TrainedSkills[0].SkillID = 10;
        testing::PlaceButtons(w, 4, {20, 21, 22, 23, 24});
        w.ResetSkillInfo();
        w.lblInfo.SetCaption("");
        w.Saved = true;
        // Emptied last, so the drawing and dialogs a test compares come only from what it does
        // after Fresh().
        t.canvas.ops.clear();
        t.platform.dialogs.clear();
    }

    // Slots 1, 2, ... hold the given skills; the credits spent are theirs.
    void Slots(const std::vector<TrainedSkill>& slots) {
        // Slot 0 stays with the starting skill, so slots[0] goes to slot 1. CreditsSpent is not
        // touched here: a test that depends on it sets it separately.
        for (size_t i = 0; i < slots.size(); ++i) w.Player.TrainedSkills[i + 1] = slots[i];
    }

    int16_t ButtonOf(int16_t id) {
        for (int16_t i = 1; i <= w.SkillCount; ++i) {
            if (w.cmdSkill(i).Tag() == std::to_string(id)) return i;
        }
        // Buttons on the tree count from 1, which leaves 0 free to mean that no button carries
        // this id; Select() checks for it.
        return 0;
    }
    void Select(int16_t id) {
        const int16_t b = ButtonOf(id);
        ASSERT_NE(b, 0) << id;
        t.Click("cmdSkill", b);
    }
    const Control& ButtonFor(int16_t id) { return w.cmdSkill(ButtonOf(id)); }
    const TrainedSkill& Slot(int i) { return w.Player.TrainedSkills[i]; }

    testing::TestWindow t;
    // Bound to a member of t, so t has to be declared first: members are initialised in
    // declaration order.
    PlannerWindow& w = t.window;
};

TrainedSkill At(int16_t id, int16_t level, int32_t xp = 0, int16_t dependents = 0, int16_t bonus = 0) {
    return TrainedSkill{id, level, xp, dependents, bonus};
}

using testing::TextOp;

// ---------------------------------------------------------------- training

struct TrainCase {
    const char* what;
    int16_t skill;
    std::vector<TrainedSkill> slots;
    TrainedSkill newSlot;            // slot 2 after training, Bonus as training gives it
    int16_t prereqDependents;        // slot 1's count afterwards
    // Level plus Bonus: with Blade at 25, Parry starts at level 1 with a bonus of 2 and shows 3.
    int16_t shown;                   // the new skill's shown level, printed under its button
};

// Parry raises Blade's Dependents from 0 to 1 and takes a bonus from it. Sidestep, whose first
// prerequisite is 0, leaves Blade's count at 0 and gets no bonus, although its second is Blade.
// Pilgrim does not raise the count of the starting skill in slot 0, and Parry can be trained
// without Blade.
TEST_F(Training, TrainingTakesTheFirstFreeSlotAndCountsItsPrerequisites) {
    const TrainCase cases[] = {
        {"prerequisite at 25 + 4", 21, {At(20, 25, 57600, 0, 4)}, At(21, 1, 0, 0, 2), 1, 3},
        {"first prerequisite none", 24, {At(20, 25, 57600, 0, 4)}, At(24, 1), 0, 1},
        {"prerequisite is the starting skill", 23, {At(20, 25, 57600, 0, 4)}, At(23, 1), 0, 1},
        {"prerequisite not trained", 21, {At(24, 3)}, At(21, 1), 0, 1},
    };
    for (const TrainCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Slots(c.slots);
        w.Player.CreditsSpent = 2;
        Select(c.skill);
        const std::string name = w.txtInfo(2).Text();
        const int16_t credits = static_cast<int16_t>(w.SkillField(6).number());
        // Copied after the selection and then changed by hand in three places, so the comparison
        // also fails on a change elsewhere, such as XP taken for training.
        Player expected = w.Player;
        t.Click("cmdTrain");

        expected.CreditsSpent = static_cast<int16_t>(2 + credits);
        expected.TrainedSkills[1].Dependents = c.prereqDependents;
        expected.TrainedSkills[2] = c.newSlot;
        EXPECT_EQ(w.Player, expected);
        EXPECT_EQ(Slot(0).Dependents, 0);
        EXPECT_FALSE(w.Saved);
        EXPECT_EQ(w.CurSlot, 2);
        EXPECT_EQ(w.lblInfo.Caption(), name + " has been trained");
        // Level 10 gives 9 credits, and 2 were already spent, leaving 7. Parry costs 1, so the
        // caption reads "Credits: 6 / 3 / 9".
        EXPECT_EQ(w.lblCreditNum.Caption(), "Credits: " + std::to_string(7 - credits) + " / " +
                                                std::to_string(2 + credits) + " / 9");
        // The refresh shows it trained.
        EXPECT_EQ(w.lblSkillLevel.Caption(), "Skill Level: " + std::to_string(c.shown));
        EXPECT_FALSE(w.cmdTrain.Enabled());
        EXPECT_TRUE(w.cmdUntrain.Enabled());
        const Control& b = ButtonFor(c.skill);
        EXPECT_EQ(t.canvas.ops, std::vector{TextOp(b.Left(), b.Top() + 52, kBlue, PrintedNumber(c.shown))});
        EXPECT_TRUE(t.platform.dialogs.empty());
    }
}

TEST_F(Training, TrainingWithEverySlotTakenChangesOnlySaved) {
    // The starting skill already holds slot 0, so these fillers leave no slot free. Their ids,
    // from 101 up, have no button on this tree.
    for (int i = 1; i < kSlotCount; ++i) w.Player.TrainedSkills[i] = At(static_cast<int16_t>(100 + i), 1);
    Select(20);
    // Both copies are taken after Select(), so whatever the selection itself writes does not count
    // as an effect of the click.
    const Player before = w.Player;
    const std::string status = w.lblInfo.Caption();
    t.Click("cmdTrain");
    EXPECT_EQ(w.Player, before);
    EXPECT_FALSE(w.Saved);
    EXPECT_EQ(w.lblInfo.Caption(), status);
    EXPECT_TRUE(t.canvas.ops.empty());
    EXPECT_TRUE(t.platform.dialogs.empty());
}

// ---------------------------------------------------------------- untraining

TEST_F(Training, UntrainingIsRefusedWhileOtherSkillsNeedIt) {
    const std::pair<int16_t, const char*> cases[] = {
        {1, "Cannot untrain until the skill above this one is utnrained"},
        {2, "Cannot untrain until the skills above this one are utnrained"},
    };
    for (const auto& [dependents, text] : cases) {
        SCOPED_TRACE(dependents);
        Fresh();
        // Parry and Riposte both need Blade and are present in both cases, yet a count of 1 must
        // give the singular text: the message follows the stored Dependents, not a recount of the
        // slots.
        Slots({At(20, 4, 900, dependents), At(21, 1), At(22, 1)});
        w.Player.CreditsSpent = 6;
        Select(20);
        const Player before = w.Player;
        t.Click("cmdUntrain");
        EXPECT_EQ(w.lblInfo.Caption(), text);
        EXPECT_EQ(w.Player, before);
        // Fresh() set this to true; it is false now although the character is as before.
        EXPECT_FALSE(w.Saved);
        EXPECT_TRUE(t.canvas.ops.empty());
    }
}

TEST_F(Training, UntrainingGivesBackXPAndCreditsAndErasesTheMark) {
    // Parry sits in slot 3 with a skill on either side. Untraining it must leave Pilgrim in slot
    // 2, move Sidestep from 4 to 3, clear slot 4 and lower Blade's Dependents from 1 to 0.
    Slots({At(20, 10, 8100, 1), At(23, 1), At(21, 12, 12100, 0, 1), At(24, 2, 100)});
    w.Player.CreditsSpent = 7;
    Select(21);
    ASSERT_EQ(w.CurSlot, 3);
    t.Click("cmdUntrain");

    EXPECT_EQ(w.Player.AvailXP, 500 + 12100);
    EXPECT_EQ(w.Player.CreditsSpent, 6);
    EXPECT_EQ(Slot(1), At(20, 10, 8100, 0));
    EXPECT_EQ(Slot(2), At(23, 1));
    EXPECT_EQ(Slot(3), At(24, 2, 100));
    EXPECT_EQ(Slot(4), TrainedSkill{});
    EXPECT_EQ(w.lblAvailXP.Caption(), "Avail XP: 12,600");
    EXPECT_EQ(w.lblCreditNum.Caption(), "Credits: 3 / 6 / 9");
    EXPECT_EQ(w.lblInfo.Caption(), "Parry has been untrained");
    const Control& b = ButtonFor(21);
    // The mark is erased by printing the same text at the same place in the erase colour, so it
    // must use the old shown level, 12 + 1 = 13.
    EXPECT_EQ(t.canvas.ops, std::vector{TextOp(b.Left(), b.Top() + 52, kEraseColor, " 13 ")});
    // The refresh shows it untrained and leaves CurSlot alone.
    EXPECT_EQ(w.lblSkillLevel.Caption(), "Skill Level: Untrained");
    EXPECT_EQ(w.CurSlot, 3);
    EXPECT_TRUE(w.cmdTrain.Enabled());
    EXPECT_FALSE(w.cmdUntrain.Enabled());
    EXPECT_FALSE(w.Saved);
}

TEST_F(Training, UntrainingClosesTheGap) {
    struct Case {
        const char* what;
        int slot;   // where Blade stands among fillers 101, 102, ...
        int filled;
    };
    // The second case removes the skill in the last slot, which has no slot after it to move down.
    for (const Case& c : {Case{"slot 3 of 5", 3, 5}, Case{"slot 49 of 49", 49, 49}}) {
        SCOPED_TRACE(c.what);
        Fresh();
        for (int i = 1; i <= c.filled; ++i) w.Player.TrainedSkills[i] = At(static_cast<int16_t>(100 + i), 1);
        w.Player.TrainedSkills[c.slot] = At(20, 1);
        Select(20);
        t.Click("cmdUntrain");
        int expected = 1;
        for (int i = 1; i < kSlotCount; ++i) {
            // expected walks the original slot numbers and skips the one removed. For slot 3 of 5,
            // slots 1 to 4 must hold 101, 102, 104 and 105; from slot 5 on, expected is past
            // filled and the id is 0.
            if (expected == c.slot) ++expected;
            const int16_t id = expected <= c.filled ? static_cast<int16_t>(100 + expected) : 0;
            EXPECT_EQ(Slot(i).SkillID, id) << "slot " << i;
            if (id == 0) {
                // A freed slot must be cleared whole: a leftover level or Dependents would fail
                // here even with SkillID 0.
                EXPECT_EQ(Slot(i), TrainedSkill{}) << "slot " << i;
            }
            ++expected;
        }
    }
}

TEST_F(Training, TrainingThenUntrainingRestoresTheCharacter) {
    Slots({At(20, 10, 8100, 1), At(21, 12, 12100, 0, 1), At(23, 2, 100)});
    w.Player.CreditsSpent = 4;
    const Player before = w.Player;
    Select(22);
    ASSERT_TRUE(w.cmdTrain.Enabled());
    t.Click("cmdTrain");
    // Riposte counts on both its prerequisites. Without these checks the final comparison would
    // also pass if neither click did anything.
    EXPECT_EQ(Slot(1).Dependents, 2);
    EXPECT_EQ(Slot(2).Dependents, 1);
    EXPECT_EQ(Slot(4).SkillID, 22);
    ASSERT_TRUE(w.cmdUntrain.Enabled());
    t.Click("cmdUntrain");
    EXPECT_EQ(w.Player, before);
    EXPECT_EQ(w.lblInfo.Caption(), "Riposte has been untrained");
}

// ---------------------------------------------------------------- figures at their limits

TEST_F(Training, ChangesThatWouldLeaveTheirWidthAreRefused) {
    struct Case {
        const char* what;
        const char* button;
        int16_t skill;
        std::vector<TrainedSkill> slots;
        int16_t creditsSpent;
        int32_t availXP;
        const char* status;
    };
    // Each case goes just past one limit. Blade costs 2, so 32766 + 2 = 32768 exceeds the 16-bit
    // maximum of 32767, and -32767 - 2 = -32769 falls below -32768. The 400 XP handed back exceeds
    // the 10 still free below INT32_MAX.
    const Case cases[] = {
        {"credits spent beyond 16 bits", "cmdTrain", 20, {}, INT16_MAX - 1, 0,
         "Cannot train Blade: the credits spent would be out of range"},
        {"a prerequisite's count beyond 16 bits", "cmdTrain", 21, {At(20, 3, 400, INT16_MAX)}, 0, 0,
         "Cannot train Parry: a prerequisite's figures would be out of range"},
        {"available XP beyond 32 bits", "cmdUntrain", 20, {At(20, 3, 400)}, 2, INT32_MAX - 10,
         "Cannot untrain Blade: the available XP would be out of range"},
        {"credits spent below 16 bits", "cmdUntrain", 20, {At(20, 3, 400)}, INT16_MIN + 1, 0,
         "Cannot untrain Blade: the credits spent would be out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Slots(c.slots);
        w.Player.CreditsSpent = c.creditsSpent;
        w.Player.AvailXP = c.availXP;
        Select(c.skill);
        const Player before = w.Player;
        t.Click(c.button);
        EXPECT_EQ(w.lblInfo.Caption(), c.status);
        // A refusal must leave nothing half done: when the XP does not fit, the credits, the slot
        // and the XP all stay as they were.
        EXPECT_EQ(w.Player, before);
        EXPECT_FALSE(w.Saved);
        EXPECT_TRUE(t.canvas.ops.empty());
        EXPECT_TRUE(t.platform.dialogs.empty());
    }
}

}  // namespace
}  // namespace brevik
