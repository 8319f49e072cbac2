// The eight skill-level buttons on a small in-memory database.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "test_window.h"

namespace brevik::testing {
namespace {

// XP tree 8 (column 2) has data up to level 46 only; every other tree up to 51.
int32_t StepFigure(int row, int column) { return column == 2 && row >= 45 ? 0 : DefaultXPFigure(row, column); }

// Cumulative XP of a level in a column of StepFigure.
int32_t Cum(int level, int column) { return level < 2 ? 0 : StepFigure(level - 2, column); }

// The IDs must stay consecutive and in button order, because the button number is worked out as
// skill - kAim + 1.
constexpr int16_t kAim = 20, kBash = 21, kCleave = 22, kDodge = 23;

// Aim is the prerequisite of Bash and Cleave, and Bash that of Dodge, which gives a chain two
// steps deep. Cleave alone is on tree 8, the one whose figures end early.
std::shared_ptr<Table> StepSkills() {
    std::map<int, SkillRow> rows;
    rows[kAim] = {0, "Aim", "All", "Base", 1, 1, 0, 0, 7, ""};
    rows[kBash] = {1, "Bash", "All", "Base", 1, 1, kAim, 0, 7, ""};
    rows[kCleave] = {2, "Cleave", "All", "Base", 1, 1, kAim, 0, 8, ""};
    rows[kDodge] = {3, "Dodge", "All", "Base", 1, 1, kBash, 0, 7, ""};
    return MakeSkillsTable(rows);
}

// Has to agree with the trees set in StepSkills: tree 8 is column 2 and tree 7 is column 1.
int ColumnOf(int16_t skill) { return skill == kCleave ? 2 : 1; }

// A window with the four skills on show as buttons 1 to 4, as the tree layout
// leaves them, and a level-50 character with no XP spent yet.
class StepWindow {
public:
    explicit StepWindow(std::shared_ptr<Table> xp = MakeXPTable(StepFigure, DefaultThreshold))
        : xp_(std::move(xp)), t_(MemoryOpener(StepSkills(), xp_)) {
        // Fixes the separator so that expected captions such as "Avail XP: -2,500" do not depend
        // on the machine's settings.
        SetThousandsSeparator(",");
        // Throws because the ASSERT macros cannot be used in a constructor.
        if (!t_.Start()) throw std::runtime_error("the window did not start");
        PlannerWindow& w = t_.window;
        w.MoveLastBoth();
        w.ComputeMaxLevels();
        w.Player = Player{};
        w.Player.Level = 50;
        w.Player.TotalXP = 1225000;
        w.Player.AvailXP = w.Player.TotalXP;
        // Slot 0 is taken by skill 10 from the start, which is why Train looks for a free slot
        // from 1 on.
        w.Player.TrainedSkills[0].SkillID = 10;
        w.CurTree = 4;
        const int16_t ids[] = {kAim, kBash, kCleave, kDodge};
        for (int16_t i = 1; i <= 4; ++i) {
            Control& b = w.LoadControl(w.cmdSkill, i);
            b.SetTag(std::to_string(ids[i - 1]));
            b.SetLeft(8 + 50 * i);
            b.SetTop(80);
            b.SetVisible(true);
        }
        // Indexed by button number, so the empty first entry keeps "Aim" at 1.
        w.SkillNames = {"", "Aim", "Bash", "Cleave", "Dodge"};
        w.SkillCount = 4;
        // Starts as saved, so that a test can see a step clear the flag.
        w.Saved = true;
    }

