// The report verbs: hydrostatics of a station wireframe (WFFlotan), its
// balance with a weight (WFFlotanBalance), hydrostatics of a panel file
// (~UTPFlotan), the weight schedule (WeightSchedule), bevel angles
// (PrintBevels) and wireframe clearance (Tools.Clearance).
#include "language/command_context.h"
#include "language/command_interpreter.h"

#include "document/analysis_reports.h"
#include "document/atomic_file.h"
#include "document/regular_file.h"
#include "document/vzf_doc.h"

#include <kxkernel/kxkernel.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum VerbNumber {
    kVerbToolsClearance = 28,
    kVerbWFFlotan = 81,
    kVerbPrintBevels = 120,
    kVerbWeightSchedule = 207,
    kVerbWFFlotanBalance = 208,
    kVerbUTPFlotan = 209
};

// The line's words split as the report verbs read them (double quotes
// group blanks into a word); word 0 is the verb. CheckParameter counts the
// verb as word 1, so word i is checked as i + 1.
std::vector<std::string> SplitWords(const CommandContext &ctx) {
    SDAS fields{0, nullptr};
    int count = 0;
    const QByteArray line = ctx.line.toLocal8Bit();
    kx_DQParse(line.constData(), ' ', &count, &fields);
    std::vector<std::string> words;
    for (int i = 0; i < kx_GetSizeSDAS(&fields); ++i) {
        const char *w = kx_GetAtSDASPtr(&fields, i);
        words.emplace_back(w ? w : "");
    }
    kx_RedimSDAS(&fields, 0);
    return words;
}

const std::string &WordAt(const std::vector<std::string> &w, size_t i) {
    static const std::string empty;
    return i < w.size() ? w[i] : empty;
}

// A real word in the C notation; missing or "*" keeps the value. False for
// a word that is not a finite number.
bool ReadReal(const std::vector<std::string> &w, size_t i, double &value) {
    const std::string &s = WordAt(w, i);
    if (s.empty() || s == "*") return true;
    return ParseRealWord(s, value);
}

bool ReadInt(const std::vector<std::string> &w, size_t i, int &value) {
    const std::string &s = WordAt(w, i);
    if (s.empty() || s == "*") return true;
    return ParseIntWord(s, value);
}

QString Local(const std::string &s) { return QString::fromLocal8Bit(s.c_str()); }

// Report path of word 1 (".TXT" by default) beside the model or under the
// command path; the model's title when word 1 is missing and title is set.
QString ReportPath(CommandContext &ctx, const std::vector<std::string> &w, const QString &ext,
                   bool titleWhenMissing) {
    QString name = Local(WordAt(w, 1));
    if (name.isEmpty()) {
        if (!titleWhenMissing) return {};
        ctx.doc->GetTitleBase(name);
    }
    return ctx.interp->MakeCommandPath(ctx.doc->GetPathName(), name, ext);
}

std::vector<kx_OBJ> SelectionOf(CommandContext &ctx) {
    const HandleList *set = ctx.doc->GetCurrentSelectionSet();
    return set ? std::vector<kx_OBJ>(*set) : std::vector<kx_OBJ>();
}

// A file named by the user or the model is read only when it is a regular
// file; the open never waits on a FIFO.
FILE *OpenSource(const QString &path) { return OpenRegularStream(path); }

// The system's words for why a report could not be written.
QString Why(const AtomicStream &out) { return QStringLiteral(" (%1)").arg(out.errorString()); }

void AddText(CommandContext &ctx, const QString &text) { ctx.message += text; }

std::string ModelTitle(kx_MODEL model) {
    char buf[512] = {};
    kx_GetModelTitle(model, buf);
    return buf;
}

// Shows the wait cursor for the life of the value.
struct Busy {
    CVzfDoc *doc;
    explicit Busy(CVzfDoc *d) : doc(d) { doc->Host().Busy(true); }
    ~Busy() { doc->Host().Busy(false); }
};

