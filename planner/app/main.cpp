// The planner program: one window, shown once the window model has loaded.
#include <clocale>
#include <memory>

#include <QApplication>

#include "jet_database.h"
#include "planner_window.h"
#include "qt_canvas.h"
#include "qt_common.h"
#include "qt_platform.h"
#include "qt_window_view.h"

namespace {

// Data.mdb read whole through the Jet reader.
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
    QApplication app(argc, argv);
    // libmdb reads doubles with the C library: it needs "." whatever the user's locale,
    // and QApplication has just set the locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setApplicationName(QString::fromLatin1(brevik::kSettingsApp));
    QApplication::setWindowIcon(brevik::qt::WindowIcon());
    // The window decides when the program ends (its unload handler, or Exit).
    QApplication::setQuitOnLastWindowClosed(false);

    brevik::qt::QtPlatform platform;
    brevik::qt::QtCanvas canvas(brevik::qt::WindowFont());
    brevik::PlannerWindow window(platform, canvas, &OpenSkillsDatabase);
    brevik::qt::QtWindowView view(window, canvas);
    platform.SetView(&view);

    if (!window.Start()) return window.ExitStatus();
    view.ShowCentred();
    const int status = QApplication::exec();
    return window.Ended() ? window.ExitStatus() : status;
}