    // Puts a trained skill in the next free slot, its XP paid from AvailXP.
    int16_t Train(int16_t skill, int16_t level, int16_t bonus = 0) {
        auto& slots = t_.window.Player.TrainedSkills;
        // Skill 0 marks a free slot. The search has no upper end, so a caller must leave at least
        // one slot free.
        int16_t s = 1;
        while (slots[static_cast<size_t>(s)].SkillID != 0) ++s;
        TrainedSkill& slot = slots[static_cast<size_t>(s)];
        // The bonus is stored as given, not worked out from the prerequisite, so the caller has to
        // pass the tens of the prerequisite's shown level, such as 2 for Aim at 25.
        slot = {skill, level, Cum(level, ColumnOf(skill)), 0, bonus};
        t_.window.Player.AvailXP -= slot.XPSpent;
        return s;
    }

    // What the selection leaves for a trained skill: the record on it and the selection variables.
    void Select(int16_t skill) {
        PlannerWindow& w = t_.window;
        w.MoveSkills(skill);
        w.CurSkillID = skill;
        w.CurButton = static_cast<int16_t>(skill - kAim + 1);
        // For an untrained skill no slot matches and CurSlot keeps its former value, so train the
        // skill before selecting it.
        for (int16_t s = 0; s < kSlotCount; ++s) {
            if (w.Player.TrainedSkills[static_cast<size_t>(s)].SkillID == skill) {
                w.CurSlot = s;
                break;
            }
        }
    }

    void Step(int16_t index, std::optional<std::string> answer = std::nullopt) {
        // Buttons 3 and 7 ask for a number during the click, so the answer has to be queued first;
        // nullopt stands for Cancel. The check after the click proves that the prompt took it.
        if (index == 3 || index == 7) t_.platform.AnswerInput(std::move(answer));
        t_.Click("cmdSkillPM", index);
        EXPECT_FALSE(t_.platform.HasPendingAnswers());
    }

    // AvailXP plus the XP spent in every slot.
    int64_t Account() const {
        // A step only moves XP between AvailXP and the slots, so this sum must not change. The
        // 64-bit start value keeps the addition from overflowing.
        const Player& p = t_.window.Player;
        return std::accumulate(p.TrainedSkills.begin(), p.TrainedSkills.end(), int64_t{p.AvailXP},
                               [](int64_t sum, const TrainedSkill& s) { return sum + s.XPSpent; });
    }

    TrainedSkill& Slot(int16_t s) { return t_.window.Player.TrainedSkills[static_cast<size_t>(s)]; }
    PlannerWindow& W() { return t_.window; }

