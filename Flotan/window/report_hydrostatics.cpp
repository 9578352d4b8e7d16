// The hydrostatics report. Positions are offsets in twips from the top-left
// corner of a frame of fixed size centred on the printable area.
#include "report_hydrostatics.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>

#include <platform/printer.h>

#include "form_host.h"

namespace flotan {

namespace {

// Offsets are in twips, 1440 to the inch, from the frame's top-left corner; the printing code adds
// the frame's place on the page. {90, 3150, 3690, 1170} is x 90, y 3150 in landscape and x 3690, y
// 1170 in portrait.
struct At {
    int lx, ly, px, py; // landscape, portrait; lx < 0: not printed there
};

// A text made of parts: a name is the caption or text of that control, a
// part starting with '"' is printed as it stands.
struct TextRow {
    // With the texts Sink, 1.250 and ft in the controls, {"lblSink2", "\": ", "TxtSink2", "\" ",
    // "LblSinkUnits"} prints as "Sink: 1.250 ft". A name that is found nowhere adds nothing to the
    // line.
    std::vector<const char *> parts;
    At at;
};

// A caption and its value in two columns on one line: x1 is the caption's column and x2 the
// leftmost place of the value, which a wide caption can push further right.
struct LabelRow {
    const char *label, *labelDesign;
    std::vector<const char *> value;
    int lx1, lx2, ly, px1, px2, py;
};

// Only the heights are held here, because all rows of the stability block share the same three
// columns, set where they are printed.
struct StabilityLine {
    // A null label means that the row has no control for its caption, so the design text is always
    // used.
    const char *label, *labelDesign; // design text used when the control has no name
    const char *transverse, *longitudinal;
    int ly, py;
};

const TextRow kPositionRows[] = {
    {{"lblSink2", "\": ", "TxtSink2", "\" ", "LblSinkUnits"}, {90, 1170, 90, 1170}},
    {{"lblTrim2", "\": ", "TxtTrim2", "\" ", "Label10"}, {90, 1530, 90, 1530}},
    {{"lblHeel2", "\": ", "TxtHeel2", "\" ", "Label11"}, {90, 1890, 90, 1890}},
};
const TextRow kCGRows[] = {
    {{"lblXCG2", "\": ", "TxtXCG2", "\" ", "LblXCGUnits"}, {90, 3150, 3690, 1170}},
    {{"lblYCG2", "\": ", "TxtYCG2", "\" ", "LblYCGUnits"}, {90, 3510, 3690, 1530}},
    {{"lblZCG2", "\": ", "TxtZCG2", "\" ", "LblZCGUnits"}, {90, 3870, 3690, 1890}},
};
// Three groups of four lines, each a heading followed by X, Y and Z. The printing code picks the
// groups by index (0 to 3, 4 to 7, 8 to 11), so a row added or moved here needs those loops
// changed too.
const TextRow kCentreRows[] = {
    {{"Label40"}, {2970, 2430, 90, 4230}},
    {{"Label33", "\": ", "LblXCB"}, {2970, 2790, 90, 4590}},
    {{"Label30", "\": ", "LblYCB"}, {2970, 3150, 90, 4950}},
    {{"Label41", "\": ", "LblZCB"}, {2970, 3510, 90, 5310}},
    {{"Label45"}, {6390, 2070, 3690, 3870}},
    {{"Label52", "\": ", "LblXCF"}, {6390, 2430, 3690, 4230}},
    {{"Label55", "\": ", "LblYCF"}, {6390, 2790, 3690, 4590}},
    {{"Label44", "\": ", "LblZCF"}, {6390, 3150, 3690, 4950}},
    {{"Label62"}, {9810, 1710, 7290, 3510}},
    {{"Label57", "\": ", "LblXWS"}, {9810, 2070, 7290, 3870}},
    {{"Label48", "\": ", "LblYWS"}, {9810, 2430, 7290, 4230}},
    {{"Label63", "\": ", "LblZWS"}, {9810, 2790, 7290, 4590}},
};

const LabelRow kDisplacementRows[] = {
    {"Label39", "Volume", {"LblVolume"}, 2970, 4230, 1170, 90, 1230, 2970},
    {"lblDispl2", "Displ't", {"TxtDispl2", "\" ", "LblDispUnits"}, 2970, 4230, 1530, 90, 1230, 3330},
    {"Label37", "LCB (%WL)", {"LblLCB"}, 2970, 4230, 1890, 90, 1230, 3690},
};
const LabelRow kWaterplaneRows[] = {
    {"Label46", "W.P. Area", {"LblWPArea"}, 6390, 7650, 1170, 3690, 4920, 2970},
    {"Label47", "LCF (%WL)", {"LblLCF"}, 6390, 7650, 1530, 3690, 4920, 3330},
};
const LabelRow kWettedRows[] = {
    {"Label61", "W.S. Area", {"LblWSArea"}, 9810, 11070, 1170, 7290, 8520, 2970},
};
const LabelRow kDimensionRows[] = {
    {"Label20", "WL Length", {"LblWLLength"}, 90, 1170, 5130, 90, 1230, 6570},
    {"Label21", "WL Fwd X", {"LblWLFwdX"}, 90, 1170, 5490, 90, 1230, 6930},
    {"Label22", "WL Aft X", {"LblWLAftX"}, 90, 1170, 5850, 90, 1230, 7290},
    {"Label26", "WL Beam", {"LblWLBeam"}, 90, 1170, 6210, 90, 1230, 7650},
    {"Label29", "Draft", {"LblDraft"}, 90, 1170, 6570, 90, 1230, 8010},
};
const LabelRow kCoefficientRows[] = {
    {"Label72", "Waterplane", {"LblWaterplaneCoeff"}, 90, 1530, 7830, 90, 1230, 9450},
    {"Label71", "Prismatic", {"LblPrismaticCoeff"}, 90, 1530, 8190, 90, 1230, 9810},
    {"Label70", "Block", {"LblBlockCoeff"}, 90, 1530, 8550, 90, 1230, 10170},
    {"Label66", "Midsection", {"LblMidsectionCoeff"}, 90, 1530, 8910, 90, 1230, 10530},
    {"Label58", "Disp/L", {"LblDisplLength"}, 90, 1530, 9270, 90, 1230, 10890},
};
// These rows and kHeeledRows use the same heights on the page, so only one of the two tables may
// be printed.
const StabilityLine kInitialRows[] = {
    {"Label73", "Moment of Inertia", "LblInertiaMomT", "LblInertiaMomL", 5850, 6570},
    {nullptr, "Metacentric Height", "LblGMT", "LblGML", 6210, 6930},
    {nullptr, "R.M. per degree", "LblRMPDT", "LblRMPDL", 6570, 7290},
};
const StabilityLine kHeeledRows[] = {
    {"Label94", "Righting Arm", "LblRAT", "LblRAL", 5850, 6570},
    {"Label93", "Righting Moment", "LblRMT", "LblRML", 6210, 6930},
};

// Design captions of the labels that the report prints by name.
const std::pair<const char *, const char *> kDesign[] = {
    {"Frame1", "Position"},
    {"Frame2", "Specific Weight"},
    {"Frame3", "Center of Gravity"},
    {"Frame4", "Dimensions"},
    {"Frame5", "Displacement"},
    {"Frame6", "Waterplane"},
    {"Frame7", "Wetted Surface"},
    {"Frame8", "Coefficients"},
    {"Frame9", "Initial Stability"},
    {"Frame10", "Heeled Stability"},
    {"Frame11", "Critical Points"},
    {"lblSink2", "Sink"},
    {"lblTrim2", "Trim"},
    {"lblHeel2", "Heel"},
    {"Label10", "deg"},
    {"Label11", "deg"},
    {"lblXCG2", "X"},
    {"lblYCG2", "Y"},
    {"lblZCG2", "Z"},
    {"Label40", "Center of Buoyancy"},
    {"Label33", "X"},
    {"Label30", "Y"},
    {"Label41", "Z"},
    {"Label45", "Center of Flotation"},
    {"Label52", "X"},
    {"Label55", "Y"},
    {"Label44", "Z"},
    {"Label62", "Center of W.S. Area"},
    {"Label57", "X"},
    {"Label48", "Y"},
    {"Label63", "Z"},
};

} // namespace

// Looks first among the collected texts, then in the design captions. The names are compared with
// case, so "lblSink2" and "LblSink2" are different controls.
QString HydrostaticsReport::T(const QString &name) const {
    const auto it = Text.find(name);
    // A collected text wins even when it is empty: the design caption stands in only for a control
    // that was not collected at all.
    if (it != Text.end()) return it->second;
    for (const auto &[n, design] : kDesign)
        if (name == QLatin1String(n)) return QString::fromLatin1(design);
    return {};
}

bool PrintHydrostaticsReport(platform::PrintJob &job, const HydrostaticsReport &rep) {
    // The scale and the font are set before anything is measured, since the centring of the frame
    // and the width of the captions depend on them.
    job.SetScaleMode(platform::PrintJob::Twips);
    job.SetFontName(rep.FontName);
    job.SetFontSize(10);
    job.SetBold(false);
    job.SetUnderline(false);
    const bool land = job.Orientation() == 2;
    // The frame keeps its size whatever the paper: 9.125 by 7 inches in landscape, 7.5 by 8.25 in
    // portrait. The offsets in the tables above are laid out for these sizes.
    const double W = land ? 13140 : 10800;
    const double H = land ? 10080 : 11880;
    const int idChars = land ? 90 : 72;
    // Half of the spare width goes to each side: a landscape area 15120 twips wide gives (15120 -
    // 13140) / 2 = 990.
    const double X0 = (job.ScaleWidth() - W) / 2;
    const double Y0 = (job.ScaleHeight() - H) / 2;
    // Both coordinates are set for each text, so no text depends on where the one before it ended,
    // and blocks can be printed in any order.
    auto text = [&](double x, double y, const QString &s) {
        job.CurrentX = X0 + x;
        job.CurrentY = Y0 + y;
        job.Print(s);
    };
    auto line = [&](double x1, double y1, double x2, double y2) {
        job.Line(X0 + x1, Y0 + y1, X0 + x2, Y0 + y2);
    };
    // The leading quote only marks a literal and is dropped, so "\": " yields a colon and a space.
    auto join = [&](const std::vector<const char *> &parts) {
        QString s;
        for (const char *p : parts)
            s += p[0] == '"' ? QString::fromLatin1(p + 1) : rep.T(p);
        return s;
    };

    job.SetDrawWidth(rep.Pens.Heavy);
    job.Box(X0, Y0, X0 + W, Y0 + H);
    line(0, 680, W, 680);
    line(0, 720, W, 720);
    job.SetDrawWidth(rep.Pens.Medium);
    // The lower blocks of the landscape page are wider than the upper ones, so the rules at 6300
    // and 9720 stop at 4680 and only the one at 2880 runs to the bottom. The strip from 4680 to
    // 5400 to the right of it takes the specific weight.
    if (land) {
        line(0, 2700, 2880, 2700);
        line(0, 4680, 13140, 4680);
        line(0, 7380, 13140, 7380);
        line(2880, 5400, 13140, 5400);
        line(2880, 720, 2880, 10080);
        line(6300, 720, 6300, 4680);
        line(9720, 720, 9720, 4680);
    } else {
        // Three columns of 3600 twips. The rule at 7200 ends at 6120 because the stability and
        // critical point blocks below span the two right columns.
        line(0, 2520, 10800, 2520);
        line(0, 6120, 10800, 6120);
        line(0, 9000, 10800, 9000);
        line(3600, 720, 3600, 11880);
        line(7200, 720, 7200, 6120);
    }

    const QString date = ReportDateLine();
    // ReportDateLine puts two spaces between date and time, and the split relies on that: after a
    // date of 10 characters the split is 10 and the time starts at 12.
    const int split = date.indexOf("  ");
    text(90, 90,
         "Hydrostatics: " + rep.FileTitle + "              Date: " + date.left(split) +
             "       Time: " + date.mid(split + 2));
    // The identification starts below the file title, past the width of the word before it, and is
    // cut by number of characters, not by measured width.
    text(90 + job.TextWidth("Hydrostatics: "), 400, rep.Id.left(idChars));

    // Block captions, underlined.
    job.SetUnderline(true);
    struct Caption {
        const char *frame;
        int lx, ly, px, py;
    };
    // The initial stability frame takes precedence when both are shown. With neither, the name is
    // empty, and the caption and the whole stability block are left out.
    const QString stabilityFrame = rep.Frame9Visible ? "Frame9" : (rep.Frame10Visible ? "Frame10" : "");
    // "stability" is no control name but a place that the loop fills with the frame chosen above.
    // Frame2 has a negative landscape x because its caption is printed there on one line with its
    // value.
    const Caption captions[] = {{"Frame1", 90, 810, 90, 810},          {"Frame3", 90, 2790, 3690, 810},
                                {"Frame5", 2970, 810, 90, 2610},       {"Frame6", 6390, 810, 3690, 2610},
                                {"Frame7", 9810, 810, 7290, 2610},     {"Frame4", 90, 4770, 90, 6210},
                                {"stability", 2970, 5490, 3690, 6210}, {"Frame8", 90, 7470, 90, 9090},
                                {"Frame11", 2970, 7470, 3690, 9090},   {"Frame2", -1, 0, 7290, 810}};
    for (const Caption &c : captions) {
        const QString name = QLatin1String(c.frame) == QLatin1String("stability") ? stabilityFrame : c.frame;
        if (name.isEmpty() || (land && c.lx < 0)) continue;
        text(land ? c.lx : c.px, land ? c.ly : c.py, rep.T(name));
    }
    job.SetUnderline(false);

    // Specific weight, position, centre of gravity.
    if (land)
        text(2970, 4905, rep.T("Frame2") + ": " + rep.T("LblSpecWt"));
    else
        text(7290, 1170, rep.T("LblSpecWt"));
    for (const TextRow &r : kPositionRows)
        text(land ? r.at.lx : r.at.px, land ? r.at.ly : r.at.py, join(r.parts));
    for (const TextRow &r : kCGRows)
        text(land ? r.at.lx : r.at.px, land ? r.at.ly : r.at.py, join(r.parts));
    // Takes tables of any length, as they are arrays of different sizes.
    auto labelRows = [&](const auto &rows) {
        for (const LabelRow &r : rows) {
            const QString label =
                rep.Text.count(r.label) ? rep.T(r.label) : QString::fromLatin1(r.labelDesign);
            // The value's place is measured from here. In portrait, with columns at 90 and 1230, a
            // caption that with its colon and two spaces is wider than 1140 twips moves its value
            // right.
            const int x1 = land ? r.lx1 : r.px1;
            text(x1, land ? r.ly : r.py, label + ":");
            // The value column moves right when a caption in the report's
            // font would reach it, so that caption and value stay apart.
            const double x2 = std::max<double>(land ? r.lx2 : r.px2, x1 + job.TextWidth(label + ":  "));
            text(x2, land ? r.ly : r.py, join(r.value));
        }
    };
    labelRows(kCoefficientRows);
    // Stability: column heads, then the rows of the frame shown.
    if (!stabilityFrame.isEmpty()) {
        // The heads stand on the line of the block's caption, 360 twips to the right of the left
        // edge of the values below them.
        if (land) {
            text(7380, 5490, "Transverse");
            text(10440, 5490, "Longitudinal");
        } else {
            text(6480, 6210, "Transverse");
            text(8820, 6210, "Longitudinal");
        }
        auto stabilityRows = [&](const auto &rows) {
            for (const StabilityLine &r : rows) {
                const QString label =
                    r.label && rep.Text.count(r.label) ? rep.T(r.label) : QString::fromLatin1(r.labelDesign);
                const int y = land ? r.ly : r.py;
                text(land ? 2970 : 3690, y, label);
                text(land ? 7020 : 6120, y, rep.T(r.transverse));
                text(land ? 10080 : 8460, y, rep.T(r.longitudinal));
            }
        };
        // Must test the frames in the same order as the choice of stabilityFrame, or the caption
        // and the rows would disagree.
        if (rep.Frame9Visible)
            stabilityRows(kInitialRows);
        else
            stabilityRows(kHeeledRows);
    }
    labelRows(kDisplacementRows);
    for (int i = 0; i < 4; ++i) {
        const TextRow &r = kCentreRows[i];
        text(land ? r.at.lx : r.at.px, land ? r.at.ly : r.at.py, join(r.parts));
    }
    labelRows(kWaterplaneRows);
    for (int i = 4; i < 8; ++i) {
        const TextRow &r = kCentreRows[i];
        text(land ? r.at.lx : r.at.px, land ? r.at.ly : r.at.py, join(r.parts));
    }
    labelRows(kWettedRows);
    for (int i = 8; i < 12; ++i) {
        const TextRow &r = kCentreRows[i];
        text(land ? r.at.lx : r.at.px, land ? r.at.ly : r.at.py, join(r.parts));
    }
    labelRows(kDimensionRows);

    // Critical points: a point without a name keeps its line empty.
    text(land ? 10440 : 8400, land ? 7470 : 9090, "Height");
    // Lines count from 1 but the controls from 0: in portrait n = 3 prints LblCritPt2 and
    // LblCritPtHt2 at 9090 + 1080 = 10170. The sixth line, at 11250 there and 9630 in landscape,
    // still lies inside the frame.
    for (int n = 1; n <= 6; ++n) {
        if (rep.CritPtName[size_t(n - 1)].trimmed().isEmpty()) continue;
        const int y = (land ? 7470 : 9090) + 360 * n;
        text(land ? 2970 : 3690, y, rep.T(QString("LblCritPt%1").arg(n - 1)));
        text(land ? 9990 : 8460, y, rep.T(QString("LblCritPtHt%1").arg(n - 1)));
    }
    return job.EndDoc();
}

// Copies the texts into a report that no longer needs the widgets, so printing works from one
// state of the window.
HydrostaticsReport CollectHydrostaticsReport(FormHost &form) {
    HydrostaticsReport r;
    const Hull &h = form.hull;
    // Only the Hydrostatics tab's own widgets are read: dialogs owned by the
    // window (Preferences, Units, ...) have frames and labels of the same
    // names.
    const QWidget *page = form.SSTab1->widget(TabHydrostatics);
    const auto *frame1 = page->findChild<QGroupBox *>("Frame1");
    r.FontName = frame1 ? frame1->font().family() : QApplication::font().family();
    r.FileTitle =
        QString::fromStdString(h.SettingsFileTitle.empty() ? h.OffsetFileTitle : h.SettingsFileTitle);
    r.Id = form.IDMsg ? form.IDMsg->text() : QString();
    // Frames, labels and edit fields go into one map by object name, so names must differ across
    // the three kinds: a later one would replace an earlier.
    for (QGroupBox *g : page->findChildren<QGroupBox *>())
        if (g->objectName().startsWith("Frame")) r.Text[g->objectName()] = g->title();
    for (QLabel *l : page->findChildren<QLabel *>())
        if (!l->objectName().isEmpty()) r.Text[l->objectName()] = l->text().trimmed();
    for (QLineEdit *e : page->findChildren<QLineEdit *>())
        if (!e->objectName().isEmpty()) r.Text[e->objectName()] = e->text();
    // The unit labels show the units of the hull.
    const QString L = QString::fromStdString(h.LengthUnit);
    // The lookup adds an empty entry for a label that was not found, so a missing label and a
    // blank one both get the hull's unit.
    for (const char *n : {"LblSinkUnits", "LblXCGUnits", "LblYCGUnits", "LblZCGUnits"})
        if (r.Text[n].isEmpty()) r.Text[n] = L;
    if (r.Text["LblDispUnits"].isEmpty()) r.Text["LblDispUnits"] = QString::fromStdString(h.WeightUnit);
    // isHidden asks whether the frame itself was hidden. isVisible would also be false while
    // another tab is in front, and the block would then be missing from the page.
    r.Frame9Visible = form.FrameInitial && !form.FrameInitial->isHidden();
    r.Frame10Visible = form.FrameHeeled && !form.FrameHeeled->isHidden();
    for (size_t i = 0; i < 6; ++i)
        r.CritPtName[i] = QString::fromStdString(h.CritPtName[i]);
    // The widths are matched by position, so the order light, medium, heavy matters.
    r.Pens = {form.prefs.LightLineWidth, form.prefs.MediumLineWidth, form.prefs.HeavyLineWidth};
    return r;
}

} // namespace flotan
