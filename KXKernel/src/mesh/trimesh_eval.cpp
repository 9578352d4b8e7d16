// Evaluation of triangle-mesh objects into their mesh record, and the
// object-level mesh queries (record, degree, genus, centroids, normals).
//
// Facet and break node numbers come from the object's integers, which a
// model file can set to anything: each is checked against the node count
// before it is used, and a bad one sets the object's error.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "base/mixed_hash.h"
#include "core/class_records.h"
#include "core/evaluators.h"
#include "core/object_stream.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/vecmath.h"
#include "math/small_vectors.h"
#include "math/work_progress.h"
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
    if (nints < 3 + 3 * ntris) return KX_ERR_TRIMESH_BAD_DATA;
    if (ntris < 1 || kx_Redim(&m->tri, 2, 1, ntris, 0, 2)) return KX_ERR_TRIMESH_BAD_DATA;
    for (int f = 1; f <= ntris; ++f)
        for (int k = 0; k < 3; ++k) {
            const int n = intAt(o, 3 + 3 * (f - 1) + k);
            if (n < 1 || n > nnodes) return KX_ERR_TRIMESH_TRIANGLE_NODE_RANGE;
            I2(&m->tri, f, k) = n;
        }
    const int first = 3 + 3 * ntris;
    if (nints == first + 1) return intAt(o, first) == 0 ? 0 : KX_ERR_TRIMESH_BAD_BREAKS;
    int code = 0;
    SDAI *run = nullptr;
    bool runOutOfRange = false; // reported only once the run is closed by a 0
    for (int i = first; i < nints; ++i) {
        const int n = intAt(o, i);
        if (n == 0) {
            if (!run)
                code = KX_ERR_TRIMESH_BAD_BREAKS;
            else
                kx_AppendToSDAP(&m->breaks, run);
            if (runOutOfRange) code = KX_ERR_TRIMESH_BREAKS_NODE_RANGE;
            run = nullptr;
            runOutOfRange = false;
            continue;
        }
        if (n < 1 || n > nnodes) runOutOfRange = true;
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
    return kxmesh::definitionNodes(o, &m->xyz, nnodes, true);
}

// A mesh support that must evaluate: its filled record, or null with the
// support error set on `o` (*code).
const TriMeshData *supportMesh(kx_OBJ o, kx_OBJ s, int *code) {
    if (s) kx_ResolveLSObject(&s, 'I');
    TriMeshData *d = nullptr;
    if (s && isTriMeshType(kx_GetObjectType(s)) && kx_ForceValidTable(s)) d = kx_GetTriMeshDataXYZ(s);
    if (!d || d->ntris < 1) {
        *code = kx_ReportSupportError(o, s);
        return nullptr;
    }
    return d;
}

int copyBreaks(const TriMeshData *src, TriMeshData *m) {
    for (int b = 0; b < src->breaks.count; ++b) {
        const SDAI *l = static_cast<const SDAI *>(src->breaks.data[b]);
        SDAI *c = static_cast<SDAI *>(std::calloc(1, sizeof(SDAI)));
        if (!c) return KX_ERR_IGES_OUT_OF_MEMORY;
        for (int i = 0; l && i < l->count; ++i)
            kx_AppendToSDAI(c, l->data[i]);
        kx_AppendToSDAP(&m->breaks, c);
    }
    m->nbreaks = m->breaks.count;
    return 0;
}

int buildNodeForm(kx_OBJ o, TriMeshData *m) {
    int nnodes = 0;
    int32_t ntris = 0;
    kx_GetObjectVLListSize(o, 1, &ntris);
    int code = evalNodes(o, m, &nnodes);
    if (!code) code = readFacetsAndBreaks(o, nnodes, ntris, m);
    return code;
}

