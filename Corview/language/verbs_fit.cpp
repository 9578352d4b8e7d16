// The curve and surface fitting verbs of the command language: curves
// between two points, B-spline fits of curves, surfaces between four
// points, and NURBS fits and approximations of curves and surfaces.
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/verb_support_c_common.h"

#include "document/doc_host.h"
#include "document/fitted_curves.h"
#include "document/vzf_doc.h"

#include <kxkernel/kxkernel.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

using namespace verbc;

namespace {

// These numbers pair with the handlers in kRows at the end of the file; CurveVerbs also compares
// ctx.verb with them, as it serves three verbs. The handlers check the selection and the words
// first, let the kernel fit into temporary storage, and change the model only after a good result,
// followed by an undo record.
enum FitVerb {
    kVerbMakeCCurve = 7,
    kVerbMakeBCurve = 45,
    kVerbBCurveFit = 56,
    kVerbWFCurveFit = 58,
    kVerbIrrBFit = 82,
    kVerbMakeBSurface = 85,
    kVerbTestApprox = 103,
    kVerbNUBCurveFit = 134,
    kVerbNUBSurfFit = 218
};

// Palette numbers and visibility codes of the objects the verbs make.
constexpr int kPointColour = 14;
constexpr int kCurveColour = 11;
constexpr int kSurfaceColour = 2;
// WFCurveFit passes this code too, so a change here affects the curves of both verbs.
constexpr int kCCurveVisibility = 1;
constexpr int kBCurveVisibility = 5;
// kx_MakeBSurface: the names asked for are taken.
constexpr int kBSurfaceNameConflict = 1;

// A kernel array freed with its holder.
struct Array {
    // The member is open because the kernel calls take its address directly. Copying is barred
    // below: two holders of one s_Array would each free the same storage.
    s_Array a;
    explicit Array(int kind = kx_ARRAY_REAL) { kx_InitializeArray(&a, kind); }
    ~Array() { kx_Redim(&a, 0); }
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
    double Get(int i, int j) const
    {
        double v = 0.0;
        kx_GetArray(&a, i, j, &v);
        return v;
    }
};

// The rows of a two-dimensional array of doubles in the array kind the
// record writer takes (the fitters hand out the other kind of doubles).
void CopyRows(const s_Array &src, Array &dst)
{
    // The bounds are read from the source and carried over, as the kernel's arrays need not start
    // at 0. Control points held as 1..nc by 1..3 keep those indices, which the record writer is
    // then given.
    const int r0 = kx_LBound(&src, 1), r1 = kx_UBound(&src, 1), c0 = kx_LBound(&src, 2), c1 = kx_UBound(&src, 2);
    kx_Redim(&dst.a, 2, r0, r1, c0, c1);
    for (int i = r0; i <= r1; ++i)
        for (int c = c0; c <= c1; ++c) {
            double v = 0.0;
            kx_GetArray(&src, i, c, &v);
            kx_SetArray(&dst.a, i, c, v);
        }
}

// Owns the records between their making and the creation of objects from them. The destructor
// releases the list on early returns as well, such as a name conflict in MakeBSurface.
struct Records {
    SDAS list{0, nullptr};
    ~Records() { kx_RedimSDAS(&list, 0); }
};

QString VerbName(const CommandContext &ctx, const char *fallback)
{
    return ctx.verbName.isEmpty() ? QString::fromLatin1(fallback) : ctx.verbName;
}

// Gives a script's line as failed with why; nothing is shown for it.
void Fail(CommandContext &ctx, const QString &why)
{
    // A context without an interpreter has no line to fail, so the reason is then dropped.
    if (ctx.interp)
        ctx.interp->FailLine(why);
}

// Reports a message that tells of a failure, and fails the line with it.
void ReportFailure(CommandContext &ctx, const QString &text)
{
    // The text replaces whatever the message held, so the reason given to the script and the one
    // shown are the same.
    ctx.message = text;
    Fail(ctx, text);
    Interp(ctx).ReportMessage(ctx);
}

// Stops a verb between its steps when the user asked; the model is left as
// it was before the verb.
bool StoppedHere(CommandContext &ctx)
{
    // True means the stop has already been reported, so the caller should just return and not
    // report again. Call it only before the model is changed, since the message promises that
    // nothing was added.
    if (!StopRequested(ctx))
        return false;
    ctx.message += QStringLiteral("\nStopped; nothing was added to the model.");
    Interp(ctx).ReportMessage(ctx);
    return true;
}

// Creates the records' objects, records the change and leaves the new
// objects as the selection.
void AddAndSelect(CommandContext &ctx, Records &records)
{
    // Receives the handles of the objects made. Entries may be null, which is why the loop below
    // tests each before selecting it.
    SDAH created{0, nullptr};
    kx_AddObjectsToModel(ctx.doc->Model(), &records.list, &created);
    ctx.doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    // The undo image is taken after the objects are in the model and before the selection is
    // changed, so the order of these steps decides what the image holds.
    ctx.doc->SaveUndoImage();
    ctx.doc->ClearSelection();
    for (int i = 0; i < created.count; ++i)
        if (created.data[i])
            ctx.doc->AppendToSelection(created.data[i]);
    ctx.doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    // This releases the list of handles and not the objects, which are now in the model and
    // selected.
    kx_RedimSDAH(&created, 0);
}

// The points of a curve's table: its subdivision count's evenly spaced
// parameters over [0, 1]. False when the curve has no subdivisions or
// fails there.
bool TablePoints(kx_OBJ curve, std::vector<std::array<double, 3>> &points)
{
    // A count of n gives n + 1 points: 4 subdivisions are evaluated at 0, 0.25, 0.5, 0.75 and 1. A
    // count of 0 is refused here, before the arrays are sized by it.
    int n = 0;
    kx_CurvDivn(curve, 1, &n);
    if (n <= 0)
        return false;
    Array params, table;
    kx_Redim(&params.a, 1, 0, n);
    kx_FillParamList(0, 0.0, 1.0, &params.a);
    // The indices are the parameter 0..n, a single layer 0, and the coordinate 1..3. The last one
    // is shifted down by one when the points are copied out below.
    kx_Redim(&table.a, 3, 0, n, 0, 0, 1, 3);
    // Zero means failure for this call, the reverse of the fitting calls, where 0 is success.
    if (kx_Curve(curve, &params.a, 0, 0, &table.a) == 0)
        return false;
    points.assign(size_t(n) + 1, {0.0, 0.0, 0.0});
    for (int i = 0; i <= n; ++i)
        for (int c = 1; c <= 3; ++c)
            kx_GetArray(&table.a, i, 0, c, &points[size_t(i)][size_t(c - 1)]);
    return true;
}

// MakeCCurve, MakeBCurve and BCurveFit.
void CurveVerbs(CommandContext &ctx)
{
    // Two ways run through this handler. MakeCCurve and MakeBCurve lay control points on the line
    // between two selected points; BCurveFit fits one selected curve. Both leave their control
    // points in ctrl and meet again where the record is made.
    if (!ctx.NeedModel())
        return;
    const bool fit = ctx.verb == kVerbBCurveFit;
    const bool ccurve = ctx.verb == kVerbMakeCCurve;
    if (ctx.selectionAtEntry != (fit ? 1 : 2) || ctx.n < 2) {
        // Nothing is made; a script's report says why (the missing count
        // is said by the interpreter).
        if (ctx.n >= 2 && ctx.interp)
            ctx.interp->FailLine(fit ? QStringLiteral("%1 needs exactly 1 selected object; %2 are selected.")
                                           .arg(ctx.verbName)
                                           .arg(ctx.selectionAtEntry)
                                     : QStringLiteral("%1 needs exactly 2 selected points; %2 are selected.")
                                           .arg(ctx.verbName)
                                           .arg(ctx.selectionAtEntry));
        return;
    }
    kx_MODEL model = ctx.doc->Model();
    int nc = IntWord(ctx.Word(1));
    // The second word has two meanings: the degree for the two Make verbs, and the reverse flag
    // for BCurveFit, which moves it to reverse further down and fixes the degree at 3.
    int type = ctx.n > 2 ? IntWord(ctx.Word(2)) : 0;
    const std::string name = ctx.n > 3 ? ctx.Word(3) : std::string();
    const int layer = CurrentLayer(ctx.doc);
    const char *fallback = fit ? "BCurveFit" : ccurve ? "MakeCCurve" : "MakeBCurve";

    kx_OBJ first = ctx.doc->GetSelectedObject(0);
    kx_OBJ second = fit ? nullptr : ctx.doc->GetSelectedObject(1);
    double p0[3] = {0, 0, 0}, p1[3] = {0, 0, 0};
    int reverse = 0;
    if (!fit) {
        // A degree of 0, or none given, means cubic. Both points are evaluated up front, so a bad
        // one ends the verb before anything is built.
        if (type == 0)
            type = 3;
        if (!kx_EvalPoint(first, p0) || !kx_EvalPoint(second, p1)) {
            ReportFailure(ctx, QStringLiteral("One or both points failed to evaluate."));
            return;
        }
    } else {
        if (kx_GetTypeClass(kx_GetObjectType(first)) != KX_CLASS_CURVE) {
            ReportFailure(ctx, QStringLiteral("The object selected for BCurveFit/n must be a curve or snake."));
            return;
        }
        // A cubic needs four control points, so smaller counts are raised. The curve must then
        // have at least that many subdivisions: asking for 2 becomes 4, and a curve with 3
        // subdivisions is refused.
        nc = std::max(nc, 4);
        int divisions = 0;
        kx_CurvDivn(first, 1, &divisions);
        if (divisions < nc) {
            ReportFailure(ctx, QStringLiteral("Curve has insufficient subdivisions."));
            return;
        }
        reverse = type;
        type = 3;
    }
    // The order is the degree plus one but cannot pass the number of control points. Type 3 with
    // nc = 3 gives min(4, 3) = 3, a quadratic. Type 5 with nc = 8 gives 6 for a BCurve, and the
    // next test brings a CCurve down to 4.
    int order = std::min(type + 1, nc);
    if (ccurve)
        order = std::min(order, 4);

    Array ctrl, rows(kx_ARRAY_DOUBLE);
    bool done = false;
    double rms = 0.0;
    BusyScope busy(ctx.doc->Host());
    if (!fit) {
        // A curve needs two control points at least: with fewer nothing is
        // made and the fit is reported as not done.
        if (nc >= 2 && order >= 1) {
            kx_Redim(&ctrl.a, 2, 1, nc, 1, 3);
            Array knots, g;
            // A B-spline needs as many knots as control points plus its order: nc = 5 and order 4
            // take 9. The knots must be filled before kx_Greville, which works from them.
            kx_Redim(&knots.a, 1, 1, nc + order);
            kx_Redim(&g.a, 1, 1, nc);
            kx_KNOTS(order, nc, &knots.a);
            kx_Greville(order, nc, &knots.a, &g.a);
            for (int i = 1; i <= nc; ++i) {
                double gi = 0.0;
                kx_GetArray(&g.a, i, &gi);
                // Each control point sits on the segment at its Greville abscissa. That makes the
                // B-spline a straight line run at an even rate, which evenly spaced control points
                // would not do in general. With x from 0 to 10 and gi = 0.25, x is 2.5.
                for (int c = 0; c < 3; ++c)
                    kx_SetArray(&ctrl.a, i, c + 1, (1.0 - gi) * p0[c] + gi * p1[c]);
            }
            done = true;
        }
    } else {
        if (StoppedHere(ctx))
            return;
        // The fit's tolerance is a millimetre in the model's length unit,
        // so a curve fits the same in a model of metres and of millimetres
        // (a model without units takes it as 0.001).
        double perMetre = 1.0, weight = 1.0;
        // When the units give no factor, perMetre is put back to 1 and the tolerance is 0.001.
        // With a factor of 1000 it is 1.
        if (!kx_UnitConversionFactors(KXU_M_KG, kx_GetModelUnits(model), &perMetre, &weight))
            perMetre = 1.0;
        // Success takes both a return of 0 and a two-dimensional result, because CopyRows reads
        // the bounds of dimensions 1 and 2.
        done = kx_SVDFitCurve(first, 3, nc, reverse, 0.001 * perMetre, &rms, &ctrl.a) == 0 &&
               kx_NDims(&ctrl.a) == 2;
        if (!done)
            rms = 0.0;
        // This is the last point where a stop can leave the model unchanged; the fit so far lives
        // only in local arrays.
        if (done && StoppedHere(ctx))
            return;
    }
    if (done) {
        CopyRows(ctrl.a, rows);
        Records records;
        char used[64] = {0};
        // A first-degree BCurve is a chain of nc - 1 straight pieces and gets one division group
        // for each: nc = 5 gives "4x1". The other curves get "8x4".
        const QByteArray divisions = (!ccurve && type == 1) ? QByteArray::number(nc - 1) + "x1" : "8x4";
        // The Make verbs hand over the names of the two selected points. A fit has no such points
        // and passes empty names.
        const std::string firstName = fit ? "" : kx_GetObjectName(first);
        const std::string lastName = fit ? "" : kx_GetObjectName(second);
        // The record carries the degree the knots were made for (a
        // CCurve's order is limited to 4, and no curve's order passes its
        // control-point count).
        kx_MakeCurveFromPointArray(model, &rows.a, ccurve ? KX_TYPE_CCURVE : KX_TYPE_BCURVE, order - 1, name.c_str(),
                                   "", nullptr, firstName.c_str(), lastName.c_str(), 0, kPointColour,
                                   kCurveColour, ccurve ? kCCurveVisibility : kBCurveVisibility,
                                   divisions.constData(), layer, &records.list, used);
        AddAndSelect(ctx, records);
        // The RMS told is that of the curve's table points from the curve
        // made, at their nearest feet, as IrrBFit and Tools/Special/BCurve
        // Fit tell it: the fitter's own figure is taken at its working
        // points, with the extra points it puts on long spans and at the
        // parameters it tuned.
        if (kx_OBJ made = fit && used[0] ? kx_GetObjectFromName(model, used) : nullptr) {
            std::vector<std::array<double, 3>> table;
            // When the table points cannot be had, rms keeps the fitter's own figure and the curve
            // stays in the model.
            if (TablePoints(first, table)) {
                double dev[2] = {0.0, 0.0};
                MeasureCurveFit(made, table, nc, rms, dev);
            }
        }
    }
    busy.restore();
    ctx.message.Format("%s: okay=%d  rms= %8.2e", VerbName(ctx, fallback).toUtf8().constData(), done ? 1 : 0,
                       rms);
    if (!done)
        Fail(ctx, ctx.message.Text() + QStringLiteral("\nNo curve could be fitted; nothing was added."));
    Interp(ctx).ReportMessage(ctx);
}

// Works on the selection as it is now, not on the count noted at entry. Success is silent: the new
// objects appear with the refresh, and a wrong selection only fails the script's line.
void WFCurveFit(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.doc->GetCurrentSelectionSetSize() != 1 ||
        kx_GetObjectType(ctx.doc->GetSelectedObject(0)) != KX_TYPE_WIREFRAME) {
        Fail(ctx, QStringLiteral("WFCurveFit needs exactly 1 WireFrame selected; nothing was done."));
        return;
    }
    kx_OBJ wireframe = ctx.doc->GetSelectedObject(0);
    // The defaults are 6 for nv and 3 for the type. The kernel is given the order, so type 3 is
    // passed as 4.
    const int nv = ctx.n > 1 ? IntWord(ctx.Word(1)) : 6;
    const int type = ctx.n > 2 ? IntWord(ctx.Word(2)) : 3;
    BusyScope busy(ctx.doc->Host());
    // Nothing is reported, also when the wireframe has no wires.
    kx_CurveFitWireframe(wireframe, type + 1, nv, kPointColour, kCurveColour, kCCurveVisibility, CurrentLayer(ctx.doc),
                         "8x4");
    ctx.doc->SaveUndoImage();
    ctx.doc->RefreshAllViews(nullptr, 3, nullptr);
}

