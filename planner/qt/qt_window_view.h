// The planner window on screen: Qt widgets that mirror the window model's
// controls and menu items, and pass the user's clicks, keys and menu choices
// back to the model's handlers. No planner logic lives here.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include <QMainWindow>
#include <QPointer>

#include "planner_window.h"

class QAction;
class QMenuBar;

namespace brevik::qt {

class QtCanvas;

class QtWindowView final : public QMainWindow, public WindowView {
public:
    // Builds the widgets from the window's controls as they stand and listens to
    // the window's change notifications.
    QtWindowView(PlannerWindow& window, QtCanvas& canvas, QWidget* parent = nullptr);
    ~QtWindowView() override;

    // The window's unload and load: every widget goes, and comes back from the model.
    void Teardown();
    void Build();

    // Shows the window centred on its screen.
    void ShowCentred();

    // The widget or menu action that shows a control (nullptr when none), and the
    // widget under the controls that paints the drawing. The widget is handed out
    // up to date: changes still waiting to be shown are applied first.
    QWidget* WidgetFor(const Control& control) const;
    QAction* ActionFor(const Control& control) const;
    QWidget* Surface() const { return surface_; }

    // Applies now the property changes that wait for the next paint. Anything that
    // reads or paints the widgets outside the event loop's own paint calls it first.
    void ApplyPendingChanges() const;

    // WindowView
    void ControlChanged(const Control& control, Prop prop) override;
    void ControlLoaded(const Control& control) override;
    void ControlUnloading(const Control& control) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* Find(const Control& control) const;
    QWidget* CreateWidget(const Control& control);
    void Configure(const Control& control, QWidget* widget);
    void Apply(const Control& control, Prop prop, QWidget* widget) const;
    void ApplyAll(const Control& control, QWidget* widget) const;
    void BuildMenus();
    void RefreshMenuStates();
    void Clicked(const std::string& name, int16_t index);
    void MenuChosen(const std::string& name);

    PlannerWindow& window_;
    QtCanvas& canvas_;
    QPointer<QWidget> surface_;
    std::unordered_map<const Control*, QWidget*> widgets_;
    std::unordered_map<const Control*, QAction*> actions_;
    // Texts and colours changed since the last paint, one set of properties per
    // control: a record move rewrites the bound boxes many times over, and only
    // the last text of each is worth laying out. Mutable: handing out a widget
    // (a const query) applies them first.
    mutable std::unordered_map<const Control*, uint32_t> pending_;
    mutable bool applyQueued_ = false;
    // Widgets of unloaded array elements, hidden, by the element's key: the
    // element loaded again under that key takes its widget back.
    std::unordered_map<std::string, QPointer<QWidget>> spare_;
};

}  // namespace brevik::qt
