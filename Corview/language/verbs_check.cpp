// Check and count verbs: panel and cell counts, interpolation error,
// breakpoints, and the leak check and repair of binary STL files.
#include "language/command_context.h"
#include "language/verb_support_b_common.h"

#include <kxkernel/kxkernel.h>

#include <algorithm>
#include <cmath>

using namespace verbsb;

namespace {

// CountPanels (75).
void CountPanels(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    Handles list(Selected(ctx, true, true));
    int objects = 0, images = 0;
    const int panels = kx_CountPanels(ctx.model, &list.a, &objects, &images);
    ctx.message.Format("%d patch%s\n %d panels x %d image%s\n%d total", objects, objects > 1 ? "es" : "", panels,
                       images, images > 1 ? "s" : "", panels * images);
    Report(ctx);
}

// CountCells (163).
void CountCells(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    Handles list(Selected(ctx, true, false));
    int objects = 0, images = 0;
    const int cells = kx_CountCells(ctx.model, &list.a, &objects, &images);
    ctx.message.Format("%d block%s\n %d cells x %d images\n%d total", objects, objects > 1 ? "s" : "", cells, images,
                       cells * images);
    Report(ctx);
}

// InterpError (91).
void InterpError(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry != 1) {
        Add(ctx, QStringLiteral("\n\nCommand requires 1 curve, snake or surface\nin selection set."));
        return Report(ctx);
    }
    const int kind = std::clamp(Int(ctx, 1, 1), 1, 2);
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    const int cls = kx_GetObjectClass(o);
    if (cls != KX_CLASS_CURVE && cls != KX_CLASS_SURFACE) {
        Add(ctx, QStringLiteral("\n\nCommand operates only on curve, snake or surface."));
        return Report(ctx);
    }
    double rms = 0.0, record[3] = {0.0, 0.0, 0.0};
    if (!kx_InterpError(o, kind, &rms, record))
        return Report(ctx);
    const double rmsLog = rms > 0.0 ? std::log10(rms) : 0.0;
    const double worstLog = record[0] > 0.0 ? std::log10(record[0]) : 0.0;
    ctx.message.Format("Interpolation errors (%s)\nfor %s\nrms:   %5.4f  (log:  %5.2f)\nworst: %5.4f  (log:  %5.2f)\n",
                       kind == 1 ? "linear" : "Hermite", TypeNameBytes(o).constData(), rms, rmsLog, record[0],
                       worstLog);
    if (cls == KX_CLASS_SURFACE) {
        int ud = 0, us = 0, vd = 0, vs = 0, fifth = 0;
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
        return Report(ctx);
    }
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    const QString path = FixedFile(ctx, QStringLiteral("%brkpts.txt"));
    const QByteArray p = PathBytes(path);
    if (!kx_ForceValidTable(o)) {
        Add(ctx, TypeName(o) + QStringLiteral(" is in error."));
        return Report(ctx);
    }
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
        if (n == 0) {
            Add(ctx, QStringLiteral("has no recognized breakpoints."));
        } else {
            const int rc = kx_PrintBreakpoints(o, p.constData());
            Add(ctx, QStringLiteral("Graph breaks:\n"));
            AddBreaks(ctx, n, [o](int i) { return kx_GetGraphBreak(o, -1, i); });
            saved(rc);
        }
    } else if (cls == KX_CLASS_CURVE) {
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
    }
    Report(ctx);
}

// CheckSTL (161): needs no model.
void CheckSTL(CommandContext &ctx)
{
    if (ctx.n < 2)
        return;
    const std::vector<std::string> w = SecondSplit(ctx);
    if (w.size() < 2)
        return;
    const QString path = CommandPath(ctx, QString(), w[1], QStringLiteral(".STL"));
    CFile file(path, "rb");
    if (!file) {
        Add(ctx, QStringLiteral("Could not open input file: ") + path);
        return Report(ctx);
    }
    double volumes[3] = {0.0, 0.0, 0.0}, area = 0.0;
    const double leak = kx_CheckSTL(file.Get(), volumes, &area);
    file.Close();
    if (leak == -1.0) {
        Add(ctx, QStringLiteral("\nInput file: ") + path + QStringLiteral("\nis not a binary STL file."));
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
        CFile probe(in, "rb");
        if (!probe) {
            Add(ctx, QStringLiteral("\nCould not open input file: ") + in);
            return Report(ctx);
        }
    }
    int total = 0, repaired = 0;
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
    Report(ctx);
}

const VerbHandlerRow kRows[] = {
    {75, CountPanels}, {91, InterpError}, {132, Breakpoints}, {161, CheckSTL}, {162, RepairSTL}, {163, CountCells},
};

} // namespace

std::span<const VerbHandlerRow> CheckCountVerbs()
{
    return kRows;
}
