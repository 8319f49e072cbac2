// The planner window on real Qt widgets (offscreen platform), against the same
// model actions with no view, side by side in one run:
//
//   TreeShownView        mnuMagicBase on a Human: the Human Magic Base tree (21 buttons with pictures)
//                        laid out again, the old buttons deleted, the window painted
//   TreeShownModel       the same handler with no view and a canvas that draws nothing (the floor)
//   SelectionView        cmdSkill_Click on that tree, a trained and an untrained skill in turn,
//                        with the panel's widgets updated and the window painted
//   SelectionModel       the same clicks with no view (the floor)
//
// "Painted" is what the event loop does once a handler returns: the deferred deletes, then the
// update request that paints the changed widgets into the backing store and flushes it.
// At the end it prints each time with its floor and the ratio (goals: a tree under 2 ms, a
// selection under 1 ms).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QTest>

#include "handlers.h"
#include "number_format.h"
#include "qt_canvas.h"
#include "qt_common.h"
#include "qt_window_view.h"
#include "median_reporter.h"
#include "null_canvas.h"
#include "test_window.h"
#include "view_platform.h"

namespace {

using namespace brevik;
using namespace brevik::testing;


// Paint events delivered anywhere in the application: each timed round must paint.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// What the event loop does after a handler: deferred deletes, then the paint.
void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A level-50 Human on the Human Magic Base tree, with its first skill trained to level 20.
// The view, when there is one, is shown and painted before anything is timed.
class Planner {
public:
    explicit Planner(bool withView)
        : platform_(folder_.path()),
          qtCanvas_(qt::WindowFont()),
          window_((UsePrivatePictureRegistry(), platform_), withView ? static_cast<Canvas&>(qtCanvas_) : nullCanvas_,
                  JetOpener()) {
        std::filesystem::copy_file(SampleDatabasePath(), folder_.File("Data.mdb"));
        if (withView) {
            view_ = std::make_unique<qt::QtWindowView>(window_, qtCanvas_);
            platform_.view = view_.get();
        }
        if (!window_.Start()) throw std::runtime_error("the window did not start");
        if (view_) {
            view_->ShowCentred();
            if (!QTest::qWaitForWindowExposed(view_.get())) throw std::runtime_error("the window was not shown");
        }
        platform_.AnswerInput("Bench");
        Click("mnuHuman");
        platform_.AnswerInput("50");
        Click("cmdSetLvl");
        Click("mnuMagicBase");
        Select(kTrained);
        Click("cmdTrain");
        for (int i = 1; i < 20; ++i) Click("cmdSkillPM", 0);
        Settle();
    }
    ~Planner() {
        if (view_) {
            platform_.view = nullptr;
            view_.reset();
            Settle();
        }
    }

    void Click(const std::string& name, int16_t index = -1) {
        if (!RunClickHandler(window_, name, index)) throw std::invalid_argument("no handler for " + name);
    }
    void Select(int16_t button) { Click("cmdSkill", button); }

    // Empty when the tree is shown as it should be: 21 buttons, each with its picture and,
    // with a view, a widget.
    std::string TreeProblem() {
        if (window_.SkillCount != 21) return "the tree has " + std::to_string(window_.SkillCount) + " buttons, not 21";
        for (int16_t i = 1; i <= window_.SkillCount; ++i) {
            const Control& b = window_.cmdSkill(i);
            if (!b.Picture()) return "button " + std::to_string(i) + " has no picture";
            if (view_ && !view_->WidgetFor(b)) return "button " + std::to_string(i) + " has no widget";
        }
        if (window_.Player.TrainedSkills[1].SkillID == 0) return "the first skill was not trained";
        return {};
    }
    bool HasView() const { return view_ != nullptr; }

    static constexpr int16_t kTrained = 1;
    static constexpr int16_t kUntrained = 2;

private:
    TempFolder folder_;
    ViewPlatform platform_;
    bench::NullCanvas nullCanvas_;
    qt::QtCanvas qtCanvas_;
    PlannerWindow window_;
    std::unique_ptr<qt::QtWindowView> view_;
};

void CheckPainted(benchmark::State& state, const PaintCounter& counter, bool withView) {
    if (withView && state.iterations() > 0 && counter.paints < static_cast<long>(state.iterations()))
        state.SkipWithError("a round painted nothing");
    state.counters["paints"] = benchmark::Counter(static_cast<double>(counter.paints), benchmark::Counter::kAvgIterations);
}

void TreeShown(benchmark::State& state, bool withView) {
    Planner p(withView);
    if (const std::string problem = p.TreeProblem(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    PaintCounter counter;
    for (auto _ : state) {
        p.Click("mnuMagicBase");
        if (withView) Settle();
    }
    CheckPainted(state, counter, withView);
    if (const std::string problem = p.TreeProblem(); !problem.empty()) state.SkipWithError(problem.c_str());
}

void Selection(benchmark::State& state, bool withView) {
    Planner p(withView);
    if (const std::string problem = p.TreeProblem(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    PaintCounter counter;
    const int16_t buttons[2] = {Planner::kTrained, Planner::kUntrained};
    int k = 0;
    for (auto _ : state) {
        p.Select(buttons[k ^= 1]);
        if (withView) Settle();
    }
    CheckPainted(state, counter, withView);
}

void TreeShownView(benchmark::State& state) { TreeShown(state, true); }
void TreeShownModel(benchmark::State& state) { TreeShown(state, false); }
void SelectionView(benchmark::State& state) { Selection(state, true); }
void SelectionModel(benchmark::State& state) { Selection(state, false); }
BENCHMARK(TreeShownView)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeShownModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectionView)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectionModel)->Unit(benchmark::kMicrosecond);


// The offscreen platform says on every fixed-size window that it cannot pass size hints on.
QtMessageHandler defaultHandler = nullptr;
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("does not support propagateSizeHints"))) return;
    defaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    // A home of its own: the user's settings and class registry are never touched.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static TempFolder home;
    std::filesystem::create_directories(home.File("config"));
    std::filesystem::create_directories(home.File("data"));
    mkdir(home.File("runtime").c_str(), 0700);
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.File("runtime").c_str(), 1);
    unsetenv("BREVIK_PROGRAM_DIR");
    UsePrivatePictureRegistry();

    defaultHandler = qInstallMessageHandler(QuietHandler);
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setQuitOnLastWindowClosed(false);
    SetThousandsSeparator(",");

    benchmark::Initialize(&argc, argv);
    brevik::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto t = reporter.Times();
    struct Figure {
        const char* name;
        const char* view;
        const char* floor;
        double goalUs;
    };
    const Figure figures[] = {{"tree shown with the view", "TreeShownView", "TreeShownModel", 2000},
                              {"selection with the view", "SelectionView", "SelectionModel", 1000}};
    std::printf("\n");
    for (const Figure& f : figures) {
        if (!t.count(f.view) || !t.count(f.floor)) continue;
        const double us = t[f.view] / 1000, floorUs = t[f.floor] / 1000;
        std::printf("%-26s %8.1f us (goal < %.0f us)%s, floor %.1f us (the model alone), ratio %.1f\n", f.name, us,
                    f.goalUs, us < f.goalUs ? "" : " MISSED", floorUs, us / floorUs);
    }
    return 0;
}
