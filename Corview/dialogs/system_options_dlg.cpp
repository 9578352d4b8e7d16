/*
 * Edits a ProgramOptions value, m_options, through a form of boxes. exec() fills the widgets and
 * notes how the two real numbers appear in them; accept() compares against those notes, so that
 * rounding for display does not count as a change by the user. The spin period is checked before
 * anything is stored, so a refused OK or a Cancel leaves m_options as it was. A new option needs a
 * widget in the constructor and a matching line in both exec() and accept().
 */
#include "dialogs/system_options_dlg.h"

#include <platform/message_box.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

// The pointers have no initial value, so the constructor must set each one before exec() or
// accept() uses it.
struct CSystemOptionsDlg::Widgets {
    QSpinBox *red, *green, *blue, *wfRepaint, *renderBlt;
    QDoubleSpinBox *degrees;
    // The spin period is typed as text and read as a number from its start,
    // so that an empty box (read as 0) is refused and any non-zero value is
    // taken as typed, whatever its decimals.
    QLineEdit *spin;
    QString shownSpinText;
    QCheckBox *newAtStartup, *loadMaximized, *ssRedraw, *errors, *latRange, *failFilters, *doneDrawing;
    QCheckBox *symmetry, *axes, *ortho, *transparent, *smooth, *bold, *windowSelect, *clickToClear, *acad;
    // The reals as the boxes show them at the start: a value with more
    // decimals than a box shows is kept unless the user changes the box (a
    // value outside the box's range takes the box's).
    double shownDegrees = 0;
    // Exact comparison works because both numbers come from the box's own value(). With two
    // decimals, 22.333 shows as 22.33 and, left alone, stays 22.333. An original of 400 in a box
    // ending at 360 shows as 360 and counts as changed, so 360 is stored.
    static bool Unchanged(const QDoubleSpinBox *box, double shown, double original) {
        return box->value() == shown && original >= box->minimum() && original <= box->maximum();
    }
};

namespace {
QSpinBox *Spin(int lo, int hi) {
    auto *s = new QSpinBox;
    // A QSpinBox ends at 99 by default, so without this a colour of 255 would be cut to 99.
    s->setRange(lo, hi);
    return s;
}
} // namespace

