#include "qt_planner.h"

#include <clocale>

#include <QApplication>

#include "planner_window.h"
#include "qt_canvas.h"
#include "qt_common.h"
#include "qt_platform.h"
#include "qt_window_view.h"

namespace brevik::qt {

int RunPlanner(int argc, char** argv, DatabaseOpener openDatabase, StartupMark mark) {
    auto step = [mark](const char* name) {
        if (mark) mark(name);
    };
    QApplication app(argc, argv);
    step("2-application");
    // libmdb reads doubles with the C library: it needs "." whatever the user's locale,
    // and QApplication has just set the locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setApplicationName(QString::fromLatin1(kSettingsApp));
    QApplication::setWindowIcon(WindowIcon());
    // The window decides when the program ends (its unload handler, or Exit).
    QApplication::setQuitOnLastWindowClosed(false);
    step("3-style-icon");

    QtPlatform platform;
    QtCanvas canvas(WindowFont());
    step("4-canvas");
    PlannerWindow window(platform, canvas, std::move(openDatabase));
    step("5-model");
    QtWindowView view(window, canvas);
    platform.SetView(&view);
    step("6-view");

    if (!window.Start()) return window.ExitStatus();
    step("7-start");
    view.ShowCentred();
    step("8-shown");
    const int status = QApplication::exec();
    return window.Ended() ? window.ExitStatus() : status;
}

}  // namespace brevik::qt
