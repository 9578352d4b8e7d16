// Modelling-tool verbs: relaxing, stretching and smoothing control points,
// splitting a surface into two NURBS halves, relabels (similar, by arc
// length, made monotone), balancing a polycurve, solving a small geometric
// problem, transmuting and projecting points, seeds at points, sorting
// points into a short path, the twist between two beads, a snapped
// geodesic, and two switches (master-curve reversal, NURBS fixup).
//
// Each verb hands its work to one kernel tool and commits a successful
// change in the same three steps: invalidate what changed, refresh the
// views (hint 3), save an undo image.
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/verb_support_b_common.h"

#include "language/language_host.h"
#include "views/polar_view.h"

#include <platform/message_box.h>

#include <kxkernel/kxkernel.h>

#include <QApplication>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace verbsb;

namespace {

// ---------------------------------------------------------------- shared steps

// Refreshes the document's views after a change of objects and adds the
// model to the undo ring.
void Commit(CommandContext &ctx) {
    // Call this after the verb's last change to the model and after invalidating what changed, so
    // that both the views and the undo image take in the finished state.
    ctx.doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    ctx.doc->SaveUndoImage();
}

// Positions count from 0 in the current selection set. The verbs give the position a meaning, for
// instance the Line first and the curve second in Stretch, so the order in which the user selects
// matters.
kx_OBJ SelectedAt(const CommandContext &ctx, int i) { return ctx.doc->GetSelectedObject(i); }

// A selection the verb cannot work on: nothing is shown, and a script's
// report gives the line as failed, saying what the verb needs.
void FailSelection(CommandContext &ctx, const char *needs) {
    // The text in needs is set between "needs" and "selected", so it must be a noun phrase such as
    // "exactly 1 Relabel". Without an interpreter nothing happens here, and the verb ends without
    // a sign.
    if (ctx.interp)
        ctx.interp->FailLine(QStringLiteral("%1 needs %2 selected; %3 are selected. Nothing was done.")
                                 .arg(ctx.verbName, QLatin1String(needs))
                                 .arg(ctx.selectionAtEntry));
}

// A kernel array freed with its scope.
using Array = kx::ScopedArray;

// ---------------------------------------------------------------- Relax (24)

void Relax(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    // Stays 0 unless word 1 is X, Y or Z in either case, which give 1, 2 and 3. Another word is
    // not refused; it simply leaves 0.
    int fixed = 0;
    if (Has(ctx, 1)) {
        std::string w = ctx.Word(1);
        // The cast to unsigned char is needed because plain char may be negative for characters
        // above 127, and toupper is undefined for such values.
        for (char &c : w)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (w == "X")
            fixed = 1;
        else if (w == "Y")
            fixed = 2;
        else if (w == "Z")
            fixed = 3;
    }
    ctx.doc->SetCurrentSelectionSet(0);
    const int count = ctx.doc->GetCurrentSelectionSetSize();
    kx_OBJ point = SelectedAt(ctx, 0);
    // The curve is optional and comes second. With one object selected it starts as null, and its
    // address goes to the qualifying call, so the kernel can supply a curve before the relaxing
    // call uses it.
    kx_OBJ curve = count > 1 ? SelectedAt(ctx, 1) : nullptr;
    if (count == 0 || !point || !kx_QualifyForRelax(&curve, point)) {
        ReportText(ctx, QStringLiteral("Selection Set doesn't qualify for Relax."));
        return;
    }
    const int e = kx_RelaxControlPoint(ctx.model, curve, point, 1.0, fixed);
    if (e != 0) {
        ctx.message.Format("Relax failed; err = %d", e);
        Report(ctx);
        return;
    }
    // A failed attempt has returned above, so only a successful relax is invalidated, committed
    // and marked as the last edit.
    kx_InvalidateObjectAndDependencies(point);
    Commit(ctx);
    ctx.doc->SetLastEdited(point);
}

// ---------------------------------------------------------------- Stretch (87)

void Stretch(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const int count = ctx.selectionAtEntry;
    if (count <= 2) return FailSelection(ctx, "a Line, a curve and 1 or more points");
    kx_OBJ line = SelectedAt(ctx, 0);
    kx_OBJ curve = SelectedAt(ctx, 1);
    // These checks use the same codes as kx_NonuniformStretch, so that one table of texts serves
    // both. The curve test comes second and overrides the first: when both objects are wrong, the
    // user reads text 4, not text 1.
    int status = kx_GetObjectType(line) != KX_TYPE_LINE ? 1 : 0;
    if (kx_GetObjectClass(curve) != KX_CLASS_CURVE) status = 4;
    if (status == 0) {
        Handles points;
        for (int i = 2; i < count; ++i)
            if (kx_OBJ p = SelectedAt(ctx, i)) points.Append(p);
        status = kx_NonuniformStretch(line, curve, &points.a);
        if (status == 0) {
            // The status does not tell which points were moved, so all the points handed in are
            // invalidated.
            for (int i = 0; i < points.Size(); ++i)
                kx_InvalidateObjectAndDependencies(points.At(i));
            Commit(ctx);
        }
    }
    static const char *const kTexts[] = {"",
                                         "base_line is not a Line.",
                                         "base_line is relabeled.",
                                         "A base_line support failed.",
                                         "curve evaluation failed.",
                                         "No eligible points were selected."};
    // Code 0 needs no text. A code outside the table is passed over in silence, which also keeps
    // the index within kTexts.
    if (status >= 1 && status <= 5) ReportText(ctx, QString::fromLatin1(kTexts[status]));
}

// ---------------------------------------------------------------- Split (89)

// The three NURBS records of a split, freed together.
struct SplitRecords {
    NURBSurface source, first, second;
    // All three records are initialised at once because the destructor frees all three whichever
    // way Split returns, even when only source, or none, has been filled.
    SplitRecords() {
        kx_InitializeNURBSurface(&source);
        kx_InitializeNURBSurface(&first);
        kx_InitializeNURBSurface(&second);
    }
    ~SplitRecords() {
        kx_DeallocateNURBSurface(&source);
        kx_DeallocateNURBSurface(&first);
        kx_DeallocateNURBSurface(&second);
    }
    // A copy would hold the same kernel memory and free it a second time.
    SplitRecords(const SplitRecords &) = delete;
    SplitRecords &operator=(const SplitRecords &) = delete;
};

void Split(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    // Only the first selected object is split; further ones are ignored.
    kx_OBJ surface = SelectedAt(ctx, 0);
    if (!surface || kx_GetObjectClass(surface) != KX_CLASS_SURFACE) {
        ReportText(ctx, QStringLiteral("Nothing to split"));
        return;
    }
    bool vDirection = false;
    double value = 0.5;
    bool read = false;
    // Word 1 picks the v direction when it starts with v or V, otherwise the split is in u. The
    // value comes from word 2 in the first branch below and from word 1 in the second: "Split v
    // 0.3" cuts at v = 0.3, "Split 0.3" at u = 0.3, and "Split v" at v = 0.5.
    if (Has(ctx, 1) && (ctx.Word(1)[0] == 'v' || ctx.Word(1)[0] == 'V')) vDirection = true;
    if (ctx.n == 3) {
        value = Real(ctx, 2, 0.5);
        read = true;
    } else if (Has(ctx, 1) && !vDirection) {
        // A first argument that does not name v is the value itself.
        value = Real(ctx, 1, 0.5);
        read = true;
    }
    // Both ends are excluded, so 0 and 1 are refused. The range is tested in the positive and then
    // negated so that a NaN, which fails every comparison, is refused too. The default 0.5 needs
    // no test.
    if (read && !(value > 0.0 && value < 1.0)) {
        ReportText(ctx, QStringLiteral("Bad split value, not in range (0,1)"));
        return;
    }
    SplitRecords r;
    // The surface's exact NURBS form is used if it has one. Otherwise an approximation is fitted
    // into the same record, with a tolerance of a thousandth of the surface's size, so 0.01 for a
    // size of 10. The split below works on either in the same way.
    if (!kx_IsSurfNURBExact(surface, -1.0, &r.source)) {
        const double tolerance = 0.001 * kx_GetObjectSize(surface);
        double deviation = 0.0, rmsNormal = 0.0, rmsTangential = 0.0, largest[3] = {0.0, 0.0, 0.0};
        if (kx_MakeSurfNURBApprox(surface, 1, tolerance, -4, -4, 64, 64, 1, &r.source, &deviation, &rmsNormal,
                                  &rmsTangential, largest) != 0) {
            ReportText(ctx, QStringLiteral("Error fitting surface."));
            return;
        }
    }
    // A value outside the NURBS form's knot range splits nothing: say so
    // rather than add two empty halves.
    const int split = vDirection ? kx_NURBSurfVSplit(&r.source, value, &r.first, &r.second)
                                 : kx_NURBSurfUSplit(&r.source, value, &r.first, &r.second);
    // Nothing has been added to the model yet, so a refused split needs no commit, and the records
    // are freed on return.
    if (split != 0) {
        ctx.message.Format("The surface could not be split at %c = %g.", vDirection ? 'v' : 'u', value);
        Report(ctx);
        return;
    }
    kx_OBJ first = kx_NURBSurfAddToModel(ctx.model, &r.first, 0, "Surf1");
    kx_OBJ second = first ? kx_NURBSurfAddToModel(ctx.model, &r.second, 0, "Surf2") : nullptr;
    // The second half is tried only when the first went in. If the second then fails, the first
    // stays in the model, so the change is still committed and the message says which half is
    // lacking.
    if (first) Commit(ctx);
    if (!first || !second) {
        ctx.message = first ? QStringLiteral("The second half could not be added to the model.")
                            : QStringLiteral("The halves could not be added to the model.");
        Report(ctx);
    }
}

// ---------------------------------------------------------------- Smooth (143)

void Smooth(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry < 2) return FailSelection(ctx, "a curve and 1 or more of its control points");
    const double ratio = Real(ctx, 1, 1.0);
    // The first selected object is taken for the curve without a test of its type here; the
    // kernel's code 1 covers an object that does not qualify.
    kx_OBJ curve = SelectedAt(ctx, 0);
    Handles list(Selected(ctx, true, false));
    // Success commits and returns without a message. The other codes go on to Report, and one
    // outside 0 to 3 adds no text of its own.
    switch (kx_SmoothSplineCurve(&list.a, ratio)) {
    case 0:
        Commit(ctx);
        ctx.doc->SetLastEdited(curve);
        return;
    case 1:
        Add(ctx, QStringLiteral("\nFirst selected object is not a type\nthat qualifies for Smooth."));
        break;
    case 2:
        Add(ctx, QStringLiteral("\nSelected curve is in error"));
        break;
    case 3:
        Add(ctx, QStringLiteral("\nNo movable control points were selected."));
        break;
    default:
        break;
    }
    Report(ctx);
}