// CopyTriMesh: the source's nodes taken from frame F1 into frame F2 with
// three scale factors; facets and break lines copied.
int buildCopy(kx_OBJ o, TriMeshData *m) {
    kx_OBJ src = nullptr, f1 = nullptr, f2 = nullptr;
    kx_GetObjectUnrealSup(o, 0, &src);
    kx_GetObjectUnrealSup(o, 1, &f1);
    kx_GetObjectUnrealSup(o, 2, &f2);
    double o1[3], a1[9], o2[3], a2[9], s[3] = {1, 1, 1};
    if (!kx_EvalFrame(f1, o1, a1)) return kx_ReportSupportError(o, f1);
    if (!kx_EvalFrame(f2, o2, a2)) return kx_ReportSupportError(o, f2);
    for (int k = 0; k < 3; ++k)
        kx_GetObjectReal(o, k, &s[k]);
    int code = 0;
    const TriMeshData *d = supportMesh(o, src, &code);
    if (!d) return code;
    if (kx_Redim(&m->xyz, 2, 1, d->nnodes, 0, 2) || kx_Redim(&m->tri, 2, 1, d->ntris, 0, 2))
        return KX_ERR_IGES_OUT_OF_MEMORY;
    for (int i = 1; i <= d->nnodes; ++i) {
        double local[3];
        kx_WorldToFrame(node(d, i), a1, o1, local);
        for (int k = 0; k < 3; ++k)
            local[k] *= s[k];
        kx_FrameToWorld(local, a2, o2, static_cast<double *>(m->xyz.data) + 3 * (i - 1));
    }
    for (int f = 1; f <= d->ntris; ++f)
        for (int k = 0; k < 3; ++k)
            I2(&m->tri, f, k) = corner(d, f, k);
    return copyBreaks(d, m);
}

// PolyTriMesh: the listed meshes joined; a boundary node takes the number
// of the first earlier boundary node closer than 10^real0.
int buildPoly(kx_OBJ o, TriMeshData *m) {
    double expo = 0;
    kx_GetObjectReal(o, 0, &expo);
    const double tol = std::pow(10.0, expo);
    int32_t count = 0;
    kx_GetObjectVLListSize(o, 0, &count);
    if (count < 1) return KX_ERR_TRIMESH_BAD_DATA;
    std::vector<const TriMeshData *> meshes;
    for (int i = 0; i < count; ++i) {
        kx_OBJ s = nullptr;
        kx_GetObjectUnrealSup(o, i, &s);
        int code = 0;
        const TriMeshData *d = supportMesh(o, s, &code);
        if (!d) return code;
        meshes.push_back(d);
    }
    // Earlier boundary nodes, each at its own place with the number it took
    // (its own, or that of the node it was joined to), in a grid of cells of
    // side tol; the first earlier one within tol lends its number, so a node
    // joined to another still joins the nodes that come near it.
    struct Earlier {
        double p[3];
        int number;
    };
    std::vector<Earlier> earlier;
    std::unordered_map<uint64_t, std::vector<int>, kxb::MixedHash> grid;
    std::vector<std::array<double, 3>> pts;
    const bool useGrid = tol > 0 && std::isfinite(tol);
    auto cellOf = [&](const double *p, int dx, int dy, int dz) {
        const int64_t c[3] = {(int64_t)std::floor(p[0] / tol) + dx, (int64_t)std::floor(p[1] / tol) + dy,
                              (int64_t)std::floor(p[2] / tol) + dz};
        return (uint64_t)(c[0] * 73856093) ^ (uint64_t)(c[1] * 19349663) ^ (uint64_t)(c[2] * 83492791);
    };
    std::vector<std::vector<int>> number(meshes.size());
    for (size_t k = 0; k < meshes.size(); ++k) {
        const TriMeshData *d = meshes[k];
        number[k].assign(d->nnodes + 1, 0);
        for (int i = 1; i <= d->nnodes; ++i) {
            const double *p = node(d, i);
            const bool onBoundary = kx_IsTriMeshBoundaryNode(d, i, nullptr, nullptr) != 0;
            int first = -1; // index into earlier
            if (onBoundary) {
                auto near = [&](int e) {
                    const double *q = earlier[size_t(e)].p;
                    const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
                    return std::sqrt(dx * dx + dy * dy + dz * dz) < tol;
                };
                if (useGrid) {
                    for (int dx = -1; dx <= 1; ++dx)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dz = -1; dz <= 1; ++dz) {
                                auto it = grid.find(cellOf(p, dx, dy, dz));
                                if (it == grid.end()) continue;
                                for (int e : it->second)
                                    if ((first < 0 || e < first) && near(e)) first = e;
                            }
                } else {
                    for (int e = 0; e < (int)earlier.size() && first < 0; ++e)
                        if (near(e)) first = e;
                }
            }
            int found = first >= 0 ? earlier[size_t(first)].number : 0;
            if (!found) {
                pts.push_back({p[0], p[1], p[2]});
                found = (int)pts.size();
            }
            if (onBoundary) {
                earlier.push_back({{p[0], p[1], p[2]}, found});
                if (useGrid) grid[cellOf(p, 0, 0, 0)].push_back((int)earlier.size() - 1);
            }
            number[k][i] = found;
        }
    }
    int ntris = 0;
    for (const TriMeshData *d : meshes)
        ntris += d->ntris;
    if (kx_Redim(&m->xyz, 2, 1, (int)pts.size(), 0, 2) || kx_Redim(&m->tri, 2, 1, ntris, 0, 2))
        return KX_ERR_IGES_OUT_OF_MEMORY;
    for (size_t i = 0; i < pts.size(); ++i)
        for (int k = 0; k < 3; ++k)
            static_cast<double *>(m->xyz.data)[3 * i + k] = pts[i][k];
    int f = 0;
    for (size_t k = 0; k < meshes.size(); ++k)
        for (int g = 1; g <= meshes[k]->ntris; ++g) {
            ++f;
            for (int c = 0; c < 3; ++c)
                I2(&m->tri, f, c) = number[k][corner(meshes[k], g, c)];
        }
    return 0;
}

