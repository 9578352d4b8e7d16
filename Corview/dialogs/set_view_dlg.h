// The Set View dialog: camera position, latitude, longitude, radius, lens
// and tilt. The caller sets m_fields, runs exec() and reads m_fields.
#pragma once

#include "views/set_view_fields.h"

#include <QDialog>

class QDoubleSpinBox;

class CSetViewDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSetViewDlg(QWidget *parent = nullptr);
    SetViewFields m_fields;
    int exec() override;

private:
    void accept() override;
    QDoubleSpinBox *m_box[8] = {};
};