// The station wireframe of a WireFrame: its own point file when that can
// serve unchanged, otherwise the WireFrame written as stations to
// "flotan_wf.3da" in the command folder (the message names it and its
// station ends). The offsets go to "flotan_wf.OFE" beside it.
struct StationWireframe {
    QString path;
    SDAI ends{0, nullptr};
    StationWireframe() = default;
    StationWireframe(const StationWireframe &) = delete;
    StationWireframe &operator=(const StationWireframe &) = delete;
    ~StationWireframe() { kx_RedimSDAI(&ends, 0); }

    // 0, or the error that stopped the station file (the message then says
    // what it was).
    int Prepare(CommandContext &ctx, kx_OBJ wireframe) {
        const char *source = kx_GetObjectStr(wireframe, 0);
        if (source && *source && QFileInfo(QString::fromLocal8Bit(source)).isFile() &&
            kx_Qualify3DAforOffsets(source, &ends) == 1) {
            path = QString::fromLocal8Bit(source);
            return 0;
        }
        kx_RedimSDAI(&ends, 0);
        const QString name = QStringLiteral("flotan_wf.3da");
        path = ctx.interp->CommandFilePath(name);
        AtomicStream out(path);
        FILE *f = out.open();
        if (!f) {
            AddText(ctx, QStringLiteral("\nCould not open file: %1").arg(path) + Why(out));
            return KX_ERR_OPEN_FILE;
        }
        int rc = kx_WFObjectToFlotanWF(wireframe, f, &ends);
        if (rc == 0 && !out.commit()) {
            AddText(ctx, QStringLiteral("\nCould not write file: %1").arg(path) + Why(out));
            return KX_ERR_DISK_WRITE;
        }
        if (rc != 0) {
            AddText(ctx, QStringLiteral("\n error %1").arg(rc));
            return rc;
        }
        ctx.message = QStringLiteral("File saved: ") + name + QStringLiteral("\n");
        for (int i = 0; i < ends.count; ++i)
            ctx.message += QStringLiteral(" %1").arg(ends.data[i]);
        return 0;
    }
    // The offsets of the stations; 0 or the converter's code.
    int WriteOffsets(CommandContext &ctx) {
        const QByteArray p = QFile::encodeName(path),
                         ofe =
                             QFile::encodeName(ctx.interp->CommandFilePath(QStringLiteral("flotan_wf.OFE")));
        return kx_FlotanWFtoOFE(p.constData(), &ends, ofe.constData());
    }
};

// Writes the hydrostatics report of the stations; adds the outcome to the
// message.
void WriteHydrostatics(CommandContext &ctx, StationWireframe &sw, const QString &reportPath,
                       const s_HydrostaticsInput &in) {
    FILE *source = OpenSource(sw.path);
    if (!source) {
        AddText(ctx, QStringLiteral("\nCould not open file: %1").arg(sw.path));
        return;
    }
    AtomicStream out(reportPath);
    FILE *report = out.open();
    if (!report) {
        std::fclose(source);
        AddText(ctx, QStringLiteral("\nCould not open file: %1").arg(reportPath) + Why(out));
        return;
    }
    const std::string title = ModelTitle(ctx.model);
    int rc = kx_Hydrostatics(title.c_str(), report, source, &sw.ends, &in, ctx.model);
    std::fclose(source);
    if (rc == 0 && !out.commit()) {
        AddText(ctx, QStringLiteral("\nCould not write file: %1").arg(reportPath) + Why(out));
        return;
    }
    if (rc != 0) {
        AddText(ctx, QStringLiteral("\n error %1").arg(rc));
        return;
    }
    ctx.message = QStringLiteral("File saved: ") + reportPath;
}

// WFFlotan takes a specific weight (weight per cubic length unit in the
// model's units: 1025 for sea water in metres and kilograms), and
// WFFlotanBalance a specific gravity (1.025 for sea water). Where the model's
// units put water far from 1, a value that is a plausible specific gravity
// but no plausible weight, or the reverse, was plainly given in the other
// quantity: the message says so (the calculation runs as asked).
bool PlausibleGravity(double g) { return g >= 0.5 && g <= 2.0; }

