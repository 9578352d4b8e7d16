// Surface conforming: chosen reals of the model move until each moving
// surface of the control file's pairs matches its target, measured either by
// the root-mean-square distance between the pair's points or by the
// differences of their area properties. The downhill simplex or the
// direction set minimises the objective; the area methods finish with the
// least-squares refinement.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/conform_run.h"
#include "kxkernel/analysis.h"
#include "kxkernel/clearance.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mass_properties.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/trimmed.h"

namespace {

using kxc::Variable;

bool isTrim(kx_OBJ s) { return kx_GetObjectType(s) == KX_TYPE_TRIMSURF; }

// Points sampled on a surface at u = i/nu, v = j/nv, row by row (i outer),
// through the surface dispatcher.
bool gridPoints(kx_OBJ s, int nu, int nv, std::vector<double> &out) {
    // Column bounds run from 0 to nu and 0 to nv, so both ends of each direction are sampled; nu =
    // nv = 8 gives 9 x 9 points, 243 numbers. Both divisions must be at least 1, because the
    // parameters are formed by dividing by them.
    kx::ScopedArray U(kx_ARRAY_DOUBLE), V(kx_ARRAY_DOUBLE), R(kx_ARRAY_DOUBLE);
    if (kx_Redim(U.get(), 1, 0, nu) || kx_Redim(V.get(), 1, 0, nv) ||
        kx_Redim(R.get(), 3, 0, nu, 0, nv, 1, 3))
        return false;
    for (int i = 0; i <= nu; ++i) kx::A1(U.get(), i) = double(i) / nu;
    for (int j = 0; j <= nv; ++j) kx::A1(V.get(), j) = double(j) / nv;
    if (!kx_Surface(s, U.get(), V.get(), 0, R.get())) return false;
    // This order (i outer, j inner, then x, y, z) is a contract: samplePoints walks the list with
    // a running index, and the corresponding measure matches two such lists by position alone.
    out.resize(size_t(nu + 1) * size_t(nv + 1) * 3);
    size_t k = 0;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j)
            for (int c = 1; c <= 3; ++c) out[k++] = kx::A3(R.get(), i, j, c);
    return true;
}

// The nodes of a triangle mesh.
bool meshPoints(kx_OBJ mesh, std::vector<double> &out) {
    if (!kx_ForceValidTable(mesh)) return false;
    const TriMeshData *d = kx_GetTriMeshData(mesh);
    if (!d || d->nnodes < 1) return false;
    out.resize(size_t(d->nnodes) * 3);
    // Mesh nodes count from 1 while the output is packed from 0, so node 2 lands in out[3] to
    // out[5].
    for (int k = 1; k <= d->nnodes; ++k)
        for (int c = 0; c < 3; ++c) out[size_t(k - 1) * 3 + size_t(c)] = kx::A2(&d->xyz, k, c);
    return true;
}

// The table's divisions of a surface (0 when it has no table).
void tableDivisions(kx_OBJ s, int &nu, int &nv) {
    nu = nv = 0;
    if (kx_GetObjectClass(s) != KX_CLASS_SURFACE) return;
    // A trimmed surface borrows the divisions of its base, since samplePoints lays the grid over
    // the base as well.
    kx_OBJ base = isTrim(s) ? kx_GetTrimSurfBaseSurf(s) : s;
    if (!base || !kx_GetSurfaceTable(base, &nu, &nv)) nu = nv = 0;
}

// The sample points of A for the distance measure: the grid of its (base)
// surface, inside the trimming for a TrimSurf, or a mesh's nodes.
bool samplePoints(kx_OBJ A, int nu, int nv, std::vector<double> &out) {
    if (kx_GetObjectClass(A) == KX_CLASS_TRIMESH) return meshPoints(A, out);
    if (!isTrim(A)) return gridPoints(A, nu, nv, out);
    kx_OBJ base = kx_GetTrimSurfBaseSurf(A);
    std::vector<double> all;
    if (!base || !kx_ForceValidTable(A) || !gridPoints(base, nu, nv, all)) return false;
    out.clear();
    // The tolerance follows the object's size, so a size of 10 gives 1e-5; the floor keeps it
    // positive for an object of size zero.
    const double tol = 1e-6 * std::max(kx_GetObjectSize(A), 1e-12);
    size_t k = 0;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j, k += 3) {
            const double uv[2] = {double(i) / nu, double(j) / nv};
            const int where = kx_ClassifyPtWrtTrimSurf(A, uv, tol, nullptr);
            // The loop header advances k for rejected points too, which keeps all[k] in step with
            // the uv being classified.
            if (where == 1 || where == 3) out.insert(out.end(), all.begin() + long(k), all.begin() + long(k) + 3);
        }
    // A coarse grid can miss a small trimmed region altogether; that counts as a failure, not as a
    // distance of zero.
    return !out.empty();
}

