/*
 * Starts a window's click handlers from a control's name and tells whether a click is possible at
 * the moment. Names of control arrays are tested first because their handlers need the index;
 * other names go through a table of member functions without arguments. RunClickHandler does not
 * consult IsClickable, so a caller that wants a user's limits has to ask it first.
 */
#include "handlers.h"

#include <unordered_map>

#include "planner_window.h"

namespace brevik {
namespace {

using Handler = void (PlannerWindow::*)();

const std::unordered_map<std::string, Handler>& PlainHandlers() {
    // Built on the first call and kept until the program ends, so the returned reference and
    // iterators into it stay valid. A new control without an index needs an entry here, or its
    // clicks return false.
    static const std::unordered_map<std::string, Handler> handlers = {
        {"cmdTrain", &PlannerWindow::cmdTrain_Click},
        {"cmdUntrain", &PlannerWindow::cmdUntrain_Click},
        {"cmdSetLvl", &PlannerWindow::cmdSetLvl_Click},
        {"cmdSetXP", &PlannerWindow::cmdSetXP_Click},
        {"mnuHuman", &PlannerWindow::mnuHuman_Click},
        {"mnuLugian", &PlannerWindow::mnuLugian_Click},
        {"mnuTumerok", &PlannerWindow::mnuTumerok_Click},
        {"mnuSetCharName", &PlannerWindow::mnuSetCharName_Click},
        {"mnuOpen", &PlannerWindow::mnuOpen_Click},
        {"mnuSave", &PlannerWindow::mnuSave_Click},
        {"mnuSaveAs", &PlannerWindow::mnuSaveAs_Click},
        {"mnuExit", &PlannerWindow::mnuExit_Click},
        {"mnuPrintScreen", &PlannerWindow::mnuPrintScreen_Click},
        {"mnuPrintTxtSumm", &PlannerWindow::mnuPrintTxtSumm_Click},
        {"mnuMeleeBase", &PlannerWindow::mnuMeleeBase_Click},
        {"mnuMeleeSpec1", &PlannerWindow::mnuMeleeSpec1_Click},
        {"mnuMeleeSpec2", &PlannerWindow::mnuMeleeSpec2_Click},
        {"mnuMissileBase", &PlannerWindow::mnuMissileBase_Click},
        {"mnuMissileSpec1", &PlannerWindow::mnuMissileSpec1_Click},
        {"mnuMissileSpec2", &PlannerWindow::mnuMissileSpec2_Click},
        {"mnuMagicBase", &PlannerWindow::mnuMagicBase_Click},
        {"mnuMagicSpec1", &PlannerWindow::mnuMagicSpec1_Click},
        {"mnuMagicSpec2", &PlannerWindow::mnuMagicSpec2_Click},
        {"mnuSpecial", &PlannerWindow::mnuSpecial_Click},
        {"mnuAbout", &PlannerWindow::mnuAbout_Click},
        {"mnuCredits", &PlannerWindow::mnuCredits_Click},
        {"mnuCheckForUpdates", &PlannerWindow::mnuCheckForUpdates_Click},
        {"mnuDLMostRecentDB", &PlannerWindow::mnuDLMostRecentDB_Click},
        {"mnuDonate", &PlannerWindow::mnuDonate_Click},
        {"mnuVisitOurWebsite", &PlannerWindow::mnuVisitOurWebsite_Click},
    };
    return handlers;
}

Control* FindMenu(PlannerWindow& window, const std::string& name) {
    for (Control* m : window.MenuItems()) {
        if (m->Name() == name) return m;
    }
    return nullptr;
}

}  // namespace

bool RunClickHandler(PlannerWindow& window, const std::string& name, int16_t index) {
    if (name == "cmdSkill") {
        // The handler works on a local copy, so a change to its argument cannot reach index.
        window.Run([&] { int16_t i = index; window.cmdSkill_Click(i); });
        return true;
    }
    if (name == "cmdSkillPM") {
        window.Run([&] { window.cmdSkillPM_Click(index); });
        return true;
    }
    if (name == "cmdLvlPM") {
        window.Run([&] { window.cmdLvlPM_Click(index); });
        return true;
    }
    const auto& plain = PlainHandlers();
    const auto it = plain.find(name);
    // An unknown name runs nothing. True means only that a handler ran; it may still have returned
    // early, as cmdSkillPM_Click does for the Special tree.
    if (it == plain.end()) return false;
    // The inner parentheses are required, because a call binds tighter than the member-pointer
    // operator.
    window.Run([&] { (window.*(it->second))(); });
    return true;
}

bool IsClickable(PlannerWindow& window, const Control& control) {
    if (!control.Enabled() || control.separator) return false;
    // Visibility decides only for controls outside the menus; a menu item depends on its parents
    // instead.
    if (control.Kind() != ControlKind::Menu) return control.Visible();
    // Climbs one menu per round until a top-level menu, whose parentMenu is empty. The chain must
    // therefore never lead back to itself, or the loop would not end.
    for (std::string parent = control.parentMenu; !parent.empty();) {
        const Control* p = FindMenu(window, parent);
        // A parent name that matches no menu item counts as disabled.
        if (!p || !p->Enabled()) return false;
        parent = p->parentMenu;
    }
    return true;
}

}  // namespace brevik
