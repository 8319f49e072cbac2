// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

void PlannerWindow::cmdLvlPM_Click(int16_t Index) { (void)Index; }
void PlannerWindow::cmdSetLvl_Click() {}
void PlannerWindow::cmdSetXP_Click() {}
void PlannerWindow::ApplyLevel() {}

}  // namespace brevik
