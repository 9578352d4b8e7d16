// Check and count verbs: panel and cell counts, interpolation error,
// coordination of subdivisions, breakpoints, the clipping of a WireFrame by
// a box, the porcupine and curvature-kind display settings, the leak check
// and repair of binary STL files and the text dump of a ruling file.
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/verb_support_b_common.h"
#include "language/verb_support_c_common.h"

#include "views/curvature_view.h"
#include "views/wire_view.h"

#include <kxkernel/kxkernel.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace verbsb;

namespace {

// CountPanels (75).
void CountPanels(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    Handles list(Selected(ctx, true, true));
    int objects = 0, images = 0;
    // The kernel's count is the panels of one image, so the total shown is the product: 120 panels
    // and 2 images give 240. Patches and images are written to the two output arguments. A plural
    // ending is added only above 1, so 0 and 1 both print the bare noun.
    const int panels = kx_CountPanels(ctx.model, &list.a, &objects, &images);
    ctx.message.Format("%d patch%s\n %d panels x %d image%s\n%d total", objects, objects > 1 ? "es" : "", panels,
                       images, images > 1 ? "s" : "", panels * images);
    ReportAnswer(ctx);
}

// CountCells (163).
void CountCells(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    Handles list(Selected(ctx, true, false));
    int objects = 0, images = 0;
    // Same scheme as CountPanels: the count returned is for one image and the total is cells times
    // images, so 500 cells with 2 images print 1000 total.
    const int cells = kx_CountCells(ctx.model, &list.a, &objects, &images);
    ctx.message.Format("%d block%s\n %d cells x %d images\n%d total", objects, objects > 1 ? "s" : "", cells, images,
                       cells * images);
    ReportAnswer(ctx);
}

// Gives a script's line as failed with why (a selection the verb cannot
// use, a file it could not read or write); the message is reported as it is.
void FailWith(CommandContext &ctx, const QString &why)
{
    // Without an interpreter there is no script line to fail and nothing happens. ctx.message is
    // not touched, so callers add the visible text themselves and still call Report. Trimming lets
    // a caller pass on text that begins or ends with line breaks.
    if (ctx.interp)
        ctx.interp->FailLine(why.trimmed());
}

// InterpError (91).
void InterpError(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    // The selection must hold exactly one object before GetSelectedObject(0) is used. The shown
    // text starts with blank lines for the message layout, while the script's text is the same
    // sentence on one line.
    if (ctx.selectionAtEntry != 1) {
        Add(ctx, QStringLiteral("\n\nCommand requires 1 curve, snake or surface\nin selection set."));
        FailWith(ctx, QStringLiteral("Command requires 1 curve, snake or surface in selection set."));
        return Report(ctx);
    }
    // Kind 1 is the linear interpolation and 2 the Hermite one. A missing word gives 1 and a value
    // outside the range is pulled to the nearer end, so 0 becomes 1 and 7 becomes 2.
    const int kind = std::clamp(Int(ctx, 1, 1), 1, 2);
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    const int cls = kx_GetObjectClass(o);
    if (cls != KX_CLASS_CURVE && cls != KX_CLASS_SURFACE) {
        Add(ctx, QStringLiteral("\n\nCommand operates only on curve, snake or surface."));
        FailWith(ctx, QStringLiteral("Command operates only on curve, snake or surface."));
        return Report(ctx);
    }
    // record[0] receives the worst error and the other two places say where it occurs: u and v for
    // a surface, t in record[1] alone for a curve or snake.
    double rms = 0.0, record[3] = {0.0, 0.0, 0.0};
    if (!kx_InterpError(o, kind, &rms, record)) {
        FailWith(ctx, TypeName(o) + QStringLiteral(": the interpolation error could not be measured."));
        return Report(ctx);
    }
    // An error of exactly 0 has no logarithm, so 0 stands in for it. An rms of 0.001 prints as log
    // -3.00. A printed log of 0.00 can therefore mean an error of 1 as well as no error, and the
    // value beside it tells which.
    const double rmsLog = rms > 0.0 ? std::log10(rms) : 0.0;
    const double worstLog = record[0] > 0.0 ? std::log10(record[0]) : 0.0;
    ctx.message.Format("Interpolation errors (%s)\nfor %s\nrms:   %5.4f  (log:  %5.2f)\nworst: %5.4f  (log:  %5.2f)\n",
                       kind == 1 ? "linear" : "Hermite", TypeNameBytes(o).constData(), rms, rmsLog, record[0],
                       worstLog);
    if (cls == KX_CLASS_SURFACE) {
        int ud = 0, us = 0, vd = 0, vs = 0, fifth = 0;
        // The counts arrive as divisions and subdivisions for each direction, and their product is
        // what is shown: 8 divisions of 4 subdivisions in u print as 32. The fifth value is taken
        // only because the call returns it.
        kx_SurfDivn(o, 1, &ud, &us, &vd, &vs, &fifth);
        AddF(ctx, "at u = %5.3f, v = %5.3f\nsubdivisions: %dx%d", record[1], record[2], ud * us, vd * vs);
    } else {
        int count = 0;
        kx_CurvDivn(o, 1, &count);
        AddF(ctx, "at t = %5.3f\nsubdivisions: %d", record[1], count);
    }
    Report(ctx);
}

// The first ten breaks of a list, then the "more" line.
template <typename Get>
void AddBreaks(CommandContext &ctx, int n, Get get)
{
    // Breaks are numbered from 1. A null answer is passed over but its number is still used up, so
    // the numbers shown match the kernel's. With n = 12, breaks 1 to 10 are listed and the closing
    // line says 12 total. The getter is a parameter so that graph, curve and snake breaks share
    // this loop.
    for (int i = 1; i <= std::min(n, 10); ++i)
        if (const s_Break *b = get(i))
            AddF(ctx, "%2d. %2d  %8.6f\n", i, b->order, b->t);
    if (n > 10)
        AddF(ctx, " -- more -- (%d total)\n", n);
}

// Breakpoints (132).
void Breakpoints(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry != 1) {
        Add(ctx, QStringLiteral("\n\nCommand requires exactly one object in selection set."));
        FailWith(ctx, QStringLiteral("Command requires exactly one object in selection set."));
        return Report(ctx);
    }
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    const QString path = FixedFile(ctx, QStringLiteral("%brkpts.txt"));
    const QByteArray p = PathBytes(path);
    // The table must be valid before breaks are counted or printed. An object in error ends the
    // verb here, before any file is written.
    if (!kx_ForceValidTable(o)) {
        Add(ctx, TypeName(o) + QStringLiteral(" is in error."));
        return Report(ctx);
    }
    // Each branch writes the file first and keeps its result in rc, but calls this last, so that
    // the line about the file follows the listed breaks. An rc of 0 means the file was written.
    auto saved = [&](int rc) {
        if (rc == 0)
            Add(ctx, QStringLiteral("File saved: ") + path + QLatin1Char('\n'));
        else
            Add(ctx, QStringLiteral("File could not be written: ") + path + QLatin1Char('\n'));
    };
    const int cls = kx_GetObjectClass(o);
    if (cls == KX_CLASS_GRAPH) {
        const int n = kx_NumGraphBreaks(o, -1);
        ctx.message = TypeName(o) + QLatin1Char('\n');
        // Without breaks the print call is skipped, so no file is written and no line about a file
        // is added. The curve branch follows the same rule.
        if (n == 0) {
            Add(ctx, QStringLiteral("has no recognized breakpoints."));
        } else {
            const int rc = kx_PrintBreakpoints(o, p.constData());
            Add(ctx, QStringLiteral("Graph breaks:\n"));
            AddBreaks(ctx, n, [o](int i) { return kx_GetGraphBreak(o, -1, i); });
            saved(rc);
        }
    } else if (cls == KX_CLASS_CURVE) {
        // A snake is a curve with subclass 'n' and has two lists: its breaks as a curve and its
        // own. The empty answer needs both to be zero, so a snake with 0 curve breaks and 2 snake
        // breaks still writes the file and shows the curve heading with nothing under it.
        const bool snake = kx_GetObjectSubClass(o) == 'n';
        const int nc = kx_NumCurveBreaks(o, -1);
        const int ns = snake ? kx_NumSnakeBreaks(o, -1) : 0;
        ctx.message = TypeName(o) + QLatin1Char('\n');
        if (nc + ns == 0) {
            Add(ctx, QStringLiteral("has no recognized breakpoints."));
        } else {
            const int rc = kx_PrintBreakpoints(o, p.constData());
            Add(ctx, QStringLiteral("Curve breaks:\n"));
            AddBreaks(ctx, nc, [o](int i) { return kx_GetCurveBreak(o, -1, i); });
            if (snake) {
                Add(ctx, QStringLiteral("Snake breaks:\n"));
                AddBreaks(ctx, ns, [o](int i) { return kx_GetSnakeBreak(o, -1, i); });
            }
            saved(rc);
        }
    } else if (cls == KX_CLASS_SURFACE) {
        // Unlike the other classes, a surface gets its file even when it has no breaks, and both
        // headings are shown. Direction 1 is u and 2 is v. Each direction lists at most five
        // breaks, so with 7 in u the first five are followed by the "more" line.
        const int rc = kx_PrintBreaklines(o, p.constData());
        ctx.message = TypeName(o) + QLatin1Char('\n');
        for (int dir = 1; dir <= 2; ++dir) {
            const int n = kx_NumSurfBreaks(o, dir, -1);
            Add(ctx, dir == 1 ? QStringLiteral("uBreaks:\n") : QStringLiteral("vBreaks:\n"));
            for (int i = 1; i <= std::min(n, 5); ++i)
                if (const s_BreakLine *b = kx_GetSurfBreak(o, dir, -1, i))
                    AddF(ctx, "%2d  %2d  %8.6f\n", i, b->order, b->t);
            if (n > 5)
                Add(ctx, QStringLiteral("    --more--\n"));
        }
        saved(rc);
    } else {
        Add(ctx, QStringLiteral("\n\nSelected object must be a curve, snake or surface."));
        FailWith(ctx, QStringLiteral("Selected object must be a curve, snake or surface."));
    }
    Report(ctx);
}

