// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

void PlannerWindow::mnuPrintScreen_Click() {}
void PlannerWindow::mnuPrintTxtSumm_Click() {}
std::string PlannerWindow::GetSkillField(int16_t SkillID, int16_t FieldNo) { (void)SkillID; (void)FieldNo; return {}; }

}  // namespace brevik