// ---------------------------------------------------------------- SimilarLabel (69)

void SimilarLabel(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const int count = ctx.selectionAtEntry;
    if (count == 0 || count > 2) return FailSelection(ctx, "a curve (after a source curve or point)");
    const int nv = Int(ctx, 1, 0);
    // The order is word 2 plus one, or 4 without that word, and is then capped at nv. With nv = 3
    // and no word 2 it becomes 3; with nv = 6 and word 2 = 2 it is 3 as well.
    int order = Has(ctx, 2) ? Int(ctx, 2, 0) + 1 : 4;
    if (order > nv) order = nv;
    const std::string prefix = Has(ctx, 3) ? ctx.Word(3) : std::string("v");
    // The curve to be relabelled is the last one selected, and a source, if there is one, comes
    // before it. With a single object selected, the default object goes to the kernel as the
    // source.
    kx_OBJ dest = SelectedAt(ctx, count - 1);
    kx_OBJ source = kx_DEFAULTOBJECT;
    if (count == 2) {
        source = SelectedAt(ctx, 0);
        const int cls = kx_GetObjectClass(source);
        if (cls != KX_CLASS_POINT && cls != KX_CLASS_CURVE)
            return FailSelection(ctx, "a curve (after a source curve or point)");
    }
    if (kx_GetObjectClass(dest) != KX_CLASS_CURVE)
        return FailSelection(ctx, "a curve (after a source curve or point)");
    ctx.message = QStringLiteral("SimilarLabel\n");
    double rms = 0.0;
    // The codes 1 to 3 add their reason under the heading set above and leave the model
    // uncommitted; only code 0 invalidates and saves.
    switch (kx_SimilarLabel(source, dest, 3 * nv, order, nv, prefix.c_str(), &rms)) {
    case 0:
        AddF(ctx, "%s was relabeled.\n", TypeNameBytes(dest).constData());
        // The logarithm of 0 is minus infinity, so an rms of exactly 0 prints 0.00 in its place.
        // An rms of 0.001 prints -3.00.
        AddF(ctx, "rms %5.4f   log rms %5.2f", rms, rms > 0.0 ? std::log10(rms) : 0.0);
        kx_InvalidateObjectAndDependencies(dest);
        Commit(ctx);
        ctx.doc->SetLastEdited(dest);
        break;
    case 1:
        Add(ctx, QStringLiteral("Source curve failed."));
        break;
    case 2:
        Add(ctx, QStringLiteral("Destination curve failed."));
        break;
    case 3:
        Add(ctx, QStringLiteral("Zero velocity on destination curve."));
        break;
    default:
        break;
    }
    Report(ctx);
}

