#include "qt_window_view.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <QWindow>

#include "handlers.h"
#include "qt_canvas.h"
#include "qt_common.h"

namespace brevik::qt {
namespace {

// The client area: the window's background and, over it, the retained drawing.
// Every control is a child of it, so the drawing lies under all of them.
class DrawingSurface final : public QWidget {
public:
    DrawingSurface(QtCanvas& canvas, const QtWindowView& view) : canvas_(canvas), view_(view) {
        setObjectName(QStringLiteral("drawing"));
        setAutoFillBackground(true);
        setFixedSize(kClientWidth, kClientHeight);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Painted outside the event loop's paint too (a grab, a repaint): the
        // controls, painted after it, show what the model holds.
        view_.ApplyPendingChanges();
        // Only where something is drawn, rectangle by rectangle: elsewhere the
        // image is transparent, and the bounding rectangle of what is to be
        // painted is often most of the window.
        const QRegion area = event->region() & canvas_.Drawn();
        if (area.isEmpty()) return;
        QPainter p(this);
        for (const QRect& r : area) p.drawImage(r.topLeft(), canvas_.Image(), r);
    }

private:
    QtCanvas& canvas_;
    const QtWindowView& view_;
};

// A label whose wrapped lines follow each other without leading: the status line
// is 38 pixels high and the advice takes three lines in it.
class CompactLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QString text = this->text();
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        // Lines a little more than the font's pixel size apart, the first baseline
        // three pixels above the first line's bottom: three lines fit in 38 pixels.
        const QFontMetricsF metrics(font());
        const qreal step = std::ceil(font().pixelSize() * 1.1);
        layout.beginLayout();
        qreal y = step - 3 - metrics.ascent();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width());
            line.setPosition(QPointF(0, y));
            y += step;
        }
        layout.endLayout();
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        layout.draw(&p, QPointF(0, 0));
    }
};

// A push button that can show a picture in its middle (the skill buttons).
class CommandButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

    void SetPicture(omblet::IPicture* picture) {
        if (picture == picture_.Get()) return;
        // The button keeps its own reference, so the pixels stay valid while it shows them.
        picture_ = PicturePtr(picture);
        image_ = QImage();
        if (picture && picture->Width() > 0 && picture->Height() > 0 && picture->Pixels()) {
            // Wraps the library's pixels without copying them.
            image_ = QImage(reinterpret_cast<const uchar*>(picture->Pixels()), picture->Width(), picture->Height(),
                            picture->Width() * 4, QImage::Format_RGB32);
        }
        update();
    }
    bool HasPicture() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        // What QPushButton paints, and the picture over it, with one painter.
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        if (image_.isNull()) {
            p.drawControl(QStyle::CE_PushButton, option);
            return;
        }
        p.save();
        p.drawControl(QStyle::CE_PushButton, option);
        p.restore();
        if (!isEnabled()) p.setOpacity(0.45);
        const QPoint at((width() - image_.width()) / 2, (height() - image_.height()) / 2);
        p.drawImage(at, image_);
    }

private:
    PicturePtr picture_;
    QImage image_;
};

// A multi-line box that remembers the text it was last given, so that the same
// text given again is not laid out again (unless the user has edited it since).
class MultiLineBox final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    void SetText(const QString& text) {
        if (shownValid_ && text == shown_ && document()->revision() == revision_) {
            // What a fresh text shows: the cursor at its start, scrolled to the top.
            QTextCursor cursor = textCursor();
            if (cursor.position() != 0 || cursor.hasSelection()) {
                cursor.setPosition(0);
                setTextCursor(cursor);
            }
            verticalScrollBar()->setValue(0);
            horizontalScrollBar()->setValue(0);
            return;
        }
        // The document's own setPlainText: the edit's would also re-apply the
        // cursor's character format over the whole text and scroll the cursor
        // into view, twice the work for the same result.
        QTextDocument* doc = document();
        doc->setPlainText(text);
        doc->setModified(false);
        QTextCursor cursor = textCursor();
        if (cursor.position() != 0 || cursor.hasSelection()) {
            cursor.setPosition(0);
            setTextCursor(cursor);
        }
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        shown_ = text;
        shownValid_ = true;
        revision_ = document()->revision();
    }

private:
    QString shown_;
    bool shownValid_ = false;
    int revision_ = 0;
};

