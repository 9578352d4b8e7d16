/*
 * Edits the user macros stored in the profile through two dialogs, a list and a properties form.
 * The profile holds the macros numbered from 1 without gaps, and list row i shows macro i + 1, so
 * an operation on a row changes the stored record and the row together. The form only moves values
 * between its public members and its widgets; the list dialog fills those members, runs the form,
 * and has TakeFields turn the result into a record. After a change is stored, the callback given
 * by the owner rebuilds the menu. Running a macro closes the list first.
 */
#include "app/macro_dlg.h"

#include "dialogs/command_dlgs.h"

#include <platform/file_dialog.h>
#include <platform/message_box.h>
#include <platform/profile.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// ---------------------------------------------------------------- properties

CMacroDataDlg::CMacroDataDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Macro Properties"));
    setObjectName(QStringLiteral("MacroDataDlg"));
    auto *grid = new QGridLayout(this);
    // The object name given here is the key by which Edit() finds the field later.
    auto edit = [](const char *name) {
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(300);
        return e;
    };
    m_nameEdit = edit("name");
    m_commandEdit = edit("command");
    m_argsEdit = edit("arguments");
    m_promptEdit = edit("argsPrompt");
    auto *browse = new QPushButton(QStringLiteral("Browse..."));
    m_menu = new QCheckBox(QStringLiteral("Show on Tools menu"));
    m_prompt = new QCheckBox(QStringLiteral("Prompt for arguments"));
    m_promptLabel = new QLabel(QStringLiteral("Arguments Prompt"));
    grid->addWidget(new QLabel(QStringLiteral("Name")), 0, 0);
    grid->addWidget(m_nameEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Command")), 1, 0);
    grid->addWidget(m_commandEdit, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Arguments")), 2, 0);
    grid->addWidget(m_argsEdit, 2, 1);
    grid->addWidget(m_prompt, 3, 1);
    grid->addWidget(m_promptLabel, 4, 0);
    grid->addWidget(m_promptEdit, 4, 1);
    grid->addWidget(m_menu, 5, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(buttons, 6, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &CMacroDataDlg::Browse);
    // clicked is sent for the user's clicks but not for setChecked, so exec() can set the box
    // without TogglePrompt clearing the stored prompt text.
    connect(m_prompt, &QCheckBox::clicked, this, &CMacroDataDlg::TogglePrompt);
}

// The names are those set in the constructor: name, command, arguments and argsPrompt. Another
// name gives null.
QLineEdit *CMacroDataDlg::Edit(const char *name) const { return findChild<QLineEdit *>(QLatin1String(name)); }

// Loads the widgets from the public members, so the caller must set those before the call. They
// are read back only by accept(); after Cancel they still hold what the caller put in.
int CMacroDataDlg::exec() {
    m_nameEdit->setText(m_name);
    m_commandEdit->setText(m_command);
    m_argsEdit->setText(m_arguments);
    m_promptEdit->setText(m_argsPrompt);
    m_menu->setChecked(m_onMenu != 0);
    m_prompt->setChecked(m_promptForArgs != 0);
    // Set by hand, since setChecked above does not run TogglePrompt.
    m_promptLabel->setEnabled(m_promptForArgs != 0);
    m_promptEdit->setEnabled(m_promptForArgs != 0);
    return QDialog::exec();
}

void CMacroDataDlg::TogglePrompt() {
    const bool on = m_prompt->isChecked();
    m_promptLabel->setEnabled(on);
    m_promptEdit->setEnabled(on);
    if (!on) m_promptEdit->clear();
}

void CMacroDataDlg::Browse() {
    const QString path = platform::GetOpenFileName(this, QStringLiteral("Browse"),
                                                   {{QStringLiteral("Executable"), QStringLiteral("*")},
                                                    {QStringLiteral("All Files"), QStringLiteral("*")}},
                                                   QString());
    // An empty path means no file was chosen, and the fields stay as they are.
    if (path.isEmpty()) return;
    m_commandEdit->setText(path);
    // Only a blank name is filled in, so a name the user typed survives a later Browse.
    if (m_nameEdit->text().trimmed().isEmpty()) m_nameEdit->setText(MacroFileTitle(path));
}

void CMacroDataDlg::accept() {
    // The spaces are stripped from a copy, just to test for an empty command. The member gets the
    // text as typed, and TakeFields strips it again for the record.
    QString command = m_commandEdit->text();
    while (command.startsWith(QLatin1Char(' ')))
        command.remove(0, 1);
    if (command.isEmpty()) {
        platform::MessageBox(QStringLiteral("A command must be entered for the macro."), QString(),
                             platform::MB_ICONWARNING);
        // Returning without QDialog::accept() keeps the form open with the user's entries, and the
        // members unchanged.
        return;
    }
    m_name = m_nameEdit->text();
    m_command = m_commandEdit->text();
    m_arguments = m_argsEdit->text();
    m_argsPrompt = m_promptEdit->text();
    m_onMenu = m_menu->isChecked() ? 1 : 0;
    m_promptForArgs = m_prompt->isChecked() ? 1 : 0;
    QDialog::accept();
}

// ---------------------------------------------------------------- the list

CMacroDlg::CMacroDlg(platform::Profile &profile, std::function<void()> rebuildMenu, QWidget *parent)
    : QDialog(parent), m_profile(profile), m_rebuild(std::move(rebuildMenu)) {
    setWindowTitle(QStringLiteral("Macros"));
    setObjectName(QStringLiteral("MacroDlg"));
    // The default runs the form modally. A replacement must return a QDialog result code, since
    // OnAdd and OnEdit go on only with Accepted.
    runDataDialog = [](CMacroDataDlg &d) { return d.exec(); };
    auto *layout = new QHBoxLayout(this);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 1);
    auto *column = new QVBoxLayout;
    layout->addLayout(column);
    struct B {
        const char *name, *text;
        void (CMacroDlg::*slot)();
    };
    // A null slot marks the button that just closes the dialog.
    const B buttons[] = {{"close", "&Close", nullptr},
                         {"run", "&Run", &CMacroDlg::OnRun},
                         {"add", "&Add...", &CMacroDlg::OnAdd},
                         {"edit", "&Edit...", &CMacroDlg::OnEdit},
                         {"remove", "Re&move", &CMacroDlg::OnRemove},
                         {"up", "Move &Up", &CMacroDlg::OnMoveUp},
                         {"down", "Move D&own", &CMacroDlg::OnMoveDown}};
    for (const B &b : buttons) {
        auto *p = new QPushButton(QLatin1String(b.text));
        p->setObjectName(QLatin1String(b.name));
        column->addWidget(p);
        if (b.slot)
            connect(p, &QPushButton::clicked, this, b.slot);
        else
            connect(p, &QPushButton::clicked, this, &QDialog::accept);
    }
    column->addStretch(1);
    // Reading stops at the first record without a name, so a gap in the numbering would hide the
    // macros after it.
    for (int n = 1;; ++n) {
        const MacroRecord m = ReadMacro(m_profile, n, false);
        if (m.name.isEmpty()) break;
        m_list->addItem(QString());
        SetItem(n - 1, m);
    }
    // Nothing is selected yet, and the selection signal is connected only below, so the buttons
    // get their first state here.
    for (const char *name : {"run", "edit", "remove", "up", "down"})
        Button(name)->setEnabled(false);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CMacroDlg::UpdateButtons);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnRun(); });
}

