// PolySurf: component surfaces joined side by side in u. Each component
// may be drawn in any of the eight orientations of its parameter square;
// the orientation is classified from how it touches its neighbour, the
// joints are checked for gaps, and each u of the grid goes to one
// component and its own parameters.
//
// An orientation code acts on a component's local (u, v): bit 1 takes
// 1 - u, bit 2 takes 1 - v, bit 4 exchanges them (own u from local v).
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/report_writer.h"
#include "derived/derived_evaluators.h"
#include "eval/blend_common.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/bbox.h"
#include "kxkernel/curves.h"
#include "kxkernel/developables.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "math/small_vectors.h"

using namespace kxi;
using kxi::blend::failWith;
using kxi::blend::supportFailure;
using kxi::blend::unrealSupport;

namespace {

using P3 = std::array<double, 3>;

double dist(const P3 &a, const P3 &b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(kxm::dot3(d, d));
}

// A component's points at u, v in {0, 0.5, 1}: s[a][b] at (a/2, b/2).
struct Samples {
    P3 s[3][3];
    // Walk point k (mod 8): P0 (0, 0), P1 (0.5, 0), P2 (1, 0), P3 (1, 0.5),
    // P4 (1, 1), P5 (0.5, 1), P6 (0, 1), P7 (0, 0.5).
    const P3 &walk(int k) const {
        static const int a[8] = {0, 1, 2, 2, 2, 1, 0, 0}, b[8] = {0, 0, 0, 1, 2, 2, 2, 1};
        const int m = ((k % 8) + 8) % 8;
        return s[a[m]][b[m]];
    }
    // The point at local (lu, lv) of {0, 0.5, 1} (as half steps 0..2)
    // under orientation code c.
    const P3 &local(int c, int lu, int lv) const {
        const int a = (c & 1) ? 2 - lu : lu, b = (c & 2) ? 2 - lv : lv;
        return (c & 4) ? s[b][a] : s[a][b];
    }
};

// Evaluates the component on the lists of its own parameters after
// applying the code to local lists lu, lv: out [lu][lv][1..3].
int evalOriented(kx_OBJ comp, int c, const s_Array *lu, const s_Array *lv, s_Array *out) {
    KArray A, B, R;
    kx::CopyReals(&A, lu);
    kx::CopyReals(&B, lv);
    if (c & 1)
        for (int i = A.a.lower[0]; i <= A.a.upper[0]; ++i)
            kx::A1(&A, i) = 1.0 - kx::A1(&A, i);
    if (c & 2)
        for (int j = B.a.lower[0]; j <= B.a.upper[0]; ++j)
            kx::A1(&B, j) = 1.0 - kx::A1(&B, j);
    const int ilo = lu->lower[0], ihi = lu->upper[0], jlo = lv->lower[0], jhi = lv->upper[0];
    if (!(c & 4)) {
        kx_Redim(out, 3, ilo, ihi, jlo, jhi, 1, 3);
        return kx_Surface(comp, &A, &B, 0, out);
    }
    kx_Redim(&R, 3, jlo, jhi, ilo, ihi, 1, 3);
    if (!kx_Surface(comp, &B, &A, 0, &R)) return 0;
    kx_Redim(out, 3, ilo, ihi, jlo, jhi, 1, 3);
    for (int i = ilo; i <= ihi; ++i)
        for (int j = jlo; j <= jhi; ++j)
            for (int x = 1; x <= 3; ++x)
                kx::A3(out, i, j, x) = kx::A3(&R, j, i, x);
    return 1;
}

bool sample(kx_OBJ comp, Samples *s) {
    KArray L, G;
    kx_Redim(&L, 1, 0, 2);
    for (int i = 0; i <= 2; ++i)
        kx::A1(&L, i) = 0.5 * i;
    kx_Redim(&G, 3, 0, 2, 0, 2, 1, 3);
    if (!kx_Surface(comp, &L, &L, 0, &G)) return false;
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; b <= 2; ++b)
            for (int x = 0; x < 3; ++x)
                s->s[a][b][size_t(x)] = kx::A3(&G, a, b, x + 1);
    return true;
}

bool evaluatesAtOrigin(kx_OBJ comp) {
    KArray L, G;
    kx_Redim(&L, 1, 0, 0);
    kx::A1(&L, 0) = 0.0;
    kx_Redim(&G, 3, 0, 0, 0, 0, 1, 3);
    return kx_Surface(comp, &L, &L, 0, &G) != 0;
}

// Local u = 1 side of a component from local v = 1 through the middle to
// v = 0: the points the next component must meet.
std::array<P3, 3> exitPoints(const Samples &s, int c) {
    return {s.local(c, 2, 2), s.local(c, 2, 1), s.local(c, 2, 0)};
}

