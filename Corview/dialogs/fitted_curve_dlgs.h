// The dialogs of Tools/Special Auto Curve, BCurve Fit and Similar Label,
// and the commands that run them over the active document.
#pragma once

#include <kxkernel/kxbase.h>

#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>

class CommandTable;
class CVzfDoc;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

// Up and down arrows beside an edit holding an integer: a step asks the
// owner first (it may change the ranges), then moves the edit's value when
// the requested value lies in the range.
class CSpinButtons : public QWidget {
    Q_OBJECT
public:
    CSpinButtons(QLineEdit *buddy, QWidget *parent = nullptr);
    void SetRange(int lo, int hi) { m_lo = lo, m_hi = hi; }
    int Lower() const { return m_lo; }
    int Upper() const { return m_hi; }
    int Position() const;
    void Step(int delta);
    // (position, change) before the step moves the value.
    std::function<void(int, int)> onStep;
    QToolButton *Up() const { return m_up; }
    QToolButton *Down() const { return m_down; }

private:
    QLineEdit *m_buddy;
    QToolButton *m_up, *m_down;
    int m_lo = 0, m_hi = 100;
};

class CAutoCurveDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAutoCurveDlg(QWidget *parent = nullptr);
    QString m_strName;
    int m_nCount = 0;
    int m_nType = 0;
    int m_nKind = -1; // 0 BCurve, 1 CCurve
    kx_MODEL m_hModel = nullptr;

    int exec() override;
    void accept() override;
    QLineEdit *Name() const { return m_name; }
    QLineEdit *Count() const { return m_count; }
    QLineEdit *Type() const { return m_type; }
    QRadioButton *Kind(int i) const { return i ? m_ccurve : m_bcurve; }
    CSpinButtons *CountSpin() const { return m_countSpin; }
    CSpinButtons *TypeSpin() const { return m_typeSpin; }

private:
    QLineEdit *m_name, *m_count, *m_type;
    QRadioButton *m_bcurve, *m_ccurve;
    CSpinButtons *m_countSpin, *m_typeSpin;
};

class CBCurveFitDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBCurveFitDlg(QWidget *parent = nullptr);
    QString m_strName;
    int m_nCount = 0;
    int m_nType = 0;
    kx_MODEL m_hModel = nullptr;
    int m_bRefit = 0;

    int exec() override;
    void accept() override;
    void OnCountSpin(int position, int delta);
    void OnTypeSpin(int position, int delta);
    QLineEdit *Name() const { return m_name; }
    QLabel *NameLabel() const { return m_nameLabel; }
    QLineEdit *Count() const { return m_count; }
    QLineEdit *Type() const { return m_type; }
    CSpinButtons *CountSpin() const { return m_countSpin; }
    CSpinButtons *TypeSpin() const { return m_typeSpin; }

private:
    QLineEdit *m_name, *m_count, *m_type;
    QLabel *m_nameLabel;
    CSpinButtons *m_countSpin, *m_typeSpin;
};

// Binds Tools/Special Auto Curve and BCurve Fit to handlers
// that run their dialogs over the active document.
void BindFittedCurveCommands(CommandTable &table, std::function<CVzfDoc *()> activeDocument, QWidget *parent);