// Squared distance from q to its closest point on B.
bool closestSquared(kx_OBJ B, const s_Array *table, const double q[3], double *d2) {
    // Only an untrimmed surface can use the table handed in. Other targets go through the
    // clearance routine, whose plain distance is squared below so that both branches return the
    // same quantity.
    if (kx_GetObjectClass(B) == KX_CLASS_SURFACE && !isTrim(B)) {
        double uv[2], foot[3];
        return kx_ClosestPtOnSurf(B, table, q, 0.00001, uv, foot, d2) == 0;
    }
    double c = 0.0;
    if (!kx_ClearancePointObject(nullptr, q, B, &c)) return false;
    *d2 = c * c;
    return true;
}

} // namespace

// Returns 1 on success and 0 on failure, the reverse of kx_ConformSurfaces, and writes *distance
// only on success. Without corresponding the measure is one-sided: points of A are measured
// against B, so swapping the two can change the result.
KX_EXTERN_C KXAPI int kx_DistanceBetweenSurfaces(kx_OBJ A, kx_OBJ B, int corresponding, int nu, int nv,
                                                 double *distance) {
    if (!A || !B) return 0;
    const int ca = kx_GetObjectClass(A), cb = kx_GetObjectClass(B);
    if ((ca != KX_CLASS_SURFACE && ca != KX_CLASS_TRIMESH) || (cb != KX_CLASS_SURFACE && cb != KX_CLASS_TRIMESH))
        return 0;
    // Both tables are brought up to date first because the default divisions are read from them
    // just below.
    if (!kx_ForceValidTable(A) || !kx_ForceValidTable(B)) return 0;
    // Trimming drops grid points, so a trimmed member has no complete grid to pair point for
    // point.
    if (corresponding && (isTrim(A) || isTrim(B))) return 0;
    int au = 0, av = 0, bu = 0, bv = 0;
    tableDivisions(A, au, av);
    tableDivisions(B, bu, bv);
    // Recorded before the defaults overwrite nu and nv; it later decides whether B's own table may
    // replace a fresh evaluation.
    const bool divisionGiven = nu != 0 || nv != 0;
    // Each direction takes the finer of the two tables: 8 x 4 against 6 x 10 gives 8 x 10.
    if (nu <= 0) nu = std::max(au, bu);
    if (nv <= 0) nv = std::max(av, bv);
    if ((ca == KX_CLASS_SURFACE && (nu < 1 || nv < 1))) return 0;

    std::vector<double> pa;
    if (!samplePoints(A, nu, nv, pa)) return 0;
    const size_t count = pa.size() / 3;
    double sum = 0.0;
    if (corresponding) {
        // Point for point: B on the same grid, or B's own nodes when the
        // pair are meshes; B's table is used as it stands only when its
        // own sizes are those of the grid.
        std::vector<double> pb;
        if (ca == KX_CLASS_TRIMESH || cb == KX_CLASS_TRIMESH) {
            if (!(cb == KX_CLASS_TRIMESH ? meshPoints(B, pb) : gridPoints(B, nu, nv, pb))) return 0;
        } else if (!divisionGiven && bu == nu && bv == nv) {
            int tu = 0, tv = 0;
            const s_Array *T = kx_GetSurfaceTable(B, &tu, &tv);
            if (!T) return 0;
            pb.resize(size_t(nu + 1) * size_t(nv + 1) * 3);
            size_t k = 0;
            for (int i = 0; i <= nu; ++i)
                for (int j = 0; j <= nv; ++j)
                    for (int c = 1; c <= 3; ++c) pb[k++] = kx::A3(T, i, j, c);
        } else if (!gridPoints(B, nu, nv, pb)) {
            return 0;
        }
        // Only the counts are checked, so points pair up by their place in the lists. A mesh
        // compared with a surface must therefore number its nodes in the row order of gridPoints.
        if (pb.size() != pa.size()) return 0;
        for (size_t k = 0; k < pa.size(); ++k) sum += (pa[k] - pb[k]) * (pa[k] - pb[k]);
    } else {
        const s_Array *T = nullptr;
        if (cb == KX_CLASS_SURFACE && !isTrim(B)) {
            int tu = 0, tv = 0;
            T = kx_GetSurfaceTable(B, &tu, &tv);
        }
        for (size_t k = 0; k < count; ++k) {
            double d2 = 0.0;
            if (!closestSquared(B, T, &pa[k * 3], &d2)) return 0;
            sum += d2;
        }
    }
    // The sum is divided by the number of points, not of coordinates: two points at distances 3
    // and 4 give sqrt(25 / 2), about 3.54.
    if (distance) *distance = count ? std::sqrt(sum / double(count)) : 0.0;
    return 1;
}

