// brevik-scenario: runs a scenario file against the window model with the
// scripted platform, a real program folder and the real picture library.
//
// One command a line; "#" starts a comment; an argument may be double-quoted
// with \r, \n, \" and \\ escapes. See the README's section for developers.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "handlers.h"
#include "sequential_file.h"
#include "test_window.h"

namespace fs = std::filesystem;
using namespace brevik;
using namespace brevik::testing;

namespace {

// Raised for a line that cannot be carried out; Run adds the file name and line number. It is not
// derived from std::exception, so it needs a catch clause of its own.
struct CommandError {
    std::string message;
};

// The line `answer input "a b" # note` gives answer, input and `a b`. A "#" starts a comment only
// where an argument could begin, so `a#b` stays whole. A closing quote ends the argument even
// without a blank after it, and "" gives an empty argument.
std::vector<std::string> Tokenize(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::string tok;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') { closed = true; break; }
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    switch (e) {
                    case 'r': tok += '\r'; break;
                    case 'n': tok += '\n'; break;
                    case '"': tok += '"'; break;
                    case '\\': tok += '\\'; break;
                    // An unknown escape keeps its backslash: `\x` stays as those two characters.
                    default: tok += '\\'; tok += e; break;
                    }
                } else {
                    tok += c;
                }
            }
            if (!closed) throw CommandError{"unterminated quoted argument"};
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') tok += line[i++];
        }
        out.push_back(std::move(tok));
    }
    return out;
}

// "cmdSkill(3)" -> ("cmdSkill", 3); "mnuHuman" -> ("mnuHuman", -1)
std::pair<std::string, int16_t> SplitName(const std::string& target) {
    const size_t open = target.find('(');
    if (open == std::string::npos) return {target, -1};
    if (target.back() != ')') throw CommandError{"bad control name " + target};
    // For "cmdSkill(3)" the size is 11 and the parenthesis is at 8, which leaves 11 - 8 - 2 = 1
    // character. An index that is no number makes stoi throw, and Run reports that as an error of
    // the line.
    return {target.substr(0, open), static_cast<int16_t>(std::stoi(target.substr(open + 1, target.size() - open - 2)))};
}

// The key is compared whole, index included, as in "cmdSkill(3)". The result is null when no
// control has it.
Control* FindControl(PlannerWindow& w, const std::string& key) {
    for (Control* c : w.AllControls()) {
        if (c->Key() == key) return c;
    }
    return nullptr;
}

// Carries out a script on a single TestWindow, so each line works on the state left by the lines
// before it. A command that cannot be carried out ends the run, while a failed check is only
// counted and the script goes on.
class Runner {
public:
    explicit Runner(std::ostream& out) : out_(out) {}

    int Run(std::istream& in, const std::string& name) {
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            // Scripts with CR LF line ends would otherwise carry the CR into the last argument.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            try {
                const auto args = Tokenize(line);
                if (!args.empty()) Execute(args);
            } catch (const CommandError& e) {
                std::cerr << name << ":" << lineNo << ": " << e.message << "\n";
                return 1;
            } catch (const ScriptError& e) {
                std::cerr << name << ":" << lineNo << ": " << e.message << "\n";
                // Catches what the standard library throws as well, such as filesystem errors and
                // numbers that stoi cannot read.
                return 1;
            } catch (const std::exception& e) {
                std::cerr << name << ":" << lineNo << ": " << e.what() << "\n";
                return 1;
            }
        }
        if (failures_ > 0) {
            std::cerr << name << ": " << failures_ << " check(s) failed\n";
            return 1;
        }
        return 0;
    }

