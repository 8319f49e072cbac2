// The Qt platform: boxes answered by pressing their buttons, file-dialog
// filters, the per-user setting, the program folder and version, the end.
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "qt_platform.h"

namespace brevik::qt {
namespace {

// Acts on the next modal dialog as soon as it shows (the box's own event loop runs it).
void OnNextDialog(std::function<void(QWidget*)> act) {
    // The timer has no parent, so the callback below has to free it. It polls because no dialog
    // exists yet when this function returns: ticks that find no active modal widget do nothing and
    // wait for the next one.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // Both captures are copies, since the function's own variables are gone by the time the timer
    // fires.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            // Stopped before acting, so that a further tick cannot act a second time while act()
            // runs. The timer goes through deleteLater() because this code runs inside its own
            // signal.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// Positions among the buttons the box really has, not fixed buttons: Second is Cancel for OKCancel
// but No for YesNo. Close shuts the box without pressing a button.
enum class Press { First, Second, Third, Close };

// One box and its outcome. defaultButton counts from 1 in the box's own order, so 2 on YesNo
// expects No as the default and 3 on YesNoCancel expects Cancel.
struct BoxCase {
    MsgButtons buttons;
    MsgIcon icon;
    int defaultButton;
    Press press;
    MsgAnswer expected;
    QMessageBox::StandardButton expectedDefault;
};

TEST(QtPlatform, MessageBoxAnswersWithTheButtonPressed) {
    // Closing a box answers OK where OK is the sole button, and Cancel where there is a Cancel
    // button, even if Yes is the default as in the last row.
    const BoxCase cases[] = {
        {MsgButtons::OK, MsgIcon::None, 1, Press::First, MsgAnswer::OK, QMessageBox::Ok},
        {MsgButtons::OK, MsgIcon::Critical, 1, Press::Close, MsgAnswer::OK, QMessageBox::Ok},
        {MsgButtons::OKCancel, MsgIcon::None, 1, Press::Second, MsgAnswer::Cancel, QMessageBox::Ok},
        {MsgButtons::OKCancel, MsgIcon::None, 2, Press::Close, MsgAnswer::Cancel, QMessageBox::Cancel},
        {MsgButtons::YesNo, MsgIcon::None, 2, Press::First, MsgAnswer::Yes, QMessageBox::No},
        {MsgButtons::YesNo, MsgIcon::None, 1, Press::Second, MsgAnswer::No, QMessageBox::Yes},
        {MsgButtons::YesNoCancel, MsgIcon::None, 1, Press::Second, MsgAnswer::No, QMessageBox::Yes},
        {MsgButtons::YesNoCancel, MsgIcon::None, 3, Press::Third, MsgAnswer::Cancel, QMessageBox::Cancel},
        {MsgButtons::YesNoCancel, MsgIcon::None, 1, Press::Close, MsgAnswer::Cancel, QMessageBox::Yes},
    };
    QtPlatform platform;
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << int(c.buttons) << ", press " << int(c.press));
        // Armed before the call, because MessageBox returns only once the box is answered. For the
        // same reason the captured references are still valid when the lambda runs.
        OnNextDialog([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Zeth Brevik"));
            // The prompt goes in with "\r\n" line ends and is expected with "\n"; the tags must
            // come through as plain characters of the text.
            EXPECT_EQ(box->text(), QStringLiteral("Do you want to save changes?\n\n<b>Really</b>"));
            EXPECT_EQ(box->icon(), c.icon == MsgIcon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon);
            EXPECT_EQ(box->standardButton(box->defaultButton()), c.expectedDefault);
            // Buttons in the platform's order: OK, Cancel / Yes, No, Cancel.
            std::vector<QMessageBox::StandardButton> order;
            // button() gives null for a button the box lacks, so probing this list leaves the
            // present ones in order: YesNoCancel gives Yes, No, Cancel, and Second presses No.
            for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
                if (box->button(b)) order.push_back(b);
            }
            switch (c.press) {
            case Press::Close: box->close(); break;
            case Press::First: box->button(order.at(0))->click(); break;
            case Press::Second: box->button(order.at(1))->click(); break;
            case Press::Third: box->button(order.at(2))->click(); break;
            }
        });
        const MsgAnswer answer = platform.MessageBox(
            {"Do you want to save changes?\r\n\r\n<b>Really</b>", "Zeth Brevik", c.buttons, c.icon, c.defaultButton});
        EXPECT_EQ(answer, c.expected);
    }
}

