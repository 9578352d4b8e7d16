/*
 * Makes curves from the current selection: a straight one between two points, a BCurve fitted to a
 * curve, or one BCurve for each wire of a WireFrame. MakeFittedCurve picks the tool by mode, and
 * the Can functions tell whether the selection suits it. The two single-curve tools fill an array
 * of control points, have the kernel turn it into records, and hand these to AddAndSelect, which
 * adds, selects and registers the new objects. The wireframe tool leaves the making to the kernel
 * and only registers the change. After a fit to a curve, MeasureCurveFit supplies the deviations
 * reported to the user.
 */
#include "document/fitted_curves.h"

#include "document/doc_host.h"
#include "document/edit_transaction.h"
#include "document/vzf_doc.h"

#include <kxkernel/analysis.h>
#include <kxkernel/array.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/fit.h>
#include <kxkernel/naming.h>
#include <kxkernel/nurbs.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/sda.h>
#include <kxkernel/shaping.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// The two colours are shared by all three tools, the wireframe fit included, while the display
// values differ by curve type.
constexpr int kPointColour = 14;
constexpr int kCurveColour = 11;
constexpr int kCCurveDisplay = 1;
constexpr int kBCurveDisplay = 5;

// Frees the record list on every way out, including the early returns taken when the kernel made
// no records.
struct Records {
    SDAS list{0, nullptr};
    ~Records() { kx_RedimSDAS(&list, 0); }
};

double Get(const s_Array *a, int i, int j) {
    double v = 0.0;
    kx_GetArray(a, i, j, &v);
    return v;
}

