// Driving the window model in tests: a scripted platform, a recording canvas,
// a program folder of its own, the real picture library and a database.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "json.h"
#include "planner_window.h"
#include "recording_canvas.h"
#include "temp_folder.h"
#include "scripted_platform.h"

namespace brevik::testing {

// The build's program folder (the planner, libomblet.so and the sample Data.mdb).
std::string BuiltProgramFolder();
std::string SampleDatabasePath();

// Points this process's class registry at a private folder and registers the
// built picture library there (once); the user's registry is never touched.
void UsePrivatePictureRegistry();

// Opens Data.mdb files with the Jet reader.
DatabaseOpener JetOpener();
// Serves the given tables whatever the path.
DatabaseOpener MemoryOpener(std::shared_ptr<const Table> skills, std::shared_ptr<const Table> xptrees);

// The text s, n times over.
inline std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A "Skills" record for small test tables.
struct SkillRow {
    int32_t slot = 0;
    std::string name;
    std::string race = "All";
    std::string specialty = "Base";
    int32_t minLvl = 1;
    int32_t credits = 1;
    int32_t req1 = 0;
    int32_t req2 = 0;
    int32_t xptree = 7;
    std::string description;
};
// 454 records: those given, and "Skill k" filler for the rest (record 0 is "None").
std::shared_ptr<Table> MakeSkillsTable(const std::map<int, SkillRow>& rows);
// 50 rows: column 0 the level, columns 1..11 figure(row, column), column 12 the threshold.
std::shared_ptr<Table> MakeXPTable(int32_t (*figure)(int row, int column), int32_t (*threshold)(int row));
// The default XP figures: cumulative XP rising with the level in every column.
int32_t DefaultXPFigure(int row, int column);
int32_t DefaultThreshold(int row);

// Lays out buttons for the records as the tree layout does (no pictures, no
// drawing), on tree code `tree`; the buttons shown before are unloaded.
void PlaceButtons(PlannerWindow& w, int16_t tree, const std::vector<int16_t>& records);

class TestWindow {
public:
    // With the sample database copied into a fresh program folder.
    TestWindow();
    explicit TestWindow(DatabaseOpener opener);

    bool Start() { return window.Start(); }
    // Runs the click handler as the user would reach it (no check of enabled state).
    void Click(const std::string& name, int16_t index = -1);

    TempFolder folder;
    ScriptedPlatform platform;
    RecordingCanvas canvas;
    PlannerWindow window;
};

// A printed document as plain text lines, column stops turned into blanks
// (a stop behind the print position starts a new line).
std::vector<std::string> RenderPrintedLines(const std::vector<PrintLine>& document);

// The observable state of the window as one JSON object: controls, state,
// drawing, dialogs (taken when takeDialogs), setting, files, ended.
Json DumpWindow(PlannerWindow& window, ScriptedPlatform& platform, RecordingCanvas& canvas, bool takeDialogs);

}  // namespace brevik::testing