// The selection frame: a rectangle outline in its border colour, see-through
// inside and to the mouse.
class ShapeWidget final : public QWidget {
public:
    explicit ShapeWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void SetBorder(const QColor& colour, int width) {
        colour_ = colour;
        width_ = std::max(1, width);
        update();
    }

protected:

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width(), h = height(), b = width_;
        p.fillRect(0, 0, w, b, colour_);
        p.fillRect(0, h - b, w, b, colour_);
        p.fillRect(0, 0, b, h, colour_);
        p.fillRect(w - b, 0, b, h, colour_);
    }

private:
    QColor colour_;
    int width_ = 1;
};

// A separator line, drawn centred on the points it joins.
class LineWidget final : public QWidget {
public:
    explicit LineWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    void SetLine(const Control& c) {
        from_ = QPoint(c.Left(), c.Top());
        to_ = QPoint(c.Left() + c.Width(), c.Top() + c.Height());
        width_ = std::max(1, static_cast<int>(c.borderWidth));
        colour_ = ToQColor(c.ForeColor());
        const int before = width_ / 2, after = width_ - 1 - before;
        setGeometry(QRect(from_, to_).normalized().adjusted(-before, -before, after, after));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (from_.x() == to_.x() || from_.y() == to_.y()) {
            p.fillRect(rect(), colour_);
            return;
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour_, width_));
        p.drawLine(from_ - pos(), to_ - pos());
    }

private:
    QPoint from_, to_;
    int width_ = 1;
    QColor colour_;
};

// Graphical controls (labels, lines, shapes) lie under the windowed ones.
bool IsLightweight(const Control& c) {
    return c.Kind() == ControlKind::Label || c.Kind() == ControlKind::Line || c.Kind() == ControlKind::Shape;
}

struct Colour {
    QPalette::ColorRole role;
    QColor colour;
};

// A text colour leaves the disabled look to the style, so that a disabled
// control still looks disabled; a background colour shows in every state.
// The colours go in as one palette, and a palette that would not change is not
// set again: setting one re-polishes the widget and repaints it.
void SetColours(QWidget* w, std::initializer_list<Colour> colours) {
    const QPalette& current = w->palette();
    QPalette palette = current;
    for (const Colour& c : colours) {
        const bool text = c.role == QPalette::WindowText || c.role == QPalette::ButtonText || c.role == QPalette::Text;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            if (group == QPalette::Disabled && text) continue;
            palette.setColor(group, c.role, c.colour);
        }
    }
    if (w->testAttribute(Qt::WA_SetPalette) && palette.resolveMask() == current.resolveMask() && palette == current)
        return;
    w->setPalette(palette);
}

// Texts and colours wait for the next paint; places, sizes, states and pictures
// are applied at once, so that what the user can click always matches the model.
bool Deferred(const Control& c, Prop prop) {
    const bool kind =
        c.Kind() == ControlKind::Label || c.Kind() == ControlKind::Button || c.Kind() == ControlKind::TextBox;
    return kind && (prop == Prop::Caption || prop == Prop::Text || prop == Prop::ForeColor || prop == Prop::BackColor);
}

constexpr uint32_t Bit(Prop prop) { return uint32_t{1} << static_cast<unsigned>(prop); }

// "[*]" in a window title is Qt's modified-marker; a caption shows it as typed.
QString TitleText(const std::string& caption) {
    QString title = ToQString(caption);
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return title;
}

}  // namespace

QtWindowView::QtWindowView(PlannerWindow& window, QtCanvas& canvas, QWidget* parent)
    : QMainWindow(parent), window_(window), canvas_(canvas) {
    setFont(WindowFont());
    setWindowIcon(WindowIcon());
    // One size: the client area as designed, under the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    Build();
    window_.SetView(this);
}

QtWindowView::~QtWindowView() {
    window_.SetView(nullptr);
    canvas_.SetSurface(nullptr);
}

void QtWindowView::Build() {
    auto* surface = new DrawingSurface(canvas_, *this);
    SetColours(surface, {{QPalette::Window, ToQColor(window_.frmBV.BackColor())}});
    surface_ = surface;
    canvas_.SetSurface(surface);
    setCentralWidget(surface);

    const std::vector<Control*> designed = window_.DesignedControls();
    for (const bool lightweight : {true, false}) {
        for (const Control* c : designed) {
            if (IsLightweight(*c) == lightweight) CreateWidget(*c);
        }
    }
    for (const Control* c : window_.cmdSkill.Elements()) {
        if (c->Index() != 0) CreateWidget(*c);
    }
    BuildMenus();
    setWindowTitle(TitleText(window_.frmBV.Caption()));
}

