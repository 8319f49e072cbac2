// The two printouts of the real program's window (Qt platform, canvas and
// view over the window model), printed into PDF files and read back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "qt_canvas.h"
#include "qt_common.h"
#include "qt_platform.h"
#include "qt_printing.h"
#include "qt_window_view.h"
#include "test_window.h"

namespace brevik::testing {
namespace {

// The other columns keep the defaults of SkillRow, so the row stands for a skill that matters only
// by its name.
SkillRow Named(std::string name) {
    SkillRow row;
    row.name = std::move(name);
    return row;
}

// The table behind every ProgramWindow, keyed by skill number. Quick Step's thirty words are there
// to make a description wrap, and Shadow Veil refers to 77, the row named "None", to show how a
// prerequisite of that name is printed.
std::map<int, SkillRow> Rows() {
    return {
        {10, {5, "Starter", "All", "Special", 1, 0, 0, 0, 4, "Every character begins with it."}},
        {21, {1, "Quick Step", "All", "Base", 2, 4, 0, 0, 7, Repeat("word ", 30)}},
        {22, {2, "Iron Hide", "All", "Base", 3, 2, 21, 0, 8, "Hard as iron."}},
        {23, {3, "Shadow Veil", "All", "Base", 4, 1, 77, 0, 9, "Unseen."}},
        {77, Named("None")},
    };
}

// Output of a command, which must end within 30 s with status 0.
std::vector<std::string> Output(const char* program, const QStringList& args) {
    // Both checks are non-fatal, so a command that fails is reported here and the caller still
    // gets whatever lines were read.
    QProcess p;
    p.start(QString::fromLatin1(program), args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program;
    EXPECT_EQ(p.exitCode(), 0) << program << ": " << p.readAllStandardError().toStdString();
    std::vector<std::string> lines;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        lines.push_back(line.toStdString());
    }
    return lines;
}

// With -layout the tool pads with spaces to imitate the page, so an offset in a line tells the
// horizontal position; the column checks rest on that. Page 0 means the whole document, any other
// number is given as both first and last page. The final "-" sends the text to standard output.
std::vector<std::string> PdfText(const std::string& pdf, int page = 0) {
    QStringList args{QStringLiteral("-layout")};
    if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << qt::ToQString(pdf) << QStringLiteral("-");
    return Output(BREVIK_PDFTOTEXT, args);
}

// The number follows the six characters of "Pages:", and stoi skips the blanks between. Without
// such a line the result is 0, which fails a caller that expects pages.
int PdfPages(const std::string& pdf) {
    for (const std::string& line : Output(BREVIK_PDFINFO, {qt::ToQString(pdf)})) {
        if (line.starts_with("Pages:")) return std::stoi(line.substr(6));
    }
    return 0;
}

// Sets an environment variable for one test.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object. The destructor
    // removes the variable and does not bring back an earlier value.
    ScopedEnv(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { unsetenv(name_); }

private:
    const char* name_;
};

QSettings UserSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ZethBrevik"), QStringLiteral("ZethBrevik"));
}

// The program's window as main() puts it together, in a program folder of its own.
struct ProgramWindow {
    // The platform gets its view before Start, so the view is already known to it while the window
    // starts. When Start returns false nothing is shown; tests check `started` before they go on.
    ProgramWindow()
        : folderEnv("BREVIK_PROGRAM_DIR", folder.path()),
          canvas(qt::WindowFont()),
          window(platform, canvas, MemoryOpener(MakeSkillsTable(Rows()), MakeXPTable(DefaultXPFigure, DefaultThreshold))),
          view(window, canvas) {
        platform.SetView(&view);
        started = window.Start();
        if (started) view.ShowCentred();
    }
    // Begins from a fresh Player, so nothing remains of an earlier call, and fills the slots from
    // 0 in the order given. The list must not be longer than TrainedSkills.
    void Train(const std::vector<TrainedSkill>& trained) {
        window.Player = Player{};
        window.Player.CharName = "Vesna";
        window.Player.Level = 20;
        for (size_t i = 0; i < trained.size(); ++i) window.Player.TrainedSkills[i] = trained[i];
    }
    // Chooses the menu item as the user would.
    void Choose(Control& item) {
        // A failed assertion leaves only Choose, not the test that called it. The enabled check
        // matters because trigger() does nothing on a disabled action.
        QAction* action = view.ActionFor(item);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }

