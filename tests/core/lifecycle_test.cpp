/*
 * Drives a TestWindow through start, reload, unload, resize and two failing starts, then compares
 * the window's fields with what the test platform recorded. Answers to dialogs are queued on the
 * platform before the call that asks for them; its counters, dialogs and exit status are read
 * afterwards. Tests that need a running window assert Start() first, while the last two expect it
 * to fail and end the program.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "test_window.h"

namespace brevik::testing {
namespace {

// Reduces the controls part of the window dump to one string, so a single comparison covers
// whatever that part holds.
std::string ControlsDump(TestWindow& t) {
    return DumpWindow(t.window, t.platform, t.canvas, false).Find("controls")->Dump();
}

TEST(Lifecycle, ReloadBringsTheWindowBackAsAtStart) {
    TestWindow t;
    ASSERT_TRUE(t.Start());
    const std::string designed = ControlsDump(t);
    t.platform.AnswerInput("Orla");
    t.Click("mnuLugian");
    t.Click("mnuMeleeBase");
    t.window.FileName = "/somewhere/orla.chr";
    // ReloadWindow passes through an unload, and this flag keeps the unload from ending the
    // program; the reload clears it again.
    t.window.Restarting = true;
    t.window.ReloadWindow();

    EXPECT_FALSE(t.window.Ended());
    EXPECT_EQ(t.platform.unloads, 1);
    EXPECT_EQ(t.platform.loads, 1);
    EXPECT_FALSE(t.window.Restarting);
    EXPECT_TRUE(t.window.Saved);
    EXPECT_EQ(t.window.SkillCount, 0);
    EXPECT_EQ(t.window.CurTree, 0);
    EXPECT_EQ(t.window.Race, "");
    EXPECT_EQ(t.window.FileName, "");
    EXPECT_EQ(t.window.Player, Player{});
    EXPECT_EQ(t.window.AppVersion, "1.02");
    EXPECT_TRUE(t.window.PicLib);
    EXPECT_TRUE(t.canvas.ops.empty());
    EXPECT_EQ(ControlsDump(t), designed);
}

TEST(Lifecycle, ClosingEndsUnlessRestarting) {
    TestWindow t;
    ASSERT_TRUE(t.Start());
    int16_t cancel = 0;
    t.window.Restarting = true;
    t.window.Form_Unload(cancel);
    EXPECT_FALSE(t.platform.ended);
    // The same unload now ends the program, which shows that the flag alone made the difference.
    t.window.Restarting = false;
    t.window.Form_Unload(cancel);
    EXPECT_TRUE(t.platform.ended);
    EXPECT_EQ(t.platform.exitStatus, 0);
    EXPECT_EQ(cancel, 0);
}

TEST(Lifecycle, ResizeKeepsTheOuterSize) {
    TestWindow t;
    ASSERT_TRUE(t.Start());
    t.window.frmBV.SetWidth(300);
    t.window.frmBV.SetHeight(200);
    t.window.Form_Resize();
    EXPECT_EQ(t.window.frmBV.WidthTwips(), 7455);
    EXPECT_EQ(t.window.frmBV.HeightTwips(), 9930);
}

TEST(Lifecycle, AnUnregisteredPictureLibraryEndsTheProgramBeforeTheWindowShows) {
    UsePrivatePictureRegistry();
    // The variable must be set before this line, because building a std::string from a null
    // pointer is undefined. The copy is needed too: the later setenv may invalidate the pointer
    // getenv returned.
    const std::string saved = std::getenv("BREVIK_COM_REGISTRY");
    TempFolder empty;
    setenv("BREVIK_COM_REGISTRY", empty.path().c_str(), 1);
    TestWindow t;
    t.platform.AnswerMsgBox(MsgAnswer::OK);
    EXPECT_FALSE(t.Start());
    // Restored before the checks, so a failing ASSERT cannot leave the empty registry in place for
    // later tests.
    setenv("BREVIK_COM_REGISTRY", saved.c_str(), 1);

    EXPECT_TRUE(t.platform.ended);
    EXPECT_NE(t.platform.exitStatus, 0);
    ASSERT_EQ(t.platform.dialogs.size(), 1u);
    EXPECT_EQ(t.platform.dialogs[0].icon, "critical");
    EXPECT_NE(t.platform.dialogs[0].text.find("Omblet.ZethTamsel"), std::string::npos);
    EXPECT_FALSE(t.window.HasDatabase());
}

TEST(Lifecycle, AnUnreadableDatabaseIsNamedAndEndsCleanly) {
    TestWindow t;
    {
        // The inner block closes the stream, so the text has reached the file before Start opens
        // it.
        std::ofstream f(t.folder.File("Data.mdb"), std::ios::trunc);
        f << "this is not a database";
    }
    t.platform.AnswerMsgBox(MsgAnswer::OK);
    EXPECT_FALSE(t.Start());
    EXPECT_TRUE(t.platform.ended);
    EXPECT_EQ(t.platform.exitStatus, 1);
    ASSERT_EQ(t.platform.dialogs.size(), 1u);
    EXPECT_NE(t.platform.dialogs[0].text.find(t.folder.File("Data.mdb")), std::string::npos);
}

}  // namespace
}  // namespace brevik::testing