    // Must be declared before t_: members are initialized in this order, and t_ is built from xp_
    // after the constructor argument has been moved away.
    std::shared_ptr<Table> xp_;
    TestWindow t_;
};

struct ClampCase {
    const char* what;
    int16_t skill;
    int16_t level;
    int16_t aimShown;     // 0: Aim untrained
    // Buttons 0 to 3 raise by 1, 5, 10 and a custom number; 4 to 7 lower by the same.
    int16_t index;
    std::optional<std::string> answer;
    int16_t newLevel;
    const char* status;   // nullptr: the refresh's "<name> selected" stays
};

// Two limits apply. The tree's maximum bounds the skill's own level, so Cleave stays at 46
// although it shows 48. The shown level, bonus included, stops at 50, so Bash with bonus 2 goes
// from 45 to 48 and not to 55. Downward the limit is level 1. A level already above the maximum
// comes down even on "+1".
TEST(LevelSteps, ClampChargeAndReport) {
    const ClampCase cases[] = {
        {"+1 at the tree's maximum with bonus", kCleave, 46, 25, 0, {}, 46, nullptr},
        {"+10 stops at 50 shown", kBash, 45, 25, 2, {}, 48, "Bash raised 3 levels"},
        {"-10 stops at level 1", kBash, 4, 0, 6, {}, 1, "Bash lowered 3 levels"},
        {"-1 at level 1", kBash, 1, 0, 4, {}, 1, nullptr},
        {"+5 at level 2", kBash, 2, 0, 1, {}, 7, "Bash raised 5 levels"},
        {"+1 is one level", kBash, 10, 0, 0, {}, 11, "Bash raised 1 level"},
        {"-5", kBash, 10, 0, 5, {}, 5, "Bash lowered 5 levels"},
        {"+Custom -7 raises", kBash, 10, 0, 3, "-7", 17, "Bash raised 7 levels"},
        {"-Custom 7 lowers", kBash, 10, 0, 7, "7", 3, "Bash lowered 7 levels"},
        {"+Custom 80 is 50, clamped", kBash, 10, 0, 3, "80", 50, "Bash raised 40 levels"},
        {"+Custom 0 is no step", kBash, 10, 0, 3, "0", 10, nullptr},
        {"above the maximum comes down", kCleave, 48, 0, 0, {}, 46, "Cleave lowered 2 levels"},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.what);
        StepWindow t;
        if (c.aimShown) t.Train(kAim, c.aimShown);
        const int16_t s = t.Train(c.skill, c.level, static_cast<int16_t>(c.aimShown / 10));
        t.Select(c.skill);
        // Taken after training, since Train moves XP as well. Cleave trained at 48 has 0 XP spent,
        // because column 2 is 0 in row 46; coming down to 46 therefore charges XP instead of
        // refunding it.
        const int64_t account = t.Account();
        const int32_t availBefore = t.W().Player.AvailXP;
        const int32_t spentBefore = t.Slot(s).XPSpent;

        t.Step(c.index, c.answer);

        // The charge is the difference between two cumulative figures, whatever the size of the
        // step. A negative difference is a refund.
        const int32_t newXP = Cum(c.newLevel, ColumnOf(c.skill));
        EXPECT_EQ(t.Slot(s).SkillLevel, c.newLevel);
        EXPECT_EQ(t.Slot(s).XPSpent, newXP);
        EXPECT_EQ(t.Slot(s).Bonus, c.aimShown / 10);
        EXPECT_EQ(t.W().Player.AvailXP, availBefore - (newXP - spentBefore));
        EXPECT_EQ(t.Account(), account);
        // Holds for every case, including those where the level stays the same.
        EXPECT_FALSE(t.W().Saved);
        EXPECT_EQ(t.W().CurButton, c.skill - kAim + 1);
        EXPECT_EQ(t.W().SkillsPosition(), c.skill);
        const std::string name = t.W().txtInfo(2).Text();
        EXPECT_EQ(t.W().lblInfo.Caption(), c.status ? std::string(c.status) : name + " selected");
    }
}

TEST(LevelSteps, PanelAndMarkFollowTheStep) {
    {
        StepWindow t;
        t.Train(kAim, 25);
        t.Train(kCleave, 46, 2);
        t.Select(kCleave);
        // Cleave is at its tree's last level but shows only 46 + 2 = 48, so the panel reports
        // missing data and not a maxed skill.
        t.Step(0);
        EXPECT_EQ(t.W().lblXPtoRaise.Caption(), "XP to Raise: No Further Data");
        EXPECT_EQ(t.W().lblSkillLevel.Caption(), "Skill Level: 48");
    }
    StepWindow t;
    t.Train(kAim, 25);
    t.Train(kBash, 45, 2);
    t.Select(kBash);
    // Drops the earlier drawing, so that the marks found below can only come from this step.
    t.t_.canvas.ops.clear();
    t.Step(2);
    EXPECT_EQ(t.W().lblSkillLevel.Caption(), "Skill Level: 50");
    EXPECT_EQ(t.W().lblXPtoRaise.Caption(), "XP to Raise: Skill Maxed");
    EXPECT_EQ(t.W().lblXPtoUntrain.Caption(), "XP to Untrain: " + FormatXP(Cum(48, 1)));
    EXPECT_EQ(t.W().lblAvailXP.Caption(), "Avail XP: " + FormatXP(t.W().Player.AvailXP));
    // Under Bash's button the old shown level is over-printed and the new one printed.
    const Control& button = t.W().cmdSkill(2);
    const auto& ops = t.t_.canvas.ops;
    const auto has = [&](const DrawOp& op) { return std::find(ops.begin(), ops.end(), op) != ops.end(); };
    // Marks carry the shown level: 45 + 2 = 47 is erased and 48 + 2 = 50 printed. The search
    // accepts any position in the list, because the refresh may draw other things too.
    EXPECT_TRUE(has(TextOp(button.Left(), button.Top() + 52, kEraseColor, " 47 ")));
    EXPECT_TRUE(has(TextOp(button.Left(), button.Top() + 52, kBlue, " 50 ")));
}

TEST(LevelSteps, ARaiseBeyondTheAvailableXPIsMade) {
    StepWindow t;
    t.W().Player.Level = 1;
    t.W().Player.TotalXP = 0;
    t.W().Player.AvailXP = 0;
    // Level 1 costs nothing, so AvailXP is still 0 before the step. Going to level 6 then costs
    // the row 4 figure, 2500, and the account turns negative instead of blocking the raise.
    const int16_t s = t.Train(kBash, 1);
    t.Select(kBash);
    t.Step(1);
    EXPECT_EQ(t.Slot(s).SkillLevel, 6);
    EXPECT_EQ(t.W().Player.AvailXP, -Cum(6, 1));
    EXPECT_EQ(t.W().lblAvailXP.Caption(), "Avail XP: -2,500");
}

TEST(LevelSteps, TheSpecialTreeOnlyShowsAMessage) {
    StepWindow t;
    t.Train(kBash, 10);
    t.Select(kBash);
    t.W().CurTree = 10;
    const Player before = t.W().Player;
    for (int16_t i = 0; i <= 7; ++i) {
        // Cleared before each click, so that every button has to set the message itself.
        t.W().lblInfo.SetCaption("");
        // Clicks directly, because Step would queue an answer for buttons 3 and 7 that nothing
        // takes here, and its own check would fail.
        t.t_.Click("cmdSkillPM", i);   // the custom buttons ask nothing here
        EXPECT_EQ(t.W().lblInfo.Caption(), "Special skills can be raised or lowered in level");
    }
    EXPECT_TRUE(t.W().Saved);
    EXPECT_EQ(t.W().Player, before);
    EXPECT_TRUE(t.t_.platform.dialogs.empty());
}

TEST(LevelSteps, TheCustomPromptAndItsOddAnswers) {
    StepWindow t;
    const int16_t s = t.Train(kBash, 10);
    t.Select(kBash);
    // One level up and one down bring Bash back to 10, the level from which the answers below
    // start.
    t.Step(3, "1");
    t.Step(7, "1");
    const auto& dialogs = t.t_.platform.dialogs;
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].text, "How many levels do you want to increase Bash?");
    EXPECT_EQ(dialogs[0].title, "Custom Level increase");
    EXPECT_EQ(dialogs[0].defaultText, "1");
    EXPECT_EQ(dialogs[1].text, "How many levels do you want to decrease Bash?");
    EXPECT_EQ(dialogs[1].title, "Custom Level decrease");

    // Cancel, no number, or a number beyond 16 bits: a step of no levels.
    const std::pair<std::optional<std::string>, int16_t> answers[] = {
        {std::nullopt, 10}, {"", 10}, {"abc", 10}, {"5 levels", 10}, {"99999", 10}, {"-32768", 10},
        {"1e9", 10}, {"2.5", 12}, {"3.5", 16}, {" 4 ", 20}, {"-32767", 50},
    };
    // Levels carry over from one answer to the next. Halves round to the even number: "2.5" adds 2
    // and gives 12, then "3.5" adds 4 and gives 16. "-32767" raises by its size and is clamped at
    // 50, while the size of "-32768" does not fit in 16 bits and makes no step.
    for (const auto& [answer, level] : answers) {
        SCOPED_TRACE(answer.value_or("<cancel>"));
        const int64_t account = t.Account();
        t.W().Saved = true;
        t.Step(3, answer);
        EXPECT_EQ(t.Slot(s).SkillLevel, level);
        EXPECT_EQ(t.Account(), account);
        // Even a cancelled prompt clears the flag, which is why it is set again before each
        // answer.
        EXPECT_FALSE(t.W().Saved);
        EXPECT_FALSE(t.W().Ended());
    }
}

