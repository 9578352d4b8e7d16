/*
 * Edits a model's options and an object's division counts in two modal dialogs that take their
 * data from public fields and write it back on OK. CModelOptionsDlg works on m_work, a copy of
 * m_options made by exec(): binders tie its numbers to the edit boxes, and accept() hands the
 * whole copy back once its checks have passed. OnMirror() and OnRotation() grey out symmetry
 * choices that exclude each other, so they run when the dialog opens, on each click and after a
 * failed check. CDivisionsDlg keeps its counts as texts, one pair of divisions and subdivisions
 * per direction.
 */
#include "dialogs/model_options_dlg.h"

#include <platform/message_box.h>

#include <kxkernel/model.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <climits>

namespace {
// The validator is a child of the edit and is deleted with it. It only keeps out what is no whole
// number from 0 up; the narrower range of each field is given to the binders.
QLineEdit *DigitsEdit(const char *name) {
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setValidator(new QIntValidator(0, INT_MAX, e));
    return e;
}
QLineEdit *Edit(const char *name) {
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    return e;
}
} // namespace

CModelOptionsDlg::CModelOptionsDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ModelOptionsDlg"));
    setWindowTitle(QStringLiteral("Model Options"));
    auto *mirrorBox = new QGroupBox(QStringLiteral("Mirror Symmetry"));
    auto *mirrorLayout = new QVBoxLayout(mirrorBox);
    const char *planes[3] = {"X=0 plane", "Y=0 plane", "Z=0 plane"};
    for (int i = 0; i < 3; ++i) {
        m_mirror[i] = new QCheckBox(QLatin1String(planes[i]));
        m_mirror[i]->setObjectName(QStringLiteral("Mirror%1").arg(QChar('X' + i)));
        mirrorLayout->addWidget(m_mirror[i]);
        // clicked is emitted for the user's click but not for setChecked(), so the ticks that
        // exec() and the symmetry rules set do not call the handlers again. The rotation buttons
        // below use it for the same reason.
        connect(m_mirror[i], &QCheckBox::clicked, this, [this, i] { OnMirror(i); });
    }
    auto *rotBox = new QGroupBox(QStringLiteral("Rotational Symmetry"));
    auto *rotLayout = new QGridLayout(rotBox);
    const char *axes[4] = {"X-axis", "Y-axis", "Z-axis", "None"};
    auto *rotGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        m_rotation[i] = new QRadioButton(QLatin1String(axes[i]));
        m_rotation[i]->setObjectName(QStringLiteral("Rotation%1").arg(i));
        rotGroup->addButton(m_rotation[i], i);
        rotLayout->addWidget(m_rotation[i], i, 0);
        connect(m_rotation[i], &QRadioButton::clicked, this, [this, i] { OnRotation(i); });
    }
    m_copiesLabel = new QLabel(QStringLiteral("Number of copies"));
    m_copies = DigitsEdit("Copies");
    rotLayout->addWidget(m_copiesLabel, 0, 1);
    rotLayout->addWidget(m_copies, 1, 1);
    auto *unitsBox = new QGroupBox(QStringLiteral("Units"));
    auto *unitsLayout = new QGridLayout(unitsBox);
    const char *units[9] = {"None", "ft-lb", "m-kg", "ft-ST", "ft-LT", "m-MT", "in-lb", "mm-g", "cm-g"};
    auto *unitsGroup = new QButtonGroup(this);
    for (int i = 0; i < 9; ++i) {
        m_units[i] = new QRadioButton(QLatin1String(units[i]));
        m_units[i]->setObjectName(QStringLiteral("Units%1").arg(i));
        unitsGroup->addButton(m_units[i], i);
        // Fills column by column, three to a column: code 5, "m-MT", lands in row 2 of column 1.
        unitsLayout->addWidget(m_units[i], i % 3, i / 3);
    }
    auto *homeBox = new QGroupBox(QStringLiteral("Home View"));
    auto *homeForm = new QFormLayout(homeBox);
    m_lat = Edit("Latitude");
    m_lon = Edit("Longitude");
    m_ortho = new QCheckBox(QStringLiteral("Orthographic"));
    m_ortho->setObjectName(QStringLiteral("Orthographic"));
    homeForm->addRow(QStringLiteral("Latitude"), m_lat);
    homeForm->addRow(QStringLiteral("Longitude"), m_lon);
    homeForm->addRow(m_ortho);
    m_places = DigitsEdit("Places");
    m_divMult = Edit("DivMult");
    m_extents = new QPushButton(QStringLiteral("Update Extents"));
    m_extents->setObjectName(QStringLiteral("UpdateExtents"));
    connect(m_extents, &QPushButton::clicked, this, [this] {
        // Looked up at the time of the click, because the caller sets m_updateExtents after the
        // constructor has run.
        if (m_updateExtents) m_updateExtents();
    });
    auto *numbers = new QFormLayout;
    numbers->addRow(QStringLiteral("Decimal places"), m_places);
    numbers->addRow(QStringLiteral("Divs. Multiplier"), m_divMult);
    numbers->addRow(m_extents);
    m_comment = new QPlainTextEdit;
    m_comment->setObjectName(QStringLiteral("Comment"));
    // Tab leaves the comment for the next control, as in every dialog
    // field; Enter still starts a new comment line.
    m_comment->setTabChangesFocus(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CModelOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(mirrorBox);
    top->addWidget(rotBox);
    top->addWidget(unitsBox);
    auto *middle = new QHBoxLayout;
    middle->addWidget(homeBox);
    middle->addLayout(numbers);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addWidget(new QLabel(QStringLiteral("Model comment")));
    layout->addWidget(m_comment);
    layout->addWidget(buttons);

    // The copies the model's symmetry holds: one (the model alone) to the
    // kernel's most.
    m_binders.Integer(m_copies, m_work.copies, 1, kx_SYMMETRY_COPIES_MAX);
    m_binders.Integer(m_places, m_work.places, 0, 15);
    m_binders.Real(m_lat, m_work.latitude, -90.0, 90.0);
    m_binders.Real(m_lon, m_work.longitude, -180.0, 180.0);
    m_binders.Integer(m_divMult, m_work.divMult, 1, 10);
}

