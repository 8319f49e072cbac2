// Bonus levels: a trained skill gains one level for every full ten levels that
// each of its trained prerequisites shows.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "planner_window.h"

namespace brevik {
namespace {

constexpr int kFirstPlanSlot = 1;   // slot 0 holds the starting skill, which gives no bonus
constexpr int kLastSlot = kSlotCount - 1;

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// A record position as a prerequisite field or box holds it; nothing when the
// text or value is not a whole 16-bit number (such a field names no skill).
std::optional<int16_t> RecordNumber(std::string_view text) {
    const std::optional<double> v = WholeTextNumber(text);
    if (!v || *v != std::floor(*v)) return std::nullopt;
    return ToInt16(*v);
}

std::optional<int16_t> RecordNumber(const Value& field) {
    if (field.IsNumber()) {
        if (field.number() != std::floor(field.number())) return std::nullopt;
        return ToInt16(field.number());
    }
    if (field.IsText()) return RecordNumber(field.text());
    return std::nullopt;
}

int32_t ShownLevel(const TrainedSkill& s) { return int32_t{s.SkillLevel} + s.Bonus; }

// The tens digit of a shown level, as the share that level gives in the bonus
// rule: 7 gives 0, 23 gives 2. Past 99 the share goes on growing (100 gives 10,
// not the first digit 1, which would take 8 bonus levels off every dependent),
// and a negative level, which only a lagging bonus can make, mirrors its
// magnitude: -7 gives 0, -23 gives -2.
int32_t TensDigit(int32_t level) { return level / 10; }

void Propagate(PlannerWindow& w, int16_t prereqID, int16_t delta, std::vector<int16_t>& chain) {
    for (int j = kFirstPlanSlot; j <= kLastSlot; ++j) {
        TrainedSkill& slot = w.Player.TrainedSkills[j];
        const int16_t id = slot.SkillID;
        if (id == 0) continue;
        if (!w.MoveSkills(id)) continue;
        const bool dependent = RecordNumber(w.SkillField(7)) == prereqID || RecordNumber(w.SkillField(8)) == prereqID;
        if (!dependent) continue;
        // Data whose prerequisites run in a circle would bring the change back to a
        // skill it came through, without end; such a skill gets nothing more from it.
        if (std::find(chain.begin(), chain.end(), id) != chain.end()) continue;

        const int32_t oldLevel = ShownLevel(slot);
        slot.Bonus = Clamp16(int32_t{slot.Bonus} + delta);
        const int32_t newLevel = ShownLevel(slot);

        for (int16_t i = 1; i <= w.SkillCount; ++i) {
            if (!w.cmdSkill.IsLoaded(i)) continue;
            if (RecordNumber(w.cmdSkill(i).Tag()) == id) {
                w.PrintSkillLvl(w.cmdSkill(i), Clamp16(oldLevel), Clamp16(newLevel));
                break;
            }
        }

        const int32_t t = TensDigit(newLevel) - TensDigit(oldLevel);
        if (t != 0) {
            chain.push_back(id);
            Propagate(w, id, Clamp16(t), chain);
            chain.pop_back();
        }
    }
}

}  // namespace

int16_t PlannerWindow::RecalcBonus(int16_t Slot) {
    const int16_t worked = Slot == 0 ? CurSlot : Slot;
    if (worked < 0 || worked > kLastSlot) return 0;
    TrainedSkill& target = Player.TrainedSkills[worked];
    // The selected skill's record is current already; another slot's is fetched.
    const bool haveRecord = Slot == 0 || MoveSkills(target.SkillID);

    int32_t sum = 0;
    if (haveRecord) {
        for (int16_t box : {int16_t{7}, int16_t{8}}) {
            const std::optional<int16_t> p = RecordNumber(txtInfo(box).Text());
            if (!p || *p == 0) break;   // no prerequisite here, so none after it either
            for (int j = kFirstPlanSlot; j <= kLastSlot; ++j) {
                const TrainedSkill& s = Player.TrainedSkills[j];
                if (s.SkillID == *p) {
                    sum += ShownLevel(s) / 10;
                    break;
                }
            }
        }
    }
    target.Bonus = Clamp16(sum);
    MoveSkills(CurSkillID);
    return target.Bonus;
}

void PlannerWindow::PropagateBonus(int16_t PrereqID, int16_t Delta) {
    std::vector<int16_t> chain{PrereqID};
    Propagate(*this, PrereqID, Delta, chain);
}

}  // namespace brevik