struct TensCase {
    int16_t from;
    int16_t index;
    std::optional<std::string> answer;
    int16_t to;
};

// From 19 to 20, Bash has its own level 10 - 2 = 8 and shows 9 before and 10 after, so Dodge's
// bonus goes from 0 to 1. The step must therefore update Bash first and then go on to Dodge. From
// 12 to 17 the tens digit stays, and both bonuses must too.
TEST(LevelSteps, ATensDigitChangeReachesTheDependents) {
    const TensCase cases[] = {
        {19, 0, {}, 20}, {20, 4, {}, 19}, {9, 0, {}, 10}, {15, 2, {}, 25}, {12, 1, {}, 17}, {3, 3, "30", 33},
    };
    for (const TensCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        StepWindow t;
        // Aim <- Bash <- Dodge. Bash stands where Aim's share moves it across a ten.
        const int16_t bashLevel = static_cast<int16_t>(10 - std::max(c.from, c.to) / 10);
        const auto bashShown = [&](int aim) { return bashLevel + aim / 10; };
        const int16_t a = t.Train(kAim, c.from);
        const int16_t b = t.Train(kBash, bashLevel, static_cast<int16_t>(c.from / 10));
        // Dodge gets its bonus from Bash's shown level, not from Bash's own level or from Aim.
        const int16_t d = t.Train(kDodge, 1, static_cast<int16_t>(bashShown(c.from) / 10));
        t.Select(kAim);
        t.Step(c.index, c.answer);
        EXPECT_EQ(t.Slot(a).SkillLevel, c.to);
        EXPECT_EQ(t.Slot(b).Bonus, c.to / 10);
        EXPECT_EQ(t.Slot(d).Bonus, bashShown(c.to) / 10);
        // The record is back on the selected skill.
        EXPECT_EQ(t.W().SkillsPosition(), kAim);
        EXPECT_EQ(t.W().txtInfo(2).Text(), "Aim");
    }
}

