// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

void PlannerWindow::PrintSkillLvl(Control& Button, int16_t OldLevel, int16_t NewLevel) { (void)Button; (void)OldLevel; (void)NewLevel; }
void PlannerWindow::DrawPrereqLine(int16_t Prereq) { (void)Prereq; }

}  // namespace brevik
