// B-spline surface data written as model records: AbsPoints for the control
// net and either one BSurf or one BCurve per net row (or column) with a
// BLoftSurf through them; and the bilinear net of four corner points made
// into such records. The caller creates the objects from the records.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/dependency.h"
#include "kxkernel/model.h"
#include "kxkernel/naming.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/sda.h"
#include "kxkernel/strutil.h"

namespace {

struct RArray : kx::ScopedArray {
    RArray() : kx::ScopedArray(kx_ARRAY_REAL) {}
};

// A coordinate in the model's decimal places when they carry it exactly,
// else with the digits it needs to read back: the record is the net point,
// not a rounding of it (three places would move an imported or bilinear
// control point by up to half a millimetre). Written without the process
// locale, whose decimal comma the record reader would not take.
std::string fixed(double v, int places) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::clamp(places, 0, 30));
    if (r.ec == std::errc()) {
        std::string fix(buf, r.ptr);
        double back = 0.0;
        std::from_chars(fix.data(), fix.data() + fix.size(), back);
        if (back == v) return fix;
    }
    r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// The point record of net point (i, j): "AbsPoint name colour 1 / x y z ;".
std::string pointRecord(const std::string &name, int colour, const NURBSurface *s, int i, int j, int places) {
    std::string t = "AbsPoint ";
    t.append(name).append(" ").append(std::to_string(colour)).append(" 1 /");
    for (int c = 1; c <= 3; ++c)
        t.append(" ").append(fixed(kx::A3(&s->ctrlNet, i, j, c), places));
    return t.append(" ;");
}

} // namespace

