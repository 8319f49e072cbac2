#include "planner_window.h"

namespace brevik {
namespace {

// The starting skill every character has in slot 0: the first record of the Special tree.
constexpr int16_t kStartingSkill = 10;

struct SpecCaptions {
    const char* meleeSpec1;
    const char* meleeSpec2;
    const char* missileSpec1;
    const char* missileSpec2;
    const char* magicSpec1;
    const char* magicSpec2;
};

void SetSpecs(PlannerWindow& w, const SpecCaptions& c) {
    w.mnuMeleeSpec1.SetCaption(c.meleeSpec1);
    w.mnuMeleeSpec2.SetCaption(c.meleeSpec2);
    w.mnuMissileSpec1.SetCaption(c.missileSpec1);
    w.mnuMissileSpec2.SetCaption(c.missileSpec2);
    w.mnuMagicSpec1.SetCaption(c.magicSpec1);
    w.mnuMagicSpec2.SetCaption(c.magicSpec2);
}

}  // namespace

void PlannerWindow::mnuHuman_Click() {
    NewRace = "Human";
    if (NewCharacter()) SetHumanSpecs();
}

void PlannerWindow::mnuLugian_Click() {
    NewRace = "Lugian";
    if (NewCharacter()) SetLugianSpecs();
}

void PlannerWindow::mnuTumerok_Click() {
    NewRace = "Tumerok";
    if (NewCharacter()) SetTumerokSpecs();
}

void PlannerWindow::SetHumanSpecs() {
    SetSpecs(*this, {"&Bounty Hunter", "&Defender", "&Alchemist", "&Ranger", "&Enchanter", "&Sorcerer"});
}

void PlannerWindow::SetLugianSpecs() {
    SetSpecs(*this, {"&Berserker", "&Juggernaut", "&Raider", "&Tactician", "&Elementalist", "&Sage"});
}

void PlannerWindow::SetTumerokSpecs() {
    SetSpecs(*this, {"&Feral Intendant", "&Zealot", "&Claw Bearer", "&Hive Keeper", "&Invoker", "&Healer"});
}

bool PlannerWindow::NewCharacter() {
    // 1. The character in the window may need saving first; Cancel leaves it all as it was.
    if (!AskToSaveChanges()) return false;

    // 2. Both record sets to their last record, then the XP trees' maximum levels.
    MoveLastBoth();
    ComputeMaxLevels();

    // 3, 4. A fresh record with the starting skill.
    Player = brevik::Player{};
    Player.TrainedSkills[0].SkillID = kStartingSkill;
    Player.Level = 1;

    // 5, 6. Naming (Open fills the name from the file instead).
    mnuSetCharName.SetEnabled(true);
    if (!Loading) mnuSetCharName_Click();

    // 7 to 10. Buttons, skill panel, level label and tree area.
    EnableCharLevelButtons();
    ResetSkillInfo();
    lblLevel.SetCaption("Level: " + Decimal(Player.Level));
    ClearTree();

    // 11. The race (Open sets it from the file). A new character has no file
    // yet, so that Save asks where to put it instead of replacing the file of
    // the character before.
    if (!Loading) {
        Race = NewRace;
        FileName.clear();
    }

    // 12 to 14.
    EnableTrees(true);
    Saved = false;
    lblInfo.SetCaption("A new character named " + Player.CharName + " of " + Race + " descent has been created");
    return true;
}

void PlannerWindow::mnuSetCharName_Click() {
    Player.CharName = InputBox("What is the name of this character?", "Set Character Name", Player.CharName);
    frmBV.SetCaption("Brevik: " + Player.CharName);
}

void PlannerWindow::EnableCharLevelButtons() {
    cmdSetLvl.SetEnabled(true);
    cmdSetXP.SetEnabled(true);
    cmdLvlPM(0).SetEnabled(true);
    cmdLvlPM(1).SetEnabled(true);
    cmdLvlPM(2).SetEnabled(true);
}

void PlannerWindow::EnableTrees(bool Flag) {
    mnuMelee.SetEnabled(Flag);
    mnuMissile.SetEnabled(Flag);
    mnuMagic.SetEnabled(Flag);
    mnuSpecial.SetEnabled(Flag);
}

}  // namespace brevik