// A surface, composite surface or mesh as triangles: the triangulation's
// points become the nodes, its triangles the facets and each of its corner
// points a break point of its own.
int buildFromSurface(kx_OBJ o, TriMeshData *m) {
    kx_OBJ s = nullptr;
    kx_GetObjectUnrealSup(o, 0, &s);
    TrimSurfTriangulation t;
    kx_InitTrimSurfTriangulation(&t);
    const int rc = s ? kxi::trimServices().triangulate(s, intAt(o, 3), intAt(o, 4), intAt(o, 5), &t) : 1;
    // A support that is no surface at all cannot be triangulated either.
    int code = rc == 0 ? 0 : rc == 1 ? kx_ReportSupportError(o, s) : KX_ERR_TRIMSURF_TRIANGULATION_FAILED;
    const int nnodes = t.vertices.count / 8, ntris = t.triangles.count / 3;
    if (!code && (nnodes < 3 || ntris < 1)) code = KX_ERR_TRIMSURF_TRIANGULATION_FAILED;
    if (!code && (kx_Redim(&m->xyz, 2, 1, nnodes, 0, 2) || kx_Redim(&m->tri, 2, 1, ntris, 0, 2)))
        code = KX_ERR_IGES_OUT_OF_MEMORY;
    for (int i = 1; !code && i <= nnodes; ++i)
        for (int k = 0; k < 3; ++k)
            static_cast<double *>(m->xyz.data)[3 * (i - 1) + k] = t.vertices.data[8 * (i - 1) + 2 + k];
    for (int f = 1; !code && f <= ntris; ++f)
        for (int k = 0; k < 3; ++k) {
            const int n = t.triangles.data[3 * (f - 1) + k];
            if (n < 1 || n > nnodes) code = KX_ERR_TRIMESH_TRIANGLE_NODE_RANGE;
            I2(&m->tri, f, k) = n;
        }
    for (int c = 0; !code && c < t.corners.count; ++c) {
        const int n = t.corners.data[c];
        if (n < 1 || n > nnodes) {
            code = KX_ERR_TRIMESH_BREAKS_NODE_RANGE;
            break;
        }
        auto *run = static_cast<SDAI *>(std::calloc(1, sizeof(SDAI)));
        if (!run || kx_AppendToSDAI(run, n) || kx_AppendToSDAP(&m->breaks, run)) {
            if (run) kx_RedimSDAI(run, 0);
            std::free(run);
            code = KX_ERR_IGES_OUT_OF_MEMORY;
        }
    }
    if (!code) m->nbreaks = m->breaks.count;
    kx_RedimSDAF(&t.vertices, 0);
    kx_RedimSDAI(&t.triangles, 0);
    kx_RedimSDAI(&t.boundary, 0);
    kx_RedimSDAI(&t.corners, 0);
    return code;
}

