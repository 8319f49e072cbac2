// The ten tree menus for each race: the block of "Skills" records laid out, the code and the status text.
#include <gtest/gtest.h>

#include "test_window.h"

namespace brevik::testing {
namespace {

// One menu click and what it must produce. newRace and menu are control names passed to Click();
// first, last and shared are record numbers in the skills table, which the buttons carry as their
// tags.
struct TreeCase {
    const char* newRace;   // the File menu item that creates the character
    const char* menu;
    int16_t code;
    int16_t first, last;   // the race's block
    // The three shared records follow on from this one: 1 to 3 for Magic Base, 4 to 6 for Melee
    // Base and 7 to 9 for Missile Base, the same for every race.
    int16_t shared;        // the shared Base block's first position (it has three), 0 for none
    const char* status;
};

// The order of rows matters. Rows of one race stand together, so its character is created once,
// and the Special row comes after that race's other trees, because its expected TreeFirst and
// TreeLast are taken from the row before it.
const TreeCase kTrees[] = {
    {"mnuHuman", "mnuMagicBase", 1, 77, 94, 1, "Viewing the Human Base Magic tree."},
    {"mnuHuman", "mnuMagicSpec1", 2, 61, 76, 0, "Viewing the Human Enchanter tree."},
    {"mnuHuman", "mnuMagicSpec2", 3, 147, 163, 0, "Viewing the Human Sorcerer tree."},
    {"mnuHuman", "mnuMeleeBase", 4, 95, 113, 4, "Viewing the Human Base Melee tree."},
    {"mnuHuman", "mnuMeleeSpec1", 5, 29, 44, 0, "Viewing the Human Bounty Hunter tree."},
    {"mnuHuman", "mnuMeleeSpec2", 6, 45, 60, 0, "Viewing the Human Defender tree."},
    {"mnuHuman", "mnuMissileBase", 7, 114, 131, 7, "Viewing the Human Base Missile tree."},
    {"mnuHuman", "mnuMissileSpec1", 8, 14, 28, 0, "Viewing the Human Alchemist tree."},
    {"mnuHuman", "mnuMissileSpec2", 9, 132, 146, 0, "Viewing the Human Ranger tree."},
    {"mnuHuman", "mnuSpecial", 10, 10, 13, 0, "Viewing the Special Skills tree."},
    {"mnuLugian", "mnuMagicBase", 1, 212, 229, 1, "Viewing the Lugian Base Magic tree."},
    {"mnuLugian", "mnuMagicSpec1", 2, 181, 195, 0, "Viewing the Lugian Elementalist tree."},
    {"mnuLugian", "mnuMagicSpec2", 3, 282, 297, 0, "Viewing the Lugian Sage tree."},
    {"mnuLugian", "mnuMeleeBase", 4, 230, 249, 4, "Viewing the Lugian Base Melee tree."},
    {"mnuLugian", "mnuMeleeSpec1", 5, 164, 180, 0, "Viewing the Lugian Berserker tree."},
    {"mnuLugian", "mnuMeleeSpec2", 6, 196, 211, 0, "Viewing the Lugian Juggernaut tree."},
    {"mnuLugian", "mnuMissileBase", 7, 250, 266, 7, "Viewing the Lugian Base Missile tree."},
    {"mnuLugian", "mnuMissileSpec1", 8, 267, 281, 0, "Viewing the Lugian Raider tree."},
    {"mnuLugian", "mnuMissileSpec2", 9, 298, 312, 0, "Viewing the Lugian Tactician tree."},
    {"mnuLugian", "mnuSpecial", 10, 10, 13, 0, "Viewing the Special Skills tree."},
    {"mnuTumerok", "mnuMagicBase", 1, 387, 404, 1, "Viewing the Tumerok Base Magic tree."},
    {"mnuTumerok", "mnuMagicSpec1", 2, 374, 386, 0, "Viewing the Tumerok Invoker tree."},
    {"mnuTumerok", "mnuMagicSpec2", 3, 344, 358, 0, "Viewing the Tumerok Healer tree."},
    {"mnuTumerok", "mnuMeleeBase", 4, 405, 423, 4, "Viewing the Tumerok Base Melee tree."},
    {"mnuTumerok", "mnuMeleeSpec1", 5, 328, 343, 0, "Viewing the Tumerok Feral Intendant tree."},
    {"mnuTumerok", "mnuMeleeSpec2", 6, 438, 453, 0, "Viewing the Tumerok Zealot tree."},
    {"mnuTumerok", "mnuMissileBase", 7, 424, 437, 7, "Viewing the Tumerok Base Missile tree."},
    {"mnuTumerok", "mnuMissileSpec1", 8, 313, 327, 0, "Viewing the Tumerok Claw Bearer tree."},
    {"mnuTumerok", "mnuMissileSpec2", 9, 359, 373, 0, "Viewing the Tumerok Hive Keeper tree."},
    {"mnuTumerok", "mnuSpecial", 10, 10, 13, 0, "Viewing the Special Skills tree."},
};

TEST(TreeMenus, EveryTreeOfEveryRace) {
    TestWindow t(MemoryOpener(MakeSkillsTable({}), MakeXPTable(DefaultXPFigure, DefaultThreshold)));
    ASSERT_TRUE(t.Start());
    std::string race;
    // For the Human Special row these still hold 132 and 146 from mnuMissileSpec2, while the
    // buttons laid out are those of records 10 to 13.
    int16_t raceFirst = 0, raceLast = 0;   // the last race tree's block, which Special keeps
    for (const TreeCase& c : kTrees) {
        if (race != c.newRace) {
            race = c.newRace;
            t.window.Saved = true;   // no save-changes prompt
            // The answer has to be queued before the click, because the input box is answered
            // while the click is being handled.
            t.platform.AnswerInput("Test");
            t.Click(c.newRace);
        }
        const std::string what = std::string(c.newRace) + " " + c.menu;
        // Set again before every tree click, so the check at the end of the loop shows that the
        // menu itself did not mark the character as changed.
        t.window.Saved = true;
        t.Click(c.menu);
        EXPECT_EQ(t.window.CurTree, c.code) << what;
        EXPECT_EQ(t.window.lblInfo.Caption(), c.status) << what;
        if (c.code == 10) {
            EXPECT_EQ(t.window.TreeFirst, raceFirst) << what;
            EXPECT_EQ(t.window.TreeLast, raceLast) << what;
        } else {
            EXPECT_EQ(t.window.TreeFirst, c.first) << what;
            EXPECT_EQ(t.window.TreeLast, c.last) << what;
            raceFirst = c.first;
            raceLast = c.last;
        }
        // The race's block is laid out first, then the shared Base skills.
        const int16_t count = static_cast<int16_t>(c.last - c.first + 1 + (c.shared ? 3 : 0));
        // An ASSERT, since the checks below use count as a button index and need that button to be
        // loaded.
        ASSERT_EQ(t.window.SkillCount, count) << what;
        EXPECT_EQ(t.window.cmdSkill(1).Tag(), std::to_string(c.first)) << what;
        EXPECT_EQ(t.window.cmdSkill(count).Tag(), std::to_string(c.shared ? c.shared + 2 : c.last)) << what;
        // The last race skill must come directly before the three shared ones. Together with the
        // first and last tags this fixes where the two blocks meet.
        if (c.shared) {
            EXPECT_EQ(t.window.cmdSkill(static_cast<int16_t>(count - 3)).Tag(), std::to_string(c.last)) << what;
        }
        // Nothing of the character changes, and no skill is selected.
        EXPECT_TRUE(t.window.Saved) << what;
        EXPECT_EQ(t.window.CurButton, 0) << what;
    }
}

}  // namespace
}  // namespace brevik::testing
