// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

void PlannerWindow::mnuCheckForUpdates_Click() {}
void PlannerWindow::mnuDLMostRecentDB_Click() {}
void PlannerWindow::mnuDonate_Click() {}
void PlannerWindow::mnuVisitOurWebsite_Click() {}

}  // namespace brevik