int buildByType(kx_OBJ o, TriMeshData *m) {
    switch (kx_GetObjectType(o)) {
    case KX_TYPE_LTTRIMESH:
    case KX_TYPE_TRIMESH:
        return buildNodeForm(o, m);
    case KX_TYPE_COPYTRIMESH:
        return buildCopy(o, m);
    case KX_TYPE_POLYTRIMESH:
        return buildPoly(o, m);
    case KX_TYPE_TMTRIM1:
        return kxmesh::buildTrimmedMesh(o, m);
    case KX_TYPE_SURFTRIMESH:
        return buildFromSurface(o, m);
    default:
        return KX_ERR_PROGRAM_MATH;
    }
}

// Builds the mesh of the object by its type into m (initialised), fills its
// adjacency and subdivides it by the object's degree; 0 or an error code
// (m is then left empty).
int buildMesh(kx_OBJ o, TriMeshData *m) {
    const int orientation = intAt(o, 0) ? 1 : 0;
    int code = buildByType(o, m);
    if (!code) code = kx_FillTriMeshData(orientation, m);
    const int degree = intAt(o, 2);
    // A non-zero subdivision switch has no settled meaning: such a mesh
    // reports that it cannot be made rather than showing the coarse mesh
    // under a degree its locations would be mapped by.
    if (!code && degree > 0 && intAt(o, 1) != 0) code = KX_ERR_TRIMESH_BAD_DATA;
    // Each round makes four facets of one: the facets made are the work
    // counted for the host's progress record, asked before every round.
    kxi::ProgressMeter meter(size_t(1) << 18);
    for (int round = 0; !code && round < degree; ++round) {
        if (meter.add(size_t(std::max(m->ntris, 0)) * 4)) {
            code = KX_ERR_EVALUATION_STOPPED;
            break;
        }
        TriMeshData coarse;
        kx_CopyTriMeshData(&coarse, m);
        kx_FreeTriMeshData(m);
        kx_InitializeTriMeshData(m);
        code = kx_SubdivideTriMeshData(&coarse, m) ? KX_ERR_IGES_OUT_OF_MEMORY : 0;
        kx_FreeTriMeshData(&coarse);
        if (!code) code = kx_FillTriMeshData(orientation, m);
    }
    if (code) {
        kx_FreeTriMeshData(m);
        kx_InitializeTriMeshData(m);
    }
    return code;
}

