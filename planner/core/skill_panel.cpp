// Not written yet: its colleague replaces every body in this file.
#include "planner_window.h"

namespace brevik {

void PlannerWindow::ResetSkillInfo() {}
void PlannerWindow::lblXPtoRaise_Change() {}
int32_t PlannerWindow::GetCaptionNumber(const std::string& LabelText) { (void)LabelText; return 0; }
void PlannerWindow::txtInfo_Change(int16_t Index) { (void)Index; }

}  // namespace brevik
