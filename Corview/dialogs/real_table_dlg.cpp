#include "dialogs/real_table_dlg.h"

#include "document/number_fields.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <platform/message_box.h>

CEditRealDlg::CEditRealDlg(kx_OBJ object, const QString &caption, const std::vector<RealRow> &rows,
                           const QStringList &labels, QWidget *parent)
    : QDialog(parent), m_object(object), m_numbered(labels.isEmpty()) {
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    m_grid = new QTableWidget(int(rows.size()), 1);
    m_grid->horizontalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { background: rgb(255, 255, 224); }"));
    for (int i = 0; i < int(rows.size()); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(rows[size_t(i)].text));
        if (!m_numbered) m_grid->setVerticalHeaderItem(i, new QTableWidgetItem(labels.value(i)));
    }
    Renumber();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    if (m_numbered) {
        auto *insert = buttons->addButton(QStringLiteral("Insert"), QDialogButtonBox::ActionRole);
        auto *remove = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::ActionRole);
        connect(insert, &QPushButton::clicked, this, &CEditRealDlg::InsertRow);
        connect(remove, &QPushButton::clicked, this, &CEditRealDlg::DeleteRow);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *all = new QVBoxLayout(this);
    all->addWidget(m_grid);
    all->addWidget(buttons);
    resize(300, 320);
}

void CEditRealDlg::Renumber() {
    if (!m_numbered) return;
    for (int i = 0; i < m_grid->rowCount(); ++i)
        m_grid->setVerticalHeaderItem(i, new QTableWidgetItem(QString::number(i + 1)));
}

void CEditRealDlg::InsertRow() {
    // A new row before the current one takes its value.
    const int at = std::max(0, m_grid->currentRow());
    const QString text = m_grid->rowCount() && m_grid->item(at, 0) ? m_grid->item(at, 0)->text() : QStringLiteral("0");
    m_grid->insertRow(at);
    m_grid->setItem(at, 0, new QTableWidgetItem(text));
    Renumber();
    m_grid->setCurrentCell(at, 0);
}

void CEditRealDlg::DeleteRow() {
    const int at = m_grid->currentRow();
    if (at < 0) return;
    m_grid->removeRow(at);
    Renumber();
}

std::vector<RealRow> CEditRealDlg::Rows() const {
    std::vector<RealRow> rows;
    for (int i = 0; i < m_grid->rowCount(); ++i) {
        RealRow r;
        r.text = m_grid->item(i, 0) ? m_grid->item(i, 0)->text().trimmed() : QString();
        double v = 0.0;
        r.constant = ParseStrictReal(r.text, v);
        rows.push_back(r);
    }
    return rows;
}

void CEditRealDlg::accept() {
    const auto rows = Rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const QString refusal = CheckRealRow(m_object, rows[size_t(i)].text);
        if (!refusal.isEmpty()) {
            platform::MessageBox(refusal, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
            m_grid->setCurrentCell(i, 0);
            m_grid->editItem(m_grid->item(i, 0));
            return;
        }
    }
    QDialog::accept();
}
