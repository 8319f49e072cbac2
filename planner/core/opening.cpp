#include "character_file.h"
#include "planner_window.h"

namespace brevik {
namespace {

using TreeHandler = void (PlannerWindow::*)();

// The tree menu that shows each stored tree code; 0 for none.
TreeHandler HandlerForTree(int16_t code) {
    switch (code) {
    case 1: return &PlannerWindow::mnuMagicBase_Click;
    case 2: return &PlannerWindow::mnuMagicSpec1_Click;
    case 3: return &PlannerWindow::mnuMagicSpec2_Click;
    case 4: return &PlannerWindow::mnuMeleeBase_Click;
    case 5: return &PlannerWindow::mnuMeleeSpec1_Click;
    case 6: return &PlannerWindow::mnuMeleeSpec2_Click;
    case 7: return &PlannerWindow::mnuMissileBase_Click;
    case 8: return &PlannerWindow::mnuMissileSpec1_Click;
    case 9: return &PlannerWindow::mnuMissileSpec2_Click;
    case 10: return &PlannerWindow::mnuSpecial_Click;
    default: return nullptr;
    }
}

}  // namespace

void PlannerWindow::mnuOpen_Click() {
    const std::string path = platform().ShowOpen({"Open Character", "Character|*.chr", ProgramFolder(), ""});
    if (path.empty()) return;

    // The whole file is read and checked before anything changes, so a file
    // that cannot be used leaves the character in the window as it was.
    CharacterRecord record;
    std::string error;
    if (!ReadCharacterFile(path, &record, &error)) {
        MsgBox("The character file \"" + path + "\" cannot be opened: " + error, MsgButtons::OK, MsgIcon::Critical);
        return;
    }

    // Loading holds only while this Open runs, however it ends.
    struct LoadingScope {
        bool& flag;
        explicit LoadingScope(bool& f) : flag(f) { flag = true; }
        ~LoadingScope() { flag = false; }
    } loading(Loading);
    if (!NewCharacter()) return;
    // Yes at the save-changes prompt may just have saved the window's character
    // into this very file: read it again, so the window shows what it now holds.
    // (Should it have become unreadable meanwhile, the copy read above serves.)
    ReadCharacterFile(path, &record, nullptr);

    FileName = path;
    Race = record.Race;
    if (Race == "Human") SetHumanSpecs();
    else if (Race == "Lugian") SetLugianSpecs();
    else if (Race == "Tumerok") SetTumerokSpecs();
    CurTree = record.CurTree;
    Player = record.Player;

    if (const TreeHandler show = HandlerForTree(CurTree)) (this->*show)();

    frmBV.SetCaption("Brevik: " + Player.CharName);
    lblTotalXP.SetCaption("Total XP: " + FormatXP(Player.TotalXP));
    lblAvailXP.SetCaption("Avail XP: " + FormatXP(Player.AvailXP));
    // The file's check made sure these figures fit 16 bits.
    const int32_t totalCredits = int32_t{Player.Level} - 1;
    lblCreditNum.SetCaption("Credits: " + Decimal(totalCredits - Player.CreditsSpent) + " / " +
                            Decimal(Player.CreditsSpent) + " / " + Decimal(totalCredits));
    lblLevel.SetCaption("Level: " + Decimal(Player.Level));
    Loading = false;
    Saved = true;
    lblInfo.SetCaption("Player successfully loaded");
}

}  // namespace brevik
