// Freezing and NURBS knot verbs: plain editable objects from fitted ones,
// knot repair of NURBS objects, the exact-NURBS test and proposed knots.
#include "document/freeze_fit.h"
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/verb_support_b_common.h"

#include <kxkernel/kxkernel.h>

#include <cstdlib>

using namespace verbsb;

namespace {

// Gives a script's line as failed with why; nothing more is shown.
void Fail(CommandContext &ctx, const QString &why)
{
    // Without an interpreter the reason is dropped. The helper does not end the verb either, so
    // callers have to return after it themselves.
    if (ctx.interp)
        ctx.interp->FailLine(why);
}

// BFreeze (67) and CFreeze (77).
void Freeze(CommandContext &ctx, bool bfreeze)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.doc->GetCurrentSelectionSetSize() != 1)
        return Fail(ctx, QStringLiteral("%1 needs exactly 1 object selected; %2 are selected. Nothing was made.")
                             .arg(ctx.verbName)
                             .arg(ctx.doc->GetCurrentSelectionSetSize()));
    // A missing word 1 and a "*" both mean no root name, so a script can skip this word and still
    // give later ones.
    std::string root = (!Has(ctx, 1) || ctx.Word(1) == "*") ? std::string() : ctx.Word(1);
    // Word 2 has a different use in each verb. BFreeze hands it to the surface call and ignores it
    // for curves, with 0 as default; CFreeze hands it to kx_CFreezeCurve, with 10 as default.
    const int second = Int(ctx, 2, bfreeze ? 0 : 10);
    const int layer = Int(ctx, 3, 0);
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    const int type = kx_GetObjectType(o);
    const int cls = kx_GetTypeClass(type);
    const char sub = kx_GetTypeSubClass(type);
    // The default tolerance scales with the object: a size of 20 gives 0.002. A tolerance given as
    // word 4 is used as it stands, without scaling.
    const double tol = Has(ctx, 4) ? Real(ctx, 4, 0.0) : kx_GetObjectSize(o) * 0.0001;
    // Without a root, BFreeze of a fit takes the name Freeze Fit proposes
    // (names from 1), so that its history line names the root it used.
    if (bfreeze && root.empty() && (cls == KX_CLASS_CURVE || cls == KX_CLASS_SURFACE) &&
        kx_ForceValidTable(o))
        root = ProposedFreezeRoot(ctx.model, o, 1).toStdString();
    BusyScope busy(ctx.doc->Host());
    // The kernel calls below fill this list with object records as text. They become objects
    // further down, after err has been checked, so a failed freeze returns before that step.
    Strings records;
    int err = 0;
    if (bfreeze) {
        if (cls == KX_CLASS_CURVE) {
            const bool snake = sub == 'n';
            err = kx_FreezeBFitCurve(o, root.c_str(), 1, 1, snake ? 12 : 14, snake ? 13 : 11, layer, tol, &records.a);
        } else if (cls == KX_CLASS_SURFACE) {
            err = kx_FreezeBFitSurf(o, second, root.c_str(), 1, 1, 14, 11, 10, layer, tol, &records.a);
        } else {
            // An object that is neither curve nor surface takes the same code, and so the same
            // wording, as code 1 of the kernel calls.
            err = 1;
        }
    } else {
        err = kx_CFreezeCurve(o, root.c_str(), layer, tol, second, &records.a);
    }
    if (err != 0) {
        // Stays empty for a code the switch does not know. Code 7, for example, adds just a line
        // break to the message, and the script line fails with "Error 7: nothing was made."
        const char *text = "";
        switch (err) {
        case 1:
            text = bfreeze ? "Must have BFit object selected." : "Must have curve or snake selected.";
            break;
        case 2:
            text = "Selected curve is in error.";
            break;
        case 3:
            text = "Name conflict.";
            break;
        case 4:
            // Code 4 depends on which call was made: CFreeze, BFreeze of a surface and BFreeze of
            // a curve each have their own meaning for it.
            text = !bfreeze               ? "Curve/snake evaluation failed."
                   : cls == KX_CLASS_SURFACE ? "Surface is nonuniform in v direction."
                                             : "Curve evaluation failed.";
            break;
        case 5:
            text = "Surface is nonuniform in u direction.";
            break;
        default:
            break;
        }
        Add(ctx, QStringLiteral("\n") + QString::fromLatin1(text));
        Fail(ctx, *text ? QString::fromLatin1(text) : QStringLiteral("Error %1: nothing was made.").arg(err));
        return Report(ctx);
    }
    // Starts as the source object, so that it becomes the current object again when no record
    // yields a new one.
    kx_OBJ last = o;
    if (bfreeze) {
        // The menu's Freeze Fit and this verb make the same change: the new
        // objects selected, one undo image and its history line.
        const std::vector<kx_OBJ> made =
            CreateFrozenObjects(*ctx.doc, o, records.a.count, records.a.data, QString::fromStdString(root));
        if (made.empty())
            RefreshAndUndo(ctx, HINT_MODEL_CHANGED);
        else
            last = made.back();
    } else {
        // Records are created in list order. One that yields no object is passed over and the rest
        // still run, so last ends as the latest object that was really made.
        for (int i = 0; i < records.Size(); ++i) {
            Handles unresolved;
            if (kx_OBJ made = kx_CreateObjectFromSyntax(ctx.model, records.At(i).c_str(), &unresolved.a))
                last = made;
        }
        // Called once after the loop rather than per record, so the whole freeze is a single undo
        // step.
        RefreshAndUndo(ctx, HINT_MODEL_CHANGED);
    }
    ctx.doc->SetCurrentObject(last);
}