void QtWindowView::Teardown() {
    // Nothing of the old widgets may reach the model once its controls are rebuilt.
    for (auto& [control, widget] : widgets_) widget->disconnect(this);
    for (auto& [control, action] : actions_) action->disconnect(this);
    for (auto& [key, widget] : spare_) {
        if (widget) widget->disconnect(this);
    }
    widgets_.clear();
    actions_.clear();
    pending_.clear();
    spare_.clear();   // they go with the client area
    canvas_.SetSurface(nullptr);
    // deleteLater: the teardown may run inside a menu action's own signal.
    if (QWidget* old = takeCentralWidget()) {
        old->hide();
        old->deleteLater();
    }
    if (QWidget* bar = menuWidget()) bar->hide();
}

void QtWindowView::ShowCentred() {
    ApplyPendingChanges();
    ensurePolished();
    adjustSize();
    winId();   // the platform window, so that its frame counts where the platform knows it already
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
}

QWidget* QtWindowView::Find(const Control& control) const {
    const auto it = widgets_.find(&control);
    return it == widgets_.end() ? nullptr : it->second;
}

QWidget* QtWindowView::WidgetFor(const Control& control) const {
    ApplyPendingChanges();
    return Find(control);
}

void QtWindowView::ApplyPendingChanges() const {
    if (pending_.empty()) return;
    const auto pending = std::move(pending_);
    pending_.clear();
    for (const auto& [control, props] : pending) {
        QWidget* w = Find(*control);
        if (!w) continue;
        if (props & Bit(Prop::Caption)) Apply(*control, Prop::Caption, w);
        if (props & Bit(Prop::Text)) Apply(*control, Prop::Text, w);
        // Either colour sets both.
        if (props & (Bit(Prop::ForeColor) | Bit(Prop::BackColor))) Apply(*control, Prop::ForeColor, w);
    }
}

QAction* QtWindowView::ActionFor(const Control& control) const {
    const auto it = actions_.find(&control);
    return it == actions_.end() ? nullptr : it->second;
}