    // The order of these members is the order of construction: the folder exists before the
    // variable names it, and window and view come after the objects they are built on. Destruction
    // runs backwards, the view first and the folder last.
    TempFolder folder;
    ScopedEnv folderEnv;
    qt::QtPlatform platform;
    qt::QtCanvas canvas;
    PlannerWindow window;
    qt::QtWindowView view;
    bool started = false;
};

// Where a text starts on the first line that holds it (after the line `from`); -1 when none does.
struct Found {
    int line = -1;
    int column = -1;
};
// `from` itself is not searched, so passing n - 1 starts at line n. `skip` passes over that many
// earlier hits in the same line: with 1, the second "Prerequisites: ,", the one in the right half,
// is found. A line with too few hits is passed over.
Found Find(const std::vector<std::string>& lines, const std::string& text, int from = -1, size_t skip = 0) {
    for (int i = from + 1; i < static_cast<int>(lines.size()); ++i) {
        size_t at = lines[i].find(text);
        for (size_t k = 0; k < skip && at != std::string::npos; ++k) at = lines[i].find(text, at + 1);
        if (at != std::string::npos) return {i, static_cast<int>(at)};
    }
    return {};
}

TEST(QtPrinting, TheSummaryKeepsItsColumnsInThePdf) {
    ProgramWindow p;
    ASSERT_TRUE(p.started);
    // Three skills give two blocks: 10 and 21 side by side, then 23 alone on the left.
    p.Train({{10, 0, 0, 0, 0}, {21, 5, 1500, 0, 2}, {23, 1, 0, 0, 0}});
    const std::string pdf = p.folder.File("summary.pdf");
    // Has to be set before the menu item is chosen, since it names the file that the printout goes
    // to.
    ScopedEnv env(qt::kPrintPdfVariable, pdf);
    p.Choose(p.window.mnuPrintTxtSumm);
    EXPECT_EQ(p.window.lblInfo.Caption(), "Print Job Sent");

    const std::vector<std::string> text = PdfText(pdf);
    const Found name = Find(text, "Character: Vesna");
    ASSERT_GE(name.line, 0);
    EXPECT_GT(Find(text, "Available Credits: 19", name.line).line, name.line);

    // Block 1, left half at column 1, right half at column 75, and their
    // items at columns 40 and 60 (and 115, 135 as far as the page reaches).
    const Found a = Find(text, "Skill Name: Starter", name.line);
    ASSERT_GE(a.line, 0);
    const int left = a.column;
    // Starting from a.line - 1 lets line A itself be searched. The columns are measured on this
    // line and then serve as the expected ones for the lines below.
    const int col40 = Find(text, "XP Tree: 4", a.line - 1).column;
    const int col75 = Find(text, "Skill Name: Quick Step", a.line - 1).column;
    EXPECT_EQ(Find(text, "XP Tree: 4").line, a.line);
    EXPECT_EQ(Find(text, "Skill Name: Quick Step").line, a.line);
    struct Item {
        const char* text;
        int line;     // after line A
        int column;
        size_t skip = 0;
    };
    const Item items[] = {
        {"Specialty: Special", 1, left}, {"Min Lvl: 1", 1, col40},    {"Specialty: Base", 1, col75},
        {"Skill Level: 0", 2, left},     {"XP to Untrain:", 2, col40}, {"Skill Level: 7", 2, col75},
        {"Prerequisites: ,", 3, left},   {"Prerequisites: ,", 3, col75, 1},
        {"Every character begins with it.", 4, left}, {"word word word", 4, col75},
        {"word word word", 5, col75},    {"word word", 6, col75},
        // Block 2: a left half alone, "None" printed as nothing.
        {"Skill Name: Shadow Veil", 8, left}, {"Prerequisites: ,", 11, left}, {"Unseen.", 12, left},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.text);
        // The search begins at the expected line, so equal texts higher up are not taken by
        // mistake; a text that comes too late is found on a later line and fails the comparison.
        const Found f = Find(text, item.text, a.line + item.line - 1, item.skip);
        EXPECT_EQ(f.line, a.line + item.line);
        EXPECT_NEAR(f.column, item.column, 1);
    }
    // The stops are whole columns of one width: 39 columns to the second item, 74 to the right half.
    ASSERT_GT(col40, left);
    // How wide pdftotext makes a column is not known, but it cancels out in the ratio: 75 - 1 over
    // 40 - 1 is about 1.90. The assertion above keeps the divisor from being zero.
    EXPECT_NEAR(double(col75 - left) / double(col40 - left), 74.0 / 39.0, 0.1);
    EXPECT_GE(Find(text, "Generated by Varnek's Zeth Brevik", a.line).line, 0);
}

