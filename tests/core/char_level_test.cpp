// Character level and XP: the level buttons, Set Level and Set XP on a small in-memory database.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "test_window.h"

namespace brevik::testing {
namespace {

// The default thresholds: level L needs (L - 1) * L * 500.
int32_t Threshold(int level) { return level < 2 ? 0 : DefaultThreshold(level - 2); }

// The full text of the question, compared word for word with what the window shows.
constexpr const char* kLowering =
    "Are you sure you want to lower your level?  Any skills that you've already trained will be left trained [so "
    "if you trained something that requires you to be L23 and you're lowering your level to 22, the skill will "
    "stay trained]).";

// A character at a level with 3 credits and 5,000 XP spent on one skill.
class LevelWindow {
public:
    // Puts the window into a known state by writing to the player directly instead of clicking
    // through the forms. A test may pass its own XP table to plant an unusual threshold.
    explicit LevelWindow(int16_t level, std::shared_ptr<Table> xp = MakeXPTable(DefaultXPFigure, DefaultThreshold))
        : t_(MemoryOpener(MakeSkillsTable({}), std::move(xp))) {
        // Fixes the separator, so captions such as "66,000" do not depend on the machine's locale.
        SetThousandsSeparator(",");
        if (!t_.Start()) throw std::runtime_error("the window did not start");
        PlannerWindow& w = t_.window;
        w.MoveLastBoth();
        w.ComputeMaxLevels();
        // Starts from an empty player, so the figures set below are the ones that matter.
        w.Player = Player{};
        w.Player.TrainedSkills[0].SkillID = 10;
        // Skill 30 at level 8 with the 5,000 XP spent on it, which matches the gap between total
        // and available XP below.
        w.Player.TrainedSkills[1] = {30, 8, 5000, 0, 0};
        w.Player.CreditsSpent = 3;
        w.Player.Level = level;
        w.Player.TotalXP = Threshold(level);
        // At level 10 the total is 9 * 10 * 500 = 45,000 and 40,000 is available. At level 1 the
        // total is 0, so the available figure starts at -5,000.
        w.Player.AvailXP = w.Player.TotalXP - 5000;
        // Starts as saved, so a test can see that an action marks the character as changed.
        w.Saved = true;
        // A marker text: if it is still there afterwards, the action did not write to the status
        // line.
        w.lblInfo.SetCaption("before");
    }

    // Runs one dialog-driven command. The answers are queued before the click because the handler
    // asks for them while it runs. Leaving out confirm says that no message box is expected, and
    // an answer left in the queue means that an expected box did not appear.
    void Ask(const std::string& button, std::optional<std::string> answer, std::optional<MsgAnswer> confirm = {}) {
        t_.platform.AnswerInput(std::move(answer));
        if (confirm) t_.platform.AnswerMsgBox(*confirm);
        t_.Click(button);
        EXPECT_FALSE(t_.platform.HasPendingAnswers()) << "a box the script expected was not shown";
    }

