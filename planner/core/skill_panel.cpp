// The skill panel: its reset, the colour of the cost label and the names of the
// current record's prerequisites.
#include <climits>
#include <string_view>

#include "planner_window.h"

namespace brevik {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading figure of a text as the panel writes it: an optional minus sign,
// then digits, with FormatXP's group separators skipped between digits. A text
// that does not begin with a figure gives 0; a figure beyond 32 bits gives the
// nearest 32-bit value (only a damaged "Credits" field can hold one, and
// "too dear" is then the right colour).
int32_t CaptionFigure(std::string_view text) {
    const std::string_view sep = ThousandsSeparator();
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    int64_t value = 0;
    bool any = false;
    while (i < text.size()) {
        if (IsDigit(text[i])) {
            if (value <= INT64_C(1) << 40) value = value * 10 + (text[i] - '0');
            any = true;
            ++i;
        } else if (any && !sep.empty() && text.substr(i).starts_with(sep) && i + sep.size() < text.size() &&
                   IsDigit(text[i + sep.size()])) {
            i += sep.size();
        } else {
            break;
        }
    }
    if (!any) return 0;
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

void PlannerWindow::ResetSkillInfo() {
    MoveSkills(0);   // the record shown while nothing is selected; txtInfo_Change runs within
    lblSkillLevel.SetCaption("Skill Level: 0");
    lblAvailXP.SetCaption("Avail XP: " + FormatXP(Player.AvailXP));
    lblTotalXP.SetCaption("Total XP: " + FormatXP(Player.TotalXP));
    // Worked out wide: the figures are small, and a wider sum can never wrap.
    const int32_t total = int32_t{Player.Level} - 1;
    const int32_t available = total - Player.CreditsSpent;
    lblCreditNum.SetCaption("Credits: " + Decimal(available) + " / " + Decimal(Player.CreditsSpent) + " / " +
                            Decimal(total));
    lblXPtoRaise.SetCaption("XP to Raise: 0");   // lblXPtoRaise_Change leaves it black
    lblXPtoUntrain.SetCaption("XP to Untrain: 0");
    CurSkillID = 0;
    CurButton = 0;
    CurSlot = 0;
    shpSelect.SetVisible(false);
    for (int16_t i = 0; i <= 7; ++i) cmdSkillPM(i).SetEnabled(false);
    cmdTrain.SetEnabled(false);
    cmdUntrain.SetEnabled(false);
    for (int16_t i = 0; i <= 3; ++i) cmdSkillPM(i).SetBackColor(kButtonFace);
}

void PlannerWindow::lblXPtoRaise_Change() {
    const std::string& caption = lblXPtoRaise.Caption();
    const int32_t n = GetCaptionNumber(caption);
    Color colour;
    if (!caption.empty() && caption[0] == 'C') {
        // Credits: affordable when the cost is at most what is available.
        const int32_t available = int32_t{Player.Level} - 1 - Player.CreditsSpent;
        colour = n <= available ? kGreen : kRed;
    } else {
        // XP: affordable only when something is left over; no figure at all is black.
        colour = n < Player.AvailXP ? kGreen : kRed;
        if (n == 0) colour = kBlack;
    }
    lblXPtoRaise.SetForeColor(colour);
}

int32_t PlannerWindow::GetCaptionNumber(const std::string& LabelText) {
    // The last colon decides; the figure starts past the colon and its blank.
    int32_t result = 0;
    for (size_t i = 0; i < LabelText.size(); ++i) {
        if (LabelText[i] != ':') continue;
        const size_t start = i + 2;
        result = start < LabelText.size() ? CaptionFigure(std::string_view(LabelText).substr(start)) : 0;
    }
    return result;
}

void PlannerWindow::txtInfo_Change(int16_t Index) {
    if (Index != 7 || SkillCount == 0) return;
    const std::string& req1 = txtInfo(7).Text();
    const std::string& req2 = txtInfo(8).Text();
    int16_t r1 = 0;
    int16_t r2 = 0;
    const int16_t count = SkillCount;
    for (int16_t i = 1; i <= count; ++i) {
        if (!cmdSkill.IsLoaded(i)) continue;
        const std::string& tag = cmdSkill(i).Tag();
        if (tag == req1) {
            r1 = i;
        } else if (tag == req2) {
            r2 = i;
        }
    }
    auto name = [&](int16_t i) { return static_cast<size_t>(i) < SkillNames.size() ? SkillNames[i] : std::string(); };
    txtPrereq(0).SetText(name(r1));
    txtPrereq(1).SetText(name(r2));
}

}  // namespace brevik
