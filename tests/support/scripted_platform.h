// A Platform for tests: answers come from queues, every box is logged.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"

namespace brevik::testing {

// Thrown when the window asks for an answer that the script did not give.
// Deliberately not a std::exception, so that no handler swallows it.
struct ScriptError {
    std::string message;
};

struct DialogRecord {
    std::string kind;        // "msgbox", "input", "open", "save"
    std::string text;        // message or prompt
    std::string title;
    std::string buttons;     // "OK", "OKCancel", "YesNo", "YesNoCancel"
    std::string icon;        // "none", "critical"
    int defaultButton = 1;
    std::string defaultText; // input box default, or the dialog's filter/folder/file name
    std::string answer;
};

const char* ButtonsName(MsgButtons b);
const char* AnswerName(MsgAnswer a);
std::optional<MsgAnswer> ParseAnswer(const std::string& name);

class ScriptedPlatform : public Platform {
public:
    explicit ScriptedPlatform(std::string programFolder = {}) : folder_(std::move(programFolder)) {}

    // ----- the script
    void AnswerMsgBox(MsgAnswer a) { msgAnswers_.push_back(a); }
    void AnswerInput(std::optional<std::string> text) { inputAnswers_.push_back(std::move(text)); }
    void AnswerOpen(std::optional<std::string> path) { openAnswers_.push_back(std::move(path)); }
    void AnswerSave(std::optional<std::string> path) { saveAnswers_.push_back(std::move(path)); }
    // The next download's result, and on 0 the file it delivers.
    void AnswerDownload(int32_t code, std::string sourceFile = {}) { downloads_.emplace_back(code, std::move(sourceFile)); }
    void SetProgramFolder(std::string folder) { folder_ = std::move(folder); }
    void SetPrinterAvailable(bool available) { printerAvailable_ = available; }
    bool HasPendingAnswers() const;

    // ----- what happened
    std::vector<DialogRecord> dialogs;            // since the last TakeDialogs
    std::vector<DialogRecord> TakeDialogs() { return std::exchange(dialogs, {}); }
    std::map<std::pair<std::string, std::string>, std::string> settings;
    std::vector<std::string> downloadedUrls;
    std::vector<std::string> browsedUrls;
    std::vector<std::vector<PrintLine>> printedDocuments;
    int printedWindowImages = 0;
    std::vector<std::string> repainted;           // keys of the controls repainted at once
    bool ended = false;
    int exitStatus = 0;
    int unloads = 0;
    int loads = 0;

    // ----- Platform
    MsgAnswer MessageBox(const MessageBoxRequest& request) override;
    std::string InputBox(const InputBoxRequest& request) override;
    std::string ShowOpen(const FileDialogRequest& request) override;
    std::string ShowSave(const FileDialogRequest& request) override;
    std::optional<std::string> GetSetting(const std::string& section, const std::string& key) override;
    void SaveSetting(const std::string& section, const std::string& key, const std::string& value) override;
    std::string ProgramFolder() override { return folder_; }
    int AppMajor() override { return 1; }
    int AppMinor() override { return 2; }
    int32_t DownloadToFile(const std::string& url, const std::string& path) override;
    void OpenInBrowser(const std::string& url) override { browsedUrls.push_back(url); }
    bool PrintText(const std::vector<PrintLine>& lines, std::string* error) override;
    bool PrintWindowImage(std::string* error) override;
    void EndProgram(int status) override { ended = true; exitStatus = status; }
    void UnloadWindow() override { ++unloads; }
    void LoadWindow() override { ++loads; }
    void RepaintNow(const Control& control) override;

private:
    std::string folder_;
    bool printerAvailable_ = true;
    std::deque<MsgAnswer> msgAnswers_;
    std::deque<std::optional<std::string>> inputAnswers_;
    std::deque<std::optional<std::string>> openAnswers_;
    std::deque<std::optional<std::string>> saveAnswers_;
    std::deque<std::pair<int32_t, std::string>> downloads_;
};

}  // namespace brevik::testing
