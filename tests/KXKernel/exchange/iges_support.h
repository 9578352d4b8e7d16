// Helpers of the IGES tests: a model of every exportable curve type, an
// export to a file, and IGES files built line by line.
#ifndef KXKERNEL_TESTS_IGES_SUPPORT_H
#define KXKERNEL_TESTS_IGES_SUPPORT_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace kxtest {

// The reader's messages as the tests see them: kind and the three words.
struct IgesReports {
    std::vector<std::vector<intptr_t>> items;
    static void take(const tagKX_IGES_MESSAGE *m) {
        auto *self = static_cast<IgesReports *>(m->user);
        self->items.push_back({m->kind, m->words[0], m->words[1], m->words[2]});
    }
    bool has(int kind, intptr_t code) const {
        for (const auto &i : items)
            if (i[0] == kind && i[1] == code) return true;
        return false;
    }
};

// Points, a line, an arc, a full circle, a B-spline curve, a rational NURB
// curve and a cubic C-spline.
inline const std::vector<const char *> &igesCurveModel() {
    static const std::vector<const char *> records = {
        "AbsPoint p 1 1 / 1 2 3 ;",
        "AbsPoint a 1 1 / 0 0 0 ;",
        "AbsPoint b 1 1 / 10 2.5 1 ;",
        "Line ln 1 1 1x1 / * a b ;",
        "AbsPoint c0 1 1 / 0 0 0 ;",
        "AbsPoint c1 1 1 / 4 0 0 ;",
        "AbsPoint c2 1 1 / 2.8284271247461903 2.8284271247461903 1 ;",
        "AbsPoint c3 1 1 / 0 4 2 ;",
        "Arc arc 1 1 8x4 / * 1 c1 c2 c3 ;",
        "AbsPoint f0 1 1 / 5 5 0 ;",
        "AbsPoint f1 1 1 / 7 5 0 ;",
        "AbsPoint f2 1 1 / 5 7 0 ;",
        "Arc circle 1 1 8x4 / * 3 f1 f0 f2 ;",
        "AbsPoint q0 1 1 / 0 0 0 ;",
        "AbsPoint q1 1 1 / 1 2 0 ;",
        "AbsPoint q2 1 1 / 3 3 1 ;",
        "AbsPoint q3 1 1 / 5 1 2 ;",
        "AbsPoint q4 1 1 / 7 0 0 ;",
        "BCurve bc 1 1 8x4 / * 3 { q0 q1 q2 q3 q4 } ;",
        "KnotList kl / { 0. 0.3 1. } ;",
        "NURBCurve nc 1 1 8x4 / * 2 kl { q0 1. q1 2. q2 0.5 q3 1. } ;",
        "CCurve cc 1 1 8x4 / * 3 { q0 q2 q4 q3 } ;",
    };
    return records;
}

inline const std::vector<const char *> &igesCurveNames() {
    static const std::vector<const char *> names = {"ln", "arc", "circle", "bc", "nc", "cc"};
    return names;
}

// Writes the named objects; the result of kx_WriteIGES.
inline int writeIges(kx_MODEL model, const std::vector<const char *> &names, const std::string &path,
                     int nameProps = 1, int symmetric = 0) {
    IGESOutputParameters p;
    kx_InitIGESOutputParameters(&p);
    p.model = model;
    SDAH list{0, nullptr};
    for (const char *n : names)
        kx_AppendToSDAH(&list, kx_GetObjectFromName(model, n));
    p.objects = list;
    p.fileName = path.c_str();
    p.productText = "Vesmar 5.0.3";
    const char *start[2] = {"IGES 5.2 file written by Vesmar", "Model file: TEST"};
    p.startCount = 2;
    p.startLines = start;
    p.nameProperties = nameProps;
    p.symmetric = symmetric;
    p.tolerance = 0.0005;
    const int r = kx_WriteIGES(&p);
    kx_RedimSDAH(&list, 0);
    return r;
}

