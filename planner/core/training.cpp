// Train and Untrain: the selected skill joins the trained skills or leaves them.
//
// Both work out the whole change on a copy of the Player record first and take
// it over only when every figure keeps its width: a credits total beyond 16
// bits, available XP beyond 32 bits or a count of dependents beyond 16 bits
// (possible only with a character file edited by hand or a damaged database)
// refuses the change with a status text and leaves the character as it was.
#include <algorithm>
#include <optional>

#include "planner_window.h"

namespace brevik {
namespace {

constexpr int kFirstTrainingSlot = 1;

// A change of the character, or the figure that would have left its width.
struct Outcome {
    Player player;
    const char* overflow = nullptr;
};

// The credits or a prerequisite of the selected skill: the leading number of its box.
double BoxNumber(const Control& box) { return LeadingNumber(box.Text()); }

std::optional<int16_t> Add16(int32_t a, int32_t b) {
    const int32_t sum = a + b;
    if (!Fits16(sum)) return std::nullopt;
    return static_cast<int16_t>(sum);
}

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// Runs the visitor for the prerequisite fields in the order Req1, Req2, up to the first that is 0.
template <typename Visit>
void ForEachPrerequisite(PlannerWindow& w, Visit visit) {
    for (int16_t box : {int16_t{7}, int16_t{8}}) {
        const double p = BoxNumber(w.txtInfo(box));
        if (p == 0) break;
        visit(p);
    }
}

void WriteCredits(PlannerWindow& w) {
    const int32_t total = int32_t{w.Player.Level} - 1;
    w.lblCreditNum.SetCaption("Credits: " + Decimal(total - w.Player.CreditsSpent) + " / " +
                              Decimal(w.Player.CreditsSpent) + " / " + Decimal(total));
}

// A skill is selected on the tree on show (the buttons are disabled otherwise).
bool SkillSelected(const PlannerWindow& w) {
    return w.CurButton != 0 && w.CurSkillID != 0 && w.cmdSkill.IsLoaded(w.CurButton);
}

}  // namespace

void PlannerWindow::cmdTrain_Click() {
    if (!SkillSelected(*this)) return;
    Saved = false;

    int s = 0;
    for (int j = kFirstTrainingSlot; j < kSlotCount; ++j) {
        if (Player.TrainedSkills[j].SkillID == 0) {
            s = j;
            break;
        }
    }
    if (s == 0) return;   // every slot is taken: nothing to do, and nothing to say

    Outcome out{Player};
    auto& slots = out.player.TrainedSkills;
    slots[s] = TrainedSkill{CurSkillID, 1, 0, 0, 0};
    if (const auto spent = ToInt16(static_cast<double>(Player.CreditsSpent) + BoxNumber(txtInfo(6)))) {
        out.player.CreditsSpent = *spent;
    } else {
        out.overflow = "the credits spent";
    }
    ForEachPrerequisite(*this, [&](double p) {
        for (int j = kFirstTrainingSlot; j < kSlotCount; ++j) {
            if (slots[j].SkillID != p) continue;
            const auto dependents = Add16(slots[j].Dependents, 1);
            const auto bonus = Add16(slots[s].Bonus, (int32_t{slots[j].SkillLevel} + slots[j].Bonus) / 10);
            if (!dependents || !bonus) {
                if (!out.overflow) out.overflow = "a prerequisite's figures";
                continue;
            }
            slots[j].Dependents = *dependents;
            slots[s].Bonus = *bonus;
        }
    });
    if (out.overflow) {
        lblInfo.SetCaption("Cannot train " + txtInfo(2).Text() + ": " + out.overflow + " would be out of range");
        return;
    }

    Player = out.player;
    WriteCredits(*this);
    cmdSkill_Click(CurButton);
    lblInfo.SetCaption(txtInfo(2).Text() + " has been trained");
    PrintSkillLvl(cmdSkill(CurButton), 0, Clamp16(int32_t{Player.TrainedSkills[s].Bonus} + 1));
}

void PlannerWindow::cmdUntrain_Click() {
    if (!SkillSelected(*this) || CurSlot < 0 || CurSlot >= kSlotCount) return;
    const int c = CurSlot;
    if (Player.TrainedSkills[c].SkillID != CurSkillID) return;   // the selected skill is not trained
    Saved = false;

    const TrainedSkill gone = Player.TrainedSkills[c];
    if (gone.Dependents > 0) {
        lblInfo.SetCaption(gone.Dependents == 1 ? "Cannot untrain until the skill above this one is utnrained"
                                                : "Cannot untrain until the skills above this one are utnrained");
        return;
    }

    Outcome out{Player};
    auto& slots = out.player.TrainedSkills;
    const int64_t avail = int64_t{Player.AvailXP} + gone.XPSpent;
    if (Fits32(avail)) out.player.AvailXP = static_cast<int32_t>(avail);
    else out.overflow = "the available XP";
    if (const auto spent = ToInt16(static_cast<double>(Player.CreditsSpent) - BoxNumber(txtInfo(6)))) {
        out.player.CreditsSpent = *spent;
    } else if (!out.overflow) {
        out.overflow = "the credits spent";
    }
    slots[c].SkillID = 0;
    slots[c].SkillLevel = 0;
    slots[c].XPSpent = 0;
    ForEachPrerequisite(*this, [&](double p) {
        for (int j = kFirstTrainingSlot; j < kSlotCount; ++j) {
            if (slots[j].SkillID != p) continue;
            if (const auto dependents = Add16(slots[j].Dependents, -1)) slots[j].Dependents = *dependents;
            else if (!out.overflow) out.overflow = "a prerequisite's figures";
        }
    });
    if (out.overflow) {
        lblInfo.SetCaption("Cannot untrain " + txtInfo(2).Text() + ": " + out.overflow + " would be out of range");
        return;
    }
    // Keep the trained skills packed: every later slot moves down by one.
    std::copy(slots.begin() + c + 1, slots.end(), slots.begin() + c);
    slots[kSlotCount - 1] = TrainedSkill{};

    Player = out.player;
    lblAvailXP.SetCaption("Avail XP: " + FormatXP(Player.AvailXP));
    WriteCredits(*this);
    PrintSkillLvl(cmdSkill(CurButton), Clamp16(int32_t{gone.SkillLevel} + gone.Bonus), 0);
    cmdSkill_Click(CurButton);
    lblInfo.SetCaption(txtInfo(2).Text() + " has been untrained");
}

}  // namespace brevik
