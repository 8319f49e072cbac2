// The File menu's two printouts: the window's image and the textual summary.
#include <algorithm>
#include <optional>

#include "planner_window.h"
#include "wrap_text.h"

namespace brevik {
namespace {

constexpr int kRuleLength = 250;

// One item at column 0, so the platform prints it without moving to a column stop first.
PrintLine Text(std::string text) { return {PrintItem{0, std::move(text)}}; }

// The record position a prerequisite field names; nothing when it holds no whole number.
std::optional<int32_t> RecordPosition(const Value& field) {
    // ToInt32 can come back empty too, so a number it can't turn into a 32-bit position names no
    // prerequisite.
    if (field.IsNumber()) return ToInt32(field.number());
    if (field.IsText()) {
        if (const auto n = WholeTextNumber(field.text())) return ToInt32(*n);
    }
    return std::nullopt;
}

// What the summary prints of one trained slot.
struct SkillFacts {
    // Held as copies, because the lookups for the right-hand skill move the shared record off the
    // left-hand one before either is printed.
    std::string name, xpTree, specialty, minLvl, credits, req1, req2;
    WrappedText description;
    int32_t shownLevel = 0;   // worked out wide: the sum of two 16-bit figures always fits
    int32_t xpSpent = 0;
};

std::string ShownError(const std::string& error) {
    return error.empty() ? std::string("The printer reported an error.") : error;
}

}  // namespace

// Moves the shared "Skills" record to SkillID and reads the field there. Fields 7 and 8 hold the
// position of another record, so for these it moves a second time and returns that record's field
// 2, its name. The record stays wherever the last move left it; the caller has to put it back.
std::string PlannerWindow::GetSkillField(int16_t SkillID, int16_t FieldNo) {
    // A record outside the table prints as empty text rather than the record
    // last shown.
    if (!MoveSkills(SkillID)) return {};
    if (FieldNo != 7 && FieldNo != 8) return SkillField(FieldNo).ToDisplayText();
    const std::optional<int32_t> prereq = RecordPosition(SkillField(FieldNo));
    if (!prereq || !MoveSkills(*prereq)) return {};
    std::string name = SkillField(2).ToDisplayText();
    // A "None" record counts as no prerequisite, so a skill with neither prints as "Prerequisites:
    // , ".
    if (name == "None") return {};
    return name;
}

void PlannerWindow::mnuPrintTxtSumm_Click() {
    lblInfo.SetCaption("Print Job Spooling");
    platform_.RepaintNow(lblInfo);   // printing blocks the window

    std::vector<brevik::PrintLine> doc;
    // Credits come one per level after the first: level 12 gives 11, and with 4 spent the summary
    // shows 7 available. This is the same sum the skill panel uses to decide whether training is
    // affordable.
    const int32_t totalCredits = int32_t{Player.Level} - 1;
    doc.push_back(Text("Character: " + Player.CharName));
    if (!FileName.empty()) doc.push_back(Text("File: " + FileName));
    doc.push_back({});
    doc.push_back(Text("Level: " + Decimal(Player.Level)));
    doc.push_back(Text("Total XP: " + FormatXP(Player.TotalXP)));
    doc.push_back(Text("Available XP: " + FormatXP(Player.AvailXP)));
    doc.push_back(Text("Total Credits: " + Decimal(totalCredits)));
    doc.push_back(Text("Available Credits: " + Decimal(totalCredits - Player.CreditsSpent)));
    doc.push_back({});
    doc.push_back(Text("Skills:"));

    // Each lookup moves to id again by itself, so the prerequisite lookups, which leave the record
    // on another skill, do not disturb the description read after them.
    auto facts = [this](const TrainedSkill& slot) {
        const int16_t id = slot.SkillID;
        SkillFacts f;
        f.name = GetSkillField(id, 2);
        f.xpTree = GetSkillField(id, 9);
        f.specialty = GetSkillField(id, 4);
        f.minLvl = GetSkillField(id, 5);
        f.credits = GetSkillField(id, 6);
        f.req1 = GetSkillField(id, 7);
        f.req2 = GetSkillField(id, 8);
        f.description = WrapText(GetSkillField(id, 10));
        f.shownLevel = int32_t{slot.SkillLevel} + slot.Bonus;
        f.xpSpent = slot.XPSpent;
        return f;
    };

    // Two slots a block; the listing stops at the first empty left slot.
    for (size_t i = 0; i < Player.TrainedSkills.size(); i += 2) {
        if (Player.TrainedSkills[i].SkillID == 0) break;
        const SkillFacts l = facts(Player.TrainedSkills[i]);
        // Reading i + 1 relies on an even number of slots; with an odd number the last pass would
        // run past the end.
        const bool hasRight = Player.TrainedSkills[i + 1].SkillID != 0;
        const SkillFacts r = hasRight ? facts(Player.TrainedSkills[i + 1]) : SkillFacts{};

        // The left skill uses column stops 1, 40 and 60, the right one 75, 115 and 135 on the same
        // lines. Right-hand items are appended after the left ones, which keeps the columns of a
        // line in rising order.
        brevik::PrintLine a{{1, "Skill Name: " + l.name}, {40, "XP Tree: " + l.xpTree}};
        brevik::PrintLine b{{1, "Specialty: " + l.specialty}, {40, "Min Lvl: " + l.minLvl}, {60, "Credits: " + l.credits}};
        brevik::PrintLine c{{1, "Skill Level: " + Decimal(l.shownLevel)}, {40, "XP to Untrain: " + FormatXP(l.xpSpent)}};
        brevik::PrintLine d{{1, "Prerequisites: " + l.req1 + ", " + l.req2}};
        if (hasRight) {
            a.insert(a.end(), {{75, "Skill Name: " + r.name}, {115, "XP Tree: " + r.xpTree}});
            b.insert(b.end(), {{75, "Specialty: " + r.specialty}, {115, "Min Lvl: " + r.minLvl},
                               {135, "Credits: " + r.credits}});
            c.insert(c.end(), {{75, "Skill Level: " + Decimal(r.shownLevel)},
                               {115, "XP to Untrain: " + FormatXP(r.xpSpent)}});
            d.push_back({75, "Prerequisites: " + r.req1 + ", " + r.req2});
        }
        doc.push_back(std::move(a));
        doc.push_back(std::move(b));
        doc.push_back(std::move(c));
        doc.push_back(std::move(d));

        const auto& left = l.description.Lines;
        const auto& right = r.description.Lines;
        // The longer description sets the number of lines. With 2 lines on the left and 4 on the
        // right, the last two carry an empty left item and the right text at column 75.
        const size_t lines = std::max(left.size(), right.size());
        for (size_t j = 0; j < lines; ++j) {
            brevik::PrintLine e{{1, j < left.size() ? left[j] : std::string()}};
            if (j < right.size()) e.push_back({75, right[j]});
            doc.push_back(std::move(e));
        }
        doc.push_back(Text(std::string(kRuleLength, '-')));
    }

    doc.push_back({});
    doc.push_back({{56, "Generated by Varnek's Zeth Brevik"}});
    doc.push_back({{65, WebAddress("index.php")}});

    std::string error;
    // The result is kept rather than tested here, so that the record is put back after success and
    // failure alike, and before a message box opens.
    const bool printed = platform_.PrintText(doc, &error);

    // The lookups moved the record; the panel reads the selected skill's again.
    MoveSkills(CurSkillID);
    if (!printed) {
        MsgBox("The textual summary could not be printed.\n\n" + ShownError(error), MsgButtons::OK, MsgIcon::Critical);
        lblInfo.SetCaption("Print Job Failed");
        return;
    }
    lblInfo.SetCaption("Print Job Sent");
}

// Reads no skill records, so there is nothing to put back; success shows no message.
void PlannerWindow::mnuPrintScreen_Click() {
    std::string error;
    if (!platform_.PrintWindowImage(&error)) {
        MsgBox("The window could not be printed.\n\n" + ShownError(error), MsgButtons::OK, MsgIcon::Critical);
    }
}

}  // namespace brevik