TEST(QtPlatform, InputBoxGivesTheTextOrNothingOnCancel) {
    QtPlatform platform;
    struct Case {
        const char* typed;   // nullptr: Cancel
        // Tested before typed, so a closed dialog ignores the text.
        bool close;
        std::string expected;
    };
    for (const Case& c : {Case{"Ada Quill", false, "Ada Quill"}, Case{nullptr, false, ""}, Case{nullptr, true, ""}}) {
        OnNextDialog([&](QWidget* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->windowTitle(), QStringLiteral("Set Character Name"));
            EXPECT_EQ(input->labelText(), QStringLiteral("What is the name of this character?"));
            // The default text has to be in the field before anything is typed; setText() below
            // then replaces it whole.
            EXPECT_EQ(input->findChild<QLineEdit*>()->text(), QStringLiteral("Old name"));
            auto* buttons = input->findChild<QDialogButtonBox*>();
            if (c.close) {
                input->close();
            } else if (c.typed) {
                input->findChild<QLineEdit*>()->setText(QString::fromUtf8(c.typed));
                buttons->button(QDialogButtonBox::Ok)->click();
            } else {
                buttons->button(QDialogButtonBox::Cancel)->click();
            }
        });
        EXPECT_EQ(platform.InputBox({"What is the name of this character?", "Set Character Name", "Old name"}),
                  c.expected);
    }
}

TEST(QtPlatform, DialogFiltersInQtForm) {
    // Captions and patterns alternate between the bars. Each pair becomes "caption (patterns)",
    // pairs are joined with ";;", and a semicolon between patterns turns into a space.
    const std::pair<std::string, QString> cases[] = {
        {"Character|*.chr", QStringLiteral("Character (*.chr)")},
        {"Character|*.chr|All files|*.*", QStringLiteral("Character (*.chr);;All files (*.*)")},
        {"Texts|*.txt;*.log", QStringLiteral("Texts (*.txt *.log)")},
        {"", QString()},
    };
    for (const auto& [filter, expected] : cases) EXPECT_EQ(QtPlatform::DialogFilter(filter), expected) << filter;
}

TEST(QtPlatform, FileDialogsStartInTheFolderWithTheNameAndFilter) {
    QtPlatform platform;
    const QString folder = QDir::tempPath();
    OnNextDialog([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->windowTitle(), QStringLiteral("Save Character"));
        EXPECT_EQ(files->nameFilters(), QStringList{QStringLiteral("Character (*.chr)")});
        // Both sides go through QDir, so a difference in spelling such as a trailing slash does
        // not count.
        EXPECT_EQ(files->directory().absolutePath(), QDir(folder).absolutePath());
        EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(files, "accept");   // takes the proposed name
    });
    EXPECT_EQ(platform.ShowSave({"Save Character", "Character|*.chr", folder.toStdString(), "Ada.chr"}),
              QDir(folder).filePath(QStringLiteral("Ada.chr")).toStdString());

    OnNextDialog([](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptOpen);
        // A rejected dialog has to come back as an empty path.
        files->reject();
    });
    EXPECT_EQ(platform.ShowOpen({"Open Character", "Character|*.chr", folder.toStdString(), ""}), "");
}

TEST(QtPlatform, SettingLivesInTheUsersIniFile) {
    QtPlatform platform;
    // Holds only while no earlier run has left a value behind, which is why the file is removed at
    // the end.
    EXPECT_EQ(platform.GetSetting("Version", "DBVersion"), std::nullopt);
    platform.SaveSetting("Version", "DBVersion", "1.05");
    EXPECT_EQ(platform.GetSetting("Version", "DBVersion"), "1.05");

    // Read as plain text while the platform object is still alive, so the value must already be on
    // disk and not just held in memory.
    QFile ini(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/ZethBrevik/ZethBrevik.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[Version]")));
    EXPECT_TRUE(text.contains(QStringLiteral("DBVersion=1.05")));
    ini.close();
    ini.remove();
}

TEST(QtPlatform, ProgramFolderAndVersion) {
    QtPlatform platform;
    unsetenv("BREVIK_PROGRAM_DIR");
    EXPECT_EQ(platform.ProgramFolder(), QCoreApplication::applicationDirPath().toStdString());
    // The same object has just answered with the application's folder, so the variable must be
    // read at each call. The trailing slash is dropped from the result.
    setenv("BREVIK_PROGRAM_DIR", "/opt/brevik/share/", 1);
    EXPECT_EQ(platform.ProgramFolder(), "/opt/brevik/share");
    unsetenv("BREVIK_PROGRAM_DIR");
    EXPECT_EQ(platform.AppMajor(), 1);
    EXPECT_EQ(platform.AppMinor(), 2);
}

TEST(QtPlatform, EndProgramLeavesTheEventLoopWithTheStatus) {
    QtPlatform platform;
    // A zero timer fires once exec() runs the loop; called directly here, EndProgram would have no
    // running loop to leave.
    QTimer::singleShot(0, [&] { platform.EndProgram(3); });
    EXPECT_EQ(QApplication::exec(), 3);
}

}  // namespace
}  // namespace brevik::qt
