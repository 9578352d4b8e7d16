/*
 * Copies eight camera numbers into spin boxes, lets the user edit them and writes the changed ones
 * back. exec() fills the boxes from m_fields on each run, and accept() stores the edits before the
 * dialog ends; Cancel leaves m_fields as it was.
 */
#include "dialogs/set_view_dlg.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

CSetViewDlg::CSetViewDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Set View"));
    // One index order serves the labels, the ranges, the boxes and the field lists in exec() and
    // accept(); a new field must take the same place in each. The first three go into the Camera
    // group.
    const char *labels[8] = {"X", "Y", "Z", "Lat", "Lon", "Radius", "Lens mm.", "Tilt"};
    const double lo[8] = {-1e12, -1e12, -1e12, -90, -180, -1e12, -1e12, -180};
    const double hi[8] = {1e12, 1e12, 1e12, 90, 180, 1e12, 1e12, 180};
    auto *camera = new QGroupBox(QStringLiteral("Camera"));
    auto *cameraForm = new QFormLayout(camera);
    auto *form = new QFormLayout;
    for (int i = 0; i < 8; ++i) {
        m_box[i] = new QDoubleSpinBox;
        m_box[i]->setRange(lo[i], hi[i]);
        m_box[i]->setDecimals(4);
        (i < 3 ? cameraForm : form)->addRow(QString::fromLatin1(labels[i]), m_box[i]);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSetViewDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(camera);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int CSetViewDlg::exec() {
    const float v[8] = {m_fields.x,   m_fields.y,      m_fields.z,    m_fields.lat,
                        m_fields.lon, m_fields.radius, m_fields.lens, m_fields.tilt};
    for (int i = 0; i < 8; ++i)
        m_box[i]->setValue(v[i]);
    return QDialog::exec();
}

void CSetViewDlg::accept() {
    // A box the user did not touch keeps the value it was given exactly.
    float *out[8] = {&m_fields.x,   &m_fields.y,      &m_fields.z,    &m_fields.lat,
                     &m_fields.lon, &m_fields.radius, &m_fields.lens, &m_fields.tilt};
    for (int i = 0; i < 8; ++i) {
        // Formats the old value as the box does: a field of 1.23456 shows as 1.2346, the two texts
        // agree, and the field is not cut to 1.2346.
        const QString shown = m_box[i]->textFromValue(static_cast<double>(*out[i]));
        if (m_box[i]->text() != shown) *out[i] = static_cast<float>(m_box[i]->value());
    }
    QDialog::accept();
}
