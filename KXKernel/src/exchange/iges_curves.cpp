// IGES reader, the curves beyond lines, arcs and B-splines: conic arcs
// (104), copious data (106), parametric splines (112) and offset curves
// (130); and the curves given in the parameter space of a surface, which
// become snakes on the surface found by walking up through the entities
// that use them.
//
// A conic arc is read in its defining position: the ellipse and the
// hyperbola run from the file's start point to its end point (the
// parameter of a point is the angle of the point scaled to the unit
// circle, or the area argument asinh for a hyperbola), and a parabola
// becomes the exact quadratic Bezier between its two ends. An offset
// curve lies on the side of its base curve that the file's vector V gives,
// along V x T.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exchange/iges_reader.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/object.h"
#include "kxkernel/ppspline.h"
#include "modelfile/decimal_text.h"

namespace kxi {

namespace {

const double kDeg = 57.29577951308232;

std::string nm(kx_OBJ o) { return kx_GetObjectName(o); }

// " %f": six decimals (to_chars writes the printf text of the C locale; a
// number too long for the buffer is cut as printf cuts it).
void appendFixed(std::string &out, double x) {
    char buf[64];
    buf[0] = ' ';
    const auto r = std::to_chars(buf + 1, buf + sizeof buf - 1, x, std::chars_format::fixed, 6);
    if (r.ec == std::errc()) {
        out.append(buf, r.ptr);
        return;
    }
    std::snprintf(buf, sizeof buf, " %f", x);
    out += buf;
}

// The value that the model text reader reads the text of appendFixed as (a
// plain decimal read exactly, else as std::from_chars reads it); false
// where that text is no number to the reader (infinity, not a number).
bool readFixed(double x, double *v) {
    if (!std::isfinite(x)) return false;
    std::string t;
    appendFixed(t, x);
    const char *b = t.data() + 1, *e = t.data() + t.size();
    if (const char *end = readPlainDecimal(b, e, *v)) return end == e;
    const auto r = std::from_chars(b, e, *v, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == e;
}

} // namespace

bool Reader::sixDecimals(double x, double *v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    for (const SixDecimals &k : sixDecimals_)
        if (k.known && k.bits == bits) {
            *v = k.value;
            return k.reads;
        }
    SixDecimals &k = sixDecimals_[sixDecimalsNext_++ % sixDecimals_.size()];
    k.bits = bits;
    k.value = 0;
    k.reads = readFixed(x, &k.value);
    k.known = true;
    *v = k.value;
    return k.reads;
}

// A NURB curve record of degree p from knots, control points (x, y, z in
// the entity's frame, before the unit factor) and weights (empty: all 1).
int Reader::nurbRecord(int p, const std::vector<double> &knots, const std::vector<double> &pts,
                       const std::vector<double> &w, const Matrix &m, kx_OBJ *out) {
    *out = nullptr;
    const size_t nk = knots.size(), np = pts.size() / 3;
    if (nk != np + size_t(p) + 1 || np < 2) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    const double f = knots.front(), l = knots.back();
    if (!(l > f)) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    std::string names;
    for (size_t i = 0; i < np; ++i) {
        kx_OBJ o = nullptr;
        if (const int r = makePoint(&pts[3 * i], m, true, &o)) return r;
        names += ' ';
        names += nm(o);
        names += w.empty() ? std::string(" 1") : formatReal(w[i]);
    }
    const size_t inner = nk - 2 * size_t(p);
    const double inv = 1.0 / (l - f);
    std::string klName = "*";
    if (!(inner == 2 && (knots[size_t(p)] - f) * inv < g_.minResolution &&
          1 - (knots[nk - 1 - size_t(p)] - f) * inv < g_.minResolution)) {
        klName = name("Kl");
        std::string t = "KnotList " + klName + " / {";
        for (size_t i = size_t(p); i < nk - size_t(p); ++i)
            t += formatReal((knots[i] - f) * inv);
        t += " } ; ";
        kx_OBJ kl = nullptr;
        if (const int r = create(t, &kl)) return r;
    }
    const std::string div = p == 1 ? std::to_string(np - 1) + "x1" : std::string("8x4");
    return create("NURBCurve " + name("Nc") + " 1 1 " + div + " / * " + std::to_string(p) + " " + klName +
                      " {" + names + " } ;",
                  out);
}

// A magnet on the surface at (u, v) of its unit square.
int Reader::magnet(kx_OBJ surface, const double *uv, kx_OBJ *out) {
    const int layer = opt_ ? opt_->layers[1] : 0;
    return create("AbsMagnet " + name("Mg") + " 1 1 L:" + std::to_string(layer) + " / " + nm(surface) +
                      formatReal(uv[0]) + formatReal(uv[1]) + " ;",
                  out);
}

// Conic Arc (104): an ellipse, a hyperbola or a parabola in its defining
// position at the height ZT.
int Reader::conic(Entity &e, const Matrix &m) {
    if (e.form < 0 || e.form > 3) return KX_ERR_IGES_CONIC_104_FORM;
    double v[11];
    for (int i = 0; i < 11; ++i)
        if (!real(e, size_t(i), &v[i])) return KX_ERR_IGES_BAD_REAL;
    const double A = v[0], C = v[2], D = v[3], E = v[4], F = v[5], zt = v[6];
    const double X1 = v[7], Y1 = v[8], X2 = v[9], Y2 = v[10];
    const double res = g_.minResolution / (g_.unitFactor > 0 ? g_.unitFactor : 1);
    auto pointsAt = [&](const double(*p)[3], int n, std::vector<kx_OBJ> &out) {
        for (int i = 0; i < n; ++i) {
            kx_OBJ o = nullptr;
            if (const int r = makePoint(p[i], m, true, &o)) return r;
            out.push_back(o);
        }
        return 0;
    };
    std::vector<kx_OBJ> pts;
    kx_OBJ o = nullptr;
    if (e.form == 3) {
        // The parabola's two ends and the meeting point of its tangents
        // there: the exact quadratic Bezier of the arc.
        // The squared term is the larger of A and C: rounding noise in the
        // other one does not turn the parabola round.
        double mid[3] = {0, 0, zt};
        if (std::fabs(A) >= std::fabs(C) && A != 0 && E != 0) {
            const double k = -A / E; // y = k x^2
            mid[0] = 0.5 * (X1 + X2), mid[1] = k * X1 * X2;
        } else if (std::fabs(C) > std::fabs(A) && D != 0) {
            const double k = -C / D; // x = k y^2
            mid[0] = k * Y1 * Y2, mid[1] = 0.5 * (Y1 + Y2);
        } else {
            return KX_ERR_IGES_BAD_PARABOLA;
        }
        const double p[3][3] = {{X1, Y1, zt}, {mid[0], mid[1], zt}, {X2, Y2, zt}};
        if (const int r = pointsAt(p, 3, pts)) return r;
        const int rr = create("BCurve " + name("Cn") + " 1 1 8x4 / * 2 { " + nm(pts[0]) + " " + nm(pts[1]) +
                                  " " + nm(pts[2]) + " } ;",
                              &o);
        if (o) e.results.push_back(o);
        return rr;
    }
    int kind = 1;
    double s0 = 0, s1 = 0;
    double axisA[3] = {0, 0, zt}, axisB[3] = {0, 0, zt};
    if (e.form <= 1) {
        if (!(F * A < 0 && F * C < 0)) return KX_ERR_IGES_BAD_ELLIPSE;
        const double a = std::sqrt(-F / A), b = std::sqrt(-F / C);
        axisA[0] = a, axisB[1] = b;
        if (std::hypot(X2 - X1, Y2 - Y1) < res) {
            s1 = 2 * M_PI;
        } else {
            // The angle of each end on the ellipse scaled to a circle; the
            // arc runs counter-clockwise from the start to the end.
            s0 = std::atan2(a * Y1, b * X1);
            s1 = std::atan2(a * Y2, b * X2);
            while (s1 <= s0)
                s1 += 2 * M_PI;
        }
    } else {
        // x^2/a^2 - y^2/b^2 = 1 (opening along x) or the same along y; the
        // branch is the one the start point lies on.
        if (F * A < 0 && F * C > 0) {
            const double a = std::sqrt(-F / A), b = std::sqrt(F / C);
            axisA[0] = X1 < 0 ? -a : a, axisB[1] = b;
            s0 = std::asinh(Y1 / b), s1 = std::asinh(Y2 / b);
        } else if (F * A > 0 && F * C < 0) {
            const double a = std::sqrt(F / A), b = std::sqrt(-F / C);
            axisA[1] = Y1 < 0 ? -b : b, axisB[0] = a;
            s0 = std::asinh(X1 / a), s1 = std::asinh(X2 / a);
        } else {
            return KX_ERR_IGES_BAD_HYPERBOLA;
        }
        kind = 2;
    }
    const double p[3][3] = {{0, 0, zt}, {axisA[0], axisA[1], zt}, {axisB[0], axisB[1], zt}};
    if (const int r = pointsAt(p, 3, pts)) return r;
    const int rr =
        create("Conic " + name("Cn") + " 1 1 8x4 / * " + std::to_string(kind) + " " + nm(pts[0]) + " " +
                   nm(pts[1]) + " " + nm(pts[2]) + formatReal(s0 * kDeg) + formatReal(s1 * kDeg) + " ;",
               &o);
    if (o) e.results.push_back(o);
    return rr;
}

// Copious Data (106): points (forms 1 to 3) or a polyline through them
// (forms 11 to 13 and 63), on a host surface when it has one.
int Reader::copious(Entity &e, const Matrix &m) {
    long ip = 0, n = 0;
    if (!integer(e, 0, &ip) || !integer(e, 1, &n)) return KX_ERR_IGES_BAD_INTEGER;
    if (ip < 1 || ip > 3) return KX_ERR_IGES_COPIOUS_DATA_FLAG;
    const int f = e.form;
    if (!(f == 1 || f == 2 || f == 3 || f == 11 || f == 12 || f == 13 || f == 20 || f == 21 ||
          (f >= 31 && f <= 38) || f == 40 || f == 63))
        return KX_ERR_IGES_COPIOUS_106_FORM;
    if (f == 20 || f == 21 || (f >= 31 && f <= 40)) return KX_ERR_NOT_IMPLEMENTED;
    if ((f <= 3 && ip != f) || (f >= 11 && f <= 13 && ip != f - 10) || (f == 63 && ip != 1))
        return KX_ERR_IGES_COPIOUS_DATA_FLAG_FORM;
    const size_t stride = ip == 1 ? 2 : ip == 2 ? 3 : 6, first = ip == 1 ? 3 : 2;
    if (n < 1 || size_t(n) > e.params.size() || first + size_t(n) * stride > e.params.size())
        return KX_ERR_IGES_UNEXPECTED_END;
    double zt = 0;
    if (ip == 1 && !real(e, 2, &zt)) return KX_ERR_IGES_BAD_REAL;
    Entity *host = nullptr;
    if (const int r = hostSurface(e, &host)) return r;
    kx_OBJ hostObj = nullptr;
    if (host)
        if (const int r = surfaceObject(*host, &hostObj)) return r;
    std::vector<kx_OBJ> objs;
    std::string names;
    for (long i = 0; i < n; ++i) {
        double p[3] = {0, 0, zt};
        const size_t at = first + size_t(i) * stride;
        for (size_t c = 0; c < (ip == 1 ? 2u : 3u); ++c)
            if (!real(e, at + c, &p[c])) return KX_ERR_IGES_BAD_REAL;
        kx_OBJ o = nullptr;
        if (host) {
            if (const int r = uvMap(*host, p)) return r;
            if (const int r = magnet(hostObj, p, &o)) return r;
        } else if (const int r = makePoint(p, m, true, &o)) {
            return r;
        }
        objs.push_back(o);
        names += nm(o) + " ";
    }
    kx_OBJ o = nullptr;
    int r;
    if (f <= 3) {
        r = create("ObjectList " + name("Ol") + " / { " + names + "} ;", &o);
    } else {
        if (n < 2) return KX_ERR_IGES_UNEXPECTED_END;
        r = create(std::string(host ? "BSnake " : "BCurve ") + name("Ls") + " 1 1 " +
                       (host ? std::string("8x4") : std::to_string(n - 1) + "x1") + " / * 1 { " + names +
                       "} ;",
                   &o);
    }
    if (o) e.results.push_back(o);
    return r;
}

// The B-spline form of a Parametric Spline Curve (112): its cubic
// segments converted exactly; fixedZ is set for a planar spline (its z).
int Reader::splinePiece(Entity &e, Piece &pc, double *fixedZ) {
    long ctype = 0, h = 0, ndim = 0, n = 0;
    if (!integer(e, 0, &ctype) || !integer(e, 1, &h) || !integer(e, 2, &ndim) || !integer(e, 3, &n))
        return KX_ERR_IGES_BAD_INTEGER;
    if (ndim != 2 && ndim != 3) return KX_ERR_IGES_SPLINE_112_DIMENSION;
    if (n < 1 || size_t(n) > e.params.size() || 4 + size_t(n) + 1 + 12 * size_t(n) > e.params.size())
        return KX_ERR_IGES_UNEXPECTED_END;
    const size_t N = size_t(n);
    std::vector<double> t(N + 1), A(3 * N), B(3 * N), C(3 * N), D(3 * N);
    for (size_t i = 0; i <= N; ++i)
        if (!real(e, 4 + i, &t[i])) return KX_ERR_IGES_BAD_REAL;
    for (size_t i = 1; i <= N; ++i)
        if (!(t[i] > t[i - 1])) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    for (size_t j = 0; j < N; ++j)
        for (size_t c = 0; c < 3; ++c) {
            const size_t at = 5 + N + 12 * j + 4 * c;
            double *dst[4] = {&A[3 * j + c], &B[3 * j + c], &C[3 * j + c], &D[3 * j + c]};
            for (size_t k = 0; k < 4; ++k)
                if (!real(e, at + k, dst[k])) return KX_ERR_IGES_BAD_REAL;
        }
    const bool planar = ndim == 2;
    int degree = 0, nk = 0;
    double *knots = nullptr, *ctrl = nullptr;
    const double tol = g_.minResolution / (g_.unitFactor > 0 ? g_.unitFactor : 1);
    const int r = kx_CubicSplineCvToBSpline(3, planar ? -2 : 3, int(N), t.data(), A.data(), B.data(),
                                            C.data(), D.data(), tol, &degree, &nk, &knots, &ctrl);
    if (r) {
        std::free(knots);
        std::free(ctrl);
        return r == kx_ERR_CUBIC_NOMEMORY ? KX_ERR_IGES_OUT_OF_MEMORY : KX_ERR_IGES_SPLINE_BREAK_POINTS;
    }
    const int np = nk - degree - 1, nc = planar ? 2 : 3;
    pc.p = degree;
    pc.knots.assign(knots, knots + nk);
    pc.w.assign(size_t(np), 1.0);
    pc.pts.clear();
    for (int i = 0; i < np; ++i) {
        pc.pts.push_back(ctrl[i * nc]);
        pc.pts.push_back(ctrl[i * nc + 1]);
        pc.pts.push_back(planar ? A[2] : ctrl[i * nc + 2]);
    }
    std::free(knots);
    std::free(ctrl);
    if (fixedZ && planar) *fixedZ = A[2];
    return 0;
}

// Parametric Spline Curve (112): a NURB curve, or a NURB snake on its host.
int Reader::splineCurve(Entity &e, const Matrix &m) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_SPLINE_112_FORM, e.sequence, e.type);
    Piece pc;
    if (const int r = splinePiece(e, pc, nullptr)) return r;
    Entity *host = nullptr;
    if (const int r = hostSurface(e, &host)) return r;
    if (host) return paramSnakes(e, *host, e.results);
    kx_OBJ o = nullptr;
    const int r = nurbRecord(pc.p, pc.knots, pc.pts, {}, m, &o);
    if (o) e.results.push_back(o);
    return r;
}