int evalTriMesh(kx_OBJ o) {
    kxi::MeshExt *e = kxi::meshExt(o);
    if (!e) return 0;
    if (e->data && e->freeData) e->freeData(e->data);
    e->data = nullptr;
    auto *m = new (std::nothrow) TriMeshData;
    if (!m) {
        kx_SetObjectError(o, KX_ERR_IGES_OUT_OF_MEMORY);
        return 0;
    }
    kx_InitializeTriMeshData(m);
    e->data = m;
    e->freeData = freeRecord;
    if (const int code = buildMesh(o, m)) {
        kx_SetObjectError(o, code);
        return 0;
    }
    kx_MakeTriMeshTableChain(o);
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

namespace {

// The item index of argument `from` of the record's real (or object)
// letters when the `count` arguments from it stand in consecutive items,
// -1 otherwise (the caller then maps each argument by itself).
int itemRun(kx_OBJ o, bool objectLetters, int from, int count) {
    int first = 0, last = 0;
    if (count < 1 || !kx_PatternArgToItemIndex(o, objectLetters ? 1 : 0, from, &first, nullptr) ||
        !kx_PatternArgToItemIndex(o, objectLetters ? 1 : 0, from + count - 1, &last, nullptr))
        return -1;
    return last - first == count - 1 ? first : -1;
}

} // namespace

namespace kxmesh {
int definitionNodes(kx_OBJ o, s_Array *xyz, int *nnodes, bool report) {
    int32_t n = 0;
    kx_GetObjectVLListSize(o, 0, &n);
    *nnodes = n;
    if (n < 3 || kx_Redim(xyz, 2, 1, n, 0, 2)) return KX_ERR_TRIMESH_BAD_DATA;
    double *out = static_cast<double *>(xyz->data);
    if (kx_GetObjectType(o) == KX_TYPE_LTTRIMESH) {
        kx_OBJ frame = nullptr;
        kx_GetObjectUnrealSup(o, 0, &frame);
        double origin[3], axes[9], s[3] = {1, 1, 1};
        if (!kx_EvalFrame(frame, origin, axes))
            return report ? kx_ReportSupportError(o, frame) : KX_ERR_SUPPORT_IN_ERROR;
        for (int k = 0; k < 3; ++k)
            kx_GetObjectReal(o, k, &s[k]);
        // The nodes' reals follow the three scales one after another: their
        // items are found once, not by expanding the record's letters for
        // every real.
        const int first = itemRun(o, false, 3, 3 * n);
        for (int i = 1; i <= n; ++i) {
            double c[3];
            for (int k = 0; k < 3; ++k) {
                double r = 0;
                const int rc = first >= 0 ? kx_GetObjectUnitedRealItem(o, first + 3 * (i - 1) + k, &r, nullptr, nullptr)
                                          : kx_GetObjectReal(o, 3 * i + k, &r);
                if (rc) return KX_ERR_TRIMESH_BAD_DATA;
                c[k] = s[k] * r;
            }
            kx_FrameToWorld(c, axes, origin, out + 3 * (i - 1));
        }
        return 0;
    }
    const int first = itemRun(o, true, 0, n);
    for (int i = 1; i <= n; ++i) {
        kx_OBJ p = nullptr;
        if (first >= 0) {
            const s_RealSupItem *it = kx_GetObjectSupportItem(o, first + i - 1);
            p = it ? it->value.obj : nullptr;
        } else {
            kx_GetObjectUnrealSup(o, i - 1, &p);
        }
        if (!p || !kx_EvalPoint(p, out + 3 * (i - 1)))
            return report ? kx_ReportSupportError(o, p) : KX_ERR_SUPPORT_IN_ERROR;
    }
    return 0;
}
} // namespace kxmesh

namespace {

// A list of integer lists: count, then each list (count, then its values).
bool streamIntLists(kxi::StreamIO &io, SDAP &l) {
    int32_t n = l.count;
    if (!kxi::streamCount(io, n, 4)) return false;
    if (io.reading()) {
        if (kx_RedimSDAP(&l, n) != 0 && n > 0) return false;
        for (int i = 0; i < n; ++i)
            l.data[i] = nullptr;
    }
    for (int i = 0; i < n; ++i) {
        if (io.reading()) {
            l.data[i] = std::calloc(1, sizeof(SDAI));
            if (!l.data[i]) return false;
        }
        if (!kxi::streamSDAI(io, *static_cast<SDAI *>(l.data[i]))) return false;
    }
    return true;
}

// The mesh record in an object stream: its ten arrays, its five counts,
// its break count, its size and its three lists of integer lists (node
// fans, node links, break lines). A mesh that has no record writes an empty
// one; reading makes the record.
bool streamTriMesh(kxi::StreamIO &io, kx_OBJ o) {
    kxi::MeshExt *e = kxi::meshExt(o);
    TriMeshData none;
    kx_InitializeTriMeshData(&none);
    TriMeshData *m = e->data ? static_cast<TriMeshData *>(e->data) : &none;
    if (io.reading()) {
        if (e->data && e->freeData) e->freeData(e->data);
        e->data = nullptr;
        m = new (std::nothrow) TriMeshData;
        if (!m) return false;
        kx_InitializeTriMeshData(m);
        e->data = m;
        e->freeData = freeRecord;
    }
    s_Array *arrays[] = {&m->xyz,  &m->tri,   &m->tri_sides, &m->orient,  &m->nabors,
                         &m->assy, &m->links, &m->boundary,  &m->normals, &m->link_lengths};
    for (s_Array *a : arrays)
        if (!kxi::streamArray(io, *a)) return false;
    return io.i32(m->nnodes) && io.i32(m->nlinks) && io.i32(m->nbdry) && io.i32(m->ntris) &&
           io.i32(m->nloops) && io.i32(m->nbreaks) && io.f64(m->size) && streamIntLists(io, m->node_tris) &&
           streamIntLists(io, m->node_links) && streamIntLists(io, m->breaks);
}

} // namespace

namespace kxi {
void installMeshEvaluators() {
    for (int t : {KX_TYPE_LTTRIMESH, KX_TYPE_TRIMESH, KX_TYPE_TMTRIM1, KX_TYPE_SURFTRIMESH,
                  KX_TYPE_COPYTRIMESH, KX_TYPE_POLYTRIMESH}) {
        evaluatorsOf(t).chain = evalTriMesh;
        evaluatorsOf(t).stream = streamTriMesh;
    }
    kxmesh::installMeshPointEvaluators();
    kxmesh::installMeshSnakeEvaluators();
}

namespace {
const EvaluatorInstaller installer(kInstallMesh, installMeshEvaluators);
} // namespace
} // namespace kxi

KXAPI TableChain *kx_MakeTriMeshTableChain(kx_OBJ obj) {
    TriMeshData *m = recordOf(obj);
    if (!m || m->ntris < 1) return nullptr;
    kx_FreeTableChain(obj->chain);
    obj->chain = nullptr;
    const int colour = kx_GetObjectColor(obj) + 1;
    // Node 1: every link as a line of its two nodes; the box holds them all.
    TableChain *links = kx_NewTableChainNode(&obj->chain, 3, m->nlinks, 2 * m->nlinks);
    for (int l = 1; l <= m->nlinks; ++l) {
        if (links) links->line[l - 1] = {2 * l - 1, colour};
        for (int e = 0; e < 2; ++e) {
            const double *p = node(m, I2(&m->links, l, e));
            if (links)
                for (int k = 0; k < 3; ++k)
                    links->points[6 * (l - 1) + 3 * e + k] = p[k];
            kx_UpdateObjectBBoxFromPoint(obj, p);
        }
    }
    if (!links) return obj->chain;
    // Node 2: every boundary loop as a closed line.
    SDAI ends{0, nullptr};
    const int nl = kx_TriMeshBoundaryLoopEnds(&m->boundary, &ends);
    int points = 0;
    for (int L = 0; L < nl; ++L)
        points += ends.data[2 * L + 1] - ends.data[2 * L] + 2;
    TableChain *loops = kx_NewTableChainNode(&obj->chain, 3, nl > 0 ? nl : 0, points);
    for (int L = 0, row = 0; loops && L < nl; ++L) {
        const int first = ends.data[2 * L], last = ends.data[2 * L + 1], k = last - first + 1;
        loops->line[L] = {row + 1, colour};
        for (int i = 0; i <= k; ++i, ++row) {
            const double *p = node(m, std::abs(I1(&m->boundary, first + i % k)));
            for (int c = 0; c < 3; ++c)
                loops->points[3 * row + c] = p[c];
        }
    }
    kx_RedimSDAI(&ends, 0);
    if (!loops) return obj->chain;
    // Node 3: the links of the definition itself (its facets before any
    // subdivision), as two-point lines in the control colour; an empty node
    // when they cannot be read.
    kx::ScopedArray zNodes(kx_ARRAY_REAL), zLinks(kx_ARRAY_INT);
    const int nz = kx_TriMeshZeroDegreeLinks(obj, &zNodes, &zLinks) ? zLinks.a.upper[0] : 0;
    TableChain *zero = kx_NewTableChainNode(&obj->chain, 3, nz, 2 * nz);
    for (int l = 1; zero && l <= nz; ++l) {
        zero->line[l - 1] = {2 * l - 1, 8};
        for (int e = 0; e < 2; ++e) {
            const int n = I2(&zLinks, l, e);
            double p[3] = {0, 0, 0};
            if (n >= zNodes.a.lower[0] && n <= zNodes.a.upper[0])
                for (int c = 0; c < 3; ++c)
                    p[c] = kx::A2(&zNodes, n, c);
            std::memcpy(zero->points + 6 * (l - 1) + 3 * e, p, sizeof p);
            kx_UpdateObjectBBoxFromPoint(obj, p);
        }
    }
    return obj->chain;
}

KXAPI int kx_EvalTriMesh(kx_OBJ obj, TriMeshData *record) {
    if (!obj || !record || !isTriMeshType(kx_GetObjectType(obj))) return 0;
    kx_FreeTriMeshData(record);
    kx_InitializeTriMeshData(record);
    if (const int code = buildMesh(obj, record)) {
        kx_SetObjectError(obj, code);
        return 0;
    }
    return 1;
}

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
    if (kx_SetObjectInt(obj, 2, degree) != 0) return 0;
    // The table made for the old degree is stale.
    kx_InvalidateObjectAndDependencies(obj);
    return 1;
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
