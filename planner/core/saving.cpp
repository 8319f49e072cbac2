// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

void PlannerWindow::mnuSave_Click() {}
void PlannerWindow::mnuSaveAs_Click() {}
void PlannerWindow::mnuExit_Click() {}
bool PlannerWindow::AskToSaveChanges() { return true; }

}  // namespace brevik
