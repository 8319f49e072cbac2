// The tree area: one picture button per skill on a grid of six columns, lines to
// the prerequisites, and the shown level under each trained skill.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "planner_window.h"

namespace brevik {
namespace {

constexpr int16_t kColumns = 6;
constexpr int32_t kColumnPitch = 56;   // 40 wide, 16 between
constexpr int32_t kRowPitch = 72;      // 53 high, 19 between for the level mark
constexpr int32_t kMargin = 8;
constexpr size_t kProblemsListed = 10;

// A whole 16-bit number as a field or a bound box holds it.
std::optional<int16_t> WholeNumber16(std::optional<double> v) {
    if (!v || *v != std::floor(*v)) return std::nullopt;
    return ToInt16(*v);
}

std::optional<int16_t> FieldNumber(const Value& field) {
    if (field.IsNumber()) return WholeNumber16(field.number());
    if (field.IsText()) return WholeNumber16(WholeTextNumber(field.text()));
    return std::nullopt;
}

// A prerequisite box that does not hold a record position names no skill.
int16_t PrereqInBox(const Control& box) { return WholeNumber16(WholeTextNumber(box.Text())).value_or(0); }

int32_t SpanLength(int32_t first, int32_t last) { return std::max(0, last - first + 1); }

}  // namespace

void PlannerWindow::ShowTree(int16_t First1, int16_t Last1, int16_t First2, int16_t Last2) {
    ClearTree();

    // One name per button besides element 0 (one spare with a single range). The
    // sum is worked out wide, and never made smaller than the buttons it must hold.
    const int32_t designed = (int32_t{Last1} - First1) + (int32_t{Last2} - First2) + 2;
    const int32_t buttons = SpanLength(First1, Last1) + (First2 != 0 ? SpanLength(First2, Last2) : 0);
    SkillNames.assign(static_cast<size_t>(std::max(designed, buttons)) + 1, std::string());

    const int32_t records = SkillsRecordSet() ? SkillsRecordSet()->RecordCount() : 0;
    // What could not be laid out as it should, told once the tree is laid out.
    std::vector<std::string> problems;
    size_t problemCount = 0;
    auto report = [&](std::string what) {
        if (problems.size() < kProblemsListed) problems.push_back(std::move(what));
        ++problemCount;
    };

    auto layOut = [&](int32_t rec) {
        // A position the database does not have, or a button the count cannot hold, is left out.
        if (rec < 0 || rec >= records) {
            report("record " + Decimal(rec) + ": not in the database");
            return;
        }
        if (SkillCount == INT16_MAX) {
            report("record " + Decimal(rec) + ": too many buttons");
            return;
        }
        const int16_t n = static_cast<int16_t>(SkillCount + 1);
        SkillCount = n;
        Control& button = LoadControl(cmdSkill, n);
        MoveSkills(rec);   // the bound boxes' change handlers run here, with button n counted

        const std::optional<int16_t> slot = FieldNumber(SkillField(1));
        std::optional<int32_t> top;
        if (slot) {
            const int32_t t = int32_t{static_cast<int16_t>(*slot / kColumns)} * kRowPitch + kMargin;
            if (Fits16(t)) top = t;
        }
        if (!top) {
            // No place on the grid can be worked out: the skill stays off the tree,
            // and the user is told once the tree is laid out.
            report(txtInfo(2).Text() + " (record " + Decimal(rec) + "): no usable grid slot");
            UnloadControl(cmdSkill, n);
            SkillCount = static_cast<int16_t>(n - 1);
            return;
        }

        button.SetLeft(int32_t{static_cast<int16_t>(*slot % kColumns)} * kColumnPitch + kMargin);
        button.SetTag(Decimal(rec));
        button.SetTop(*top);
        button.SetVisible(true);
        SkillNames[n] = txtInfo(2).Text();

        // The button holds the picture; unloading it releases it.
        int16_t index = static_cast<int16_t>(rec);
        omblet::IPicture* raw = nullptr;
        const com::HRESULT hr = PicLib ? PicLib->GetPic(&index, &raw) : com::E_POINTER;
        PicturePtr picture;
        picture.Attach(raw);
        if (com::SUCCEEDED(hr) && picture) {
            button.SetPicture(std::move(picture));
        } else {
            // The button is still there to be used, only without its picture.
            const std::string why = PicLib ? com::LastErrorDescription() : "no picture library";
            report(txtInfo(2).Text() + " (record " + Decimal(rec) + "): no picture" +
                   (why.empty() ? std::string() : " (" + why + ")"));
        }

        DrawPrereqLine(PrereqInBox(txtInfo(7)));
        DrawPrereqLine(PrereqInBox(txtInfo(8)));

        // Slot 0, the starting skill, never gets a mark from the layout.
        for (int16_t j = 1; j < kSlotCount; ++j) {
            if (Player.TrainedSkills[j].SkillID != rec) continue;
            const int16_t bonus = RecalcBonus(j);
            const int32_t shown = int32_t{Player.TrainedSkills[j].SkillLevel} + bonus;
            PrintSkillLvl(cmdSkill(n), 0, static_cast<int16_t>(std::clamp<int32_t>(shown, INT16_MIN, INT16_MAX)));
        }
    };

    for (int32_t rec = First1; rec <= Last1; ++rec) layOut(rec);
    if (First2 != 0) {
        for (int32_t rec = First2; rec <= Last2; ++rec) layOut(rec);
    }

    if (problemCount > 0) {
        std::string text = "Not every skill of this tree can be shown as it should:\n";
        for (const std::string& p : problems) text += "\n" + p;
        if (problemCount > problems.size()) {
            text += "\n... and " + Decimal(static_cast<int64_t>(problemCount - problems.size())) + " more";
        }
        text += "\n\nThe other skills are shown as usual.";
        MsgBox(text, MsgButtons::OK, MsgIcon::Critical);
    }
}

void PlannerWindow::ClearTree() {
    const int16_t count = SkillCount;
    for (int16_t i = 1; i <= count; ++i) {
        if (cmdSkill.IsLoaded(i)) UnloadControl(cmdSkill, i);
    }
    // Buttons beyond the count should not exist; if one does, it goes too, so the
    // next layout can load its numbers afresh.
    for (Control* c : cmdSkill.Elements()) {
        if (c->Index() > 0) UnloadControl(cmdSkill, c->Index());
    }
    ClearDrawing();
    SkillCount = 0;
}

}  // namespace brevik
