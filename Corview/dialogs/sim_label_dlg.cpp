/*
 * Shows two objects as read-only texts and lets the user exchange them before accepting. The
 * handles in m_source and m_destination are the state; ShowObjects() writes both texts from them,
 * when exec() starts and after each exchange, so the texts follow the handles.
 */
#include "dialogs/sim_label_dlg.h"

#include "document/vzf_doc.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

CSimLabelDlg::CSimLabelDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Similar Label"));
    auto *layout = new QVBoxLayout(this);
    m_sourceText = new QLineEdit(this);
    m_sourceText->setReadOnly(true);
    m_destinationText = new QLineEdit(this);
    m_destinationText->setReadOnly(true);
    layout->addWidget(new QLabel(QStringLiteral("Source for Relabel"), this));
    layout->addWidget(m_sourceText);
    layout->addWidget(new QLabel(QStringLiteral("Destination for Relabel"), this));
    layout->addWidget(m_destinationText);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The action role neither accepts nor rejects, so the dialog stays open after a reversal.
    QPushButton *reverse = buttons->addButton(QStringLiteral("Reverse Order"), QDialogButtonBox::ActionRole);
    reverse->setObjectName(QStringLiteral("reverseOrder"));
    connect(reverse, &QPushButton::clicked, this, &CSimLabelDlg::OnReverseOrder);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CSimLabelDlg::ShowObjects() {
    m_sourceText->setText(CVzfDoc::ObjectTypeAndName(m_source));
    m_destinationText->setText(CVzfDoc::ObjectTypeAndName(m_destination));
}

int CSimLabelDlg::exec() {
    ShowObjects();
    return QDialog::exec();
}

void CSimLabelDlg::OnReverseOrder() {
    // The handles are exchanged at once, not on OK; a second click puts them back.
    std::swap(m_source, m_destination);
    ShowObjects();
}
