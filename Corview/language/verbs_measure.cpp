// Measurement and surface-property verbs: the closest point of a set of
// surfaces, the points at a location, distances and overlap of curves, the
// closest approach of a curve to a line, planarity, the differential
// geometry at a magnet, the forming difficulty of a surface, the Jacobian
// range of a solid and the divergence-theorem volumes of a surface list.
// The kernel measures; these verbs check the selection, pass the words on
// and put the numbers into the command message.
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/verb_support_b_common.h"

#include <kxkernel/kxkernel.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace verbsb;

namespace {

// A null object and an object without a name both give an empty string; building a std::string
// from a null pointer would be undefined.
std::string NameOf(kx_OBJ o) {
    const char *n = o ? kx_GetObjectName(o) : nullptr;
    return n ? std::string(n) : std::string();
}

// Gives a script's line as failed with why; nothing more is shown.
void Fail(CommandContext &ctx, const QString &why) {
    if (ctx.interp) ctx.interp->FailLine(why);
}

// Reports text as the message and fails the line with it.
void ReportFailure(CommandContext &ctx, const QString &text) {
    // Both calls are needed: the first marks the script line as failed, which does nothing without
    // an interpreter, and the second puts the text into the message.
    Fail(ctx, text);
    ReportText(ctx, text);
}

// The line given as failed for a selection the verb cannot measure.
void FailSelection(CommandContext &ctx, const char *needs) {
    // The two strings go in with one arg call, so a percent sign inside the verb name cannot be
    // taken for a place marker. The count follows separately as %3.
    Fail(ctx, QStringLiteral("%1 needs %2 selected; %3 are selected. Nothing was measured.")
                  .arg(ctx.verbName, QLatin1String(needs))
                  .arg(ctx.selectionAtEntry));
}

// ClosestPoint (65).
void ClosestPoint(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const std::vector<kx_OBJ> list =
        ctx.selectionAtEntry > 1 ? Selected(ctx, true, true) : std::vector<kx_OBJ>();
    if (list.empty()) return FailSelection(ctx, "a point and 1 or more surfaces");
    // The order of selection matters: the first object is the point to measure from, and the rest
    // are handed on as the surfaces.
    kx_OBJ p = list.front();
    if (kx_GetObjectClass(p) != KX_CLASS_POINT) {
        Add(ctx, QStringLiteral("\nFirst selection must be a point."));
        Fail(ctx, QStringLiteral("First selection must be a point."));
        return Report(ctx);
    }
    Handles surfaces(std::vector<kx_OBJ>(list.begin() + 1, list.end()));
    double P[3] = {0, 0, 0}, uv[2] = {0, 0}, foot[3] = {0, 0, 0}, d = 0;
    kx_EvalPoint(p, P);
    kx_OBJ found = nullptr;
    // If the list holds nothing but the point, the kernel is not called and err is 1, which takes
    // the same path as a failed search.
    const int err = surfaces.Size() > 0 ? kx_ClosestPoint(&surfaces.a, P, &found, uv, foot, &d) : 1;
    // Written on failure too. With no surfaces to search, the name is then empty and the numbers
    // are the zeros set above.
    ctx.message.Format("err= %d  surf= %s   u,v= %7.3f, %7.3f\np1: %7.3f %7.3f %7.3f   d= %7.3f", err,
                       NameOf(found).c_str(), uv[0], uv[1], foot[0], foot[1], foot[2], d);
    if (err != 0) Fail(ctx, ctx.message.Text() + QStringLiteral("\nNo closest point was found."));
    Report(ctx);
}

// GetPointsAt (86).
void GetPointsAt(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    // One millionth of the model's size: a model of size 30 matches points within 0.00003.
    const double tol = kx_GetModelSize(ctx.model) * 0.000001;
    kx_OBJ p = ctx.selectionAtEntry == 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    double location[3];
    // The last test also fills location, so it must come after the null and class tests and before
    // any use of the coordinates.
    if (!p || kx_GetObjectClass(p) != KX_CLASS_POINT || !kx_EvalPoint(p, location))
        return FailSelection(ctx, "exactly 1 point that evaluates");
    std::string mask = Has(ctx, 1) && ctx.Word(1) != "*" ? ctx.Word(1) : std::string();
    // The name mask is cut to its first 19 characters.
    if (mask.size() > 19) mask.resize(19);
    Ints layers;
    // ctx.n counts the verb itself, so 3 means verb, mask and at least one layer. With fewer words
    // the kernel gets a null layer list instead of an empty one.
    const bool withLayers = ctx.n >= 3;
    for (int i = 2; withLayers && i < ctx.n; ++i)
        kx_AppendToSDAI(&layers.a, IntWord(ctx.Word(i)));
    Handles found;
    Ints letters;
    const int n = kx_GetPointsAtLocation(ctx.model, location, withLayers ? &layers.a : nullptr, mask.c_str(),
                                         tol, nullptr, &found.a, &letters.a);
    ctx.message = QString();
    // Bounded by both the returned count and the list's real length. A missing letter shows as a
    // blank, and no points found leaves the message empty.
    for (int i = 0; i < n && i < found.Size(); ++i)
        AddF(ctx, "%c %s\n", static_cast<char>(i < letters.Size() ? letters.At(i) : ' '),
             NameOf(found.At(i)).c_str());
    Report(ctx);
}

// The bounding-box line that ~CurveDist starts with (successFormat takes
// the distance).
void BoxDistance(CommandContext &ctx, kx_OBJ a, kx_OBJ b, const char *successFormat) {
    BBox boxA, boxB;
    double d = 0;
    // A failure here replaces the whole message but does not stop the verb; CurveDist goes on to
    // measure the curves. The format passed in must take exactly one floating-point value.
    if (kx_GetObjectBBox(a, &boxA) && kx_GetObjectBBox(b, &boxB) &&
        kx_DistanceBetweenBBoxes(&boxA, &boxB, &d))
        AddF(ctx, successFormat, d);
    else
        ctx.message = QStringLiteral("kx_DistanceBetweenBBoxes failed\n");
}

// ~CurveDist (100).
void CurveDist(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry != 2) return FailSelection(ctx, "exactly 2 curves or surfaces");
    const int sameMesh = Int(ctx, 1, 1), reverse = Int(ctx, 2, 0), subdivs = Int(ctx, 3, 0);
    // Words 4 and 5 belong to the first and second selected object, in that order, and both
    // default to 1.
    const int edges[2] = {Int(ctx, 4, 1), Int(ctx, 5, 1)};
    const kx_OBJ objects[2] = {ctx.doc->GetSelectedObject(0), ctx.doc->GetSelectedObject(1)};
    ctx.message = QString();
    BoxDistance(ctx, objects[0], objects[1], " BBox distance: %8.3f\n");
    double rms = 0, largest = 0;
    // The bounding-box line is already in the message at this point, so it is still shown when the
    // curve measurement fails.
    if (!kx_DistanceBetweenCurves(sameMesh, reverse, subdivs, objects, edges, &rms, &largest)) {
        Add(ctx, QStringLiteral("kx_DistanceBetweenCurves failed\n"));
        Fail(ctx, QStringLiteral("The distance between the curves could not be measured."));
        return Report(ctx);
    }
    AddF(ctx, "curve distance: %8.3f", rms);
    // The logarithm exists for positive values alone: 0.001 gives -3.00, while a distance of zero
    // leaves the line out.
    if (rms > 0) AddF(ctx, "\nlog distance = %6.2f", std::log10(rms));
    Report(ctx);
}

