// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

void PlannerWindow::cmdSkillPM_Click(int16_t Index) { (void)Index; }
int16_t PlannerWindow::AskCustomLevels(const std::string& Verb) { (void)Verb; return 0; }

}  // namespace brevik
