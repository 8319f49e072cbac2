// The planner program from start to end: the application, the window model
// over the Qt platform and canvas, its view, the start, the window shown and
// the event loop. main() is this and nothing else; the start-up benchmark runs
// the same code with a time mark after each step.
#pragma once

#include "table.h"

namespace brevik::qt {

// Told the name of each step of the start-up as it ends ("2-application",
// "3-style-icon", "4-canvas", "5-model", "6-view", "7-start", "8-shown").
using StartupMark = void (*)(const char* step);

// The program's exit status: the window's when it ended the program (its
// start-up may end it before the window shows), else the event loop's.
int RunPlanner(int argc, char** argv, DatabaseOpener openDatabase, StartupMark mark = nullptr);

}  // namespace brevik::qt
