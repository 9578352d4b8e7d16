// "Animation Setup": five rows, each the name of an AbsBead or AbsRing and
// its period in seconds. The caller fills the names and periods, runs the
// dialog and reads them back after OK.
#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QLineEdit;

class CAnimateDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRows = 5;
    explicit CAnimateDlg(QWidget *parent = nullptr);

    std::array<QString, kRows> m_names;
    std::array<double, kRows> m_periods{};

    QLineEdit *NameEdit(int row) const { return m_nameEdits[size_t(row)]; }
    QLineEdit *PeriodEdit(int row) const { return m_periodEdits[size_t(row)]; }
    // The duplicated names of the rows, each once, in the order first
    // found, joined by three blanks (empty when none).
    static QString DuplicateList(const std::array<QString, kRows> &names);

    void accept() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // Fields to controls (false) or controls to fields (true); false when a
    // period is not a number (message shown, focus on it).
    bool Exchange(bool save);

    std::array<QLineEdit *, kRows> m_nameEdits{};
    std::array<QLineEdit *, kRows> m_periodEdits{};
    bool m_filled = false;
};
