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

    // The units text of the powers (" L^2 M T^-2"), and the powers of a
    // units text (false when it is not one).
    static QString UnitsText(const std::array<int, 4> &powers);
    static bool ParseUnits(const QString &text, std::array<int, 4> &powers);

private:
    std::array<QSpinBox *, 4> m_edits;
};
