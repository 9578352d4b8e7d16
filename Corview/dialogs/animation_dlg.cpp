/*
 * Runs the animation setup dialog, which moves five rows of names and periods between the caller's
 * arrays and the edits. The caller sets the arrays before the first show, since that is when the
 * edits are filled. OK first asks about names that occur twice, then reads the edits back through
 * the same exchange function, and closes the dialog only if every period is a number or empty.
 */
#include "dialogs/animation_dlg.h"

#include "document/number_fields.h"

#include <platform/message_box.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CAnimateDlg::CAnimateDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AnimateDlg"));
    setWindowTitle(QStringLiteral("Animation Setup"));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Name")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Period (sec)")), 0, 2);
    for (int i = 0; i < kRows; ++i) {
        grid->addWidget(new QLabel(QStringLiteral("AbsBead/Ring %1").arg(i + 1)), i + 1, 0);
        m_nameEdits[size_t(i)] = new QLineEdit;
        m_nameEdits[size_t(i)]->setObjectName(QStringLiteral("Name%1").arg(i + 1));
        // The kernel's name length.
        m_nameEdits[size_t(i)]->setMaxLength(16);
        m_periodEdits[size_t(i)] = new QLineEdit;
        m_periodEdits[size_t(i)]->setObjectName(QStringLiteral("Period%1").arg(i + 1));
        grid->addWidget(m_nameEdits[size_t(i)], i + 1, 1);
        grid->addWidget(m_periodEdits[size_t(i)], i + 1, 2);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAnimateDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAnimateDlg::reject);
    // The edits and labels were made without a parent. Adding the grid to the dialog's own layout
    // makes them children of the dialog, which then deletes them.
    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addWidget(buttons);
}

// Fills the edits at the first show only; m_filled keeps a later hide and show from overwriting
// what the user has typed.
void CAnimateDlg::showEvent(QShowEvent *e) {
    if (!m_filled) {
        Exchange(false);
        m_filled = true;
    }
    QDialog::showEvent(e);
}

// Saving works row by row and stops at the first bad period. If that is in the third row, the
// first two rows and the third name are already stored, so the arrays are to be read only after
// OK.
bool CAnimateDlg::Exchange(bool save) {
    for (int i = 0; i < kRows; ++i) {
        QLineEdit *name = m_nameEdits[size_t(i)];
        QLineEdit *period = m_periodEdits[size_t(i)];
        if (!save) {
            name->setText(m_names[size_t(i)]);
            // A period of 0 (a row not in use) shows empty.
            period->setText(m_periods[size_t(i)] == 0.0 ? QString()
                                                         : QString::number(m_periods[size_t(i)], 'g', 15));
            continue;
        }
        m_names[size_t(i)] = name->text();
        // An empty period is 0, never an error.
        if (period->text().trimmed().isEmpty()) {
            m_periods[size_t(i)] = 0.0;
            continue;
        }
        double v = 0.0;
        if (!ParseStrictReal(period->text(), v)) {
            platform::MessageBox(QStringLiteral("Please enter a number."), QString(),
                                 platform::MB_OK | platform::MB_ICONWARNING);
            period->setFocus();
            period->selectAll();
            return false;
        }
        m_periods[size_t(i)] = v;
    }
    return true;
}

// Names are compared exactly, with case and blanks counting, and empty ones are skipped. For A, B,
// A, B and an empty row, A matches the third row and B the fourth; rows three and four are then
// passed over because dups holds them, giving A and B once each.
QString CAnimateDlg::DuplicateList(const std::array<QString, kRows> &names) {
    QStringList dups;
    for (int i = 0; i < kRows; ++i) {
        const QString &n = names[size_t(i)];
        if (n.isEmpty() || dups.contains(n)) continue;
        for (int j = 0; j < kRows; ++j)
            if (j != i && names[size_t(j)] == n) {
                dups << n;
                break;
            }
    }
    return dups.join(QStringLiteral("   "));
}

void CAnimateDlg::accept() {
    // The names are taken straight from the edits, so answering No returns to the dialog with the
    // caller's arrays untouched.
    std::array<QString, kRows> typed;
    for (int i = 0; i < kRows; ++i)
        typed[size_t(i)] = m_nameEdits[size_t(i)]->text();
    const QString dups = DuplicateList(typed);
    if (!dups.isEmpty()) {
        const QString text = QStringLiteral("You have selected duplicate beads/rings for animating:\n%1\nThis can "
                                            "result in unpredictable animation results.\nContinue?")
                                 .arg(dups);
        if (platform::MessageBox(text, QString(), platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
            return;
    }
    if (!Exchange(true)) return;
    QDialog::accept();
}