// An IGES entity for the file builder: its type, Parameter data (with the
// type first and the record delimiter last), status and form.
struct IgesEnt {
    int type;
    std::string params;
    std::string status = "00000000";
    int form = 0;
    int matrix = 0;
    int color = 0;
    std::string label = ""; // columns 57-64 of the second line, right-aligned
    int subscript = 0;
    int level = 0;      // the fifth field of the first Directory line
    int view = 0;       // the sixth field of the first Directory line
    bool whole = false; // Parameter lines cut after a delimiter, never inside a number
};

inline std::string igesLine(const std::string &data, char letter, int seq, size_t width = 72,
                            const std::string &suffix = "") {
    std::string l = data;
    l.resize(width, ' ');
    l += suffix;
    char b[16];
    std::snprintf(b, sizeof b, "%c%07d", letter, seq);
    return l + b + "\n";
}

// A whole IGES file of the entities, cut into columns as the format wants.
// A real in an IGES parameter line: all 17 digits, and a point where
// the number has neither point nor exponent.
inline std::string igesReal(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    std::string s = b;
    if (s.find_first_of(".e") == std::string::npos) s += ".";
    return s;
}

// The parameter line of a parametric spline surface (114, cubic, Cartesian)
// of x = u, y = v, z = sum c[a][b] u^a v^b over the breakpoints tu and tv:
// each patch carries its coefficients of s^k t^l with s = u - U, t = v - V
// (letter L multiplies s^(L % 4) t^(L / 4)).
inline std::string cubicSplineSurface114(const std::vector<double> &tu, const std::vector<double> &tv,
                                         const double (&c)[4][4]) {
    auto binom = [](int n, int k) { return n == 3 && (k == 1 || k == 2) ? 3.0 : n == 2 && k == 1 ? 2.0 : 1.0; };
    std::string p = "114,3,1," + std::to_string(tu.size() - 1) + "," + std::to_string(tv.size() - 1);
    for (double x : tu)
        p += "," + igesReal(x);
    for (double x : tv)
        p += "," + igesReal(x);
    for (size_t i = 0; i < tu.size(); ++i)
        for (size_t j = 0; j < tv.size(); ++j) {
            const double U = tu[i], V = tv[j];
            double x[16] = {}, y[16] = {}, z[16] = {};
            x[0] = U, x[1] = 1; // letters A and B: 1 and s
            y[0] = V, y[4] = 1; // letters A and E: 1 and t
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b)
                    for (int k = 0; k <= a; ++k)
                        for (int l = 0; l <= b; ++l)
                            z[4 * l + k] +=
                                c[a][b] * binom(a, k) * binom(b, l) * std::pow(U, a - k) * std::pow(V, b - l);
            for (const double *w : {x, y, z})
                for (int q = 0; q < 16; ++q)
                    p += "," + igesReal(w[q]);
        }
    return p + ";";
}

inline std::string igesFile(const std::vector<IgesEnt> &ents, const std::string &global = ",,;") {
    std::string S = igesLine("test", 'S', 1), G, D, P;
    int g = 0;
    for (size_t at = 0; at < global.size(); at += 72)
        G += igesLine(global.substr(at, 72), 'G', ++g);
    int dseq = 0, pseq = 0;
    for (const IgesEnt &e : ents) {
        const int de = dseq + 1, pd = pseq + 1;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " %07d", de);
        int lines = 0;
        for (size_t at = 0, n = 64; at < e.params.size(); at += n) {
            n = 64;
            if (e.whole && at + n < e.params.size()) {
                const size_t cut = e.params.find_last_of(",;", at + n - 1);
                if (cut != std::string::npos && cut >= at) n = cut + 1 - at;
            }
            P += igesLine(e.params.substr(at, n), 'P', ++pseq, 64, suffix);
            ++lines;
        }
        char l1[80], l2[80];
        std::snprintf(l1, sizeof l1, "%8d%8d%8d%8d%8d%8d%8d%8d%8s", e.type, pd, 0, 0, e.level, e.view,
                      e.matrix, 0, e.status.c_str());
        std::snprintf(l2, sizeof l2, "%8d%8d%8d%8d%8d%16s%8s%8d", e.type, 0, e.color, lines, e.form, "",
                      e.label.c_str(), e.subscript);
        D += igesLine(l1, 'D', ++dseq);
        D += igesLine(l2, 'D', ++dseq);
    }
    char t[64];
    std::snprintf(t, sizeof t, "S%07dG%07dD%07dP%07d", 1, g, dseq, pseq);
    return S + G + D + P + igesLine(t, 'T', 1);
}

