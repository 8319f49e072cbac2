// A long random run of the player's actions on the sample database: the XP
// account always balances, every slot's XPSpent is the cumulative XP of its
// level, and nothing fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "handlers.h"
#include "test_window.h"

namespace brevik::testing {
namespace {

// Answers every box at random, from answers a player might give.
class RandomPlayer : public ScriptedPlatform {
public:
    // The generator is shared with the test by reference, so a single seed fixes the answers as
    // well as the clicks. It has to outlive the player.
    RandomPlayer(std::string folder, std::mt19937& rng) : ScriptedPlatform(std::move(folder)), rng_(rng) {}

    // A box that reports trouble is noted in failures instead of ending the run here; the test
    // looks there after each action. The answer is drawn only from the buttons that the box
    // offers.
    MsgAnswer MessageBox(const MessageBoxRequest& r) override {
        if (r.icon == MsgIcon::Critical || r.text.rfind("Unexpected error", 0) == 0) failures.push_back(r.text);
        switch (r.buttons) {
        case MsgButtons::OK: return MsgAnswer::OK;
        case MsgButtons::OKCancel: return Pick({MsgAnswer::OK, MsgAnswer::Cancel});
        case MsgButtons::YesNo: return Pick({MsgAnswer::Yes, MsgAnswer::No});
        case MsgButtons::YesNoCancel: return Pick({MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel});
        }
        return MsgAnswer::OK;
    }

    // The title tells which question is asked. About one numeric answer in three comes from a list
    // of awkward texts, such as empty, fractional or far too large ones; the others are whole
    // numbers. A custom level is drawn from 0 to 59 and so can also lie above 50, the highest
    // level the test allows a character.
    std::string InputBox(const InputBoxRequest& r) override {
        if (r.title == "Set Level") {
            if (Chance(3)) return Pick<std::string>({"-20", "51", "0", "", "abc", "99999", "12.5", "-32768"});
            return std::to_string(1 + Below(50));
        }
        if (r.title == "Set XP") {
            if (Chance(3)) return Pick<std::string>({"0.5", "1.5", "", "abc", "12,345", "99999999999", "-2147483648"});
            return std::to_string(static_cast<int64_t>(Below(200000)) * static_cast<int64_t>(1 + Below(1000)));
        }
        if (r.title.rfind("Custom Level", 0) == 0) {
            if (Chance(3)) return Pick<std::string>({"-7", "7", "80", "0", "", "abc", "99999", "2.5"});
            return std::to_string(Below(60));
        }
        return "Tester";
    }

    // The Save dialog is cancelled, so the run writes no file.
    std::string ShowSave(const FileDialogRequest&) override { return {}; }
    std::string ShowOpen(const FileDialogRequest&) override { return {}; }

    std::vector<std::string> failures;

