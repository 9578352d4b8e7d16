/*
 * Orders the first and last selected objects into an old and a new support and moves the old one's
 * dependents to the new one at OK. The constructor settles the order by asking kx_CanReplace, and
 * OnReverseOrder may swap it later; both refresh the texts through FillTexts. exec sets up the
 * check boxes, the click handlers adjust them, and accept reads them once more and calls
 * ReplaceSupport. The work is done by then, so the command handler does not look at exec's result.
 */
#include "dialogs/replace_dlg.h"

#include "commands/command_table.h"
#include "document/replace_support.h"
#include "document/vzf_doc.h"

#include <kxkernel/object.h>
#include <kxkernel/replace.h>

#include <platform/message_box.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString NameOf(kx_OBJ o) { return o ? QString::fromLatin1(kx_GetObjectName(o)) : QString(); }

} // namespace

CReplaceDlg::CReplaceDlg(CVzfDoc *doc, QWidget *parent) : QDialog(parent), m_pDoc(doc) {
    setWindowTitle(QStringLiteral("Replace"));
    m_old = new QLineEdit;
    m_new = new QLineEdit;
    m_old->setReadOnly(true);
    m_new->setReadOnly(true);
    m_delete = new QCheckBox;
    m_transfer = new QCheckBox;
    m_reverse = new QPushButton(QStringLiteral("Reverse Order"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CReplaceDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_reverse, &QPushButton::clicked, this, &CReplaceDlg::OnReverseOrder);
    connect(m_delete, &QCheckBox::clicked, this, &CReplaceDlg::OnDeleteOld);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Transfer dependents of (old support)")));
    layout->addWidget(m_old);
    layout->addWidget(new QLabel(QStringLiteral("to (new support)")));
    layout->addWidget(m_new);
    layout->addWidget(m_reverse);
    layout->addWidget(m_delete);
    layout->addWidget(m_transfer);
    layout->addWidget(buttons);

    // The first and the last selected object; the last takes the first's
    // place when it can, else the other way round.
    const int n = doc ? doc->GetCurrentSelectionSetSize() : 0;
    // With A, B and C selected the pair is A and C; with one object first and last are the same,
    // and with no document or no selection both are null.
    kx_OBJ first = n ? doc->GetSelectedObject(0) : nullptr, last = n ? doc->GetSelectedObject(n - 1) : nullptr;
    int canDelete = 0;
    if (first && last && kx_CanReplace(first, last, &canDelete)) {
        m_hOldSupport = first;
        m_hNewSupport = last;
    } else {
        m_hOldSupport = last;
        m_hNewSupport = first;
    }
    // Asked again for the pair as finally ordered, because the first answer may belong to the
    // other direction. The reset to 0 keeps deletion off when an object is missing.
    canDelete = 0;
    if (m_hOldSupport && m_hNewSupport) kx_CanReplace(m_hOldSupport, m_hNewSupport, &canDelete);
    m_bCanDeleteOld = canDelete;
    FillTexts();
}

void CReplaceDlg::FillTexts() {
    m_strOldSupport = DescribeSupport(m_hOldSupport);
    m_strNewSupport = DescribeSupport(m_hNewSupport);
    m_old->setText(m_strOldSupport);
    m_new->setText(m_strNewSupport);
    m_delete->setText(QStringLiteral("Delete old support %1?").arg(NameOf(m_hOldSupport)));
}

int CReplaceDlg::exec() {
    m_delete->setChecked(m_bDeleteOld != 0);
    m_transfer->setChecked(m_bTransferName != 0);
    m_delete->setEnabled(m_bCanDeleteOld != 0);
    m_transfer->setText(QStringLiteral("Transfer name '%1' to new support?").arg(NameOf(m_hOldSupport)));
    // The name transfer is offered only together with deletion, so this box waits for OnDeleteOld
    // to enable it.
    m_transfer->setEnabled(false);
    return QDialog::exec();
}

void CReplaceDlg::OnDeleteOld() {
    m_bDeleteOld = m_delete->isChecked() ? 1 : 0;
    m_transfer->setText(QStringLiteral("Transfer name '%1' to new support?").arg(NameOf(m_hOldSupport)));
    m_transfer->setEnabled(m_bDeleteOld != 0);
    m_transfer->setChecked(false);
    m_bTransferName = 0;
}

void CReplaceDlg::OnReverseOrder() {
    int canDelete = 0;
    // The arguments are crossed because the swap has not happened yet: with A old and B new, this
    // asks whether A may take B's place. A refusal leaves the order, texts and boxes untouched.
    if (!kx_CanReplace(m_hNewSupport, m_hOldSupport, &canDelete)) {
        platform::MessageBox(QStringLiteral("%1 cannot replace %2; order will not be reversed.")
                                 .arg(NameOf(m_hOldSupport), NameOf(m_hNewSupport)),
                             {}, platform::MB_OK, this);
        return;
    }
    std::swap(m_hOldSupport, m_hNewSupport);
    m_bCanDeleteOld = canDelete;
    FillTexts();
    m_delete->setEnabled(canDelete != 0);
    // setChecked does not emit clicked, so OnDeleteOld does not run and m_bDeleteOld is read again
    // below.
    if (!canDelete) m_delete->setChecked(false);
    m_bDeleteOld = m_delete->isChecked() ? 1 : 0;
    m_transfer->setText(QStringLiteral("Transfer name '%1' to new support?").arg(NameOf(m_hOldSupport)));
    m_transfer->setEnabled(m_bDeleteOld != 0);
    if (!canDelete) m_transfer->setChecked(false);
}

void CReplaceDlg::accept() {
    m_bDeleteOld = m_delete->isChecked() ? 1 : 0;
    m_bTransferName = m_transfer->isChecked() ? 1 : 0;
    // A false result keeps the dialog open, so the user can still reverse the order or cancel.
    if (!m_pDoc || !ReplaceSupport(*m_pDoc, m_hOldSupport, m_hNewSupport, m_bDeleteOld != 0, m_bTransferName != 0)) {
        platform::MessageBox(QStringLiteral("%1 does not have any dependents to transfer.").arg(NameOf(m_hOldSupport)),
                             {}, platform::MB_OK, this);
        return;
    }
    QDialog::accept();
}

void BindReplaceCommand(CommandTable &table, std::function<CVzfDoc *()> activeDocument, QWidget *parent) {
    // The lambda copies activeDocument but holds parent as a plain pointer, so parent must live as
    // long as the command can be called. A document carried by the call comes before the active
    // one.
    table.Bind(QStringLiteral("Edit/Replace"), [activeDocument, parent](CommandCall &call) {
        CVzfDoc *doc = call.doc ? call.doc : activeDocument();
        if (!doc) return call.Fail(kCommandNeedsModel);
        if (!CanEditReplace(*doc)) return;
        CReplaceDlg dlg(doc, parent);
        dlg.exec();
    });
}
