// The dialogs of the surface curvature view: the kind of field shown
// (Surface Curvature Options) and the colour range of the legend (Surface
// Curvature Color Range). The caller sets the fields, runs exec() and reads
// the fields after OK.
#pragma once

#include "dialogs/field_binders.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;

class CSurfCurvDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSurfCurvDlg(QWidget *parent = nullptr);
    int m_kind = -1;    // 0 normal, 1 Gaussian, 2 mean
    float m_angle = 0;  // degrees from the u direction, -90 to 90
    int exec() override;
    void Load();
    bool Exchange(bool quiet = false);
    QLineEdit *m_angleEdit = nullptr;
    QLabel *m_angleLabel = nullptr;
    QRadioButton *m_buttons[3] = {};

private:
    void accept() override;
    void EnableAngle(bool on);
    FieldBinders m_binders;
};

class CSCColorDlg : public QDialog {
    Q_OBJECT
public:
    // computedHigh and computedLow are shown beside the edits.
    CSCColorDlg(QWidget *parent, float computedHigh, float computedLow);
    float m_high = 0, m_low = 0;
    int exec() override;
    void Load();
    bool Exchange(bool quiet = false);
    QLabel *m_highLabel = nullptr, *m_lowLabel = nullptr;

private:
    void accept() override;
    FieldBinders m_binders;
};
