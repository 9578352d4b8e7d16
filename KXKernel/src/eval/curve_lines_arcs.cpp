// Lines, circular arcs (through three points, about a centre, full and half
// circles, tangent arcs, arcs of given radius and fillets) through the arc
// data record, and curves copied from one frame to another.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/cycle_guard.h"
#include "core/object_stream.h"
#include "eval/arc_points.h"
#include "eval/curve_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/vecmath.h"
#include "nurbs/nurbs_internal.h"

using namespace kxi;

namespace {

double dot(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double len(const double *a) { return std::sqrt(dot(a, a)); }
void sub(const double *a, const double *b, double *c) {
    for (int i = 0; i < 3; ++i)
        c[i] = a[i] - b[i];
}

void startRecord(kx_ArcData *A, const double *p0) {
    std::memset(A, 0, sizeof *A);
    A->dim = 3;
    std::memcpy(A->p0, p0, sizeof A->p0);
}

void degenerate(kx_ArcData *A) {
    std::memset(A->tangent, 0, sizeof A->tangent);
    std::memset(A->kvec, 0, sizeof A->kvec);
    A->curvature = DBL_MAX;
    A->length = 0;
}

void straight(kx_ArcData *A, const double *p1, const double *p3) {
    double d[3];
    sub(p3, p1, d);
    const double l = len(d);
    for (int i = 0; i < 3; ++i)
        A->tangent[i] = l > 0 ? d[i] / l : 0.0;
    std::memset(A->kvec, 0, sizeof A->kvec);
    A->curvature = 0;
    A->length = l;
}

int finish(kx_ArcData *A, int code) {
    A->error = code;
    A->valid = code == 0 ? 1 : 0;
    return code;
}

// Frame with origin o, X towards a and b on the +Y side (a, b not on one
// line with o). Returns b's sideways distance y, and whether b lies near
// the line of o and a. Well off the line the in-plane axis is w less its
// part along X, as it always was; near it that difference cancels and
// leaves rounding for an axis, so the axis is (X x w) x X and y is |X x w|.
bool frame(const double *o, const double *a, const double *b, double X[3], double Y[3], double *y) {
    sub(a, o, X);
    const double lx = len(X);
    for (int i = 0; i < 3; ++i)
        X[i] /= lx;
    double w[3], n[3];
    sub(b, o, w);
    kx_CrossProd(3, X, w, n);
    const double side = len(n);
    const bool nearLine = side <= 1e-3 * len(w);
    if (nearLine) {
        kx_CrossProd(3, n, X, Y);
    } else {
        const double p = dot(w, X);
        for (int i = 0; i < 3; ++i)
            Y[i] = w[i] - p * X[i];
    }
    const double ly = len(Y);
    for (int i = 0; i < 3; ++i)
        Y[i] /= ly;
    *y = nearLine ? side : dot(w, Y);
    return nearLine;
}

// Sets T and K from 2-D frame components.
void setTK(kx_ArcData *A, const double X[3], const double Y[3], double tx, double ty, double kx_, double ky) {
    for (int i = 0; i < 3; ++i) {
        A->tangent[i] = tx * X[i] + ty * Y[i];
        A->kvec[i] = kx_ * X[i] + ky * Y[i];
    }
}

} // namespace

extern "C" {

int kx_ArcThrough3Pts(int kind, int, double tol, const double P1[3], const double P2[3], const double P3[3],
                      kx_ArcData *A) {
    startRecord(A, P1);
    double d12[3], d13[3], d23[3];
    sub(P2, P1, d12);
    sub(P3, P1, d13);
    sub(P3, P2, d23);
    const double l12 = len(d12), l13 = len(d13), l23 = len(d23);
    if (kind < 1 || kind > 6) return finish(A, KX_ERR_PROGRAM_MATH);
    if ((kind == 1 && l12 + l13 + l23 < tol) || ((kind == 2 || kind == 3 || kind == 6) && l12 < tol) ||
        ((kind == 4 || kind == 5) && l13 < tol)) {
        degenerate(A);
        return finish(A, 0);
    }
    int c = 0;
    if (l12 < tol)
        c = 1;
    else if (l13 < tol)
        c = 2;
    else if (kx_Are3PtsCollinear(P1, P2, P3, tol))
        c = 3;
    if (c) {
        int code = 0;
        enum { Straight, Degenerate, Error } what = Degenerate;
        switch (kind) {
        case 1:
            if (c == 1)
                what = Straight;
            else if (c == 2) {
                if (l12 >= tol) what = Error, code = KX_ERR_ARC_COINCIDENT_POINTS;
            } else if (l12 >= tol || l23 >= tol) {
                if (l12 >= l13 + tol || l23 >= l13 + tol)
                    what = Error, code = KX_ERR_ARC_POINTS_OUT_OF_SEQUENCE;
                else
                    what = Straight;
            }
            break;
        case 2:
            if (c == 3 && dot(d12, d23) > tol) what = Error, code = KX_ERR_ARC_POINTS_ON_A_LINE;
            break;
        case 3:
        case 6:
            if (c >= 2 && l12 >= tol) what = Error, code = KX_ERR_ARC_POINTS_ON_A_LINE;
            break;
        case 4:
        case 5:
            if (c == 1)
                what = Straight;
            else if (c == 3) {
                if (dot(d12, d13) <= -tol)
                    what = Error, code = KX_ERR_ARC_POINTS_IN_312_SEQUENCE;
                else
                    what = Straight;
            }
            break;
        }
        if (what == Straight)
            straight(A, P1, P3);
        else if (what == Degenerate)
            degenerate(A);
        return finish(A, code);
    }
    double X[3], Y[3];
    double y3 = 0;
    const bool nearLine = frame(P1, P2, P3, X, Y, &y3);
    const double x2 = dot(d12, X), x3 = dot(d13, X);
    double R = 0, theta = 0;
    switch (kind) {
    case 1: {
        theta = 2 * std::atan2(y3, x3 - x2);
        const double s = std::sin(theta / 2);
        if (l23 < tol || s == 0.0) {
            straight(A, P1, P3);
            return finish(A, 0);
        }
        R = (l13 / 2) / s;
        if (R == 0.0) {
            if (l13 >= tol) return finish(A, KX_ERR_ARC_COINCIDENT_POINTS);
            degenerate(A);
            return finish(A, 0);
        }
        const double cx = x2 / 2, cy = (x3 * x3 + y3 * y3 - x2 * x3) / (2 * y3);
        R = std::sqrt(cx * cx + cy * cy);
        setTK(A, X, Y, cy / R, -cx / R, cx / (R * R), cy / (R * R));
        break;
    }
    case 2:
        if (l23 < tol) return finish(A, KX_ERR_ARC_COINCIDENT_POINTS);
        R = l12;
        theta = std::atan2(y3, x2 - x3);
        setTK(A, X, Y, 0, 1, 1 / R, 0);
        break;
    case 3:
    case 6:
        R = x2;
        theta = kind == 3 ? 2 * M_PI : M_PI;
        setTK(A, X, Y, 0, 1, 1 / R, 0);
        break;
    case 4:
        theta = 2 * std::atan2(y3, x3);
        if (theta == 0.0) {
            straight(A, P1, P3);
            return finish(A, 0);
        }
        R = (l13 / 2) / std::sin(theta / 2);
        setTK(A, X, Y, 1, 0, 0, 1 / R);
        break;
    case 5: {
        if (!nearLine) {
            const double det = -x2 * y3;
            if (x2 * y3 == 0.0) {
                straight(A, P1, P3);
                return finish(A, 0);
            }
            // Perpendicular bisector of P1P3 and the radius at P3 normal to P2P3.
            const double r1 = (x3 * x3 + y3 * y3) / 2, r2 = x3 * (x2 - x3) + y3 * (-y3);
            const double cx = (r1 * -y3 - y3 * r2) / det, cy = (x3 * r2 - (x2 - x3) * r1) / det;
            R = std::sqrt(cx * cx + cy * cy);
            const double a1 = std::atan2(-cy, -cx), a3 = std::atan2(y3 - cy, x3 - cx);
            theta = a3 - a1;
            while (theta < 0)
                theta += 2 * M_PI;
            while (theta >= 2 * M_PI)
                theta -= 2 * M_PI;
            setTK(A, X, Y, cy / R, -cx / R, cx / (R * R), cy / (R * R));
            break;
        }
        // Near the line: the arc arrives at P3 along P2 -> P3; it leaves P1 along that
        // tangent reflected in the chord, and turns twice the angle phi
        // between the chord and the end tangent. Taken from the chord and
        // the tangent directly, not from a centre solved in the frame of
        // P1P2, which cancels on points nearly in line.
        double c[3], t3[3], n[3], t1[3], b[3], K[3];
        for (int i = 0; i < 3; ++i) {
            c[i] = d13[i] / l13;
            t3[i] = d23[i] / l23;
        }
        const double cosPhi = dot(c, t3);
        kx_CrossProd(3, c, t3, n);
        const double sinPhi = len(n);
        if (sinPhi == 0.0) {
            straight(A, P1, P3);
            return finish(A, 0);
        }
        for (int i = 0; i < 3; ++i)
            t1[i] = 2 * cosPhi * c[i] - t3[i];
        const double lt = len(t1);
        for (int i = 0; i < 3; ++i)
            t1[i] /= lt;
        // Towards the centre: the chord less its part along t1, as
        // (t1 x c) x t1.
        kx_CrossProd(3, t1, c, b);
        kx_CrossProd(3, b, t1, K);
        const double lk = len(K);
        for (int i = 0; i < 3; ++i)
            K[i] /= lk;
        theta = 2 * std::atan2(sinPhi, cosPhi);
        R = (l13 / 2) / sinPhi;
        setTK(A, t1, K, 1, 0, 0, 1 / R);
        break;
    }
    }
    // Points a hair off a line, past the collinearity tolerance, can still
    // give a radius beyond the doubles: the arc is then the chord.
    if (!std::isfinite(R) || !std::isfinite(theta * R) || !std::isfinite(1 / R)) {
        straight(A, P1, P3);
        return finish(A, 0);
    }
    A->curvature = 1 / R;
    A->length = theta * R;
    return finish(A, 0);
}

int kx_RadiusArcData(double tol, double r, int kind, const double P1[3], const double P2[3],
                     const double P3[3], kx_ArcData *A) {
    startRecord(A, kind == 3 ? P2 : P1);
    A->curvature = r == 0.0 ? DBL_MAX : 1 / r;
    double d12[3], d13[3], d23[3];
    sub(P2, P1, d12);
    sub(P3, P1, d13);
    sub(P3, P2, d23);
    const double l12 = len(d12), l13 = len(d13), l23 = len(d23), ar = std::fabs(r);
    if (kind < 1 || kind > 3) return finish(A, KX_ERR_PROGRAM_MATH);
    const double D = kind == 3 ? ar : l13;
    if (D < tol) return finish(A, 0);
    if (l12 < tol || l23 < tol) return finish(A, KX_ERR_RADIUSARC_COINCIDENT_CONTROL_POINTS);
    if (kind == 1 || kind == 2) {
        if (kx_Are3PtsCollinear(P1, P2, P3, tol)) return finish(A, KX_ERR_RADIUSARC_POINTS_ON_A_LINE);
        // A chord of the diameter (the half circle) is refused also when the
        // rounding of the points leaves it a hair short.
        if (2 * ar <= l13 + tol) return finish(A, KX_ERR_RADIUSARC_POINTS_TOO_FAR_APART);
        // sqrt(r^2 - h^2) as a product of roots: r * r overflows from
        // |r| = 1.34e154 on, and the arc of a huge radius would collapse to
        // its first point instead of lying along its chord.
        const double h = l13 / 2;
        const double alpha = std::atan2(h, std::sqrt(ar - h) * std::sqrt(ar + h));
        const double theta = kind == 1 ? 2 * alpha : 2 * M_PI - 2 * alpha;
        const double sigma = r < 0 ? -1.0 : 1.0;
        double X[3], Y[3];
        double side = 0;
        frame(P1, P3, P2, X, Y, &side);
        const double c = std::cos(theta / 2), s = std::sin(theta / 2);
        setTK(A, X, Y, c, sigma * s, s / ar, -sigma * c / ar);
        A->length = theta * ar;
        return finish(A, 0);
    }
    // Fillet in the corner at P2.
    double u1[3], u3[3];
    for (int i = 0; i < 3; ++i) {
        u1[i] = -d12[i] / l12;
        u3[i] = d23[i] / l23;
    }
    double cb = dot(u1, u3);
    cb = cb > 1 ? 1 : (cb < -1 ? -1 : cb);
    const double beta = std::acos(cb);
    if (kx_Are3PtsCollinear(P1, P2, P3, tol) || beta < 1e-12 || beta > M_PI - 1e-12) {
        // A corner folded back has no fillet; a straight corner has a
        // fillet of no length at P2.
        if (dot(d12, d23) < 0 || beta < 1e-12) return finish(A, KX_ERR_RADIUSARC_ZERO_ANGLE);
        return finish(A, 0);
    }
    const double dist = ar / std::tan(beta / 2);
    double inside[3];
    const double p = dot(u3, u1);
    for (int i = 0; i < 3; ++i)
        inside[i] = u3[i] - p * u1[i];
    const double li = len(inside);
    for (int i = 0; i < 3; ++i) {
        A->p0[i] = P2[i] + u1[i] * dist;
        A->tangent[i] = -u1[i];
        A->kvec[i] = inside[i] / li / ar;
    }
    A->length = (M_PI - beta) * ar;
    return finish(A, 0);
}

void kx_ArcDataPoints(const kx_ArcData *A, const s_Array *params, int nd, s_Array *out) {
    // The record read once (the rows written cannot change it) and each
    // row reached by its strides: the same sums into the same places as
    // kx::A3(out, i, d, c + 1).
    const kx_ArcData arc = *A;
    const long e1 = out->upper[1] - out->lower[1] + 1;
    const long e2 = out->upper[2] - out->lower[2] + 1;
    const long lo0 = out->lower[0], lo1 = out->lower[1], lo2 = out->lower[2];
    double *const data = static_cast<double *>(out->data);
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        double *const row = data + ((long(i) - lo0) * e1 - lo1) * e2 + (1 - lo2);
        kxi::arcPointAt(&arc, kx::A1(params, i), nd, [row, e2](int d, int c, double v) { row[d * e2 + c] = v; });
    }
}

int kx_BuildArcData(kx_OBJ o, double tol, kx_ArcData *A) {
    int n = 0;
    KArray P;
    int code = kx_GetControlPoints(o, &n, &P, nullptr);
    if (code) {
        errorIfEvaluating(o, code);
        return 0;
    }
    if (n != 3) {
        kx_Assert("nv == 3", "arc", __LINE__);
        errorIfEvaluating(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    double p[3][3];
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            p[i][c] = kx::A2(&P, i + 1, c + 1);
    const int kind = intOf(o, 2);
    if (kx_GetObjectType(o) == KX_TYPE_ARC) {
        code = kx_ArcThrough3Pts(kind, 3, tol, p[0], p[1], p[2], A);
    } else {
        double r = 0;
        code = readReal(o, 0, Unit::Length, &r);
        if (code) {
            startRecord(A, p[0]);
            finish(A, code);
        } else {
            code = kx_RadiusArcData(tol, r, kind, p[0], p[1], p[2], A);
        }
    }
    if (code && evaluating(o)) {
        kx_SetObjectError(o, code);
        return 0;
    }
    return 1;
}

namespace {

// The arc whose record prepareArc has just built in its evaluation, with
// the tolerance it was built with and the count of objects freed then.
struct PreparedArc {
    kx_OBJ arc = nullptr;
    double tol = 0;
    uint64_t freed = 0;
};
thread_local PreparedArc prepared;

// The record prepareArc built for o in the evaluation now running, read
// back for its table: the same supports, record and tolerance give the
// same record (a tolerance that differs in any bit, another object or an
// object freed since builds it again). Taken once.
bool preparedArcData(kx_OBJ o, double tol, kx_ArcData *A) {
    if (prepared.arc != o || !evaluating(o) || std::memcmp(&prepared.tol, &tol, sizeof tol) != 0 ||
        prepared.freed != objectsFreed.load(std::memory_order_relaxed))
        return false;
    prepared.arc = nullptr;
    const CurveExt *c = curveExt(o);
    if (!c || !c->arcData) return false;
    std::memcpy(A, c->arcData, sizeof *A);
    return true;
}

} // namespace

int kx_EvalArcCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    kx_ArcData A;
    const double tol = modelSizeOf(o) * 1e-12;
    if (!preparedArcData(o, tol, &A) && !kx_BuildArcData(o, tol, &A)) return 0;
    if (A.error) return 0;
    kx_ArcDataPoints(&A, params, nd, out);
    return 1;
}

int kx_EvalLineCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    int n = 0;
    KArray P;
    const int code = kx_GetControlPoints(o, &n, &P, nullptr);
    if (code || n != 2) {
        errorIfEvaluating(o, code ? code : KX_ERR_PROGRAM_MATH);
        return 0;
    }
    // The ends read once; each row [i][0..nd][1..3] written through its
    // own place in the table.
    const double a[3] = {kx::A2(&P, 1, 1), kx::A2(&P, 1, 2), kx::A2(&P, 1, 3)};
    const double b[3] = {kx::A2(&P, 2, 1), kx::A2(&P, 2, 2), kx::A2(&P, 2, 3)};
    if (o->type == KX_TYPE_LINE && evaluating(o)) {
        // The segment's exact form, offered to the step of this evaluation
        // that keeps it (a relabelled line keeps none: none made). The ends'
        // block becomes its control points when it holds just the two ends.
        kx_OBJ r = nullptr;
        curveRelabel(o, &r);
        if (!r || r == kx_DEFAULTOBJECT || r == kx_INVALIDOBJECT || kx_IsSystemObject(r)) {
            NURBCurve f;
            kx_InitializeNURBCurve(&f);
            const bool shaped = P.a.nDim == 2 && P.a.upper[0] == 2 && P.a.upper[1] == 3;
            if (!shaped || !kx::nurbs::initNURBCurveTaking(&f, 2, &P)) {
                kx_InitNURBCurve(&f, 2, 2, 3);
                for (int c = 1; c <= 3; ++c) {
                    kx::A2(&f.ctrlPts, 1, c) = a[c - 1];
                    kx::A2(&f.ctrlPts, 2, c) = b[c - 1];
                }
            }
            kx::A1(&f.weights, 1) = kx::A1(&f.weights, 2) = 1.0;
            f.unif_wts = 1;
            f.unif_knots = 1;
            offerExactCurveForm(o, &f);
        }
    }
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        const double t = kx::A1(params, i);
        double *row = &kx::A3(out, i, 0, 1);
        const long e2 = long(out->upper[2]) - out->lower[2] + 1;
        for (int c = 0; c < 3; ++c) {
            row[c] = (1 - t) * a[c] + t * b[c];
            if (nd >= 1) row[e2 + c] = b[c] - a[c];
            for (int d = 2; d <= nd; ++d)
                row[d * e2 + c] = 0.0;
        }
    }
    return 1;
}