CSystemOptionsDlg::CSystemOptionsDlg(QWidget *parent) : QDialog(parent), m_w(new Widgets) {
    setWindowTitle(QStringLiteral("Program Options"));
    auto *form = new QFormLayout;
    m_w->red = Spin(0, 255);
    m_w->green = Spin(0, 255);
    m_w->blue = Spin(0, 255);
    form->addRow(QStringLiteral("Background red"), m_w->red);
    form->addRow(QStringLiteral("Background green"), m_w->green);
    form->addRow(QStringLiteral("Background blue"), m_w->blue);
    m_w->degrees = new QDoubleSpinBox;
    // The decimals stay at Qt's default of two, which is why accept() needs the Unchanged test.
    m_w->degrees->setRange(0, 360);
    form->addRow(QStringLiteral("Degree increment"), m_w->degrees);
    m_w->wfRepaint = Spin(0, 65535);
    form->addRow(QStringLiteral("Repaint wireframe every (objects)"), m_w->wfRepaint);
    m_w->renderBlt = Spin(0, 65535);
    form->addRow(QStringLiteral("Repaint rendering every (objects)"), m_w->renderBlt);
    auto *note = new QLabel(QStringLiteral("(0 means paint all objects at once.)"));
    note->setObjectName(QStringLiteral("RepaintNote"));
    form->addRow(note);
    m_w->spin = new QLineEdit;
    m_w->spin->setObjectName(QStringLiteral("SpinPeriod"));
    form->addRow(QStringLiteral("Spin period"), m_w->spin);
    // Adds the box as a row of its own across the form and returns it, so the order of the calls
    // below is the order on screen.
    auto box = [form](const char *text) {
        auto *c = new QCheckBox(QString::fromLatin1(text));
        form->addRow(c);
        return c;
    };
    m_w->newAtStartup = box("Empty model at startup");
    m_w->loadMaximized = box("Startup maximized");
    m_w->ssRedraw = box("Selection Set Redraw");
    m_w->errors = box("Errors");
    m_w->latRange = box("Lat out of range");
    m_w->failFilters = box("Fail filters");
    m_w->doneDrawing = box("Done drawing");
    m_w->symmetry = box("Symmetry Images");
    m_w->axes = box("Axes");
    m_w->ortho = box("Ortho");
    m_w->transparent = box("Transparent nametags");
    m_w->smooth = box("Smooth wireframe");
    m_w->bold = box("Bold Highlighting");
    m_w->windowSelect = box("Window select");
    m_w->clickToClear = box("Click to clear");
    m_w->acad = box("AutoCAD (TM) selection");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSystemOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    // Setting the layouts makes the dialog the parent of the widgets created above, and it deletes
    // them with itself.
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Refills every widget on each run, so edits left from a cancelled run do not come back.
int CSystemOptionsDlg::exec() {
    const ProgramOptions &o = m_options;
    m_w->red->setValue(o.red);
    m_w->green->setValue(o.green);
    m_w->blue->setValue(o.blue);
    m_w->degrees->setValue(o.degreeIncrement);
    m_w->wfRepaint->setValue(o.wfRepaint);
    m_w->renderBlt->setValue(o.renderBltGranularity);
    // Fifteen digits show 0.1 as 0.1 and not with a tail of binary noise. A value that needs more
    // digits would not survive being read back, so the text is kept for comparison in accept().
    m_w->shownSpinText = QString::number(o.spinPeriod, 'g', 15);
    m_w->spin->setText(m_w->shownSpinText);
    // Read back from the box after setValue, since the box may have rounded or limited the number;
    // the raw option would not compare equal.
    m_w->shownDegrees = m_w->degrees->value();
    m_w->newAtStartup->setChecked(o.newAtStartup);
    m_w->loadMaximized->setChecked(o.loadMaximized);
    m_w->ssRedraw->setChecked(o.hourglassOnRedrawSS);
    m_w->errors->setChecked(o.beepOnError);
    m_w->latRange->setChecked(o.beepOnLatRange);
    m_w->failFilters->setChecked(o.beepOnFailFilter);
    m_w->doneDrawing->setChecked(o.beepWhenDone);
    m_w->symmetry->setChecked(o.wireframeSymmetry);
    m_w->axes->setChecked(o.wireframeAxes);
    m_w->ortho->setChecked(o.wireframeOrtho);
    m_w->transparent->setChecked(o.transparentNametags);
    m_w->smooth->setChecked(o.drawBezier);
    m_w->bold->setChecked(o.boldHighlight);
    m_w->windowSelect->setChecked(o.windowSelect);
    m_w->clickToClear->setChecked(o.clickToClear);
    m_w->acad->setChecked(o.acadSelect);
    return QDialog::exec();
}

void CSystemOptionsDlg::accept() {
    // Read as a number from the start of the text (what follows a number
    // is ignored; no number at all reads as 0); the text as shown keeps the
    // value as it was.
    const QByteArray typed = m_w->spin->text().trimmed().toLatin1();
    // The untrimmed text is compared, so even an added space causes a fresh reading. "2.5 s" reads
    // as 2.5, while "abc" reads as 0.
    const double period =
        m_w->spin->text() == m_w->shownSpinText ? m_options.spinPeriod : std::strtod(typed.constData(), nullptr);
    // A stored period of 0 left untouched is refused too, since the kept value passes the same
    // test. Negative numbers pass; "1e999" overflows to infinity and is refused.
    if (period == 0 || !std::isfinite(period)) {
        platform::MessageBox(QStringLiteral("Spin period must be a non-zero number."));
        m_w->spin->setFocus();
        m_w->spin->selectAll();
        // Returning without the base accept keeps the dialog open, with the text selected for
        // retyping.
        return;
    }
    ProgramOptions &o = m_options;
    o.red = m_w->red->value();
    o.green = m_w->green->value();
    o.blue = m_w->blue->value();
    // The option must still hold its original value here, as the test needs it to see whether it
    // lay within the box's range.
    if (!Widgets::Unchanged(m_w->degrees, m_w->shownDegrees, o.degreeIncrement))
        o.degreeIncrement = static_cast<float>(m_w->degrees->value());
    // The integer boxes are stored without such a test: an option of 70000 was limited to 65535
    // when shown, and OK stores 65535 even if the user changed nothing.
    o.wfRepaint = m_w->wfRepaint->value();
    o.renderBltGranularity = m_w->renderBlt->value();
    o.spinPeriod = period;
    // Each pair must mirror the one in exec(). Some fields are named unlike their labels: "Smooth
    // wireframe" is drawBezier and "Selection Set Redraw" is hourglassOnRedrawSS.
    o.newAtStartup = m_w->newAtStartup->isChecked();
    o.loadMaximized = m_w->loadMaximized->isChecked();
    o.hourglassOnRedrawSS = m_w->ssRedraw->isChecked();
    o.beepOnError = m_w->errors->isChecked();
    o.beepOnLatRange = m_w->latRange->isChecked();
    o.beepOnFailFilter = m_w->failFilters->isChecked();
    o.beepWhenDone = m_w->doneDrawing->isChecked();
    o.wireframeSymmetry = m_w->symmetry->isChecked();
    o.wireframeAxes = m_w->axes->isChecked();
    o.wireframeOrtho = m_w->ortho->isChecked();
    o.transparentNametags = m_w->transparent->isChecked();
    o.drawBezier = m_w->smooth->isChecked();
    o.boldHighlight = m_w->bold->isChecked();
    o.windowSelect = m_w->windowSelect->isChecked();
    o.clickToClear = m_w->clickToClear->isChecked();
    o.acadSelect = m_w->acad->isChecked();
    // Comes last, so that m_options is complete when exec() returns to its caller.
    QDialog::accept();
}