QPushButton *CMacroDlg::Button(const char *name) const {
    return findChild<QPushButton *>(QLatin1String(name));
}

// The row must already exist, because item() gives null outside the list. Callers that add a macro
// append an empty item first.
void CMacroDlg::SetItem(int index, const MacroRecord &m) {
    QListWidgetItem *item = m_list->item(index);
    item->setText(m.name);
    // On the Tools menu or not.
    item->setIcon(style()->standardIcon(m.onMenu ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileIcon));
}

void CMacroDlg::Select(int index) {
    m_list->setCurrentRow(index);
    // Called directly as well, because selecting the row that is already selected sends no signal,
    // though the row count may have changed.
    UpdateButtons();
}

void CMacroDlg::UpdateButtons() {
    const int count = m_list->count();
    if (count == 0) return;
    // The current row can outlive the selection, as after clearSelection(), so the selection is
    // tested first. With three rows, row 0 can only move down and row 2 only up.
    const int s = m_list->selectedItems().isEmpty() ? -1 : m_list->currentRow();
    Button("run")->setEnabled(s >= 0);
    Button("edit")->setEnabled(s >= 0);
    Button("remove")->setEnabled(s >= 0);
    Button("up")->setEnabled(s > 0);
    Button("down")->setEnabled(s >= 0 && s < count - 1);
}

// Leading spaces go from command and name, and a name left empty is taken from the command. On
// false the record is half filled and must not be stored.
bool CMacroDlg::TakeFields(const CMacroDataDlg &d, MacroRecord &m) {
    m.command = d.m_command;
    while (m.command.startsWith(QLatin1Char(' ')))
        m.command.remove(0, 1);
    if (m.command.isEmpty()) return false;
    m.name = d.m_name;
    while (m.name.startsWith(QLatin1Char(' ')))
        m.name.remove(0, 1);
    if (m.name.isEmpty()) m.name = MacroFileTitle(m.command);
    m.arguments = d.m_arguments;
    m.argsPrompt = d.m_argsPrompt;
    m.onMenu = d.m_onMenu != 0;
    m.promptForArgs = d.m_promptForArgs != 0;
    return true;
}