void BFreeze(CommandContext &ctx) { Freeze(ctx, true); }
void CFreeze(CommandContext &ctx) { Freeze(ctx, false); }

// FixNURBKnots (213).
void FixNURBKnots(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    static const char kNeed[] = "\nRequires 1 NURBSurf, LtNURBSurf,\nNURBCurve, or NURBSnake in selection set.";
    // Tests the count taken at entry, while Freeze asks the document for its present one. A wrong
    // count and a wrong type share the same message text.
    if (ctx.selectionAtEntry != 1) {
        Add(ctx, QString::fromLatin1(kNeed));
        return Report(ctx);
    }
    int places = Int(ctx, 1, 6);
    // Zero and negative values of word 1 are raised to 1; there is no upper limit here.
    if (places < 1)
        places = 1;
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    double change = 0.0;
    int n = 0;
    switch (kx_GetObjectType(o)) {
    case KX_TYPE_NURBCURVE:
    case KX_TYPE_NURBSNAKE:
        n = kx_NURBCurveFixKnots(o, places, &change);
        break;
    case KX_TYPE_NURBSURF:
        n = kx_NURBSurfFixKnots(o, places, &change);
        break;
    case KX_TYPE_LTNURBSURF:
        n = kx_LtNURBSurfFixKnots(o, places, &change);
        break;
    default:
        Add(ctx, QString::fromLatin1(kNeed));
        return Report(ctx);
    }
    // With no knot changed the size of the change has no meaning, so it is set to zero and the
    // message reads 0.00e+00.
    if (n <= 0)
        change = 0.0;
    AddF(ctx, "\n%d knots were changed.\nmax. change was %.2e", n, change);
    // An unchanged object gets no undo image. When knots did move, the object and its dependents
    // are invalidated before the views are updated, so that the redraw does not rest on old
    // results.
    if (n > 0) {
        kx_InvalidateObjectAndDependencies(o);
        ctx.doc->SaveUndoImage();
        ctx.doc->UpdateViewsAndItems(nullptr, HINT_MODEL_CHANGED, nullptr);
    }
    Report(ctx);
}

