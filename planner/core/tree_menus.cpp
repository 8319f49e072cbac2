#include "planner_window.h"

namespace brevik {
namespace {

// The "Skills" table keeps each tree's skills of one race as one block, in a
// fixed order; these blocks are the only place that order is known.
struct Range {
    int16_t first;
    int16_t last;
};

struct RaceTree {
    int16_t code;
    Range human;
    Range lugian;
    Range other;         // Tumerok, and any other race text
    Range shared;        // the Base skills of every race; {0, 0} for none
    const char* baseText;  // the status text after the race; nullptr: from the menu caption
    Control WindowControls::*menu;
};

constexpr RaceTree kMagicBase{1, {77, 94}, {212, 229}, {387, 404}, {1, 3}, " Base Magic tree.", &WindowControls::mnuMagicBase};
constexpr RaceTree kMagicSpec1{2, {61, 76}, {181, 195}, {374, 386}, {0, 0}, nullptr, &WindowControls::mnuMagicSpec1};
constexpr RaceTree kMagicSpec2{3, {147, 163}, {282, 297}, {344, 358}, {0, 0}, nullptr, &WindowControls::mnuMagicSpec2};
constexpr RaceTree kMeleeBase{4, {95, 113}, {230, 249}, {405, 423}, {4, 6}, " Base Melee tree.", &WindowControls::mnuMeleeBase};
constexpr RaceTree kMeleeSpec1{5, {29, 44}, {164, 180}, {328, 343}, {0, 0}, nullptr, &WindowControls::mnuMeleeSpec1};
constexpr RaceTree kMeleeSpec2{6, {45, 60}, {196, 211}, {438, 453}, {0, 0}, nullptr, &WindowControls::mnuMeleeSpec2};
constexpr RaceTree kMissileBase{7, {114, 131}, {250, 266}, {424, 437}, {7, 9}, " Base Missile tree.", &WindowControls::mnuMissileBase};
constexpr RaceTree kMissileSpec1{8, {14, 28}, {267, 281}, {313, 327}, {0, 0}, nullptr, &WindowControls::mnuMissileSpec1};
constexpr RaceTree kMissileSpec2{9, {132, 146}, {298, 312}, {359, 373}, {0, 0}, nullptr, &WindowControls::mnuMissileSpec2};

// The caption without its first character (the access-key mark), taken as a
// whole UTF-8 character so that a caption with no mark still reads sensibly.
std::string WithoutFirstCharacter(const std::string& caption) {
    if (caption.empty()) return caption;
    size_t next = 1;
    while (next < caption.size() && (static_cast<unsigned char>(caption[next]) & 0xC0) == 0x80) ++next;
    return caption.substr(next);
}

void ShowRaceTree(PlannerWindow& w, const RaceTree& t) {
    const Range& block = w.Race == "Human" ? t.human : w.Race == "Lugian" ? t.lugian : t.other;
    w.TreeFirst = block.first;
    w.TreeLast = block.last;
    // Before the layout: the marks under trained skills depend on the tree shown.
    w.CurTree = t.code;
    w.ShowTree(w.TreeFirst, w.TreeLast, t.shared.first, t.shared.last);
    if (t.baseText) {
        w.lblInfo.SetCaption("Viewing the " + w.Race + t.baseText);
    } else {
        w.lblInfo.SetCaption("Viewing the " + w.Race + " " + WithoutFirstCharacter((w.*t.menu).Caption()) + " tree.");
    }
    w.ResetSkillInfo();
}

}  // namespace

void PlannerWindow::mnuMagicBase_Click() { ShowRaceTree(*this, kMagicBase); }
void PlannerWindow::mnuMagicSpec1_Click() { ShowRaceTree(*this, kMagicSpec1); }
void PlannerWindow::mnuMagicSpec2_Click() { ShowRaceTree(*this, kMagicSpec2); }
void PlannerWindow::mnuMeleeBase_Click() { ShowRaceTree(*this, kMeleeBase); }
void PlannerWindow::mnuMeleeSpec1_Click() { ShowRaceTree(*this, kMeleeSpec1); }
void PlannerWindow::mnuMeleeSpec2_Click() { ShowRaceTree(*this, kMeleeSpec2); }
void PlannerWindow::mnuMissileBase_Click() { ShowRaceTree(*this, kMissileBase); }
void PlannerWindow::mnuMissileSpec1_Click() { ShowRaceTree(*this, kMissileSpec1); }
void PlannerWindow::mnuMissileSpec2_Click() { ShowRaceTree(*this, kMissileSpec2); }

void PlannerWindow::mnuSpecial_Click() {
    // The same for every race; TreeFirst and TreeLast keep the last race tree's block.
    CurTree = 10;
    ShowTree(10, 13, 0, 0);
    lblInfo.SetCaption("Viewing the Special Skills tree.");
    ResetSkillInfo();
}

}  // namespace brevik