// CheckSTL (161): needs no model.
void CheckSTL(CommandContext &ctx)
{
    if (ctx.n < 2)
        return;
    // The file name comes from a second split of the line, not from ctx.Word, so the number of
    // words is tested again before w[1] is used.
    const std::vector<std::string> w = SecondSplit(ctx);
    if (w.size() < 2)
        return;
    const QString path = CommandPath(ctx, QString(), w[1], QStringLiteral(".STL"));
    // Binary mode keeps the bytes as they are on platforms that translate line ends in text mode.
    // The file is closed as soon as the kernel has read it, before anything is reported.
    CFile file(path, "rb");
    if (!file) {
        Add(ctx, QStringLiteral("Could not open input file: ") + path);
        FailWith(ctx, QStringLiteral("Could not open input file: ") + path);
        return Report(ctx);
    }
    double volumes[3] = {0.0, 0.0, 0.0}, area = 0.0;
    const double leak = kx_CheckSTL(file.Get(), volumes, &area);
    file.Close();
    // The kernel answers exactly -1 for a file that is not binary STL. It is a marker and not a
    // measured leak, so the exact comparison is right and the volumes and area are not shown in
    // that case.
    if (leak == -1.0) {
        Add(ctx, QStringLiteral("\nInput file: ") + path + QStringLiteral("\nis not a binary STL file."));
        FailWith(ctx, QStringLiteral("Input file: ") + path + QStringLiteral(" is not a binary STL file."));
    } else {
        Add(ctx, QStringLiteral("\n"));
        const char axes[3] = {'X', 'Y', 'Z'};
        for (int i = 0; i < 3; ++i)
            AddF(ctx, "Vol%c %7.3f\n", axes[i], volumes[i]);
        AddF(ctx, "Area %7.3f\n", area);
        AddF(ctx, "leak = %10.3e\n", leak);
    }
    Report(ctx);
}

