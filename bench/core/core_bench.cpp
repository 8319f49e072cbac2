// The skill panel's main road in the window model, on the sample database:
//
//   RecordMoveFloor  a move of the "Skills" record set, which rewrites the nine bound boxes
//   Selection        cmdSkill_Click, alternating a trained and an untrained skill
//   TrainUntrain     cmdTrain_Click then cmdUntrain_Click (two actions a round)
//   LevelStep        "+1" and "-1" in turn on a skill at level 24/25
//   LevelStepTens    the same at 19/20, where the step passes a bonus level to a dependent skill
//
// At the end it prints each time and its ratio to the floor (goal: each action under 50 us).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>

#include "handlers.h"
#include "median_reporter.h"
#include "null_canvas.h"
#include "test_window.h"

namespace {

using namespace brevik;
using namespace brevik::testing;


// A level-50 Human on the Melee Base tree of the sample database.
// Buttons: 1 Stone Charge, 3 Bold Roar, 6 Low Rush (needs Bold Roar).
struct Model {
    Model() : platform(folder.path()), window((UsePrivatePictureRegistry(), platform), canvas, JetOpener()) {
        std::filesystem::copy_file(SampleDatabasePath(), folder.File("Data.mdb"));
        if (!window.Start()) throw std::runtime_error("the window did not start");
        platform.AnswerInput("Bench");
        Click("mnuHuman");
        platform.AnswerInput("50");
        Click("cmdSetLvl");
        Click("mnuMeleeBase");
    }
    void Click(const std::string& name, int16_t index = -1) { RunClickHandler(window, name, index); }
    void Select(int16_t button) { Click("cmdSkill", button); }
    // Trains the skill of the button and raises it by `levels` - 1 levels.
    void TrainAt(int16_t button, int levels) {
        Select(button);
        Click("cmdTrain");
        for (int i = 1; i < levels; ++i) Click("cmdSkillPM", 0);
    }

    TempFolder folder;
    ScriptedPlatform platform;
    bench::NullCanvas canvas;
    PlannerWindow window;
};

void RecordMoveFloor(benchmark::State& state) {
    Model m;
    int32_t records[2] = {95, 97};
    int k = 0;
    for (auto _ : state) {
        m.window.MoveSkills(records[k ^= 1]);
        benchmark::DoNotOptimize(m.window.txtInfo(2).Text().data());
    }
}
BENCHMARK(RecordMoveFloor);

void Selection(benchmark::State& state) {
    Model m;
    m.TrainAt(3, 20);
    int16_t buttons[2] = {3, 4};
    int k = 0;
    for (auto _ : state) m.Select(buttons[k ^= 1]);
}
BENCHMARK(Selection);

void TrainUntrain(benchmark::State& state) {
    Model m;
    m.Select(1);
    for (auto _ : state) {
        m.Click("cmdTrain");
        m.Click("cmdUntrain");
    }
    if (m.window.Player.TrainedSkills[1].SkillID != 0) state.SkipWithError("the skill stayed trained");
}
BENCHMARK(TrainUntrain);

void Steps(benchmark::State& state, int from) {
    Model m;
    m.TrainAt(3, from);   // Bold Roar
    m.TrainAt(6, 1);      // Low Rush, which names it
    m.Select(3);
    int16_t buttons[2] = {0, 4};
    int k = 0;
    for (auto _ : state) m.Click("cmdSkillPM", buttons[k ^= 1]);
    if (m.window.Player.TrainedSkills[1].SkillLevel < from - 1) state.SkipWithError("the steps went astray");
}
void LevelStep(benchmark::State& state) { Steps(state, 25); }
void LevelStepTens(benchmark::State& state) { Steps(state, 20); }
BENCHMARK(LevelStep);
BENCHMARK(LevelStepTens);


}  // namespace

int main(int argc, char** argv) {
    SetThousandsSeparator(",");
    benchmark::Initialize(&argc, argv);
    brevik::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto t = reporter.Times();
    const double floor = t.count("RecordMoveFloor") ? t["RecordMoveFloor"] : 0;
    std::printf("\n");
    const std::pair<const char*, double> actions[] = {
        {"Selection", 1}, {"TrainUntrain", 2}, {"LevelStep", 1}, {"LevelStepTens", 1}};
    for (const auto& [name, perRound] : actions) {
        if (!t.count(name)) continue;
        const double us = t[name] / perRound / 1000;
        std::printf("%-14s %7.2f us an action%s (goal < 50 us)", name, us, us < 50 ? "" : " OVER");
        if (floor > 0) std::printf(", %.1fx the record-move floor of %.2f us", t[name] / perRound / floor, floor / 1000);
        std::printf("\n");
    }
    return 0;
}
