// The planner's start-up, step by step: the same code as planner/app/main.cpp
// (keep the two alike), built with the same libraries, with a time mark after
// each step written to the probe's file descriptor (BREVIK_SHOWN_PROBE_FD).
// startup_bench --phases runs it beside the real binary and prints how long
// each step takes; the real binary's figures are the ones that count.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <QApplication>

#include <unistd.h>

#include "jet_database.h"
#include "planner_window.h"
#include "qt_canvas.h"
#include "qt_common.h"
#include "qt_platform.h"
#include "qt_window_view.h"

namespace {

void Mark(const char* step) {
    static const int fd = [] {
        const char* v = std::getenv("BREVIK_SHOWN_PROBE_FD");
        return v && *v ? std::atoi(v) : -1;
    }();
    if (fd < 0) return;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%s %lld\n", step,
                                static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0) {
        // The benchmark then shows the step as missing.
    }
}

brevik::OpenedDatabase OpenSkillsDatabase(const std::string& path) {
    brevik::OpenedDatabase out;
    brevik::jet::LoadResult loaded = brevik::jet::LoadSkillsDatabase(path);
    if (!loaded.database) {
        out.error = loaded.error;
        return out;
    }
    out.skills = std::make_unique<brevik::TableRecordSet>(loaded.database->skills);
    out.xptrees = std::make_unique<brevik::TableRecordSet>(loaded.database->xptrees);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Mark("1-main");
    QApplication app(argc, argv);
    Mark("2-application");
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setApplicationName(QString::fromLatin1(brevik::kSettingsApp));
    QApplication::setWindowIcon(brevik::qt::WindowIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    Mark("3-style-icon");

    brevik::qt::QtPlatform platform;
    brevik::qt::QtCanvas canvas(brevik::qt::WindowFont());
    Mark("4-canvas");
    brevik::PlannerWindow window(platform, canvas, &OpenSkillsDatabase);
    Mark("5-model");
    brevik::qt::QtWindowView view(window, canvas);
    platform.SetView(&view);
    Mark("6-view");

    if (!window.Start()) return window.ExitStatus();
    Mark("7-start");
    view.ShowCentred();
    Mark("8-shown");
    const int status = QApplication::exec();
    return window.Ended() ? window.ExitStatus() : status;
}