// Orientation of the first component from the edge it shares with the
// second; 0 or an error code.
int orientFirst(kx_OBJ o, kx_OBJ c1, kx_OBJ c2, double tol, int *code, std::array<P3, 3> *exit) {
    if (!evaluatesAtOrigin(c2)) return supportFailure(o, c2);
    Samples a, b;
    if (!sample(c1, &a) || !sample(c2, &b)) return KX_ERR_POLYSURF_FIRST_PATCH_ORIENTATION;
    static const int codeOfEdge[4] = {5, 0, 4, 1};
    double best = -1;
    int edge = 0;
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i)
            for (int way : {-1, 1}) {
                double sum = 0;
                for (int k = 0; k < 3; ++k)
                    sum += dist(a.walk(2 * w + k), b.walk(2 * i + way * k));
                if (sum < tol) sum = 0;
                if (best < 0 || sum < best) {
                    best = sum;
                    edge = w;
                }
            }
    *code = codeOfEdge[edge];
    *exit = exitPoints(a, *code);
    return 0;
}

// Orientation of a later component from the exit points of the one
// before; 0 or an error code.
int orientNext(kx_OBJ o, kx_OBJ comp, int *code, std::array<P3, 3> *exit) {
    if (!evaluatesAtOrigin(comp)) return supportFailure(o, comp);
    Samples s;
    if (!sample(comp, &s)) return KX_ERR_POLYSURF_LATER_PATCH_ORIENTATION;
    static const int table[8] = {0, 6, 3, 5, 4, 1, 7, 2};
    double best = -1;
    for (int c = 0; c < 4; ++c)
        for (int d = 0; d < 2; ++d) {
            const int cand = table[c + 4 * d];
            // Local u = 0 side from v = 1 to v = 0 under this code.
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += dist((*exit)[size_t(k)], s.local(cand, 0, 2 - k));
            if (best < 0 || sum < best) {
                best = sum;
                *code = cand;
            }
        }
    *exit = exitPoints(s, *code);
    return 0;
}

void storeCodes(kx_OBJ o, const std::vector<int> &codes) {
    SurfaceExt *s = surfExt(o);
    if (!s) return;
    kx_RedimSDAI(&s->mcReversals, 0);
    for (int c : codes)
        kx_AppendToSDAI(&s->mcReversals, c);
}

// Largest gap along the joints; 0 or 386 with its details.
int checkJoints(kx_OBJ o, const std::vector<kx_OBJ> &comps, const std::vector<int> &codes, const s_Array *v,
                double tol) {
    KArray one, zero, A, B;
    kx_Redim(&one, 1, 0, 0);
    kx::A1(&one, 0) = 1.0;
    kx_Redim(&zero, 1, 0, 0);
    kx::A1(&zero, 0) = 0.0;
    double gap = -1, gapV = 0;
    int joint = 0;
    for (size_t k = 0; k + 1 < comps.size(); ++k) {
        if (!evalOriented(comps[k], codes[k], &one, v, &A)) return supportFailure(o, comps[k]);
        if (!evalOriented(comps[k + 1], codes[k + 1], &zero, v, &B)) return supportFailure(o, comps[k + 1]);
        for (int j = v->lower[0]; j <= v->upper[0]; ++j) {
            const P3 p{kx::A3(&A, 0, j, 1), kx::A3(&A, 0, j, 2), kx::A3(&A, 0, j, 3)};
            const P3 q{kx::A3(&B, 0, j, 1), kx::A3(&B, 0, j, 2), kx::A3(&B, 0, j, 3)};
            const double d = dist(p, q);
            if (d > gap) {
                gap = d;
                gapV = kx::A1(v, j);
                joint = int(k) + 1;
            }
        }
    }
    if (gap <= tol) return 0;
    if (blend::beingEvaluated(o)) {
        // "%d %d %.3f %.7f %.7f" in the C locale.
        kxi::ReportWriter w;
        w.integer(20).text(" ").integer(joint).text(" ").fixed(std::min(1.0, std::max(0.0, gapV)), 3);
        w.text(" ").fixed(gap, 7).text(" ").fixed(tol, 7);
        kx_SetObjectErrorDetails(o, w.str().c_str());
    }
    return KX_ERR_POLYSURF_DISCONTINUOUS;
}