// Distance from q to the curve: the nearest of 2000 samples, refined by
// golden sections on its neighbourhood.
inline double distanceToCurve(kx_OBJ c, const double *q) {
    auto dist = [&](double t) {
        double p[3];
        if (!kx_CurvePt(c, t, p)) return HUGE_VAL;
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                         (p[2] - q[2]) * (p[2] - q[2]));
    };
    const int n = 2000;
    int best = 0;
    double bd = HUGE_VAL;
    for (int i = 0; i <= n; ++i) {
        const double d = dist(double(i) / n);
        if (d < bd) {
            bd = d;
            best = i;
        }
    }
    double a = std::max(0.0, double(best - 1) / n), b = std::min(1.0, double(best + 1) / n);
    const double r = (std::sqrt(5.0) - 1) / 2;
    for (int it = 0; it < 100; ++it) {
        const double x1 = b - r * (b - a), x2 = a + r * (b - a);
        if (dist(x1) < dist(x2))
            b = x2;
        else
            a = x1;
    }
    return std::min(bd, dist(0.5 * (a + b)));
}

// Points of an imported NURBCurve at n + 1 even parameters from its exact
// rational form (control points, weights and knot list), flattened x y z.
// The model's own curve evaluator takes rational curves through piecewise
// polynomials, which are not exact for circles.
inline std::vector<double> nurbCurvePoints(kx_OBJ o, int n) {
    std::vector<double> out;
    int nv = 0;
    s_Array P, W, K, T, R;
    for (s_Array *a : {&P, &W, &K, &T, &R})
        kx_InitializeArray(a, kx_ARRAY_REAL);
    int32_t degree = 0;
    kx_OBJ list = nullptr;
    int uniform = 0;
    if (kx_GetControlPoints(o, &nv, &P, &W) == 0 && kx_GetObjectInt(o, 2, &degree) == 0 &&
        kx_GetObjectUnrealSup(o, 1, &list) == 0 && kx_EvalKnotList(list, degree + 1, nv, &K, &uniform) == 0) {
        NURBCurve c;
        kx_InitializeNURBCurve(&c);
        kx_InitNURBCurve(&c, degree + 1, nv, 3);
        kx_CopyArrayContents(&c.knots, &K);
        for (int i = 1; i <= nv; ++i) {
            for (int d = 1; d <= 3; ++d)
                kx::A2(&c.ctrlPts, i, d) = kx::A2(&P, i, d);
            kx::A1(&c.weights, i) = kx::A1(&W, i);
        }
        c.unif_wts = 0;
        kx_Redim(&T, 1, 0, n);
        for (int i = 0; i <= n; ++i)
            kx::A1(&T, i) = double(i) / n;
        kx_Redim(&R, 3, 0, n, 0, 1, 1, 3);
        if (kx_NURBCurveEval(&c, &T, 1, &R, nullptr) == 0)
            for (int i = 0; i <= n; ++i)
                for (int d = 1; d <= 3; ++d)
                    out.push_back(kx::A3(&R, i, 0, d));
        kx_DeallocateNURBCurve(&c);
    }
    for (s_Array *a : {&P, &W, &K, &T, &R})
        kx_Redim(a, 0);
    return out;
}

