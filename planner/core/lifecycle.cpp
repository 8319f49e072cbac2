#include <filesystem>
#include <system_error>

#include "planner_window.h"
#include "sequential_file.h"
#include "text_encoding.h"

namespace brevik {
namespace fs = std::filesystem;

namespace {

constexpr const char* kVersionSection = "Version";
constexpr const char* kVersionKey = "DBVersion";
constexpr const char* kDefaultDBVersion = "1.00";

std::string UpdateConfirmation(const std::string& version) {
    return "Update to DB v" + version + " was successful.  Thank you for updating.";
}

}  // namespace

bool PlannerWindow::Start() {
    Form_Load();
    if (ended_) return false;
    // The data controls open their record sets as the window is first shown.
    if (!OpenDatabase()) {
        EndProgram(1);
        return false;
    }
    Form_Resize();
    return true;
}

void PlannerWindow::Form_Load() {
    // 1. The picture library's object; one held from an earlier load goes first.
    PicLib.Reset();
    void* raw = nullptr;
    const com::HRESULT hr = com::CreateInstance(omblet::CLSID_ZethTamsel, omblet::IID__ZethTamsel, &raw);
    if (com::FAILED(hr) || raw == nullptr) {
        MsgBox("The skill picture library (class Omblet.ZethTamsel) cannot be created: " + com::LastErrorDescription() +
                   "\n\nRegister it with \"brevik-register register libomblet.so\" and start the program again.",
               MsgButtons::OK, MsgIcon::Critical);
        EndProgram(1);
        return;
    }
    PicLib.Attach(static_cast<omblet::_ZethTamsel*>(raw));

    // 2. A downloaded database waiting to be swapped in.
    ApplyDownloadedDB();

    // 3, 4. The data controls are bound to Data.mdb; the record sets open when the window shows.
    dbSkills.SetTag(ProgramFile("Data.mdb"));
    dbXP.SetTag(ProgramFile("Data.mdb"));

    // 5. Nothing to save yet.
    Saved = true;

    // 6. The drawing is persistent: the canvas keeps what is drawn on it.

    // 7. The database version in use.
    DBVersion = platform_.GetSetting(kVersionSection, kVersionKey).value_or(kDefaultDBVersion);

    // 8. The program's version text.
    AppVersion = std::to_string(platform_.AppMajor()) + "." + FormatTwoDigits(platform_.AppMinor());

    // 9. A version file installed by hand; any failure ends the load quietly.
    const std::string dbver = ProgramFile("DBver");
    std::string content;
    std::error_code ec;
    if (!fs::is_regular_file(dbver, ec) || !ReadWholeFile(dbver, &content, nullptr)) return;
    ValueReader reader(content);
    const std::optional<std::string> value = reader.Next();
    if (!value) return;   // no value at all
    if (!fs::remove(dbver, ec) || ec) return;
    if (!value->empty()) DBVersion = Cp1252ToUtf8(*value);
    platform_.SaveSetting(kVersionSection, kVersionKey, DBVersion);
    MsgBox(UpdateConfirmation(DBVersion));
}

void PlannerWindow::ApplyDownloadedDB() {
    const std::string pending = ProgramFile("Data2.mdb");
    std::error_code ec;
    if (!fs::is_regular_file(pending, ec)) return;
    // rename() replaces Data.mdb in one step: the folder always holds a complete
    // Data.mdb, the old one or the new one, and Data2.mdb goes only on success.
    fs::rename(pending, ProgramFile("Data.mdb"), ec);
    if (ec) return;
    DBVersion = platform_.GetSetting(kVersionSection, kVersionKey).value_or(kDefaultDBVersion);
    MsgBox(UpdateConfirmation(DBVersion));
}

void PlannerWindow::Form_Resize() {
    // The window keeps one size; setting it runs this handler again, nested,
    // which then changes nothing.
    if (resizeDepth_ > 0) return;
    ++resizeDepth_;
    if (frmBV.HeightTwips() != 9930) frmBV.SetHeight(9930 / kTwipsPerPixel);
    if (frmBV.WidthTwips() != 7455) frmBV.SetWidth(7455 / kTwipsPerPixel);
    --resizeDepth_;
}

void PlannerWindow::Form_Unload(int16_t& Cancel) {
    (void)Cancel;   // closing is never refused
    if (!Restarting) EndProgram(0);
}

void PlannerWindow::ReloadWindow() {
    int16_t cancel = 0;
    Form_Unload(cancel);
    if (ended_) return;
    // The window goes with all its controls and record sets, so Data.mdb can be replaced.
    platform_.UnloadWindow();
    skills_.reset();
    xptrees_.reset();
    canvas_.Clear();
    static_cast<WindowState&>(*this) = WindowState{};
    static_cast<WindowControls&>(*this) = WindowControls{};
    BindControls();
    platform_.LoadWindow();
    Form_Load();
    if (ended_) return;
    if (!OpenDatabase()) {
        EndProgram(1);
        return;
    }
    Form_Resize();
}

void PlannerWindow::mnuAbout_Click() {
    MsgBox("Brevik, a character planner\n\nProgram version " + AppVersion + "\nDatabase version " + DBVersion +
           "\n\nCopyright \u00a9 2026 the Brevik developers");
}

void PlannerWindow::mnuCredits_Click() {
    MsgBox("I was able to collect the data on humans, but thank you to all of the following for helping with the "
           "Lugian and Tumerok data: Aster Quill, Bram Holloway, Cerys Vantongeren, Dov Marlowe and the readers of "
           "the Lantern Hall fan site.\n\n"
           "The skill data that comes with this program is invented for it and belongs to no game. The skill "
           "pictures come from game-icons.net, by their authors, under the Creative Commons Attribution 3.0 "
           "licence (CC BY 3.0).");
}

}  // namespace brevik
