// The online update and the web pages of the window model, with the real
// download (Qt Network) against a local web server and the real browser call
// (QDesktopServices, caught by a URL handler).
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QProcess>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "csv_table.h"
#include "handlers.h"
#include "jet_writer.h"
#include "qt_common.h"
#include "qt_download.h"
#include "qt_platform.h"
#include "test_window.h"

namespace brevik::testing {
namespace fs = std::filesystem;

// Takes the addresses QDesktopServices would have opened in the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    // setUrlHandler finds this slot through the string "open", so a rename has to be made in both
    // places.
    void open(const QUrl& url) { urls.push_back(url); }
};

namespace {

// server.py serving `root` on 127.0.0.1; stopped (killed) with the object.
class LocalServer {
public:
    explicit LocalServer(const std::string& root) {
        process_.setProgram(QStringLiteral(BREVIK_PYTHON));
        process_.setArguments({QStringLiteral(BREVIK_UPDATE_SERVER), qt::ToQString(root), QStringLiteral("90")});
        // The server's error output goes to the test's own, while its standard output stays
        // readable here for the port.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (process_.waitForStarted(10000)) {
            // Waits for the first full line, which carries the port. The 10 seconds apply to each
            // wait for new data, and the loop also ends when the server exits.
            while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {}
            port_ = process_.readLine().trimmed().toStdString();
        }
    }
    // Waits after the kill, so that the process is normally gone before its QProcess is destroyed.
    ~LocalServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // False both when the process did not start and when it printed no port. Tests assert this
    // before they use Host(), which would otherwise end in a bare colon.
    bool Running() const { return !port_.empty(); }
    std::string Host() const { return "127.0.0.1:" + port_; }

private:
    QProcess process_;
    std::string port_;
};

// Downloads for real; everything else scripted.
class HttpPlatform : public ScriptedPlatform {
public:
    using ScriptedPlatform::ScriptedPlatform;
    // Replaces the queued download answers, so tests on this platform need no AnswerDownload. The
    // address is logged before the transfer, which means failed downloads appear in the log too.
    // The limits are read at each call, so a test may shorten them after construction.
    int32_t DownloadToFile(const std::string& url, const std::string& path) override {
        downloadedUrls.push_back(url);
        return qt::DownloadToFile(url, path, limits);
    }
    qt::DownloadLimits limits;
};

