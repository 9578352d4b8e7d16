// The Freeze Fit dialogs: the root name, the index base, the reuse of
// existing points and, for a surface, the form of the result, beside the
// description of the fit; installed as the document's Freeze Fit dialogs.
#pragma once

#include <kxkernel/kxbase.h>

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CFreezeCurveDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFreezeCurveDlg(QWidget *parent = nullptr);
    int m_nIndexBase = 0;
    QString m_strRootName;
    int m_bUseExisting = 0;
    QString m_strExplanation;
    kx_OBJ m_hCurve = nullptr;

    int exec() override;
    void accept() override;
    QLineEdit *RootName() const { return m_name; }
    QRadioButton *Base(int i) const { return i ? m_base1 : m_base0; }
    QCheckBox *UseExisting() const { return m_use; }
    QLabel *Explanation() const { return m_explanation; }

private:
    QRadioButton *m_base0, *m_base1;
    QLineEdit *m_name;
    QCheckBox *m_use;
    QLabel *m_explanation;
};

class CFreezeSurfDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFreezeSurfDlg(QWidget *parent = nullptr);
    int m_nIndexBase = 0;
    QString m_strExplanation;
    QString m_strRootName;
    int m_bUseExisting = 0;
    int m_nResult = -1;
    kx_OBJ m_hSurface = nullptr;

    int exec() override;
    void accept() override;
    QLineEdit *RootName() const { return m_name; }
    QRadioButton *Result(int i) const { return m_result[i]; }
    QCheckBox *UseExisting() const { return m_use; }

private:
    QRadioButton *m_base0, *m_base1;
    QRadioButton *m_result[3];
    QLineEdit *m_name;
    QCheckBox *m_use;
    QLabel *m_explanation;
};

void InstallFreezeDialogs();