int kx_EvalCopyCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    kx_OBJ base = nullptr, f1 = nullptr, f2 = nullptr;
    kx_GetObjectUnrealSup(o, 1, &base);
    kx_GetObjectUnrealSup(o, 2, &f1);
    kx_GetObjectUnrealSup(o, 3, &f2);
    double o1[3], a1[9], o2[3], a2[9];
    kx_OBJ failed = nullptr;
    if (!kx_EvalFrame(f1, o1, a1))
        failed = f1;
    else if (!kx_EvalFrame(f2, o2, a2))
        failed = f2;
    else if (!kx_Curve(base, params, 0, nd, out))
        failed = base;
    if (failed) {
        errorIfEvaluating(o, kx_ReportSupportError(o, failed));
        return 0;
    }
    double s[3];
    for (int k = 0; k < 3; ++k) {
        const int rc = readReal(o, k, Unit::None, &s[k]);
        if (rc) {
            errorIfEvaluating(o, rc);
            return 0;
        }
    }
    static const double zero[3] = {0, 0, 0};
    auto carry = [&](const double *p, bool point, double *q) {
        double c[3], w[3];
        kx_WorldToFrame(p, a1, point ? o1 : zero, c);
        for (int k = 0; k < 3; ++k)
            c[k] *= s[k];
        kx_FrameToWorld(c, a2, point ? o2 : zero, w);
        std::memcpy(q, w, sizeof w);
    };
    for (int i = params->lower[0]; i <= params->upper[0]; ++i)
        for (int d = 0; d <= nd; ++d) {
            double p[3], q[3];
            for (int c = 0; c < 3; ++c)
                p[c] = kx::A3(out, i, d, c + 1);
            carry(p, d == 0, q);
            for (int c = 0; c < 3; ++c)
                kx::A3(out, i, d, c + 1) = q[c];
        }
    if (evaluating(o)) {
        const int nb = kx_NumCurveBreaks(base, -1);
        for (int k = 1; k <= nb; ++k) {
            const s_Break *b = kx_GetCurveBreak(base, -1, k);
            if (!b) continue;
            s_Break nb2 = *b;
            carry(b->value, true, nb2.value);
            carry(b->left, false, nb2.left);
            carry(b->right, false, nb2.right);
            kx_AddCvSnBreak(o, &nb2, 0);
        }
    }
    return 1;
}

} // extern "C"