QString WeightInOtherUnit(kx_MODEL model, double specificWeight) {
    const double water = kx_SpecificWeight(kx_GetModelUnits(model), 1.0);
    if (PlausibleGravity(water) || !PlausibleGravity(specificWeight) ||
        PlausibleGravity(specificWeight / water))
        return {};
    return QStringLiteral(
               "\nSpWt %1 is a specific gravity, not a weight per unit volume: sea water weighs %2 here.")
        .arg(specificWeight, 0, 'g', 6)
        .arg(kx_SpecificWeight(kx_GetModelUnits(model), 1.025), 0, 'g', 6);
}

QString GravityInOtherUnit(kx_MODEL model, double gravity) {
    const double water = kx_SpecificWeight(kx_GetModelUnits(model), 1.0);
    if (PlausibleGravity(water) || PlausibleGravity(gravity) || !PlausibleGravity(gravity / water)) return {};
    return QStringLiteral(
               "\nSpGr %1 is a weight per unit volume, not a specific gravity: sea water is 1.025.")
        .arg(gravity, 0, 'g', 6);
}

s_HydrostaticsInput SeaWaterInput(kx_MODEL model) {
    s_HydrostaticsInput in{};
    in.specificWeight = float(kx_SpecificWeight(kx_GetModelUnits(model), 1.025));
    return in;
}

void WFFlotan(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const std::vector<kx_OBJ> sel = SelectionOf(ctx);
    if (sel.size() != 1 || kx_GetObjectType(sel[0]) != KX_TYPE_WIREFRAME) {
        // Nothing is shown; a script's report gives the line as failed.
        ctx.interp->FailLine(
            QStringLiteral("WFFlotan needs exactly 1 WireFrame selected; nothing was done."));
        return;
    }
    const std::vector<std::string> w = SplitWords(ctx);
    s_HydrostaticsInput in = SeaWaterInput(ctx.model);
    float *fields[5] = {&in.specificWeight, &in.zcg, &in.sink, &in.trim, &in.heel};
    for (int i = 0; i < 5; ++i) {
        double v = *fields[i];
        if (!ctx.interp->CheckParameter(ReadReal(w, size_t(i + 2), v), i + 3, ctx)) return;
        *fields[i] = float(v);
    }
    Busy busy(ctx.doc);
    StationWireframe sw;
    if (sw.Prepare(ctx, sel[0]) != 0) {
        // Prepare said what stopped it.
    } else if (const int rc2 = sw.WriteOffsets(ctx)) {
        AddText(ctx, QStringLiteral("\n error %1").arg(rc2));
    } else if (!WordAt(w, 1).empty()) {
        WriteHydrostatics(ctx, sw, ReportPath(ctx, w, QStringLiteral(".TXT"), false), in);
    }
    AddText(ctx, WeightInOtherUnit(ctx.model, in.specificWeight));
    ctx.interp->ReportMessage(ctx);
}