    // n must not be 0. mt19937 gives the same numbers with every standard library, and a plain
    // remainder keeps it so, which std::uniform_int_distribution does not promise.
    uint32_t Below(uint32_t n) { return rng_() % n; }
    bool Chance(uint32_t oneIn) { return Below(oneIn) == 0; }
    template <typename T>
    T Pick(std::initializer_list<T> items) { return *(items.begin() + Below(static_cast<uint32_t>(items.size()))); }

private:
    std::mt19937& rng_;
};

// A click the run may try. An index of -1 means that the control is found by its name alone. A
// weight of 4 makes the action four times as likely to be drawn as a weight of 1.
struct Action {
    std::string name;
    int16_t index = -1;
    int weight = 1;
};

TEST(XPAccounting, BalancesThroughALongRandomRun) {
    constexpr uint32_t kSeed = 20240611;
    constexpr int kActions = 40000;   // attempts; the unclickable ones are skipped
    std::mt19937 rng(kSeed);

    TempFolder folder;
    // The run works on a copy, so the sample database itself is not touched.
    std::filesystem::copy_file(SampleDatabasePath(), folder.File("Data.mdb"));
    UsePrivatePictureRegistry();
    RandomPlayer player(folder.path(), rng);
    RecordingCanvas canvas;
    PlannerWindow w(player, canvas, JetOpener());
    ASSERT_TRUE(w.Start());

    // A second, independent view of the tables to check the slots against.
    OpenedDatabase db = JetOpener()(folder.File("Data.mdb"));
    ASSERT_TRUE(db.skills && db.xptrees) << db.error;
    // Gives the XP that a slot should show for its level. The skill's ID is its record position,
    // and field 9 of that record names the XP tree, whose column comes from the window's own
    // ColumnForXPTree. Row 0 belongs to level 2, so level 5 is read from row 3. Level 1 costs
    // nothing and has no row, hence the return before the position is set.
    const auto cumulative = [&](int16_t skill, int16_t level) -> int64_t {
        db.skills->SetAbsolutePosition(skill);
        const Value& tree = db.skills->Field(9);
        const int16_t col = w.ColumnForXPTree(tree.IsNumber() ? static_cast<int32_t>(tree.number()) : 0);
        if (col == 0 || level < 2) return 0;
        db.xptrees->SetAbsolutePosition(level - 2);
        return static_cast<int64_t>(db.xptrees->Field(col).number());
    };

    const std::vector<std::string> races = {"mnuHuman", "mnuLugian", "mnuTumerok"};
    const std::vector<std::string> trees = {"mnuMagicBase", "mnuMagicSpec1", "mnuMagicSpec2", "mnuMeleeBase",
                                            "mnuMeleeSpec1", "mnuMeleeSpec2", "mnuMissileBase", "mnuMissileSpec1",
                                            "mnuMissileSpec2", "mnuSpecial"};
    // The names in angle brackets stand for a group and are replaced by a real menu name once
    // drawn. The index 0 of cmdSkill is replaced as well, by the number of a skill button.
    std::vector<Action> actions = {
        {"<race>", -1, 1}, {"<tree>", -1, 4},
        {"cmdLvlPM", 0, 2}, {"cmdLvlPM", 1, 2}, {"cmdLvlPM", 2, 2},
        {"cmdSetLvl", -1, 3}, {"cmdSetXP", -1, 3},
        {"cmdSkill", 0, 16}, {"cmdTrain", -1, 10}, {"cmdUntrain", -1, 4},
    };
    for (int16_t i = 0; i <= 7; ++i) actions.push_back({"cmdSkillPM", i, 4});
    int totalWeight = 0;
    for (const Action& a : actions) totalWeight += a.weight;

    std::map<std::string, int> ran;
    std::deque<std::string> trail;
    for (int n = 0; n < kActions; ++n) {
        // A weighted choice among the actions, made only when the player could click it.
        int pick = static_cast<int>(player.Below(static_cast<uint32_t>(totalWeight)));
        Action a = actions.front();
        // Takes off one weight after another until the draw falls below 0. The weights add up to
        // 79; a draw of 7 goes to 6, 2, 0 and -2 and so picks cmdLvlPM with index 1. The draw is
        // below the total, so some action is always found.
        for (const Action& candidate : actions) {
            if ((pick -= candidate.weight) < 0) { a = candidate; break; }
        }
        if (a.name == "<race>") a.name = races[player.Below(3)];
        if (a.name == "<tree>") a.name = trees[player.Below(10)];
        if (a.name == "cmdSkill") {
            // Without skill buttons there is no index to draw, and Below(0) would divide by zero.
            if (w.SkillCount == 0) continue;
            // Half the time a skill that is trained already, so that its level steps get their turn.
            std::vector<int16_t> trained;
            // Skill buttons count from 1 and carry the skill's ID as text in their tag, which is
            // how a button is matched to a slot.
            for (int16_t i = 1; i <= w.SkillCount; ++i) {
                for (const TrainedSkill& slot : w.Player.TrainedSkills) {
                    if (slot.SkillID != 0 && std::to_string(slot.SkillID) == w.cmdSkill(i).Tag()) trained.push_back(i);
                }
            }
            if (!trained.empty() && player.Chance(2)) {
                a.index = trained[player.Below(static_cast<uint32_t>(trained.size()))];
            } else {
                a.index = static_cast<int16_t>(1 + player.Below(static_cast<uint32_t>(w.SkillCount)));
            }
        }
        Control* c = nullptr;
        if (a.name == "cmdSkill") c = &w.cmdSkill(a.index);
        else if (a.name == "cmdSkillPM") c = &w.cmdSkillPM(a.index);
        else if (a.name == "cmdLvlPM") c = &w.cmdLvlPM(a.index);
        else {
            for (Control* k : w.AllControls()) {
                if (k->Name() == a.name) c = k;
            }
        }
        ASSERT_NE(c, nullptr) << a.name;
        if (!IsClickable(w, *c)) continue;

        const std::string label = a.index >= 0 ? a.name + "(" + std::to_string(a.index) + ")" : a.name;
        // Noted before the click, so that an action that fails is the last one in the trace.
        trail.push_back(label);
        if (trail.size() > 12) trail.pop_front();
        std::string context;
        for (const std::string& t : trail) context += t + " ";
        SCOPED_TRACE("action " + std::to_string(n) + ", the last ones: " + context);

        ASSERT_TRUE(RunClickHandler(w, a.name, a.index));
        ++ran[a.name];

        ASSERT_FALSE(w.Ended());
        ASSERT_TRUE(player.failures.empty()) << player.failures.front();
        const Player& p = w.Player;
        if (p.Level == 0) continue;   // no character yet
        ASSERT_GE(p.Level, 1);
        ASSERT_LE(p.Level, 50);
        int64_t spent = 0;
        for (int16_t s = 0; s < kSlotCount; ++s) {
            const TrainedSkill& slot = p.TrainedSkills[static_cast<size_t>(s)];
            // Slots without a skill are added too, so XP left behind in one of them shows up as an
            // imbalance below.
            spent += slot.XPSpent;
            if (slot.SkillID != 0) {
                ASSERT_EQ(slot.XPSpent, cumulative(slot.SkillID, slot.SkillLevel)) << "slot " << s;
            }
        }
        // What has not been spent must still be available. The sum is made in 64 bits, so that it
        // cannot overflow before it is compared.
        ASSERT_EQ(int64_t{p.AvailXP} + spent, int64_t{p.TotalXP});
    }

    std::string counts;
    for (const auto& [name, times] : ran) counts += name + " " + std::to_string(times) + ", ";
    SCOPED_TRACE("actions run: " + counts);
    RecordProperty("actions", counts);
    // The run must have exercised the paths it is about.
    EXPECT_GT(ran["cmdSkillPM"], 300);
    EXPECT_GT(ran["cmdTrain"], 100);
    EXPECT_GT(ran["cmdUntrain"], 20);
    EXPECT_GT(ran["cmdSetLvl"] + ran["cmdLvlPM"], 200);
    EXPECT_GT(ran["cmdSetXP"], 100);
}

}  // namespace
}  // namespace brevik::testing
