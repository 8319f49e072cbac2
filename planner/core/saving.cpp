#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "character_file.h"
#include "planner_window.h"

namespace brevik {
namespace fs = std::filesystem;

namespace {

enum class SaveOutcome { Written, Cancelled, Failed };

std::string ErrnoText(int err) { return std::strerror(err); }

// Replaces the file at path by content: the content goes into a new file in the
// same folder, which is then renamed over the old one, so a failure at any
// point leaves the old file whole (or no file where there was none).
bool ReplaceFile(const std::string& path, const std::string& content, std::string* error) {
    std::error_code ec;
    fs::path target = path;
    // Replace the file a link points to, not the link.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (fs::is_directory(target, ec)) {
        *error = "it is a folder";
        return false;
    }

    // A file the user made read-only stays as it is.
    mode_t mode = 0666;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (::access(target.c_str(), W_OK) != 0) {
            *error = ErrnoText(errno);
            return false;
        }
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temp = (folder / ".brevik-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        *error = ErrnoText(errno);
        return false;
    }
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        *error = ErrnoText(err);
        return false;
    };
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        written += static_cast<size_t>(n);
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        *error = ErrnoText(err);
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        *error = ErrnoText(err);
        return false;
    }
    return true;
}

// Save, telling whether the file was written, the dialog cancelled or the write failed.
SaveOutcome SaveCharacter(PlannerWindow& w) {
    std::string path = w.FileName;
    if (path.empty()) {
        path = w.platform().ShowSave({"Save Character", "Character|*.chr", w.ProgramFolder(), ""});
        if (path.empty()) return SaveOutcome::Cancelled;
    }
    const CharacterRecord record{w.Race, w.CurTree, w.Player};
    std::string error;
    if (!ReplaceFile(path, WriteCharacterFile(record), &error)) {
        // FileName and Saved keep their values: nothing was saved.
        w.MsgBox("The character cannot be saved to \"" + path + "\": " + error + ".", MsgButtons::OK, MsgIcon::Critical);
        return SaveOutcome::Failed;
    }
    w.FileName = path;
    w.Saved = true;
    w.lblInfo.SetCaption("Player successfully saved");
    return SaveOutcome::Written;
}

}  // namespace

void PlannerWindow::mnuSave_Click() { SaveCharacter(*this); }

void PlannerWindow::mnuSaveAs_Click() {
    // The dialog always comes up, with an empty name; a cancelled one leaves no file name.
    FileName.clear();
    SaveCharacter(*this);
}

void PlannerWindow::mnuExit_Click() {
    if (!AskToSaveChanges()) return;
    EndProgram(0);
}

bool PlannerWindow::AskToSaveChanges() {
    if (Saved) return true;
    switch (MsgBox("Do you want to save changes?", MsgButtons::YesNoCancel, MsgIcon::None, "Save Changes?", 1)) {
    case MsgAnswer::Yes:
        // A cancelled Save dialog goes on; a save that failed keeps the character,
        // which would otherwise be lost.
        return SaveCharacter(*this) != SaveOutcome::Failed;
    case MsgAnswer::No:
        return true;
    default:
        return false;
    }
}

}  // namespace brevik