QWidget* QtWindowView::CreateWidget(const Control& c) {
    QWidget* w = nullptr;
    switch (c.Kind()) {
    case ControlKind::Label: {
        auto* label = &c == &window_.lblInfo ? new CompactLabel(surface_) : new QLabel(surface_);
        label->setTextFormat(Qt::PlainText);
        label->setMargin(0);
        label->setIndent(0);
        label->setAutoFillBackground(true);
        label->setWordWrap(c.wordWrap);
        label->setAlignment((c.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        w = label;
        break;
    }
    case ControlKind::Button: {
        auto* button = new CommandButton(surface_);
        button->setAutoDefault(false);
        const std::string name = c.Name();
        const int16_t index = c.Index();
        connect(button, &QPushButton::clicked, this, [this, name, index] { Clicked(name, index); });
        w = button;
        break;
    }
    case ControlKind::TextBox:
        if (c.multiLine) {
            auto* edit = new MultiLineBox(surface_);
            edit->setReadOnly(c.locked);
            edit->setLineWrapMode(c.wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            w = edit;
        } else {
            auto* edit = new QLineEdit(surface_);
            edit->setReadOnly(c.locked);
            w = edit;
        }
        break;
    case ControlKind::Shape: w = new ShapeWidget(surface_); break;
    case ControlKind::Line: w = new LineWidget(surface_); break;
    case ControlKind::Form:
    case ControlKind::DataControl:   // never visible while the program runs
    case ControlKind::FileDialog:
    case ControlKind::Menu: return nullptr;
    }
    w->setObjectName(ToQString(c.Key()));
    Configure(c, w);
    widgets_[&c] = w;
    ApplyAll(c, w);
    return w;
}

void QtWindowView::Configure(const Control& c, QWidget* w) {
    const QString tip = ToQString(c.toolTip);
    if (w->toolTip() != tip) w->setToolTip(tip);
    if (c.bold != w->font().bold()) {
        QFont f = w->font();
        f.setBold(c.bold);
        w->setFont(f);
    }
    if (c.Kind() == ControlKind::Button || c.Kind() == ControlKind::TextBox) {
        w->setFocusPolicy(c.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void QtWindowView::ApplyAll(const Control& c, QWidget* w) const {
    for (Prop p : {Prop::Caption, Prop::Text, Prop::ForeColor, Prop::BackColor, Prop::Enabled, Prop::Left,
                   Prop::Picture, Prop::Visible}) {
        Apply(c, p, w);
    }
}

void QtWindowView::Apply(const Control& c, Prop prop, QWidget* w) const {
    switch (prop) {
    case Prop::Caption:
        if (auto* label = qobject_cast<QLabel*>(w)) label->setText(ToQString(c.Caption()));
        else if (auto* button = qobject_cast<QPushButton*>(w)) button->setText(ToQString(c.Caption()));
        break;
    case Prop::Text:
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            const QString text = ToQString(c.Text());
            if (line->text() != text || line->isModified()) line->setText(text);
            else line->deselect();
            line->setCursorPosition(0);   // show the start of a long text, not its end
        } else if (auto* edit = dynamic_cast<MultiLineBox*>(w)) {
            edit->SetText(DisplayText(c.Text()));
        }
        break;
    case Prop::ForeColor:
    case Prop::BackColor: {
        const QColor fore = ToQColor(c.ForeColor()), back = ToQColor(c.BackColor());
        switch (c.Kind()) {
        case ControlKind::Label: SetColours(w, {{QPalette::WindowText, fore}, {QPalette::Window, back}}); break;
        case ControlKind::Button:
            // Only a graphical button shows its back colour.
            if (c.graphical) SetColours(w, {{QPalette::ButtonText, fore}, {QPalette::Button, back}});
            else SetColours(w, {{QPalette::ButtonText, fore}});
            break;
        case ControlKind::TextBox: SetColours(w, {{QPalette::Text, fore}, {QPalette::Base, back}}); break;
        case ControlKind::Shape: static_cast<ShapeWidget*>(w)->SetBorder(fore, c.borderWidth); break;
        case ControlKind::Line: static_cast<LineWidget*>(w)->SetLine(c); break;
        default: break;
        }
        break;
    }
    case Prop::Enabled: w->setEnabled(c.Enabled()); break;
    case Prop::Visible: w->setVisible(c.Visible()); break;
    case Prop::Left:
    case Prop::Top:
    case Prop::Width:
    case Prop::Height:
        if (c.Kind() == ControlKind::Line) static_cast<LineWidget*>(w)->SetLine(c);
        else w->setGeometry(c.Left(), c.Top(), c.Width(), c.Height());
        break;
    case Prop::Picture:
        if (auto* button = dynamic_cast<CommandButton*>(w)) button->SetPicture(c.Picture());
        break;
    case Prop::Tag: break;
    }
}

void QtWindowView::BuildMenus() {
    auto* bar = new QMenuBar(this);
    setMenuBar(bar);   // an earlier bar goes with deleteLater
    const std::vector<Control*> items = window_.MenuItems();
    std::unordered_map<std::string, QMenu*> menus;
    for (const Control* item : items) {
        const bool hasItems = std::any_of(items.begin(), items.end(),
                                          [&](const Control* m) { return m->parentMenu == item->Name(); });
        QMenu* parentMenu = item->parentMenu.empty() ? nullptr : menus[item->parentMenu];
        QWidget* parent = parentMenu ? static_cast<QWidget*>(parentMenu) : bar;
        QAction* action = nullptr;
        if (item->separator) {
            action = parentMenu ? parentMenu->addSeparator() : bar->addSeparator();
        } else if (hasItems) {
            auto* menu = new QMenu(ToQString(item->Caption()), parent);
            if (parentMenu) parentMenu->addMenu(menu);
            else bar->addMenu(menu);
            menus[item->Name()] = menu;
            action = menu->menuAction();
        } else {
            // A leaf, or a top-level item that acts when chosen.
            action = new QAction(ToQString(item->Caption()), parent);
            if (!item->shortcut.empty()) action->setShortcut(QKeySequence(ToQString(item->shortcut)));
            parent->addAction(action);
            const std::string name = item->Name();
            connect(action, &QAction::triggered, this, [this, name] { MenuChosen(name); });
        }
        action->setObjectName(ToQString(item->Key()));
        action->setVisible(item->Visible());
        actions_[item] = action;
    }
    RefreshMenuStates();
}

void QtWindowView::RefreshMenuStates() {
    // An item of a disabled menu is disabled too: the menu cannot be opened, and
    // its items' shortcuts must do nothing.
    const std::vector<Control*> items = window_.MenuItems();
    std::unordered_map<std::string, const Control*> byName;
    for (const Control* m : items) byName[m->Name()] = m;
    for (const Control* m : items) {
        bool enabled = m->Enabled();
        for (std::string parent = m->parentMenu; enabled && !parent.empty();) {
            const auto it = byName.find(parent);
            if (it == byName.end()) break;
            enabled = it->second->Enabled();
            parent = it->second->parentMenu;
        }
        if (QAction* a = ActionFor(*m)) a->setEnabled(enabled);
    }
}

void QtWindowView::ControlChanged(const Control& control, Prop prop) {
    if (&control == &window_.frmBV) {
        // The outer size is the platform's business: only the caption shows.
        if (prop == Prop::Caption) setWindowTitle(TitleText(control.Caption()));
        return;
    }
    if (control.Kind() == ControlKind::Menu) {
        QAction* action = ActionFor(control);
        if (!action) return;
        if (prop == Prop::Caption) action->setText(ToQString(control.Caption()));
        else if (prop == Prop::Enabled) RefreshMenuStates();
        else if (prop == Prop::Visible) action->setVisible(control.Visible());
        return;
    }
    QWidget* w = Find(control);
    if (!w) return;
    if (!Deferred(control, prop)) {
        Apply(control, prop, w);
        return;
    }
    pending_[&control] |= Bit(prop);
    if (!applyQueued_) {
        applyQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                applyQueued_ = false;
                ApplyPendingChanges();
            },
            Qt::QueuedConnection);
    }
}

void QtWindowView::ControlLoaded(const Control& control) {
    // An element loaded again takes back the widget it had: a tree loads and
    // unloads its buttons by the dozen.
    const auto spare = spare_.find(control.Key());
    if (spare != spare_.end()) {
        QWidget* w = spare->second;
        spare_.erase(spare);
        if (w) {
            Configure(control, w);
            widgets_[&control] = w;
            ApplyAll(control, w);
            w->raise();
            return;
        }
    }
    if (QWidget* w = CreateWidget(control)) w->raise();
}

void QtWindowView::ControlUnloading(const Control& control) {
    const auto it = widgets_.find(&control);
    if (it == widgets_.end()) return;
    QWidget* w = it->second;
    widgets_.erase(it);
    pending_.erase(&control);
    w->hide();
    // The widget is kept, hidden, for the element's next load; its picture is
    // let go at once. (It may be the sender of the click that unloads it.)
    if (auto* button = dynamic_cast<CommandButton*>(w)) button->SetPicture(nullptr);
    spare_[control.Key()] = w;
}

void QtWindowView::Clicked(const std::string& name, int16_t index) {
    for (const Control* c : window_.AllControls()) {
        if (c->Name() == name && c->Index() == index) {
            if (IsClickable(window_, *c)) RunClickHandler(window_, name, index);
            return;
        }
    }
}

void QtWindowView::MenuChosen(const std::string& name) {
    for (const Control* m : window_.MenuItems()) {
        if (m->Name() == name) {
            if (IsClickable(window_, *m)) RunClickHandler(window_, name);
            return;
        }
    }
}

bool QtWindowView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::UpdateRequest: ApplyPendingChanges(); break;
    case QEvent::Show:
        // The platform window's exposes paint without asking the widget first.
        if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
        break;
    default: break;
    }
    return QMainWindow::event(event);
}

bool QtWindowView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest)) {
        ApplyPendingChanges();
    }
    return QMainWindow::eventFilter(watched, event);
}

void QtWindowView::closeEvent(QCloseEvent* event) {
    // Closing is never refused; whether the program ends is the window's decision.
    int16_t cancel = 0;
    window_.Run([&] { window_.Form_Unload(cancel); });
    event->accept();
}

void QtWindowView::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    window_.Run([this] { window_.Form_Resize(); });
}

}  // namespace brevik::qt
