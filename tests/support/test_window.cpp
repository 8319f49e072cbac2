/*
 * Sets up planner windows that tests can drive, and turns what they hold into JSON or plain text.
 * A database opener, reading either Jet files or tables in memory, goes into a TestWindow together
 * with a scripted platform and a recording canvas. PlaceButtons and Click then act on the window
 * model, and DumpWindow gathers its controls and state, the drawn ops and the platform's logs into
 * one object. The private class registry has to exist before a window is constructed, which the
 * TestWindow constructor sees to.
 */
#include "test_window.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include <com/com.h>

#include "handlers.h"
#include "jet_database.h"

#ifndef BREVIK_PROGRAM_DIR
#error "BREVIK_PROGRAM_DIR must name the build's program folder"
#endif

namespace brevik::testing {
namespace fs = std::filesystem;

std::string BuiltProgramFolder() { return BREVIK_PROGRAM_DIR; }

std::string SampleDatabasePath() { return BuiltProgramFolder() + "/Data.mdb"; }

void UsePrivatePictureRegistry() {
    static std::once_flag once;
    // If the registration throws, call_once leaves the flag unset, so the next caller tries again.
    std::call_once(once, [] {
        static TempFolder registry;   // lives as long as the process
        // Set before RegisterServer runs, so that the registration goes to the private folder.
        setenv("BREVIK_COM_REGISTRY", registry.path().c_str(), 1);
        const std::string lib = BuiltProgramFolder() + "/libomblet.so";
        if (com::FAILED(com::RegisterServer(lib))) {
            throw std::runtime_error("cannot register " + lib + ": " + com::LastErrorDescription());
        }
    });
}

DatabaseOpener JetOpener() { return &jet::OpenSkillsDatabase; }

DatabaseOpener MemoryOpener(std::shared_ptr<const Table> skills, std::shared_ptr<const Table> xptrees) {
    // The lambda shares ownership of the tables, so they live as long as the opener. A repeated
    // open gets new record sets over the same tables.
    return [skills, xptrees](const std::string&) {
        OpenedDatabase out;
        out.skills = std::make_unique<TableRecordSet>(skills);
        out.xptrees = std::make_unique<TableRecordSet>(xptrees);
        return out;
    };
}

std::shared_ptr<Table> MakeSkillsTable(const std::map<int, SkillRow>& rows) {
    auto t = std::make_shared<Table>();
    t->name = "Skills";
    t->columns = {"ID", "Slot", "Skill", "Race", "Specialty", "MinLvl", "Credits", "Req1", "Req2", "XPTree", "Description"};
    // The loop alone decides which records exist: IDs 0 to 453, in order. A key in rows outside
    // that range is ignored.
    for (int k = 0; k <= 453; ++k) {
        SkillRow r;
        if (auto it = rows.find(k); it != rows.end()) {
            r = it->second;
        } else {
            r.name = k == 0 ? "None" : "Skill " + std::to_string(k);
            // Spreads the filler over slots 0 to 47: record 50 gets slot 2.
            r.slot = k % 48;
        }
        // Catches a given row that left its name empty. Such a row for record 0 becomes "Skill 0",
        // not "None".
        if (r.name.empty()) r.name = "Skill " + std::to_string(k);
        // The values must follow the order of t->columns, since nothing else ties a value to its
        // column.
        t->rows.push_back({Value::Number(k), Value::Number(r.slot), Value::Text(r.name), Value::Text(r.race),
                           Value::Text(r.specialty), Value::Number(r.minLvl), Value::Number(r.credits),
                           Value::Number(r.req1), Value::Number(r.req2), Value::Number(r.xptree),
                           Value::Text(r.description)});
    }
    return t;
}

// Row 0, column 1 gives 1 * 1 * 100 * 1 = 100; row 2, column 3 gives 3 * 3 * 100 * 3 = 2700. The
// largest figure MakeXPTable asks for, row 49 and column 11, is 2,750,000 and fits an int32_t.
int32_t DefaultXPFigure(int row, int column) { return (row + 1) * (row + 1) * 100 * column; }

// Row 0 gives 1 * 2 * 500 = 1000, row 1 gives 2 * 3 * 500 = 3000.
int32_t DefaultThreshold(int row) { return (row + 1) * (row + 2) * 500; }

std::shared_ptr<Table> MakeXPTable(int32_t (*figure)(int, int), int32_t (*threshold)(int)) {
    auto t = std::make_shared<Table>();
    t->name = "XPTrees";
    t->columns = {"Level", "T7", "T8", "T9", "T10", "T11", "T13", "T16", "T20", "T4", "T780", "T125000", "Threshold"};
    for (int r = 0; r < 50; ++r) {
        // The rows stand for levels 2 to 51, so row r describes level r + 2. One level, eleven
        // figures and one threshold make the 13 values that the 13 column names call for.
        std::vector<Value> row{Value::Number(r + 2)};
        for (int c = 1; c <= 11; ++c) row.push_back(Value::Number(figure(r, c)));
        row.push_back(Value::Number(threshold(r)));
        t->rows.push_back(std::move(row));
    }
    return t;
}

// The delegated constructor has finished by the time this body runs, so the window is built before
// Data.mdb exists and the file is in place for Start. If the copy fails, the destructor still runs
// and removes the folder.
TestWindow::TestWindow() : TestWindow(JetOpener()) {
    std::error_code ec;
    fs::copy_file(SampleDatabasePath(), folder.File("Data.mdb"), fs::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error("cannot copy the sample database: " + ec.message());
}

// Relies on the declaration order folder, platform, canvas, window: each is built before something
// that uses it. The comma expression sets up the registry first and then yields platform, so
// registration precedes the window's constructor.
TestWindow::TestWindow(DatabaseOpener opener)
    : platform(folder.path()), window((UsePrivatePictureRegistry(), platform), canvas, std::move(opener)) {}

void PlaceButtons(PlannerWindow& w, int16_t tree, const std::vector<int16_t>& records) {
    // Unloads indexes SkillCount down to 1; index 0 is left loaded.
    for (int16_t i = w.SkillCount; i >= 1; --i) w.UnloadControl(w.cmdSkill, i);
    w.SkillCount = 0;
    w.CurTree = tree;
    // One entry more than there are records, because buttons count from 1: SkillNames[n] belongs
    // to cmdSkill(n) and entry 0 stays empty.
    w.SkillNames.assign(records.size() + 1, std::string());
    for (int16_t rec : records) {
        const int16_t n = ++w.SkillCount;
        Control& b = w.LoadControl(w.cmdSkill, n);
        // Must come before the reads below, which take their values from the record selected here.
        w.MoveSkills(rec);
        // Field 1 is the slot, laid out six to a row. Slot 13 falls in column 1, row 2: left = 1 *
        // 56 + 8 = 64, top = 2 * 72 + 8 = 152.
        const auto grid = static_cast<int32_t>(w.SkillField(1).number());
        b.SetLeft(grid % 6 * 56 + 8);
        b.SetTop(grid / 6 * 72 + 8);
        b.SetTag(std::to_string(rec));
        b.SetVisible(true);
        w.SkillNames[static_cast<size_t>(n)] = w.txtInfo(2).Text();
    }
}

void TestWindow::Click(const std::string& name, int16_t index) {
    // A misspelt control name thus fails the test instead of passing as a click that did nothing.
    if (!RunClickHandler(window, name, index)) throw std::invalid_argument("no click handler for " + name);
}

// ---------------------------------------------------------------- the dump

namespace {

// A system colour becomes its name and any other colour an array [r, g, b], so the two stay
// distinguishable even where they look the same.
Json ColorJson(Color c) {
    if (c.IsSystem()) return Json(std::string(c.SystemName()));
    Json a = Json::MakeArray();
    a.Push(int(c.r));
    a.Push(int(c.g));
    a.Push(int(c.b));
    return a;
}

Json ControlJson(const Control& c) {
    Json o = Json::MakeObject();
    // Menus stop after three members, so a path such as a menu's "Left" finds nothing.
    if (c.Kind() == ControlKind::Menu) {
        o.Set("Caption", c.Caption());
        o.Set("Enabled", c.Enabled());
        o.Set("Visible", c.Visible());
        return o;
    }
    // The key depends on the kind: a text box has "Text" and no "Caption", the other controls the
    // reverse.
    if (c.Kind() == ControlKind::TextBox) o.Set("Text", c.Text());
    else o.Set("Caption", c.Caption());
    o.Set("ForeColor", ColorJson(c.ForeColor()));
    o.Set("BackColor", ColorJson(c.BackColor()));
    o.Set("Enabled", c.Enabled());
    o.Set("Visible", c.Visible());
    o.Set("Left", c.Left());
    o.Set("Top", c.Top());
    o.Set("Width", c.Width());
    o.Set("Height", c.Height());
    o.Set("Tag", c.Tag());
    // Records whether a picture is set, not which one.
    if (c.Kind() == ControlKind::Button) o.Set("Picture", c.Picture() != nullptr);
    return o;
}

Json SlotJson(const TrainedSkill& s) {
    Json o = Json::MakeObject();
    o.Set("SkillID", s.SkillID);
    o.Set("SkillLevel", s.SkillLevel);
    o.Set("XPSpent", s.XPSpent);
    o.Set("Dependents", s.Dependents);
    o.Set("Bonus", s.Bonus);
    return o;
}

Json StateJson(PlannerWindow& w) {
    Json s = Json::MakeObject();
    s.Set("AppVersion", w.AppVersion);
    s.Set("DBVersion", w.DBVersion);
    s.Set("Restarting", w.Restarting);
    s.Set("Saved", w.Saved);
    s.Set("FileName", w.FileName);
    s.Set("Race", w.Race);
    s.Set("NewRace", w.NewRace);
    s.Set("Loading", w.Loading);
    s.Set("TreeFirst", w.TreeFirst);
    s.Set("TreeLast", w.TreeLast);
    s.Set("SkillCount", w.SkillCount);
    Json names = Json::MakeArray();
    for (const auto& n : w.SkillNames) names.Push(n);
    s.Set("SkillNames", names);
    s.Set("CurTree", w.CurTree);
    s.Set("CurSkillID", w.CurSkillID);
    s.Set("CurButton", w.CurButton);
    s.Set("CurSlot", w.CurSlot);
    Json p = Json::MakeObject();
    p.Set("CharName", w.Player.CharName);
    p.Set("Level", w.Player.Level);
    p.Set("CreditsSpent", w.Player.CreditsSpent);
    p.Set("TotalXP", w.Player.TotalXP);
    Json slots = Json::MakeArray();
    for (const auto& slot : w.Player.TrainedSkills) slots.Push(SlotJson(slot));
    p.Set("TrainedSkills", slots);
    p.Set("AvailXP", w.Player.AvailXP);
    s.Set("Player", p);
    // A pointer value would differ from run to run, so the dump says just whether the library is
    // loaded.
    s.Set("PicLib", w.PicLib.Get() != nullptr);
    Json maxLevels = Json::MakeArray();
    for (int16_t m : w.MaxLevelByXPTree) maxLevels.Push(m);
    s.Set("MaxLevelByXPTree", maxLevels);
    s.Set("SkillsPosition", w.SkillsPosition());
    return s;
}

Json DrawingJson(PlannerWindow& w, const RecordingCanvas& canvas) {
    Json d = Json::MakeObject();
    Json ops = Json::MakeArray();
    for (const DrawOp& op : canvas.ops) {
        Json o = Json::MakeObject();
        if (op.kind == DrawOp::Kind::Text) {
            o.Set("op", "text");
            o.Set("x", op.x1);
            o.Set("y", op.y1);
            o.Set("text", op.text);
        } else {
            o.Set("op", "line");
            o.Set("x1", op.x1);
            o.Set("y1", op.y1);
            o.Set("x2", op.x2);
            o.Set("y2", op.y2);
        }
        o.Set("color", ColorJson(op.color));
        ops.Push(o);
    }
    d.Set("ops", ops);
    // The print position and current colour come from the window, not from the recorded ops.
    d.Set("CurrentX", w.CurrentX);
    d.Set("CurrentY", w.CurrentY);
    d.Set("ForeColor", ColorJson(w.ForeColor));
    return d;
}

Json DialogJson(const DialogRecord& r) {
    Json o = Json::MakeObject();
    o.Set("kind", r.kind);
    o.Set("text", r.text);
    o.Set("title", r.title);
    // "default" changes type with the kind: the button number for a message box, a text for the
    // other dialogs.
    if (r.kind == "msgbox") {
        o.Set("buttons", r.buttons);
        o.Set("icon", r.icon);
        o.Set("default", r.defaultButton);
    } else {
        o.Set("default", r.defaultText);
    }
    o.Set("answer", r.answer);
    return o;
}

}  // namespace

std::vector<std::string> RenderPrintedLines(const std::vector<PrintLine>& document) {
    std::vector<std::string> out;
    for (const PrintLine& line : document) {
        std::string text;
        for (const PrintItem& item : line) {
            // Columns count from 1, and 0 means "go on where the text ends". With column 5, "abc"
            // is padded to four characters and the item starts at the fifth. A text of exactly
            // four stays on its line; one of six is finished first, and the item goes on a new
            // line after four blanks.
            if (item.column > 0) {
                const size_t col = static_cast<size_t>(item.column - 1);
                if (text.size() > col) {
                    out.push_back(text);
                    text.clear();
                }
                text.resize(col, ' ');
            }
            text += item.text;
        }
        // Pushed even when empty, so a blank line in the document stays a line in the result.
        out.push_back(text);
    }
    return out;
}

Json DumpWindow(PlannerWindow& window, ScriptedPlatform& platform, RecordingCanvas& canvas, bool takeDialogs) {
    Json out = Json::MakeObject();
    Json controls = Json::MakeObject();
    for (Control* c : window.AllControls()) controls.Set(c->Key(), ControlJson(*c));
    out.Set("controls", controls);
    out.Set("state", StateJson(window));
    out.Set("drawing", DrawingJson(window, canvas));
    Json dialogs = Json::MakeArray();
    for (const auto& d : platform.dialogs) dialogs.Push(DialogJson(d));
    // Has to follow the loop above, which still reads the log. Once taken, the next dump shows
    // just the dialogs that came after this one.
    if (takeDialogs) platform.TakeDialogs();
    out.Set("dialogs", dialogs);
    Json setting = Json::MakeObject();
    for (const auto& [key, value] : platform.settings) {
        // Settings are keyed by (section, key), while the dump nests keys inside sections. Find
        // gives read-only access, so the section is copied, extended and set again under its name.
        const Json* section = setting.Find(key.first);
        Json updated = section ? *section : Json::MakeObject();
        updated.Set(key.second, value);
        setting.Set(key.first, updated);
    }
    out.Set("setting", setting);
    Json files = Json::MakeObject();
    std::error_code ec;
    std::vector<std::pair<std::string, int64_t>> found;
    // With the error code passed, a folder that cannot be opened gives an empty "files" object
    // instead of an exception.
    for (const auto& entry : fs::directory_iterator(platform.ProgramFolder(), ec)) {
        found.emplace_back(entry.path().filename().string(),
                           entry.is_regular_file() ? static_cast<int64_t>(entry.file_size()) : -1);
    }
    // Directory order is unspecified; sorting by name keeps dumps comparable.
    std::sort(found.begin(), found.end());
    for (const auto& [name, size] : found) files.Set(name, size);
    out.Set("files", files);
    out.Set("ended", platform.ended);
    Json browsed = Json::MakeArray();
    for (const auto& u : platform.browsedUrls) browsed.Push(u);
    out.Set("browsed", browsed);
    Json printed = Json::MakeArray();
    for (const auto& doc : platform.printedDocuments) {
        Json lines = Json::MakeArray();
        for (const auto& line : RenderPrintedLines(doc)) lines.Push(line);
        printed.Push(lines);
    }
    out.Set("printed", printed);
    out.Set("printedImages", platform.printedWindowImages);
    Json downloaded = Json::MakeArray();
    for (const auto& u : platform.downloadedUrls) downloaded.Push(u);
    out.Set("downloaded", downloaded);
    return out;
}

}  // namespace brevik::testing