// Each difference is made dimensionless by the power of L that fits its row (area L^2, first
// moments L^3, second moments L^4) and squared. The 1, 3 and 6 rows are averaged within their
// group and the three groups count a third each, hence 3, 9 and 18; the leading L turns the result
// into a length. With L = 2 and only an area difference of 4, the measure is 2 * 16 / 48, about
// 0.67.
KX_EXTERN_C KXAPI int kx_CompareSurfsUsingAreas(const s_Array *table, int columnA, int columnB, double *measure) {
    // The scale comes from the module state, so the same table gives another measure during a run
    // than outside one, where the scale is 0 and counts as 1.
    double L = kxc::conformScale();
    if (L == 0.0) L = 1.0;
    auto at = [&](int row, int col) { return kx::A2(table, row, col); };
    const double dA = at(1, columnA) - at(1, columnB);
    double m1 = 0.0, m2 = 0.0;
    for (int r = 2; r <= 4; ++r) m1 += (at(r, columnA) - at(r, columnB)) * (at(r, columnA) - at(r, columnB));
    for (int r = 5; r <= 10; ++r) m2 += (at(r, columnA) - at(r, columnB)) * (at(r, columnA) - at(r, columnB));
    const double L2 = L * L, L4 = L2 * L2;
    if (measure)
        *measure = L * (dA * dA / (3.0 * L4) + m1 / (9.0 * L4 * L2) + m2 / (18.0 * L4 * L4));
    return 1;
}

