// The sweep models at scale 1 and again scaled by 1000 and by 0.001 (as a
// model in metres looks in millimetres or in kilometres), through the
// evaluators, shape tests, clearances, projections and line intersections:
// lengths scale by the factor, while (u, v), counts, codes and yes/no
// answers stay the same. The rule is stated once for every object of the
// models; every breach is printed together at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/sweep_models.h"

namespace {

constexpr double kScales[] = {1e3, 1e-3};
constexpr double kT[] = {0.0, 0.25, 0.5, 0.75, 1.0};

// What one object answers: its code, lengths (to compare scaled) and other
// numbers and flags (to compare as they are).
struct Answers {
    int error = 0;
    double size = 0;
    std::vector<double> lengths;
    std::vector<double> plain;
    std::vector<std::string> names; // one per entry, lengths then plain
    std::vector<std::string> plainNames;
    void length(const std::string &what, double x) {
        lengths.push_back(x);
        names.push_back(what);
    }
    void same(const std::string &what, double x) {
        plain.push_back(x);
        plainNames.push_back(what);
    }
    void point(const std::string &what, const double *p) {
        for (int c = 0; c < 3; ++c)
            length(what + "[" + std::to_string(c) + "]", p[c]);
    }
};

std::string fmt(const char *f, double a, double b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, f, a, b);
    return text;
}

// The queries, whose lengths are given in proportion to the object's size
// at scale 1 times the scale (the caller's own numbers scale with the model).
Answers ask(kx_OBJ o, double size1, double scale) {
    Answers a;
    a.error = kx_ForceValidTable(o) ? 0 : std::max(kx_GetObjectError(o), 1);
    a.size = size1;
    if (a.error) return a;
    const double L = size1 * scale; // the object's size at this scale
    const int cls = kx_GetObjectClass(o);
    if (cls == KX_CLASS_POINT) {
        double p[3];
        a.same("point evaluates", kx_EvalPoint(o, p));
        a.point("point", p);
    } else if (cls == KX_CLASS_CURVE) {
        for (double t : kT) {
            double p[3], d[3];
            const int ok = kx_CurvePtLevel1(o, t, p, d);
            a.same(fmt("evaluates at t=%g", t), ok);
            if (!ok) continue;
            a.point(fmt("point at t=%g", t), p);
            a.point(fmt("derivative at t=%g", t), d);
        }
        double s[3], e[3];
        a.same("uniform line by construction", kx_IsCurveLogicalUniformLine(o, s, e));
        NURBCurve form;
        kx_InitializeNURBCurve(&form);
        a.same("exact NURB form", kx_IsCurveNURBExact(o, -1.0, &form) != 0);
        kx_DeallocateNURBCurve(&form);
        double q[3], n[3];
        a.same("planar (relative tolerance 1e-9)", kx_IsCurveObjectPlanar(o, 1e-9, q, n));
    } else if (cls == KX_CLASS_SURFACE) {
        for (double u : kT)
            for (double v : kT) {
                const double uv[2] = {u, v};
                double p[3], su[3], sv[3];
                const int ok = kx_SurfacePtLevel1(o, uv, p, su, sv);
                a.same(fmt("evaluates at (%g, %g)", u, v), ok);
                if (!ok) continue;
                a.point(fmt("point at (%g, %g)", u, v), p);
                a.point(fmt("u derivative at (%g, %g)", u, v), su);
            }
        NURBSurface form;
        kx_InitializeNURBSurface(&form);
        a.same("exact NURB form", kx_IsSurfNURBExact(o, -1.0, &form) != 0);
        kx_DeallocateNURBSurface(&form);
        double frame[4][3], q[3], n[3];
        a.same("parallelogram within 1e-12 of its size", kx_IsSurfParallelogram(o, 1e-12 * L, frame));
        a.same("planar within 1e-9 of its size", kx_IsSurfPlanar(o, 1e-9 * L, q, n));
        a.same("ruled within 1e-9 of its size", kx_IsRuledSurface(o, 1e-9 * L));
        // A point off the surface at (0.3, 0.6) by a tenth of its size
        // along the normal, and a line through it towards the surface.
        const double uv0[2] = {0.3, 0.6};
        double p0[3], nrm[3];
        if (kx_SurfaceNormal(o, uv0, p0, nrm) == 0) {
            const double off[3] = {p0[0] + 0.1 * L * nrm[0], p0[1] + 0.1 * L * nrm[1], p0[2] + 0.1 * L * nrm[2]};
            double clearance = 0, cuv[2] = {0, 0}, foot[3];
            const int rc = kx_ClearancePointSurface(nullptr, off, o, &clearance, cuv, foot);
            a.same("clearance code", rc);
            if (rc == 0) {
                a.length("clearance", clearance);
                a.point("clearance foot", foot);
            }
            double puv[2] = {0.5, 0.5};
            const int pc = kx_PrjPtOnSf(o, off, 1e-9 * L, puv);
            a.same("projection code", pc);
            if (pc == 0) {
                a.same("projection u", std::round(puv[0] * 1e5) / 1e5);
                a.same("projection v", std::round(puv[1] * 1e5) / 1e5);
            }
            kx_Line line{{off[0], off[1], off[2]}, {-nrm[0], -nrm[1], -nrm[2]}};
            double luv[2] = {0.5, 0.5}, hit[3];
            const int lc = kx_LineXSurf(o, line, 1e-9 * L, 1, luv, hit);
            a.same("line intersection code", lc);
            if (lc == 0) a.point("line intersection", hit);
        }
    } else if (cls == KX_CLASS_CONTOURS) {
        a.same("contour nodes", kx_GetTableChainNumNodes(o));
        int lines = 0;
        for (const TableChain *c = kx_GetObjectTableChain(o); c; c = c->next)
            lines += c->lines;
        a.same("contour lines", lines);
    }
    return a;
}