void CMacroDlg::OnAdd() {
    CMacroDataDlg d(this);
    if (runDataDialog(d) != QDialog::Accepted) return;
    MacroRecord m;
    if (!TakeFields(d, m)) return;
    m_list->addItem(QString());
    SetItem(m_list->count() - 1, m);
    // The count already includes the new row, so it is the new macro's number: with three macros
    // before, the row is 3 and the record 4.
    WriteMacro(m_profile, m_list->count(), m);
    if (m_rebuild) m_rebuild();
    Select(m_list->count() - 1);
}

void CMacroDlg::OnEdit() {
    const int s = m_list->currentRow();
    if (s < 0) return;
    // The list keeps only name and icon, so the other fields come from the profile.
    const MacroRecord old = ReadMacro(m_profile, s + 1, false);
    CMacroDataDlg d(this);
    d.m_name = old.name;
    d.m_command = old.command;
    d.m_arguments = old.arguments;
    d.m_argsPrompt = old.argsPrompt;
    d.m_onMenu = old.onMenu;
    d.m_promptForArgs = old.promptForArgs;
    if (runDataDialog(d) != QDialog::Accepted) return;
    MacroRecord m;
    if (!TakeFields(d, m)) return;
    SetItem(s, m);
    WriteMacro(m_profile, s + 1, m);
    if (m_rebuild) m_rebuild();
    Select(s);
}

// With four macros and row 1 removed, records 2 and 3 are swapped, then 3 and 4. Record 4 is
// cleared, the last row goes, and rows 1 and 2 are read again. For the last row neither loop runs.
void CMacroDlg::OnRemove() {
    const int s = m_list->currentRow();
    const int c = m_list->count();
    if (s < 0) return;
    // Carries the removed macro to the end, the later ones up by one.
    for (int i = s + 1; i <= c - 1; ++i)
        SwapMacros(m_profile, i, i + 1);
    ClearMacro(m_profile, c);
    // takeItem() hands the item over to the caller, so it is deleted here.
    delete m_list->takeItem(c - 1);
    for (int i = s; i < c - 1; ++i)
        SetItem(i, ReadMacro(m_profile, i + 1, false));
    m_list->clearSelection();
    // UpdateButtons returns early on an empty list, so after the last macro is gone only this
    // turns the buttons off.
    for (const char *name : {"run", "edit", "remove", "up", "down"})
        Button(name)->setEnabled(false);
    if (m_rebuild) m_rebuild();
}

void CMacroDlg::OnMoveUp() {
    const int s = m_list->currentRow();
    if (s <= 0) return;
    // Row s is macro s + 1 and the row above it macro s; for row 2, records 2 and 3 change places.
    SwapMacros(m_profile, s, s + 1);
    SetItem(s - 1, ReadMacro(m_profile, s, false));
    SetItem(s, ReadMacro(m_profile, s + 1, false));
    if (m_rebuild) m_rebuild();
    Select(s - 1);
}

void CMacroDlg::OnMoveDown() {
    const int s = m_list->currentRow();
    if (s < 0 || s >= m_list->count() - 1) return;
    // For row 1, records 2 and 3 change places. The selection then follows the macro to its new
    // row.
    SwapMacros(m_profile, s + 1, s + 2);
    SetItem(s, ReadMacro(m_profile, s + 1, false));
    SetItem(s + 1, ReadMacro(m_profile, s + 2, false));
    if (m_rebuild) m_rebuild();
    Select(s + 1);
}

void CMacroDlg::OnRun() {
    const int s = m_list->currentRow();
    // A double click comes here without passing the Run button, so its enabled state cannot be
    // relied on.
    if (s < 0 || m_list->selectedItems().isEmpty()) return;
    const MacroRecord m = ReadMacro(m_profile, s + 1, true);
    // Refusing here, or cancelling the arguments prompt below, leaves the list open and starts
    // nothing.
    if (!ConfirmMacroRun(m.command)) return;
    QString arguments = m.arguments;
    if (m.promptForArgs) {
        CCmdLineArgsDlg dlg(this);
        dlg.m_prompt = m.argsPrompt;
        if (dlg.exec() != QDialog::Accepted) return;
        // The entered arguments replace the stored ones for this run; the profile is not written.
        arguments = dlg.m_arguments;
    }
    // The list is closed before the program starts. The record and arguments are local copies, so
    // they do not depend on the dialog staying open.
    accept();
    StartMacroProgram(m, arguments);
}