namespace {

struct Pair {
    kx_OBJ a = nullptr, b = nullptr;
    double weight = 1.0;
    int nu = 8, nv = 8;
    // The pair's last measure: a root-mean-square distance, or the area measure when the run uses
    // areas. It is reused for as long as both members stay valid.
    double cache = 0.0;
};

// The surface conform under way (one at a time).
struct SurfaceRun {
    std::vector<Variable> vars;
    std::vector<Pair> pairs;
    bool area = false;
    // Pair k, counted from 0, owns columns 2k + 1 for a and 2k + 2 for b, so the second pair uses
    // columns 3 and 4.
    kx::ScopedArray table{kx_ARRAY_DOUBLE}; // [1..10][1..2 pairs]
};
// Besides giving the objectives their data, a non-null pointer marks a run as under way.
SurfaceRun *g_run = nullptr;

void applyX(const s_Array *x) {
    for (size_t i = 0; i < g_run->vars.size(); ++i) {
        const Variable &v = g_run->vars[i];
        // Dependents are invalidated only when a real really changes. Validity is what stalePairs
        // tests, so pairs untouched by a step keep their cached measure and cost nothing.
        if (kxc::setReal(v.obj, v.real, kx::A1(x, int(i) + 1))) kx_InvalidateObjectAndDependencies(v.obj);
    }
}

bool storeProps(kx_OBJ s, int column) {
    s_IntegralProps p;
    if (!kx_ObjectIntegralProps(s, &p)) return false;
    for (int r = 1; r <= 10; ++r) kx::A2(g_run->table.get(), r, column) = p.v[r - 1];
    return true;
}

// Which pairs hold a member that is out of date, every member tested
// before any is evaluated: a surface in several pairs is brought up to date
// by the first of them, and the later ones must still refresh what they
// keep of it.
std::vector<char> stalePairs() {
    std::vector<char> stale(g_run->pairs.size(), 0);
    for (size_t k = 0; k < g_run->pairs.size(); ++k) {
        const Pair &p = g_run->pairs[k];
        stale[k] = !kx_GetObjectValid(p.a) || !kx_GetObjectValid(p.b);
    }
    return stale;
}

// Brings the integral properties that pair k keeps of its members up to
// date, with the pair's measure.
bool refreshProps(size_t k) {
    Pair &p = g_run->pairs[k];
    if (!kx_ForceValidTable(p.a) || !kx_ForceValidTable(p.b) || !storeProps(p.a, int(2 * k + 1)) ||
        !storeProps(p.b, int(2 * k + 2)))
        return false;
    // The cache is renewed together with the table even when only residuals are wanted: afterwards
    // the members are valid again, and objective would trust the cache without measuring.
    kx_CompareSurfsUsingAreas(g_run->table.get(), int(2 * k + 1), int(2 * k + 2), &p.cache);
    return true;
}

// Moves the model to x and returns the weighted mean over the pairs, 1 for success and 0 for
// failure. Pairs that are not stale are not measured here, so every cache must be filled before
// the first call.
int objective(s_Array *x, double *value) {
    applyX(x);
    const std::vector<char> stale = stalePairs();
    double W = 0.0, S = 0.0;
    for (size_t k = 0; k < g_run->pairs.size(); ++k) {
        Pair &p = g_run->pairs[k];
        if (!g_run->area) {
            if (stale[k]) {
                if (!kx_ForceValidTable(p.a) || !kx_ForceValidTable(p.b)) return 0;
                double d = 0.0;
                if (!kx_DistanceBetweenSurfaces(p.a, p.b, 1, p.nu, p.nv, &d)) return 0;
                p.cache = d;
            }
            W += p.weight;
            // Distances are squared before averaging and the root is taken at the end; the area
            // measure is already built from squares and is averaged as it is.
            S += p.weight * p.cache * p.cache;
        } else {
            if (stale[k] && !refreshProps(k)) return 0;
            W += p.weight;
            S += p.weight * p.cache;
        }
    }
    // Weights that cancel or are all zero cannot serve as divisor, so the number of pairs takes
    // their place: weights 1 and -1 give D = 2. Without pairs D is 0 and the objective is 0.
    const double D = std::fabs(W) > 1e-12 ? W : double(g_run->pairs.size());
    const double q = D != 0.0 ? S / D : 0.0;
    *value = g_run->area ? q : (q > 0.0 ? std::sqrt(q) : 0.0);
    return 1;
}

// Ten residuals of one pair from the table: area, first and second moment
// differences scaled by powers of the conform scale.
void pairResiduals(size_t k, double out[10]) {
    double L = kxc::conformScale();
    if (L == 0.0) L = 1.0;
    const int ca = int(2 * k + 1), cb = int(2 * k + 2);
    // Reads the table as it stands, so the pair must have been refreshed first. With L = 2, an
    // area difference of 4, a first-moment difference of 8 and a second-moment difference of 16
    // each give a residual of 1.
    auto d = [&](int r) { return kx::A2(g_run->table.get(), r, ca) - kx::A2(g_run->table.get(), r, cb); };
    out[0] = d(1) / (L * L);
    for (int r = 2; r <= 4; ++r) out[r - 1] = d(r) / (L * L * L);
    for (int r = 5; r <= 10; ++r) out[r - 1] = d(r) / (L * L * L * L);
}

int areaResiduals(s_Array *x, s_Array *r, bool perPair) {
    applyX(x);
    // The averaged form adds into r, so it has to start from zero.
    kx_ZeroArray(r);
    double W = 0.0;
    const std::vector<char> stale = stalePairs();
    for (size_t k = 0; k < g_run->pairs.size(); ++k) {
        if (stale[k] && !refreshProps(k)) return 0;
        double res[10];
        pairResiduals(k, res);
        const double w = g_run->pairs[k].weight;
        for (int i = 0; i < 10; ++i) {
            // Per pair, the second pair fills entries 11 to 20. In the averaged form all pairs
            // share entries 1 to 10 as signed sums, where opposite differences can cancel.
            if (perPair) kx::A1(r, int(10 * k) + i + 1) = res[i];
            else kx::A1(r, i + 1) += w * res[i];
        }
        W += w;
    }
    const double D = std::fabs(W) > 1e-12 ? W : double(g_run->pairs.size());
    const int m = kx_UBound(r, 1);
    if (D != 0.0)
        for (int i = 1; i <= m; ++i) kx::A1(r, i) /= D;
    return 1;
}
int areaResidualsAveraged(s_Array *x, s_Array *r) { return areaResiduals(x, r, false); }
int areaResidualsPerPair(s_Array *x, s_Array *r) { return areaResiduals(x, r, true); }

// Resets the module state however the run ends.
struct RunScope {
    // The run lives inside the scope object, so g_run stays usable until the destructor clears it
    // on whichever return is taken. Reals already moved in the model are not put back.
    SurfaceRun run;
    RunScope() { g_run = &run; }
    ~RunScope() {
        g_run = nullptr;
        kxc::conformScale() = 0.0;
        kxc::runSteps().clear();
    }
};

} // namespace

