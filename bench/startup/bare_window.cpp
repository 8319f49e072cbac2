// The floor of the start-up benchmark: the least a Qt program with the
// planner's frame must do, a main window with a menu bar over a client area
// of the planner's size, in the same style, and nothing else.
#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    auto* client = new QWidget;
    client->setFixedSize(489, 616);
    window.setCentralWidget(client);
    // One menu, so that the bar has its usual height.
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    QObject::connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, &app, &QApplication::quit);

    window.show();
    return QApplication::exec();
}
