/*
 * Lets the user pick one of three axes or planes, a reversed direction and zooming. The
 * constructor only builds the controls; exec() loads them from the public fields and accept()
 * stores them back, so fields set after construction take effect at the next exec() and Cancel
 * leaves them as they were.
 */
#include "dialogs/view_along_dlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

CViewAlongDlg::CViewAlongDlg(bool normal, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ViewAlongDialog"));
    m_axisGroup = new QGroupBox(normal ? QStringLiteral("Plane") : QStringLiteral("Axis"));
    auto *axisLayout = new QHBoxLayout(m_axisGroup);
    m_axes = new QButtonGroup(this);
    const char *along[3] = {"x", "y", "z"};
    const char *across[3] = {"y-z", "z-x", "x-y"};
    // Button id, array position and m_axis share one number: 1 is y, or z-x, the plane that y is
    // normal to.
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(QString::fromLatin1(normal ? across[i] : along[i]));
        b->setObjectName(QStringLiteral("axis%1").arg(i));
        m_axes->addButton(b, i);
        axisLayout->addWidget(b);
    }
    m_reverseBox = new QCheckBox(QStringLiteral("Reverse view direction"));
    m_reverseBox->setObjectName(QStringLiteral("reverse"));
    m_zoomBox = new QCheckBox(QStringLiteral("Zoom to fit/center"));
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CViewAlongDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_axisGroup);
    layout->addWidget(m_reverseBox);
    layout->addWidget(m_zoomBox);
    layout->addWidget(buttons);
}

int CViewAlongDlg::exec() {
    // A number outside 0 to 2 falls back to the first button, so -1 or 3 selects x.
    if (QAbstractButton *b = m_axes->button(m_axis < 0 || m_axis > 2 ? 0 : m_axis)) b->setChecked(true);
    m_axisGroup->setEnabled(m_axisEnabled);
    m_reverseBox->setChecked(m_reverse != 0);
    m_zoomBox->setChecked(m_zoom != 0);
    return QDialog::exec();
}

void CViewAlongDlg::accept() {
    // checkedId() is -1 when no button is checked, which is stored as 0.
    m_axis = m_axes->checkedId() < 0 ? 0 : m_axes->checkedId();
    m_reverse = m_reverseBox->isChecked() ? 1 : 0;
    m_zoom = m_zoomBox->isChecked() ? 1 : 0;
    QDialog::accept();
}
