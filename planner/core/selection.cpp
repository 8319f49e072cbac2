// Selecting a skill: the skill panel for a trained, an untrainable or an
// untrained skill, and the advice to raise a prerequisite to its next multiple
// of ten levels when that is cheaper than raising the skill itself.
//
// The same handler is the refresh of the panel after training, untraining, a
// level step or a change of the character's level, so everything it shows is
// worked out afresh from the Player record on every run.
//
// A character file edited by hand can break what the rest of the program keeps
// true (a level of 0 or above 50, a skill in two slots, odd prerequisite
// fields). The selection then shows what it can: levels and sums are worked out
// wide, a level with no row in the XP tables counts as having no data there,
// and a prerequisite field that is no number is a prerequisite nobody has.
#include <algorithm>
#include <array>
#include <optional>

#include "planner_window.h"

namespace brevik {
namespace {

constexpr int16_t kSpecialTree = 10;
constexpr int32_t kFrameMargin = 3;

int32_t Saturate32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// An "XPTrees" figure as a 32-bit number. A row the table does not have, an
// empty field and anything that is no number read as 0, the table's own mark
// for "no data".
int32_t Figure(PlannerWindow& w, int32_t row, int32_t column) {
    const Value v = w.XPFigure(row, column);
    std::optional<double> n;
    if (v.IsNumber()) n = v.number();
    else if (v.IsText()) n = WholeTextNumber(v.text());
    if (!n) return 0;
    if (const auto whole = ToInt32(*n)) return *whole;
    return *n < 0 ? INT32_MIN : INT32_MAX;
}

// The leading number of a box's text as a skill ID; 0 when it is none or does
// not fit a record position.
int32_t LeadingID(const std::string& text) { return ToInt16(LeadingNumber(text)).value_or(0); }

// The cumulative XP of a level in a column; level 1 (and anything below it) costs nothing.
int32_t CumulativeXP(PlannerWindow& w, int32_t level, int32_t column) {
    return level < 2 ? 0 : Figure(w, level - 2, column);
}

struct PrereqPrice {
    int32_t cost = 0;   // 0: no price found
    int32_t steps = 0;  // levels to the next multiple of ten, 1 to 10
};

// The XP that brings prerequisite p to its next multiple of ten shown levels.
// Moves the "Skills" record to p (and "XPTrees" to the rows read); the caller
// puts both back.
PrereqPrice PricePrerequisite(PlannerWindow& w, int32_t p) {
    const auto& slots = w.Player.TrainedSkills;
    int k = 0;
    for (int j = 1; j < kSlotCount; ++j) {
        if (slots[j].SkillID == p) {
            k = j;
            break;
        }
    }
    if (k == 0) return {};
    const int32_t level = slots[k].SkillLevel;
    const int32_t shown = level + int32_t{slots[k].Bonus};
    if (shown == 50) return {};
    if (!w.MoveSkills(p)) return {};
    const int32_t col = w.ColumnForShownXPTree();
    const int32_t max = w.MaxLevelForXPTree(0);
    const int32_t steps = 10 - ((shown % 10) + 10) % 10;   // a multiple of ten gives a whole ten
    if (col == 0 || level + steps > max) return {};
    const int32_t cur = CumulativeXP(w, level, col);
    const int32_t next = Figure(w, level + steps - 2, col);
    return {Saturate32(int64_t{next} - cur), steps};
}

}  // namespace

void PlannerWindow::SetRaiseButtonsColor(Color colour) {
    for (int16_t i = 0; i <= 3; ++i) cmdSkillPM(i).SetBackColor(colour);
}

void PlannerWindow::EnableSkillLevelButtons(bool flag) {
    for (int16_t i = 0; i <= 7; ++i) cmdSkillPM(i).SetEnabled(flag);
    cmdUntrain.SetEnabled(flag);
}

void PlannerWindow::cmdSkill_Click(int16_t& Index) {
    // The refresh passes CurButton itself; take the value before it is written.
    const int16_t index = Index;
    if (index < 1 || index > SkillCount || !cmdSkill.IsLoaded(index)) return;
    Control& button = cmdSkill(index);
    const auto id = WholeTextNumber(button.Tag());
    const auto skillID = id ? ToInt16(*id) : std::nullopt;
    if (!skillID || !MoveSkills(*skillID)) return;

    lblInfo.SetCaption(txtInfo(2).Text() + " selected");
    CurSkillID = *skillID;
    CurButton = index;
    shpSelect.SetLeft(button.Left() - kFrameMargin);
    shpSelect.SetTop(button.Top() - kFrameMargin);
    shpSelect.SetVisible(true);

    int slot = -1;
    for (int s = 0; s < kSlotCount; ++s) {
        if (Player.TrainedSkills[s].SkillID == CurSkillID) {
            slot = s;
            break;
        }
    }

    Control* const eligibility[] = {&txtInfo(5), &txtInfo(6), &txtPrereq(0), &txtPrereq(1)};

    if (slot < 0) {
        // ---- not trained: what training costs and whether the character may train it
        // The prerequisite names follow the whole record, whatever order the boxes were rewritten in.
        txtInfo_Change(7);
        cmdTrain.SetEnabled(true);
        lblSkillLevel.SetCaption("Skill Level: Untrained");
        lblXPtoUntrain.SetCaption("");
        EnableSkillLevelButtons(false);
        lblXPtoRaise.SetCaption("Credits to Train: " + txtInfo(6).Text());

        const int32_t available = int32_t{Player.Level} - 1 - Player.CreditsSpent;
        const bool affordable = LeadingNumber(txtInfo(6).Text()) <= available;
        txtInfo(6).SetForeColor(affordable ? kGreen : kRed);
        if (!affordable) cmdTrain.SetEnabled(false);

        // A prerequisite field that is no number names no skill anyone has.
        const std::optional<double> r1 = WholeTextNumber(txtInfo(7).Text());
        const std::optional<double> r2 = WholeTextNumber(txtInfo(8).Text());
        bool ok1 = false;
        bool ok2 = false;
        for (const TrainedSkill& s : Player.TrainedSkills) {
            if (r1 && *r1 == s.SkillID) ok1 = true;
            else if (r2 && *r2 == s.SkillID) ok2 = true;
        }
        if (r1 && *r1 == 0) ok1 = true;
        if (r2 && *r2 == 0) ok2 = true;
        txtPrereq(0).SetForeColor(ok1 ? kGreen : kRed);
        if (!ok1) cmdTrain.SetEnabled(false);
        txtPrereq(1).SetForeColor(ok2 ? kGreen : kRed);
        if (!ok2) cmdTrain.SetEnabled(false);

        const bool levelReached = LeadingNumber(txtInfo(5).Text()) <= Player.Level;
        txtInfo(5).SetForeColor(levelReached ? kGreen : kRed);
        if (!levelReached) cmdTrain.SetEnabled(false);

        SetRaiseButtonsColor(kButtonFace);
        return;
    }

    // ---- trained
    CurSlot = static_cast<int16_t>(slot);
    txtInfo_Change(7);
    const int32_t bonus = RecalcBonus(0);
    const int32_t level = Player.TrainedSkills[slot].SkillLevel;
    lblSkillLevel.SetCaption("Skill Level: " + Decimal(level + bonus));

    const int32_t col = ColumnForShownXPTree();
    if (col == 0 || CurTree == kSpecialTree) {
        lblXPtoRaise.SetCaption("XP to Raise: Untrainable");
        lblXPtoUntrain.SetCaption(CurTree == kSpecialTree ? "XP to Untrain: 0" : "XP to Untrain: Cannot Untrain");
        EnableSkillLevelButtons(false);
        cmdTrain.SetEnabled(false);
        for (Control* c : eligibility) c->SetForeColor(kBlack);
        SetRaiseButtonsColor(kButtonFace);
        return;
    }

    // Read the next level's row first, so that "XPTrees" ends on the current level's row.
    const int32_t next = Figure(*this, level - 1, col);
    const int32_t cur = CumulativeXP(*this, level, col);
    const int32_t raiseCost = Saturate32(int64_t{next} - cur);
    const int32_t max = MaxLevelForXPTree(0);
    const int32_t shown = level + int32_t{Player.TrainedSkills[slot].Bonus};
    if (level == max && level != 50) {
        lblXPtoRaise.SetCaption("XP to Raise: No Further Data");
    } else if (shown == 50) {
        lblXPtoRaise.SetCaption("XP to Raise: Skill Maxed");
    } else {
        lblXPtoRaise.SetCaption("XP to Raise: " + FormatXP(raiseCost));
    }
    lblXPtoUntrain.SetCaption("XP to Untrain: " + FormatXP(cur));
    for (Control* c : eligibility) c->SetForeColor(kBlack);
    cmdTrain.SetEnabled(false);
    EnableSkillLevelButtons(true);
    cmdUntrain.SetEnabled(Player.TrainedSkills[slot].Dependents <= 0);

    // The advice: price both prerequisites while standing on their records.
    const int32_t savedSkill = SkillsPosition();
    const int32_t savedXP = XPTreesRecordSet() ? XPTreesRecordSet()->AbsolutePosition() : 0;
    const int32_t req[2] = {LeadingID(txtInfo(7).Text()), LeadingID(txtInfo(8).Text())};
    std::array<PrereqPrice, 2> price{};
    for (int j = 0; j < 2; ++j) {
        if (req[j] == 0) break;
        price[j] = PricePrerequisite(*this, req[j]);
    }

    SetRaiseButtonsColor(kButtonFace);

    MoveSkills(savedSkill);
    if (XPTreesRecordSet()) XPTreesRecordSet()->SetAbsolutePosition(savedXP);
    txtInfo_Change(7);   // the names are the selected skill's again, whatever order the boxes came back in

    if (price[0].cost == 0) return;
    const int m = price[1].cost == 0 ? 0 : (price[0].cost >= price[1].cost ? 1 : 0);
    if (price[m].cost >= raiseCost) return;
    const int32_t steps = price[m].steps;
    lblInfo.SetCaption("It is cheaper to raise " + txtPrereq(m).Text() + " " + Decimal(steps) +
                       (steps > 1 ? " levels" : " level") +
                       " and give this skill a bonus level than raising this skill 1 level directly\r\n" +
                       "XP Cost: " + FormatXP(price[m].cost) + "  ---  XP Saved: " +
                       FormatXP(Saturate32(int64_t{raiseCost} - price[m].cost)) + ")");
    SetRaiseButtonsColor(kRed);
}

}  // namespace brevik