// A file that cannot be opened reads as empty.
std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the content has left the stream's
// buffer when the function returns. Existing content is replaced; missing folders are not created.
void Write(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// The sample tables as a database, with record 1 renamed so that it tells which
// file the window reads; with `records` set, only that many "Skills" records.
void WriteDatabase(const std::string& path, std::optional<size_t> records = std::nullopt) {
    jetwriter::TableData skills = jetwriter::ReadCsvTable(BREVIK_DATA_DIR "/skills.csv", "Skills");
    jetwriter::TableData xptrees = jetwriter::ReadCsvTable(BREVIK_DATA_DIR "/xptrees.csv", "XPTrees");
    // Row 1, column 2 is the name of skill 1. The cut below comes afterwards and keeps this row as
    // long as records is at least 2.
    skills.rows.at(1).at(2) = std::string("Renewed Spark");
    if (records) skills.rows.resize(*records);
    jetwriter::WriteDatabase(path, {skills, xptrees});
}

// Sorted, because directory order is unspecified and callers compare the whole list. That
// comparison also shows a partial download left behind.
std::vector<std::string> FolderFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Member order matters twice. The folders come before the platform and window that use them, and
// the server comes last, so it is destroyed first and stops before the folder it serves is
// removed.
struct UpdateWindow {
    UpdateWindow()
        : platform(folder.path()), window((UsePrivatePictureRegistry(), platform), canvas, JetOpener()) {
        // Without an error code argument a failed copy throws, so a test does not go on without
        // its database.
        fs::copy_file(SampleDatabasePath(), folder.File("Data.mdb"));
        fs::create_directories(site());
        server = std::make_unique<LocalServer>(www.path());
        // Set before a test calls Start, so that the update addresses lead to the local server.
        platform.settings[{"Web", "Host"}] = server->Host();
    }
    // Mirrors the path in the update addresses, so a file written here is served under the address
    // the window asks for.
    std::string site() const { return www.File("Progs/ZethBrevik"); }
    std::string Served(const std::string& name) const { return site() + "/" + name; }

    TempFolder folder;
    TempFolder www;
    HttpPlatform platform;
    RecordingCanvas canvas;
    PlannerWindow window;
    std::unique_ptr<LocalServer> server;
};

const char* const kFailed =
    "Update failed.  Please go to 'Help --> Check for Updates' and manually download the database.";
const char* const kNewer = "There is a newer version of the XP and Skills database available.  Click OK to download.";
const char* const kDownloading = "Downloading newest DB...one moment please";

// Runs the update through outcomes that must leave the old database in use: nothing newer, an
// offer declined, or a failure in the version check, the transfer or the downloaded content. Every
// case gets its own window, folders and server, so none sees what another left behind.
TEST(HttpUpdate, EndsWithTheRightMessageAndNeverKeepsABadDatabase) {
    // Cut and Stalled both serve a good database and differ in the marker file written next to it.
    // NotADatabase and WrongLayout arrive complete and have to be refused for their content.
    enum class Db { Missing, Good, Cut, Stalled, NotADatabase, WrongLayout };
    struct Case {
        const char* what;
        std::string inUse;
        std::optional<std::string> versionFile;   // nothing: 404
        Db database;
        // One answer for each expected box. A surplus box finds the queue empty and throws
        // ScriptError.
        std::vector<MsgAnswer> answers;
        std::vector<std::string> boxes;            // texts, in order
        std::string status;                        // empty: untouched
    };
    // The first two cases pin down that versions compare as decimal numbers: 1.10 equals 1.1 and
    // is lower than 1.9, so neither is offered. Comparing the parts around the dot would put 10
    // above both 1 and 9. They also cover a version file with and without quotes.
    const Case cases[] = {
        {"1.1 in use, 1.10 on the server", "1.1", "\"1.10\"\r\n", Db::Good, {MsgAnswer::OK},
         {"Your copy of the database is up to date."}, ""},
        {"1.9 in use, 1.10 on the server", "1.9", "1.10\r\n", Db::Good, {MsgAnswer::OK},
         {"Your copy of the database is up to date."}, ""},
        {"newer, then Cancel", "1.00", "\"1.05\"\r\n", Db::Good, {MsgAnswer::Cancel}, {kNewer}, ""},
        {"no version file on the server", "1.00", std::nullopt, Db::Good, {MsgAnswer::OK}, {kFailed}, ""},
        {"a version file with no value", "1.00", "", Db::Good, {MsgAnswer::OK}, {kFailed}, ""},
        {"no database on the server", "1.00", "1.05", Db::Missing, {MsgAnswer::OK, MsgAnswer::OK},
         {kNewer, kFailed}, kDownloading},
        {"the server stops mid-transfer", "1.00", "1.05", Db::Cut, {MsgAnswer::OK, MsgAnswer::OK},
         {kNewer, kFailed}, kDownloading},
        {"the server goes quiet", "1.00", "1.05", Db::Stalled, {MsgAnswer::OK, MsgAnswer::OK},
         {kNewer, kFailed}, kDownloading},
        {"a Data.mdb that is no database", "1.00", "1.05", Db::NotADatabase, {MsgAnswer::OK, MsgAnswer::OK},
         {kNewer, kFailed}, kDownloading},
        {"a database of the wrong layout", "1.00", "1.05", Db::WrongLayout, {MsgAnswer::OK, MsgAnswer::OK},
         {kNewer, kFailed}, kDownloading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateWindow u;
        ASSERT_TRUE(u.server->Running());
        // Keeps the stalled case short: the download gives up after a second without data.
        u.platform.limits.idle = std::chrono::seconds(1);
        // Has to be in place before Start, since the version in use comes from this setting.
        u.platform.settings[{"Version", "DBVersion"}] = c.inUse;
        if (c.versionFile) Write(u.Served("DBver"), *c.versionFile);
        switch (c.database) {
        case Db::Missing: break;
        case Db::Good: WriteDatabase(u.Served("Data.mdb")); break;
        case Db::Cut: WriteDatabase(u.Served("Data.mdb")); Write(u.Served("Data.mdb.cut"), ""); break;
        case Db::Stalled: WriteDatabase(u.Served("Data.mdb")); Write(u.Served("Data.mdb.stall"), ""); break;
        // The transfer itself succeeds here, so the failure message must come from examining the
        // file.
        case Db::NotADatabase: Write(u.Served("Data.mdb"), std::string(4096, 'x')); break;
        // The file is a real database, but its "Skills" table has just 200 records.
        case Db::WrongLayout: WriteDatabase(u.Served("Data.mdb"), 200); break;
        }
        ASSERT_TRUE(u.window.Start());
        // Taken after Start and before the click, so an empty status in the table means that the
        // update left the caption alone.
        const std::string designedStatus = u.window.lblInfo.Caption();
        const std::vector<uint8_t> database = Bytes(u.folder.File("Data.mdb"));
        for (MsgAnswer a : c.answers) u.platform.AnswerMsgBox(a);
        // ScriptError is not a std::exception, so the test framework could not print its message.
        // Catching it here reports the text and lets the checks below and the remaining cases run.
        try {
            RunClickHandler(u.window, "mnuDLMostRecentDB");
        } catch (const ScriptError& e) {
            ADD_FAILURE() << e.message;
        }

        std::vector<std::string> boxes;
        for (const DialogRecord& d : u.platform.dialogs) boxes.push_back(d.text);
        EXPECT_EQ(boxes, c.boxes);
        // The comparison comes first for a reason: the expected lists have at least one entry, so
        // equality guarantees that back() exists.
        if (boxes == c.boxes && boxes.back() == kFailed) {
            EXPECT_EQ(u.platform.dialogs.back().icon, "critical");
        }
        EXPECT_EQ(u.window.lblInfo.Caption(), c.status.empty() ? designedStatus : c.status);
        // Nothing changed but the status line: the version, the setting and the files.
        EXPECT_EQ(u.window.DBVersion, c.inUse);
        // The extra parentheses are needed because braces do not shield commas from the macro's
        // argument parsing.
        EXPECT_EQ((u.platform.settings[{"Version", "DBVersion"}]), c.inUse);
        EXPECT_EQ(FolderFiles(u.folder.path()), std::vector<std::string>{"Data.mdb"});
        // Compares content as well as names, since a swapped or truncated Data.mdb would pass the
        // folder listing.
        EXPECT_EQ(Bytes(u.folder.File("Data.mdb")), database);
        EXPECT_EQ(u.platform.unloads, 0);
        EXPECT_FALSE(u.window.Ended());
    }
}

TEST(HttpUpdate, ANewerDatabaseIsDownloadedSwappedInAndConfirmed) {
    UpdateWindow u;
    ASSERT_TRUE(u.server->Running());
    u.platform.settings[{"Version", "DBVersion"}] = "1.00";
    Write(u.Served("DBver"), "\"1.05\"\r\n");
    WriteDatabase(u.Served("Data.mdb"));
    ASSERT_TRUE(u.window.Start());
    u.window.Player.CharName = "Vesna";   // dropped by the reload
    u.window.Player.Level = 12;
    // One OK each for the offer, the notice of the restart and the confirmation after it. The
    // single click below is expected to run through all three.
    for (int i = 0; i < 3; ++i) u.platform.AnswerMsgBox(MsgAnswer::OK);
    RunClickHandler(u.window, "mnuDLMostRecentDB");

    const std::string base = "http://" + u.server->Host() + "/Progs/ZethBrevik/";
    // Order counts: the version file is asked for first, the database second, and nothing is
    // fetched twice.
    EXPECT_EQ(u.platform.downloadedUrls, (std::vector<std::string>{base + "DBver", base + "Data.mdb"}));
    std::vector<std::string> boxes;
    for (const DialogRecord& d : u.platform.dialogs) boxes.push_back(d.text);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         kNewer,
                         "Download successful:  The program will now restart.  The program should tell you that the "
                         "database has been successfully downloaded when it runs again.",
                         "Update to DB v1.05 was successful.  Thank you for updating."}));
    // Reloaded: the new file in use under its name, its version recorded, no character.
    EXPECT_EQ(u.platform.unloads, 1);
    // The platform just counts unloads and loads, so one of each shows that the window asked for
    // exactly one restart.
    EXPECT_EQ(u.platform.loads, 1);
    EXPECT_EQ(FolderFiles(u.folder.path()), std::vector<std::string>{"Data.mdb"});
    // The file in use must match the served one byte for byte.
    EXPECT_EQ(Bytes(u.folder.File("Data.mdb")), Bytes(u.Served("Data.mdb")));
    EXPECT_EQ(u.window.DBVersion, "1.05");
    EXPECT_EQ((u.platform.settings[{"Version", "DBVersion"}]), "1.05");
    EXPECT_FALSE(u.window.Restarting);
    // Compares the whole character with a default one, so the name and level set above must be
    // gone and no other field may linger.
    EXPECT_EQ(u.window.Player, Player{});
    EXPECT_EQ(u.window.SkillCount, 0);
    // An assertion, because the field read next is meaningless without a current record.
    ASSERT_TRUE(u.window.MoveSkills(1));
    // This name exists only in the served database, so it proves that the window reads the new
    // file and not the sample it started with.
    EXPECT_EQ(u.window.SkillField(2).ToDisplayText(), "Renewed Spark");
    EXPECT_FALSE(u.window.Ended());
}