namespace kxi::cv {

int prepareArc(kx_OBJ o) {
    CurveExt *c = curveExt(o);
    c->arcFlag = 0;
    prepared.arc = nullptr;
    if (!c->arcData) c->arcData = std::malloc(sizeof(kx_ArcData));
    if (!c->arcData) {
        kx_SetObjectError(o, KX_ERR_ARRAY_OUT_OF_MEMORY);
        return 0;
    }
    auto *A = static_cast<kx_ArcData *>(c->arcData);
    const double tol = modelSizeOf(o) * 1e-12;
    if (!kx_BuildArcData(o, tol, A)) return 0;
    c->arcFlag = A->valid;
    prepared = {o, tol, objectsFreed.load(std::memory_order_relaxed)};
    return 1;
}

// The circle data in 104 bytes: dimension and 4 bytes of padding, start
// point, unit tangent, curvature vector, curvature, length, error and the
// valid flag. An arc without data writes zeros; reading makes the data
// when there is none.
bool streamArc(StreamIO &io, kx_OBJ o) {
    CurveExt *c = curveExt(o);
    kx_ArcData none{};
    if (io.reading() && !c->arcData) c->arcData = std::calloc(1, sizeof(kx_ArcData));
    if (io.reading() && !c->arcData) return false;
    kx_ArcData *A = c->arcData ? static_cast<kx_ArcData *>(c->arcData) : &none;
    int32_t pad = 0;
    if (!io.i32(A->dim) || !io.i32(pad) || !streamDoubles(io, A->p0, 3) ||
        !streamDoubles(io, A->tangent, 3) || !streamDoubles(io, A->kvec, 3) || !io.f64(A->curvature) ||
        !io.f64(A->length) || !io.i32(A->error) || !io.i32(A->valid))
        return false;
    if (io.reading()) c->arcFlag = A->valid;
    return true;
}

} // namespace kxi::cv