extern "C" {

int kx_MakeBSurfFromData(kx_MODEL m, const NURBSurface *s, const char *name, int layout,
                         const char *cornerNames, int pointColour, int curveColour, int surfColour, int e,
                         SDAS *records) {
    if (!m || !s || !records || s->nvu < 1 || s->nvv < 1) return 1;
    if (layout < 0 || layout > 2) return 0;
    const int nu = s->nvu, nv = s->nvv;
    try {
        // Corner names in the order (1,1), (nu,1), (1,nv), (nu,nv); any
        // other count than four is taken as none.
        SDAS fields{0, nullptr};
        int nt = 0;
        kx_AParse(cornerNames ? cornerNames : "", ' ', &nt, &fields);
        std::vector<std::string> corners;
        for (int k = 0; k < nt; ++k)
            corners.emplace_back(kx_GetAtSDASPtr(&fields, k) ? kx_GetAtSDASPtr(&fields, k) : "");
        kx_RedimSDAS(&fields, 0);
        if (nt != 0 && nt != 4) {
            kx_Assert("nt==0 || nt==4", __FILE__, __LINE__);
            corners.clear();
        }
        auto corner = [&](int i, int j) -> const std::string * {
            if (corners.empty()) return nullptr;
            if (i == 1 && j == 1) return &corners[0];
            if (i == nu && j == 1) return &corners[1];
            if (i == 1 && j == nv) return &corners[2];
            if (i == nu && j == nv) return &corners[3];
            return nullptr;
        };
        // The generated names run e..nu+e-1 by e..nv+e-1, the curve names
        // 1..(rows or columns): all must be free.
        const int curves = layout == 1 ? nv : layout == 2 ? nu : 0;
        std::string base;
        if (name && *name) {
            if (!kx_Is2DNameSetUnique(m, name, e, nu + e - 1, nv + e - 1, nullptr, 7)) return 1;
            base = name;
        } else {
            char made[128] = {0};
            if (!kx_MakeUnique2DNameSet(m, "", e, nu + e - 1, nv + e - 1, nullptr, made)) return 1;
            base = made;
        }
        if (curves && !kx_IsNameSetUnique(m, base.c_str(), 1, curves, nullptr, 2)) return 1;
        const int places = kx_GetModelPlaces(m);
        auto pointName = [&](int i, int j) {
            if (const std::string *c = corner(i, j)) return *c;
            return base + std::to_string(i + e - 1) + "_" + std::to_string(j + e - 1);
        };
        auto emitPoint = [&](int i, int j) {
            if (!corner(i, j))
                kx_AppendToSDAS(records, pointRecord(pointName(i, j), pointColour, s, i, j, places).c_str());
        };
        if (layout == 0) {
            std::string names;
            for (int j = 1; j <= nv; ++j) {
                if (j > 1) names.append("\n  ");
                for (int i = 1; i <= nu; ++i) {
                    emitPoint(i, j);
                    names.append(pointName(i, j)).append(" ");
                }
            }
            std::string t = "BSurf ";
            t.append(base)
                .append(" ")
                .append(std::to_string(surfColour))
                .append(" 19 4x8 4x8 0 / ")
                .append(std::to_string(s->uOrder - 1))
                .append(" ")
                .append(std::to_string(s->vOrder - 1))
                .append(" ")
                .append(std::to_string(nu))
                .append("\n { ")
                .append(names)
                .append("} ;");
            kx_AppendToSDAS(records, t.c_str());
            return 0;
        }
        // One BCurve per row of v index (layout 1, along u) or per column of
        // u index (layout 2, along v), lofted in the other direction.
        const bool rows = layout == 1;
        std::string curveNames;
        for (int a = 1; a <= curves; ++a) {
            std::string names;
            const int run = rows ? nu : nv;
            for (int b = 1; b <= run; ++b) {
                const int i = rows ? b : a, j = rows ? a : b;
                emitPoint(i, j);
                names.append(pointName(i, j)).append(" ");
            }
            const std::string cname = base + std::to_string(a);
            std::string t = "BCurve ";
            t.append(cname)
                .append(" ")
                .append(std::to_string(curveColour))
                .append(" 5 8x4 / * ")
                .append(std::to_string((rows ? s->uOrder : s->vOrder) - 1))
                .append(" { ")
                .append(names)
                .append("} ;");
            kx_AppendToSDAS(records, t.c_str());
            curveNames.append(cname).append(" ");
        }
        std::string t = "BLoftSurf ";
        t.append(base)
            .append(" ")
            .append(std::to_string(surfColour))
            .append(" 3 4x8 4x8 0 / * ")
            .append(std::to_string((rows ? s->vOrder : s->uOrder) - 1))
            .append(" { ")
            .append(curveNames)
            .append("} ;");
        kx_AppendToSDAS(records, t.c_str());
        return 0;
    } catch (...) {
        return 1;
    }
}

int kx_MakeBSurface(kx_MODEL m, const kx_OBJ corners[4], const char *name, int layout, int uType, int vType,
                    int nvu, int nvv, int pointColour, int curveColour, int surfColour, SDAS *records) {
    if (!m || !corners || !records || nvu < 2 || nvv < 2) return 2;
    for (int k = 0; k < 4; ++k)
        if (!corners[k]) return 2;
    double P[4][3];
    for (int k = 0; k < 4; ++k)
        if (!kx_EvalPoint(corners[k], P[k])) return 2;
    NURBSurface s;
    kx_InitializeNURBSurface(&s);
    int rc = 2;
    try {
        s.uOrder = std::min(uType + 1, nvu);
        s.vOrder = std::min(vType + 1, nvv);
        if (s.uOrder < 2) s.uOrder = 2;
        if (s.vOrder < 2) s.vOrder = 2;
        s.nvu = nvu;
        s.nvv = nvv;
        s.unif_wts = 1;
        s.unif_knots = 1;
        RArray gu, gv;
        if (kx_Redim(&s.uKnots, 1, 1, s.uOrder + nvu) == 0 &&
            kx_Redim(&s.vKnots, 1, 1, s.vOrder + nvv) == 0 &&
            kx_Redim(&s.ctrlNet, 3, 1, nvu, 1, nvv, 0, 3) == 0 && kx_Redim(&gu, 1, 1, nvu) == 0 &&
            kx_Redim(&gv, 1, 1, nvv) == 0) {
            kx_KNOTS(s.uOrder, nvu, &s.uKnots);
            kx_KNOTS(s.vOrder, nvv, &s.vKnots);
            kx_Greville(s.uOrder, nvu, &s.uKnots, &gu);
            kx_Greville(s.vOrder, nvv, &s.vKnots, &gv);
            // The bilinear patch of P00 (first), P10, P01, P11 at the
            // Greville abscissae: the B-spline reproduces it exactly.
            for (int i = 1; i <= nvu; ++i)
                for (int j = 1; j <= nvv; ++j) {
                    const double a = kx::A1(&gu, i), b = kx::A1(&gv, j);
                    kx::A3(&s.ctrlNet, i, j, 0) = 1.0;
                    for (int c = 0; c < 3; ++c)
                        kx::A3(&s.ctrlNet, i, j, c + 1) = (1 - a) * (1 - b) * P[0][c] +
                                                          a * (1 - b) * P[1][c] + (1 - a) * b * P[2][c] +
                                                          a * b * P[3][c];
                }
            std::string names;
            for (int k = 0; k < 4; ++k) {
                const char *n = kx_GetObjectName(corners[k]);
                names.append(k ? " " : "").append(n ? n : "");
            }
            rc = kx_MakeBSurfFromData(m, &s, name, layout, names.c_str(), pointColour, curveColour,
                                      surfColour, 1, records);
        }
    } catch (...) {
        rc = 2;
    }
    kx_DeallocateNURBSurface(&s);
    return rc;
}

} // extern "C"