void IrrBFit(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.n < 2) {
        Fail(ctx, QStringLiteral("IrrBFit needs 1 argument (nv); nothing was done."));
        return;
    }
    // The pointer stays null unless exactly one object was selected, so the test that follows
    // covers a wrong count and a wrong class together.
    kx_OBJ curve = ctx.selectionAtEntry == 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    if (!curve || kx_GetObjectClass(curve) != KX_CLASS_CURVE) {
        Fail(ctx, QStringLiteral("IrrBFit needs exactly 1 curve or snake selected; nothing was done."));
        return;
    }
    kx_MODEL model = ctx.doc->Model();
    const int layer = CurrentLayer(ctx.doc);
    BusyScope busy(ctx.doc->Host());
    const int nv = IntWord(ctx.Word(1));
    const int type = ctx.n > 2 ? IntWord(ctx.Word(2)) : 3;
    const std::string name = ctx.n > 3 ? ctx.Word(3) : std::string();

    int n = 0;
    kx_CurvDivn(curve, 1, &n);
    Array params, table, points, ctrl;
    // Each step depends on the one before: without subdivisions the arrays are not sized, and a
    // failed evaluation keeps the empty table from reaching the fitter.
    bool evaluated = n > 0;
    if (evaluated) {
        kx_Redim(&params.a, 1, 0, n);
        kx_FillParamList(0, 0.0, 1.0, &params.a);
        kx_Redim(&table.a, 3, 0, n, 0, 0, 1, 3);
        evaluated = kx_Curve(curve, &params.a, 0, 0, &table.a) != 0;
    }
    if (!evaluated) {
        ctx.message = QStringLiteral("Curve evaluation failed.");
        Fail(ctx, ctx.message.Text());
    } else if (!StoppedHere(ctx)) {
        kx_Redim(&points.a, 2, 0, n, 1, 3);
        // The points are kept twice: in a kernel array for the fitter, and here for
        // MeasureCurveFit, which needs them after the curve has been made.
        std::vector<std::array<double, 3>> tablePoints(size_t(n) + 1, {0.0, 0.0, 0.0});
        for (int i = 0; i <= n; ++i)
            for (int c = 1; c <= 3; ++c) {
                double v = 0.0;
                kx_GetArray(&table.a, i, 0, c, &v);
                kx_SetArray(&points.a, i, c, v);
                tablePoints[size_t(i)][size_t(c - 1)] = v;
            }
        double dev[2] = {0.0, 0.0};
        // The fitter takes the order, so the type goes in plus one; the record made later takes
        // the type itself. A negative return is the sign of no fit, as an RMS cannot be below 0.
        double rmsn = kx_IrregularBSFit(&points.a, type + 1, nv, &ctrl.a, dev);
        if (rmsn < 0.0) {
            // No fit could be made (counts out of range or a singular
            // system): nothing is added.
            ctx.message.Format("%s\nnv=%d: the curve cannot be fitted with these counts.", name.c_str(), nv);
            Fail(ctx, ctx.message.Text().trimmed());
        } else {
            // Checked again because the fit may have taken long. Past this point the curve goes
            // into the model.
            if (StoppedHere(ctx))
                return;
            Array rows(kx_ARRAY_DOUBLE);
            CopyRows(ctrl.a, rows);
            Records records;
            char used[64] = {0};
            kx_MakeCurveFromPointArray(model, &rows.a, KX_TYPE_BCURVE, type, name.c_str(), "", nullptr, "", "", 0,
                                       kPointColour, kCurveColour, kBCurveVisibility, "8x4", layer, &records.list,
                                       used);
            AddAndSelect(ctx, records);
            // The deviations told are those of the curve's table points from
            // the curve made, at their nearest feet, as Tools/Special/BCurve
            // Fit tells them: the fitter's own figures are taken at its
            // working points and are 0 for a first-degree fit.
            if (kx_OBJ made = used[0] ? kx_GetObjectFromName(model, used) : nullptr)
                MeasureCurveFit(made, tablePoints, nv, rmsn, dev);
            // The first deviation is the largest distance and the second the parameter t where it
            // occurs. When the new curve cannot be found by its name, the figures are still the
            // fitter's.
            ctx.message.Format("%s\nnv=%d rmsn= %8.3e\nmax.dev. %8.3e at t = %6.2f", name.c_str(), nv, rmsn,
                               dev[0], dev[1]);
        }
    } else {
        // StoppedHere has already given its message, so leaving here avoids a second report.
        return;
    }
    busy.restore();
    Interp(ctx).ReportMessage(ctx);
}