// Surfaces of every exportable kind: a bicubic B-spline surface, a
// rational NURB surface (a quarter cylinder), a surface of revolution, a
// ruled surface and a translation surface.
inline const std::vector<const char *> &igesSurfaceModel() {
    static const std::vector<const char *> records = {
        "AbsPoint s00 1 1 / 0 0 0 ;",
        "AbsPoint s10 1 1 / 1 0 0.5 ;",
        "AbsPoint s20 1 1 / 2 0 0.2 ;",
        "AbsPoint s30 1 1 / 3 0 0 ;",
        "AbsPoint s01 1 1 / 0 1 0.3 ;",
        "AbsPoint s11 1 1 / 1 1 1 ;",
        "AbsPoint s21 1 1 / 2 1 1.2 ;",
        "AbsPoint s31 1 1 / 3 1 0.1 ;",
        "AbsPoint s02 1 1 / 0 2 0 ;",
        "AbsPoint s12 1 1 / 1 2 0.8 ;",
        "AbsPoint s22 1 1 / 2 2 0.4 ;",
        "AbsPoint s32 1 1 / 3 2.2 0 ;",
        "AbsPoint s03 1 1 / 0 3 0 ;",
        "AbsPoint s13 1 1 / 1 3 0.2 ;",
        "AbsPoint s23 1 1 / 2 3 0.1 ;",
        "AbsPoint s33 1 1 / 3 3 0 ;",
        "BSurf bs 1 1 8x4 8x4 0 / 3 3 4 { s00 s10 s20 s30 s01 s11 s21 s31 s02 s12 s22 s32 s03 s13 s23 s33 } "
        ";",
        "AbsPoint q0 1 1 / 4 0 0 ;",
        "AbsPoint q1 1 1 / 5 0 2 ;",
        "AbsPoint q2 1 1 / 4.5 0 4 ;",
        "AbsPoint q3 1 1 / 6 0 6 ;",
        "BCurve gen 1 1 8x4 / * 3 { q0 q1 q2 q3 } ;",
        "AbsPoint ax0 1 1 / 0 0 0 ;",
        "AbsPoint ax1 1 1 / 0 0 1 ;",
        "Line axis 1 1 1x1 / * ax0 ax1 ;",
        "RevSurf rs 1 1 8x4 8x4 0 / * gen axis 0 270 ;",
        "AbsPoint r0 1 1 / 0 5 0 ;",
        "AbsPoint r1 1 1 / 2 6 1 ;",
        "AbsPoint r2 1 1 / 4 5 0 ;",
        "BCurve rail 1 1 8x4 / * 2 { r0 r1 r2 } ;",
        "AbsPoint l0 1 1 / 0 8 1 ;",
        "AbsPoint l1 1 1 / 4 8 2 ;",
        "Line rail2 1 1 1x1 / * l0 l1 ;",
        "RuledSurf ru 1 1 8x4 8x4 0 / * rail rail2 ;",
        "AbsPoint d0 1 1 / 0 0 0 ;",
        "AbsPoint d1 1 1 / 0 0 -3 ;",
        "Line dir 1 1 1x1 / * d0 d1 ;",
        "TranSurf ts 1 1 8x4 8x4 0 / dir rail ;",
        // The middle of the B-spline surface with a square hole.
        "AbsMagnet m1 1 1 / bs 0.1 0.1 ;",
        "AbsMagnet m2 1 1 / bs 0.9 0.1 ;",
        "AbsMagnet m3 1 1 / bs 0.9 0.9 ;",
        "AbsMagnet m4 1 1 / bs 0.1 0.9 ;",
        "LineSnake e1 1 1 8x1 / * m1 m2 ;",
        "LineSnake e2 1 1 8x1 / * m2 m3 ;",
        "LineSnake e3 1 1 8x1 / * m3 m4 ;",
        "LineSnake e4 1 1 8x1 / * m4 m1 ;",
        "AbsMagnet h1 1 1 / bs 0.4 0.4 ;",
        "AbsMagnet h2 1 1 / bs 0.4 0.6 ;",
        "AbsMagnet h3 1 1 / bs 0.6 0.6 ;",
        "AbsMagnet h4 1 1 / bs 0.6 0.4 ;",
        "LineSnake i1 1 1 8x1 / * h1 h2 ;",
        "LineSnake i2 1 1 8x1 / * h2 h3 ;",
        "LineSnake i3 1 1 8x1 / * h3 h4 ;",
        "LineSnake i4 1 1 8x1 / * h4 h1 ;",
        "TrimSurf tsq 1 3 8x1 8x1 0 / 1 300 bs { e1 e2 e3 e4 i1 i2 i3 i4 } ;",
    };
    return records;
}

