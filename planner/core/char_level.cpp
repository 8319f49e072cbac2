// Character level and XP: the three level buttons, Set Level, Set XP.
#include <cstdlib>
#include <optional>

#include "planner_window.h"

namespace brevik {
namespace {

constexpr const char* kLevelOutOfRange =
    "That level would take an XP figure out of range, so the level was not changed";

constexpr const char* kLoweringText =
    "Are you sure you want to lower your level?  Any skills that you've already trained will be left trained "
    "[so if you trained something that requires you to be L23 and you're lowering your level to 22, the skill "
    "will stay trained]).";

// An "XPTrees" figure as a 32-bit whole number; an empty field reads as 0.
std::optional<int32_t> Figure32(const Value& v) {
    if (v.IsEmpty()) return 0;
    if (v.IsNumber()) return ToInt32(v.number());
    return ToInt32(LeadingNumber(v.text()));
}

// The XP total that a level requires: 0 at level 1, else column 12 of row
// level - 2. Nothing when the table's figure does not fit 32 bits.
std::optional<int32_t> Threshold(PlannerWindow& w, int32_t level) {
    if (level <= 1) return 0;
    return Figure32(w.XPFigure(level - 2, 12));
}

// The available XP after the total becomes newTotal, when it fits.
std::optional<int32_t> AvailAfter(const Player& p, int32_t newTotal) {
    const int64_t avail = int64_t{p.AvailXP} + newTotal - p.TotalXP;
    if (!Fits32(avail)) return std::nullopt;
    return static_cast<int32_t>(avail);
}

// Whether the character can take on the total of this level.
bool LevelFits(PlannerWindow& w, int32_t level) {
    const std::optional<int32_t> total = Threshold(w, level);
    return total && AvailAfter(w.Player, *total);
}

void SetLevelLabels(PlannerWindow& w) {
    const Player& p = w.Player;
    const int32_t total = p.Level - 1;
    w.lblTotalXP.SetCaption("Total XP: " + FormatXP(p.TotalXP));
    w.lblAvailXP.SetCaption("Avail XP: " + FormatXP(p.AvailXP));
    w.lblCreditNum.SetCaption("Credits: " + Decimal(total - p.CreditsSpent) + " / " + Decimal(p.CreditsSpent) +
                              " / " + Decimal(total));
    w.lblLevel.SetCaption("Level: " + Decimal(p.Level));
}

bool ConfirmLowering(PlannerWindow& w) {
    return w.MsgBox(kLoweringText, MsgButtons::YesNo, MsgIcon::None, "Level Lowering Confirmation", 1) !=
           MsgAnswer::No;
}

}  // namespace

void PlannerWindow::cmdLvlPM_Click(int16_t Index) {
    Saved = false;
    int32_t step = 0;
    switch (Index) {
    case 0: step = 1; break;
    case 1: step = 5; break;
    case 2: step = 10; break;
    default: return;
    }
    const int16_t old = Player.Level;
    const int16_t level = static_cast<int16_t>(old + step > 50 ? 50 : old + step);
    if (!LevelFits(*this, level)) {
        lblInfo.SetCaption(kLevelOutOfRange);
        return;
    }
    Player.Level = level;
    lblInfo.SetCaption("Level raised from L" + Decimal(old) + " to L" + Decimal(level));
    ApplyLevel();
}

void PlannerWindow::cmdSetLvl_Click() {
    Saved = false;
    const std::string answer = InputBox("What is the character's level?", "Set Level", "50");
    // Cancel (the empty answer), a text that is no number, a number beyond 16
    // bits and 0 are no level: like a level above 50 they change nothing.
    const std::optional<double> number = WholeTextNumber(answer);
    if (!number) return;
    const std::optional<int16_t> whole = ToInt16(*number);
    if (!whole || *whole == INT16_MIN) return;
    const int16_t n = static_cast<int16_t>(std::abs(*whole));
    if (n > 50 || n == 0) return;
    if (n < Player.Level && !ConfirmLowering(*this)) return;
    if (!LevelFits(*this, n)) {
        lblInfo.SetCaption(kLevelOutOfRange);
        return;
    }
    const int16_t old = Player.Level;
    Player.Level = n;
    lblInfo.SetCaption("Level set at " + Decimal(n) + " from L" + Decimal(old));
    ApplyLevel();
}

void PlannerWindow::ApplyLevel() {
    // The callers have checked that the new total fits; should it not, the XP
    // stays as it was rather than wrapping.
    const std::optional<int32_t> total = Threshold(*this, Player.Level);
    if (total) {
        if (const std::optional<int32_t> avail = AvailAfter(Player, *total)) {
            Player.TotalXP = *total;
            Player.AvailXP = *avail;
        }
    }
    SetLevelLabels(*this);
    lblXPtoRaise_Change();
    if (CurButton != 0) cmdSkill_Click(CurButton);
}

void PlannerWindow::cmdSetXP_Click() {
    Saved = false;
    const std::string answer = InputBox("What is the character's experience total?", "Set XP", "0");

    // Every failure below is reported as bad input before the character changes.
    const std::optional<int32_t> read = ToInt32(LeadingNumber(answer));
    if (!read || *read == INT32_MIN) {
        lblInfo.SetCaption("Bad input");
        return;
    }
    int32_t x = std::abs(*read);
    if (x == 0) {
        lblInfo.SetCaption("Setting of XP cancelled");
        return;
    }

    int16_t level = 1;
    for (int32_t r = 0; r <= 48; ++r) {
        const std::optional<int32_t> t = Figure32(XPFigure(r, 12));
        if (!t) {
            lblInfo.SetCaption("Bad input");
            return;
        }
        if (*t > x) break;
        level = static_cast<int16_t>(r + 2);
        if (r == 48) x = *t;
    }

    if (level < Player.Level && !ConfirmLowering(*this)) return;

    const int64_t spent = int64_t{Player.TotalXP} - Player.AvailXP;
    const int64_t avail = int64_t{x} - spent;
    if (!Fits32(avail)) {
        lblInfo.SetCaption("Bad input");
        return;
    }
    Player.TotalXP = x;
    Player.AvailXP = static_cast<int32_t>(avail);
    Player.Level = level;
    lblInfo.SetCaption("XP set at " + FormatXP(x) + " (Character is now level " + Decimal(level) + ")");
    SetLevelLabels(*this);
}

}  // namespace brevik