void MakeBSurface(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    // The count includes the verb itself, so 7 means six arguments and the message takes one off:
    // a line with n = 4 is told that 3 were given.
    if (ctx.n != 7) {
        Fail(ctx, QStringLiteral("MakeBSurface needs exactly 6 arguments (root kind utype vtype ncu ncv); %1 "
                                 "were given. Nothing was done.")
                      .arg(ctx.n - 1));
        return;
    }
    kx_OBJ corners[4];
    for (int i = 0; i < 4; ++i) {
        // A wrong count makes the first corner null, so the loop ends on its first pass with the
        // same message as for an object that is not a point. The corners go to the kernel in the
        // order of selection.
        corners[i] = ctx.selectionAtEntry == 4 ? ctx.doc->GetSelectedObject(i) : nullptr;
        if (!corners[i] || kx_GetObjectClass(corners[i]) != KX_CLASS_POINT) {
            Fail(ctx, QStringLiteral("MakeBSurface needs exactly 4 points selected; nothing was done."));
            return;
        }
    }
    kx_MODEL model = ctx.doc->Model();
    // A star stands for no root name and is passed on as an empty one.
    const std::string root = ctx.Word(1) == "*" ? std::string() : ctx.Word(1);
    auto word = [&](int i) { return IntWord(ctx.Word(i)); };
    Records records;
    const int err = kx_MakeBSurface(model, corners, root.c_str(), word(2), word(3), word(4), word(5), word(6),
                                    kPointColour, kCurveColour, kSurfaceColour, &records.list);
    // Taken names get a message of their own, as the user can cure that by choosing another root.
    // The other codes are told by number. In both cases the return comes before an object is
    // created.
    if (err == kBSurfaceNameConflict) {
        ctx.message += QStringLiteral("\nName conflict.");
        Fail(ctx, QStringLiteral("Name conflict: the surface's names are taken; nothing was made."));
        Interp(ctx).ReportMessage(ctx);
        return;
    }
    if (err != 0) {
        Fail(ctx, QStringLiteral("The surface could not be made (error %1); nothing was made.").arg(err));
        Interp(ctx).ReportMessage(ctx);
        return;
    }
    kx_OBJ last = nullptr;
    // One object is made from each record, in the order of the list. A record that gives none is
    // passed over, and the last object made becomes the current one.
    for (int i = 0; i < records.list.count; ++i) {
        // Each creation call gets a fresh list for what it could not resolve. Nothing here reads
        // it, but it has to be released each time round.
        SDAH unresolved{0, nullptr};
        if (kx_OBJ o = kx_CreateObjectFromSyntax(model, records.list.data[i], &unresolved))
            last = o;
        kx_RedimSDAH(&unresolved, 0);
    }
    RefreshAndRecord(ctx.doc);
    if (last)
        ctx.doc->SetCurrentObject(last);
}

