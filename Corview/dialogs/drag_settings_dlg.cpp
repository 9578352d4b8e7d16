/*
 * Edits a set of drag settings held in public fields, with controls that are only a working copy
 * of them. exec() loads the controls from the fields; accept() and OnUseAsDefault() both go
 * through SaveFields(), which checks the entries and writes the fields only when they have all
 * passed. Index k means the same axis in the labels, the controls and the fields.
 */
#include "dialogs/drag_settings_dlg.h"

#include "dialogs/range_prompts.h"
#include "document/number_fields.h"

#include <platform/message_box.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

namespace {
// The boxes in the dialog's order X, Y, Z, T, U, V.
const char *const kLabels[6] = {"&X", "&Y", "&Z", "&T", "&U", "&V"};
} // namespace

CDragSettingsDlg::CDragSettingsDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Drag Settings"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Snaps"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Increments"), this), 0, 1);
    // Grid row 0 holds the headings, so axis k sits in row k + 1.
    for (int k = 0; k < 6; ++k) {
        m_boxes[size_t(k)] = new QCheckBox(QLatin1String(kLabels[k]), this);
        m_edits[size_t(k)] = new QLineEdit(this);
        grid->addWidget(m_boxes[size_t(k)], k + 1, 0);
        grid->addWidget(m_edits[size_t(k)], k + 1, 1);
    }
    layout->addLayout(grid);
    m_orthoBox = new QCheckBox(QStringLiteral("&Ortho   F7"), this);
    m_promptBox = new QCheckBox(QStringLiteral("Prompt after drag"), this);
    layout->addWidget(m_orthoBox);
    layout->addWidget(m_promptBox);
    auto *nudge = new QHBoxLayout;
    nudge->addWidget(new QLabel(QStringLiteral("Nudge"), this));
    m_nudgeEdit = new QLineEdit(this);
    nudge->addWidget(m_nudgeEdit);
    layout->addLayout(nudge);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Buttons of the action role emit neither accepted nor rejected, so these three leave the
    // dialog open.
    QPushButton *setAll = buttons->addButton(QStringLiteral("&Set All"), QDialogButtonBox::ActionRole);
    QPushButton *clearAll = buttons->addButton(QStringLiteral("&Clear All"), QDialogButtonBox::ActionRole);
    QPushButton *useDefault =
        buttons->addButton(QStringLiteral("Use As &Default"), QDialogButtonBox::ActionRole);
    setAll->setObjectName(QStringLiteral("setAll"));
    clearAll->setObjectName(QStringLiteral("clearAll"));
    useDefault->setObjectName(QStringLiteral("useAsDefault"));
    connect(setAll, &QPushButton::clicked, this, &CDragSettingsDlg::OnSetAll);
    connect(clearAll, &QPushButton::clicked, this, &CDragSettingsDlg::OnClearAll);
    connect(useDefault, &QPushButton::clicked, this, &CDragSettingsDlg::OnUseAsDefault);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDragSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Rounds to four places: 0.125 gives "0.1250" and 0.00001 gives "0.0000".
QString CDragSettingsDlg::IncrementText(double value) { return QString::asprintf("%.4f", value); }

void CDragSettingsDlg::LoadFields() {
    for (size_t k = 0; k < 6; ++k) {
        m_boxes[k]->setChecked(m_snap[k] != 0);
        // The text goes before the number. A caller that changes m_inc must also clear or set
        // m_incText, or the former text is shown.
        m_edits[k]->setText(m_incText[k].isEmpty() ? IncrementText(m_inc[k]) : m_incText[k]);
    }
    m_orthoBox->setChecked(m_ortho != 0);
    m_promptBox->setChecked(m_promptAfterDrag != 0);
    // Up to 15 significant digits with no trailing zeros, so 0.1 shows as "0.1".
    m_nudgeEdit->setText(QString::number(m_nudge, 'g', 15));
}

// Works in two passes, check and then store, so a refusal at the last increment leaves the fields
// as they were.
bool CDragSettingsDlg::SaveFields() {
    // The fields are read in the dialog's order; the first refusal shows its
    // message and puts the focus on the box that caused it.
    auto refuse = [this](QLineEdit *edit, const QString &text) {
        // The lambda returns false so that a failed check can show its message and leave
        // SaveFields() in one statement.
        platform::MessageBox(text, QString(), platform::MB_ICONWARNING, this);
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    // Each increment must be a number above 0; so must the nudge step, which
    // at 0 would move nothing and below it would turn the arrow keys round.
    const CFloatRangeCheck positive(ctExclusive, 0.0, ctNone, 0.0);
    // The nudge step is checked before the six increments, so with several bad entries its message
    // comes first.
    double nudge = 0;
    if (!ParseStrictReal(m_nudgeEdit->text(), nudge))
        return refuse(m_nudgeEdit, QLatin1String(kNotANumberText));
    if (!positive.IsValid(nudge))
        return refuse(m_nudgeEdit, QStringLiteral("Nudge: ") + positive.GetPrompt().Text());
    std::array<double, 6> inc{};
    // An increment is checked even when its snap box is off, because its value is stored either
    // way.
    for (size_t k = 0; k < 6; ++k) {
        if (!ParseStrictReal(m_edits[k]->text(), inc[k]))
            return refuse(m_edits[k], QLatin1String(kNotANumberText));
        if (!positive.IsValid(inc[k])) return refuse(m_edits[k], positive.GetPrompt().Text());
    }
    for (size_t k = 0; k < 6; ++k) {
        m_snap[k] = m_boxes[k]->isChecked() ? 1 : 0;
        // The text is kept beside the number so that the next LoadFields() shows the increment as
        // the user typed it.
        m_incText[k] = m_edits[k]->text().trimmed();
        m_inc[k] = inc[k];
    }
    m_ortho = m_orthoBox->isChecked() ? 1 : 0;
    m_promptAfterDrag = m_promptBox->isChecked() ? 1 : 0;
    m_nudge = nudge;
    return true;
}

// Fields set after this point do not reach the controls.
int CDragSettingsDlg::exec() {
    LoadFields();
    return QDialog::exec();
}

// A refused entry keeps the dialog open with the focus on the box at fault.
void CDragSettingsDlg::accept() {
    if (SaveFields()) QDialog::accept();
}

// Changes the check boxes alone; m_snap follows when SaveFields() runs.
void CDragSettingsDlg::OnSetAll() {
    for (QCheckBox *b : m_boxes)
        b->setChecked(true);
}

void CDragSettingsDlg::OnClearAll() {
    for (QCheckBox *b : m_boxes)
        b->setChecked(false);
}

void CDragSettingsDlg::OnUseAsDefault() {
    // The fields are written here, and a later Cancel does not put them back, so a caller should
    // read them only after OK.
    if (!SaveFields()) return;
    // The callback is optional, and calling an empty std::function would throw.
    if (m_onUseAsDefault) m_onUseAsDefault(*this);
}