// A rational NURB surface "cylA" (the base "cyl" with the first free
// suffix of the unique-name rule): a quarter of a cylinder of radius 2 and
// length 3 about the line x = 10, y = 0, its control points moved by place
// when one is given.
inline kx_OBJ addQuarterCylinder(kx_MODEL model,
                                 const std::function<void(const double *, double *)> &place = {}) {
    NURBSurface q;
    kx_InitializeNURBSurface(&q);
    q.uOrder = 3;
    q.vOrder = 2;
    q.nvu = 3;
    q.nvv = 2;
    kx_Redim(&q.uKnots, 1, 1, 6);
    kx_Redim(&q.vKnots, 1, 1, 4);
    const double uk[6] = {0, 0, 0, 1, 1, 1}, vk[4] = {0, 0, 1, 1};
    for (int i = 0; i < 6; ++i)
        kx::A1(&q.uKnots, i + 1) = uk[i];
    for (int i = 0; i < 4; ++i)
        kx::A1(&q.vKnots, i + 1) = vk[i];
    kx_Redim(&q.ctrlNet, 3, 1, 3, 1, 2, 0, 3);
    const double net[3][2] = {{2, 0}, {2, 2}, {0, 2}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) {
            kx::A3(&q.ctrlNet, i, j, 0) = i == 2 ? std::sqrt(0.5) : 1.0;
            const double at[3] = {net[i - 1][0] + 10, net[i - 1][1], j == 1 ? 0.0 : 3.0};
            double p[3] = {at[0], at[1], at[2]};
            if (place) place(at, p);
            for (int k = 0; k < 3; ++k)
                kx::A3(&q.ctrlNet, i, j, k + 1) = p[k];
        }
    q.unif_wts = 0;
    kx_OBJ o = kx_NURBSurfAddToModel(model, &q, 0, "cyl");
    kx_DeallocateNURBSurface(&q);
    return o;
}

inline const std::vector<const char *> &igesSurfaceNames() {
    static const std::vector<const char *> names = {"bs", "rs", "ru", "ts"};
    return names;
}

// Points of a surface at an (n + 1) x (n + 1) grid of parameters from its
// exact NURB form (flattened x y z, u outer), or from the model's own
// evaluation when it has none.
inline std::vector<double> surfacePoints(kx_OBJ o, int n) {
    std::vector<double> out;
    NURBSurface s;
    kx_InitializeNURBSurface(&s);
    if (kx_IsSurfNURBExact(o, -1.0, &s)) {
        s_Array U, V, R;
        for (s_Array *a : {&U, &V, &R})
            kx_InitializeArray(a, kx_ARRAY_REAL);
        kx_Redim(&U, 1, 0, n);
        kx_Redim(&V, 1, 0, n);
        const double ua = kx::A1(&s.uKnots, s.uOrder), ub = kx::A1(&s.uKnots, s.nvu + 1);
        const double va = kx::A1(&s.vKnots, s.vOrder), vb = kx::A1(&s.vKnots, s.nvv + 1);
        for (int i = 0; i <= n; ++i) {
            kx::A1(&U, i) = ua + (ub - ua) * i / n;
            kx::A1(&V, i) = va + (vb - va) * i / n;
        }
        kx_Redim(&R, 3, 0, n, 0, n, 1, 3);
        if (kx_NURBSurfEval(&s, &U, &V, 0, &R, nullptr, nullptr) == 0)
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j)
                    for (int d = 1; d <= 3; ++d)
                        out.push_back(kx::A3(&R, i, j, d));
        for (s_Array *a : {&U, &V, &R})
            kx_Redim(a, 0);
    } else {
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const double uv[2] = {double(i) / n, double(j) / n};
                double p[3];
                if (!kx_SurfacePt(o, uv, p)) return {};
                out.insert(out.end(), p, p + 3);
            }
    }
    kx_DeallocateNURBSurface(&s);
    return out;
}

// The area of a trimmed surface's triangulation (vertices numbered from 1);
// -1 when it has none.
inline double trimmedArea(kx_OBJ trim) {
    TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(trim);
    if (!t || t->vertices.count <= 0) return -1;
    double area = 0;
    for (int k = 0; k + 2 < t->triangles.count; k += 3) {
        const double *a = t->vertices.data + 8 * (t->triangles.data[k] - 1) + 2;
        const double *b = t->vertices.data + 8 * (t->triangles.data[k + 1] - 1) + 2;
        const double *c = t->vertices.data + 8 * (t->triangles.data[k + 2] - 1) + 2;
        const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                     ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                             ab[0] * ac[1] - ab[1] * ac[0]};
        area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    return area;
}

