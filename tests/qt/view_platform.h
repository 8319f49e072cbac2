// The scripted platform with the window's unload and load reaching the Qt view,
// as QtPlatform does: for view tests and the view benchmark.
#pragma once

#include "qt_window_view.h"
#include "scripted_platform.h"

namespace brevik::testing {

class ViewPlatform : public ScriptedPlatform {
public:
    using ScriptedPlatform::ScriptedPlatform;
    void UnloadWindow() override {
        ScriptedPlatform::UnloadWindow();
        if (view) view->Teardown();
    }
    void LoadWindow() override {
        ScriptedPlatform::LoadWindow();
        if (view) view->Build();
    }
    qt::QtWindowView* view = nullptr;
};

}  // namespace brevik::testing
