// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

int16_t PlannerWindow::RecalcBonus(int16_t Slot) { (void)Slot; return 0; }
void PlannerWindow::PropagateBonus(int16_t PrereqID, int16_t Delta) { (void)PrereqID; (void)Delta; }

}  // namespace brevik