TEST(HttpUpdate, ADownloadIsAllOrNothing) {
    // The platform's download on its own: a failed transfer leaves the target as it was.
    TempFolder www;
    // A folder apart from the served one, so that its listing shows nothing but what the downloads
    // leave there.
    TempFolder target;
    fs::create_directories(www.File("f"));
    Write(www.File("f/whole"), std::string(100000, 'w'));
    Write(www.File("f/cut"), std::string(100000, 'c'));
    Write(www.File("f/cut.cut"), "");
    Write(www.File("f/stall"), std::string(100000, 's'));
    Write(www.File("f/stall.stall"), "");
    LocalServer server(www.path());
    ASSERT_TRUE(server.Running());
    const std::string url = "http://" + server.Host() + "/f/";
    const std::string file = target.File("out");
    // Gives the target known content. The failing downloads all aim at this file, and the checks
    // after them expect it unchanged.
    Write(file, "before");

    EXPECT_EQ(qt::DownloadToFile(url + "missing", file), 203);   // ContentNotFoundError
    EXPECT_EQ(qt::DownloadToFile(url + "cut", file), 2);   // RemoteHostClosedError
    qt::DownloadLimits quick;
    // Just the idle limit is shortened, so the stalled transfer ends because no data arrives.
    quick.idle = std::chrono::milliseconds(500);
    EXPECT_EQ(qt::DownloadToFile(url + "stall", file, quick), qt::kDownloadTimedOut);
    // Now the idle limit is far out of reach and the total limit of half a second has to end the
    // transfer. Both limits report the same code.
    quick.idle = std::chrono::seconds(30);
    quick.total = std::chrono::milliseconds(500);
    EXPECT_EQ(qt::DownloadToFile(url + "stall", file, quick), qt::kDownloadTimedOut);
    // The file exists on the server, so the scheme is what gets this address refused.
    EXPECT_EQ(qt::DownloadToFile("ftp://" + server.Host() + "/f/whole", file), qt::kDownloadBadAddress);
    // One check covers the five failures above: a temporary file left by any of them would still
    // be listed.
    EXPECT_EQ(FolderFiles(target.path()), std::vector<std::string>{"out"});
    EXPECT_EQ(Bytes(file), (std::vector<uint8_t>{'b', 'e', 'f', 'o', 'r', 'e'}));
    // The counterpart to the failures: a full transfer to the same target returns 0 and replaces
    // the old content.
    EXPECT_EQ(qt::DownloadToFile(url + "whole", file), 0);
    EXPECT_EQ(Bytes(file), Bytes(www.File("f/whole")));
    EXPECT_EQ(FolderFiles(target.path()), std::vector<std::string>{"out"});
}