// ~RepairSTL (162): needs no model. The output is written beside its
// target and renamed into place; an output naming the input is refused.
void RepairSTL(CommandContext &ctx)
{
    if (ctx.n < 3)
        return;
    const std::vector<std::string> w = SecondSplit(ctx);
    if (w.size() < 3)
        return;
    const QString in = CommandPath(ctx, QString(), w[1], QStringLiteral(".STL"));
    const QString out = CommandPath(ctx, QString(), w[2], QStringLiteral(".STL"));
    {
        // The input is opened once beforehand so that a missing input is named as such: after this
        // test, an open error from the repair is reported against the output. The inner block ends
        // the probe's life before the kernel opens the same file by name.
        CFile probe(in, "rb");
        if (!probe) {
            Add(ctx, QStringLiteral("\nCould not open input file: ") + in);
            FailWith(ctx, QStringLiteral("Could not open input file: ") + in);
            return Report(ctx);
        }
    }
    int total = 0, repaired = 0;
    // Both paths go to the kernel as names because it opens, writes and renames the files itself.
    // The two counts are shown only when it answers 0.
    const int rc = kx_RepairSTLFile(PathBytes(in).constData(), PathBytes(out).constData(), &total, &repaired);
    if (rc == KX_ERR_OPEN_FILE) {
        Add(ctx, QStringLiteral("\nCould not open output file: ") + out);
    } else if (rc == KX_ERR_DISK_WRITE) {
        Add(ctx, QStringLiteral("\nCould not write output file: ") + out);
    } else if (rc != 0) {
        AddF(ctx, "\nThe file could not be repaired (error %d): ", kx_GetErrorNumber(rc));
        Add(ctx, in);
    } else {
        Add(ctx, QStringLiteral("\nFile saved: ") + out + QLatin1Char('\n'));
        AddF(ctx, "%d total vertices\n%d vertices repaired\n", total, repaired);
    }
    // Every failure text above starts with a line break, so section 0 is empty and taking the text
    // from section 1 drops just that break: "\nCould not write output file: a.STL" fails the line
    // as "Could not write output file: a.STL". A new failure text needs the same leading break.
    if (rc != 0)
        FailWith(ctx, ctx.message.Text().section(QLatin1Char('\n'), 1));
    Report(ctx);
}