// The words are asSnake, ko, nvstart, nvlim, forceEnd and tol, each optional from the right. The
// fit goes into a local form that is added to the model only when the kernel reports no error and
// no stop was asked for.
void NUBCurveFit(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry != 1) {
        Fail(ctx, QStringLiteral("NUBCurveFit needs exactly 1 curve or snake selected; nothing was done."));
        return;
    }
    kx_OBJ object = ctx.doc->GetSelectedObject(0);
    if (!object || kx_GetObjectClass(object) != KX_CLASS_CURVE) {
        ctx.message = QStringLiteral("Requires curve or snake selected.");
        Interp(ctx).ReportMessage(ctx);
        return;
    }
    int asSnake = 0, ko = 4, nvstart = 4, nvlim = 32, forceEnd = 0;
    double tol = 0.00001;
    if (ctx.n > 1) {
        // Only the word 1 asks for a snake. With any other word the default tolerance is scaled by
        // the object's size: 20 gives 0.0002. For a snake it stays 0.00001. The sixth word
        // replaces either.
        asSnake = IntWord(ctx.Word(1)) == 1 ? 1 : 0;
        if (!asSnake)
            tol = kx_GetObjectSize(object) * tol;
    }
    // The second word sets the starting count along with the order, so a higher order does not
    // start from too few control points. The words "0 6" give ko = 6 and nvstart = 6; a third word
    // then changes nvstart alone.
    if (ctx.n > 2)
        ko = nvstart = IntWord(ctx.Word(2));
    if (ctx.n > 3)
        nvstart = IntWord(ctx.Word(3));
    if (ctx.n > 4)
        nvlim = IntWord(ctx.Word(4));
    if (ctx.n > 5)
        forceEnd = IntWord(ctx.Word(5)) == 1 ? 1 : 0;
    if (ctx.n > 6)
        tol = RealWord(ctx.Word(6));
    if (StoppedHere(ctx))
        return;
    NURBCurve form;
    // The form must be initialised before the kernel sees it, since it is released below on every
    // course from here, a failed fit included.
    kx_InitializeNURBCurve(&form);
    double rms = 0.0, extra[2] = {0.0, 0.0};
    BusyScope busy(ctx.doc->Host());
    const int err =
        kx_SeekNUBCurveFitX(object, asSnake, tol, ko, nvstart, nvlim, forceEnd, 0, nullptr, &form, &rms, extra);
    ctx.message.Format("err = %d  rms = %9.3e", kx_GetErrorNumber(err), rms);
    if (err != 0)
        Fail(ctx, ctx.message.Text() + QStringLiteral("\nNo curve was fitted; nothing was added."));
    // StopRequested is used here and not StoppedHere, because the form still has to be released
    // and the err line is still to be reported.
    if (err == 0 && !StopRequested(ctx)) {
        // Subclass 'n' marks a snake, the one case where a host is looked up; an ordinary curve is
        // added with a null host.
        kx_OBJ host = kx_GetObjectSubClass(object) == 'n' ? kx_GetObjectHost(object, 2) : nullptr;
        kx_NURBCurveAddToModel(ctx.doc->Model(), &form, "", host);
        RefreshAndRecord(ctx.doc);
    }
    kx_DeallocateNURBCurve(&form);
    busy.restore();
    Interp(ctx).ReportMessage(ctx);
}