// Adds the records to the model, makes the new objects the selection and
// registers the change with its history line.
void AddAndSelect(CVzfDoc &doc, Records &records, const QString &history) {
    SDAH created{0, nullptr};
    kx_AddObjectsToModel(doc.Model(), &records.list, &created);
    doc.SetCurrentSelectionSet(0);
    doc.ClearSelection();
    for (int i = 0; i < created.count; ++i)
        if (created.data[i]) doc.AppendToSelection(created.data[i]);
    kx_RedimSDAH(&created, 0);
    EditTransaction t(doc, history);
    t.Commit();
    doc.RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

// Returns 1 when a curve was made, 0 otherwise. The control points lie on the straight line
// between the two selected points, taken in selection order, so the curve starts out straight and
// can be shaped by moving them.
int AutoCurve(CVzfDoc &doc, bool ccurve, const QString &name, int n, int degree) {
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    kx_OBJ pa = doc.GetSelectedObject(0), pb = doc.GetSelectedObject(1);
    if (!pa || !pb || !kx_EvalPoint(pa, a) || !kx_EvalPoint(pb, b)) {
        doc.Host().Tell(QStringLiteral("One or both points failed to evaluate."), kAskWarning);
        return 0;
    }
    if (n < 2) return 0;
    // A B-spline needs at least as many control points as its order. With n = 3 and degree 3 the
    // order drops from 4 to 3, giving a second-degree curve. A CCurve is further held to order 4,
    // which is degree 3.
    int order = std::min(degree + 1, n);
    if (ccurve) order = std::min(order, 4);
    if (order < 1) return 0;
    // The record writer takes its rows as doubles.
    kx::ScopedArray knots(kx_ARRAY_REAL), g(kx_ARRAY_REAL), rows(kx_ARRAY_DOUBLE);
    // A B-spline of n control points and this order has n + order knots, for instance 8 for n = 4
    // and order 4.
    kx_Redim(knots.get(), 1, 1, n + order);
    kx_Redim(g.get(), 1, 1, n);
    kx_KNOTS(order, n, knots.get());
    // Control points placed at the Greville abscissae reproduce a linear function exactly. The
    // curve is then not just straight but runs at even speed in its parameter, which equal spacing
    // would not give for higher degrees.
    kx_Greville(order, n, knots.get(), g.get());
    kx_Redim(rows.get(), 2, 1, n, 1, 3);
    for (int i = 1; i <= n; ++i) {
        double gi = 0.0;
        kx_GetArray(g.get(), i, &gi);
        for (int c = 0; c < 3; ++c) kx_SetArray(rows.get(), i, c + 1, (1.0 - gi) * a[c] + gi * b[c]);
    }
    // A first-degree BCurve gets one division a span.
    const QByteArray divisions = !ccurve && order == 2 ? QByteArray::number(n - 1) + "x1" : QByteArray("8x4");
    Records records;
    char used[64] = {0};
    // The degree passed is order - 1, not the degree asked for, because the order may have been
    // lowered above. The name actually given comes back in used and is the one told in the
    // history.
    kx_MakeCurveFromPointArray(doc.Model(), rows.get(), ccurve ? KX_TYPE_CCURVE : KX_TYPE_BCURVE, order - 1,
                               name.toLatin1().constData(), "", nullptr, kx_GetObjectName(pa), kx_GetObjectName(pb), 0,
                               kPointColour, kCurveColour, ccurve ? kCCurveDisplay : kBCurveDisplay,
                               divisions.constData(), doc.CurrentLayer(), &records.list, used);
    if (records.list.count == 0) return 0;
    AddAndSelect(doc, records,
                 QStringLiteral("Tools/Special/AutoCurve: curve %1 was created").arg(QString::fromLatin1(used)));
    return 1;
}

// Samples the selected curve at its own divisions, fits a BCurve with n control points to the
// samples and reports how far they lie from it. Returns 1 when the curve was made.
int FitToCurve(CVzfDoc &doc, const QString &name, int n, int degree) {
    kx_OBJ curve = doc.GetSelectedObject(0);
    kx::ScopedArray params(kx_ARRAY_REAL), table(kx_ARRAY_REAL), points(kx_ARRAY_REAL), ctrl(kx_ARRAY_REAL),
        rows(kx_ARRAY_DOUBLE);
    double rms = -1.0, dev[2] = {0.0, 0.0};
    std::vector<std::array<double, 3>> tablePoints; // the curve's table points
    {
        BusyScope busy(doc.Host());
        int m = 0;
        // m divisions give m + 1 samples, indexed 0 to m and spread from parameter 0 to 1, so both
        // curve ends are included.
        bool ok = curve && kx_CurvDivn(curve, 1, &m) && m > 0;
        if (ok) {
            kx_Redim(params.get(), 1, 0, m);
            kx_FillParamList(0, 0.0, 1.0, params.get());
            // The middle dimension runs only from 0 to 0, since positions alone are asked for;
            // they are read back below with that index at 0.
            kx_Redim(table.get(), 3, 0, m, 0, 0, 1, 3);
            ok = kx_Curve(curve, params.get(), 0, 0, table.get()) != 0;
        }
        if (!ok) {
            // The busy state is ended by hand because the message comes up inside the scope.
            busy.restore();
            doc.Host().Tell(QStringLiteral("Curve evaluation failed."), kAskWarning);
            return 0;
        }
        // The samples are copied twice: into a two-dimensional array for the fitter, and into
        // tablePoints for measuring once the curve exists.
        kx_Redim(points.get(), 2, 0, m, 1, 3);
        tablePoints.assign(size_t(m) + 1, {0.0, 0.0, 0.0});
        for (int i = 0; i <= m; ++i)
            for (int c = 1; c <= 3; ++c) {
                double v = 0.0;
                kx_GetArray(table.get(), i, 0, c, &v);
                kx_SetArray(points.get(), i, c, v);
                tablePoints[size_t(i)][size_t(c - 1)] = v;
            }
        // The fitter takes the order, so degree 3 is passed as 4. Unlike in AutoCurve, unsuitable
        // counts are not lowered; they come back as a negative rms.
        rms = kx_IrregularBSFit(points.get(), degree + 1, n, ctrl.get(), dev);
    }
    if (rms < 0.0) {
        // Counts the fitter cannot take (more control points than samples,
        // an order above the count) or a singular system: nothing is made.
        doc.Host().Tell(QStringLiteral("%1 cannot be fitted with %2 control points of type %3.")
                            .arg(CVzfDoc::ObjectTypeAndName(curve))
                            .arg(n)
                            .arg(degree),
                        kAskWarning);
        return 0;
    }
    // The row bounds are taken from the fitter's result instead of being assumed, and the values
    // go over to the DOUBLE array that the record writer needs.
    const int r0 = kx_LBound(ctrl.get(), 1), r1 = kx_UBound(ctrl.get(), 1);
    kx_Redim(rows.get(), 2, r0, r1, 1, 3);
    for (int i = r0; i <= r1; ++i)
        for (int c = 1; c <= 3; ++c) kx_SetArray(rows.get(), i, c, Get(ctrl.get(), i, c));
    Records records;
    char used[64] = {0};
    kx_MakeCurveFromPointArray(doc.Model(), rows.get(), KX_TYPE_BCURVE, degree, name.toLatin1().constData(), "",
                               nullptr, "", "", 0, kPointColour, kCurveColour, kBCurveDisplay, "8x4",
                               doc.CurrentLayer(), &records.list, used);
    if (records.list.count == 0) return 0;
    const QString fitted = QStringLiteral("%1 fitted with %2 %3 (%4 control points)")
                               .arg(CVzfDoc::ObjectTypeAndName(curve), QLatin1String(kx_GetTypeName(KX_TYPE_BCURVE)),
                                    QString::fromLatin1(used))
                               .arg(n);
    AddAndSelect(doc, records, fitted);
    // The deviations told are those of the table points from the curve
    // made, at their nearest feet: the fitter's own figures are taken at
    // its working points (the table densified along its chords) and are
    // left at 0 for a first-degree fit.
    {
        BusyScope busy(doc.Host());
        // The fit only produced control points and records, so the object is looked up by its
        // final name, which works only after AddAndSelect has put it in the model. The call
        // replaces the fitter's rms and dev.
        MeasureCurveFit(kx_GetObjectFromName(doc.Model(), used), tablePoints, n, rms, dev);
    }
    doc.Host().Tell(fitted + QString::asprintf(".\n\nRMS = %8.3e\nMaximum deviation %8.3e at t = %6.2f.", rms, dev[0],
                                               dev[1]),
                    kAskInformation);
    return 1;
}

// One BCurve fitted to each wire of a WireFrame, with its control points;
// the undo image and a redraw follow, the history line only when the tool
// made them.
int FitWireframe(CVzfDoc &doc, kx_OBJ wireframe, int n, int degree) {
    int rc = 0;
    {
        BusyScope busy(doc.Host());
        rc = kx_CurveFitWireframe(wireframe, degree + 1, n, kPointColour, kCurveColour, 1, doc.CurrentLayer(), "8x4");
    }
    const QString history =
        rc == 0 ? QStringLiteral("Tools/Special/BCurveFit performed on wireframe %1")
                      .arg(QString::fromLatin1(kx_GetObjectName(wireframe)))
                : QString();
    // The transaction is committed whatever the kernel answers, with an empty history text on
    // failure.
    EditTransaction t(doc, history, 3);
    t.TouchAll();
    t.Commit();
    // The kernel's 0 means success, whereas the tools here return 1 for it.
    return rc == 0 ? 1 : 0;
}

} // namespace

