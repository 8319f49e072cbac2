// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

void PlannerWindow::cmdTrain_Click() {}
void PlannerWindow::cmdUntrain_Click() {}

}  // namespace brevik