// Types whose answers may differ with the scale by a rule of their own,
// printed but not failed: the reason stands beside each.
const std::map<std::string, const char *> kKnown = {
    // Its numbers come from a procedure's text, which no transform rewrites.
    {"ProcCurve", "a procedure's numbers are not scaled by a transform"},
    // Their points are read from a data file, which no transform rewrites
    // (a TabSnake's (u, v) points follow their host).
    {"TabCurve", "its points come from a data file, which a transform leaves as it is"},
    {"TabSurf", "its points come from a data file, which a transform leaves as it is"},
    // The downhill search stops when a pass lowers the distance by 1e-6
    // model units: the type's own tolerance.
    {"ProxMagnet", "its search tolerance is 1e-6 model units by its own rule"},
    // Its top level runs exactly along the hull's sheer (the surface's
    // edge): where a contour lies on an edge, rounding decides its pieces.
    {"ZContours", "a contour level on the surface's edge splits by rounding"},
};

bool swept(int cls) {
    return cls == KX_CLASS_POINT || cls == KX_CLASS_CURVE || cls == KX_CLASS_SURFACE || cls == KX_CLASS_CONTOURS;
}

} // namespace

TEST(ScaleSweep, LengthsScaleAndEverythingElseStays) {
    kxtest::SweepModelsScope scope;
    const std::vector<std::string> files = kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR);
    std::vector<std::string> breaches, excused;
    int objects = 0, answers = 0;
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        kx_MODEL base = kxtest::loadSweepModel(file);
        ASSERT_NE(base, nullptr);
        std::vector<std::pair<std::string, Answers>> ref;
        for (kx_OBJ o = kx_GetModelFirstObj(base); o; o = kx_GetObjectNextObj(o))
            if (!kx_IsSystemObject(o) && swept(kx_GetObjectClass(o))) {
                // Points have no size of their own: the model's stands in.
                const double size =
                    std::max(kx_ForceValidTable(o) ? kx_GetObjectSize(o) : 0.0, kx_GetModelSize(base));
                ref.emplace_back(kx_GetObjectName(o), ask(o, size, 1.0));
            }
        for (double scale : kScales) {
            kx_MODEL m = kxtest::loadSweepModel(file, scale);
            ASSERT_NE(m, nullptr);
            for (const auto &[name, want] : ref) {
                kx_OBJ o = kx_GetObjectFromName(m, name.c_str());
                const std::string who = file.substr(file.rfind('/') + 1) + " " +
                                        (o ? kx_GetTypeName(kx_GetObjectType(o)) : "?") + " " + name +
                                        fmt(" at scale %g: ", scale);
                if (!o) {
                    breaches.push_back(who + "missing");
                    continue;
                }
                ++objects;
                const Answers got = ask(o, want.size, scale);
                const auto known = kKnown.find(kx_GetTypeName(kx_GetObjectType(o)));
                auto &out = known == kKnown.end() ? breaches : excused;
                if (got.error != want.error) {
                    out.push_back(who + fmt("error %g, at scale 1 %g", got.error, want.error));
                    continue;
                }
                if (got.plain != want.plain || got.lengths.size() != want.lengths.size()) {
                    for (size_t i = 0; i < std::min(got.plain.size(), want.plain.size()); ++i)
                        if (got.plain[i] != want.plain[i]) {
                            out.push_back(who + got.plainNames[i] +
                                               fmt(" is %g, at scale 1 %g", got.plain[i], want.plain[i]));
                            break;
                        }
                    if (got.plain.size() != want.plain.size()) out.push_back(who + "answers differ in kind");
                    continue;
                }
                answers += int(got.plain.size() + got.lengths.size());
                // Lengths within 1e-7 of the object's size.
                const double tol = 1e-7 * std::max(want.size, 1e-300) * scale;
                for (size_t i = 0; i < got.lengths.size(); ++i)
                    if (!(std::fabs(got.lengths[i] - scale * want.lengths[i]) <= tol)) {
                        out.push_back(who + got.names[i] +
                                           fmt(" is %.9g times the scale-1 value %.9g", got.lengths[i] / scale,
                                               want.lengths[i]));
                        break;
                    }
            }
            kx_DestroyModel(m);
        }
        kx_DestroyModel(base);
    }
    std::printf("scale sweep: %d objects at two scales, %d answers compared\n", objects, answers);
    for (const auto &[type, why] : kKnown)
        std::printf("  %s: %s\n", type.c_str(), why);
    for (const std::string &b : excused)
        std::printf("  known: %s\n", b.c_str());
    for (const std::string &b : breaches)
        ADD_FAILURE() << b;
}
