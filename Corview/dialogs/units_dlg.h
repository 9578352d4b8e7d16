// The dimensions dialog: the four powers of length, mass, time and
// electric current of a real-valued object, entered directly. The powers
// are kept in signed bytes, so each edit takes -128 to 127.
#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QSpinBox;

class CAdvDimsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAdvDimsDlg(QWidget *parent = nullptr);
    // The powers in the order L, M, T, I.
    std::array<int, 4> Powers() const;
    void SetPowers(const std::array<int, 4> &powers);
    QSpinBox *Edit(int index) const { return m_edits[index]; }
    // Refused, with the standard message, while a power is not a whole
    // number within the range.
    void accept() override;

    // The units text shown for the powers ("ML^2T^-2"); the same units as
    // the model file writes them ("L^2 M T^-2"); the powers of either text
    // (false when it is not one).
    static QString UnitsText(const std::array<int, 4> &powers);
    static QString RecordText(const std::array<int, 4> &powers);
    static bool ParseUnits(const QString &text, std::array<int, 4> &powers);

private:
    std::array<QSpinBox *, 4> m_edits;
};
