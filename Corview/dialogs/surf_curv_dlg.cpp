/*
 * Two option dialogs that share one pattern: exec() copies the fields into the widgets, and OK
 * copies them back through the binders set up in the constructor. The dialog closes as accepted
 * only when that exchange succeeds; otherwise it stays open. Cancel bypasses the exchange.
 */
#include "dialogs/surf_curv_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CSurfCurvDlg::CSurfCurvDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Surface Curvature Options"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Curvature Type"));
    auto *gl = new QVBoxLayout(group);
    const char *labels[3] = {"Normal", "Gaussian", "Mean"};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QRadioButton(QString::fromLatin1(labels[i]));
        gl->addWidget(m_buttons[i]);
        // clicked comes from the user's clicks and not from setChecked, so Load sets the state of
        // the angle box itself.
        connect(m_buttons[i], &QRadioButton::clicked, this, [this, i] { EnableAngle(i == 0); });
    }
    layout->addWidget(group);
    auto *form = new QFormLayout;
    m_angleLabel = new QLabel(QStringLiteral("Angle from u-direction"));
    m_angleEdit = new QLineEdit;
    form->addRow(m_angleLabel, m_angleEdit);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSurfCurvDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The button order must agree with the numbers of m_kind, as Load tests 1 and 2 for the kinds
    // that take no angle.
    m_binders.Choice({m_buttons[0], m_buttons[1], m_buttons[2]}, m_kind);
    m_binders.Float(m_angleEdit, m_angle, -90, 90);
}

void CSurfCurvDlg::EnableAngle(bool on) {
    m_angleEdit->setEnabled(on);
    m_angleLabel->setEnabled(on);
}

void CSurfCurvDlg::Load() {
    m_binders.ToWidgets();
    // A kind of -1, the initial value, leaves the angle enabled, as 0 does; 1 and 2 disable it.
    EnableAngle(!(m_kind == 1 || m_kind == 2));
}

bool CSurfCurvDlg::Exchange(bool quiet) { return m_binders.FromWidgets(this, quiet); }

int CSurfCurvDlg::exec() {
    Load();
    return QDialog::exec();
}

// Replaces the plain accept so that a failed exchange keeps the dialog open.
void CSurfCurvDlg::accept() {
    if (Exchange()) QDialog::accept();
}

// The computed values go into the labels only, 0.00123 as 1.23e-03; the edits start from m_high
// and m_low, which the caller sets.
CSCColorDlg::CSCColorDlg(QWidget *parent, float computedHigh, float computedLow) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Surface Curvature Color Range"));
    auto *layout = new QFormLayout(this);
    m_highLabel = new QLabel(QString::asprintf("High ( %11.2e )", double(computedHigh)));
    m_lowLabel = new QLabel(QString::asprintf("Low  ( %11.2e )", double(computedLow)));
    auto *high = new QLineEdit, *low = new QLineEdit;
    layout->addRow(m_highLabel, high);
    layout->addRow(m_lowLabel, low);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSCColorDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
    // No limits are passed here, unlike for the angle of the other dialog.
    m_binders.Float(high, m_high);
    m_binders.Float(low, m_low);
}

void CSCColorDlg::Load() { m_binders.ToWidgets(); }

bool CSCColorDlg::Exchange(bool quiet) { return m_binders.FromWidgets(this, quiet); }

int CSCColorDlg::exec() {
    Load();
    return QDialog::exec();
}

void CSCColorDlg::accept() {
    if (Exchange()) QDialog::accept();
}