// ---------------------------------------------------------------- FixRelabel (156)

void FixRelabel(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry != 1) return FailSelection(ctx, "exactly 1 Relabel");
    kx_OBJ relabel = SelectedAt(ctx, 0);
    // A wrong count has gone to the script's report only, while a single object of the wrong type
    // is told in the message.
    if (kx_GetObjectType(relabel) != KX_TYPE_RELABEL) {
        Add(ctx, QStringLiteral("\nRequires 1 Relabel to be selected."));
        Report(ctx);
        return;
    }
    double maxChange = 0.0;
    // Here 0 means failure, the reverse of the kernel calls that return 0 for success. Success
    // with a maxChange of 0 means the Relabel needed no correction, so nothing is invalidated and
    // no undo image is saved.
    const int ok = kx_RelabelForceMonotone(relabel, &maxChange);
    Add(ctx, QLatin1Char('\n') + TypeName(relabel));
    if (ok == 0) {
        Add(ctx, QStringLiteral("\nUnable to fix this Relabel.\nNo change."));
    } else if (!(maxChange > 0.0)) {
        Add(ctx, QStringLiteral("\nNo change needed."));
    } else {
        kx_InvalidateObjectAndDependencies(relabel);
        ctx.doc->SaveUndoImage();
        AddF(ctx, " was fixed;\nmaximum change was %6.3f", maxChange);
    }
    Report(ctx);
}

