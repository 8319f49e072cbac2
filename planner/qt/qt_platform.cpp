/*
 * Carries out the planner model's requests with Qt dialogs, settings and services. The boxes and
 * file dialogs take their parent from DialogParent, which first brings the view up to date.
 * Settings go through a short-lived QSettings object per call, while downloading and printing are
 * handed to their own functions. The view is held by a QPointer that SetView fills, so calls that
 * need it test it first: it is null before SetView and again once the view is destroyed.
 */
#include "qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

#include "qt_common.h"
#include "qt_download.h"
#include "qt_printing.h"
#include "qt_window_view.h"

#ifndef BREVIK_VERSION_MAJOR
#error "BREVIK_VERSION_MAJOR must give the program's major version"
#endif
#ifndef BREVIK_VERSION_MINOR
#error "BREVIK_VERSION_MINOR must give the program's minor version"
#endif

namespace brevik::qt {
namespace {

// PdfOutputFile opens its settings with the same format, scope and names; change both together, or
// a PDF file set here is no longer found when printing.
QSettings UserSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QString::fromLatin1(kSettingsApp),
                     QString::fromLatin1(kSettingsApp));
}

// QSettings takes the slash as a group separator: section "Print" and key "PdfFile" become
// "Print/PdfFile", stored as PdfFile in the group Print.
QString SettingKey(const std::string& section, const std::string& key) {
    return ToQString(section) + QLatin1Char('/') + ToQString(key);
}

}  // namespace

void QtPlatform::SetView(QtWindowView* view) { view_ = view; }

QWidget* QtPlatform::DialogParent() const {
    // The window shows what the model holds before a box opens over it.
    if (view_) view_->ApplyPendingChanges();
    // Boxes asked while the window loads come before it shows: they stand alone.
    return view_ && view_->isVisible() ? view_.data() : nullptr;
}

// Shows the box modally and maps the button pressed back to the model's answer through one table
// of pairs. The table's order matters: the default button is an index into it, and its last entry
// is the answer given when nothing else fits.
MsgAnswer QtPlatform::MessageBox(const MessageBoxRequest& request) {
    QMessageBox box(DialogParent());
    box.setWindowTitle(ToQString(request.title));
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(request.text));
    box.setIcon(request.icon == MsgIcon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon);

    std::vector<std::pair<QMessageBox::StandardButton, MsgAnswer>> buttons;
    switch (request.buttons) {
    case MsgButtons::OK: buttons = {{QMessageBox::Ok, MsgAnswer::OK}}; break;
    case MsgButtons::OKCancel: buttons = {{QMessageBox::Ok, MsgAnswer::OK}, {QMessageBox::Cancel, MsgAnswer::Cancel}}; break;
    case MsgButtons::YesNo: buttons = {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No}}; break;
    case MsgButtons::YesNoCancel:
        buttons = {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No},
                   {QMessageBox::Cancel, MsgAnswer::Cancel}};
        break;
    }
    bool hasCancel = false;
    for (const auto& [standard, answer] : buttons) {
        box.addButton(standard);
        hasCancel = hasCancel || answer == MsgAnswer::Cancel;
    }
    // The request counts buttons from 1. With Yes/No, 2 gives index 1, which is No; 0 or 3 is out
    // of range and falls back to the first button.
    const size_t def = request.defaultButton >= 1 && static_cast<size_t>(request.defaultButton) <= buttons.size()
                           ? static_cast<size_t>(request.defaultButton - 1)
                           : 0;
    box.setDefaultButton(buttons[def].first);
    // Escape and the close box answer Cancel where there is one; a box with a
    // single button answers with it; Yes/No closes as No.
    if (hasCancel) box.setEscapeButton(QMessageBox::Cancel);
    else box.setEscapeButton(buttons.back().first);

    box.exec();
    // With no clicked button this is NoButton, which matches no pair, and the fallback below
    // answers.
    const QMessageBox::StandardButton chosen = box.standardButton(box.clickedButton());
    for (const auto& [standard, answer] : buttons) {
        if (standard == chosen) return answer;
    }
    return hasCancel ? MsgAnswer::Cancel : buttons.back().second;
}

