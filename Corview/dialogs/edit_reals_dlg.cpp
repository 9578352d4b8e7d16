/*
 * Builds a form with one line for each value when it is run, and writes the values back only if
 * every line reads as a number.
 */
#include "dialogs/edit_reals_dlg.h"

#include "document/number_fields.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>

CEditRealsDlg::CEditRealsDlg(QWidget *parent) : QDialog(parent) {}

int CEditRealsDlg::exec() {
    // The rows are made here, once the caller has set the fields, and the dialog takes a single
    // layout: use a new object for each run.
    auto *form = new QFormLayout(this);
    m_edits.clear();
    m_shown.clear();
    for (size_t i = 0; i < m_values.size(); ++i) {
        auto *edit = new QLineEdit(QString::asprintf("%.*f", m_places, m_values[i]), this);
        m_edits.push_back(edit);
        // With 3 places 1.23456 shows as "1.235"; accept() compares against this text and, if it
        // is unchanged, returns 1.23456.
        m_shown.push_back(edit->text());
        // A value without a label still gets its line, with an empty label.
        form->addRow(int(i) < m_labels.size() ? m_labels[int(i)].trimmed() : QString(), edit);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEditRealsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowTitle(m_title);
    return QDialog::exec();
}

void CEditRealsDlg::accept() {
    // Results collect in a local vector, so a refusal part way leaves m_values untouched.
    std::vector<double> values(m_values.size());
    for (size_t i = 0; i < m_edits.size(); ++i) {
        double v = 0;
        if (!ParseStrictReal(m_edits[i]->text().trimmed(), v)) {
            QMessageBox::warning(this, windowTitle(), QStringLiteral("Please enter a number."));
            m_edits[i]->setFocus();
            return;
        }
        // A field left as it was shown keeps its value in full: the text
        // shows it rounded to the places.
        values[i] = i < m_shown.size() && m_edits[i]->text().trimmed() == m_shown[i] ? m_values[i] : v;
    }
    m_values = values;
    QDialog::accept();
}