int polySurf(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *out) {
    const int N = kx_NUnrealSupports(o);
    std::vector<kx_OBJ> comps;
    for (int i = 0; i < N; ++i)
        comps.push_back(unrealSupport(o, i));
    if (N < 1) return KX_ERR_PROGRAM_MATH;
    if (!evaluatesAtOrigin(comps[0])) return supportFailure(o, comps[0]);
    for (kx_OBJ c : comps)
        if (c && c != kx_DEFAULTOBJECT && kx_GetObjectType(c) == KX_TYPE_TRIMSURF)
            return KX_ERR_TRIMSURF_AS_SUPPORT;
    if (N == 1) return kx_Surface(comps[0], u, v, 0, out) ? 0 : supportFailure(o, comps[0]);

    BBox box;
    kx_InitBBox(&box);
    // Every component's box, made valid first: on the poly surface's first
    // evaluation only the first component has been evaluated.
    for (kx_OBJ c : comps) {
        BBox b;
        if (!c || !kx_ForceValidTable(c) || !kx_GetObjectBBox(c, &b)) continue;
        kx_UpdateBBoxFromPoint(&box, b.min);
        kx_UpdateBBoxFromPoint(&box, b.max);
    }
    const double tol = 1e-6 * kx_GetBBoxSize(&box);

    std::vector<double> breaks(size_t(N) + 1);
    breaks[0] = 0.0;
    breaks[size_t(N)] = 1.0;
    for (int i = 1; i < N; ++i)
        if (const int rc = readDimensionlessReal(o, i - 1, &breaks[size_t(i)])) return rc;
    for (int i = 0; i < N; ++i)
        if (!(breaks[size_t(i)] < breaks[size_t(i) + 1])) return KX_ERR_POLYSURF_LABELS;

    std::vector<int> codes(size_t(N), 0);
    std::array<P3, 3> exit;
    if (const int rc = orientFirst(o, comps[0], comps[1], tol, &codes[0], &exit)) return rc;
    for (int i = 1; i < N; ++i)
        if (const int rc = orientNext(o, comps[size_t(i)], &codes[size_t(i)], &exit)) return rc;
    storeCodes(o, codes);
    if (const int rc = checkJoints(o, comps, codes, v, tol)) return rc;

    // Each u to the first component whose end lies above it, the last one
    // when none does; one evaluation per component.
    std::vector<std::vector<int>> members(static_cast<size_t>(N));
    for (int i = u->lower[0]; i <= u->upper[0]; ++i) {
        const double t = kx::A1(u, i);
        int l = 1;
        while (l < N && !(t < breaks[size_t(l)]))
            ++l;
        members[size_t(l) - 1].push_back(i);
    }
    for (int l = 0; l < N; ++l) {
        if (members[size_t(l)].empty()) continue;
        const double b0 = breaks[size_t(l)], b1 = breaks[size_t(l) + 1];
        KArray L, R;
        kx_Redim(&L, 1, 0, int(members[size_t(l)].size()) - 1);
        for (size_t k = 0; k < members[size_t(l)].size(); ++k)
            kx::A1(&L, int(k)) = (kx::A1(u, members[size_t(l)][k]) - b0) / (b1 - b0);
        if (!evalOriented(comps[size_t(l)], codes[size_t(l)], &L, v, &R))
            return supportFailure(o, comps[size_t(l)]);
        for (size_t k = 0; k < members[size_t(l)].size(); ++k)
            for (int j = v->lower[0]; j <= v->upper[0]; ++j)
                for (int x = 1; x <= 3; ++x)
                    kx::A3(out, members[size_t(l)][k], j, x) = kx::A3(&R, int(k), j, x);
    }
    return 0;
}

} // namespace

extern "C" {

int kx_EvalPolySurf(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *out) {
    if (!o || o == kx_DEFAULTOBJECT) return 0;
    const int rc = polySurf(o, u, v, out);
    // Support errors are already recorded; every other code is set here.
    if (rc && blend::beingEvaluated(o) && kx_GetObjectError(o) != rc) kx_SetObjectError(o, rc);
    return rc == 0;
}

int kx_PolySurfOrientFirst(kx_OBJ c1, kx_OBJ c2, double tolerance, int *code, double exitPts[3][3]) {
    if (!c1 || !c2 || !code || !exitPts || !evaluatesAtOrigin(c1) || !evaluatesAtOrigin(c2)) return 0;
    std::array<P3, 3> exit{};
    if (orientFirst(nullptr, c1, c2, tolerance, code, &exit) != 0) return 0;
    for (int k = 0; k < 3; ++k)
        for (int x = 0; x < 3; ++x)
            exitPts[k][x] = exit[size_t(k)][size_t(x)];
    return 1;
}

int kx_PolySurfOrientNext(kx_OBJ comp, int *code, double exitPts[3][3]) {
    if (!comp || !code || !exitPts || !evaluatesAtOrigin(comp)) return 0;
    std::array<P3, 3> exit{};
    for (int k = 0; k < 3; ++k)
        for (int x = 0; x < 3; ++x)
            exit[size_t(k)][size_t(x)] = exitPts[k][x];
    if (orientNext(nullptr, comp, code, &exit) != 0) return 0;
    for (int k = 0; k < 3; ++k)
        for (int x = 0; x < 3; ++x)
            exitPts[k][x] = exit[size_t(k)][size_t(x)];
    return 1;
}

} // extern "C"