TEST(QtPrinting, FiftySlotsRunOverSeveralPages) {
    ProgramWindow p;
    ASSERT_TRUE(p.started);
    std::vector<TrainedSkill> trained;
    // Slot 0 holds a skill from the table; the others hold 101 to 149, which the table lacks, so
    // the last one is printed as "Skill 149".
    for (int16_t i = 0; i < 50; ++i) trained.push_back({static_cast<int16_t>(i == 0 ? 21 : 100 + i), 1, 0, 0, 0});
    p.Train(trained);
    const std::string pdf = p.folder.File("fifty.pdf");
    ScopedEnv env(qt::kPrintPdfVariable, pdf);
    p.Choose(p.window.mnuPrintTxtSumm);

    const int pages = PdfPages(pdf);
    ASSERT_GE(pages, 2);
    int blocks = 0;
    for (const std::string& line : PdfText(pdf)) {
        // Counts lines, not hits: both halves of a block share one line, so fifty skills give 25.
        if (line.find("Skill Name: ") != std::string::npos) ++blocks;
    }
    EXPECT_EQ(blocks, 25);
    EXPECT_GE(Find(PdfText(pdf, pages), "Generated by Varnek's Zeth Brevik").line, 0);
    EXPECT_GE(Find(PdfText(pdf), "Skill Name: Skill 149").line, 0);
}

TEST(QtPrinting, TheSettingNamesThePdfFile) {
    ProgramWindow p;
    ASSERT_TRUE(p.started);
    const std::string pdf = p.folder.File("from-setting.pdf");
    // The temporary QSettings writes its change out when it is destroyed, at the end of this
    // statement. The setting outlives the process, so the whole Print group is removed again right
    // after printing.
    UserSettings().setValue(QStringLiteral("Print/PdfFile"), qt::ToQString(pdf));
    p.Choose(p.window.mnuPrintTxtSumm);
    UserSettings().remove(QStringLiteral("Print"));
    EXPECT_EQ(p.window.lblInfo.Caption(), "Print Job Sent");
    EXPECT_GE(Find(PdfText(pdf), "Character:").line, 0);
}

// Answers the next message box with OK and keeps its text.
void AnswerNextBox(std::string* text) {
    // Must be called before the step that opens the box, because that step does not return until
    // the box is closed; the timer fires inside the box's own event loop. Until a message box is
    // up it arms itself again, so `text` has to stay alive that long.
    QTimer::singleShot(0, [text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return AnswerNextBox(text);   // not up yet
        *text = box->text().toStdString();
        box->button(QMessageBox::Ok)->click();
    });
}

