/*
 * Clicks menu items of a window built on in-memory tables and checks what reaches the scripted
 * platform: the addresses opened in the browser, the file downloaded and the box shown. Stored
 * settings and scripted answers go in before the click, and the platform's records are read after
 * it. Every case starts a new window, so nothing carries over to the next one. Both tests also
 * require that the caption of lblInfo is the same before and after the clicks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "handlers.h"
#include "test_window.h"

namespace brevik::testing {
namespace {

// The version is stored before Start, so that the window can find it while starting. An empty
// argument leaves the setting out instead of storing an empty text.
std::unique_ptr<TestWindow> Started(const std::string& dbVersion = {}) {
    auto t = std::make_unique<TestWindow>(MemoryOpener(MakeSkillsTable({}), MakeXPTable(DefaultXPFigure, DefaultThreshold)));
    if (!dbVersion.empty()) t->platform.settings[{"Version", "DBVersion"}] = dbVersion;
    EXPECT_TRUE(t->Start());
    return t;
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

TEST(WebPages, OpenTheirAddressesOnTheHostOfTheSetting) {
    struct Case {
        const char* what;
        const char* host;       // nullptr: no setting
        std::string dbVersion;
        std::vector<std::string> clicks;
        std::vector<std::string> urls;
    };
    const std::string placeholder = "http://brevik.example.invalid/Progs/ZethBrevik/";
    const std::string local = "http://127.0.0.1:8123/Progs/ZethBrevik/";
    // An update check opens two addresses in a fixed order, the program's version first and the
    // database's second. A trailing slash on the host makes no difference, and a host of blanks
    // counts as no setting. In the last case even the letter x is encoded, as %78, and é becomes
    // its two UTF-8 bytes, %C3%A9.
    const Case cases[] = {
        {"check for updates", nullptr, "1.00", {"mnuCheckForUpdates"},
         {placeholder + "UpdateCheck.php?version=1.02", placeholder + "DBUpdateCheck.php?dbversion=1.00"}},
        {"donate twice", nullptr, "1.00", {"mnuDonate", "mnuDonate"},
         {placeholder + "donate.php", placeholder + "donate.php"}},
        {"visit", "127.0.0.1:8123/", "1.00", {"mnuVisitOurWebsite"}, {local + "index.php"}},
        {"blank host", "  ", "1.00", {"mnuVisitOurWebsite"}, {placeholder + "index.php"}},
        // A version from the setting cannot change the address: all but digits and "." are encoded.
        {"encoded version", "127.0.0.1:8123", "1.0 5&x=#/\u00e9", {"mnuCheckForUpdates"},
         {local + "UpdateCheck.php?version=1.02",
          local + "DBUpdateCheck.php?dbversion=1.0%205%26%78%3D%23%2F%C3%A9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Started(c.dbVersion);
        // The host is stored after Start, so these cases pass only if the window looks it up later
        // than that.
        if (c.host) t->platform.settings[{"Web", "Host"}] = c.host;
        const std::string status = t->window.lblInfo.Caption();
        for (const std::string& click : c.clicks) t->Click(click);
        EXPECT_EQ(t->platform.browsedUrls, c.urls);
        EXPECT_TRUE(t->platform.dialogs.empty());
        EXPECT_EQ(t->window.lblInfo.Caption(), status);
    }
}

TEST(DatabaseUpdate, ComparesTheVersionsAsLeadingNumbers) {
    struct Case {
        std::string inUse, onServer;
        bool newer;
    };
    // Text after the number is ignored, and text without a number counts as 0. So 1.1 equals 1.10,
    // 1.9 is above 1.10, abc is below 1.05 but above -1, and 10 is above 2 although it sorts
    // before it as text.
    const Case cases[] = {
        {"1.00", "1.00", false}, {"1.1", "1.10", false}, {"1.9", "1.10", false}, {"1.10", "1.9", true},
        {"1.09", "1.10", true},
        {"1.00", "1.05", true},  {"1.05", "abc", false}, {"-1", "abc", true},    {"1.00", "1.05beta", true},
        {"2", "10", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inUse + " in use, " + c.onServer + " on the server");
        auto t = Started(c.inUse);
        const std::string source = t->folder.File("server-DBver");
        WriteFile(source, "\"" + c.onServer + "\"\r\n");
        t->platform.AnswerDownload(0, source);
        // Cancel ends a newer case at the question, so the version file stays the only download in
        // both kinds of case.
        t->platform.AnswerMsgBox(c.newer ? MsgAnswer::Cancel : MsgAnswer::OK);
        const std::string status = t->window.lblInfo.Caption();
        try {
            t->Click("mnuDLMostRecentDB");
        } catch (const ScriptError& e) {
            ADD_FAILURE() << e.message;
        }

        ASSERT_EQ(t->platform.dialogs.size(), 1u);
        const DialogRecord& box = t->platform.dialogs[0];
        if (c.newer) {
            EXPECT_EQ(box.text, "There is a newer version of the XP and Skills database available.  Click OK to download.");
            EXPECT_EQ(box.title, "DB Update Available");
            EXPECT_EQ(box.buttons, "OKCancel");
        } else {
            EXPECT_EQ(box.text, "Your copy of the database is up to date.");
            EXPECT_EQ(box.title, "Zeth Brevik");
            EXPECT_EQ(box.buttons, "OK");
        }
        EXPECT_EQ(box.icon, "none");
        EXPECT_EQ(t->platform.downloadedUrls,
                  std::vector<std::string>{"http://brevik.example.invalid/Progs/ZethBrevik/DBver"});
        EXPECT_FALSE(std::filesystem::exists(t->folder.File("DBver")));
        EXPECT_EQ(t->window.DBVersion, c.inUse);
        EXPECT_EQ(t->window.lblInfo.Caption(), status);
    }
}

}  // namespace
}  // namespace brevik::testing