// ~LineXCurve (128).
void LineXCurve(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    // Both stay null unless exactly two objects were selected, so the null tests below also cover
    // a wrong count.
    kx_OBJ beads[2] = {nullptr, nullptr};
    if (ctx.selectionAtEntry == 2) {
        beads[0] = ctx.doc->GetSelectedObject(0);
        beads[1] = ctx.doc->GetSelectedObject(1);
    }
    if (!beads[0] || !beads[1] || kx_GetObjectType(beads[0]) != KX_TYPE_ABSBEAD ||
        kx_GetObjectType(beads[1]) != KX_TYPE_ABSBEAD)
        return ReportText(ctx, QStringLiteral("Requires 2 AbsBeads to be selected."));
    // The first bead supplies the curve and the second the line, so swapping the selection changes
    // what is asked. A missing line is refused at once; a missing curve ends below as error code
    // 1.
    kx_OBJ curve = kx_GetObjectHost(beads[0], 1), line = kx_GetObjectHost(beads[1], 1);
    if (!line || kx_GetObjectType(line) != KX_TYPE_LINE)
        return ReportFailure(ctx, QStringLiteral("2nd bead must be on a Line."));
    kx_Line ln;
    // Zero means success here, the reverse of kx_EvalPoint, where zero means failure.
    if (kx_EvalLine(line, ln.point, ln.dir) != 0)
        return ReportFailure(ctx, QStringLiteral("Line evaluation failed."));
    double t = 0, onCurve[3], foot[3], dist = 0;
    const int err = curve ? kx_LineXCurve(curve, ln, 1, &t, onCurve, foot, &dist) : 1;
    if (err != 0) {
        ctx.message.Format("error code %d", err);
        return Report(ctx);
    }
    kx_OBJ end = nullptr;
    double Q[3] = {0, 0, 0};
    if (kx_GetObjectUnrealSup(line, 2, &end) == 0 && end) kx_EvalPoint(end, Q);
    // The foot's place along the line from its start, signed: a foot
    // before the start gives a negative parameter.
    double along = 0, len2 = 0;
    // Projects the foot onto the line's start-to-end vector. With the start at 0, the end at 4 and
    // the foot at 1 on the same axis, along is 4 and len2 is 16, so s is 0.25; a foot at -1 gives
    // -0.25.
    for (int k = 0; k < 3; ++k) {
        along += (foot[k] - ln.point[k]) * (Q[k] - ln.point[k]);
        len2 += (Q[k] - ln.point[k]) * (Q[k] - ln.point[k]);
    }
    // Start and end at the same place leave no direction to measure along, so s is 0 instead of a
    // division by zero.
    const double s = len2 > 0 ? along / len2 : 0.0;
    // Up to here the model is untouched, so the early returns need no undo. Now both beads are
    // moved to the closest approach: the first to t on the curve, the second to s on the line.
    kx_SetObjectRealConstant(beads[0], 0, t);
    kx_SetObjectRealConstant(beads[1], 0, s);
    kx_InvalidateObjectAndDependencies(beads[0]);
    kx_InvalidateObjectAndDependencies(beads[1]);
    // Comes after both beads are invalidated, so that views and undo image reflect the two moves
    // together.
    ctx.doc->RefreshAllViews(nullptr, 3, nullptr);
    ctx.doc->SaveUndoImage();
    ctx.message.Format("t = %.5f   distance = %.5f", t, dist);
    Report(ctx);
}