// ---------------------------------------------------------------- ~ArcLengthRelabel (169)

// Each selected object relabelled by arc length. A failure is told in a
// box of its own when a user runs the line; a quiet run (command files,
// automation) opens no box and reports the failures in its message.
void ArcLengthRelabel(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const std::vector<kx_OBJ> objects = Selected(ctx, false, true);
    QStringList failures;
    for (kx_OBJ o : objects) {
        double rms = 0.0;
        // The same kernel tool as in SimilarLabel, here with the default object as source, which
        // spaces the labels in proportion to arc length. The object's class is not tested
        // beforehand; a failure comes back as a code.
        const int rc = kx_SimilarLabel(kx_DEFAULTOBJECT, o, 0, 0, 0, "", &rms);
        if (rc == 0) {
            kx_InvalidateObjectAndDependencies(o);
            // The commit stands inside the loop, so three relabelled curves save three undo
            // images, and a later failure does not affect the ones already done.
            Commit(ctx);
            ctx.doc->SetLastEdited(o);
            const char *type = kx_GetTypeName(kx_GetObjectType(o));
            const char *name = kx_GetObjectName(o);
            const QString text =
                QStringLiteral("%1 %2 has been relabeled in proportion to arc length.")
                    .arg(QString::fromLatin1(type ? type : ""), QString::fromLatin1(name ? name : ""));
            ctx.doc->ShowStatusMessage(text);
            ctx.doc->WriteHistory(text);
            continue;
        }
        const char *why = rc == 1   ? "Source curve evaluation failed."
                          : rc == 2 ? "Error evaluating curve."
                          : rc == 3 ? "Curve has zero-velocity points."
                                    : nullptr;
        // A code without a text of its own is passed over: it opens no box and adds nothing to the
        // list of failures.
        if (!why) continue;
        const QString text = QStringLiteral("Arc-Length Relabel\n") + QString::fromLatin1(why) +
                             QStringLiteral("\nRelabeling failed; no change.");
        if (ctx.quiet)
            failures << TypeName(o) + QLatin1Char('\n') + text;
        else
            platform::MessageBox(text, QString(), platform::MB_OK, QApplication::activeWindow());
    }
    // Only a quiet run fills this list, so an interactive run ends here without a report.
    // Successes have already gone to the status line and the history, one by one.
    if (!failures.isEmpty()) {
        Add(ctx, QLatin1Char('\n') + failures.join(QLatin1Char('\n')));
        Report(ctx);
    }
}

// ---------------------------------------------------------------- ~BalancePolyCurve (68)

void BalancePolyCurve(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry != 1) return FailSelection(ctx, "exactly 1 PolyCurve");
    kx_OBJ poly = SelectedAt(ctx, 0);
    ctx.message = QStringLiteral("BalancePolyCurve\n");
    // The type is not tested here; the kernel answers an object that does not qualify with code 1.
    const int rc = kx_BalancePolyCurve(poly);
    static const char *const kTexts[] = {"", "Selected entity doesn't qualify.\n", "Support failed.\n",
                                         "Singular equations.\n", "Results not monotone.\n"};
    if (rc == 0) {
        Add(ctx, QStringLiteral("Transition t-values were changed."));
        kx_InvalidateObjectAndDependencies(poly);
        Commit(ctx);
        ctx.doc->SetLastEdited(poly);
    } else if (rc >= 1 && rc <= 4) {
        // Each text ends in a line break, so "No change..." stands on a line of its own: code 3
        // gives "Singular equations." and then that line. A code outside 0 to 4 reports the
        // heading alone.
        Add(ctx, QString::fromLatin1(kTexts[rc]) + QStringLiteral("No change..."));
    }
    Report(ctx);
}

