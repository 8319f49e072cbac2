// What the planner window asks of its host, done with Qt: message and input
// boxes, file dialogs, the per-user setting, the program folder and version,
// the browser, the printer, the download, ending the program and reloading
// the window.
#pragma once

#include <QPointer>
#include <QString>

#include "platform.h"

class QWidget;

namespace brevik::qt {

class QtWindowView;

class QtPlatform final : public Platform {
public:
    QtPlatform() = default;
    // The window that boxes belong to and that unloads and loads again.
    void SetView(QtWindowView* view);

    MsgAnswer MessageBox(const MessageBoxRequest& request) override;
    std::string InputBox(const InputBoxRequest& request) override;
    std::string ShowOpen(const FileDialogRequest& request) override;
    std::string ShowSave(const FileDialogRequest& request) override;

    std::optional<std::string> GetSetting(const std::string& section, const std::string& key) override;
    void SaveSetting(const std::string& section, const std::string& key, const std::string& value) override;

    // The executable's folder, unless BREVIK_PROGRAM_DIR names another.
    std::string ProgramFolder() override;
    int AppMajor() override;
    int AppMinor() override;

    int32_t DownloadToFile(const std::string& url, const std::string& path) override;
    void OpenInBrowser(const std::string& url) override;
    bool PrintText(const std::vector<PrintLine>& lines, std::string* error) override;
    bool PrintWindowImage(std::string* error) override;

    // Leaves the event loop with the status once the running handler returns.
    void EndProgram(int status) override;
    void UnloadWindow() override;
    void LoadWindow() override;
    void RepaintNow(const Control& control) override;

    // "Character|*.chr|All|*.*" as Qt writes it: "Character (*.chr);;All (*.*)".
    static QString DialogFilter(const std::string& filter);

private:
    QWidget* DialogParent() const;
    QString DialogStart(const FileDialogRequest& request) const;

    QPointer<QtWindowView> view_;
};

}  // namespace brevik::qt
