// The parameter prompt after a drag or nudge: the dragged reals by label,
// shown with the given decimal places; the user may type new values. The
// caller sets the fields, runs exec() and reads m_values after OK.
#pragma once

#include <QDialog>
#include <QStringList>
#include <vector>

class QLineEdit;

class CEditRealsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEditRealsDlg(QWidget *parent = nullptr);
    QString m_title;
    QStringList m_labels;
    std::vector<double> m_values;
    int m_places = 3;
    int exec() override;
    QLineEdit *Edit(int i) const { return i >= 0 && i < int(m_edits.size()) ? m_edits[size_t(i)] : nullptr; }

private:
    void accept() override;
    std::vector<QLineEdit *> m_edits;
    std::vector<QString> m_shown; // each field's text as first shown
};