void NUBSurfFit(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_OBJ surface = ctx.selectionAtEntry == 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    if (!surface || kx_GetObjectClass(surface) != KX_CLASS_SURFACE) {
        ctx.message = QStringLiteral("Requires 1 surface selected.");
        Interp(ctx).ReportMessage(ctx);
        return;
    }
    auto intWord = [&](int i, int def) { return ctx.n > i ? IntWord(ctx.Word(i)) : def; };
    // The words go in pairs by direction: degree and limit for u, then degree and limit for v. A
    // word left out takes the default beside it.
    const int utype = intWord(1, 3), nulim = intWord(2, 16), vtype = intWord(3, 3), nvlim = intWord(4, 16);
    const double tol = ctx.n > 5 ? RealWord(ctx.Word(5)) : kx_GetObjectSize(surface) * 0.00001;
    const int assemble = intWord(6, 1), lt = intWord(7, 1);
    // The kernel takes orders, so the degrees go up by one: types 3 and 3 become 4 and 4. The
    // starting counts stay at 4 whatever the degrees are.
    const int orders[2] = {utype + 1, vtype + 1};
    const int starts[2] = {4, 4};
    const int limits[2] = {nulim, nvlim};
    const int zeros[2] = {0, 0};
    if (StoppedHere(ctx))
        return;
    SDAP results{0, nullptr};
    int rows = 0;
    double rms = 0.0, extra[3] = {0.0, 0.0, 0.0};
    BusyScope busy(ctx.doc->Host());
    const int err = kx_SeekNUBSurfFitX(surface, tol, orders, starts, limits, zeros, zeros, assemble, &results, &rows,
                                       &rms, extra);
    ctx.message.Format("err = %d  rms = %9.3e ", kx_GetErrorNumber(err), rms);
    if (err != 0)
        Fail(ctx, ctx.message.Text().trimmed() + QStringLiteral("\nNo surface was fitted; nothing was added."));
    // Decided once, before the loop, so a stop that comes while the surfaces are being added
    // cannot leave some of them in the model and others out.
    const bool add = err == 0 && !StopRequested(ctx);
    // The loop runs on failure and on a stop too, since any surfaces handed back belong to this
    // function and must be freed whether or not they are added.
    for (int i = 0; i < results.count; ++i) {
        auto *s = static_cast<NURBSurface *>(results.data[i]);
        if (!s)
            continue;
        if (add)
            kx_NURBSurfAddToModel(ctx.doc->Model(), s, lt, "");
        // The order is fixed: the surface's own storage goes first, then the block that held it.
        // Clearing the slot leaves no stale pointer for the release of the list after the loop.
        kx_DeallocateNURBSurface(s);
        std::free(s);
        results.data[i] = nullptr;
    }
    kx_RedimSDAP(&results, 0);
    if (add)
        RefreshAndRecord(ctx.doc);
    busy.restore();
    Interp(ctx).ReportMessage(ctx);
}