// ~CurveOverlap (219).
void CurveOverlap(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    kx_OBJ c[2] = {nullptr, nullptr};
    if (ctx.selectionAtEntry == 2) {
        c[0] = ctx.doc->GetSelectedObject(0);
        c[1] = ctx.doc->GetSelectedObject(1);
    }
    if (!c[0] || !c[1] || kx_GetObjectClass(c[0]) != KX_CLASS_CURVE ||
        kx_GetObjectClass(c[1]) != KX_CLASS_CURVE)
        return ReportText(ctx, QStringLiteral("Requires 2 curves selected."));
    const int nt = ctx.n >= 2 ? IntWord(ctx.Word(1)) : 16;
    const double tol = ctx.n >= 3 ? RealWord(ctx.Word(2)) : 0.001;
    // Runs the search twice with the curves swapped and reports each verdict, since the search
    // takes the pair in order.
    for (int pass = 0; pass < 2; ++pass) {
        const kx_OBJ pair[2] = {c[pass], c[1 - pass]};
        // The first two values belong to the first curve of the pair and the last two to the
        // second. They are printed after "no overlap" as well, so they need a starting value.
        double overlap[4] = {0, 0, 0, 0};
        const int ok = kx_FindCurveOverlap(pair, nt, tol, overlap);
        AddF(ctx, "\n%s\n", ok ? "success" : "no overlap");
        for (int k = 0; k < 2; ++k)
            AddF(ctx, "\n%s %7.4f %7.4f", NameOf(pair[k]).c_str(), overlap[2 * k], overlap[2 * k + 1]);
    }
    Report(ctx);
}

// Planar (202).
void Planar(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry != 1) {
        FailSelection(ctx, "exactly 1 surface");
        return Report(ctx);
    }
    kx_OBJ s = ctx.doc->GetSelectedObject(0);
    if (!s || kx_GetObjectClass(s) != KX_CLASS_SURFACE) {
        Add(ctx, QStringLiteral("\nOne surface needs to be selected."));
        Fail(ctx, QStringLiteral("One surface needs to be selected."));
        return Report(ctx);
    }
    // The default tolerance is a millionth of the surface's size, 0.00001 for a size of 10. A
    // given word 1 is taken as an absolute distance.
    const double tol = Real(ctx, 1, kx_GetObjectSize(s) * 0.000001);
    double point[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    const int planar = kx_IsSurfPlanar(s, tol, point, normal);
    AddF(ctx, "\n%s\n", planar ? "YES" : "NO");
    // The point and normal describe the plane that was found, so they are left out after a NO.
    if (planar)
        AddF(ctx, "pt: %7.3f %7.3f %7.3f\nun: %7.3f %7.3f %7.3f", point[0], point[1], point[2], normal[0],
             normal[1], normal[2]);
    Report(ctx);
}

