// IGES reader, the NURB objects of the import: NURB surfaces as records on
// their knot lists and control points (or one lightweight surface), NURB
// snakes and curves of pieces (as records on magnets or points, or as the
// kernel's NURB form added whole), and the knot lists of both.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "exchange/iges_reader.h"
#include "kxkernel/array.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/hashtable.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"

namespace kxi {

// A NURB surface of degrees pu and pv from full knot vectors, control
// points in model space (u varying fastest) and weights (none: all 1): a
// NURBSurf named from prefix on two knot lists and one point "Pt" per
// control point on the support layer, or, for the prefix "Ns" with
// lightweight NURBS asked for, one LtNURBSurf "LtNs" that holds everything
// itself.
int Reader::nurbSurfaceRecord(const char *prefix, int pu, int pv, const std::vector<double> &ku,
                              const std::vector<double> &kv, const std::vector<double> &q,
                              const std::vector<double> &w, kx_OBJ *out) {
    *out = nullptr;
    const size_t nku = ku.size(), nkv = kv.size();
    if (nku < size_t(2 * pu + 2) || nkv < size_t(2 * pv + 2)) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    const size_t nu = nku - size_t(pu) - 1, nv = nkv - size_t(pv) - 1, N = nu * nv;
    if (q.size() != 3 * N || (!w.empty() && w.size() != N)) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    // Divisions 8x4 each way; a direction of degree 1 one division a point.
    const std::string du = pu == 1 ? std::to_string(N - 1) + "x1" : std::string("8x4");
    const std::string dv = pv == 1 ? std::to_string(N - 1) + "x1" : std::string("8x4");
    if (opt_ && opt_->lightweightNurbs && std::strcmp(prefix, "Ns") == 0) {
        // One LtNURBSurf "LtNs" that holds every knot (mapped onto 0 to 1)
        // and every coordinate and weight in full precision.
        char attrs[256];
        kx_FormatListSizeAttributes(attrs, sizeof attrs, model_, 3, int(nku), int(nkv), int(4 * N));
        std::string t;
        t.reserve(200 + 24 * (nku + nkv + 4 * N));
        t += "LtNURBSurf " + name("LtNs") + " 1 3 " + du + " " + dv + " 0 " + attrs + "/ " +
             std::to_string(pu) + " " + std::to_string(pv) + " " + std::to_string(nu) + " * 1 1 1 \n\t{";
        for (size_t i = 0; i < nku; ++i)
            appendReal(t, (ku[i] - ku.front()) / (ku.back() - ku.front()));
        t += " } \n\t{";
        for (size_t i = 0; i < nkv; ++i)
            appendReal(t, (kv[i] - kv.front()) / (kv.back() - kv.front()));
        t += " } \n\t{ ";
        for (size_t n = 0; n < N; ++n) {
            t += "\n\t";
            for (int c = 0; c < 3; ++c)
                appendReal(t, q[3 * n + size_t(c)]);
            appendReal(t, w.empty() ? 1.0 : w[n]);
        }
        t += " } ;";
        return create(t, out);
    }
    std::string klu, klv;
    if (const int r = knotList(ku, pu, &klu)) return r;
    if (const int r = knotList(kv, pv, &klv)) return r;
    const int layer = opt_ ? opt_->layers[1] : 0;
    std::string names;
    for (size_t n = 0; n < N; ++n) {
        kx_OBJ o = nullptr;
        if (const int r =
                create("AbsPoint " + name("Pt") + " 1 1 L:" + std::to_string(layer) + " /" +
                           formatReal(q[3 * n]) + formatReal(q[3 * n + 1]) + formatReal(q[3 * n + 2]) + " ;",
                       &o))
            return r;
        names += kx_GetObjectName(o);
        names += w.empty() ? std::string(" 1") : formatReal(w[n]);
        names += ' ';
    }
    return create("NURBSurf " + name(prefix) + " 1 3 " + du + " " + dv + " 0 / " + std::to_string(pu) + " " +
                      std::to_string(pv) + " " + klu + " " + klv + " " + std::to_string(nu) + " { " + names +
                      "} ;",
                  out);
}

// A snake on host from a piece whose points are mapped to the host's
// (u, v) by map; without a host, the piece as a curve in space. As a record
// (a curve the file gives in a surface's parameters): a NURBSnake "Nk" on
// one magnet "Mg" per control point and its knot list, or a NURBCurve "Nc"
// on points "Pt". Otherwise (the pieces of trimming loops and faces) the
// kernel's NURB form is added whole, its control points kept exactly.
int Reader::pieceSnake(const Piece &pc, kx_OBJ host, const std::function<void(const double *, double *)> &map,
                       std::vector<kx_OBJ> &out, bool record) {
    if (!record) return pieceForm(pc, host, map, out);
    const size_t np = pc.w.size(), nk = pc.knots.size();
    if (np < 2 || nk != np + size_t(pc.p) + 1 || pc.pts.size() != 3 * np)
        return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    bool unit = true;
    for (double w : pc.w)
        if (w != 1.0) unit = false;
    const int layer = opt_ ? opt_->layers[1] : 0;
    std::string names;
    for (size_t i = 0; i < np; ++i) {
        kx_OBJ o = nullptr;
        const double *q = &pc.pts[3 * i];
        if (host) {
            double uv[2];
            map(q, uv);
            if (const int r = magnet(host, uv, &o)) return r;
        } else if (const int r = create("AbsPoint " + name("Pt") + " 1 1 L:" + std::to_string(layer) + " /" +
                                            formatReal(q[0]) + formatReal(q[1]) + formatReal(q[2]) + " ;",
                                        &o)) {
            return r;
        }
        names += ' ';
        names += kx_GetObjectName(o);
        names += unit ? std::string(" 1") : formatReal(pc.w[i]);
    }
    std::string kl;
    if (const int r = knotList(pc.knots, pc.p, &kl)) return r;
    const std::string div = !host && pc.p == 1 ? std::to_string(np - 1) + "x1" : std::string("8x4");
    kx_OBJ o = nullptr;
    if (const int r =
            create(std::string(host ? "NURBSnake " : "NURBCurve ") + name(host ? "Nk" : "Nc") + " 1 1 " +
                       div + " / * " + std::to_string(pc.p) + " " + kl + " {" + names + " } ;",
                   &o))
        return r;
    // Trimming loops are read from these tables: one division a control
    // point at least; a rational piece (arcs) is evaluated through a table
    // of cubic pieces, whose 16 divisions of 8 steps a knot span (a quarter
    // turn at most) keep it within 1e-9 of the arc's radius.
    if (!unit) {
        int spans = 0;
        for (size_t i = 1; i < nk; ++i)
            spans += pc.knots[i] > pc.knots[i - 1];
        const int32_t d[2] = {std::min(16 * std::max(spans, 1), 1024), 8};
        kx_SetObjectDivisions(o, d, 2);
    } else if (host || pc.p != 1) {
        const int32_t d[2] = {int32_t(std::max<size_t>(np - 1, 1)), 4};
        kx_SetObjectDivisions(o, d, 2);
    }
    if (opt_ && !kx_GetObjectError(o)) kx_SetObjectLayer(o, opt_->layers[1]);
    out.push_back(o);
    return 0;
}

int Reader::pieceForm(const Piece &pc, kx_OBJ host, const std::function<void(const double *, double *)> &map,
                      std::vector<kx_OBJ> &out) {
    NURBCurve n;
    kx_InitializeNURBCurve(&n);
    struct Free {
        NURBCurve *n;
        ~Free() { kx_DeallocateNURBCurve(n); }
    } guard{&n};
    const int np = int(pc.w.size());
    kx_InitNURBCurve(&n, pc.p + 1, np, host ? 2 : 3);
    const double k0 = pc.knots.front(), k1 = pc.knots.back();
    for (size_t i = 0; i < pc.knots.size(); ++i)
        kx::A1(&n.knots, int(i + 1)) = (pc.knots[i] - k0) / (k1 - k0);
    bool unit = true;
    for (int i = 0; i < np; ++i) {
        if (host) {
            double uv[2];
            map(&pc.pts[size_t(3 * i)], uv);
            kx::A2(&n.ctrlPts, i + 1, 1) = uv[0];
            kx::A2(&n.ctrlPts, i + 1, 2) = uv[1];
        } else {
            for (int c = 0; c < 3; ++c)
                kx::A2(&n.ctrlPts, i + 1, c + 1) = pc.pts[size_t(3 * i + c)];
        }
        kx::A1(&n.weights, i + 1) = pc.w[size_t(i)];
        if (pc.w[size_t(i)] != 1.0) unit = false;
    }
    n.unif_wts = unit ? 1 : 0;
    kx_OBJ o = kx_NURBCurveAddToModel(model_, &n, nullptr, host);
    if (!o) return KX_ERR_IGES_OUT_OF_MEMORY;
    if (!unit) {
        // A rational piece (arcs) is evaluated through a table of cubic
        // pieces: 16 divisions of 8 steps a knot span (a quarter turn at
        // most) keep it within 1e-9 of the arc's radius.
        int spans = 0;
        for (size_t i = 1; i < pc.knots.size(); ++i)
            spans += pc.knots[i] > pc.knots[i - 1];
        const int32_t div[2] = {std::min(16 * std::max(spans, 1), 1024), 8};
        kx_SetObjectDivisions(o, div, 2);
    }
    if (opt_) kx_SetObjectLayer(o, opt_->layers[1]);
    out.push_back(o);
    return 0;
}

// The knot list "Kl" of a NURB curve of degree p: the knots p .. n-p-1
// normalised by the first and last; "*" (none made) for 0 and 1 alone.
int Reader::knotList(const std::vector<double> &knots, int p, std::string *out) {
    *out = "*";
    const size_t nk = knots.size();
    if (nk < 2 * size_t(p) + 2) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    const double f = knots.front(), l = knots.back();
    if (!(l > f)) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    const double inv = 1.0 / (l - f);
    const size_t inner = nk - 2 * size_t(p);
    if (inner == 2 && (knots[size_t(p)] - f) * inv < g_.minResolution &&
        1 - (knots[nk - 1 - size_t(p)] - f) * inv < g_.minResolution)
        return 0;
    const std::string kl = name("Kl");
    std::string t = "KnotList " + kl + " / {";
    for (size_t i = size_t(p); i < nk - size_t(p); ++i)
        t += formatReal((knots[i] - f) * inv);
    t += " } ; ";
    kx_OBJ o = nullptr;
    if (const int r = create(t, &o)) return r;
    *out = kl;
    return 0;
}

} // namespace kxi