// How far the fitted points lie from the curve made of the fit: each
// point's distance from its nearest foot on the curve (the nearest of evenly
// spread samples, narrowed by golden sections between the samples beside
// it). rms over all the points; dev the largest and its foot's parameter.
// False when the curve cannot be evaluated.
bool MeasureCurveFit(kx_OBJ curve, const std::vector<std::array<double, 3>> &points, int n, double &rms, double dev[2]) {
    // The sampling grows with the number of control points so that a curve with more spans is
    // still searched finely: n = 3 gives 256 intervals, n = 10 gives 640.
    const int S = std::max(256, 64 * n);
    std::vector<std::array<double, 3>> samples(size_t(S) + 1);
    for (int i = 0; i <= S; ++i)
        if (!kx_CurvePt(curve, double(i) / S, samples[size_t(i)].data())) return false;
    const auto squared = [](const std::array<double, 3> &p, const double *c) {
        return (p[0] - c[0]) * (p[0] - c[0]) + (p[1] - c[1]) * (p[1] - c[1]) + (p[2] - c[2]) * (p[2] - c[2]);
    };
    bool ok = true;
    // A failed evaluation cannot be returned as a distance, so it clears ok and yields 0. The
    // search loop stops on ok, and the result is discarded after it.
    const auto at = [&](const std::array<double, 3> &p, double t) {
        double c[3];
        if (!kx_CurvePt(curve, t, c)) {
            ok = false;
            return 0.0;
        }
        return squared(p, c);
    };
    double sum = 0.0;
    // Starting below zero lets the first point set dev even when its distance is exactly 0. With
    // no points it stays at -1.
    dev[0] = -1.0;
    dev[1] = 0.0;
    for (const auto &p : points) {
        int best = 0;
        for (int i = 1; i <= S; ++i)
            if (squared(p, samples[size_t(i)].data()) < squared(p, samples[size_t(best)].data())) best = i;
        // The bracket reaches one sample to each side of the best and is clipped at the ends: with
        // S = 256 and best = 0 it is 0 to 1/256.
        double a = double(std::max(best - 1, 0)) / S, b = double(std::min(best + 1, S)) / S;
        const double g = 0.5 * (std::sqrt(5.0) - 1.0);
        double x1 = b - g * (b - a), x2 = a + g * (b - a), f1 = at(p, x1), f2 = at(p, x2);
        // Each step keeps 0.618 of the bracket and needs one new evaluation, because the surviving
        // inner point falls where the next step wants it. On 0 to 1 the inner points are 0.382 and
        // 0.618; dropping the right part leaves 0.382 as the new x2. From a width of 2/256 the
        // limit is reached in about 48 steps.
        while (ok && b - a > 1e-12) {
            if (f1 <= f2) {
                b = x2;
                x2 = x1;
                f2 = f1;
                x1 = b - g * (b - a);
                f1 = at(p, x1);
            } else {
                a = x1;
                x1 = x2;
                f1 = f2;
                x2 = a + g * (b - a);
                f2 = at(p, x2);
            }
        }
        double t = 0.5 * (a + b), e = at(p, t);
        if (!ok) return false;
        // The midpoint never lands exactly on a curve end, and golden sections can settle in a
        // poorer dip when the bracket holds two. The best sample is therefore kept whenever it is
        // nearer.
        if (squared(p, samples[size_t(best)].data()) < e) {
            t = double(best) / S;
            e = squared(p, samples[size_t(best)].data());
        }
        sum += e;
        if (std::sqrt(e) > dev[0]) {
            dev[0] = std::sqrt(e);
            dev[1] = t;
        }
    }
    rms = points.empty() ? 0.0 : std::sqrt(sum / double(points.size()));
    return true;
}

