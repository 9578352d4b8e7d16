/*
 * Asks the user for a file to open or to save and returns its path, or an empty string when the
 * dialog is cancelled. Both questions first look at one process-wide hook: when it is set, its
 * answer is returned and no dialog is built. Otherwise they share a helper that prepares the Qt
 * dialog, and then set their own mode before running it modally.
 */
#include <platform/file_dialog.h>

#include <QFileDialog>
#include <QFileInfo>

namespace platform {

namespace {
// The static is built at the first call, so the hook can be set even while other static objects
// are being initialised.
std::function<QString(const QString &, const QString &)> &Hook() {
    static std::function<QString(const QString &, const QString &)> hook;
    return hook;
}

QString FilterText(const std::vector<FileFilter> &filters) {
    QStringList parts;
    for (const auto &f : filters) {
        QString pats = f.second;
        // Callers separate patterns with semicolons, while Qt wants spaces inside the brackets and
        // ";;" between filters: "Text" with "*.txt;*.log" becomes "Text (*.txt *.log)".
        pats.replace(QLatin1Char(';'), QLatin1Char(' '));
        parts << f.first + QStringLiteral(" (") + pats + QLatin1Char(')');
    }
    return parts.join(QStringLiteral(";;"));
}

QFileDialog *MakeDialog(QWidget *parent, const QString &title, const std::vector<FileFilter> &filters,
                        const QString &defaultExt) {
    auto *dlg = new QFileDialog(parent, title);
    dlg->setNameFilter(FilterText(filters));
    dlg->setDefaultSuffix(defaultExt);
    dlg->setOption(QFileDialog::DontUseNativeDialog, false);
    // Adds to the flags already set; name patterns now respect case, so "*.txt" does not match
    // "A.TXT".
    dlg->setFilter(dlg->filter() | QDir::CaseSensitive);
    return dlg;
}
} // namespace

// An empty function removes the hook and brings the dialogs back.
void SetFileDialogHook(std::function<QString(const QString &, const QString &)> hook) {
    Hook() = std::move(hook);
}

bool HasFileDialogHook() { return static_cast<bool>(Hook()); }

QString GetOpenFileName(QWidget *parent, const QString &title, const std::vector<FileFilter> &filters,
                        const QString &defaultExt) {
    // The hook gets an empty suggestion here, and its answer is not checked against the filters or
    // the suffix.
    if (Hook()) return Hook()(title, QString());
    // The unique_ptr deletes the dialog on every return; otherwise it would live on as a child of
    // the parent.
    std::unique_ptr<QFileDialog> dlg(MakeDialog(parent, title, filters, defaultExt));
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return {};
    return dlg->selectedFiles().first();
}

QString GetSaveFileName(QWidget *parent, const QString &title, const QString &suggested,
                        const std::vector<FileFilter> &filters, const QString &defaultExt) {
    if (Hook()) return Hook()(title, suggested);
    std::unique_ptr<QFileDialog> dlg(MakeDialog(parent, title, filters, defaultExt));
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the user type a name that does not exist yet.
    dlg->setFileMode(QFileDialog::AnyFile);
    if (!suggested.isEmpty()) dlg->selectFile(suggested);
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return {};
    return dlg->selectedFiles().first();
}

} // namespace platform
