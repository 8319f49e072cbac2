// Save when the file cannot be written: the old file stays whole, and FileName and Saved keep their values.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "sequential_file.h"
#include "test_window.h"

namespace brevik::testing {
namespace {
namespace fs = std::filesystem;

std::string Content(const std::string& path) {
    std::string content, error;
    // EXPECT does not stop the test, so a failed read is recorded as a failure and the content
    // read so far is returned.
    EXPECT_TRUE(ReadWholeFile(path, &content, &error)) << path << ": " << error;
    return content;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // directory_iterator gives entries in no fixed order, so they are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

class SaveFailure : public ::testing::Test {
protected:
    SaveFailure() : t(MemoryOpener(MakeSkillsTable({}), MakeXPTable(DefaultXPFigure, DefaultThreshold))) {}

    // A Human named Orla, saved to chars/orla.chr, then changed (unsaved).
    void SetUp() override {
        ASSERT_TRUE(t.Start());
        fs::create_directory(chars());
        t.platform.AnswerInput("Orla");
        t.Click("mnuHuman");
        t.platform.AnswerSave(file());
        t.Click("mnuSave");
        ASSERT_EQ(t.window.FileName, file());
        // The baseline that later checks compare with, taken before the name changes.
        saved = Content(file());
        // The new name makes the next successful save write different content, so an unchanged
        // file proves that nothing was written over it.
        t.platform.AnswerInput("Orla Vey");
        t.Click("mnuSetCharName");
        t.window.Saved = false;
        // A marker text: if a failing save wrote a status message, the caption would no longer be
        // "before".
        t.window.lblInfo.SetCaption("before");
        // Emptied so that ExpectFailedSave can count exactly one dialog.
        t.platform.TakeDialogs();
    }

    std::string chars() const { return t.folder.File("chars"); }
    std::string file() const { return chars() + "/orla.chr"; }

    // Save fails with the given reason; nothing of the window or the folder changed.
    void ExpectFailedSave(const std::string& reason) {
        t.platform.AnswerMsgBox(MsgAnswer::OK);
        t.Click("mnuSave");
        // FileName is already set, so Save asks for no path and the error message is the only
        // dialog.
        ASSERT_EQ(t.platform.dialogs.size(), 1u);
        EXPECT_EQ(t.platform.dialogs[0].text, "The character cannot be saved to \"" + file() + "\": " + reason + ".");
        EXPECT_EQ(t.platform.dialogs[0].icon, "critical");
        EXPECT_EQ(Content(file()), saved);
        EXPECT_EQ(FolderEntries(chars()), std::vector<std::string>{"orla.chr"});   // no temporary file left
        EXPECT_EQ(t.window.FileName, file());
        EXPECT_FALSE(t.window.Saved);
        EXPECT_EQ(t.window.lblInfo.Caption(), "before");
    }

    // Whether permission bits hold for this process (they do not for root).
    bool PermissionsHold(const std::string& folder) {
        // Tries to create a file in the folder: if that works, the permission bits do not bind
        // this user. Removing the probe is harmless when it was never created, since fs::remove
        // just returns false for a missing file.
        const std::string probe = folder + "/probe";
        std::ofstream f(probe);
        const bool written = static_cast<bool>(f);
        f.close();
        fs::remove(probe);
        return !written;
    }

    TestWindow t;
    std::string saved;
};

TEST_F(SaveFailure, WriteErrorKeepsTheOldFile) {
    // A file-size limit makes the write itself fail, halfway, for any user.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // afterwards without special rights.
    small.rlim_cur = 100;
    // By default SIGXFSZ kills the process. When it is ignored, the write fails with EFBIG
    // instead, which is the "File too large" expected below.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // An ASSERT failing in this helper returns from the helper only, so the limit and the signal
    // handler are still restored.
    ExpectFailedSave("File too large");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    // With the limit gone the same Save writes the file.
    t.platform.dialogs.clear();
    t.Click("mnuSave");
    EXPECT_TRUE(t.window.Saved);
    EXPECT_NE(Content(file()), saved);
    EXPECT_EQ(FolderEntries(chars()), std::vector<std::string>{"orla.chr"});
}

TEST_F(SaveFailure, ReadOnlyFolderKeepsTheOldFile) {
    // Read and execute let the folder be listed and its file be read, but no entry can be created,
    // renamed or removed.
    fs::permissions(chars(), fs::perms::owner_read | fs::perms::owner_exec);
    if (!PermissionsHold(chars())) GTEST_SKIP() << "this user may write into read-only folders";
    ExpectFailedSave("Permission denied");
}

TEST_F(SaveFailure, ReadOnlyFileIsNotReplaced) {
    fs::permissions(file(), fs::perms::owner_read);
    // The folder is closed only for the probe and opened again straight after. The refusal must
    // then come from the file's own mode, because a writable folder would allow a new file to be
    // renamed over a read-only one.
    fs::permissions(chars(), fs::perms::owner_read | fs::perms::owner_exec);
    const bool hold = PermissionsHold(chars());
    fs::permissions(chars(), fs::perms::owner_all);
    if (!hold) GTEST_SKIP() << "this user may write read-only files";
    ExpectFailedSave("Permission denied");
}

TEST_F(SaveFailure, MissingFolder) {
    // Without a file name Save has to ask for one, hence two dialogs: the save dialog, then the
    // error.
    t.window.FileName.clear();
    const std::string path = t.folder.File("no such folder/orla.chr");
    t.platform.AnswerSave(path);
    t.platform.AnswerMsgBox(MsgAnswer::OK);
    t.Click("mnuSave");
    ASSERT_EQ(t.platform.dialogs.size(), 2u);
    EXPECT_EQ(t.platform.dialogs[1].text, "The character cannot be saved to \"" + path + "\": No such file or directory.");
    EXPECT_EQ(t.window.FileName, "");
    EXPECT_FALSE(t.window.Saved);
}

TEST_F(SaveFailure, ThroughALinkReplacesItsTarget) {
    const std::string link = t.folder.File("link.chr");
    fs::create_symlink(file(), link);
    t.window.FileName = link;
    t.Click("mnuSave");
    // Renaming a new file onto the link's own path would have turned the link into a plain file;
    // the target's content must change instead.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(Content(file()), saved);
    EXPECT_EQ(t.window.FileName, link);
}

}  // namespace
}  // namespace brevik::testing
