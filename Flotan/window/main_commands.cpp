// Commands of the main window: the file commands with the save question,
// the recent files, the view buttons, the mode check boxes, the tab switch,
// the Tools menu, and the copying and sorting of the section list.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "flotan/number_text.h"
#include "flotan/settings.h"
#include "hull_view.h"
#include "main_form.h"
#include "message_boxes.h"

namespace flotan {

namespace {

// Folder of a path: the text before its last separator ("/", or "\" in
// names written on Windows).
QString FolderOf(const QString &path) {
    // lastIndexOf gives -1 for a separator that is absent, so the larger result is the last
    // separator of either kind, or -1 when there is none. For "C:\hulls\a.ofe" p is 8 and the
    // folder is "C:\hulls"; a bare file name has an empty folder.
    const int p = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return p < 0 ? QString() : path.left(p);
}

// Counterpart of FolderOf, found by the same rule: "C:\hulls\a.ofe" gives "a.ofe", and a name
// without a separator is returned whole.
QString TitleOf(const QString &path) {
    const int p = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return p < 0 ? path : path.mid(p + 1);
}

// Looks at the last three characters only, in either case. Both open commands treat every name
// that fails this test as a settings file.
bool IsOffsetFile(const QString &name) { return name.right(3).toUpper() == QLatin1String("OFE"); }

} // namespace

// Compares the cells of the sorted column as numbers when both parse, so that 9 comes before 10;
// as text "10" would come before "9". If either cell is no number, both are compared as text. An
// item outside a tree uses column 0.
bool SectionItem::operator<(const QTreeWidgetItem &other) const {
    const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
    bool ok1 = false, ok2 = false;
    const double a = text(c).trimmed().toDouble(&ok1);
    const double b = other.text(c).trimmed().toDouble(&ok2);
    if (ok1 && ok2) return a < b;
    return text(c) < other.text(c);
}

// Returns true when the caller may go on and discard the present settings. With no hull open, or
// nothing changed, it does so without asking.
bool MainForm::SaveQuestion() {
    if (!hull.HullOpen || !Module1::SettingsChanged(hull, *host_)) return true;
    QMessageBox box(QMessageBox::NoIcon, "Flotan", "Settings have changed. Save Settings file?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName("FlotanQuestion");
    const int r = box.exec();
    if (r == QMessageBox::Cancel) return false;
    // Go on only when the settings were really saved.
    if (r == QMessageBox::Yes) return SaveSettings();
    return true;
}

// The question comes before the dialog, and nothing is cleared until a file has been chosen, so
// cancelling either one leaves the open hull as it was.
void MainForm::FileOpen() {
    if (!SaveQuestion()) return;
    QFileDialog dlg(this, "Flotan");
    dlg.setObjectName("CommonDialog1");
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters({"Offset Files (*.ofe)", "Settings Files (*.fls)"});
    QString folder;
    // The dialog starts at the last used folder when no hull is open, else beside the hull's
    // settings file, or beside its offset file when it has no settings file yet.
    if (!hull.HullOpen)
        folder = DefaultPath;
    else if (!QString::fromStdString(hull.SettingsFileTitle).isEmpty())
        folder = FolderOf(QString::fromStdString(hull.SettingsFilePath));
    else
        folder = FolderOf(QString::fromStdString(hull.OffsetFilePath));
    dlg.setDirectory(folder);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    OpenChosenFile(dlg.selectedFiles().first());
}

// The model data are cleared before the file is read, so a failed open does not bring them back;
// only the file names are kept or restored. The second argument of OpenInputFile is 0 for an
// offset file and 1 for a settings file.
bool MainForm::OpenChosenFile(const QString &fullName) {
    ClearModelData();
    const QString title = TitleOf(fullName);
    if (IsOffsetFile(fullName)) {
        // The open reads the names it needs from the hull state.
        const std::string oldPath = hull.OffsetFilePath, oldTitle = hull.OffsetFileTitle;
        hull.OffsetFilePath = fullName.toStdString();
        hull.OffsetFileTitle = title.toStdString();
        if (!OpenInputFile(fullName, 0)) {
            hull.OffsetFilePath = oldPath, hull.OffsetFileTitle = oldTitle;
            return false;
        }
        // Set again after the open, so that the names are those of the chosen file whatever the
        // open has written there.
        hull.OffsetFileTitle = title.toStdString();
        hull.OffsetFilePath = fullName.toStdString();
    } else {
        // The settings names change only after a successful open, so this branch has nothing to
        // restore on failure.
        if (!OpenInputFile(fullName, 1)) return false;
        hull.SettingsFileTitle = title.toStdString();
        hull.SettingsFilePath = fullName.toStdString();
    }
    DefaultPath = FolderOf(fullName);
    return true;
}

// The index runs from 1 to 4; entry 0 is the separator above them. An entry's text is the path
// itself, and it is copied here before ShowRecentFiles can rewrite the captions.
void MainForm::OpenRecentFile(int index) {
    if (!SaveQuestion()) return;
    const QString path = MnuRecentFile[size_t(index)]->text();
    const QString title = TitleOf(path);
    ClearModelData();
    if (IsOffsetFile(path)) {
        const std::string oldPath = hull.OffsetFilePath, oldTitle = hull.OffsetFileTitle;
        hull.OffsetFilePath = path.toStdString();
        hull.OffsetFileTitle = title.toStdString();
        if (OpenInputFile(path, 0)) {
            // A path without a separator would give an empty folder, so the default folder then
            // stays as it is.
            if (path.contains('/') || path.contains('\\')) DefaultPath = FolderOf(path);
        } else {
            hull.OffsetFilePath = oldPath, hull.OffsetFileTitle = oldTitle;
        }
    } else if (OpenInputFile(path, 1)) {
        hull.SettingsFileTitle = title.toStdString();
        hull.SettingsFilePath = path.toStdString();
        if (path.contains('/') || path.contains('\\')) DefaultPath = FolderOf(path);
    }
    // Runs after a failed open too, so that the menu shows the stored list in either case.
    ShowRecentFiles();
}

// True only when the file has been written; SaveQuestion relies on this to stop an open or an exit
// after a failed or cancelled save. A blank title means that no settings file is in use yet, so a
// name is asked for.
bool MainForm::SaveSettings() {
    if (QString::fromStdString(hull.SettingsFileTitle).trimmed().isEmpty()) return SaveSettingsAs();
    std::string error;
    if (!Module1::WriteSettingsFile(hull, *host_, hull.SettingsFilePath, &error)) {
        ShowFlotanMessage(this, "Error: " + QString::fromStdString(error), QMessageBox::Warning);
        return false;
    }
    return true;
}

bool MainForm::SaveSettingsAs() {
    QFileDialog dlg(this, "Flotan");
    dlg.setObjectName("CommonDialog1");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter("Settings Files (*.fls)");
    dlg.setDefaultSuffix("fls");
    const QString settingsTitle = QString::fromStdString(hull.SettingsFileTitle).trimmed();
    if (settingsTitle.isEmpty()) {
        dlg.setDirectory(FolderOf(QString::fromStdString(hull.OffsetFilePath)));
        const QString t = QString::fromStdString(hull.OffsetFileTitle);
        // Swaps the last three letters of the offset file's title: "Yacht.ofe" is cut to "Yacht."
        // and becomes "Yacht.fls". The max matters for titles shorter than three characters,
        // because left() with a negative length returns the whole string.
        dlg.selectFile(t.left(std::max<qsizetype>(0, t.size() - 3)) + "fls");
    } else {
        dlg.setDirectory(FolderOf(QString::fromStdString(hull.SettingsFilePath)));
        dlg.selectFile(QString::fromStdString(hull.SettingsFileTitle));
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    const QString full = dlg.selectedFiles().first();
    std::string error;
    if (!Module1::WriteSettingsFile(hull, *host_, full.toStdString(), &error)) {
        // The settings file in use stays the one that was saved before.
        ShowFlotanMessage(this, "Error: " + QString::fromStdString(error), QMessageBox::Warning);
        return false;
    }
    // Reached only after a successful write. From here on SaveSettings writes to this file without
    // a dialog.
    hull.SettingsFileTitle = TitleOf(full).toStdString();
    hull.SettingsFilePath = full.toStdString();
    DefaultPath = FolderOf(full);
    AddRecentFile(full);
    return true;
}

// Returns false when the user keeps the program open. The exiting_ flag is set before the window
// goes, so that a close event arriving afterwards is accepted without a second save question.
bool MainForm::ExitFlotan() {
    if (!SaveQuestion()) return false;
    prefs::SaveDefaultPath(DefaultPath);
    exiting_ = true;
    hide();
    QCoreApplication::exit(0);
    return true;
}

void MainForm::AddRecentFile(const QString &path) {
    QStringList captions;
    for (int i = 1; i <= 4; ++i)
        captions << MnuRecentFile[size_t(i)]->text();
    // The path is pushed as a new entry only when the move to the top reports false, so a file
    // already listed is not entered twice.
    if (!prefs::MoveRecentFileToTop(path, captions)) prefs::PushRecentFile(path);
    ShowRecentFiles();
}

// An empty first entry means there is no list, and the menu stays as it is. Otherwise value k-1
// fills entry k, for four entries at most; entries beyond the stored values are left untouched.
void MainForm::ShowRecentFiles() {
    if (prefs::RecentFile(1).isEmpty()) return;
    const QStringList values = prefs::RecentFileValues();
    MnuRecentFile[0]->setVisible(true);
    for (int k = 1; k <= values.size() && k <= 4; ++k) {
        MnuRecentFile[size_t(k)]->setText(values[k - 1]);
        MnuRecentFile[size_t(k)]->setVisible(true);
    }
}

// Builds tab-separated text with the header first and the rows in their present sorted order. The
// last row has no line break after it; an empty list gives the header line alone.
void MainForm::CopyTable() {
    QString text;
    QTreeWidgetItem *header = SectionList->headerItem();
    for (int c = 0; c < 8; ++c)
        text += header->text(c) + (c < 7 ? QStringLiteral("\t") : QStringLiteral("\r\n"));
    const int n = SectionList->topLevelItemCount();
    for (int r = 0; r < n; ++r) {
        QTreeWidgetItem *it = SectionList->topLevelItem(r);
        text += it->text(0);
        for (int c = 1; c < 8; ++c)
            text += QStringLiteral("\t") + it->text(c);
        if (r < n - 1) text += QStringLiteral("\r\n");
    }
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(text);
}

// Each column keeps its own direction, so clicking column 1, then 2, then 1 again sorts column 1
// descending the second time. A tag other than "Ascending" leads to an ascending sort.
void MainForm::SortSectionList(int column) {
    if (column < 0 || column > 7) return;
    QString &tag = sortTag_[size_t(column)];
    Qt::SortOrder order;
    if (tag == QLatin1String("Ascending")) {
        order = Qt::DescendingOrder;
        tag = "Descending";
    } else {
        order = Qt::AscendingOrder;
        tag = "Ascending";
    }
    SectionList->sortItems(column, order);
    SectionList->header()->setSortIndicator(column, order);
}

// Runs each time the Tools menu is about to open. On the two tabs with input boxes the heel is
// read from the box as typed, which may not have been applied to the hull yet; on the section tab
// it comes from the hull.
void MainForm::ToolsEnabling() {
    const int t = SSTab1->currentIndex();
    bool haveHeel = true;
    float h = hull.Heel;
    if (t == TabOffsetsView || t == TabHydrostatics) {
        NumberBox *box = (t == TabOffsetsView ? Boxes : Boxes2)[size_t(Input::Heel)];
        bool ok = false;
        h = box->text().trimmed().toFloat(&ok);
        haveHeel = ok;
    }
    // Both heels are compared as text with three decimals, so 5.0004 and 5 count as equal
    // ("5.000") where comparing the floats would fail on rounding.
    auto padded = [](float v) {
        return QString::fromStdString(Module1::FormatPadded(v, "#####0.000")).trimmed();
    };
    // A heel box that holds no number disables the three entries.
    const bool atEquilibrium = haveHeel && padded(h) == padded(hull.EquilibriumHeel);
    if (atEquilibrium && hull.HullOpen) {
        MnuToolsZCGfromRMPD->setEnabled(true);
        MnuToolsFreeboards->setEnabled(ChkFixedPosition->isChecked());
        MnuToolsDrafts->setEnabled(ChkFixedPosition->isChecked());
    } else {
        MnuToolsZCGfromRMPD->setEnabled(false);
        MnuToolsFreeboards->setEnabled(false);
        MnuToolsDrafts->setEnabled(false);
    }
}

// Refreshes the page that comes to the front. Printing is off on the Offsets View tab; the menu
// entry and the toolbar button are separate actions, so both must be switched.
void MainForm::TabSwitched(int tab) {
    if (tab == TabOffsetsView) {
        if (hull.HullOpen) {
            EnableControls();
            ShowPosition();
            UpdateCGPosition();
        }
        MnuFilePrint->setEnabled(false);
        ToolbarButtons["Print"]->setEnabled(false);
    } else if (tab == TabHydrostatics || tab == TabSectionData) {
        EnableControls();
        if (tab == TabHydrostatics)
            ShowHydrostatics();
        else
            ShowSectionList();
        MnuFilePrint->setEnabled(true);
        ToolbarButtons["Print"]->setEnabled(true);
    }
}

// Gets only the button that went down. Each pair sets one flag and updates the one view it
// concerns: 0 profile, 1 plan, 2 body. Without a hull the flags stay unchanged.
void MainForm::ViewButtonPressed(QToolButton *b) {
    if (!hull.HullOpen) return;
    if (b == BtnTop)
        ViewFromBottom = false, Views[1]->update();
    else if (b == BtnBottom)
        ViewFromBottom = true, Views[1]->update();
    else if (b == BtnStarbd)
        ViewFromPort = false, Views[0]->update();
    else if (b == BtnPort)
        ViewFromPort = true, Views[0]->update();
    else if (b == BtnBow)
        ViewFromStern = false, Views[2]->update();
    else if (b == BtnStern)
        ViewFromStern = true, Views[2]->update();
}

void MainForm::FixedPositionClicked() {
    if (ChkFixedPosition->isChecked()) {
        // The flags are cleared before the check marks, because each setChecked that changes a box
        // runs that box's own handler, which writes its flag and calls EnableControls.
        hull.SinkFree = hull.TrimFree = hull.HeelFree = false;
        ChkTrimFree->setChecked(false);
        ChkHeelFree->setChecked(false);
        ChkTrimFree->setEnabled(false);
        ChkHeelFree->setEnabled(false);
    } else {
        hull.SinkFree = true;
        hull.TrimFree = hull.HeelFree = false;
        ChkTrimFree->setEnabled(true);
        ChkHeelFree->setEnabled(true);
        // The check marks stay as they are; the flags follow them only
        // when they are clicked again.
    }
    EnableControls();
}

} // namespace flotan
