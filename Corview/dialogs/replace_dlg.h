// The Replace dialog of Edit/Replace: which of the two selected objects
// hands its dependents to the other, whether the old one is then deleted
// and whether the new one takes its name. The dialog performs the
// replacement at OK.
#pragma once

#include <kxkernel/kxbase.h>

#include <QDialog>
#include <QString>
#include <functional>

class CommandTable;
class CVzfDoc;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CReplaceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReplaceDlg(CVzfDoc *doc, QWidget *parent = nullptr);
    int m_bDeleteOld = 0;
    QString m_strNewSupport;
    QString m_strOldSupport;
    int m_bTransferName = 0;
    CVzfDoc *m_pDoc;
    int m_bCanDeleteOld = 0;
    kx_OBJ m_hOldSupport = nullptr;
    kx_OBJ m_hNewSupport = nullptr;

    int exec() override;
    void accept() override;
    void OnReverseOrder();
    void OnDeleteOld();
    QCheckBox *DeleteOld() const { return m_delete; }
    QCheckBox *TransferName() const { return m_transfer; }
    QLineEdit *NewText() const { return m_new; }
    QLineEdit *OldText() const { return m_old; }

private:
    void FillTexts();
    QCheckBox *m_delete, *m_transfer;
    QLineEdit *m_new, *m_old;
    QPushButton *m_reverse;
};

// Binds Edit/Replace to a handler that runs the dialog over the active
// document.
void BindReplaceCommand(CommandTable &table, std::function<CVzfDoc *()> activeDocument, QWidget *parent);