private:
    // `n` counts the command word too, so 3 means two arguments. Surplus arguments are ignored.
    void Need(const std::vector<std::string>& a, size_t n, const char* usage) {
        if (a.size() < n) throw CommandError{std::string("usage: ") + usage};
    }

    std::string Folder() { return t_.platform.ProgramFolder(); }

    void Execute(const std::vector<std::string>& a) {
        const std::string& cmd = a[0];
        if (cmd == "folder") {
            Need(a, 2, "folder PATH");
            // The program folder has to be fixed before the window starts and works with it.
            if (started_) throw CommandError{"folder must come before start"};
            fs::create_directories(a[1]);
            t_.platform.SetProgramFolder(a[1]);
        } else if (cmd == "file") {
            Need(a, 3, "file NAME TEXT");
            // Binary mode keeps the \r and \n of the script exactly as written. A file that could
            // not be opened shows in the stream state tested below.
            std::ofstream f(Folder() + "/" + a[1], std::ios::binary | std::ios::trunc);
            f << a[2];
            if (!f) throw CommandError{"cannot write " + a[1]};
        } else if (cmd == "copy") {
            Need(a, 3, "copy SOURCE|<sample> NAME");
            const std::string source = a[1] == "<sample>" ? SampleDatabasePath() : a[1];
            fs::copy_file(source, Folder() + "/" + a[2], fs::copy_options::overwrite_existing);
        } else if (cmd == "mkdir") {
            Need(a, 2, "mkdir NAME");
            fs::create_directories(Folder() + "/" + a[1]);
        } else if (cmd == "remove") {
            Need(a, 2, "remove NAME");
            // Takes folders with their contents too, and a name that does not exist is no error.
            fs::remove_all(Folder() + "/" + a[1]);
        } else if (cmd == "chmod") {
            Need(a, 3, "chmod NAME|. OCTAL");
            const std::string path = a[1] == "." ? Folder() : Folder() + "/" + a[1];
            // The mode is read in base 8, so "555" means 0555, and it replaces the old
            // permissions.
            fs::permissions(path, static_cast<fs::perms>(std::stoi(a[2], nullptr, 8)));
        } else if (cmd == "setting") {
            Need(a, 3, "setting DBVersion|SECTION.KEY VALUE|<none>");
            // "DBVersion" is short for section Version, key DBVersion. Other names are split at
            // the first dot, so further dots belong to the key.
            std::pair<std::string, std::string> key{"Version", "DBVersion"};
            if (a[1] != "DBVersion") {
                const size_t dot = a[1].find('.');
                if (dot == std::string::npos) throw CommandError{"setting name must be DBVersion or SECTION.KEY"};
                key = {a[1].substr(0, dot), a[1].substr(dot + 1)};
            }
            // Erasing the entry differs from setting it to "", which leaves an empty value in
            // place.
            if (a[2] == "<none>") t_.platform.settings.erase(key);
            else t_.platform.settings[key] = a[2];
        } else if (cmd == "printer") {
            Need(a, 2, "printer on|off");
            t_.platform.SetPrinterAvailable(a[1] == "on");
        } else if (cmd == "answer") {
            Answer(a);
        } else if (cmd == "start") {
            if (started_) throw CommandError{"the window has started already"};
            // Set before the start itself, so a second start is refused however the first one
            // ended.
            started_ = true;
            t_.window.Run([&] { t_.window.Start(); });
        } else if (cmd == "click" || cmd == "call") {
            Need(a, 2, "click NAME | click NAME(INDEX)");
            // "call" runs the handler even when the control is disabled or hidden; "click" refuses
            // that, as the window would.
            Click(a[1], cmd == "call");
        } else if (cmd == "close") {
            // The value left in `cancel` is dropped; a script sees the outcome through dump or
            // check.
            t_.window.Run([&] { int16_t cancel = 0; t_.window.Form_Unload(cancel); });
        } else if (cmd == "dump") {
            out_ << DumpWindow(t_.window, t_.platform, t_.canvas, true).Dump() << "\n";
        } else if (cmd == "check") {
            Need(a, 3, "check PATH EXPECTED");
            Check(a[1], a[2]);
        } else if (cmd == "checkfile") {
            Need(a, 3, "checkfile NAME TEXT");
            std::string content, error;
            // An unreadable file and differing content both count as failed checks, so neither
            // stops the script.
            if (!ReadWholeFile(Folder() + "/" + a[1], &content, &error)) {
                Fail("file " + a[1] + " cannot be read: " + error);
            } else if (content != a[2]) {
                Fail("file " + a[1] + " holds " + JsonQuote(content) + ", expected " + JsonQuote(a[2]));
            }
        } else {
            throw CommandError{"unknown command " + cmd};
        }
    }

    // Each command finishes before the next line is read, so an answer must stand before the
    // command that makes the window ask. For input, open and save, "<cancel>" means the user gave
    // up, which is not the same as an empty text.
    void Answer(const std::vector<std::string>& a) {
        Need(a, 3, "answer msgbox|input|open|save|download VALUE");
        const std::string& kind = a[1];
        const std::string& v = a[2];
        const bool cancel = v == "<cancel>";
        if (kind == "msgbox") {
            const auto answer = ParseAnswer(v);
            if (!answer) throw CommandError{"message box answer must be Yes, No, Cancel or OK"};
            t_.platform.AnswerMsgBox(*answer);
        } else if (kind == "input") {
            t_.platform.AnswerInput(cancel ? std::nullopt : std::optional<std::string>(v));
        } else if (kind == "open") {
            t_.platform.AnswerOpen(cancel ? std::nullopt : std::optional<std::string>(Resolve(v)));
        } else if (kind == "save") {
            t_.platform.AnswerSave(cancel ? std::nullopt : std::optional<std::string>(Resolve(v)));
        } else if (kind == "download") {
            // The value is a number here, and the file is an optional fourth word that stays empty
            // when left out.
            std::string file = a.size() > 3 ? a[3] : std::string();
            if (file == "<sample>") file = SampleDatabasePath();
            else if (!file.empty()) file = Resolve(file);
            t_.platform.AnswerDownload(std::stoi(v), file);
        } else {
            throw CommandError{"unknown answer kind " + kind};
        }
    }

    // A relative path names a file in the program folder.
    std::string Resolve(const std::string& path) { return path.empty() || path[0] == '/' ? path : Folder() + "/" + path; }

    // The control is looked up by the whole target, while the handler gets name and index apart; a
    // target without parentheses passes -1 as index.
    void Click(const std::string& target, bool direct) {
        const auto [name, index] = SplitName(target);
        Control* c = FindControl(t_.window, target);
        if (!c) throw CommandError{"no control " + target};
        if (!direct && !IsClickable(t_.window, *c)) throw CommandError{target + " cannot be clicked now (disabled or hidden)"};
        if (!RunClickHandler(t_.window, name, index)) throw CommandError{target + " has no click handler"};
    }

    void Check(const std::string& path, const std::string& expected) {
        const Json dump = DumpWindow(t_.window, t_.platform, t_.canvas, false);
        const Json* found = dump.Find(path);
        // Nothing at the path reads as null, so "check files.DBver null" says the file is gone.
        const std::string actual = !found ? "null" : found->IsString() ? found->String() : found->Dump();
        if (expected == "<present>") {
            if (actual == "null") Fail("check " + path + ": nothing there");
            return;
        }
        if (actual != expected) Fail("check " + path + ": got " + JsonQuote(actual) + ", expected " + JsonQuote(expected));
    }

    void Fail(const std::string& message) {
        ++failures_;
        std::cerr << "FAILED " << message << "\n";
    }

    std::ostream& out_;
    TestWindow t_;
    bool started_ = false;
    int failures_ = 0;
};

}  // namespace

// The exit status is 0 when the script ran and all checks held, 1 when a command or check failed,
// and 2 for wrong usage or an unreadable script.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: brevik-scenario FILE\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "brevik-scenario: cannot read " << argv[1] << "\n";
        return 2;
    }
    Runner runner(std::cout);
    return runner.Run(in, argv[1]);
}
