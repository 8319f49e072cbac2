// The eight skill-level buttons: raise or lower the selected trained skill.
#include <cstdlib>
#include <optional>

#include "planner_window.h"

namespace brevik {
namespace {

constexpr const char* kStepOutOfRange =
    "That step would take an XP figure out of range, so it was not made";

// An "XPTrees" figure as a 32-bit whole number; an empty field reads as 0.
// Nothing when the figure does not fit (the database comes from outside).
std::optional<int32_t> Figure32(const Value& v) {
    if (v.IsEmpty()) return 0;
    if (v.IsNumber()) return ToInt32(v.number());
    return ToInt32(LeadingNumber(v.text()));
}

// The first character of the level written with at least two digits, as a
// number. A negative level (only reachable through a stale bonus) gives minus
// the digit of its magnitude, so that the share it gives dependents moves the
// same way as the level.
int32_t TensDigit(int32_t level) {
    if (level < 0) return -TensDigit(-level);
    return FormatTwoDigits(level)[0] - '0';
}

// Brings a wide difference into 32 bits for a caption only.
int32_t Saturate32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

void PlannerWindow::cmdSkillPM_Click(int16_t Index) {
    if (CurTree == 10) {
        lblInfo.SetCaption("Special skills can be raised or lowered in level");
        return;
    }
    Saved = false;

    int32_t d = 0;
    switch (Index) {
    case 0: d = 1; break;
    case 1: d = 5; break;
    case 2: d = 10; break;
    case 3: d = AskCustomLevels("increase"); break;
    case 4: d = -1; break;
    case 5: d = -5; break;
    case 6: d = -10; break;
    case 7: d = -AskCustomLevels("decrease"); break;
    default: return;
    }
    // The selection enables these buttons only for a trained skill with an XP
    // tree; without one there is nothing to step.
    if (CurButton == 0 || !cmdSkill.IsLoaded(CurButton) || CurSlot < 0 || CurSlot >= kSlotCount) return;

    const int32_t b = RecalcBonus(0);
    const int32_t max = MaxLevelForXPTree(0);
    const int16_t col = ColumnForXPTree(ToInt32(LeadingNumber(txtInfo(9).Text())).value_or(0));
    if (col == 0) return;

    TrainedSkill& slot = Player.TrainedSkills[static_cast<size_t>(CurSlot)];
    const int32_t L = slot.SkillLevel;
    const int32_t oldShown = L + slot.Bonus;

    if (L + d < 1) d = 1 - L;
    if (L + d > max) d = max - L;
    if (L + d + b > 50) d = 50 - L - b;
    const int32_t newLevel = L + d;
    const int32_t newShown = newLevel + b;

    // Read every figure before anything changes, so that a database whose
    // figures leave 32 bits refuses the step instead of corrupting the account.
    std::optional<int32_t> newXP = 0;
    if (newLevel - 2 >= 0) newXP = Figure32(XPFigure(newLevel - 2, col));
    std::optional<int32_t> nextXP;
    if (newLevel != max) nextXP = Figure32(XPFigure(newLevel - 1, col));
    const int32_t oldXP = slot.XPSpent;
    const int64_t newAvail = newXP ? int64_t{Player.AvailXP} - (int64_t{*newXP} - oldXP) : 0;
    if (!newXP || (newLevel != max && !nextXP) || !Fits32(newAvail) || !Fits16(newLevel) || !Fits16(newShown)) {
        lblInfo.SetCaption(kStepOutOfRange);
        return;
    }

    PrintSkillLvl(cmdSkill(CurButton), static_cast<int16_t>(oldShown), static_cast<int16_t>(newShown));
    Player.AvailXP = static_cast<int32_t>(newAvail);
    slot.SkillLevel = static_cast<int16_t>(newLevel);
    slot.XPSpent = *newXP;
    const int32_t shownAfter = slot.SkillLevel + slot.Bonus;

    lblAvailXP.SetCaption("Avail XP: " + FormatXP(Player.AvailXP));
    lblSkillLevel.SetCaption("Skill Level: " + Decimal(newShown));
    if (newLevel == max) {
        lblXPtoRaise.SetCaption(newShown >= 50 ? "XP to Raise: Skill Maxed" : "XP to Raise: No Further Data");
    } else {
        lblXPtoRaise.SetCaption("XP to Raise: " + FormatXP(Saturate32(int64_t{*nextXP} - *newXP)));
    }
    lblXPtoUntrain.SetCaption("XP to Untrain: " + FormatXP(*newXP));

    cmdSkill_Click(CurButton);

    if (d != 0) {
        const int32_t levels = std::abs(d);
        lblInfo.SetCaption(txtInfo(2).Text() + (d > 0 ? " raised " : " lowered ") + Decimal(levels) + " " +
                           (levels > 1 ? "levels" : "level"));
    }

    const int32_t t = TensDigit(shownAfter) - TensDigit(oldShown);
    if (t != 0) {
        const int16_t skill = CurSkillID;
        PropagateBonus(skill, static_cast<int16_t>(t));
        MoveSkills(CurSkillID);
    }
}

int16_t PlannerWindow::AskCustomLevels(const std::string& Verb) {
    const std::string answer = InputBox("How many levels do you want to " + Verb + " " + txtInfo(2).Text() + "?",
                                        "Custom Level " + Verb, "1");
    // Cancel, an empty or non-numeric answer and one beyond 16 bits make a step
    // of no levels: the panel is refreshed and nothing else changes.
    const std::optional<double> number = WholeTextNumber(answer);
    if (!number) return 0;
    const std::optional<int16_t> whole = ToInt16(*number);
    if (!whole || *whole == INT16_MIN) return 0;
    const int16_t levels = static_cast<int16_t>(std::abs(*whole));
    return levels > 50 ? int16_t{50} : levels;
}

}  // namespace brevik