TEST(QtPrinting, APrinterThatCannotBeUsedIsReportedAndTheProgramGoesOn) {
    struct Case {
        const char* what;
        std::string pdf;   // empty: the default printer
        std::string says;
    };
    std::vector<Case> cases{{"PDF file in a missing folder", "/nonexistent-folder/out.pdf",
                             "Nothing could be printed on the PDF file \"/nonexistent-folder/out.pdf\"."}};
    // Only a machine without a default printer can show this message; elsewhere the case would
    // really print.
    if (QPrinterInfo::defaultPrinter().isNull()) cases.push_back({"no printer installed", "", "No printer is installed."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramWindow p;
        ASSERT_TRUE(p.started);
        p.Train({{10, 0, 0, 0, 0}});
        const Player before = p.window.Player;
        // A pointer, so that the variable is set only for a case with a path and is removed again
        // at the end of each round.
        std::unique_ptr<ScopedEnv> env;
        if (!c.pdf.empty()) env = std::make_unique<ScopedEnv>(qt::kPrintPdfVariable, c.pdf);

        std::string summaryBox, screenBox;
        AnswerNextBox(&summaryBox);
        p.Choose(p.window.mnuPrintTxtSumm);
        AnswerNextBox(&screenBox);
        p.Choose(p.window.mnuPrintScreen);

        EXPECT_TRUE(summaryBox.starts_with("The textual summary could not be printed.")) << summaryBox;
        EXPECT_NE(summaryBox.find(c.says), std::string::npos) << summaryBox;
        EXPECT_TRUE(screenBox.starts_with("The window could not be printed.")) << screenBox;
        EXPECT_EQ(p.window.lblInfo.Caption(), "Print Job Failed");
        EXPECT_EQ(p.window.Player, before);
        EXPECT_FALSE(p.window.Ended());
    }
}

TEST(QtPrinting, PrintScreenPrintsTheWindowWithItsDrawing) {
    ProgramWindow p;
    ASSERT_TRUE(p.started);
    // Something in the tree area's retained drawing, as the level marks and prerequisite lines are.
    p.window.SetDrawColor(kRed);
    p.window.DrawLine(20, 40, 220, 40);
    p.window.SetDrawColor(kBlue);
    p.window.SetDrawPosition(30, 60);
    p.window.PrintLine(" 12 ");
    QApplication::processEvents();
    // Both images are brought to the same pixel format, so the comparison below is about pixels
    // alone.
    const QImage shown = p.view.grab().toImage().convertToFormat(QImage::Format_RGB32);

    const std::string pdf = p.folder.File("screen.pdf");
    ScopedEnv env(qt::kPrintPdfVariable, pdf);
    // Unlike the summary, a successful screen print is expected to leave the status text as it
    // was.
    const std::string status = p.window.lblInfo.Caption();
    p.Choose(p.window.mnuPrintScreen);
    EXPECT_EQ(p.window.lblInfo.Caption(), status);

    // The last argument is a prefix: pdfimages appends a running number, so the first picture
    // becomes image-000.png.
    Output(BREVIK_PDFIMAGES, {QStringLiteral("-png"), qt::ToQString(pdf), qt::ToQString(p.folder.File("image"))});
    const QImage printed = QImage(qt::ToQString(p.folder.File("image-000.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(printed.isNull());
    ASSERT_EQ(printed.size(), shown.size());
    EXPECT_EQ(printed, shown);
    // The line is in it: red under the menu bar, where the drawing surface starts.
    const QPoint origin = p.view.Surface()->mapTo(&p.view, QPoint(0, 0));
    // The surface's corner is mapped into window coordinates because the printout shows the whole
    // window. (120, 40) is the middle of the line drawn from x 20 to 220 at y 40.
    EXPECT_EQ(printed.pixelColor(origin + QPoint(120, 40)), QColor(255, 0, 0));
}

}  // namespace
}  // namespace brevik::testing
