// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

void PlannerWindow::mnuMagicBase_Click() {}
void PlannerWindow::mnuMagicSpec1_Click() {}
void PlannerWindow::mnuMagicSpec2_Click() {}
void PlannerWindow::mnuMeleeBase_Click() {}
void PlannerWindow::mnuMeleeSpec1_Click() {}
void PlannerWindow::mnuMeleeSpec2_Click() {}
void PlannerWindow::mnuMissileBase_Click() {}
void PlannerWindow::mnuMissileSpec1_Click() {}
void PlannerWindow::mnuMissileSpec2_Click() {}
void PlannerWindow::mnuSpecial_Click() {}

}  // namespace brevik