void WFFlotanBalance(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const std::vector<kx_OBJ> sel = SelectionOf(ctx);
    if (sel.size() != 2 || kx_GetObjectType(sel[0]) != KX_TYPE_WIREFRAME ||
        kx_GetObjectClass(sel[1]) != KX_CLASS_POINT) {
        AddText(ctx, QStringLiteral("\nRequires 1 WireFrame and 1 point selected."));
        ctx.interp->ReportMessage(ctx);
        return;
    }
    const double weight = kx_GetObjectUnitWt(sel[1]);
    if (!(weight > 0)) {
        AddText(ctx, QStringLiteral("\nSelected point must have positive weight."));
        ctx.interp->ReportMessage(ctx);
        return;
    }
    const std::vector<std::string> w = SplitWords(ctx);
    double gravity = 1.025, state[3] = {0, 0, 0}, extra[3] = {0, 0, 0};
    int freeBits = 1;
    bool ok = ctx.interp->CheckParameter(ReadReal(w, 2, gravity), 3, ctx) &&
              ctx.interp->CheckParameter(ReadInt(w, 3, freeBits), 4, ctx);
    for (int i = 0; ok && i < 3; ++i)
        ok = ctx.interp->CheckParameter(ReadReal(w, size_t(4 + i), state[i]), 5 + i, ctx);
    for (int i = 0; ok && i < 3; ++i)
        ok = ctx.interp->CheckParameter(ReadReal(w, size_t(7 + i), extra[i]), 8 + i, ctx);
    if (!ok) return;

    Busy busy(ctx.doc);
    StationWireframe sw;
    if (sw.Prepare(ctx, sel[0]) != 0) {
        ctx.interp->ReportMessage(ctx);
        return;
    }
    if (WordAt(w, 1).empty()) {
        ctx.interp->ReportMessage(ctx);
        return;
    }
    s_HydrostaticsInput in{};
    const double specificWeight = kx_SpecificWeight(kx_GetModelUnits(ctx.model), gravity);
    in.specificWeight = float(specificWeight);
    double p[3] = {0, 0, 0};
    if (!kx_EvalPoint(sel[1], p)) {
        AddText(ctx, QStringLiteral("\n error %1").arg(KX_ERR_SUPPORT_IN_ERROR));
        ctx.interp->ReportMessage(ctx);
        return;
    }
    const double loads[4] = {weight, weight * p[0], weight * p[1], weight * p[2]};
    const int freeFlags[3] = {(freeBits & 1) != 0, (freeBits & 2) != 0, (freeBits & 4) != 0};
    FILE *source = OpenSource(sw.path);
    if (!source) {
        AddText(ctx, QStringLiteral("\nCould not open file: %1").arg(sw.path));
        ctx.interp->ReportMessage(ctx);
        return;
    }
    double residual[3] = {0, 0, 0};
    const int rc =
        kx_FlotanBalance(source, &sw.ends, specificWeight, loads, extra, freeFlags, state, residual);
    std::fclose(source);
    if (rc != 0) {
        AddText(ctx, QStringLiteral("\n error %1").arg(rc));
        if (rc == 1) AddText(ctx, QStringLiteral("\nFailed to converge."));
    } else {
        in.zcg = float(p[2]);
        in.sink = float(state[0]);
        in.trim = float(state[1]);
        in.heel = float(state[2]);
        WriteHydrostatics(ctx, sw, ReportPath(ctx, w, QStringLiteral(".TXT"), false), in);
    }
    AddText(ctx, GravityInOtherUnit(ctx.model, gravity));
    ctx.interp->ReportMessage(ctx);
}

void UTPFlotan(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const std::vector<kx_OBJ> sel = SelectionOf(ctx);
    if (sel.size() != 1 || kx_GetObjectClass(sel[0]) != KX_CLASS_FRAME) {
        AddText(ctx, QStringLiteral("\nRequires 1 Frame to be selected."));
        ctx.interp->ReportMessage(ctx);
        return;
    }
    const std::vector<std::string> w = SplitWords(ctx);
    if (WordAt(w, 1).empty()) {
        ctx.interp->FailLine(QStringLiteral("UTPFlotan needs the name of a panel file; nothing was done."));
        ctx.interp->ReportMessage(ctx);
        return;
    }
    double origin[3] = {0, 0, 0}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (!kx_EvalFrame(sel[0], origin, &axes[0][0])) {
        AddText(ctx, QStringLiteral("\n error %1").arg(KX_ERR_SUPPORT_IN_ERROR));
        ctx.interp->ReportMessage(ctx);
        return;
    }
    double gravity = 1.025, zcg = 0;
    if (!ctx.interp->CheckParameter(ReadReal(w, 2, gravity), 3, ctx) ||
        !ctx.interp->CheckParameter(ReadReal(w, 3, zcg), 4, ctx))
        return;
    Busy busy(ctx.doc);
    const QString path = ReportPath(ctx, w, QStringLiteral(".UTP"), false);
    const double specificWeight = kx_SpecificWeight(kx_GetModelUnits(ctx.model), gravity);
    s_HydrostaticsResult r{};
    const QByteArray p = QFile::encodeName(path);
    const int rc = QFileInfo(path).isFile()
                       ? kx_UTPFlotanCalc(p.constData(), origin, axes, specificWeight, zcg, 0.0, &r)
                       : 1;
    if (rc == 1) {
        AddText(ctx, QStringLiteral("\nCould not open file: %1").arg(path));
    } else if (rc == 0) {
        AddText(ctx, QString::asprintf("\nVolume: %.3f\n", r.slot[KX_HYD_VOLUME]));
        if (r.slot[KX_HYD_VOLUME] != 0)
            AddText(ctx, QString::asprintf("Centroid: %.3f %.3f %.3f\n", r.slot[KX_HYD_LCB],
                                           r.slot[KX_HYD_TCB], r.slot[KX_HYD_VCB]));
    } else if (rc == 3) {
        // A short line or a panel naming a node outside its block.
        AddText(ctx, QStringLiteral("\nThe panel file is not valid: %1").arg(path));
    }
    ctx.interp->ReportMessage(ctx);
}