// Returns 1 for bad arguments, an unreadable file, an unknown object or real, or a run already
// under way; 2 for a pair member that is neither surface nor mesh; 7 when a table, measure or
// allocation fails during set-up; otherwise the minimiser's code. The iterations output receives
// the number of evaluations.
KX_EXTERN_C KXAPI int kx_ConformSurfaces(kx_MODEL model, FILE *control, int *iterations, double *objectiveOut,
                                         s_SolveControl *progress, int method) {
    if (!model || !control) return 1;
    // Tested before RunScope is built, so a nested call leaves the outer run's state alone.
    if (g_run) return 1; // one run at a time
    kxc::ControlFile file;
    if (!file.read(control, 128)) return 1;
    RunScope scope;
    SurfaceRun &run = scope.run;
    // The first section is passed over unread, then its separator: with two lines in it, the
    // variables begin at the fourth line.
    for (int i = 0; i < file.count(0); ++i) file.skip();
    file.skip();
    for (int i = 0; i < file.count(1); ++i) {
        const kxc::Words w = file.next();
        if (w.size() < 2) kxc::assertShortLine("nt >=2");
        Variable v;
        v.obj = kx_GetObjectFromName(model, w.empty() ? "" : w[0].c_str());
        if (!v.obj) return 1;
        // The file counts reals from 1, so "3" becomes 2. A word without a number reads as 0,
        // becomes -1 and is refused below.
        v.real = (w.size() > 1 ? kxc::intOf(w[1]) : 1) - 1;
        v.step = w.size() > 2 ? kxc::realOf(w[2]) : 1.0;
        double probe = 0.0;
        // Proves that the real exists, which the driver relies on when it reads the starting
        // values without a check.
        if (v.real < 0 || kx_GetObjectReal(v.obj, v.real, &probe) != 0) return 1;
        run.vars.push_back(v);
    }
    file.skip();
    for (int i = 0; i < file.count(2); ++i) {
        const kxc::Words w = file.next();
        if (w.size() < 2) kxc::assertShortLine("nt >=2");
        Pair p;
        p.a = kx_GetObjectFromName(model, w.size() > 0 ? w[0].c_str() : "");
        p.b = kx_GetObjectFromName(model, w.size() > 1 ? w[1].c_str() : "");
        if (!p.a || !p.b) return 1;
        for (kx_OBJ o : {p.a, p.b}) {
            const int c = kx_GetObjectClass(o);
            if (c != KX_CLASS_SURFACE && c != KX_CLASS_TRIMESH) return 2;
        }
        if (w.size() > 2) p.weight = kxc::realOf(w[2]);
        if (w.size() > 3) p.nu = kxc::intOf(w[3]);
        if (w.size() > 4) p.nv = kxc::intOf(w[4]);
        if (p.nu < 1) p.nu = 8;
        if (p.nv < 1) p.nv = 8;
        run.pairs.push_back(p);
    }
    // Methods 3 and 4 compare areas. Every other value compares distances, 1 with the simplex and
    // the rest with the direction set.
    const bool area = method == 3 || method == 4;
    run.area = area;
    // Distance caches can be filled at once; the area measures must wait until the conform scale
    // is set and the table is sized.
    if (!area)
        for (Pair &p : run.pairs)
            if (!kx_ForceValidTable(p.a) || !kx_ForceValidTable(p.b) ||
                !kx_DistanceBetweenSurfaces(p.a, p.b, 1, p.nu, p.nv, &p.cache))
                return 7;
    const double modelSize = kxc::modelSize(model);
    double scale = 0.0;
    if (file.hasSection3()) {
        file.skip();
        const kxc::Words w = file.next();
        scale = w.empty() ? 0.0 : kxc::realOf(w[0]);
    }
    // A scale that is absent or 0 falls back to the model's size. This has to come before the
    // first kx_CompareSurfsUsingAreas, which reads it.
    kxc::conformScale() = scale != 0.0 ? scale : modelSize;
    if (area) {
        if (kx_Redim(run.table.get(), 2, 1, 10, 1, int(std::max<size_t>(1, 2 * run.pairs.size())))) return 7;
        for (size_t k = 0; k < run.pairs.size(); ++k) {
            Pair &p = run.pairs[k];
            if (!kx_ForceValidTable(p.a) || !kx_ForceValidTable(p.b) || !storeProps(p.a, int(2 * k + 1)) ||
                !storeProps(p.b, int(2 * k + 2)))
                return 7;
            kx_CompareSurfsUsingAreas(run.table.get(), int(2 * k + 1), int(2 * k + 2), &p.cache);
        }
    }

    // The driver: start at the current reals, minimise, leave the best.
    const int n = int(run.vars.size());
    kx::ScopedArray x(kx_ARRAY_DOUBLE), steps(kx_ARRAY_DOUBLE);
    int evaluations = 0;
    double value = 0.0;
    int code = 0;
    if (n > 0) {
        if (kx_Redim(x.get(), 1, 1, n) || kx_Redim(steps.get(), 1, 1, n)) return 7;
        for (int j = 1; j <= n; ++j) {
            const Variable &v = run.vars[size_t(j - 1)];
            kx_GetObjectReal(v.obj, v.real, &kx::A1(x.get(), j));
            kx::A1(steps.get(), j) = v.step;
            kxc::runSteps().push_back(v.step);
        }
        const double fail = 2.0 * modelSize;
        if (method == 1) {
            code = kxc::simplexCode(kx_Simplex(objective, steps.get(), 0.0001 * modelSize, fail, x.get(),
                                                &evaluations, &value, progress));
        } else if (area) {
            // A coarse tolerance is enough here because the least-squares refinement finishes the
            // work: for a model size of 50, method 3 uses 5 where method 1 uses 0.005.
            const double tol = method == 3 ? 0.1 * modelSize : 0.1 * kxc::conformScale();
            code = kxc::simplexCode(
                kx_Simplex(objective, steps.get(), tol, fail, x.get(), &evaluations, &value, progress));
            // Refinement starts only from a simplex run that ended with code 0 and was not asked
            // to stop.
            if (code == 0 && !(progress && progress->stop)) {
                const int m = method == 3 ? 10 : int(10 * run.pairs.size());
                code = kxc::newtonRefine(method == 3 ? areaResidualsAveraged : areaResidualsPerPair, m, x.get(),
                                         kxc::runSteps(), &evaluations, nullptr, 0.0001,
                                         method == 3 ? 0.00001 : 0.000001, progress);
                // The refinement works on residuals and is given no place for an objective, so the
                // value is computed anew in the simplex's own measure; this call is not counted in
                // evaluations.
                objective(x.get(), &value);
            }
        } else {
            kx::ScopedArray xi(kx_ARRAY_DOUBLE);
            if (kx_Redim(xi.get(), 2, 1, n, 1, n)) return 7;
            // The starting directions are the unit vectors, one variable each; the steps from the
            // control file are not passed to this method.
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j) kx::A2(xi.get(), i, j) = i == j ? 1.0 : 0.0;
            code = kx_DirectionSet(objective, x.get(), xi.get(), 0.0001 * modelSize, &evaluations, &value, nullptr,
                                   progress);
        }
        // The last point a minimiser tried need not be its result, so the model is set to x
        // explicitly.
        applyX(x.get());
    } else {
        // With nothing to move, applyX does nothing and the caches filled above give the present
        // value, with 0 evaluations and code 0.
        objective(x.get(), &value);
    }
    if (iterations) *iterations = evaluations;
    if (objectiveOut) *objectiveOut = value;
    return code;
}
