// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

void PlannerWindow::ShowTree(int16_t First1, int16_t Last1, int16_t First2, int16_t Last2) { (void)First1; (void)Last1; (void)First2; (void)Last2; }
void PlannerWindow::ClearTree() {}

}  // namespace brevik