void WeightSchedule(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const std::vector<std::string> w = SplitWords(ctx);
    const QString path = ReportPath(ctx, w, QStringLiteral(".TXT"), true);
    const QByteArray modelPath = ctx.doc->GetPathName().toLocal8Bit();
    // A kind that is not a number refuses the line (no kind is guessed).
    const int kind = w.size() > 2 ? IntWord(w[2]) : 4;
    SDAH objects{0, nullptr};
    SDAI layers{0, nullptr};
    int mode = 0;
    void *list = nullptr;
    switch (kind) {
    case 0: {
        HandleList sel;
        ctx.doc->GetSelectionArray(sel, 1, 1);
        for (kx_OBJ o : sel)
            kx_AppendToSDAH(&objects, o);
        mode = 1;
        list = &objects;
        break;
    }
    case 1:
        kx_AppendToSDAI(&layers, ctx.doc->CurrentLayer());
        mode = 2;
        list = &layers;
        break;
    case 2:
        for (int layer = 0; layer < 256; ++layer)
            if (kx_GetLayerState(ctx.model, layer)) kx_AppendToSDAI(&layers, layer);
        mode = 2;
        list = &layers;
        break;
    case 3:
        // The layers after the kind, separated by blanks or commas as the
        // usage shows ("3 1,3"); every piece must be a number.
        for (size_t i = 3; i < w.size(); ++i)
            for (const QString &piece : QString::fromStdString(w[i]).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const int layer = IntWord(piece.toStdString());
                if (layer >= 0 && layer <= 255) kx_AppendToSDAI(&layers, layer);
            }
        mode = 2;
        list = &layers;
        break;
    default:
        break;
    }
    AtomicStream out(path);
    FILE *report = out.open();
    if (!report) {
        AddText(ctx, QStringLiteral("\n\nCould not open file: %1").arg(path) + Why(out));
    } else {
        FILE *scratch = std::tmpfile();
        float total = 0, moments[3] = {0, 0, 0};
        int rc = scratch ? kx_WeightSchedule(ctx.model, modelPath.constData(), mode, list, report, scratch, 1,
                                             &total, moments)
                         : KX_ERR_DISK_WRITE;
        if (scratch) std::fclose(scratch);
        if (rc == 0 && !out.commit()) rc = KX_ERR_DISK_WRITE;
        if (rc == 0) {
            // Like the Tools menu's schedule, the run's totals become the
            // document's centre-of-gravity data (Model.CGData).
            AnalysisState &st = AnalysisStateOf(ctx.doc);
            st.cg[0] = total;
            for (int i = 0; i < 3; ++i)
                st.cg[i + 1] = moments[i];
            AddText(ctx, QStringLiteral("\n\nFile saved: %1").arg(path));
        } else {
            AddText(ctx, QStringLiteral("\n\nCould not write file: %1").arg(path) +
                             (rc == KX_ERR_DISK_WRITE ? Why(out) : QString()));
        }
    }
    kx_RedimSDAH(&objects, 0);
    kx_RedimSDAI(&layers, 0);
    ctx.interp->ReportMessage(ctx);
}

