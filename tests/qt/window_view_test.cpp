// The planner window on real Qt widgets: the start state, change
// notifications, a shown tree with its pictures and drawing, and the reload.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "handlers.h"
#include "qt_canvas.h"
#include "qt_common.h"
#include "qt_platform.h"
#include "qt_window_view.h"
#include "test_window.h"
#include "view_platform.h"

namespace brevik::qt {
namespace {

using testing::ScriptedPlatform;
using testing::TempFolder;

DatabaseOpener SampleDatabaseIn(const TempFolder& folder) {
    // Each test works on a copy, leaving the sample as it is. copy_file throws if the target
    // exists, so call this once per folder. The opener returned is not given the path; callers
    // point their platform at the same folder.
    std::filesystem::copy_file(testing::SampleDatabasePath(), folder.File("Data.mdb"));
    return testing::JetOpener();
}

// The started window, shown and active.
struct ShownWindow {
    // The checks here are EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow.
    ShownWindow()
        : platform(folder.path()), canvas(WindowFont()), window(platform, canvas, SampleDatabaseIn(folder)),
          view(window, canvas) {
        // Set before Start(), so that an unload or load of the window reaches the view from then
        // on.
        platform.view = &view;
        EXPECT_TRUE(window.Start());
        view.ShowCentred();
        view.activateWindow();
        // The key tests depend on this: Qt's shortcuts answer in the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    // The view is destroyed before the window and the platform, so the pointer is cleared first
    // and no later unload can reach a dead view.
    ~ShownWindow() { platform.view = nullptr; }

    template <class T = QWidget>
    T* Widget(const Control& c) const {
        // Null if the control has no widget or its widget is of another class than T.
        return qobject_cast<T*>(view.WidgetFor(c));
    }
    QAction* Action(const Control& c) const { return view.ActionFor(c); }
    // RGB32 gives each pixel a full alpha byte, so pixels compare directly with QColor::rgb()
    // values.
    QImage Client() const { return view.centralWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The skill-button widgets that show, in any state of deletion.
    int ShownSkillButtons() const {
        int n = 0;
        for (QPushButton* b : view.centralWidget()->findChildren<QPushButton*>()) {
            // Widgets waiting for deletion are still found as children; the visibility test keeps
            // them out of the count.
            if (b->objectName().startsWith(QStringLiteral("cmdSkill(")) && b->isVisible()) ++n;
        }
        return n;
    }

    // The order of these members matters: the platform and the database copy need the folder, the
    // window needs the platform and canvas, and the view needs the window. Destruction runs the
    // other way.
    TempFolder folder;
    testing::ViewPlatform platform;
    QtCanvas canvas;
    PlannerWindow window;
    QtWindowView view;
};

// A caption as it shows: "&" marks the access key and is not shown itself.
QString Shown(const std::string& caption) {
    QString out;
    const QString c = ToQString(caption);
    for (qsizetype i = 0; i < c.size(); ++i) {
        // Skips the mark and keeps what follows, so "&File" gives "File" and "A&&B" gives "A&B". A
        // lone "&" at the very end stays.
        if (c[i] == QLatin1Char('&') && i + 1 < c.size()) ++i;
        out += c[i];
    }
    return out;
}

TEST(QtWindowView, StartsAsDesigned) {
    ShownWindow w;
    QMenuBar* bar = w.view.menuBar();
    QWidget* client = w.view.centralWidget();

    // The frame: caption, icon, the client area under the menu bar, centred.
    EXPECT_EQ(w.view.windowTitle(), QStringLiteral("Brevik"));
    EXPECT_TRUE(w.view.windowIcon().availableSizes().contains(QSize(32, 32)));
    EXPECT_EQ(client->size(), QSize(kClientWidth, kClientHeight));
    EXPECT_EQ(client->mapTo(&w.view, QPoint(0, 0)), QPoint(0, bar->height()));
    EXPECT_EQ(w.view.size(), QSize(kClientWidth, kClientHeight + bar->height()));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(w.view.minimumSize(), w.view.maximumSize());
    const QPoint centre = w.view.screen()->availableGeometry().center();
    // Centring halves whole pixels, so a small rounding difference is allowed, summed over both
    // axes.
    EXPECT_LE((w.view.frameGeometry().center() - centre).manhattanLength(), 2)
        << w.view.frameGeometry().center().x() << "," << w.view.frameGeometry().center().y() << " on "
        << w.view.screen()->availableGeometry().width() << "x" << w.view.screen()->availableGeometry().height();
    EXPECT_EQ(client->palette().color(QPalette::Window), ToQColor(kButtonFace));

    // Every control at its place, in its state, with its caption fitting it.
    for (const Control* c : w.window.DesignedControls()) {
        SCOPED_TRACE(c->Key());
        QWidget* widget = w.view.WidgetFor(*c);
        // These kinds have no widget in the client area, and WidgetFor must say so with null.
        if (c->Kind() == ControlKind::Form || c->Kind() == ControlKind::DataControl ||
            c->Kind() == ControlKind::FileDialog) {
            EXPECT_EQ(widget, nullptr);
            continue;
        }
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), client);
        EXPECT_EQ(widget->isVisible(), c->Visible());
        EXPECT_EQ(widget->isEnabled(), c->Enabled());
        // A line's widget need not match the control's rectangle; the lines are checked by their
        // pixels further down.
        if (c->Kind() != ControlKind::Line) {
            EXPECT_EQ(widget->geometry(), QRect(c->Left(), c->Top(), c->Width(), c->Height()));
        }
        const QFontMetrics metrics(widget->font());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), ToQString(c->Caption()));
            // Measured in a box of the label's width but 1000 high, so that wrapped text can grow
            // downwards and its true height be compared with the label's. Unwrapped text has to
            // fit by its width and ascent.
            const QRect needed = metrics.boundingRect(QRect(0, 0, c->Width(), 1000),
                                                      label->alignment().toInt() | (c->wordWrap ? Qt::TextWordWrap : 0),
                                                      label->text());
            EXPECT_LE(needed.width(), c->Width());
            EXPECT_LE(metrics.ascent(), c->Height());
            if (c->wordWrap) { EXPECT_LE(needed.height(), c->Height()); }
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), ToQString(c->Caption()));
            // Measured without the access-key mark, which takes no room, and with 4 pixels to
            // spare.
            EXPECT_LE(metrics.horizontalAdvance(Shown(c->Caption())) + 4, c->Width());
            EXPECT_EQ(bool(button->focusPolicy() & Qt::TabFocus), c->tabStop);
        }
        if (c->Kind() == ControlKind::TextBox) {
            // A text box may be either class, so one of the two casts is null and the checks below
            // use the other.
            auto* line = qobject_cast<QLineEdit*>(widget);
            auto* edit = qobject_cast<QPlainTextEdit*>(widget);
            ASSERT_TRUE(line || edit);
            EXPECT_TRUE(line ? line->isReadOnly() : edit->isReadOnly());
            EXPECT_FALSE(widget->focusPolicy() & Qt::TabFocus);
            EXPECT_EQ(widget->palette().color(QPalette::Base), ToQColor(kMenuColor));
            EXPECT_EQ(line ? line->text() : edit->toPlainText(), ToQString(c->Text()));
        }
    }
    EXPECT_EQ(w.Widget(w.window.lblInfo)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(w.Widget(w.window.lblSkillInfo)->font().bold());
    EXPECT_EQ(w.Widget<QLabel>(w.window.lblLevel)->toolTip(), QStringLiteral("Player's Level"));
    EXPECT_EQ(w.Widget<QLineEdit>(w.window.txtInfo(2))->text(), QStringLiteral("None"));   // record 0

    // The separator lines: 3 pixels wide in the window-text colour.
    const QImage shot = w.Client();
    const QRgb ink = ToQColor(kWindowText).rgb();
    // Three inked columns with a different colour at 334 and 338 prove the width as well as the
    // place.
    for (int x : {335, 336, 337}) EXPECT_EQ(shot.pixel(x, 300), ink) << "Line2 at x " << x;
    EXPECT_NE(shot.pixel(334, 300), ink);
    EXPECT_NE(shot.pixel(338, 300), ink);
    for (int y : {577, 578, 579}) EXPECT_EQ(shot.pixel(100, y), ink) << "Line4 at y " << y;
    EXPECT_NE(shot.pixel(100, 576), ink);
    EXPECT_NE(shot.pixel(100, 300), ink);
    for (int y : {79, 80, 81}) EXPECT_EQ(shot.pixel(400, y), ink) << "Line5 at y " << y;
    for (int y : {215, 216, 217}) EXPECT_EQ(shot.pixel(400, y), ink) << "Line3 at y " << y;

    // The menu bar mirrors the menu tree: order, captions, separators, shortcuts, sub-menus.
    const std::vector<Control*> items = w.window.MenuItems();
    // Keyed by the parent's name, with "" for the bar itself. Filling it in MenuItems() order
    // makes each list the expected order of that menu.
    std::map<std::string, std::vector<QAction*>> expectedChildren;
    for (const Control* m : items) {
        SCOPED_TRACE(m->Key());
        QAction* a = w.Action(*m);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->isSeparator(), m->separator);
        if (!m->separator) { EXPECT_EQ(a->text(), ToQString(m->Caption())); }
        // An item without a shortcut gives an empty key sequence, which equals that of an action
        // with none.
        EXPECT_EQ(a->shortcut(), QKeySequence(ToQString(m->shortcut)));
        expectedChildren[m->parentMenu].push_back(a);
    }
    // The lists hold pointers, so this proves the same actions in the same order, with nothing
    // extra on the bar.
    EXPECT_EQ(bar->actions(), QList<QAction*>(expectedChildren[""].begin(), expectedChildren[""].end()));
    for (const Control* m : items) {
        const auto& children = expectedChildren[m->Name()];
        QMenu* menu = w.Action(*m)->menu();
        // An item has a sub-menu exactly when some other item names it as its parent.
        EXPECT_EQ(menu != nullptr, !children.empty()) << m->Key();
        if (menu) { EXPECT_EQ(menu->actions(), QList<QAction*>(children.begin(), children.end())) << m->Key(); }
    }
    EXPECT_EQ(w.Action(w.window.mnuOpen)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(w.Action(w.window.mnuMagicSpec2)->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(w.Action(w.window.mnuSpecial)->menu(), nullptr);   // acts when chosen
    ASSERT_NE(w.Action(w.window.mnuPrint)->menu(), nullptr);
    EXPECT_EQ(w.Action(w.window.mnuPrint)->menu()->actions().size(), 2);

    // Only File and Help can be used; Set Char Name is disabled.
    const std::map<std::string, bool> enabled = {{"mnuFile", true},  {"mnuMelee", false}, {"mnuMissile", false},
                                                 {"mnuMagic", false}, {"mnuSpecial", false}, {"mnuHelp", true}};
    for (const Control* m : items) {
        // at() throws for a top-level item missing from the table, so a new menu has to be added
        // there too.
        if (m->parentMenu.empty()) { EXPECT_EQ(w.Action(*m)->isEnabled(), enabled.at(m->Name())) << m->Key(); }
    }
    EXPECT_FALSE(w.Action(w.window.mnuSetCharName)->isEnabled());
    EXPECT_TRUE(w.Action(w.window.mnuOpen)->isEnabled());

    // A disabled menu does not open, and its items' keys do nothing.
    QMenu* melee = w.Action(w.window.mnuMelee)->menu();
    // Actions are not widgets, so the click goes to the bar at the spot where the action is drawn.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w.Action(w.window.mnuMelee)).center());
    EXPECT_FALSE(melee->isVisible());
    // The spy has to be in place before the keys are sent. The loop relies on the function keys
    // having consecutive codes.
    QSignalSpy meleeBase(w.Action(w.window.mnuMeleeBase), &QAction::triggered);
    for (int key = Qt::Key_F1; key <= Qt::Key_F9; ++key) QTest::keyClick(&w.view, Qt::Key(key));
    EXPECT_EQ(meleeBase.count(), 0);
    EXPECT_EQ(w.window.CurTree, 0);
    EXPECT_EQ(w.window.SkillCount, 0);
    EXPECT_TRUE(w.platform.dialogs.empty());
}

TEST(QtWindowView, FollowsTheModelAndPassesClicksOn) {
    ShownWindow w;
    PlannerWindow& m = w.window;

    m.frmBV.SetCaption("Brevik - Ada [*]");
    // Qt treats "[*]" in a window title as a placeholder for its modified mark and leaves it out
    // of the native title. Asking the window handle shows what the user sees; windowTitle() would
    // return the raw text.
    EXPECT_EQ(w.view.windowHandle()->title(), QStringLiteral("Brevik - Ada [*]"));
    m.lblInfo.SetCaption("Viewing the Human Base Melee tree.");
    EXPECT_EQ(w.Widget<QLabel>(m.lblInfo)->text(), QStringLiteral("Viewing the Human Base Melee tree."));
    m.lblXPtoRaise.SetForeColor(kGreen);
    EXPECT_EQ(w.Widget(m.lblXPtoRaise)->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    m.cmdSkillPM(0).SetBackColor(kRed);
    // A button's back colour is looked up under the Button role, whereas a label's text colour is
    // under WindowText.
    EXPECT_EQ(w.Widget(m.cmdSkillPM(0))->palette().color(QPalette::Button), QColor(255, 0, 0));
    m.cmdTrain.SetEnabled(true);
    EXPECT_TRUE(w.Widget(m.cmdTrain)->isEnabled());
    m.shpSelect.SetLeft(61);
    m.shpSelect.SetTop(149);
    m.shpSelect.SetVisible(true);
    // The test moves just the left and top; the 45 by 58 size comes from the design and must
    // survive the move.
    EXPECT_EQ(w.Widget(m.shpSelect)->geometry(), QRect(61, 149, 45, 58));
    EXPECT_TRUE(w.Widget(m.shpSelect)->isVisible());

    // A record move rewrites the bound boxes; a long text shows from its start.
    ASSERT_TRUE(m.MoveSkills(99));
    // Expected values are read from the record itself, so the test does not depend on the sample's
    // wording.
    EXPECT_EQ(w.Widget<QLineEdit>(m.txtInfo(2))->text(), ToQString(m.SkillField(2).ToDisplayText()));
    EXPECT_EQ(w.Widget<QPlainTextEdit>(m.txtInfo(10))->toPlainText(), ToQString(m.SkillField(10).ToDisplayText()));
    m.txtPrereq(0).SetText("A prerequisite name far too long for its little box");
    // QLineEdit puts the cursor at the end when its text is set, which would scroll a long name
    // out of view, so the view has to move it back.
    EXPECT_EQ(w.Widget<QLineEdit>(m.txtPrereq(0))->cursorPosition(), 0);

    // Menu captions and states follow; enabling a menu enables its items.
    m.mnuMeleeSpec1.SetCaption("&Swords");
    EXPECT_EQ(w.Action(m.mnuMeleeSpec1)->text(), QStringLiteral("&Swords"));
    EXPECT_FALSE(w.Action(m.mnuMeleeBase)->isEnabled());
    m.mnuMelee.SetEnabled(true);
    EXPECT_TRUE(w.Action(m.mnuMelee)->isEnabled());
    // The item itself is not touched here: its action follows the parent menu in both directions.
    EXPECT_TRUE(w.Action(m.mnuMeleeBase)->isEnabled());
    m.mnuMelee.SetEnabled(false);
    EXPECT_FALSE(w.Action(m.mnuMeleeBase)->isEnabled());

    // Clicks reach the handlers; a disabled button's click does not.
    QTest::mouseClick(w.Widget(m.cmdSetXP), Qt::LeftButton);
    // The button is still disabled as at the start, so no handler may have asked for anything.
    EXPECT_TRUE(w.platform.dialogs.empty());
    m.cmdSetLvl.SetEnabled(true);
    // Answers are scripted before the click, because the handler runs to its end inside
    // mouseClick().
    w.platform.AnswerInput(std::nullopt);
    QTest::mouseClick(w.Widget(m.cmdSetLvl), Qt::LeftButton);
    ASSERT_EQ(w.platform.dialogs.size(), 1u);
    EXPECT_EQ(w.platform.dialogs[0].kind, "input");
    // A menu item chosen from its open menu.
    w.platform.TakeDialogs();
    w.platform.AnswerMsgBox(MsgAnswer::OK);
    w.Action(m.mnuAbout)->trigger();
    ASSERT_EQ(w.platform.dialogs.size(), 1u);
    EXPECT_NE(w.platform.dialogs[0].text.find("1.02"), std::string::npos);
}

TEST(QtWindowView, ShowsATreeWithItsPicturesOverTheDrawing) {
    ShownWindow w;
    PlannerWindow& m = w.window;
    w.platform.AnswerInput("Ada");
    RunClickHandler(m, "mnuHuman");
    ASSERT_TRUE(w.Action(m.mnuMelee)->isEnabled());

    // Goes through the action's shortcut, which works now that the menu is enabled; in the start
    // state the same key did nothing.
    QTest::keyClick(&w.view, Qt::Key_F1);   // Melee > Base
    ASSERT_EQ(m.CurTree, 4);
    // Records 95 to 113 are 19 and records 4 to 6 are 3, which makes 22.
    ASSERT_EQ(m.SkillCount, 22);            // Human records 95 to 113 and the shared 4 to 6
    // Drawn before the picture of the client area is taken, so that the mark is part of it.
    m.PrintSkillLvl(m.cmdSkill(1), 0, 7);   // a level mark under the first button
    EXPECT_EQ(w.ShownSkillButtons(), 22);

    const QImage shot = w.Client();
    std::vector<QRect> covered;
    // Direct children only: their geometry is in client coordinates, the same as the pixels of the
    // shot.
    for (QWidget* child : w.view.centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible()) covered.push_back(child->geometry());
    }

    // Each button at its grid place, showing its own picture pixel for pixel.
    for (int16_t i = 1; i <= m.SkillCount; ++i) {
        const Control& b = m.cmdSkill(i);
        SCOPED_TRACE(b.Key());
        QWidget* widget = w.view.WidgetFor(b);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), QRect(b.Left(), b.Top(), 40, 53));
        EXPECT_TRUE(widget->isVisible());
        omblet::IPicture* picture = b.Picture();
        ASSERT_NE(picture, nullptr);
        const int pw = picture->Width(), ph = picture->Height();
        // The picture is centred on the 40 by 53 button: one 32 wide would start (40 - 32) / 2 = 4
        // pixels in. An odd remainder rounds down.
        const QPoint at(b.Left() + (40 - pw) / 2, b.Top() + (53 - ph) / 2);
        int wrong = 0;
        for (int y = 0; y < ph; ++y) {
            for (int x = 0; x < pw; ++x) {
                // The picture's pixels are stored row by row without padding, and the OR gives
                // them the full alpha the shot has. Differences are counted, so a bad picture
                // fails once and not once per pixel.
                if (shot.pixel(at.x() + x, at.y() + y) != (picture->Pixels()[y * pw + x] | 0xFF000000u)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // The drawing shows wherever no control covers it.
    const QImage& drawing = w.canvas.Image();
    int shown = 0, wrong = 0;
    for (int y = 0; y < drawing.height(); ++y) {
        for (int x = 0; x < drawing.width(); ++x) {
            // Partly transparent pixels mix with the background and would not match, so just the
            // opaque ones are compared.
            if (qAlpha(drawing.pixel(x, y)) != 255) continue;
            const QPoint p(x, y);
            if (std::any_of(covered.begin(), covered.end(), [&](const QRect& r) { return r.contains(p); })) continue;
            ++shown;
            if (shot.pixel(p) != drawing.pixel(p)) ++wrong;
        }
    }
    // Without this lower bound an empty drawing would pass, since nothing would be compared and
    // wrong would stay 0.
    EXPECT_GT(shown, 200);   // the prerequisite lines between the rows
    EXPECT_EQ(wrong, 0);
    // The mark's blue digit under the first button.
    const Control& first = m.cmdSkill(1);
    // Looks for one clearly blue pixel in the 13 rows below the button. The loose limits allow for
    // smoothed edges of the digit.
    bool blue = false;
    for (int y = first.Top() + 53; y < first.Top() + 66; ++y) {
        for (int x = first.Left(); x < first.Left() + 20; ++x) {
            const QColor c = shot.pixelColor(x, y);
            blue = blue || (c.blue() > 200 && c.red() < 120 && c.green() < 120);
        }
    }
    EXPECT_TRUE(blue);
    // What is drawn is kept: a repaint paints it again.
    w.view.centralWidget()->repaint();
    // Compares the whole client area with the first shot, so anything lost or drawn twice by the
    // repaint would show.
    EXPECT_EQ(w.Client(), shot);

    // A click on a button selects its skill, and the frame goes round it.
    const Control& third = m.cmdSkill(3);
    QTest::mouseClick(w.view.WidgetFor(third), Qt::LeftButton);
    EXPECT_EQ(m.CurButton, 3);
    // The frame starts 3 pixels outside the button and ends 2 beyond it: 3 + 40 + 2 = 45 wide and
    // 3 + 53 + 2 = 58 high.
    EXPECT_EQ(w.Widget(m.shpSelect)->geometry(), QRect(third.Left() - 3, third.Top() - 3, 45, 58));
    EXPECT_TRUE(w.Widget(m.shpSelect)->isVisible());

    // Special, a top-level item chosen on the bar, replaces the buttons.
    QMenuBar* bar = w.view.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w.Action(m.mnuSpecial)).center());
    ASSERT_EQ(m.CurTree, 10);
    EXPECT_EQ(m.SkillCount, 4);
    // The 22 buttons of the earlier tree must be out of sight at once, whether or not their
    // widgets have been deleted yet.
    EXPECT_EQ(w.ShownSkillButtons(), 4);

    // The close box ends the program at once, unsaved changes and all.
    ASSERT_FALSE(m.Saved);
    // Cleared so that the empty log at the end shows that closing asked nothing.
    w.platform.TakeDialogs();
    EXPECT_TRUE(w.view.close());
    EXPECT_TRUE(w.platform.ended);
    EXPECT_EQ(w.platform.exitStatus, 0);
    EXPECT_TRUE(w.platform.dialogs.empty());
}

TEST(QtWindowView, ReloadBuildsTheWindowAgainFromTheModel) {
    TempFolder folder;
    DatabaseOpener opener = SampleDatabaseIn(folder);
    // This test uses the real platform, which takes its program folder from this variable. It has
    // to be set before Start() for the copied database to be found there.
    setenv("BREVIK_PROGRAM_DIR", folder.path().c_str(), 1);
    QtPlatform platform;
    QtCanvas canvas(WindowFont());
    PlannerWindow window(platform, canvas, opener);
    QtWindowView view(window, canvas);
    platform.SetView(&view);
    ASSERT_TRUE(window.Start());
    view.show();
    // Exposed is enough here: the test needs the window to paint, not to receive keys.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // A skill button of our own and a line, as a tree would leave them.
    Control& button = window.LoadControl(window.cmdSkill, 1);
    int16_t record = 42;
    PicturePtr picture;
    ASSERT_TRUE(com::SUCCEEDED(window.PicLib->GetPic(&record, picture.Put())));
    button.SetPicture(picture);
    button.SetLeft(8);
    button.SetTop(8);
    button.SetVisible(true);
    // Puts something on the canvas, so that finding it blank after the reload means something.
    window.SetDrawColor(kBlack);
    window.DrawLine(28, 80, 140, 61);
    window.mnuMelee.SetEnabled(true);
    window.lblInfo.SetCaption("Viewing the Human Base Melee tree.");
    ASSERT_NE(view.WidgetFor(window.cmdSkill(1)), nullptr);

    // The status text shows at once, before the handler returns to the event loop.
    struct PaintCounter : QObject {
        int paints = 0;
        // Returning false lets the event go on to the label, so counting does not change how it
        // paints.
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    QWidget* status = view.WidgetFor(window.lblInfo);
    status->installEventFilter(&counter);
    window.lblInfo.SetCaption("Downloading the database...");
    // No event loop runs between the caption change and the check, so a paint counted here must
    // have happened inside this call.
    platform.RepaintNow(window.lblInfo);
    EXPECT_GE(counter.paints, 1);
    // The reload replaces the label's widget, so this pointer is not to be used after it; later
    // checks ask WidgetFor again.
    status->removeEventFilter(&counter);

    window.Restarting = true;
    window.ReloadWindow();
    // The checks below make sense only for a window that came back, so the test stops here if the
    // program ended.
    ASSERT_FALSE(window.Ended());
    int shownButtons = 0;
    for (QPushButton* b : view.centralWidget()->findChildren<QPushButton*>()) {
        // Old buttons may still be children until their deletion is carried out, so only visible
        // ones count.
        shownButtons += b->objectName().startsWith(QStringLiteral("cmdSkill(")) && b->isVisible();
    }
    EXPECT_EQ(shownButtons, 0);
    // Element 0 still has a widget after the reload, but a hidden one.
    EXPECT_EQ(view.WidgetFor(window.cmdSkill(0))->isVisible(), false);
    EXPECT_EQ(qobject_cast<QLabel*>(view.WidgetFor(window.lblInfo))->text(),
              QStringLiteral("Go to the File menu to create a new character or open an old one"));
    EXPECT_FALSE(view.ActionFor(window.mnuMelee)->isEnabled());
    // The same six top-level menus as at the start; a rebuild that added to the old bar would show
    // more.
    EXPECT_EQ(view.menuBar()->actions().size(), 6);
    EXPECT_EQ(view.centralWidget()->size(), QSize(kClientWidth, kClientHeight));
    const QImage& drawing = canvas.Image();
    bool blank = true;
    for (int y = 0; y < drawing.height() && blank; ++y) {
        // A pixel with any alpha counts as drawn, and both loops stop at the first one.
        for (int x = 0; x < drawing.width() && blank; ++x) blank = qAlpha(drawing.pixel(x, y)) == 0;
    }
    EXPECT_TRUE(blank);
    // Deferred deletions normally wait for the event loop, so they are carried out by hand here.
    // Otherwise the old label could still be found next to the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the old widgets go
    EXPECT_EQ(view.findChildren<QLabel*>(QStringLiteral("lblInfo")).size(), 1);
    // The variable belongs to the whole process, so it is cleared for the tests that follow.
    unsetenv("BREVIK_PROGRAM_DIR");
}

}  // namespace
}  // namespace brevik::qt