    PlannerWindow& W() { return t_.window; }
    // A live reference, so a test that compares with an earlier state has to copy the player
    // first.
    const Player& P() { return t_.window.Player; }
    TestWindow t_;
};

TEST(CharLevel, LevelButtonsStopAt50AndSetTheThreshold) {
    struct Case { int16_t from; int16_t index; int16_t to; };
    // Buttons 0, 1 and 2 add 1, 5 and 10 levels, and the result is held at 50: 48 + 5 and 45 + 10
    // both end there. A click at 50 still runs and reports L50 to L50.
    const Case cases[] = {{1, 0, 2}, {10, 2, 20}, {48, 1, 50}, {50, 0, 50}, {45, 2, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by button " + std::to_string(c.index));
        LevelWindow t(c.from);
        t.W().Player.TotalXP += 123;   // a total above the threshold is dropped
        t.W().Player.AvailXP += 123;
        t.t_.Click("cmdLvlPM", c.index);
        EXPECT_EQ(t.P().Level, c.to);
        EXPECT_EQ(t.P().TotalXP, Threshold(c.to));
        // The XP spent on skills is total minus available, and a level change must not alter it.
        EXPECT_EQ(t.P().TotalXP - t.P().AvailXP, 5000);
        EXPECT_FALSE(t.W().Saved);
        EXPECT_EQ(t.W().lblInfo.Caption(), "Level raised from L" + std::to_string(c.from) + " to L" + std::to_string(c.to));
        EXPECT_EQ(t.W().lblTotalXP.Caption(), "Total XP: " + FormatXP(Threshold(c.to)));
        EXPECT_EQ(t.W().lblAvailXP.Caption(), "Avail XP: " + FormatXP(Threshold(c.to) - 5000));
        // The caption shows credits left, spent and total. A level gives level - 1 credits, of
        // which 3 are spent: at level 20 that is 16 / 3 / 19.
        EXPECT_EQ(t.W().lblCreditNum.Caption(), "Credits: " + std::to_string(c.to - 4) + " / 3 / " + std::to_string(c.to - 1));
        EXPECT_EQ(t.W().lblLevel.Caption(), "Level: " + std::to_string(c.to));
    }
}

TEST(CharLevel, SetLevelAnswers) {
    struct Case {
        std::optional<std::string> answer;
        std::optional<MsgAnswer> confirm;   // the lowering question, when it is asked
        int16_t level;                      // the level afterwards
        const char* status;                 // nullptr: the status line is untouched
    };
    // The sign is dropped and a half rounds to the even number, so 12.5 gives 12 and 13.5 gives
    // 14. Zero, magnitudes above 50, text that is not wholly a number and a cancelled box leave
    // the level alone. A lower level is confirmed first.
    const Case cases[] = {
        {"20", {}, 20, "Level set at 20 from L10"},
        {"-20", {}, 20, "Level set at 20 from L10"},
        {"12.5", {}, 12, "Level set at 12 from L10"},
        {"13.5", {}, 14, "Level set at 14 from L10"},
        {"10", {}, 10, "Level set at 10 from L10"},
        {"5", MsgAnswer::Yes, 5, "Level set at 5 from L10"},
        {"5", MsgAnswer::No, 10, nullptr},
        {"51", {}, 10, nullptr},
        {"-51", {}, 10, nullptr},
        {"0", {}, 10, nullptr},
        {std::nullopt, {}, 10, nullptr},
        {"", {}, 10, nullptr},
        {"abc", {}, 10, nullptr},
        {"7 levels", {}, 10, nullptr},
        {"99999", {}, 10, nullptr},
        {"-32768", {}, 10, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or("<cancel>"));
        LevelWindow t(10);
        t.W().Player.TotalXP += 700;   // as after Set XP: the current level puts it back at the threshold
        t.W().Player.AvailXP += 700;
        // Taken after the extra 700 XP, so a refused answer must leave even that surplus in place.
        const Player before = t.P();
        t.Ask("cmdSetLvl", c.answer, c.confirm);
        // Expected for every row: asking for a level clears the saved mark even when the answer
        // changes nothing.
        EXPECT_FALSE(t.W().Saved);
        EXPECT_EQ(t.P().Level, c.level);
        if (c.status) {
            EXPECT_EQ(t.W().lblInfo.Caption(), c.status);
            EXPECT_EQ(t.P().TotalXP, Threshold(c.level));
            EXPECT_EQ(t.P().AvailXP, Threshold(c.level) - 5000);
        } else {
            EXPECT_EQ(t.W().lblInfo.Caption(), "before");
            EXPECT_EQ(t.P(), before);
        }
        const auto& d = t.t_.platform.dialogs;
        ASSERT_GE(d.size(), 1u);
        EXPECT_EQ(d[0].kind, "input");
        EXPECT_EQ(d[0].text, "What is the character's level?");
        EXPECT_EQ(d[0].title, "Set Level");
        EXPECT_EQ(d[0].defaultText, "50");
        // One box for the input, and a second one just in the rows that lower the level.
        EXPECT_EQ(d.size(), c.confirm ? 2u : 1u);
    }
}

// The lowest level has a threshold of 0, so XP and credits go negative: 0 - 5,000 available and 0
// - 3 credits left. The trained skill and the credits spent on it stay as they were. A total of 0
// is shown as an empty figure.
TEST(CharLevel, SetLevel1WithSkillsTrained) {
    LevelWindow t(10);
    t.Ask("cmdSetLvl", "1", MsgAnswer::Yes);
    EXPECT_EQ(t.P().Level, 1);
    EXPECT_EQ(t.P().TotalXP, 0);
    EXPECT_EQ(t.P().AvailXP, -5000);
    EXPECT_EQ(t.P().TrainedSkills[1], (TrainedSkill{30, 8, 5000, 0, 0}));
    EXPECT_EQ(t.P().CreditsSpent, 3);
    EXPECT_EQ(t.W().lblTotalXP.Caption(), "Total XP: ");
    EXPECT_EQ(t.W().lblAvailXP.Caption(), "Avail XP: -5,000");
    EXPECT_EQ(t.W().lblCreditNum.Caption(), "Credits: -3 / 3 / 0");
    EXPECT_EQ(t.W().lblLevel.Caption(), "Level: 1");
    EXPECT_EQ(t.W().lblInfo.Caption(), "Level set at 1 from L10");
}

TEST(CharLevel, TheLoweringConfirmation) {
    LevelWindow t(10);
    t.Ask("cmdSetLvl", "9", MsgAnswer::No);
    const auto& d = t.t_.platform.dialogs;
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].kind, "msgbox");
    EXPECT_EQ(d[1].text, kLowering);
    EXPECT_EQ(d[1].title, "Level Lowering Confirmation");
    EXPECT_EQ(d[1].buttons, "YesNo");
    EXPECT_EQ(d[1].icon, "none");
    // Yes is the first button, so it is the default answer to the question.
    EXPECT_EQ(d[1].defaultButton, 1);
}

// Unlike Set Level, which goes to a threshold, this keeps the exact total entered and derives the
// level from it.
TEST(CharLevel, SetXPAnswers) {
    struct Case {
        int16_t from;
        std::optional<std::string> answer;
        std::optional<MsgAnswer> confirm;
        int16_t level;      // afterwards
        int32_t total;      // afterwards; -1: unchanged
        const char* status;
    };
    // 66,000 is 11 * 12 * 500, the threshold of level 12, so one less is still level 11. Totals
    // above level 50's 49 * 50 * 500 = 1,225,000 are cut to that. Reading stops at a comma, so
    // "12,345" is 12. A result of 0, as from 0.5 after rounding, counts as cancelled, while a
    // magnitude beyond 32 bits is bad input.
    const Case cases[] = {
        {1, "66000", {}, 12, 66000, "XP set at 66,000 (Character is now level 12)"},
        {1, "65999", {}, 11, 65999, "XP set at 65,999 (Character is now level 11)"},
        {1, "999", {}, 1, 999, "XP set at 999 (Character is now level 1)"},
        {1, "5000000", {}, 50, 1225000, "XP set at 1,225,000 (Character is now level 50)"},
        {1, "2147483647", {}, 50, 1225000, "XP set at 1,225,000 (Character is now level 50)"},
        {1, "1.5", {}, 1, 2, "XP set at 2 (Character is now level 1)"},
        {1, " -66000", {}, 12, 66000, "XP set at 66,000 (Character is now level 12)"},
        {1, "12,345", {}, 1, 12, "XP set at 12 (Character is now level 1)"},
        {1, "1.2e5", {}, 16, 120000, "XP set at 120,000 (Character is now level 16)"},
        {20, "1000", MsgAnswer::Yes, 2, 1000, "XP set at 1,000 (Character is now level 2)"},
        {20, "1000", MsgAnswer::No, 20, -1, "before"},
        {20, "190000", {}, 20, 190000, "XP set at 190,000 (Character is now level 20)"},
        {1, "0.5", {}, 1, -1, "Setting of XP cancelled"},
        {1, "0", {}, 1, -1, "Setting of XP cancelled"},
        {1, "abc", {}, 1, -1, "Setting of XP cancelled"},
        {1, std::nullopt, {}, 1, -1, "Setting of XP cancelled"},
        {1, "99999999999", {}, 1, -1, "Bad input"},
        {1, "-2147483648", {}, 1, -1, "Bad input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ": " + c.answer.value_or("<cancel>"));
        LevelWindow t(c.from);
        const Player before = t.P();
        // Kept as text, because a cancelled or refused entry must not redraw the label either.
        const std::string totalLabel = t.W().lblTotalXP.Caption();
        t.Ask("cmdSetXP", c.answer, c.confirm);
        EXPECT_FALSE(t.W().Saved);
        EXPECT_EQ(t.W().lblInfo.Caption(), c.status);
        EXPECT_EQ(t.P().Level, c.level);
        // The -1 rows changed nothing, so the whole player is compared and not just the totals.
        if (c.total < 0) {
            EXPECT_EQ(t.P(), before);
            EXPECT_EQ(t.W().lblTotalXP.Caption(), totalLabel);
        } else {
            EXPECT_EQ(t.P().TotalXP, c.total);
            // Whatever the new total, the 5,000 XP spent on the skill stays deducted.
            EXPECT_EQ(t.P().AvailXP, c.total - 5000);
            EXPECT_EQ(t.W().lblTotalXP.Caption(), "Total XP: " + FormatXP(c.total));
            EXPECT_EQ(t.W().lblAvailXP.Caption(), "Avail XP: " + FormatXP(c.total - 5000));
            EXPECT_EQ(t.W().lblLevel.Caption(), "Level: " + std::to_string(c.level));
            EXPECT_EQ(t.W().lblCreditNum.Caption(),
                      "Credits: " + std::to_string(c.level - 4) + " / 3 / " + std::to_string(c.level - 1));
        }
        const auto& d = t.t_.platform.dialogs;
        ASSERT_GE(d.size(), 1u);
        EXPECT_EQ(d[0].text, "What is the character's experience total?");
        EXPECT_EQ(d[0].title, "Set XP");
        EXPECT_EQ(d[0].defaultText, "0");
    }
}

TEST(CharLevel, TotalsBeyond32BitsChangeNothing) {
    // Nearly all the XP range spent on skills: lowering the total would wrap.
    LevelWindow t(50);
    // Just 1,000 above the smallest 32-bit value. Going from level 50 to 1 takes 1,225,000 off the
    // total and would take the same off this figure, past the limit.
    t.W().Player.AvailXP = INT32_MIN + 1000;
    const Player before = t.P();
    t.Ask("cmdSetLvl", "1", MsgAnswer::Yes);
    // The change is refused as a whole: neither level nor total may move when the available figure
    // does not fit.
    EXPECT_EQ(t.P(), before);
    EXPECT_EQ(t.W().lblInfo.Caption(), "That level would take an XP figure out of range, so the level was not changed");
    // The same limit through the other command: a total of 5 would take off 1,224,995. The
    // question is still asked and answered before the refusal.
    t.Ask("cmdSetXP", "5", MsgAnswer::Yes);
    EXPECT_EQ(t.P(), before);
    EXPECT_EQ(t.W().lblInfo.Caption(), "Bad input");

    // A threshold that is no 32-bit figure (a database from outside).
    auto xp = MakeXPTable(DefaultXPFigure, DefaultThreshold);
    // Row 5 holds the threshold of level 7, since the first row belongs to level 2. 5e9 is above
    // the 32-bit maximum of 2,147,483,647, so it cannot become a total.
    xp->rows[5][12] = Value::Number(5e9);
    LevelWindow u(5, xp);
    const Player start = u.P();
    u.t_.Click("cmdLvlPM", 1);   // level 10 reads row 8, fine
    EXPECT_EQ(u.P().Level, 10);
    u.Ask("cmdSetLvl", "7", MsgAnswer::Yes);   // level 7 reads row 5
    EXPECT_EQ(u.P().Level, 10);
    EXPECT_EQ(u.W().lblInfo.Caption(), "That level would take an XP figure out of range, so the level was not changed");
    // By the default thresholds 30,000 would be level 8, which starts at 28,000. No confirmation
    // is queued although that is below level 10, because the search fails before the question
    // comes up.
    u.Ask("cmdSetXP", "30000", {});   // the search reads row 5 on its way
    EXPECT_EQ(u.W().lblInfo.Caption(), "Bad input");
    EXPECT_EQ(u.P().Level, 10);
    // The bad figure is reported in the status line and the window keeps running.
    EXPECT_FALSE(u.W().Ended());
    (void)start;
}

TEST(CharLevel, WithASkillSelectedTheRefreshWritesTheStatus) {
    LevelWindow t(10);
    PlannerWindow& w = t.W();
    // Builds the minimum for a selection by hand: a visible button whose tag is the skill id and a
    // name under the button's index.
    Control& b = w.LoadControl(w.cmdSkill, 1);
    b.SetTag("30");
    b.SetVisible(true);
    // The button has index 1, so its name sits at position 1 behind an empty first entry.
    w.SkillNames = {"", "Skill 30"};
    w.SkillCount = 1;
    w.CurTree = 4;
    int16_t one = 1;
    w.cmdSkill_Click(one);
    t.t_.Click("cmdLvlPM", 0);
    // The level did change, but refreshing the selected skill writes the status line afterwards
    // and replaces the "Level raised" text.
    EXPECT_EQ(w.lblInfo.Caption(), "Skill 30 selected");
    t.Ask("cmdSetLvl", "20");
    EXPECT_EQ(w.lblInfo.Caption(), "Skill 30 selected");
    // Set XP does not refresh: its own text stays.
    t.Ask("cmdSetXP", "300000");
    // 24 * 25 * 500 = 300,000 is exactly the threshold of level 25.
    EXPECT_EQ(w.lblInfo.Caption(), "XP set at 300,000 (Character is now level 25)");
}

}  // namespace
}  // namespace brevik::testing
