// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

void PlannerWindow::mnuHuman_Click() {}
void PlannerWindow::mnuLugian_Click() {}
void PlannerWindow::mnuTumerok_Click() {}
void PlannerWindow::SetHumanSpecs() {}
void PlannerWindow::SetLugianSpecs() {}
void PlannerWindow::SetTumerokSpecs() {}
bool PlannerWindow::NewCharacter() { return false; }
void PlannerWindow::mnuSetCharName_Click() {}
void PlannerWindow::EnableCharLevelButtons() {}
void PlannerWindow::EnableTrees(bool Flag) { (void)Flag; }

}  // namespace brevik
