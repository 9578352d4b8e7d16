// The Create Copies dialog of Create/Copies: the pattern object (the first
// selected), the support of it to replace, the new supports (the other
// selected objects), the names of the copies and whether they take their
// display from the new support. The dialog makes the copies at OK.
#pragma once

#include <kxkernel/kxbase.h>

#include <QDialog>
#include <QString>
#include <functional>

class CommandTable;
class CVzfDoc;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CCreateCopiesDlg : public QDialog {
    Q_OBJECT
public:
    CCreateCopiesDlg(CVzfDoc *doc, QWidget *parent = nullptr);
    bool m_bTakeDisplay = true;
    QString m_strBaseName = QStringLiteral("*");
    bool m_bSpecifyNames = false;
    unsigned m_nStartIndex = 2;
    CVzfDoc *m_pDoc;
    kx_OBJ m_hPattern = nullptr;

    int exec() override;
    void accept() override;
    void OnRemove();
    void OnSpecifyNames();
    QListWidget *NewSupports() const { return m_newSupports; }
    QListWidget *PatternSupports() const { return m_patternSupports; }
    QLineEdit *PatternText() const { return m_pattern; }
    QLineEdit *BaseName() const { return m_base; }
    QLineEdit *StartIndex() const { return m_start; }
    QCheckBox *SpecifyNames() const { return m_specify; }
    QCheckBox *TakeDisplay() const { return m_take; }

private:
    QListWidget *m_newSupports, *m_patternSupports;
    QLineEdit *m_pattern, *m_base, *m_start;
    QCheckBox *m_take, *m_specify;
};

// Binds Create/Copies to a handler that runs the dialog with the document's
// remembered choices and remembers them after OK.
void BindCreateCopiesCommand(CommandTable &table, std::function<CVzfDoc *()> activeDocument, QWidget *parent);
