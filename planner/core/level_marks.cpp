// Level marks under the skill buttons and the lines to their prerequisites,
// drawn on the window's persistent drawing.
#include <optional>

#include "planner_window.h"

namespace brevik {
namespace {

constexpr int16_t kSpecialTree = 10;
constexpr int32_t kButtonHalfWidth = 20;
constexpr int32_t kButtonHeight = 53;
constexpr int32_t kMarkOffset = 52;        // a level's text starts on the button's last row
constexpr int32_t kTrainedLeft = 15;       // "Trained" is wider than the button: start it further left
constexpr int32_t kTrainedUp = 3;

// A button's tag as the record position it holds.
std::optional<int32_t> TagNumber(const Control& button) {
    const std::optional<double> v = WholeTextNumber(button.Tag());
    if (!v) return std::nullopt;
    return ToInt32(*v);
}

}  // namespace

void PlannerWindow::PrintSkillLvl(Control& Button, int16_t OldLevel, int16_t NewLevel) {
    const bool special = CurTree == kSpecialTree;
    const int32_t x = Button.Left();
    const int32_t y = Button.Top() + kMarkOffset;
    SetDrawPosition(x, y);
    if (OldLevel != 0) {
        // Nothing remembers the old mark: print it again in the erasing colour.
        SetDrawColor(kEraseColor);
        if (special) {
            SetDrawPosition(CurrentX - kTrainedLeft, CurrentY - kTrainedUp);
            PrintLine("Trained");
        } else {
            PrintLine(PrintedNumber(OldLevel));
        }
    }
    if (NewLevel != 0) {
        SetDrawPosition(x, y);
        SetDrawColor(kBlue);
        if (special) {
            SetDrawPosition(CurrentX - kTrainedLeft, CurrentY - kTrainedUp);
            PrintLine("Trained");
        } else {
            PrintLine(PrintedNumber(NewLevel));
        }
    }
}

void PlannerWindow::DrawPrereqLine(int16_t Prereq) {
    if (Prereq == 0) return;
    SetDrawColor(kBlack);
    const int16_t count = SkillCount;
    if (count <= 0 || !cmdSkill.IsLoaded(count)) return;
    for (int16_t p = 1; p <= count; ++p) {
        if (!cmdSkill.IsLoaded(p) || TagNumber(cmdSkill(p)) != int32_t{Prereq}) continue;
        const Control& from = cmdSkill(p);
        const Control& to = cmdSkill(count);
        // From the middle of the prerequisite's top edge to the middle of the newest button's bottom edge.
        DrawLine(from.Left() + kButtonHalfWidth, from.Top(), to.Left() + kButtonHalfWidth, to.Top() + kButtonHeight);
        return;
    }
}

}  // namespace brevik