// Offset Curve (130) at a constant distance: the curve that a point at
// that distance from a bead running along the base traces, the point
// turned from the base's tangent a quarter turn about V.
int Reader::offsetCurve(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_OFFSET_CURVE_130_FORM, e.sequence, e.type);
    long bc = 0, flag = 0;
    if (!integer(e, 0, &bc) || !integer(e, 1, &flag)) return KX_ERR_IGES_BAD_INTEGER;
    double d1 = 0, v[3];
    if (!real(e, 5, &d1)) return KX_ERR_IGES_BAD_REAL;
    for (int i = 0; i < 3; ++i)
        if (!real(e, size_t(9 + i), &v[i])) return KX_ERR_IGES_BAD_REAL;
    Entity *b = nullptr;
    if (const int r = entityAt(bc, &b)) return r;
    const int t = b->type;
    if (b == &e ||
        !(t == 100 || t == 102 || t == 104 || t == 106 || t == 110 || t == 112 || t == 126 || t == 130))
        return KX_ERR_IGES_OFFSET_CURVE_130_BAD_BASE;
    if (flag == 2 || flag == 3) return KX_ERR_NOT_IMPLEMENTED;
    if (const int r = translate(*b)) return r;
    if (b->results.empty()) return KX_ERR_IGES_OFFSET_CURVE_130_BAD_BASE;
    const int layer = opt_ ? opt_->layers[1] : 0;
    const std::string L = " L:" + std::to_string(layer);
    std::vector<kx_OBJ> made;
    auto make = [&](const std::string &text, kx_OBJ *o) {
        const int r = create(text, o);
        if (*o) made.push_back(*o);
        return r;
    };
    kx_OBJ base = nullptr;
    if (t == 102) {
        std::string list;
        for (kx_OBJ o : b->results)
            list += nm(o) + " ";
        if (const int r =
                make("PolyCurve2 " + name("CompCv") + " 1 1 8x4" + L + " / * { " + list + "} ;", &base))
            return r;
    } else {
        if (b->results.size() != 1 || kx_GetObjectClass(b->results[0]) != KX_CLASS_CURVE)
            return KX_ERR_IGES_OFFSET_CURVE_130_BAD_BASE;
        base = b->results[0];
    }
    int32_t div[4] = {8, 4, 8, 4};
    int count = 0;
    kx_GetObjectDivisions(base, div, &count);
    if (div[0] < 1 || div[1] < 1) div[0] = 8, div[1] = 4;
    // The vector V through the current transformation (rotation only).
    Matrix mm;
    if (const int r = matrixOf(e, &mm, 0)) return r;
    double vr[3];
    for (int i = 0; i < 3; ++i)
        vr[i] = (mm.r[i][0] * v[0] + mm.r[i][1] * v[1] + mm.r[i][2] * v[2]) * g_.unitFactor;
    // Each record is made straight from its values where its text would be
    // read the plain way, else written as text: type, name and what follows.
    std::string rec;
    rec.reserve(160);
    auto head = [&](const char *type, const std::string &nm, const char *rest) -> std::string & {
        rec.assign(type);
        rec += ' ';
        rec += nm;
        rec += rest;
        return rec;
    };
    // The value a number written with six decimals reads back as.
    bool plain = true;
    auto fixed = [&](double x) {
        double v = 0;
        if (!sixDecimals(x, &v)) plain = false;
        return v;
    };
    auto direct = [&](Direct &d, const std::string &nmk, kx_OBJ *o) {
        if (!plain) return -1;
        const int r = createDirect(d, nmk, o);
        if (r >= 0 && *o) made.push_back(*o);
        return r;
    };
    kx_OBJ bead = nullptr, tp = nullptr, rp = nullptr, ax = nullptr, mp = nullptr, oc = nullptr;
    const char *beadName = nullptr;
    int r = 0;
    {
        const std::string own = name("Ab");
        Direct d;
        d.type = KX_TYPE_ABSBEAD, d.layer = layer;
        d.support('c', base);
        d.value(fixed(0.0));
        if ((r = direct(d, own, &bead)) < 0) {
            std::string &t = head("AbsBead", own, " 1 1");
            t += L;
            t += " / ";
            t += kx_GetObjectName(base);
            appendFixed(t, 0.0);
            t += " ;";
            r = make(t, &bead);
        }
    }
    if (!r) {
        beadName = kx_GetObjectName(bead);
        const std::string own = name("Tp");
        Direct d;
        d.type = KX_TYPE_TANPOINT, d.layer = layer;
        d.support('e', bead);
        d.value(fixed(d1 * g_.unitFactor * mm.lengthScale()));
        if ((r = direct(d, own, &tp)) < 0) {
            std::string &t = head("TanPoint", own, " 1 1");
            t += L;
            t += " / ";
            t += beadName;
            appendFixed(t, d1 * g_.unitFactor * mm.lengthScale());
            t += " ;";
            r = make(t, &tp);
        }
    }
    if (!r) {
        const std::string own = name("Rp");
        Direct d;
        d.type = KX_TYPE_RELPOINT, d.layer = layer;
        d.support('p', bead);
        for (int i = 0; i < 3; ++i)
            d.value(fixed(vr[i]));
        if ((r = direct(d, own, &rp)) < 0) {
            std::string &t = head("RelPoint", own, " 1 1");
            t += L;
            t += " / ";
            t += beadName;
            for (int i = 0; i < 3; ++i)
                appendFixed(t, vr[i]);
            t += " ;";
            r = make(t, &rp);
        }
    }
    if (!r) {
        const std::string own = name("Ax");
        Direct d;
        d.type = KX_TYPE_LINE, d.layer = layer, d.divs[0] = 8, d.divs[1] = 4;
        d.support('v', kx_DEFAULTOBJECT);
        d.support('p', bead);
        d.support('p', rp);
        if ((r = direct(d, own, &ax)) < 0) {
            std::string &t = head("Line", own, " 1 1 8x4");
            t += L;
            t += " / * ";
            t += beadName;
            t += ' ';
            t += kx_GetObjectName(rp);
            t += " ;";
            r = make(t, &ax);
        }
    }
    // A right-hand quarter turn about V takes the tangent T to V x T, the
    // side the file offsets to. A mirroring transformation turns that side
    // over: the image of V x T is then the left-hand turn about the image
    // of V.
    const bool mirrored = mm.det() < 0;
    if (!r) {
        const std::string own = name("Mp");
        Direct d;
        d.type = KX_TYPE_ROTATPOINT, d.layer = layer;
        d.support('p', tp);
        d.support('l', ax);
        d.value(mirrored ? -90.0 : 90.0);
        if ((r = direct(d, own, &mp)) < 0) {
            std::string &t = head("RotatPoint", own, " 1 1");
            t += L;
            t += " / ";
            t += kx_GetObjectName(tp);
            t += ' ';
            t += kx_GetObjectName(ax);
            t += mirrored ? " -90.0 ;" : " 90.0 ;";
            r = make(t, &mp);
        }
    }
    // The offset curve itself on layer 0; it is not among the objects
    // taken away again when it fails (it goes with its error at once).
    if (!r) {
        const std::string own = name("Oc");
        Direct d;
        d.type = KX_TYPE_PROCCURVE, d.divs[0] = div[0], d.divs[1] = div[1];
        d.support('v', kx_DEFAULTOBJECT);
        d.support('p', mp);
        d.listFrom = d.n;
        d.support('B', bead);
        if ((r = plain ? createDirect(d, own, &oc) : -1) < 0) {
            std::string &t = head("ProcCurve", own, " 1 1 ");
            t += std::to_string(div[0]);
            t += 'x';
            t += std::to_string(div[1]);
            t += "  / * ";
            t += kx_GetObjectName(mp);
            t += " { ";
            t += beadName;
            t += " } ;";
            r = create(t, &oc);
        }
    }
    if (r) {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            kx_ObjectDestroy(*it);
        return r;
    }
    e.results.push_back(oc);
    return 0;
}

} // namespace kxi
