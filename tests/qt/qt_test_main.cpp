// The Qt tests run with the offscreen platform and a home of their own: the
// user's settings, data and class registry are never touched.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QString>

#include "test_window.h"

namespace {

QtMessageHandler defaultHandler = nullptr;

// The offscreen platform says on every fixed-size window that it cannot pass
// size hints on; nothing else is kept from the log.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("does not support propagateSizeHints"))) return;
    defaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static brevik::testing::TempFolder home;
    const std::string runtime = home.File("runtime");
    std::filesystem::create_directories(home.File("config"));
    std::filesystem::create_directories(home.File("data"));
    mkdir(runtime.c_str(), 0700);
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("BREVIK_PROGRAM_DIR");
    brevik::testing::UsePrivatePictureRegistry();   // BREVIK_COM_REGISTRY in a folder of its own

    defaultHandler = qInstallMessageHandler(QuietHandler);
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
