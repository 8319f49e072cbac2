// The click handlers of the window by control name, for the view and the tests.
#pragma once

#include <cstdint>
#include <string>

namespace brevik {

class PlannerWindow;
class Control;

// Runs the click handler of the control or menu item (index for an element of
// a control array). False when the control has no click handler.
bool RunClickHandler(PlannerWindow& window, const std::string& name, int16_t index = -1);

// Whether a user can click it now: enabled and visible, and for a menu item
// every menu above it enabled too.
bool IsClickable(PlannerWindow& window, const Control& control);

}  // namespace brevik
