// Evaluation of triangle-mesh objects into their mesh record, and the
// object-level mesh queries (record, degree, genus, centroids, normals).
//
// Facet and break node numbers come from the object's integers, which a
// model file can set to anything: each is checked against the node count
// before it is used, and a bad one sets the object's error.
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/class_records.h"
#include "core/evaluators.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/vecmath.h"
#include "math/small_vectors.h"
#include "mesh/mesh_evaluators.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

void freeRecord(void *p) {
    auto *m = static_cast<TriMeshData *>(p);
    kx_FreeTriMeshData(m);
    delete m;
}

bool isTriMeshType(int t) {
    return t == KX_TYPE_LTTRIMESH || t == KX_TYPE_TRIMESH || t == KX_TYPE_TMTRIM1 ||
           t == KX_TYPE_SURFTRIMESH || t == KX_TYPE_COPYTRIMESH || t == KX_TYPE_POLYTRIMESH;
}

int intAt(kx_OBJ o, int i) {
    int32_t v = 0;
    kx_GetObjectInt(o, i, &v);
    return v;
}

// Facets from integer 3 on, then the zero-terminated break runs.
int readFacetsAndBreaks(kx_OBJ o, int nnodes, int ntris, TriMeshData *m) {
    const int nints = kx_NIntegers(o);
    if (nints < 3 + 3 * ntris) return KX_ERR_TRIMESH_COULD_NOT_MADE_FROM_DATA;
    if (ntris < 1 || kx_Redim(&m->tri, 2, 1, ntris, 0, 2)) return KX_ERR_TRIMESH_COULD_NOT_MADE_FROM_DATA;
    for (int f = 1; f <= ntris; ++f)
        for (int k = 0; k < 3; ++k) {
            const int n = intAt(o, 3 + 3 * (f - 1) + k);
            if (n < 1 || n > nnodes) return KX_ERR_TRIMESH_TRIANGLE_LIST_NODE_INDEX_OUT;
            I2(&m->tri, f, k) = n;
        }
    const int first = 3 + 3 * ntris;
    if (nints == first + 1) return intAt(o, first) == 0 ? 0 : KX_ERR_TRIMESH_BREAKS_DATA_BAD;
    int code = 0;
    SDAI *run = nullptr;
    for (int i = first; i < nints; ++i) {
        const int n = intAt(o, i);
        if (n == 0) {
            if (!run)
                code = KX_ERR_TRIMESH_BREAKS_DATA_BAD;
            else
                kx_AppendToSDAP(&m->breaks, run);
            run = nullptr;
            continue;
        }
        if (n < 1 || n > nnodes) code = KX_ERR_TRIMESH_BREAKS_DATA_USES_OUT_RANGE;
        if (!run) run = static_cast<SDAI *>(std::calloc(1, sizeof(SDAI)));
        if (run) kx_AppendToSDAI(run, n);
    }
    if (run) { // integers after the last 0 are ignored
        kx_RedimSDAI(run, 0);
        std::free(run);
    }
    m->nbreaks = m->breaks.count;
    return code;
}

int evalNodes(kx_OBJ o, TriMeshData *m, int *nnodes) {
    int32_t n = 0;
    kx_GetObjectVLListSize(o, 0, &n);
    *nnodes = n;
    if (n < 3 || kx_Redim(&m->xyz, 2, 1, n, 0, 2)) return KX_ERR_TRIMESH_COULD_NOT_MADE_FROM_DATA;
    if (kx_GetObjectType(o) == KX_TYPE_LTTRIMESH) {
        kx_OBJ frame = nullptr;
        kx_GetObjectUnrealSup(o, 0, &frame);
        double origin[3], axes[9], s[3] = {1, 1, 1};
        if (!kx_EvalFrame(frame, origin, axes)) return kx_ReportSupportError(o, frame);
        for (int k = 0; k < 3; ++k)
            kx_GetObjectReal(o, k, &s[k]);
        for (int i = 1; i <= n; ++i) {
            double c[3];
            for (int k = 0; k < 3; ++k) {
                double r = 0;
                if (kx_GetObjectReal(o, 3 * i + k, &r)) return KX_ERR_TRIMESH_COULD_NOT_MADE_FROM_DATA;
                c[k] = s[k] * r;
            }
            kx_FrameToWorld(c, axes, origin, static_cast<double *>(m->xyz.data) + 3 * (i - 1));
        }
        return 0;
    }
    for (int i = 1; i <= n; ++i) {
        kx_OBJ p = nullptr;
        kx_GetObjectUnrealSup(o, i - 1, &p);
        if (!p || !kx_EvalPoint(p, static_cast<double *>(m->xyz.data) + 3 * (i - 1)))
            return kx_ReportSupportError(o, p);
    }
    return 0;
}

int evalTriMesh(kx_OBJ o) {
    kxi::MeshExt *e = kxi::meshExt(o);
    if (!e) return 0;
    if (e->data && e->freeData) e->freeData(e->data);
    e->data = nullptr;
    auto *m = new (std::nothrow) TriMeshData;
    if (!m) {
        kx_SetObjectError(o, KX_ERR_OUT_MEMORY);
        return 0;
    }
    kx_InitializeTriMeshData(m);
    e->data = m;
    e->freeData = freeRecord;
    int nnodes = 0;
    int32_t ntris = 0;
    kx_GetObjectVLListSize(o, 1, &ntris);
    int code = evalNodes(o, m, &nnodes);
    if (!code) code = readFacetsAndBreaks(o, nnodes, ntris, m);
    if (!code) code = kx_FillTriMeshData(intAt(o, 0) ? 1 : 0, m);
    // Subdivision rounds are not available yet: a mesh that asks for them
    // fails rather than showing the coarse mesh as if it were subdivided.
    if (!code && intAt(o, 2) > 0) code = KX_ERR_TRIMESH_COULD_NOT_MADE_FROM_DATA;
    if (code) {
        kx_FreeTriMeshData(m);
        kx_InitializeTriMeshData(m);
        kx_SetObjectError(o, code);
        return 0;
    }
    return 1;
}