TEST(LevelSteps, FiguresBeyond32BitsRefuseTheStep) {
    {
        // A database from outside with a figure too large for the XP account:
        // from level 10, "+1" reads row 9 and, for the next cost, row 10.
        auto xp = MakeXPTable(StepFigure, DefaultThreshold);
        // 3e9 is above the 32-bit limit of 2147483647. Row 10 is the figure for level 12, so the
        // step to 11 is refused merely because the next cost cannot be held.
        xp->rows[10][1] = Value::Number(3e9);
        StepWindow t(xp);
        t.Train(kBash, 10);
        t.Select(kBash);
        const Player before = t.W().Player;
        t.Step(0);
        // Compares the whole player, so a step that changed the slot before finding the overflow
        // would fail.
        EXPECT_EQ(t.W().Player, before);
        EXPECT_EQ(t.W().lblInfo.Caption(), "That step would take an XP figure out of range, so it was not made");
    }
    // An available XP at the bottom of its range cannot pay for a raise.
    StepWindow t;
    t.Train(kAim, 5);
    // Set after Train, which subtracts from AvailXP itself. Only 10 XP are left above the lower
    // limit, less than the raise from 5 to 15 costs.
    t.W().Player.AvailXP = INT32_MIN + 10;
    t.Select(kAim);
    const Player before = t.W().Player;
    t.Step(2);
    EXPECT_EQ(t.W().Player, before);
    EXPECT_FALSE(t.W().Ended());
}

}  // namespace
}  // namespace brevik::testing
