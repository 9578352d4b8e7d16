// Node order and outlines of meshes: renumbering a TriMesh's nodes so that
// a chosen boundary loop comes first, the links of a mesh read straight from
// its definition, the thinning of a closed polyline, and trimesh magnets
// made from a list of locations.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/vecmath.h"
#include "mesh/mesh_evaluators.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

int intAt(kx_OBJ o, int i) {
    int32_t v = 0;
    kx_GetObjectInt(o, i, &v);
    return v;
}

// A number with five decimals, whatever the process locale.
std::string fixed5(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 5);
    // to_chars writes no terminating null, so the string is cut at r.ptr; 0.25 comes out as
    // 0.25000.
    return std::string(buf, r.ptr);
}

} // namespace

// Returns 0 on success, 1 for an object that is no TriMesh, 2 when it cannot be evaluated, 3 when
// it has no boundary and 4 when node is not on one. The definition is rewritten only after these
// tests, so a failure leaves the numbering as it was.
KXAPI int kx_ReorderTMNodesBoundaryFirst(kx_OBJ obj, int node) {
    if (!obj || kx_GetObjectType(obj) != KX_TYPE_TRIMESH) return 1;
    const int degree = kx_GetTriMeshDegree(obj);
    // Subdivision would add nodes that the definition lacks, so the work is done at degree 0,
    // where evaluated node numbers match the definition's.
    if (degree > 0) {
        kx_SetTriMeshDegree(obj, 0);
        kx_InvalidateObjectAndDependencies(obj);
    }
    auto restore = [&](int code) {
        if (degree > 0) kx_SetTriMeshDegree(obj, degree);
        kx_InvalidateObjectAndDependencies(obj);
        return code;
    };
    if (!kx_ForceValidTable(obj)) return restore(2);
    TriMeshData *m = kx_GetTriMeshDataXYZ(obj);
    if (!m || m->nbdry == 0) return restore(3);
    int loop = 0, position = 0;
    if (!kx_IsTriMeshBoundaryNode(m, node, &loop, &position)) return restore(4);
    SDAP loops{0, nullptr};
    const int nl = kx_TriMeshBoundaryLoops(m, &loops);
    std::vector<int> order; // new number i+1 -> old node order[i]
    // Indexed by old node number, with slot 0 unused; 0 means not yet numbered, which lets take
    // ignore a node offered twice.
    std::vector<int> newOf(m->nnodes + 1, 0);
    auto take = [&](int old) {
        if (newOf[old]) return;
        order.push_back(old);
        newOf[old] = (int)order.size();
    };
    const SDAI *first = static_cast<const SDAI *>(loops.data[loop - 1]);
    // Starts at the chosen node and wraps round: with loop 4 7 9 2 and position 2 the order is 9 2
    // 4 7.
    for (int i = 0; i < first->count; ++i)
        take(first->data[(position + i) % first->count]);
    for (int l = 0; l < nl; ++l) {
        const SDAI *s = static_cast<const SDAI *>(loops.data[l]);
        for (int i = 0; i < s->count; ++i)
            take(s->data[i]);
    }
    for (int l = 0; l < nl; ++l) {
        SDAI *s = static_cast<SDAI *>(loops.data[l]);
        kx_RedimSDAI(s, 0);
        std::free(s);
    }
    kx_RedimSDAP(&loops, 0);
    for (int n = 1; n <= m->nnodes; ++n)
        take(n);
    // Point supports in the new order, then every node number renumbered.
    std::vector<kx_OBJ> old(m->nnodes);
    // All supports are read before one is written, since writing in place would overwrite entries
    // still to be moved. With order 3 1 2, support 0 receives old[2].
    for (int i = 0; i < m->nnodes; ++i)
        kx_GetObjectUnrealSup(obj, i, &old[i]);
    for (int i = 0; i < m->nnodes; ++i)
        kx_SetObjectUnrealSup(obj, i, old[order[i] - 1]);
    const int nints = kx_NIntegers(obj);
    // Facet corners start at integer 3; each is mapped once, straight from old to new, so no
    // number is translated twice.
    for (int i = 3; i < nints; ++i) {
        const int v = intAt(obj, i);
        if (v >= 1 && v <= m->nnodes) kx_SetObjectInt(obj, i, newOf[v]);
    }
    // The evaluated data still has the old numbering, so it is emptied. This must follow the loops
    // above, which use m->nnodes as their bound.
    kx_FreeTriMeshData(m);
    kx_InitializeTriMeshData(m);
    return restore(0);
}

