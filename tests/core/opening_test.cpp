// Open refuses a file it cannot use before anything changes, and says which file and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_window.h"

namespace brevik::testing {
namespace {
namespace fs = std::filesystem;

std::string CharacterLines(const std::string& level) {
    std::string s = "\"Lugian\"\r\n5\r\n\"Orla\"\r\n350\r\n1\r\n" + level + "\r\n750\r\n10\r\n0\r\n0\r\n0\r\n";
    for (int i = 12; i <= 207; ++i) s += "0\r\n";
    return s;
}

TEST(OpenRefusal, BadFilesLeaveTheWindowAsItWas) {
    TestWindow t(MemoryOpener(MakeSkillsTable({}), MakeXPTable(DefaultXPFigure, DefaultThreshold)));
    ASSERT_TRUE(t.Start());
    t.platform.AnswerInput("Vesna");
    t.Click("mnuHuman");
    t.Click("mnuMagicBase");
    // Drops the dialogs of the setup, so the count of two in the first case covers that Open
    // alone.
    t.platform.TakeDialogs();
    // Joins controls, state and drawing into one string, so a partly loaded character would show
    // up in any of the three.
    auto snapshot = [&] {
        const Json dump = DumpWindow(t.window, t.platform, t.canvas, false);
        return dump.Find("controls")->Dump() + dump.Find("state")->Dump() + dump.Find("drawing")->Dump();
    };
    const std::string before = snapshot();

    fs::create_directory(t.folder.File("folder.chr"));
    auto write = [&](const std::string& name, const std::string& content) {
        // The temporary stream closes at the end of this statement, before the path is handed out.
        // Binary mode keeps the CR LF pairs as written.
        std::ofstream(t.folder.File(name), std::ios::binary) << content;
        return t.folder.File(name);
    };
    const std::string full = CharacterLines("3");
    // Cutting three characters removes the last "0" with its CR LF, which leaves 206 lines. The
    // value 40000 is a whole number but exceeds 32767, so it gets the range message rather than
    // the one for "three".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {t.folder.File("missing.chr"), "No such file or directory."},
        {t.folder.File("folder.chr"), "it is a folder, not a file."},
        {write("empty.chr", ""), "the file is empty; a character file has 207 lines."},
        {write("short.chr", full.substr(0, full.size() - 3)), "the file ends after line 206; a character file has 207 lines."},
        {write("text.chr", CharacterLines("three")), "line 6 (level) holds \"three\" where a whole number belongs."},
        {write("wide.chr", CharacterLines("40000")), "line 6 (level) holds \"40000\", which is outside the range -32768 to 32767."},
    };
    for (const auto& [path, reason] : cases) {
        // Both answers are queued ahead of the click: the path for the open dialog, then OK for
        // the refusal. They appear in that order as dialogs[0] and dialogs[1].
        t.platform.AnswerOpen(path);
        t.platform.AnswerMsgBox(MsgAnswer::OK);
        t.Click("mnuOpen");
        // Only the dialog and the refusal: no save-changes prompt for a file that cannot be opened.
        const auto dialogs = t.platform.TakeDialogs();
        ASSERT_EQ(dialogs.size(), 2u) << path;
        EXPECT_EQ(dialogs[1].text, "The character file \"" + path + "\" cannot be opened: " + reason);
        EXPECT_EQ(dialogs[1].icon, "critical");
        // Compared inside the loop, so a change is reported with the file that caused it.
        EXPECT_EQ(snapshot(), before) << path;
    }
}

}  // namespace
}  // namespace brevik::testing