// ---------------------------------------------------------------- MCReversal (40)

void MCReversal(CommandContext &ctx) { kx_SetMCReversal(EqualNoCase(ctx.Word(1), "OFF") ? 0 : 1); }

// ---------------------------------------------------------------- Solve (62)

void Solve(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry == 0)
        return FailSelection(ctx, "free points and (point, plane or surface) pairs");
    Handles list(Selected(ctx, true, true));
    // Zeroed first so that the message prints an empty explanation, not stray bytes, if the kernel
    // writes none.
    char explanation[256] = {0};
    const int e = kx_Solve(ctx.model, &list.a, explanation);
    if (e != 0) {
        ctx.message.Format("error %d\n %s", e, explanation);
        Report(ctx);
    }
    Commit(ctx);
}

// ---------------------------------------------------------------- ~SetNURBFixup (66)

void SetNURBFixup(CommandContext &ctx) {
    // This sets a switch of the host and changes no object, so it asks for no model and commits
    // nothing. Without word 1 the value is 0, and without a current host the call does nothing.
    if (LanguageHost *host = LanguageHost::Current()) host->SetNurbsFixup(Int(ctx, 1, 0));
}

// ---------------------------------------------------------------- TransmuteToFrame (172)

void TransmuteToFrame(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry == 0) return FailSelection(ctx, "points and a frame");
    const int kind = Int(ctx, 1, 0);
    // A third word (the usage's "*") stands the global origin in for the frame.
    const bool withFrame = ctx.n < 3;
    std::vector<kx_OBJ> list = Selected(ctx, true, true);
    kx_OBJ frame = kx_DEFAULTOBJECT;
    if (withFrame) {
        // The frame must be the last object selected. It is taken off the list so that it is not
        // transmuted along with the points. An empty list leaves frame null, and the kernel is
        // then not called.
        frame = list.empty() ? nullptr : list.back();
        if (!list.empty()) list.pop_back();
    }
    Handles points(list);
    const int transmuted = frame ? kx_TransmuteToFramePoints(&points.a, frame, kind) : 0;
    if (transmuted > 0) {
        // The kernel returns a count, not which points it converted, so everything left on the
        // list is invalidated. When the count is 0 there is neither an invalidation nor an undo
        // image.
        for (kx_OBJ o : list)
            kx_InvalidateObjectAndDependencies(o);
        Commit(ctx);
    }
    // The first figure is the whole selection, frame included: four points and a frame, all
    // converted, read as 5 selected and 4 transmuted.
    AddF(ctx, "\n%d objects were selected.\n", ctx.selectionAtEntry);
    AddF(ctx, "%d objects were transmuted to FramePoints\n", transmuted);
    if (withFrame && frame) Add(ctx, QStringLiteral("based on ") + TypeName(frame));
    Report(ctx);
}

// ---------------------------------------------------------------- ProjectToPlane (173)

void ProjectToPlane(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const int count = ctx.selectionAtEntry;
    if (count < 2) return FailSelection(ctx, "a plane and 1 or more AbsPoints");
    kx_OBJ plane = SelectedAt(ctx, 0);
    int projected = 0;
    double origin[3] = {0.0, 0.0, 0.0}, normal[3] = {0.0, 0.0, 0.0};
    // If the plane can't be evaluated, the loop is skipped and the report gives 0 points, with no
    // commit.
    if (kx_EvalPlane(plane, origin, normal)) {
        for (int i = 1; i < count; ++i) {
            kx_OBJ o = SelectedAt(ctx, i);
            if (!o) continue;
            double p[3], q[3];
            // Only AbsPoints are moved, by overwriting their reals 0 to 2 with the projected
            // coordinates: (1, 2, 5) goes to (1, 2, 0) on the plane z = 0. The type is tested
            // first, so p is evaluated, and q computed, only for them. Objects of other types are
            // not counted.
            if (kx_GetObjectType(o) == KX_TYPE_ABSPOINT && kx_EvalPoint(o, p)) {
                kx_PrjPtNormalToPl(p, origin, normal, q);
                for (int k = 0; k < 3; ++k)
                    kx_SetObjectReal(o, k, q[k]);
                ++projected;
            }
            kx_InvalidateObjectAndDependencies(o);
        }
    }
    if (projected > 0) Commit(ctx);
    AddF(ctx, "\n%d points were projected to plane.", projected);
    Report(ctx);
}

// ---------------------------------------------------------------- SortPoints (177)