// Cancelling returns an empty string, the same as accepting an empty text, so the caller cannot
// tell the two apart.
std::string QtPlatform::InputBox(const InputBoxRequest& request) {
    QInputDialog dialog(DialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(ToQString(request.title));
    dialog.setLabelText(DisplayText(request.prompt));
    dialog.setTextValue(ToQString(request.defaultText));
    if (dialog.exec() != QDialog::Accepted) return {};
    return ToStdString(dialog.textValue());
}

QString QtPlatform::DialogFilter(const std::string& filter) {
    const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken two at a time, a name and its patterns; a last name without patterns is
    // dropped. "Pictures|*.bmp;*.gif|Rest" gives "Pictures (*.bmp *.gif)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i].trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

// Picks where a file dialog opens. An absolute file name wins over the folder; a relative one is
// joined to it, so "a.chr" with "/home/x" gives "/home/x/a.chr". Without a name the folder alone
// is used, and with neither the result is empty.
QString QtPlatform::DialogStart(const FileDialogRequest& request) const {
    const QString name = ToQString(request.fileName);
    if (!name.isEmpty() && QDir::isAbsolutePath(name)) return name;
    const QString folder = request.initialFolder.empty() ? QString() : ToQString(request.initialFolder);
    if (name.isEmpty()) return folder;
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

// A cancelled dialog yields a null QString, which reaches the caller as an empty string; ShowSave
// does the same.
std::string QtPlatform::ShowOpen(const FileDialogRequest& request) {
    return ToStdString(QFileDialog::getOpenFileName(DialogParent(), ToQString(request.title), DialogStart(request),
                                                    DialogFilter(request.filter)));
}

std::string QtPlatform::ShowSave(const FileDialogRequest& request) {
    return ToStdString(QFileDialog::getSaveFileName(DialogParent(), ToQString(request.title), DialogStart(request),
                                                    DialogFilter(request.filter)));
}

std::optional<std::string> QtPlatform::GetSetting(const std::string& section, const std::string& key) {
    QSettings settings = UserSettings();
    const QString k = SettingKey(section, key);
    // Keeps a setting that was never saved (nullopt) apart from one saved as an empty text.
    if (!settings.contains(k)) return std::nullopt;
    return ToStdString(settings.value(k).toString());
}

void QtPlatform::SaveSetting(const std::string& section, const std::string& key, const std::string& value) {
    QSettings settings = UserSettings();
    settings.setValue(SettingKey(section, key), ToQString(value));
    // Writes the change out now rather than at some later turn of the event loop.
    settings.sync();
}

std::string QtPlatform::ProgramFolder() {
    QString folder = qEnvironmentVariable("BREVIK_PROGRAM_DIR");
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
    folder = QDir::cleanPath(folder);   // no trailing separator
    return ToStdString(folder);
}

int QtPlatform::AppMajor() { return BREVIK_VERSION_MAJOR; }
int QtPlatform::AppMinor() { return BREVIK_VERSION_MINOR; }

int32_t QtPlatform::DownloadToFile(const std::string& url, const std::string& path) {
    // The qualified name is needed: inside the class, a plain DownloadToFile would find this
    // method and call itself without end.
    return brevik::qt::DownloadToFile(url, path);
}

void QtPlatform::OpenInBrowser(const std::string& url) {
    QDesktopServices::openUrl(QUrl(ToQString(url)));
}

bool QtPlatform::PrintText(const std::vector<PrintLine>& lines, std::string* error) {
    return PrintTextDocument(lines, error);
}

// The caller may pass a null error when it does not want the reason.
bool QtPlatform::PrintWindowImage(std::string* error) {
    if (!view_) {
        if (error) *error = "The window is not shown.";
        return false;
    }
    view_->ApplyPendingChanges();   // the image is what the model holds now
    return PrintWidgetImage(view_.data(), error);
}

void QtPlatform::EndProgram(int status) {
    // Before the event loop runs this does nothing; main() then takes the window's status.
    QCoreApplication::exit(status);
}

// The view object stays in place through an unload, so LoadWindow can build again in the same one.
void QtPlatform::UnloadWindow() {
    if (view_) view_->Teardown();
}

void QtPlatform::LoadWindow() {
    if (view_) view_->Build();
}

// Uses repaint() rather than update(), so the change is painted before this returns, even while a
// long handler keeps the event loop waiting. A control without a widget of its own repaints the
// whole view.
void QtPlatform::RepaintNow(const Control& control) {
    if (!view_) return;
    if (QWidget* w = view_->WidgetFor(control)) w->repaint();
    else view_->repaint();
}

}  // namespace brevik::qt