// Links are numbered in the order their edges first appear: facets 1 2 3 and 3 2 4 give 1-2, 2-3,
// 3-1, 2-4 and 4-3, the shared edge once. Returns 0 for a node number out of range or when there
// is no link at all, by which time nodes may already be filled.
KXAPI int kx_TriMeshZeroDegreeLinks(kx_OBJ obj, s_Array *nodes, s_Array *links) {
    const int type = obj ? kx_GetObjectType(obj) : 0;
    if ((type != KX_TYPE_LTTRIMESH && type != KX_TYPE_TRIMESH) || !nodes || !links) return 0;
    int n = 0;
    int32_t ntris = 0;
    kx_GetObjectVLListSize(obj, 1, &ntris);
    kx_Redim(nodes, 0);
    kx_InitializeArray(nodes, kx_ARRAY_REAL);
    if (kxmesh::definitionNodes(obj, nodes, &n, false)) return 0;
    std::vector<std::pair<int, int>> found;
    std::vector<std::vector<int>> at(n + 1); // link indices per node
    for (int f = 0; f < ntris; ++f)
        for (int k = 0; k < 3; ++k) {
            const int a = intAt(obj, 3 + 3 * f + k), b = intAt(obj, 3 + 3 * f + (k + 1) % 3);
            // Must come before at[a] and at[b] are indexed.
            if (a < 1 || a > n || b < 1 || b > n) return 0;
            bool seen = false;
            for (int l : at[a])
                if ((found[l].first == a && found[l].second == b) ||
                    (found[l].first == b && found[l].second == a))
                    seen = true;
            if (seen) continue;
            at[a].push_back((int)found.size());
            at[b].push_back((int)found.size());
            found.push_back({a, b});
        }
    kx_Redim(links, 0);
    kx_InitializeArray(links, kx_ARRAY_INT);
    if (found.empty() || kx_Redim(links, 2, 1, (int)found.size(), 0, 1)) return 0;
    for (size_t l = 0; l < found.size(); ++l) {
        I2(links, (int)l + 1, 0) = found[l].first;
        I2(links, (int)l + 1, 1) = found[l].second;
    }
    return 1;
}