void SortPoints(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry <= 2) return FailSelection(ctx, "3 or more points");
    // With 2, points are sorted by their place in their common host surface; any other number
    // counts as 3 and sorts them in space.
    const int nDim = Int(ctx, 1, 3) == 2 ? 2 : 3;
    const double factor = Real(ctx, 2, 0.9);
    const std::vector<kx_OBJ> list = Selected(ctx, true, true);
    const int n = static_cast<int>(list.size());
    bool ok = n > 0;
    kx_OBJ host = nullptr;
    // Points are required in both cases. For nDim = 2 each object is compared with the host of the
    // one before it, the first having nothing to match, so at the end all share one host. That
    // matters because parameters on different surfaces can't be compared. The first misfit ends
    // the loop.
    for (int i = 0; ok && i < n; ++i) {
        kx_OBJ o = list[static_cast<size_t>(i)];
        if (kx_GetObjectClass(o) != KX_CLASS_POINT) {
            ok = false;
        } else if (nDim == 2) {
            kx_OBJ h = kx_GetObjectHost1(o, 2);
            if (kx_GetObjectSubClass(o) != 'm' || !h || (i > 0 && h != host)) ok = false;
            host = h;
        }
    }
    if (!ok) {
        Add(ctx,
            QStringLiteral("\nThe Selection Set must consist of points only,\nor when nDim = 2, magnets or "
                           "rings (all on the\nsame host surface)."));
        Report(ctx);
        return;
    }
    Array points;
    // A table counted from 1, with a row for each point and nDim columns: five points in space
    // give rows 1 to 5 and columns 1 to 3. Row i + 1 belongs to list[i], and the sorted order
    // refers to these row numbers.
    kx_Redim(points.get(), 2, 1, n, 1, nDim);
    for (int i = 0; i < n; ++i) {
        kx_OBJ o = list[static_cast<size_t>(i)];
        double v[3] = {0.0, 0.0, 0.0};
        bool evaluated;
        if (nDim == 2) {
            kx_OBJ h = nullptr;
            evaluated = kx_EvalMagnet(o, &h, v) != 0;
        } else {
            evaluated = kx_EvalPoint(o, v) != 0;
        }
        // One point that can't be evaluated ends the verb. This happens before the selection is
        // cleared, so the user keeps the old order.
        if (!evaluated) {
            Add(ctx, QStringLiteral("\nOne or more points can't be evaluated.\n"));
            Report(ctx);
            return;
        }
        for (int k = 0; k < nDim; ++k)
            kx::A2(points.get(), i + 1, k + 1) = v[k];
    }
    Ints order;
    double length = 0.0;
    int changes = 0;
    double seconds = 0.0;
    {
        // The inner block limits the busy state to the sort and ends it before the selection is
        // rebuilt and the report is shown.
        BusyScope busy(ctx.doc->Host());
        const double start = CurrentTimeSeconds();
        changes = kx_SpatialSortPoints(factor, points.get(), &order.a, &length);
        seconds = CurrentTimeSeconds() - start;
    }
    ctx.doc->ClearSelection();
    for (int i = 0; i < order.Size(); ++i) {
        const int row = order.At(i);
        // Row numbers become list positions by subtracting 1: an order of 3, 1, 2 selects list[2],
        // list[0], list[1]. The list was gathered before the selection was cleared, so it still
        // holds the objects. A row outside 1 to n is skipped.
        if (row >= 1 && row <= n) ctx.doc->AppendToSelection(list[static_cast<size_t>(row - 1)]);
    }
    AddF(ctx, "\n%d points sorted.\n", n);
    if (seconds > 0.0) AddF(ctx, "%d changes, %3.1f sec., path = %3.3f", changes, seconds, length);
    Report(ctx);
}

// ---------------------------------------------------------------- SeedAtPoint (195)