TEST(HttpUpdate, WebPagesOpenInTheBrowserAtTheirExactAddresses) {
    UrlCatcher catcher;
    // Catches http addresses for the whole process until unsetUrlHandler below. The catcher must
    // therefore outlive the clicks.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    TempFolder folder;
    setenv("BREVIK_PROGRAM_DIR", folder.path().c_str(), 1);
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ZethBrevik"), QStringLiteral("ZethBrevik"));
    settings.setValue(QStringLiteral("Web/Host"), QStringLiteral("planner.example.org"));
    // The value holds characters with a meaning in addresses: &, = and #. Pasted in unescaped,
    // they would change the query.
    settings.setValue(QStringLiteral("Version/DBVersion"), QStringLiteral("1.00&x=1#top"));
    // Writes the values out, so that the platform created below can read them through settings of
    // its own.
    settings.sync();
    {
        // The inner scope ends the window and platform before their settings, the environment
        // variable and the handler are taken away.
        qt::QtPlatform platform;
        RecordingCanvas canvas;
        PlannerWindow window((UsePrivatePictureRegistry(), platform), canvas,
                             MemoryOpener(MakeSkillsTable({}), MakeXPTable(DefaultXPFigure, DefaultThreshold)));
        ASSERT_TRUE(window.Start());
        RunClickHandler(window, "mnuCheckForUpdates");
        RunClickHandler(window, "mnuDonate");
        // The second click on the same menu item must open the page again, which gives two equal
        // entries in the list.
        RunClickHandler(window, "mnuDonate");
        RunClickHandler(window, "mnuVisitOurWebsite");
    }
    // Clean-up comes before the address checks, so a failing check there leaves no test values in
    // the user's settings.
    settings.remove(QStringLiteral("Web"));
    settings.remove(QStringLiteral("Version"));
    unsetenv("BREVIK_PROGRAM_DIR");
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    std::vector<std::string> urls;
    // Keeps the percent escapes, so the comparison sees the addresses in their encoded form.
    for (const QUrl& u : catcher.urls) urls.push_back(u.toString(QUrl::FullyEncoded).toStdString());
    const std::string base = "http://planner.example.org/Progs/ZethBrevik/";
    // Stops the test here on a wrong count, since the lines below index up to 4. The first click
    // accounts for two of the five.
    ASSERT_EQ(urls.size(), 5u);
    EXPECT_EQ(urls[0], base + "UpdateCheck.php?version=1.02");
    // Compares the path alone; the query with the awkward version value is taken apart below.
    EXPECT_EQ(catcher.urls[1].path().toStdString(), "/Progs/ZethBrevik/DBUpdateCheck.php");
    EXPECT_EQ(urls[2], base + "donate.php");
    EXPECT_EQ(urls[3], base + "donate.php");
    EXPECT_EQ(urls[4], base + "index.php");
    // The version from the setting stays one query value: no second key, no fragment.
    const QUrlQuery query(catcher.urls[1]);
    // With a bare & there would be a second item, x = 1; with a bare # the rest, "top", would
    // become the fragment. One item whose decoded value equals the setting rules out both.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("dbversion"), QUrl::FullyDecoded).toStdString(), "1.00&x=1#top");
    EXPECT_FALSE(catcher.urls[1].hasFragment());
}

}  // namespace
}  // namespace brevik::testing

#include "update_http_test.moc"
