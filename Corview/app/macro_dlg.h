// Tools/Macros...: the list of user macros with Run, Add, Edit, Remove,
// Move Up and Move Down, and the properties dialog of one macro.
#pragma once

#include "app/macros.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
namespace platform {
class Profile;
}

class CMacroDataDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMacroDataDlg(QWidget *parent = nullptr);
    QString m_argsPrompt, m_arguments, m_command, m_name;
    int m_onMenu = 0, m_promptForArgs = 0;
    int exec() override;
    void accept() override;
    QLineEdit *Edit(const char *name) const;
    QCheckBox *PromptBox() const { return m_prompt; }
    QCheckBox *OnMenuBox() const { return m_menu; }

private:
    void Browse();
    void TogglePrompt();
    QLineEdit *m_promptEdit, *m_argsEdit, *m_commandEdit, *m_nameEdit;
    QLabel *m_promptLabel;
    QCheckBox *m_menu, *m_prompt;
};

class CMacroDlg : public QDialog {
    Q_OBJECT
public:
    // rebuildMenu runs after every change of the macros.
    CMacroDlg(platform::Profile &profile, std::function<void()> rebuildMenu, QWidget *parent = nullptr);
    QListWidget *List() const { return m_list; }
    QPushButton *Button(const char *name) const;
    void UpdateButtons();
    // The properties dialog is run through this (a test answers it).
    std::function<int(CMacroDataDlg &)> runDataDialog;

    void OnRun();
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();

private:
    // Takes the dialog's fields into a record; false when no command.
    static bool TakeFields(const CMacroDataDlg &d, MacroRecord &m);
    void SetItem(int index, const MacroRecord &m);
    void Select(int index);
    platform::Profile &m_profile;
    std::function<void()> m_rebuild;
    QListWidget *m_list;
};