void SeedAtPoint(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const QString need = QStringLiteral("\nA solid and one or more points must be selected.");
    if (ctx.selectionAtEntry < 2) {
        Add(ctx, need);
        Report(ctx);
        return;
    }
    Handles list(Selected(ctx, true, false));
    const int m = list.Size();
    // The kernel compares the kinds and order of the objects with the pattern; a mismatch gets the
    // same text as too few objects.
    if (!kx_QualifyObjectsWRTPattern(&list.a, "o(p)", 1)) {
        Add(ctx, need);
    } else {
        kx_OBJ solid = SelectedAt(ctx, 0);
        // A word 1 above 0 makes each seed take the place of its point. By default the points stay
        // and the seeds are added beside them.
        const bool replace = Int(ctx, 1, 0) > 0;
        char prefix[64] = {0};
        int created = 0;
        // Asks for one prefix that is free with all the numbers 1 to m - 1, one for each object
        // after the solid, so the names built in the loop do not clash with names already in the
        // model.
        if (!kx_MakeUniqueNameSet(ctx.model, "", 1, m - 1, nullptr, prefix)) {
            Add(ctx, QStringLiteral("\nNo free names were found for the seeds."));
        } else {
            // The name is copied once, so the text used in the loop does not depend on the
            // kernel's own string while objects are being created and replaced.
            const QByteArray solidName = QByteArray(kx_GetObjectName(solid) ? kx_GetObjectName(solid) : "");
            for (int i = 1; i < m; ++i) {
                kx_OBJ point = list.At(i);
                // A skipped point keeps its number: if the second of three points is passed over,
                // the seeds carry the numbers 1 and 3.
                if (!kx_CanServeAs(point, 'p', 1)) continue;
                double xyz[3], uvw[3] = {0.0, 0.0, 0.0};
                // A point whose place in the solid is not found gets no seed
                // rather than one at a guess.
                if (!kx_EvalPoint(point, xyz) || !kx_XYZ2UVW(solid, xyz, uvw)) continue;
                char name[96];
                std::snprintf(name, sizeof name, "%s%-d", prefix, i);
                char text[512];
                // The seed is created from a line of the kernel's object syntax, so the solid is
                // referred to by name and the position is rounded to five decimals: 0.1234567 is
                // written as 0.12346.
                std::snprintf(text, sizeof text, "AbsSeed %s 13 1 / 0 %s %.5f %.5f %.5f ;", name,
                              solidName.constData(), uvw[0], uvw[1], uvw[2]);
                kx_OBJ seed = kx_CreateObjectFromSyntax(ctx.model, text, nullptr);
                if (!seed) continue;
                ++created;
                if (replace) {
                    int canDelete = 0;
                    // Reached only once the seed exists, so a point whose seed could not be
                    // created is never replaced.
                    kx_ReplaceObject2(point, seed, &canDelete);
                }
            }
        }
        AddF(ctx, "\n\n%d seeds were created.", created);
    }
    ctx.doc->UpdateViewsAndItems(nullptr, HINT_MODEL_CHANGED, nullptr);
    // The waiting views finish their drawing now, not in the background.
    if (LanguageHost *host = LanguageHost::Current()) host->FinishRedraws();
    ctx.doc->SaveUndoImage();
    Report(ctx);
}

// ---------------------------------------------------------------- Twist (220)

void Twist(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    kx_OBJ beads[2] = {SelectedAt(ctx, 0), SelectedAt(ctx, 1)};
    if (ctx.selectionAtEntry != 2 || !beads[0] || !beads[1] || !kx_CanServeAs(beads[0], 'e', 0) ||
        !kx_CanServeAs(beads[1], 'e', 0)) {
        ReportText(ctx, QStringLiteral("Requires 2 bead/rings selected."));
        return;
    }
    // One row for each bead: P is its point and D the first derivative of its curve there.
    double P[2][3], D[2][3];
    for (int k = 0; k < 2; ++k) {
        kx_OBJ curve = nullptr;
        double t = 0.0;
        // The bead supplies its curve and the parameter t on it, and the curve is then evaluated
        // at t. The messages number beads and curves from 1, in the order of selection.
        if (!kx_EvalBead(beads[k], &curve, &t) || !curve) {
            ctx.message.Format("Bead %d evaluation failed.", k + 1);
            Report(ctx);
            return;
        }
        if (!kx_CurvePtLevel1(curve, t, P[k], D[k])) {
            ctx.message.Format("Curve %d evaluation failed.", k + 1);
            Report(ctx);
            return;
        }
    }
    double V[3];
    kx_MakeVector3(P[0], P[1], V);
    // V joins the two beads. Its triple product with the two tangents, divided by the three
    // lengths, lies between -1 and 1 and does not depend on how fast the curves are parametrised.
    // With V = (0, 0, 1) and tangents (1, 0, 0) and (0, 1, 0) it is 1 / 1 = 1; parallel tangents
    // give 0.
    const double T = kx_TripleProd(V, D[0], D[1]);
    const double denominator = kx_Length3(D[1]) * kx_Length3(V) * kx_Length3(D[0]);
    // The product of lengths is 0 when the beads coincide or a curve has zero velocity at its
    // bead. No angle is defined then, and the division would give no usable number.
    if (denominator == 0.0)
        ctx.message = QStringLiteral("Indeterminate, 0/0.");
    else
        ctx.message.Format("sin(twist) = %.6f", T / denominator);
    Report(ctx);
}

// ---------------------------------------------------------------- ~SnapGeodesic (18)