void AddVector(CommandContext &ctx, const char *label, const double v[3]) {
    AddF(ctx, "%s = %8.3f %8.3f %8.3f\n", label, v[0], v[1], v[2]);
}

// The surface frame at (u, v) for FundForms: the point and the first
// derivatives of the surface's first-level evaluation, the second
// derivatives as differences of those first derivatives a small step
// apart (central inside the square, three-point one-sided at its edges).
// The point grid's differences, a grid interval apart, would show Xu and
// Xv a few per cent off. A surface that does not evaluate there falls back
// to the grid.
bool SurfaceFrame(kx_OBJ s, const double uv[2], double X[3], double Xu[3], double Xv[3], double Xuu[3],
                  double Xuv[3], double Xvv[3]) {
    // When the first-level evaluation fails at the point itself, all six vectors come from the
    // grid, so that they belong together.
    if (!kx_SurfacePtLevel1(s, uv, X, Xu, Xv))
        return kx_SurfacePtLevel2(s, uv, X, Xu, Xv, Xuu, Xuv, Xvv) != 0;
    const double h = 1e-4;
    // The index d is the parameter being stepped, 0 for u and 1 for v. du[d] collects the change
    // of Xu in that direction and dv[d] the change of Xv.
    double du[2][3], dv[2][3];
    for (int d = 0; d < 2; ++d) {
        // Offsets in steps of h and their weights for the derivative.
        int steps[3] = {-1, 1, 0};
        double weights[3] = {-0.5, 0.5, 0.0};
        // Chosen when a step back would leave the square: at u = 0 the samples are 0, h and 2h.
        // Weights -1.5, 2, -0.5 keep second-order accuracy; for f = u * u they give 2hh - 0.5 *
        // 4hh = 0, the exact slope.
        if (uv[d] >= 0.0 && uv[d] - h < 0.0) {
            steps[0] = 0, steps[1] = 1, steps[2] = 2;
            weights[0] = -1.5, weights[1] = 2.0, weights[2] = -0.5;
        } else if (uv[d] <= 1.0 && uv[d] + h > 1.0) {
            // The mirror image at the upper edge: the steps run inward from 1 and the weights
            // change sign.
            steps[0] = 0, steps[1] = -1, steps[2] = -2;
            weights[0] = 1.5, weights[1] = -2.0, weights[2] = 0.5;
        }
        for (int c = 0; c < 3; ++c)
            du[d][c] = dv[d][c] = 0.0;
        for (int k = 0; k < 3; ++k) {
            // The central form has two samples, so its third slot is skipped and costs no surface
            // evaluation.
            if (weights[k] == 0.0) continue;
            double at[2] = {uv[0], uv[1]}, p[3], su[3], sv[3];
            at[d] += steps[k] * h;
            // If a neighbouring sample fails, all three second derivatives come from the grid. The
            // grid's point and first derivatives go into the scratch arrays, which keeps the more
            // exact X, Xu and Xv already found.
            if (!kx_SurfacePtLevel1(s, at, p, su, sv))
                return kx_SurfacePtLevel2(s, uv, p, su, sv, Xuu, Xuv, Xvv) != 0;
            for (int c = 0; c < 3; ++c) {
                du[d][c] += weights[k] * su[c] / h;
                dv[d][c] += weights[k] * sv[c] / h;
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        Xuu[c] = du[0][c];
        // The mixed derivative is available twice, as the change of Xv along u and of Xu along v.
        // On a smooth surface they agree, and the mean evens out small differences from the
        // stepping.
        Xuv[c] = 0.5 * (dv[0][c] + du[1][c]);
        Xvv[c] = dv[1][c];
    }
    return true;
}

// FundForms (139).
void FundForms(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry != 1) return FailSelection(ctx, "exactly 1 magnet or ring");
    kx_OBJ m = ctx.doc->GetSelectedObject(0);
    const char sub = m ? kx_GetObjectSubClass(m) : 0;
    // A null object has sub 0 and is refused by the first test, so kx_GetObjectError is not
    // reached with it.
    if ((sub != 'm' && sub != 'r') || kx_GetObjectError(m) != 0)
        return ReportFailure(ctx, QStringLiteral("FundForms requires selection of a valid magnet or ring."));
    kx_OBJ surface = nullptr;
    double uv[2] = {0, 0};
    kx_EvalMagnet(m, &surface, uv);
    char fullName[512] = "";
    if (surface) kx_GetObjectFullName(surface, fullName);
    ctx.message.Format("Fundamental Forms for\n %s", fullName);
    AddF(ctx, " at u = %7.4f, v = %7.4f\n", uv[0], uv[1]);
    int32_t orient = 0;
    if (surface) kx_GetObjectOrient(surface, &orient);
    double X[3] = {0, 0, 0}, Xu[3] = {0, 0, 0}, Xv[3] = {0, 0, 0}, Xuu[3] = {0, 0, 0}, Xuv[3] = {0, 0, 0},
           Xvv[3] = {0, 0, 0};
    // Skipped without a surface, in which case the derivatives stay at the zeros set above and are
    // printed so.
    if (surface) SurfaceFrame(surface, uv, X, Xu, Xv, Xuu, Xuv, Xvv);
    // Replaces the surface point from SurfaceFrame with the evaluation of the selected object
    // itself.
    kx_EvalPoint(m, X);
    AddVector(ctx, "X  ", X);
    AddVector(ctx, "Xu ", Xu);
    AddVector(ctx, "Xv ", Xv);
    AddVector(ctx, "Xuu", Xuu);
    AddVector(ctx, "Xuv", Xuv);
    AddVector(ctx, "Xvv", Xvv);
    double N[3] = {0, 0, 0};
    kx_UnitNormal(uv, Xu, Xv, Xuv, orient, N);
    AddVector(ctx, "N  ", N);
    // Indexed from 1: entries 1, 2 and 3 are the 11, 12 and 22 coefficients, and entry 0 is not
    // read here.
    double g[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    kx_FundamentalForms(Xu, Xv, N, Xuu, Xuv, Xvv, g, b);
    const double det = g[1] * g[3] - g[2] * g[2];
    // Gaussian curvature is the ratio of the two determinants. On a sphere of radius 2 with g11 =
    // g22 = 1, g12 = 0 and b11 = b22 = 0.5, K is 0.25 and H is 0.5. Where the surface degenerates
    // and det is 0, both are given as 0.
    double K = det == 0.0 ? 0.0 : (b[1] * b[3] - b[2] * b[2]) / det;
    // A developable surface has zero Gaussian curvature by definition, so the small remainder left
    // by numerical derivatives is not shown.
    if (surface && kx_GetObjectType(surface) == KX_TYPE_DEVSURF) K = 0.0;
    const double H = det == 0.0 ? 0.0 : 0.5 * (b[3] * g[1] - 2 * b[2] * g[2] + b[1] * g[3]) / det;
    double Nu[3] = {0, 0, 0}, Nv[3] = {0, 0, 0};
    kx_DerivsOfUnitNormal(Xu, Xv, g, b, Nu, Nv);
    AddVector(ctx, "Nu ", Nu);
    AddVector(ctx, "Nv ", Nv);
    double kappa[2] = {0, 0}, theta[2] = {0, 0};
    int twoDirections = 0;
    kx_PrincipalCurvatures(g, b, kappa, theta, &twoDirections);
    AddF(ctx, "kappa1 = %8.3f  theta1 = %8.3f\n", kappa[0], theta[0]);
    AddF(ctx, "kappa2 = %8.3f  theta2 = %8.3f\n", kappa[1], theta[1]);
    AddF(ctx, "sqrt(g) = %8.3f K = %11.3e H = %8.3f\n", std::sqrt(std::fabs(det)), K, H);
    double c[4];
    // The third fundamental form follows from the other two as 2H times the second minus K times
    // the first. For the sphere above, c11 is 2 * 0.5 * 0.5 - 0.25 = 0.25.
    for (int i = 1; i <= 3; ++i)
        c[i] = 2 * H * b[i] - K * g[i];
    AddF(ctx, "g11 = %8.3f  g12 = %8.3f  g22 = %8.3f\n", g[1], g[2], g[3]);
    AddF(ctx, "b11 = %8.3f  b12 = %8.3f  b22 = %8.3f\n", b[1], b[2], b[3]);
    AddF(ctx, "c11 = %8.3f  c12 = %8.3f  c22 = %8.3f\n", c[1], c[2], c[3]);
    if (ctx.n >= 2) {
        const std::vector<std::string> w = SecondSplit(ctx);
        if (w.size() >= 2) {
            const QString path = CommandPath(ctx, QString(), w[1], QStringLiteral(".TXT"));
            // A file that cannot be written fails the line; the message is
            // reported in any case.
            CFile file(path, "wt");
            const QByteArray text = ctx.message.Text().toLatin1();
            // The file is tested first, so fputs does not run on one that failed to open.
            const bool written = file && std::fputs(text.constData(), file.Get()) >= 0;
            // Close stands first in the test so that it runs whether or not the write succeeded.
            // Buffered text may reach the disk only at closing, so a failure there counts as not
            // written.
            if (!file.Close() || !written)
                Fail(ctx, QStringLiteral("Could not write %1; the forms are in the message only.").arg(path));
        }
    }
    Report(ctx);
}

// ~SurfacePt (146).
void SurfacePt(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry != 1) return FailSelection(ctx, "exactly 1 magnet or ring");
    kx_OBJ m = ctx.doc->GetSelectedObject(0);
    kx_OBJ surface = nullptr;
    double uv[2] = {0, 0};
    if (!m || !kx_EvalMagnet(m, &surface, uv) || !surface)
        return ReportFailure(ctx, QStringLiteral("Surface evaluation failed."));
    // Level 1 uses the first-level evaluation and any other number the second-level one, but the
    // second derivatives are printed just for 2.
    const int level = Int(ctx, 1, 1);
    double X[3] = {0, 0, 0}, Xu[3] = {0, 0, 0}, Xv[3] = {0, 0, 0}, Xuu[3] = {0, 0, 0}, Xuv[3] = {0, 0, 0},
           Xvv[3] = {0, 0, 0};
    if (level == 1)
        kx_SurfacePtLevel1(surface, uv, X, Xu, Xv);
    else
        kx_SurfacePtLevel2(surface, uv, X, Xu, Xv, Xuu, Xuv, Xvv);
    AddF(ctx, "\nuv:  %10.5f %10.5f\n", uv[0], uv[1]);
    auto line = [&](const char *label, const double v[3]) {
        AddF(ctx, "%s %10.3f %10.3f %10.3f\n", label, v[0], v[1], v[2]);
    };
    line("x:   ", X);
    line("xu:  ", Xu);
    line("xv:  ", Xv);
    if (level == 2) {
        line("xuu: ", Xuu);
        line("xuv:  ", Xuv);
        line("xvv:  ", Xvv);
    }
    Report(ctx);
}

// FormDiff (117).
void FormDiff(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    // Its answer is shown only: a quiet run shows and writes nothing.
    if (ctx.quiet)
        return Fail(ctx, QStringLiteral("FormDiff shows its answer in a box; a quiet run measures nothing."));
    kx_OBJ s = ctx.selectionAtEntry == 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    // A TrimSurf is also of the surface class, so it has to be ruled out by type.
    if (!s || kx_GetObjectClass(s) != KX_CLASS_SURFACE || kx_GetObjectType(s) == KX_TYPE_TRIMSURF)
        return FailSelection(ctx, "exactly 1 surface that is not a TrimSurf");
    double difficulty = 0;
    if (!kx_ExpansionDifficulty(s, &difficulty))
        return Fail(ctx, QStringLiteral("The forming difficulty of the surface could not be found."));
    ctx.message.Format("%s\nDifficulty %8.3f", TypeNameBytes(s).constData(), difficulty);
    Report(ctx);
}

// Jacobian (150).
void Jacobian(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry != 1) {
        Add(ctx, QStringLiteral("\nRequires selection of one solid."));
        return Report(ctx);
    }
    kx_OBJ solid = ctx.doc->GetSelectedObject(0);
    if (!solid || kx_GetObjectClass(solid) != KX_CLASS_SOLID) {
        Add(ctx, QStringLiteral("\nRequires a solid be selected."));
        return Report(ctx);
    }
    double range[2] = {0, 0}, lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    // The extremes come back as a pair, lowest first, with lo and hi holding the place of each.
    if (!kx_MinMaxJacobian(solid, range, lo, hi)) {
        Add(ctx, QStringLiteral("\nSolid evaluation failed."));
        return Report(ctx);
    }
    AddF(ctx, "\n for %s\n", TypeNameBytes(solid).constData());
    AddF(ctx, "low:  %7.3f at %7.3f, %7.3f, %7.3f\n", range[0], lo[0], lo[1], lo[2]);
    AddF(ctx, "high: %7.3f at %7.3f, %7.3f, %7.3f\n", range[1], hi[0], hi[1], hi[2]);
    Report(ctx);
}

