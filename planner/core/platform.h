// What the window asks of its host: boxes, dialogs, settings, the program's
// folder and version, downloads, the browser, the printer, ending and reloading.
//
// The Qt application implements it for real; tests use a scripted one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brevik {

class Control;

enum class MsgButtons : uint8_t { OK, OKCancel, YesNo, YesNoCancel };
enum class MsgIcon : uint8_t { None, Critical };
enum class MsgAnswer : uint8_t { OK, Cancel, Yes, No };

struct MessageBoxRequest {
    std::string text;
    std::string title;             // never empty: the window fills in its own title
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    int defaultButton = 1;         // 1-based position of the default button
};

struct InputBoxRequest {
    std::string prompt;
    std::string title;
    std::string defaultText;
};

struct FileDialogRequest {
    std::string title;
    std::string filter;            // "Character|*.chr": description and pattern pairs separated by "|"
    std::string initialFolder;
    std::string fileName;
};

// One printed item: the text, printed after a column stop when column > 0.
struct PrintItem {
    int16_t column = 0;
    std::string text;
};
using PrintLine = std::vector<PrintItem>;

class Platform {
public:
    virtual ~Platform() = default;

    // Modal boxes. Closing a box that has a Cancel button answers Cancel.
    virtual MsgAnswer MessageBox(const MessageBoxRequest& request) = 0;
    // The typed text, or the empty text on Cancel.
    virtual std::string InputBox(const InputBoxRequest& request) = 0;
    // The chosen path, or the empty text on Cancel.
    virtual std::string ShowOpen(const FileDialogRequest& request) = 0;
    virtual std::string ShowSave(const FileDialogRequest& request) = 0;

    // The per-user settings of application "ZethBrevik".
    virtual std::optional<std::string> GetSetting(const std::string& section, const std::string& key) = 0;
    virtual void SaveSetting(const std::string& section, const std::string& key, const std::string& value) = 0;

    // The program's folder (no trailing separator) and version numbers.
    virtual std::string ProgramFolder() = 0;
    virtual int AppMajor() = 0;
    virtual int AppMinor() = 0;

    // Downloads the address into the file; 0 means the file is there, complete.
    virtual int32_t DownloadToFile(const std::string& url, const std::string& path) = 0;
    // Opens the address in a new browser window.
    virtual void OpenInBrowser(const std::string& url) = 0;

    // The default printer. Each returns false with a reason when nothing was printed.
    virtual bool PrintText(const std::vector<PrintLine>& lines, std::string* error) = 0;
    virtual bool PrintWindowImage(std::string* error) = 0;

    // Ends the program at once; no handler of the window runs after it.
    virtual void EndProgram(int status) = 0;
    // The window goes (its widgets with it) and comes back as designed.
    virtual void UnloadWindow() = 0;
    virtual void LoadWindow() = 0;
    // Repaints a control at once, while a long action blocks the window.
    virtual void RepaintNow(const Control& control) = 0;
};

}  // namespace brevik
