/*
 * Shows a bit mask as seven check boxes: SetBits() spreads the mask over them and Bits() collects
 * it again, with box i standing for bit i in the order of kNameTagKeys.
 */
#include "dialogs/name_tags_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

const char *const kNameTagKeys[7] = {"Points",   "Curves", "Surfaces", "Solids",
                                     "Contours", "Frames", "Planes"};

CNameTagsDlg::CNameTagsDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Nametags"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        m_boxes[i] = new QCheckBox(QString::fromLatin1(kNameTagKeys[i]), this);
        // Four boxes to a column: box 5 lands in row 1 of column 1.
        grid->addWidget(m_boxes[i], i % 4, i / 4);
    }
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *makeDefault =
        buttons->addButton(QStringLiteral("Make &Default"), QDialogButtonBox::ActionRole);
    connect(makeDefault, &QPushButton::clicked, this, &CNameTagsDlg::OnMakeDefault);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// A mask of 5 ticks boxes 0 and 2 and clears the rest. Bits above the seventh have no box, so
// Bits() does not give them back.
void CNameTagsDlg::SetBits(int bits) {
    for (int i = 0; i < 7; ++i)
        m_boxes[i]->setChecked((bits >> i) & 1);
}

int CNameTagsDlg::Bits() const {
    int bits = 0;
    for (int i = 0; i < 7; ++i)
        if (m_boxes[i]->isChecked()) bits |= 1 << i;
    return bits;
}

void CNameTagsDlg::OnMakeDefault() {
    if (m_onMakeDefault) m_onMakeDefault(Bits());
}
