// The planner window on screen: Qt widgets that mirror the window model's
// controls and menu items, and pass the user's clicks, keys and menu choices
// back to the model's handlers. No planner logic lives here.
#pragma once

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
    // widget under the controls that paints the drawing.
    QWidget* WidgetFor(const Control& control) const;
    QAction* ActionFor(const Control& control) const;
    QWidget* Surface() const { return surface_; }

    // WindowView
    void ControlChanged(const Control& control, Prop prop) override;
    void ControlLoaded(const Control& control) override;
    void ControlUnloading(const Control& control) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* CreateWidget(const Control& control);
    void Apply(const Control& control, Prop prop, QWidget* widget);
    void ApplyAll(const Control& control, QWidget* widget);
    void BuildMenus();
    void RefreshMenuStates();
    void Clicked(const std::string& name, int16_t index);
    void MenuChosen(const std::string& name);

    PlannerWindow& window_;
    QtCanvas& canvas_;
    QPointer<QWidget> surface_;
    std::unordered_map<const Control*, QWidget*> widgets_;
    std::unordered_map<const Control*, QAction*> actions_;
};

}  // namespace brevik::qt