// Exactly two selected objects qualify, both of class point. AutoCurve itself checks only that
// they exist and evaluate.
bool CanAutoCurve(CVzfDoc &doc) {
    if (!doc.Model() || doc.GetCurrentSelectionSetSize() != 2) return false;
    for (int i = 0; i < 2; ++i) {
        kx_OBJ o = doc.GetSelectedObject(i);
        if (!o || kx_GetObjectClass(o) != KX_CLASS_POINT) return false;
    }
    return true;
}

bool CanBCurveFit(CVzfDoc &doc) {
    if (!doc.Model() || doc.GetCurrentSelectionSetSize() != 1) return false;
    kx_OBJ o = doc.GetSelectedObject(0);
    return o && (kx_GetObjectClass(o) == KX_CLASS_CURVE || kx_GetObjectType(o) == KX_TYPE_WIREFRAME);
}

// Tries numbers 1 to 9999 and returns an empty string without a model or when the kernel finds no
// free name.
QString ProposedCurveName(CVzfDoc &doc) {
    char name[64] = {0};
    if (!doc.Model() || !kx_MakeUniqueNameSet(doc.Model(), "", 1, 9999, nullptr, name)) return {};
    return QString::fromLatin1(name);
}

// Returns 1 when something was made and 0 otherwise, also for an unknown mode. The name is not
// used for a wireframe, where the kernel makes several curves.
int MakeFittedCurve(CVzfDoc &doc, int mode, const QString &name, int count, int degree) {
    if (!doc.Model()) return 0;
    switch (mode) {
    case kFitCCurveBetweenPoints:
    case kFitBCurveBetweenPoints:
        return AutoCurve(doc, mode == kFitCCurveBetweenPoints, name, count, degree);
    case kFitToSelection:
        // The selection is tested again here because FitToCurve and FitWireframe rely on one
        // object of a suitable kind.
        if (!CanBCurveFit(doc)) return 0;
        if (kx_GetObjectType(doc.GetSelectedObject(0)) == KX_TYPE_WIREFRAME)
            return FitWireframe(doc, doc.GetSelectedObject(0), count, degree);
        return FitToCurve(doc, name, count, degree);
    default:
        return 0;
    }
}

