/*
 * Stands in for the user, the settings store, the network and the printer while a window is under
 * test. Boxes and downloads take the front entry of the queue for their kind, so a test must queue
 * answers before it triggers the code that asks; an empty queue throws ScriptError. Order matters
 * within one queue but is not checked between queues. What took place goes into the public logs
 * and counters, which the test reads afterwards.
 */
#include "scripted_platform.h"

#include <filesystem>

#include "controls.h"

namespace brevik::testing {

const char* ButtonsName(MsgButtons b) {
    switch (b) {
    case MsgButtons::OK: return "OK";
    case MsgButtons::OKCancel: return "OKCancel";
    case MsgButtons::YesNo: return "YesNo";
    case MsgButtons::YesNoCancel: return "YesNoCancel";
    }
    return "?";
}

const char* AnswerName(MsgAnswer a) {
    switch (a) {
    case MsgAnswer::OK: return "OK";
    case MsgAnswer::Cancel: return "Cancel";
    case MsgAnswer::Yes: return "Yes";
    case MsgAnswer::No: return "No";
    }
    return "?";
}

// The match is exact and case-sensitive: "Yes" gives an answer, "yes" gives nullopt.
std::optional<MsgAnswer> ParseAnswer(const std::string& name) {
    if (name == "OK") return MsgAnswer::OK;
    if (name == "Cancel") return MsgAnswer::Cancel;
    if (name == "Yes") return MsgAnswer::Yes;
    if (name == "No") return MsgAnswer::No;
    return std::nullopt;
}

namespace {

bool Allowed(MsgButtons b, MsgAnswer a) {
    switch (b) {
    case MsgButtons::OK: return a == MsgAnswer::OK;
    case MsgButtons::OKCancel: return a == MsgAnswer::OK || a == MsgAnswer::Cancel;
    case MsgButtons::YesNo: return a == MsgAnswer::Yes || a == MsgAnswer::No;
    // Of the four answers OK is the one without a button here, so excluding it leaves Yes, No and
    // Cancel.
    case MsgButtons::YesNoCancel: return a != MsgAnswer::OK;
    }
    return false;
}

}  // namespace

// True while a queued answer is unused, which lets a test notice that an expected box or download
// did not come up.
bool ScriptedPlatform::HasPendingAnswers() const {
    return !msgAnswers_.empty() || !inputAnswers_.empty() || !openAnswers_.empty() || !saveAnswers_.empty() ||
           !downloads_.empty();
}

MsgAnswer ScriptedPlatform::MessageBox(const MessageBoxRequest& r) {
    // Built before the checks because both error messages quote its button name. The answer is
    // filled in later, once it has been accepted.
    DialogRecord rec{"msgbox", r.text, r.title, ButtonsName(r.buttons), r.icon == MsgIcon::Critical ? "critical" : "none",
                     r.defaultButton, {}, {}};
    if (msgAnswers_.empty()) {
        throw ScriptError{"message box \"" + r.text + "\" (" + rec.buttons + ") was shown with no answer queued"};
    }
    MsgAnswer a = msgAnswers_.front();
    // Checked while the answer is still at the front: a rejected answer stays queued and the box
    // is not logged.
    if (!Allowed(r.buttons, a)) {
        throw ScriptError{std::string("message box \"") + r.text + "\" (" + rec.buttons + ") has no button " +
                          AnswerName(a)};
    }
    msgAnswers_.pop_front();
    rec.answer = AnswerName(a);
    dialogs.push_back(rec);
    return a;
}

std::string ScriptedPlatform::InputBox(const InputBoxRequest& r) {
    if (inputAnswers_.empty()) throw ScriptError{"input box \"" + r.prompt + "\" was shown with no answer queued"};
    std::optional<std::string> a = inputAnswers_.front();
    inputAnswers_.pop_front();
    // The log tells a cancelled box ("<cancel>") from one confirmed with empty text, although the
    // caller receives "" for both.
    dialogs.push_back({"input", r.prompt, r.title, "OKCancel", "none", 1, r.defaultText, a ? *a : "<cancel>"});
    return a.value_or("");
}

std::string ScriptedPlatform::ShowOpen(const FileDialogRequest& r) {
    if (openAnswers_.empty()) throw ScriptError{"Open dialog \"" + r.title + "\" was shown with no answer queued"};
    std::optional<std::string> a = openAnswers_.front();
    openAnswers_.pop_front();
    // File dialogs reuse the record's fields: text holds the filter, and defaultText the folder
    // and file name joined by "|".
    dialogs.push_back({"open", r.filter, r.title, "", "", 0, r.initialFolder + "|" + r.fileName, a ? *a : "<cancel>"});
    return a.value_or("");
}

std::string ScriptedPlatform::ShowSave(const FileDialogRequest& r) {
    if (saveAnswers_.empty()) throw ScriptError{"Save dialog \"" + r.title + "\" was shown with no answer queued"};
    std::optional<std::string> a = saveAnswers_.front();
    saveAnswers_.pop_front();
    dialogs.push_back({"save", r.filter, r.title, "", "", 0, r.initialFolder + "|" + r.fileName, a ? *a : "<cancel>"});
    return a.value_or("");
}

std::optional<std::string> ScriptedPlatform::GetSetting(const std::string& section, const std::string& key) {
    const auto it = settings.find({section, key});
    // An absent setting gives nullopt, which is distinct from a setting stored as an empty string.
    if (it == settings.end()) return std::nullopt;
    return it->second;
}

void ScriptedPlatform::SaveSetting(const std::string& section, const std::string& key, const std::string& value) {
    settings[{section, key}] = value;
}

int32_t ScriptedPlatform::DownloadToFile(const std::string& url, const std::string& path) {
    if (downloads_.empty()) throw ScriptError{"download of " + url + " was started with no answer queued"};
    // Copies the pair, so code and source stay valid after the pop.
    auto [code, source] = downloads_.front();
    downloads_.pop_front();
    downloadedUrls.push_back(url);
    // A code of 0 with no source file reports success without writing anything to path.
    if (code == 0 && !source.empty()) {
        std::error_code ec;
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing, ec);
        // A failed copy means the script is wrong, so it throws instead of being returned as a
        // download result.
        if (ec) throw ScriptError{"download answer file " + source + " cannot be copied: " + ec.message()};
    }
    return code;
}

bool ScriptedPlatform::PrintText(const std::vector<PrintLine>& lines, std::string* error) {
    if (!printerAvailable_) {
        // The caller may pass null when it does not want the reason.
        if (error) *error = "No printer is installed.";
        return false;
    }
    printedDocuments.push_back(lines);
    return true;
}

bool ScriptedPlatform::PrintWindowImage(std::string* error) {
    if (!printerAvailable_) {
        if (error) *error = "No printer is installed.";
        return false;
    }
    ++printedWindowImages;
    return true;
}

// Keeps the key and not a pointer, so the log stays readable after the control is gone.
void ScriptedPlatform::RepaintNow(const Control& control) { repainted.push_back(control.Key()); }

}  // namespace brevik::testing