// DivCoord (98): the objects whose subdivision counts do not fit those of
// the objects they are built on, listed in the message (the first ten) and
// in a report file (all).
void DivCoord(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const QString path = Has(ctx, 1) ? NamedFile(ctx, ctx.Word(1), QStringLiteral(".TXT"))
                                     : FixedFile(ctx, QStringLiteral("DivCoord.txt"));
    BusyScope busy(ctx.doc->Host());
    // Set 0 is made current before its size is read, because GetSelectedObject and the size both
    // refer to the current set.
    ctx.doc->SetCurrentSelectionSet(0);
    std::vector<kx_OBJ> objects;
    std::vector<int> codes;
    const int selected = ctx.doc->GetCurrentSelectionSetSize();
    if (selected > 0) {
        for (int i = 0; i < selected; ++i) {
            kx_OBJ o = ctx.doc->GetSelectedObject(i);
            // A null object gets code -1 and is passed over like one without faults, since only
            // codes above 0 are listed. Checking each object by itself limits the report to the
            // selection.
            const int code = o ? kx_ObjectDivnFaults(o) : -1;
            if (code > 0) {
                objects.push_back(o);
                codes.push_back(code);
            }
        }
    } else {
        Handles found;
        Ints foundCodes;
        // With nothing selected the whole model is checked. The kernel returns two parallel lists,
        // objects and codes, and the loop stops at the shorter one so that no object is paired
        // with a missing code.
        kx_DivnFaults(ctx.model, &found.a, &foundCodes.a);
        for (int i = 0; i < found.Size() && i < foundCodes.Size(); ++i) {
            objects.push_back(found.At(i));
            codes.push_back(foundCodes.At(i));
        }
    }
    ctx.message = QString();
    // With no faults nothing is written, and a report file from an earlier run stays as it is. The
    // message says so. The busy state is ended before the message is reported, as on the normal
    // way out.
    if (objects.empty()) {
        ctx.message = QStringLiteral("All divisions are coordinated.\nFile was not written.");
        busy.restore();
        Report(ctx);
        return;
    }
    // The report is made whole in memory and put in place at the end, so
    // that a failed write leaves no half file.
    verbc::MemoryOutput out;
    const int n = static_cast<int>(objects.size());
    for (int i = 0; i < n; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%-30s %d\n", TypeNameBytes(objects[size_t(i)]).constData(),
                      codes[size_t(i)]);
        // A missing memory stream only leaves out the file's rows. The first ten objects still
        // reach the message, and the failure is reported after the list.
        if (out.Stream())
            std::fputs(line, out.Stream());
        if (i < 10)
            Add(ctx, QString::fromLatin1(line));
    }
    if (n > 10)
        AddF(ctx, " -- %d more --", n - 10);
    busy.restore();
    // The verb reports twice: first the list of objects, then, with the message replaced, what
    // became of the file. The list is thus shown even when the file cannot be put in place.
    Report(ctx);
    if (out.Stream() && out.Commit(path))
        ctx.message = QStringLiteral("File saved: ") + path;
    else {
        ctx.message = QStringLiteral("File could not be opened:\n") + path;
        FailWith(ctx, QStringLiteral("File could not be opened: ") + path);
    }
    Report(ctx);
}