// A box from lo to hi as a closed Shell (514) of six Faces (510) on planes
// (190 through a 116 point with a 123 normal), each bounded by one Loop
// (508) of four of the twelve lines (110) of one Edge List (504) between
// the corners of one Vertex List (502). With outward set the planes'
// normals point out of the box, otherwise into it; each loop runs
// counterclockwise about its plane's normal and every face agrees with its
// surface. Appends the entities after those already listed and returns the
// Shell's pointer.
inline int igesBoxShell(std::vector<IgesEnt> &ents, const double lo[3], const double hi[3], bool outward) {
    const std::string dep = "00010000";
    auto real = [](double v) {
        char b[40];
        std::snprintf(b, sizeof b, "%.17g", v);
        std::string s = b;
        if (s.find_first_of(".e") == std::string::npos) s += ".";
        return s;
    };
    auto add = [&](const IgesEnt &e) {
        ents.push_back(e);
        return std::to_string(2 * ents.size() - 1);
    };
    // Corner c (0 to 7) has bit d set where its coordinate d is hi[d].
    auto corner = [&](int c, int d) { return (c >> d & 1) ? hi[d] : lo[d]; };
    std::string vl = "502,8";
    for (int c = 0; c < 8; ++c)
        for (int d = 0; d < 3; ++d)
            vl += "," + real(corner(c, d));
    const std::string vertices = add({502, vl + ";", dep, 1});
    // Edge k (from 1) runs along axis (k - 1) / 4 from the corner without
    // that bit to the corner with it.
    std::vector<int> from, to;
    std::string el = "504,12";
    for (int d = 0; d < 3; ++d)
        for (int c = 0; c < 8; ++c) {
            if (c >> d & 1) continue;
            const int a = c, b = c | 1 << d;
            std::string line = "110";
            for (int q : {a, b})
                for (int k = 0; k < 3; ++k)
                    line += "," + real(corner(q, k));
            const std::string curve = add({110, line + ";", dep});
            el += "," + curve + "," + vertices + "," + std::to_string(a + 1) + "," + vertices + "," +
                  std::to_string(b + 1);
            from.push_back(a);
            to.push_back(b);
        }
    const std::string edges = add({504, el + ";", dep, 1});
    std::string shell = "514,6";
    for (int d = 0; d < 3; ++d)
        for (int side = 0; side < 2; ++side) {
            // The face's corners counterclockwise about +d, turned round
            // when its plane's normal points along -d.
            const int e1 = (d + 1) % 3, e2 = (d + 2) % 3, base = side << d;
            int cyc[4] = {base, base | 1 << e1, base | 1 << e1 | 1 << e2, base | 1 << e2};
            const bool plus = (side == 1) == outward;
            if (!plus) std::swap(cyc[1], cyc[3]);
            std::string loop = "508,4";
            for (int i = 0; i < 4; ++i) {
                const int a = cyc[i], b = cyc[(i + 1) % 4];
                for (size_t k = 0; k < from.size(); ++k)
                    if ((from[k] == a && to[k] == b) || (from[k] == b && to[k] == a))
                        loop += ",0," + edges + "," + std::to_string(k + 1) + "," +
                                (from[k] == a ? "1" : "0") + ",0";
            }
            const std::string lp = add({508, loop + ";", dep, 1});
            std::string at = "116", normal = "123";
            for (int k = 0; k < 3; ++k) {
                at += "," + real(corner(base, k));
                normal += k == d ? (plus ? ",1." : ",-1.") : ",0.";
            }
            const std::string point = add({116, at + ";", dep});
            const std::string dir = add({123, normal + ";", "00010200"});
            const std::string plane = add({190, "190," + point + "," + dir + ";", dep});
            shell += "," + add({510, "510," + plane + ",1,1," + lp + ";", dep, 1}) + ",1";
        }
    return std::stoi(add({514, shell + ";", dep, 1}));
}

} // namespace kxtest

#endif
