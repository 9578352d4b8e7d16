// The Preferences dialog: display colours of the hull sides, the centres
// and the critical points, the stations-only display, and the printer
// line widths.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>

#include "dialog_forms.h"
#include <platform/message_box.h>
#include "form_host.h"

namespace flotan {

namespace {

// The leading whole number of a width text; an empty text reads 0. Text
// that only begins with digits (pasted into the box) reads as those digits.
long WidthNumber(const QString &text) {
    // The result is only compared with the limits 1 and 20, so it need not be exact beyond them.
    // "12abc" reads 12, "-5" reads -5, and "abc" or an empty box reads 0, which counts as too
    // small.
    const std::string s = text.trimmed().toStdString();
    long v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Digits too many for a long must still count as too large. Were 0 returned here, CheckWidth
    // would put 1 in the box instead of 20.
    if (r.ec == std::errc::result_out_of_range) return 100000;
    return r.ec == std::errc() ? v : 0;
}

} // namespace

// Edits stay in the dialog's own controls until Ok copies them to the form's preferences, so
// Cancel has nothing to undo. The colours and widths set during construction are placeholders that
// Fill overwrites. The design size comes to 504 by 351 pixels.
PreferencesDialog::PreferencesDialog(FormHost &form)
    : FixedDialog(form.Window(), "PreferencesDlg", "Preferences", 7560, 5265), form_(form) {
    auto *Frame1 = new QGroupBox("Colors");
    Frame1->setObjectName("Frame1");
    auto *g = new QGridLayout(Frame1);
    g->setVerticalSpacing(3);
    int row = 0;
    // Builds one row of the grid and stores the new button and swatch in the members passed by
    // reference; the label is returned. The captures of g and row by reference hold because the
    // lambda runs only inside this constructor.
    auto colourRow = [&](const char *button, const char *swatch, const char *labelName, const QString &label,
                         QPushButton *&b, ColorSwatch *&s) {
        b = new QPushButton("Change...");
        b->setObjectName(button);
        // A push button in a dialog is auto-default unless told otherwise, and Enter in a width
        // box could then open a colour chooser.
        b->setAutoDefault(false);
        s = new ColorSwatch;
        s->setObjectName(swatch);
        s->setFixedSize(32, 18);
        // Replaces the strong focus that the swatch's constructor sets, so Tab passes the swatches
        // by. A double-click still reaches them.
        s->setFocusPolicy(Qt::NoFocus);
        auto *l = new QLabel(label);
        l->setObjectName(labelName);
        // The handler below outlives this call, so it captures a copy of the pointer and not the
        // reference parameter.
        ColorSwatch *sw = s;
        auto choose = [this, sw] {
            // The chooser works on a local copy, and the swatch changes only when the choice is
            // confirmed.
            uint32_t c = sw->Color();
            if (ChooseColor(this, c)) sw->SetColor(c);
        };
        connect(b, &QPushButton::clicked, this, choose);
        s->onDoubleClick = choose;
        g->addWidget(b, row, 0);
        g->addWidget(s, row, 1);
        g->addWidget(l, row, 2);
        ++row;
        return l;
    };
    colourRow("CmdChangeStarbd", "PicStarbdColor", "Label1", "Starboard ", CmdChangeStarbd, PicStarbdColor);
    colourRow("CmdChangPort", "PicPortColor", "Label2", "Port ", CmdChangPort, PicPortColor);
    colourRow("CmdChangeCG", "PicCGColor", "Label3", "Center of Gravity", CmdChangeCG, PicCGColor);
    colourRow("CmdChangeCB", "PicCBColor", "Label7", "Center of Buoyancy", CmdChangeCB, PicCBColor);
    for (int i = 0; i < 6; ++i) {
        // These arrays must live as long as the colourRow call, since constData points into them.
        // Object names count from 0 and the visible text from 1: i = 0 gives "CmdChangeCPColor0"
        // beside "Critical Point 1".
        const QByteArray b = QString("CmdChangeCPColor%1").arg(i).toLatin1();
        const QByteArray s = QString("PicCPColor%1").arg(i).toLatin1();
        const QByteArray l = QString("LblCritPt%1").arg(i).toLatin1();
        LblCritPt[size_t(i)] =
            colourRow(b.constData(), s.constData(), l.constData(), QString("Critical Point %1").arg(i + 1),
                      CmdChangeCPColor[size_t(i)], PicCPColor[size_t(i)]);
    }
    g->setColumnStretch(2, 1);

    Chk_DispStaOnly = new QCheckBox("Display only stations");
    Chk_DispStaOnly->setObjectName("Chk_DispStaOnly");

    auto *Frame2 = new QGroupBox("Printer Line Widths");
    Frame2->setObjectName("Frame2");
    auto *w = new QGridLayout(Frame2);
    // The boxes keep this address and not a copy, so the form has to outlive them.
    const std::string *sep = &form.DecimalSeparator;
    auto widthRow = [&](int r, const char *labelName, const char *label, const char *boxName,
                        const char *text) {
        auto *l = new QLabel(label);
        l->setObjectName(labelName);
        auto *b = new DialogBox(BoxKeys::Digits, sep);
        b->setObjectName(boxName);
        b->setText(text);
        b->setFixedWidth(48);
        // Runs on leaving the box, but not when a menu or another window takes the focus, because
        // DialogBox filters those cases out. Ok therefore checks the widths again.
        b->onLostFocus = [this, b] { CheckWidth(b); };
        w->addWidget(l, r, 0);
        w->addWidget(b, r, 1);
        return b;
    };
    TxtLightWidth = widthRow(0, "Label4", "Light", "TxtLightWidth", "3");
    TxtMediumWidth = widthRow(1, "Label5", "Medium", "TxtMediumWidth", "5");
    TxtHeavyWidth = widthRow(2, "Label6", "Heavy", "TxtHeavyWidth", "10");

    // Neither button is the default or the cancel button.
    CmdOk = new QPushButton("Ok");
    CmdOk->setObjectName("CmdOk");
    CmdCancel = new QPushButton("Cancel");
    CmdCancel->setObjectName("CmdCancel");
    for (QPushButton *b : {CmdOk, CmdCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(CmdOk, &QPushButton::clicked, this, [this] { Ok(); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    SetEscapeCloses(false);

    auto *right = new QVBoxLayout;
    right->addWidget(CmdOk);
    right->addWidget(CmdCancel);
    right->addSpacing(16);
    right->addWidget(Chk_DispStaOnly);
    right->addStretch(1);
    right->addWidget(Frame2);
    auto *outer = new QHBoxLayout(this);
    outer->addWidget(Frame1, 1);
    outer->addLayout(right);
    FixSize();
}

// Loads the controls from the preferences in force, discarding whatever an earlier cancelled
// session left in them.
void PreferencesDialog::Fill() {
    const Preferences &p = form_.prefs;
    PicStarbdColor->SetColor(p.StarbdColor);
    PicPortColor->SetColor(p.PortColor);
    PicCGColor->SetColor(p.CGColor);
    PicCBColor->SetColor(p.CBColor);
    for (int i = 0; i < 6; ++i) {
        const size_t s = size_t(i);
        PicCPColor[s]->SetColor(p.Colors[s]);
        PicCPColor[s]->setEnabled(true);
        CmdChangeCPColor[s]->setEnabled(true);
        LblCritPt[s]->setEnabled(true);
        // A name made only of blanks counts as unused. The row stays enabled all the same, so its
        // colour can be set before the point has a name.
        const QString name = QString::fromStdString(form_.hull.CritPtName[s]).trimmed();
        LblCritPt[s]->setText(name.isEmpty() ? QStringLiteral("Unused critical point") : name);
    }
    Chk_DispStaOnly->setChecked(p.DisplayStationsOnly);
    TxtLightWidth->setText(QString::number(p.LightLineWidth));
    TxtMediumWidth->setText(QString::number(p.MediumLineWidth));
    TxtHeavyWidth->setText(QString::number(p.HeavyLineWidth));
}

// Replaces a width outside 1 to 20 by the nearer limit after a warning: 25 becomes 20, and 0 or an
// empty box becomes 1. A width within the limits is left as typed.
void PreferencesDialog::CheckWidth(DialogBox *box) {
    // The warning takes the focus itself; that loss of focus is not
    // checked again.
    if (checking_) return;
    const long v = WidthNumber(box->text());
    if (v >= 1 && v <= 20) return;
    checking_ = true;
    DialogMessage(this, "Width must be between 1 and 20.", platform::MB_OK | platform::MB_ICONWARNING,
                  "Invalid width");
    box->setText(v > 20 ? "20" : "1");
    // Brings the user back to the corrected box. The flag is cleared only after this, so focus
    // changes caused here start no second check.
    box->setFocus(Qt::OtherFocusReason);
    checking_ = false;
}

// All checks come before the first assignment, so a refused entry leaves every preference as it
// was.
void PreferencesDialog::Ok() {
    // A key the box dropped ("1,5" or "1.5" typed) refuses the entry; it is
    // not read as another width.
    for (auto [b, what] : {std::pair{TxtLightWidth, "light line width"}, std::pair{TxtMediumWidth, "medium line width"},
                           std::pair{TxtHeavyWidth, "heavy line width"}}) {
        double v = 0.0;
        // The single-precision test is switched off, since the much narrower range of a width is
        // checked next.
        if (!BoxValue(this, b, what, v, false)) return;
    }
    // A width box that still holds a value out of range (the focus never
    // left it) is checked before the values are taken.
    for (DialogBox *b : {TxtLightWidth, TxtMediumWidth, TxtHeavyWidth}) {
        const long v = WidthNumber(b->text());
        if (v < 1 || v > 20) {
            // CheckWidth warns and puts the limit in the box; the dialog stays open so that the
            // user sees the new width before pressing Ok again.
            CheckWidth(b);
            return;
        }
    }
    Preferences &p = form_.prefs;
    // The narrowing loses nothing, because each width has just been found to lie between 1 and 20.
    p.LightLineWidth = int16_t(WidthNumber(TxtLightWidth->text()));
    p.MediumLineWidth = int16_t(WidthNumber(TxtMediumWidth->text()));
    p.HeavyLineWidth = int16_t(WidthNumber(TxtHeavyWidth->text()));
    p.DisplayStationsOnly = Chk_DispStaOnly->isChecked();
    p.StarbdColor = PicStarbdColor->Color();
    p.PortColor = PicPortColor->Color();
    p.CGColor = PicCGColor->Color();
    p.CBColor = PicCBColor->Color();
    for (size_t i = 0; i < 6; ++i)
        p.Colors[i] = PicCPColor[i]->Color();
    // The views are repainted after the dialog has closed and every preference is stored, so they
    // draw with the complete new set.
    accept();
    form_.RepaintViews();
}

} // namespace flotan