// Takes the first object of the current selection and ignores the rest. A surface and a curve go
// the same way: initialise a form, approximate, add it when that worked, and release the form in
// either case.
void TestApprox(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_OBJ object = ctx.doc->GetCurrentSelectionSetSize() > 0 ? ctx.doc->GetSelectedObject(0) : nullptr;
    // With nothing selected the class is -1, which matches neither class tested, so one message
    // serves for no object and for one of the wrong kind.
    const int cls = object ? kx_GetObjectClass(object) : -1;
    if (cls != KX_CLASS_CURVE && cls != KX_CLASS_SURFACE) {
        ReportFailure(ctx, QStringLiteral("No object to approximate."));
        return;
    }
    kx_MODEL model = ctx.doc->Model();
    bool added = false;
    if (cls == KX_CLASS_SURFACE) {
        NURBSurface form;
        kx_InitializeNURBSurface(&form);
        if (!kx_MakeSurfNUBSApprox(object, &form))
            ctx.message = QStringLiteral("Error fitting surface.");
        else
            added = kx_NURBSurfAddToModel(model, &form, 0, "Surf") != nullptr;
        kx_DeallocateNURBSurface(&form);
    } else {
        NURBCurve form;
        kx_InitializeNURBCurve(&form);
        if (!kx_MakeCvSnNUBSApprox(object, 3, &form))
            ctx.message = QStringLiteral("Error fitting curve.");
        else
            added = kx_NURBCurveAddToModel(model, &form, "Curve", nullptr) != nullptr;
        kx_DeallocateNURBCurve(&form);
    }
    // Success shows no text: the views are refreshed and the change is recorded. A message is
    // reported only when nothing was added.
    if (added)
        RefreshAndRecord(ctx.doc);
    else
        Interp(ctx).ReportMessage(ctx);
}

// Three verbs share CurveVerbs, which tells them apart by ctx.verb. A further verb sent there
// would be treated as MakeBCurve unless the tests at its top are extended.
const VerbHandlerRow kRows[] = {
    {kVerbMakeCCurve, CurveVerbs},     {kVerbMakeBCurve, CurveVerbs}, {kVerbBCurveFit, CurveVerbs},
    {kVerbWFCurveFit, WFCurveFit},     {kVerbIrrBFit, IrrBFit},       {kVerbMakeBSurface, MakeBSurface},
    {kVerbTestApprox, TestApprox},     {kVerbNUBCurveFit, NUBCurveFit}, {kVerbNUBSurfFit, NUBSurfFit},
};

} // namespace

std::span<const VerbHandlerRow> FittingVerbs()
{
    return kRows;
}