// keep holds 1-based point numbers, whatever the array's lower bound, of points that must stay; on
// return it holds their new numbers. When points are removed, the array is resized to rows 1 to
// the returned count.
KXAPI int kx_ThinClosedPolylinePoints(double tol, s_Array *points, SDAI *keep) {
    if (!points || points->nDim != 2) return 0;
    const int lb = points->lower[0], m = points->upper[0] - lb + 1;
    if (m < 1) return 0;
    std::vector<int> status(m, 0); // 0 undecided, 1 removed, 2 kept
    for (int i = 0; keep && i < keep->count; ++i)
        if (keep->data[i] >= 1 && keep->data[i] <= m) status[keep->data[i] - 1] = 2;
    auto P = [&](int i) {
        return std::vector<double>{kx::A2(points, lb + i, points->lower[1]),
                                   kx::A2(points, lb + i, points->lower[1] + 1),
                                   kx::A2(points, lb + i, points->lower[1] + 2)};
    };
    auto wrap = [&](int i) { return ((i % m) + m) % m; };
    int prev = 0;
    for (;;) {
        int cand = -1;
        // Skips the neighbours of the last decided point so that removals are spread round the
        // loop. With six undecided points the order is 2, 4, 0, 3, 5, 1.
        for (int s = 1; s < m && cand < 0; ++s) {
            const int i = wrap(prev + s);
            if (status[i] == 0 && i != wrap(prev + 1) && i != wrap(prev - 1)) cand = i;
        }
        if (cand < 0) {
            if (status[wrap(prev - 1)] == 0)
                cand = wrap(prev - 1);
            else if (status[wrap(prev + 1)] == 0)
                cand = wrap(prev + 1);
        }
        if (cand < 0) break;
        int a = wrap(cand - 1), b = wrap(cand + 1);
        while (status[a] == 1 && a != cand)
            a = wrap(a - 1);
        while (status[b] == 1 && b != cand)
            b = wrap(b + 1);
        bool keepIt = false;
        const auto pa = P(a), pb = P(b);
        // Tests every original point between the two surviving neighbours, removed ones included,
        // so that error cannot build up over successive removals. A distance equal to tol keeps
        // the point.
        for (int i = wrap(a + 1); i != b && !keepIt; i = wrap(i + 1)) {
            const auto p = P(i);
            if (std::sqrt(kx_DistPt2LineSqr1(p.data(), pa.data(), pb.data())) >= tol) keepIt = true;
        }
        status[cand] = keepIt ? 2 : 1;
        prev = cand;
    }
    std::vector<int> newNumber(m, 0);
    int left = 0;
    for (int i = 0; i < m; ++i)
        if (status[i] != 1) newNumber[i] = ++left;
    if (left < m) {
        std::vector<double> kept;
        for (int i = 0; i < m; ++i)
            if (status[i] != 1)
                for (double v : P(i))
                    kept.push_back(v);
        // kept holds the coordinates by now, since the resize gives points a new layout.
        if (kx_Redim(points, 2, 1, left, 0, 2)) return 0;
        for (size_t i = 0; i < kept.size(); ++i)
            static_cast<double *>(points->data)[i] = kept[i];
        for (int i = 0; keep && i < keep->count; ++i)
            if (keep->data[i] >= 1 && keep->data[i] <= m) keep->data[i] = newNumber[keep->data[i] - 1];
    }
    return left;
}

// An end object, when given, replaces the location at that end: with count 5 and both ends,
// magnets are made for locations 1 to 3 and the curve lists five names.
KXAPI void kx_MakeTMMagnetsFromLocns(kx_MODEL model, kx_OBJ trimesh, kx_OBJ first_end, kx_OBJ last_end,
                                     int count, const TMLocn *locns, int make_curve) {
    if (!model || !trimesh || !locns || count < 1) return;
    const int last = last_end ? count - 2 : count - 1;
    const int first = first_end ? 1 : 0;
    char base[64] = "";
    if (!kx_MakeUniqueNameSet(model, "", 0, last, nullptr, base)) return;
    const char *mesh = kx_GetObjectName(trimesh);
    std::string list;
    if (first_end) list.append(kx_GetObjectName(first_end)).append(" ");
    for (int i = first; i <= last; ++i) {
        const std::string text = std::string("TMAbsMagnet ") + base + std::to_string(i) + " 12 1 / " + mesh +
                                 " " + std::to_string(locns[i].facet) + " " + fixed5(locns[i].weights[0]) +
                                 " " + fixed5(locns[i].weights[1]) + " ;";
        kx_CreateObjectFromSyntax(model, text.c_str(), nullptr);
        list.append(base).append(std::to_string(i)).append(" ");
    }
    if (last_end) list.append(kx_GetObjectName(last_end)).append(" ");
    if (make_curve) {
        // The curve takes the bare base name; the magnets add their index to it.
        std::string text = std::string("CCurve ") + base + " 11 1 1x" + std::to_string(count - 1) +
                           " / * 1 { " + list + "} ;";
        kx_CreateObjectFromSyntax(model, text.c_str(), nullptr);
    }
}