// GTVolumes (151).
void GTVolumes(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry != 1) {
        Add(ctx, QStringLiteral("\nRequires selection of \nan ObjectList containing surfaces."));
        return Report(ctx);
    }
    kx_OBJ list = ctx.doc->GetSelectedObject(0);
    if (!list || kx_GetObjectType(list) != KX_TYPE_OBJECTLIST) {
        Add(ctx, QStringLiteral("\nRequires selection of an ObjectList of surfaces."));
        return Report(ctx);
    }
    const int32_t *sym = kx_GetModelSymmetry(ctx.model);
    // The symmetry flags are read from entries 1 to 3 and moved to a list from 0. A model that
    // gives no flags counts as having no mirror planes.
    const int mirror[3] = {sym && sym[1] ? 1 : 0, sym && sym[2] ? 1 : 0, sym && sym[3] ? 1 : 0};
    const double z0 = Real(ctx, 1, 0.0);
    Handles surfaces;
    const int n = kx_NSupports(list);
    for (int i = 0; i < n; ++i) {
        kx_OBJ s = nullptr;
        // Supports that cannot be fetched or are not surfaces are passed over, so a mixed list
        // still works as long as one surface remains.
        if (kx_GetObjectUnrealSup(list, i, &s) == 0 && s && kx_GetObjectClass(s) == KX_CLASS_SURFACE)
            surfaces.Append(s);
    }
    if (surfaces.Size() == 0) {
        Add(ctx, QStringLiteral("\nObjectList must contain one or more surfaces."));
        return Report(ctx);
    }
    double v[3] = {0, 0, 0};
    int err;
    {
        // The inner block ends the busy state right after the computation, before any message is
        // reported; err is declared outside it for that reason.
        BusyScope busy(ctx.doc->Host());
        err = kx_GaussTheoremVolumes(&surfaces.a, mirror, z0, v);
    }
    const double sum = v[0] + v[1] + v[2];
    double d[3] = {0, 0, 0};
    bool percentages = false;
    // The three values are the same volume found along X, Y and Z, and agree for a closed set of
    // surfaces. The percentages show their spread: 99, 100 and 101 have mean 100 and give -1, 0
    // and +1. A zero sum has no mean to compare with.
    if (sum != 0) {
        const double mean = sum * (1.0 / 3.0);
        percentages = true;
        for (int i = 0; i < 3; ++i) {
            d[i] = (v[i] - mean) * 100 / mean;
            // One deviation beyond 50 per cent drops the percentages for all three. Written as a
            // negated range test, it also catches a result that is not a number.
            if (!(d[i] >= -50 && d[i] <= 50)) percentages = false;
        }
    }
    if (err != 0) {
        AddF(ctx, "\nError %d", err);
        Fail(ctx, QStringLiteral("Error %1: the volumes could not be computed.").arg(err));
    } else {
        Add(ctx, QStringLiteral("\n"));
        for (int i = 0; i < 3; ++i) {
            AddF(ctx, "Volume%c: %8.3f", "XYZ"[i], v[i]);
            // Both branches end the line, so each volume keeps its own line with or without a
            // percentage.
            if (percentages)
                AddF(ctx, "  %+6.1f%%\n", d[i]);
            else
                Add(ctx, QStringLiteral("\n"));
        }
    }
    Report(ctx);
}

// Pairs each verb number with its handler; a verb added to this file needs its row here to be in
// the list that MeasurementVerbs hands out.
const VerbHandlerRow kRows[] = {
    {65, ClosestPoint}, {86, GetPointsAt}, {100, CurveDist},    {117, FormDiff},
    {128, LineXCurve},  {139, FundForms},  {146, SurfacePt},    {150, Jacobian},
    {151, GTVolumes},   {202, Planar},     {219, CurveOverlap},
};

} // namespace

std::span<const VerbHandlerRow> MeasurementVerbs() { return kRows; }
