// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

void PlannerWindow::cmdSkill_Click(int16_t& Index) { (void)Index; }
void PlannerWindow::SetRaiseButtonsColor(Color colour) { (void)colour; }
void PlannerWindow::EnableSkillLevelButtons(bool flag) { (void)flag; }

}  // namespace brevik
