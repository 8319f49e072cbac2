// The Help menu's web half: the newest skills database from the maker's
// server, and the web pages opened in the user's browser.
#include <filesystem>
#include <optional>
#include <system_error>

#include "planner_window.h"
#include "sequential_file.h"
#include "text_encoding.h"

namespace brevik {
namespace fs = std::filesystem;

namespace {

// The maker's server is a per-user setting; until it is set the program
// points at a host that can never resolve.
constexpr const char* kWebSection = "Web";
constexpr const char* kHostKey = "Host";
constexpr const char* kPlaceholderHost = "brevik.example.invalid";
constexpr const char* kSitePath = "/Progs/ZethBrevik/";

constexpr const char* kVersionSection = "Version";
constexpr const char* kVersionKey = "DBVersion";

constexpr const char* kUpdateFailed =
    "Update failed.  Please go to 'Help --> Check for Updates' and manually download the database.";

// The database arrives under this name and becomes Data2.mdb only once it is
// known to be a complete skills database: start-up swaps in any Data2.mdb.
constexpr const char* kIncomingDatabase = "Data2.mdb.download";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A version as a query value: digits and "." as they are, every other byte
// percent-encoded, so that no version text can change the address.
std::string QueryValue(const std::string& version) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(version.size());
    for (const char ch : version) {
        if (IsDigit(ch) || ch == '.') {
            out += ch;
        } else {
            const auto byte = static_cast<unsigned char>(ch);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

// Reads the first value of the downloaded version file by the start-up's rule
// and deletes the file. Nothing when the file holds no value or cannot be read
// or deleted: a version file left behind would be taken for a hand-installed
// one at the next start.
std::optional<std::string> TakeVersionFile(const std::string& path) {
    std::string content;
    const bool read = ReadWholeFile(path, &content, nullptr);
    std::error_code ec;
    fs::remove(path, ec);
    if (!read || ec) return std::nullopt;
    ValueReader reader(content);
    const std::optional<std::string> value = reader.Next();
    if (!value) return std::nullopt;
    return Cp1252ToUtf8(*value);
}

}  // namespace

std::string PlannerWindow::WebAddress(const std::string& page) {
    std::string host = platform_.GetSetting(kWebSection, kHostKey).value_or(std::string());
    while (!host.empty() && (host.back() == '/' || host.back() == ' ')) host.pop_back();
    while (!host.empty() && host.front() == ' ') host.erase(host.begin());
    if (host.empty()) host = kPlaceholderHost;
    return "http://" + host + kSitePath + page;
}

void PlannerWindow::mnuCheckForUpdates_Click() {
    platform_.OpenInBrowser(WebAddress("UpdateCheck.php") + "?version=" + QueryValue(AppVersion));
    platform_.OpenInBrowser(WebAddress("DBUpdateCheck.php") + "?dbversion=" + QueryValue(DBVersion));
}

void PlannerWindow::mnuDonate_Click() { platform_.OpenInBrowser(WebAddress("donate.php")); }

void PlannerWindow::mnuVisitOurWebsite_Click() { platform_.OpenInBrowser(WebAddress("index.php")); }

void PlannerWindow::mnuDLMostRecentDB_Click() {
    // The version on the server.
    const std::string versionFile = ProgramFile("DBver");
    const int32_t versionResult = platform_.DownloadToFile(WebAddress("DBver"), versionFile);
    if (ended_) return;   // the window was closed while the transfer ran
    if (versionResult != 0) {
        MsgBox(kUpdateFailed, MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    const std::optional<std::string> newVersion = TakeVersionFile(versionFile);
    if (!newVersion) {
        MsgBox(kUpdateFailed, MsgButtons::OK, MsgIcon::Critical);
        return;
    }

    if (LeadingNumber(DBVersion) >= LeadingNumber(*newVersion)) {
        MsgBox("Your copy of the database is up to date.");
        return;
    }
    if (MsgBox("There is a newer version of the XP and Skills database available.  Click OK to download.",
               MsgButtons::OKCancel, MsgIcon::None, "DB Update Available") == MsgAnswer::Cancel) {
        return;
    }

    lblInfo.SetCaption("Downloading newest DB...one moment please");
    platform_.RepaintNow(lblInfo);   // the download blocks the window

    // Only a complete file that opens as a skills database becomes Data2.mdb.
    const std::string incoming = ProgramFile(kIncomingDatabase);
    const int32_t databaseResult = platform_.DownloadToFile(WebAddress("Data.mdb"), incoming);
    if (ended_) return;
    bool usable = false;
    if (databaseResult == 0 && openDatabase_) {
        const OpenedDatabase check = openDatabase_(incoming);
        usable = check.skills && check.xptrees;
    }
    std::error_code ec;
    if (usable) {
        fs::rename(incoming, ProgramFile("Data2.mdb"), ec);
        usable = !ec;
    }
    if (!usable) {
        fs::remove(incoming, ec);
        MsgBox(kUpdateFailed, MsgButtons::OK, MsgIcon::Critical);
        return;
    }

    DBVersion = *newVersion;
    platform_.SaveSetting(kVersionSection, kVersionKey, DBVersion);
    MsgBox("Download successful:  The program will now restart.  The program should tell you that the database has "
           "been successfully downloaded when it runs again.");
    Restarting = true;
    // The load that follows swaps Data2.mdb in and confirms the new version.
    ReloadWindow();
}

}  // namespace brevik