// ClipWireframe (154): the wires of a WireFrame, clipped to an optional
// BlockSolid, written as a point file.
void ClipWireframe(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry < 1 || ctx.n < 2)
        return;
    const std::vector<std::string> w = SecondSplit(ctx);
    kx_OBJ wireframe = ctx.doc->GetSelectedObject(0);
    if (!wireframe || kx_GetObjectType(wireframe) != KX_TYPE_WIREFRAME)
        return;
    const QString sibling = ModelSibling(ctx, QStringLiteral(".3DA"));
    const QString path = w.size() >= 2 ? CommandPath(ctx, sibling, w[1], QStringLiteral(".3DA")) : sibling;
    const int selector = w.size() >= 3 ? IntWord(w[2]) : 0;
    const double tol = w.size() >= 4 ? RealWord(w[3]) : kx_TINY;
    const int sort = w.size() >= 5 ? IntWord(w[4]) : 0;
    kx_OBJ box = nullptr;
    // The second object counts as the box only when it is a BlockSolid. With any other type box
    // stays null and the wires are extracted without a box.
    if (ctx.selectionAtEntry >= 2) {
        kx_OBJ second = ctx.doc->GetSelectedObject(1);
        if (second && kx_GetObjectType(second) == KX_TYPE_BLOCKSOLID)
            box = second;
    }
    // Result 0 is a saved file and 1 a first object of the wrong type. Result 3 leaves the message
    // as it was, and the remaining results are reported as a failed write.
    switch (kx_ExtractWireframe(wireframe, PathBytes(path).constData(), box, selector, sort, tol)) {
    case 0:
        ctx.message = QStringLiteral("File saved: ") + path;
        break;
    case 1:
        ctx.message = QStringLiteral("1st selected object is not a Wireframe.");
        break;
    case 3:
        break;
    default:
        // The file could not be written: never reported as saved.
        ctx.message = QStringLiteral("Could not write file: ") + path;
        break;
    }
    Report(ctx);
}

// Porcupine (36): the scale and quill count of the curvature porcupines
// that the wire views of the model draw.
void Porcupine(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const double scale = Real(ctx, 1, 1.0);
    int quills = Int(ctx, 2, 100);
    // The quill count has a floor of 50 and no upper limit here: 20 becomes 50, and a missing word
    // gives 100.
    if (quills <= 50)
        quills = 50;
    // The settings go to each wire view of the document, and views of other kinds are passed over
    // by the cast. Only the active wire view is told to redraw at once.
    for (CDocView *v : ctx.doc->Views())
        if (auto *wire = dynamic_cast<CWireView *>(v)) {
            wire->m_porcupineScale = scale;
            wire->m_quillCount = quills;
        }
    if (ctx.wireView)
        ctx.wireView->RestartDrawing();
}

// ~SurfCurvKind (217): the kind of curvature the active surface curvature
// view shows.
void SurfCurvKind(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    // The cast gives null both when no curvature view is active and when the active one is of
    // another kind, so this single test covers both cases.
    auto *view = dynamic_cast<CSurfaceCurvature *>(ctx.curvatureView);
    if (!view) {
        ReportText(ctx, QStringLiteral("Requires an open surface curvatures view."));
        return;
    }
    view->SetCurvatureKind(Int(ctx, 1, 0), static_cast<float>(Real(ctx, 2, 0.0)));
    Report(ctx);
}

// ~DumpRUL (206): needs no model.
void DumpRUL(CommandContext &ctx)
{
    if (!Has(ctx, 1)) {
        Add(ctx, QStringLiteral("\n Specification of a .RUL file is required."));
        FailWith(ctx, QStringLiteral("Specification of a .RUL file is required."));
        return Report(ctx);
    }
    const QString in = NamedFile(ctx, ctx.Word(1), QStringLiteral(".RUL"));
    const QString out = FixedFile(ctx, QStringLiteral("%DumpRUL.txt"));
    // Results 1 and 2 tell which of the two files failed, so the message can name the right one.
    switch (kx_DumpRUL(PathBytes(in).constData(), PathBytes(out).constData())) {
    case 1:
        Add(ctx, QStringLiteral("\nCould not open input file: ") + in);
        FailWith(ctx, QStringLiteral("Could not open input file: ") + in);
        break;
    case 2:
        Add(ctx, QStringLiteral("\nCould not open output file: ") + out);
        FailWith(ctx, QStringLiteral("Could not open output file: ") + out);
        break;
    default:
        Add(ctx, QStringLiteral("\nFile saved: ") + out);
        break;
    }
    Report(ctx);
}

// Each row ties a verb number to its handler, and a handler is reached only through its row. The
// numbers must agree with those of the verb table, which holds the names and usage texts.
const VerbHandlerRow kRows[] = {
    {36, Porcupine}, {75, CountPanels}, {91, InterpError}, {98, DivCoord},  {132, Breakpoints},
    {154, ClipWireframe}, {161, CheckSTL}, {162, RepairSTL}, {163, CountCells}, {206, DumpRUL},
    {217, SurfCurvKind},
};

} // namespace

std::span<const VerbHandlerRow> CheckCountVerbs()
{
    // The span only refers to the rows. They have static storage, so it stays valid for the whole
    // run of the program.
    return kRows;
}