TriMeshData *recordOf(kx_OBJ o) {
    if (!o || !isTriMeshType(kx_GetObjectType(o))) return nullptr;
    kxi::MeshExt *e = kxi::meshExt(o);
    return e ? static_cast<TriMeshData *>(e->data) : nullptr;
}

TriMeshData *validRecord(kx_OBJ o) {
    if (!o || !isTriMeshType(kx_GetObjectType(o)) || !kx_ForceValidTable(o)) return nullptr;
    TriMeshData *m = recordOf(o);
    return m && m->ntris > 0 ? m : nullptr;
}

} // namespace

namespace kxi {
void installMeshEvaluators() {
    evaluatorsOf(KX_TYPE_LTTRIMESH).chain = evalTriMesh;
    evaluatorsOf(KX_TYPE_TRIMESH).chain = evalTriMesh;
}
} // namespace kxi

KXAPI TriMeshData *kx_GetTriMeshData(kx_OBJ obj) {
    if (obj && isTriMeshType(kx_GetObjectType(obj))) (void)kx_ForceValidTable(obj);
    return recordOf(obj);
}

KXAPI TriMeshData *kx_GetTriMeshDataXYZ(kx_OBJ obj) { return recordOf(obj); }

KXAPI int kx_GetTriMeshDegree(kx_OBJ obj) {
    return obj && isTriMeshType(kx_GetObjectType(obj)) ? intAt(obj, 2) : 0;
}

KXAPI int kx_SetTriMeshDegree(kx_OBJ obj, int degree) {
    if (!obj || !isTriMeshType(kx_GetObjectType(obj)) || degree < 0) return 0;
    return kx_SetObjectInt(obj, 2, degree) == 0 ? 1 : 0;
}

KXAPI int kx_TriMeshGenusX2(kx_OBJ obj, int *out) {
    TriMeshData *m = validRecord(obj);
    if (!m || !out) return 0;
    *out = kx_TriMeshDataGenusX2(m);
    return 1;
}

KXAPI int kx_TriMeshTriAreaCentroidNormal(kx_OBJ obj, int facet, double *area, double centroid[3],
                                          double normal[3]) {
    TriMeshData *m = validRecord(obj);
    return m ? kx_TMDTriAreaCentroidNormal(m, facet, area, centroid, normal) : 0;
}

KXAPI int kx_TriMeshFacetCentroids(kx_OBJ obj, s_Array *out) {
    TriMeshData *m = validRecord(obj);
    if (!m || !out || kx_Redim(out, 2, 1, m->ntris, 0, 2)) return 0;
    for (int f = 1; f <= m->ntris; ++f)
        for (int k = 0; k < 3; ++k)
            kx::A2(out, f, k) =
                (node(m, corner(m, f, 0))[k] + node(m, corner(m, f, 1))[k] + node(m, corner(m, f, 2))[k]) / 3;
    return 1;
}

KXAPI int kx_TriMeshFacetNormals(kx_OBJ obj, int per_facet, s_Array *out) {
    TriMeshData *m = validRecord(obj);
    if (!m || !out || kx_Redim(out, 2, 1, m->ntris, 0, 2)) return 0;
    int32_t orient = 0;
    kx_GetObjectOrient(obj, &orient);
    for (int f = 1; f <= m->ntris; ++f) {
        const double *p0 = node(m, corner(m, f, 0)), *p1 = node(m, corner(m, f, 1)),
                     *p2 = node(m, corner(m, f, 2));
        const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const double b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        double n[3];
        kxm::cross3(a, b, n);
        const double len = std::sqrt(kxm::dot3(n, n));
        const bool flip = per_facet ? I1(&m->orient, f) == 1 : orient != 0;
        for (int k = 0; k < 3; ++k)
            kx::A2(out, f, k) = len > 0 ? (flip ? -n[k] : n[k]) / len : 0.0;
    }
    return 1;
}

KXAPI int kx_TriMeshNodeNormals(kx_OBJ obj, s_Array *out) {
    TriMeshData *m = validRecord(obj);
    if (!m || !out) return 0;
    kx::ScopedArray fn;
    if (!kx_TriMeshFacetNormals(obj, 1, fn.get())) return 0;
    if (kx_Redim(out, 2, 1, m->nnodes, 0, 2)) return 0;
    kx_ZeroArray(out);
    for (int f = 1; f <= m->ntris; ++f) {
        double angles[3];
        kx_TriMeshFacetSidesAngles(m, f, nullptr, angles);
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                kx::A2(out, corner(m, f, c), k) += angles[c] * kx::A2(fn.get(), f, k);
    }
    for (int n = 1; n <= m->nnodes; ++n) {
        const double v[3] = {kx::A2(out, n, 0), kx::A2(out, n, 1), kx::A2(out, n, 2)};
        const double len = std::sqrt(kxm::dot3(v, v));
        for (int k = 0; k < 3 && len > 0; ++k)
            kx::A2(out, n, k) = v[k] / len;
    }
    return 1;
}