// NURBS-exact (121).
void NurbsExact(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry != 1)
        return Fail(ctx, QStringLiteral("NURBS-exact needs exactly 1 curve, snake or surface selected; %1 are "
                                        "selected.")
                             .arg(ctx.selectionAtEntry));
    // A factor on the object's size, not a length: with the default, an object of size 50 is
    // tested to 5e-11. A "*" as word 1 keeps the default.
    double tolmult = 1e-12;
    if (Has(ctx, 1) && ctx.Word(1) != "*")
        tolmult = Real(ctx, 1, tolmult);
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    const char sub = kx_GetObjectSubClass(o);
    if (sub != 'c' && sub != 'n' && sub != 's')
        return Fail(ctx, QStringLiteral("NURBS-exact needs a curve, snake or surface selected."));
    // The object has to evaluate before the test; otherwise a broken object would be reported as
    // "NOT NURBS-exact", which is a different answer.
    if (!kx_ForceValidTable(o))
        return Fail(ctx, QStringLiteral("The selected object cannot be evaluated."));
    const double tol = kx_GetObjectSize(o) * tolmult;
    ctx.message = QString();
    const QByteArray name = TypeNameBytes(o);
    if (sub == 's') {
        NURBSurface s;
        // The structure is initialized before the test and deallocated after both outcomes. Its
        // orders and counts are read just when the test succeeds.
        kx_InitializeNURBSurface(&s);
        if (kx_IsSurfNURBExact(o, tol, &s))
            AddF(ctx, "%s is NURBS-exact.\nku = %d  kv =%d\n%d x %d control points", name.constData(), s.uOrder,
                 s.vOrder, s.nvu, s.nvv);
        else
            AddF(ctx, "%s is NOT NURBS-exact.\n", name.constData());
        kx_DeallocateNURBSurface(&s);
    } else {
        const char *prefix = "";
        // A snake is tested twice, first as a snake and then by the curve test below, and the two
        // answers can differ. The prefixes tell them apart; a plain curve gets an empty prefix.
        if (sub == 'n') {
            NURBCurve c;
            kx_InitializeNURBCurve(&c);
            if (kx_IsSnakeNURBExact(o, tol, &c))
                AddF(ctx, "AS A SNAKE: %s is NURBS-exact.\nk = %d;  %d control points\n\n", name.constData(), c.order,
                     c.nv);
            else
                AddF(ctx, "AS A SNAKE: %s is NOT NURBS-exact.\n\n", name.constData());
            kx_DeallocateNURBCurve(&c);
            prefix = "AS A CURVE:";
        }
        NURBCurve c;
        kx_InitializeNURBCurve(&c);
        if (kx_IsCurveNURBExact(o, tol, &c))
            AddF(ctx, "%s %s is NURBS-exact.\nk = %d;  %d control points", prefix, name.constData(), c.order, c.nv);
        else
            AddF(ctx, "%s %s is NOT NURBS-exact.\n", prefix, name.constData());
        kx_DeallocateNURBCurve(&c);
    }
    Report(ctx);
}

// ~NewKnots (119).
void NewKnots(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    // Stays null unless exactly one object was selected, so the test below covers the count as
    // well as the type.
    kx_OBJ o = ctx.selectionAtEntry == 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    if (!o || kx_GetObjectClass(o) != KX_CLASS_CURVE || kx_GetObjectType(o) != KX_TYPE_BFITCURVE)
        return Fail(ctx, QStringLiteral("NewKnots needs exactly 1 BFitCurve selected; nothing was done."));
    NURBSRepCurve *rep = kx_ForceValidTable(o) ? kx_GetCurveNURBSRep(o) : nullptr;
    if (!rep || !rep->valid)
        return Fail(ctx, QStringLiteral("The selected BFitCurve cannot be evaluated."));
    // Refers to the curve held in the object's own NURBS representation, so it is not deallocated
    // here.
    const NURBCurve &c = rep->nurb;
    const int k = c.order;
    // The default is the span count of the present curve: order 4 with 10 control points gives 10
    // - 4 + 1 = 7.
    const int spans = Int(ctx, 1, c.nv - k + 1);
    const int nData = Int(ctx, 2, 0);
    // Also catches a default that came out below 1, as happens when the curve has fewer control
    // points than its order.
    if (spans < 1 || k < 1)
        return Fail(ctx, QStringLiteral("spans must be 1 or more; nothing was done."));
    s_Array knots;
    kx_InitializeArray(&knots, 1);
    kx_NewKnots(&c, spans, nData, &knots);
    ctx.message = QString();
    // Length of a knot list with k equal knots at each end and spans - 1 inside. For 7 spans of
    // order 4 that is 7 + 8 - 1 = 14, the same as 10 control points plus the order.
    const int count = spans + 2 * k - 1;
    if (kx_NDims(&knots) == 1) {
        const int lo = kx_LBound(&knots, 1), hi = kx_UBound(&knots, 1);
        for (int i = 1; i <= count; ++i) {
            // Counts from the array's own lower bound, which need not be 1, and stops at its upper
            // bound if the kernel returned fewer knots than expected.
            const int at = lo + i - 1;
            if (at > hi)
                break;
            double v = 0.0;
            kx_GetArray(&knots, at, &v);
            AddF(ctx, " %7.4f", v);
        }
    }
    // Undoes the array set up above. No return lies between the two calls, so a new early exit
    // there must do this too.
    kx_Redim(&knots, 0);
    Report(ctx);
}

const VerbHandlerRow kRows[] = {
    {67, BFreeze}, {77, CFreeze}, {119, NewKnots}, {121, NurbsExact}, {213, FixNURBKnots},
};

} // namespace

std::span<const VerbHandlerRow> FreezeKnotVerbs()
{
    // The span points into a table that lives as long as the program, so the caller may keep it.
    return kRows;
}