// The order matters: m_work is filled first because the binders show its members, then the boxes
// and buttons are set, and only then do the symmetry rules run, since they read the ticks of both
// groups.
int CModelOptionsDlg::exec() {
    m_work = m_options;
    m_binders.ToWidgets();
    for (int i = 0; i < 3; ++i) {
        m_mirror[i]->setEnabled(true);
        m_mirror[i]->setChecked((i == 0 ? m_work.mirrorX : i == 1 ? m_work.mirrorY : m_work.mirrorZ) != 0);
    }
    for (QRadioButton *r : m_rotation) {
        r->setEnabled(true);
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    // The range tests protect the array index; a code with no button of its own ticks nothing
    // here.
    if (m_work.rotation >= 0 && m_work.rotation <= 3) m_rotation[m_work.rotation]->setChecked(true);
    if (m_work.units >= 0 && m_work.units <= 8) m_units[m_work.units]->setChecked(true);
    m_ortho->setChecked(m_work.ortho != 0);
    // The model keeps its comment with CR LF line ends and the box works with LF; accept() turns
    // them back. replace() changes the string it is called on, so it gets a copy and
    // m_work.comment stays as it is.
    m_comment->setPlainText(QString(m_work.comment).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    for (int i = 0; i < 3; ++i)
        if (m_mirror[i]->isChecked()) OnMirror(i);
    if (m_work.rotation >= 0 && m_work.rotation <= 2)
        OnRotation(m_work.rotation);
    else if (m_work.rotation == 3) {
        m_copies->setEnabled(false);
        m_copiesLabel->setEnabled(false);
    }
    m_extents->setEnabled(m_work.updateExtents != 0 && m_updateExtents != nullptr);
    // accept() needs the number of places the dialog opened with to notice a reduction, whatever
    // m_work.places holds by then.
    m_placesAtOpening = m_work.places;
    return QDialog::exec();
}

// OK enables every symmetry control before it checks the values; a check
// that keeps the dialog open puts the rules of the ticked boxes back, so
// that no mirror plane and rotation axis that exclude each other can be
// ticked together.
void CModelOptionsDlg::ReapplySymmetryRules() {
    for (int i = 0; i < 3; ++i)
        if (m_mirror[i]->isChecked()) OnMirror(i);
    for (int a = 0; a < 4; ++a)
        if (m_rotation[a]->isChecked()) OnRotation(a);
}

// Runs after the box has changed, for a tick and for its removal alike. Ticking a plane drops a
// rotation about either other axis; afterwards the other two axes are enabled or greyed by the
// planes now ticked.
void CModelOptionsDlg::OnMirror(int plane) {
    // A mirror plane and a rotation about another axis do not go together.
    for (int a = 0; a < 3; ++a) {
        if (a == plane) continue;
        // setChecked() emits no clicked, so the rules for "None" have to be called by hand.
        if (m_rotation[a]->isChecked()) OnRotation(3), m_rotation[3]->setChecked(true);
    }
    for (int a = 0; a < 3; ++a) {
        if (a == plane) continue;
        // Plane, axis and third are 0, 1 and 2 in some order, so 3 minus two of them gives the
        // last. For plane 0 and axis 1 it is 2: a rotation about Y is possible only while neither
        // X=0 nor Z=0 is ticked.
        const int third = 3 - plane - a;
        m_rotation[a]->setEnabled(!m_mirror[plane]->isChecked() && !m_mirror[third]->isChecked());
    }
}

// With a rotation only the mirror plane of the same number may stay. For axis 1 the X=0 and Z=0
// boxes are cleared and greyed, while Y=0 is left to the user. Axis 3, "None", frees all three
// planes and greys the copies.
void CModelOptionsDlg::OnRotation(int axis) {
    if (axis == 3) {
        m_copies->setEnabled(false);
        m_copiesLabel->setEnabled(false);
        for (QCheckBox *b : m_mirror)
            b->setEnabled(true);
        return;
    }
    m_copies->setEnabled(true);
    m_copiesLabel->setEnabled(true);
    for (int p = 0; p < 3; ++p) {
        if (p == axis) {
            m_mirror[p]->setEnabled(true);
            continue;
        }
        m_mirror[p]->setChecked(false);
        m_mirror[p]->setEnabled(false);
    }
}

void CModelOptionsDlg::accept() {
    for (int i = 0; i < 3; ++i) {
        m_rotation[i]->setEnabled(true);
        m_mirror[i]->setEnabled(true);
    }
    // Without a rotation the copies are not used: what the disabled box
    // holds is left as the dialog opened with it.
    if (m_rotation[3]->isChecked())
        m_copies->setText(QString::number(m_options.copies >= 1 ? m_options.copies : 1));
    bool ok = false;
    // Read here ahead of the binders so that the question comes before any value is taken over.
    // Going from 4 places to 2 asks, from 4 to 6 does not; text that is no number from 0 to 15
    // asks nothing and is left to the binders.
    const int places = m_places->text().trimmed().toInt(&ok);
    if (ok && places >= 0 && places <= 15 && places < m_placesAtOpening) {
        if (platform::MessageBox(
                QStringLiteral("WARNING!\n\nYou have specified to use a lesser number of decimal places.\n"
                               "In almost all cases, this will result in a loss of accuracy in all numbers "
                               "contained in the model.\nDo you wish to continue?"),
                {}, platform::MB_YESNO, this) != platform::IDYES) {
            ReapplySymmetryRules();
            m_places->setFocus();
            return;
        }
    }
    if (!m_binders.FromWidgets(this)) {
        ReapplySymmetryRules();
        return;
    }
    m_work.mirrorX = m_mirror[0]->isChecked();
    m_work.mirrorY = m_mirror[1]->isChecked();
    m_work.mirrorZ = m_mirror[2]->isChecked();
    // -1 remains when no rotation button is ticked. The units have no such reset: without a ticked
    // button m_work keeps the code it was opened with.
    m_work.rotation = -1;
    for (int i = 0; i < 4; ++i)
        if (m_rotation[i]->isChecked()) m_work.rotation = i;
    for (int i = 0; i < 9; ++i)
        if (m_units[i]->isChecked()) m_work.units = i;
    m_work.ortho = m_ortho->isChecked();
    m_work.comment = m_comment->toPlainText().replace(QLatin1String("\n"), QLatin1String("\r\n"));
    // Until this assignment m_options is untouched, so Cancel or a failed check changes nothing
    // for the caller.
    m_options = m_work;
    QDialog::accept();
}

// ---------------------------------------------------------------- divisions

CDivisionsDlg::CDivisionsDlg(int directions, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DivisionsDlg"));
    setWindowTitle(QStringLiteral("Edit Divisions"));
    auto *grid = new QGridLayout;
    const char *labels[3] = {"u", "v", "w"};
    if (directions == 3) {
        grid->addWidget(new QLabel(QStringLiteral("Divisions")), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Subdivisions")), 0, 3);
    }
    // Edit 2 * d + k holds direction d, with k 0 for divisions and 1 for subdivisions. For a solid
    // the subdivisions of w are edit 5, in grid row 3 and column 3; column 2 holds the "x". There
    // are three labels, so directions must not exceed 3.
    for (int d = 0; d < directions; ++d) {
        if (directions > 1) grid->addWidget(new QLabel(QLatin1String(labels[d])), d + 1, 0);
        for (int k = 0; k < 2; ++k) {
            auto *e = new QLineEdit;
            e->setObjectName(QStringLiteral("Divisions%1").arg(2 * d + k));
            m_edits.push_back(e);
            grid->addWidget(e, d + 1, 1 + 2 * k);
        }
        grid->addWidget(new QLabel(QStringLiteral("x")), d + 1, 2);
    }
    // Sized here so that a caller can fill the texts by index before exec().
    m_texts.resize(m_edits.size());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDivisionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

int CDivisionsDlg::exec() {
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setText(i < m_texts.size() ? m_texts[i] : QString());
    return QDialog::exec();
}

// All boxes are checked before the first text is stored, so one bad count leaves m_texts as a
// whole unchanged and puts the focus on the box at fault.
void CDivisionsDlg::accept() {
    // Each count a strict whole number of at least 1.
    for (QLineEdit *e : m_edits) {
        long long v = 0;
        if (!ParseStrictInteger(e->text().trimmed(), v) || v < 1) {
            platform::MessageBox(QStringLiteral("Please enter an integer greater than or equal to 1."), {},
                                 platform::MB_ICONWARNING, this);
            e->setFocus();
            e->selectAll();
            return;
        }
    }
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        m_texts[i] = m_edits[i]->text().trimmed();
    QDialog::accept();
}