void PrintBevels(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const std::vector<kx_OBJ> sel = SelectionOf(ctx);
    const int cls = sel.empty() ? -1 : kx_GetObjectClass(sel[0]);
    if (ctx.selectionAtEntry <= 1 || sel.size() <= 1 ||
        (cls != KX_CLASS_SURFACE && cls != KX_CLASS_TRIMESH)) {
        ctx.message = QStringLiteral("Need a surface and 1 or\n more XContours selected.");
        ctx.interp->ReportMessage(ctx);
        return;
    }
    const std::vector<std::string> w = SplitWords(ctx);
    const QString path = ReportPath(ctx, w, QStringLiteral(".TXT"), true);
    double ds = 1.0;
    if (!ctx.interp->CheckParameter(ReadReal(w, 2, ds), 3, ctx)) return;
    AtomicStream out(path);
    FILE *f = out.open();
    if (!f) {
        ctx.message = QStringLiteral("Could not open file %1").arg(path) + Why(out);
        ctx.interp->ReportMessage(ctx);
        return;
    }
    SDAH contours{0, nullptr};
    for (size_t i = 1; i < sel.size(); ++i)
        kx_AppendToSDAH(&contours, sel[i]);
    {
        Busy busy(ctx.doc);
        const int pages = kx_PrintBevels(sel[0], &contours, ds, f);
        // Nothing to write still leaves the named file, empty, so that no
        // earlier report under that name passes for this one.
        if (!out.commit())
            ctx.message = QStringLiteral("Could not write file %1").arg(path) + Why(out);
        else if (pages > 0)
            ctx.message = QStringLiteral("File saved: %1\n%2 pages").arg(path).arg(pages);
        else
            ctx.message = QStringLiteral("No file saved. (Would be empty.)");
    }
    kx_RedimSDAH(&contours, 0);
    ctx.interp->ReportMessage(ctx);
}

void ToolsClearance(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    QString path;
    const QString word = QString::fromStdString(ctx.Word(1));
    if (word.isEmpty()) {
        path = ctx.interp->CommandFilePath(QStringLiteral("%WFCLEAR.TXT"));
    } else {
        const QString commandPath = ctx.interp->CommandPath();
        path = commandPath.isEmpty() ? word : QDir(commandPath).filePath(word);
        path = WithDefaultExtension(path, QStringLiteral(".TXT"));
    }
    Busy busy(ctx.doc);
    ctx.doc->SetCurrentSelectionSet(0);
    const std::vector<kx_OBJ> sel = SelectionOf(ctx);
    if (sel.size() != 2) {
        ctx.interp->FailLine(
            QStringLiteral("Tools.Clearance needs exactly 2 selected objects, a WireFrame and a "
                           "point, curve, surface or plane; %1 are selected.")
                .arg(sel.size()));
        ctx.interp->ReportMessage(ctx);
        return;
    }
    const bool secondIsWire = kx_GetObjectType(sel[1]) == KX_TYPE_WIREFRAME;
    kx_OBJ wire = secondIsWire ? sel[1] : sel[0];
    kx_OBJ other = secondIsWire ? sel[0] : sel[1];
    const int cls = kx_GetObjectClass(other);
    const bool classOk =
        cls == KX_CLASS_POINT || cls == KX_CLASS_CURVE || cls == KX_CLASS_SURFACE || cls == KX_CLASS_PLANE;
    if (!classOk || kx_GetObjectType(wire) != KX_TYPE_WIREFRAME) {
        ctx.message = QStringLiteral("The selected objects don't\nqualify by class for clearance");
        ctx.interp->ReportMessage(ctx);
        return;
    }
    AtomicStream out(path);
    FILE *f = out.open();
    if (!f) {
        ctx.message = QStringLiteral("Could not open file %1").arg(path) + Why(out);
    } else {
        // A stopped listing is no report: the file named is left as it was.
        if (kx_WireFrameClearance(ctx.model, wire, other, f) < 0)
            ctx.message =
                QStringLiteral("The clearance listing was stopped before it finished; %1 was not written.")
                    .arg(path);
        else
            ctx.message = out.commit() ? QStringLiteral("File saved: %1").arg(path)
                                       : QStringLiteral("Could not write file %1").arg(path) + Why(out);
    }
    ctx.interp->ReportMessage(ctx);
}

const VerbHandlerRow kRows[] = {
    {kVerbToolsClearance, ToolsClearance},   {kVerbWFFlotan, WFFlotan},
    {kVerbPrintBevels, PrintBevels},         {kVerbWeightSchedule, WeightSchedule},
    {kVerbWFFlotanBalance, WFFlotanBalance}, {kVerbUTPFlotan, UTPFlotan},
};

} // namespace

std::span<const VerbHandlerRow> ReportVerbs() { return kRows; }