void SnapGeodesic(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    // A nonzero word 1 counts as 1 and widens the listing at the end by one station row before the
    // start and one after the finish.
    const int lb = Int(ctx, 1, 0) != 0 ? 1 : 0;
    const int nt = Int(ctx, 2, 8);
    const double offset = Real(ctx, 3, 0.0);
    // The target curvature is 0 (a geodesic) unless word 4 gives one.
    const double kg = Real(ctx, 4, 0.0);
    kx_OBJ graph = kx_DEFAULTOBJECT;
    // Without word 5 the default object is used. A name that is given but not found ends the verb;
    // it does not fall back to the default.
    if (Has(ctx, 5)) {
        graph = ctx.ObjectNamed(ctx.Word(5));
        if (!graph) {
            if (ctx.interp) ctx.interp->CheckParameter(false, 6, ctx);
            return;
        }
    }
    const double tol = Real(ctx, 6, 0.001);

    // Both magnets give their (u, v); the surface is the second one's host.
    kx_OBJ surface = nullptr;
    double uv[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    bool magnets = ctx.selectionAtEntry >= 2;
    // The loop stops at the first object that is not a magnet with a host, so uv and surface are
    // complete only if magnets is still true afterwards.
    for (int k = 0; magnets && k < 2; ++k) {
        kx_OBJ m = SelectedAt(ctx, k);
        kx_OBJ host = nullptr;
        magnets = m && kx_Magnet(m, &host, &uv[k][0], &uv[k][1]) && host;
        surface = host;
    }
    if (!magnets) {
        ReportText(ctx, QStringLiteral("Requires 2 magnets selected."));
        return;
    }
    int32_t orientation = 0;
    kx_GetObjectOrient(surface, &orientation);
    Array points, normals, control, stations;
    int nu = 0, nv = 0;
    // This must come before the snap, which takes the grid sizes nu and nv and the table of
    // normals filled in here.
    kx_TabulateNormals(surface, orientation, &nu, &nv, points.get(), normals.get());
    kx_Redim(control.get(), 2, 1, 2, 1, 2);
    // The control table counts from 1: row 1 holds u and v of the first magnet and row 2 those of
    // the second, so uv[1][0] goes to row 2, column 1.
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 2; ++c)
            kx::A2(control.get(), k + 1, c + 1) = uv[k][c];
    double arc = 0.0;
    const int e = kx_SnapGeodesic(surface, nu, nv, normals.get(), offset, control.get(), tol, kg, graph, lb,
                                  nt, stations.get(), &arc);
    QString text = QString::asprintf(" err = %d\n", e);
    // The station rows that the kernel filled (none after some failures).
    const s_Array *s = stations.get();
    // The bounds are tested before anything is read, because an unfilled array has no element to
    // index. The loop needs three dimensions, with 0 inside the second and 1 to 5 inside the
    // third; otherwise the text holds only the error code and the arc length.
    if (kx_NDims(s) == 3 && kx_LBound(s, 3) <= 1 && kx_UBound(s, 3) >= 5 && kx_LBound(s, 2) <= 0 &&
        kx_UBound(s, 2) >= 0) {
        // The rows run from -lb to nt + lb: the default nt = 8 with lb = 1 gives -1 to 9, which is
        // 11 rows. Rows outside the bounds of the first dimension are left out, so a shorter array
        // is not read past its ends.
        for (int j = -lb; j <= nt + lb; ++j) {
            if (j < kx_LBound(s, 1) || j > kx_UBound(s, 1)) continue;
            for (int c = 1; c <= 5; ++c)
                text += QString::asprintf(" %8.3lf", kx::A3(s, j, 0, c));
            text += QLatin1Char('\n');
        }
    }
    text += QString::asprintf(" arc %8.3lf", arc);
    ReportText(ctx, text);
}

// The rows stand in rising order of verb number, and each number is the one given in the heading
// of its section above. Static storage keeps the span returned below valid for the whole run.
const VerbHandlerRow kRows[] = {
    {18, SnapGeodesic},
    {24, Relax},
    {40, MCReversal},
    {62, Solve},
    {66, SetNURBFixup},
    {68, BalancePolyCurve},
    {69, SimilarLabel},
    {87, Stretch},
    {89, Split},
    {143, Smooth},
    {156, FixRelabel},
    {169, ArcLengthRelabel},
    {172, TransmuteToFrame},
    {173, ProjectToPlane},
    {177, SortPoints},
    {195, SeedAtPoint},
    {220, Twist},
};

} // namespace

// The handlers are private to this file and leave it only through this span, so a verb without a
// row in the table can't be reached from outside.
std::span<const VerbHandlerRow> ModellingToolVerbs() { return kRows; }
