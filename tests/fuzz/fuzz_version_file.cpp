// libFuzzer target: any bytes as the version file, both as one installed by
// hand and found at start-up and as the one the update downloads. The window
// keeps running, the downloaded file never stays behind, and the version taken
// from it always goes into the web addresses as one encoded query value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "handlers.h"
#include "test_window.h"

namespace {

using namespace brevik;
using namespace brevik::testing;

// Answers every box with OK; the downloads deliver the input, then a stand-in database.
class FuzzPlatform : public ScriptedPlatform {
public:
    FuzzPlatform(std::string folder, std::string versionFile)
        : ScriptedPlatform(std::move(folder)), versionFile_(std::move(versionFile)) {}
    MsgAnswer MessageBox(const MessageBoxRequest&) override { return MsgAnswer::OK; }
    int32_t DownloadToFile(const std::string& url, const std::string& path) override {
        std::ofstream out(path, std::ios::binary);
        out << (url.ends_with("/DBver") ? versionFile_ : std::string("stand-in database"));
        return out ? 0 : 1;
    }

private:
    std::string versionFile_;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The query value decoded again; aborts on anything but digits, "." and %XX.
std::string DecodeQueryValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if ((c >= '0' && c <= '9') || c == '.') {
            out += c;
        } else if (c == '%' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 && HexValue(value[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
            i += 2;
        } else {
            std::abort();
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto skills = MakeSkillsTable({});
    static const auto xptrees = MakeXPTable(DefaultXPFigure, DefaultThreshold);
    UsePrivatePictureRegistry();

    const std::string content(reinterpret_cast<const char*>(data), size);
    TempFolder folder;
    std::ofstream(folder.File("DBver"), std::ios::binary) << content;
    FuzzPlatform platform(folder.path(), content);
    RecordingCanvas canvas;
    PlannerWindow window(platform, canvas, MemoryOpener(skills, xptrees));
    if (!window.Start()) std::abort();

    RunClickHandler(window, "mnuDLMostRecentDB");
    if (window.Ended()) std::abort();
    namespace fs = std::filesystem;
    for (const char* left : {"DBver", "Data2.mdb", "Data2.mdb.download"}) {
        if (fs::exists(folder.File(left))) std::abort();
    }

    RunClickHandler(window, "mnuCheckForUpdates");
    if (platform.browsedUrls.size() != 2) std::abort();
    const std::string prefix = "http://brevik.example.invalid/Progs/ZethBrevik/DBUpdateCheck.php?dbversion=";
    const std::string& url = platform.browsedUrls[1];
    if (!url.starts_with(prefix) || DecodeQueryValue(url.substr(prefix.size())) != window.DBVersion) std::abort();
    return 0;
}
