/*
 * Tests how a trained skill earns bonus levels from its prerequisites: one for each full ten of a
 * prerequisite's level plus bonus. Each test starts a window on small in-memory tables, fills the
 * trained slots directly and then calls the window. RecalcBonus works out one slot from scratch,
 * while PropagateBonus takes a change in one skill and carries it to the trained skills that
 * depend on it. The window also keeps a current skill record, a selection and a canvas, so the
 * tests check that these end up as expected.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "test_window.h"

namespace brevik::testing {
namespace {

// One trained skill: the slot it occupies, its id, its trained level and the bonus already stored.
struct SlotSetup {
    int slot;
    int16_t id, level, bonus;
};

void SetSlots(PlannerWindow& w, const std::vector<SlotSetup>& slots) {
    // Clears every slot first, so nothing from an earlier table row remains as a prerequisite or
    // dependent.
    w.Player.TrainedSkills = {};
    for (const SlotSetup& s : slots) {
        w.Player.TrainedSkills[s.slot].SkillID = s.id;
        w.Player.TrainedSkills[s.slot].SkillLevel = s.level;
        w.Player.TrainedSkills[s.slot].Bonus = s.bonus;
    }
}

// A skill row that sets just its slot and two prerequisites. A requirement of 0 means none.
SkillRow Needs(int32_t slot, int32_t req1, int32_t req2) {
    SkillRow r;
    r.slot = slot;
    r.req1 = req1;
    r.req2 = req2;
    return r;
}

std::unique_ptr<TestWindow> StartWith(const std::map<int, SkillRow>& rows) {
    // Built on the heap and handed over by pointer, so the window stays at one address for the
    // whole test.
    auto t = std::make_unique<TestWindow>(MemoryOpener(MakeSkillsTable(rows), MakeXPTable(DefaultXPFigure, DefaultThreshold)));
    EXPECT_TRUE(t->Start());
    return t;
}

// 40 and 41 are prerequisites, 42 is never trained, 10 is the starting skill.
const std::map<int, SkillRow> kRecalcRows = {
    {50, Needs(0, 40, 41)}, {51, Needs(1, 0, 40)}, {52, Needs(2, 42, 40)}, {53, Needs(3, 10, 0)},
};

TEST(RecalcBonus, OneLevelPerFullTenOfEachTrainedPrerequisite) {
    struct Case {
        const char* what;
        int16_t dependent;
        std::vector<SlotSetup> prereqs;
        int16_t expected;
    };
    // Level and bonus are added before dividing: 27 + 2 = 29 gives 2. With two prerequisites the
    // tens are taken separately: 25 gives 2 and 30 + 1 = 31 gives 3, so 5 in all.
    const Case cases[] = {
        {"prerequisite at 9", 50, {{1, 40, 9, 0}}, 0},
        {"prerequisite at 10", 50, {{1, 40, 10, 0}}, 1},
        {"prerequisite at 29", 50, {{1, 40, 27, 2}}, 2},
        {"prerequisite at 50", 50, {{1, 40, 50, 0}}, 5},
        {"two prerequisites at 25 and 31", 50, {{1, 40, 25, 0}, {2, 41, 30, 1}}, 5},
        {"Req1 0 ends the sum", 51, {{1, 40, 30, 0}}, 0},
        {"an untrained Req1 adds nothing, Req2 still counts", 52, {{1, 40, 30, 0}}, 3},
        {"the starting skill in slot 0 only", 53, {{0, 10, 40, 0}}, 0},
        {"the first slot holding the prerequisite counts", 50, {{1, 40, 10, 0}, {2, 40, 40, 0}}, 1},
    };
    auto t = StartWith(kRecalcRows);
    PlannerWindow& w = t->window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SlotSetup> slots = c.prereqs;
        slots.push_back({5, c.dependent, 3, 99});   // a stale bonus that must be replaced
        SetSlots(w, slots);
        // The result is both returned and stored in the slot, so both are checked.
        EXPECT_EQ(w.RecalcBonus(5), c.expected);
        EXPECT_EQ(w.Player.TrainedSkills[5].Bonus, c.expected);
    }
}

TEST(RecalcBonus, WorksOnTheSelectionOrOnAGivenSlotAndEndsOnTheSelectedRecord) {
    auto t = StartWith(kRecalcRows);
    PlannerWindow& w = t->window;
    // Skill 52 needs 42, which is untrained, and 40 at 20, so it earns 2. Skill 50 needs 40 at 20
    // and 41 at 10, so it earns 2 + 1 = 3.
    SetSlots(w, {{1, 40, 20, 0}, {2, 41, 10, 0}, {3, 52, 1, 0}, {7, 50, 1, 0}});

    // Slot 0: the selected skill, its record already current.
    w.CurSlot = 3;
    w.CurSkillID = 52;
    // Slot 0 relies on the current record, so it has to be moved to the selected skill before the
    // call.
    w.MoveSkills(52);
    EXPECT_EQ(w.RecalcBonus(0), 2);
    EXPECT_EQ(w.Player.TrainedSkills[3].Bonus, 2);
    EXPECT_EQ(w.SkillsPosition(), 52);

    // Another slot: its own record is fetched, and the selected one comes back.
    EXPECT_EQ(w.RecalcBonus(7), 3);
    EXPECT_EQ(w.Player.TrainedSkills[7].Bonus, 3);
    EXPECT_EQ(w.Player.TrainedSkills[3].Bonus, 2);
    EXPECT_EQ(w.SkillsPosition(), 52);
    // The panel text must still be that of the selected skill after another slot's record was
    // fetched.
    EXPECT_EQ(w.txtInfo(2).Text(), "Skill 52");
}

TEST(PropagateBonus, PassesTensDigitChangesDownTheChain) {
    // A (40) <- B (50, not on show) <- C (60, the only button on show, at (120, 80)).
    struct Case {
        // The level and bonus of B before the call, and the change handed to its bonus.
        int16_t bLevel, bBonus, delta;
        // C receives the difference between B's tens digits after and before. For 17 + 2 and a
        // delta of +1, the sum goes from 19 to 20, the digit from 1 to 2, and C gains 1.
        int16_t bBonusAfter, cChange;
    };
    const Case cases[] = {
        {17, 2, +1, 3, +1},    // 19 -> 20
        {17, 1, +1, 2, 0},     // 18 -> 19
        {18, 2, -1, 1, -1},    // 20 -> 19
        {17, 2, +2, 4, +1},    // 19 -> 21
        {45, 5, +1, 6, 0},     // 50 -> 51: no cap
        {90, 9, +1, 10, +1},   // 99 -> 100
        // a lagging bonus below zero: -7 has tens digit 0, -11 has -1
        {1, 0, -2, -2, 0},     // 1 -> -1
        {1, -5, -7, -12, -1},  // -4 -> -11
        {1, -12, +2, -10, +1}, // -11 -> -9
    };
    auto t = StartWith({{50, Needs(0, 40, 0)}, {60, Needs(8, 50, 0)}});
    PlannerWindow& w = t->window;
    w.CurTree = 4;
    w.ShowTree(60, 60, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "B " << c.bLevel << "+" << c.bBonus << ", delta " << c.delta);
        // A keeps its bonus of 0, since it is the source of the change. C starts at 5 + 1 = 6, the
        // number that its button shows.
        SetSlots(w, {{1, 40, 30, 0}, {2, 50, c.bLevel, c.bBonus}, {3, 60, 5, 1}});
        // Drops what ShowTree and earlier rows drew, leaving just the marks made by the call under
        // test.
        t->canvas.ops.clear();
        w.PropagateBonus(40, c.delta);
        EXPECT_EQ(w.Player.TrainedSkills[2].Bonus, c.bBonusAfter);
        EXPECT_EQ(w.Player.TrainedSkills[3].Bonus, 1 + c.cChange);
        EXPECT_EQ(w.Player.TrainedSkills[1].Bonus, 0);
        std::vector<DrawOp> marks;   // only C has a button
        if (c.cChange != 0) {
            // The old number is painted over in the erase colour and the new one drawn at the same
            // spot: for a change of +1, 6 gives way to 7. Without the first step both would
            // overlap.
            marks = {TextOp(120, 132, kEraseColor, " 6 "), TextOp(120, 132, kBlue, PrintedNumber(6 + c.cChange))};
        }
        EXPECT_EQ(t->canvas.ops, marks);
    }
}

TEST(PropagateBonus, ReachesEveryDependentOnce) {
    // 61 names A second, 62 names it twice, 63 names it as Req2 behind a Req1 of 0, 64 does not name it.
    auto t = StartWith({{61, Needs(0, 41, 40)}, {62, Needs(1, 40, 40)}, {63, Needs(2, 0, 40)}, {64, Needs(3, 41, 0)}});
    PlannerWindow& w = t->window;
    // The dependents stand at 5, so a gain of 1 gives 6 and crosses no ten. Each change therefore
    // comes directly from skill 40, and 62 gains 1 although it names that skill twice.
    SetSlots(w, {{1, 40, 30, 0}, {2, 61, 5, 0}, {3, 62, 5, 0}, {4, 63, 5, 0}, {5, 64, 5, 0}});
    w.PropagateBonus(40, 1);
    EXPECT_EQ(w.Player.TrainedSkills[1].Bonus, 0);
    EXPECT_EQ(w.Player.TrainedSkills[2].Bonus, 1);
    EXPECT_EQ(w.Player.TrainedSkills[3].Bonus, 1);
    EXPECT_EQ(w.Player.TrainedSkills[4].Bonus, 1);
    EXPECT_EQ(w.Player.TrainedSkills[5].Bonus, 0);
}

TEST(PropagateBonus, PrerequisitesThatLoopEndWithoutComingBackRound) {
    // 70 needs 71, 71 needs 72, 72 needs 70; 73 needs itself.
    auto t = StartWith({{70, Needs(0, 71, 0)}, {71, Needs(1, 72, 0)}, {72, Needs(2, 70, 0)}, {73, Needs(3, 73, 0)}});
    PlannerWindow& w = t->window;
    // At 19 a gain of 1 reaches 20 and would pass on another 1, so the tens rule alone would not
    // end the loop.
    SetSlots(w, {{1, 70, 19, 0}, {2, 71, 19, 0}, {3, 72, 19, 0}, {4, 73, 19, 0}});
    w.PropagateBonus(70, 1);
    EXPECT_EQ(w.Player.TrainedSkills[3].Bonus, 1);   // 72 gains from 70 ...
    EXPECT_EQ(w.Player.TrainedSkills[2].Bonus, 1);   // ... 71 from 72 ...
    EXPECT_EQ(w.Player.TrainedSkills[1].Bonus, 0);   // ... and the change stops before it reaches 70 again
    // A skill that needs itself is the shortest loop: the start of the change is not a dependent
    // to be updated.
    w.PropagateBonus(73, 1);
    EXPECT_EQ(w.Player.TrainedSkills[4].Bonus, 0);
}

}  // namespace
}  // namespace brevik::testing
