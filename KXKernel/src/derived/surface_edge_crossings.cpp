// Where other objects meet a surface's edge: the parameters along the edge
// at which contour lines cross it and snakes and magnets touch it. The
// edge splines of meshes made from surfaces keep points there.
#include "kxkernel/access.h"
#include "kxkernel/contours.h"
#include "kxkernel/curves.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/sda.h"
#include "kxkernel/surfaces.h"

#include <cmath>

namespace {

// Edge e (1 to 4) fixes v (edges 1 and 3) or u (edges 2 and 4) at 0 (edges
// 1 and 4) or 1 (edges 2 and 3).
struct Edge {
    int fixed;    // 0 u fixed, 1 v fixed
    double value; // the fixed parameter's value
};

bool edgeOf(int e, Edge &out) {
    if (e < 1 || e > 4) return false;
    out.fixed = (e == 1 || e == 3) ? 1 : 0;
    out.value = (e == 2 || e == 3) ? 1.0 : 0.0;
    return true;
}

bool shown(kx_OBJ o, int visibleOnly) {
    if (!kx_GetObjectFormatted(o)) return false;
    return !visibleOnly || (kx_GetObjectVis(o) && kx_IsOnEnabledLayer(o));
}

// Parameters this close to the edge's value lie on it: a magnet placed by
// steps of 0.7, 0.2 and 0.1 ends at 0.9999999999999999, on the edge.
constexpr double kOnEdge = 1e-12;

// The other parameter of (u, v) when the fixed one lies on the edge, inside
// the window that leaves the corners out.
int contribute(const Edge &e, double u, double v, SDAF *out) {
    const double fixedValue = e.fixed ? v : u, other = e.fixed ? u : v;
    if (!(std::fabs(fixedValue - e.value) <= kOnEdge) || !(other > 0.0001 && other < 0.9999)) return 0;
    kx_AppendToSDAF(out, other);
    return 1;
}

} // namespace

extern "C" {

int kx_SurfaceEdgeXContours(kx_OBJ surface, int edge, int visibleOnly, SDAF *out) {
    Edge e{};
    if (!surface || !out || !edgeOf(edge, e)) return 0;
    SDAH deps{0, nullptr};
    kx_GetAllDependents(surface, &deps);
    int added = 0;
    for (int d = 0; d < deps.count; ++d) {
        kx_OBJ c = static_cast<kx_OBJ>(deps.data[d]);
        if (kx_GetObjectClass(c) != KX_CLASS_CONTOURS || !shown(c, visibleOnly)) continue;
        const int nodes = kx_GetTableChainNumNodes(c);
        for (int n = 0; n < nodes; ++n) {
            const TableChain *node = kx_GetObjectTableChainNode(c, n);
            if (!node || node->reference != surface) continue;
            for (int l = 0; l < node->lines; ++l) {
                int count = 0, stride = 0;
                const double *p = kx_GetTableChainNodeLine(c, n, l, &count, &stride);
                for (int k = 0; p && k < count; ++k)
                    added += contribute(e, p[k * stride + 3], p[k * stride + 4], out);
            }
        }
    }
    kx_RedimSDAH(&deps, 0);
    return added;
}

int kx_SurfaceEdgeXSnakes(kx_OBJ surface, int edge, int visibleOnly, SDAF *out) {
    Edge e{};
    if (!surface || !out || !edgeOf(edge, e)) return 0;
    SDAH guests{0, nullptr};
    kx_GetAllGuests1(surface, &guests);
    int added = 0;
    for (int g = 0; g < guests.count; ++g) {
        kx_OBJ o = static_cast<kx_OBJ>(guests.data[g]);
        if (!shown(o, visibleOnly) || kx_GetObjectType(o) == KX_TYPE_EDGESNAKE) continue;
        const char sub = kx_GetObjectSubClass(o);
        if (kx_GetObjectClass(o) == KX_CLASS_POINT && sub == 'm') {
            kx_OBJ host = nullptr;
            double uv[2];
            if (kx_EvalMagnet(o, &host, uv)) added += contribute(e, uv[0], uv[1], out);
        } else if (kx_GetObjectClass(o) == KX_CLASS_CURVE && sub == 'n') {
            int n = 0;
            const s_Array *t = kx_GetSnakeTable(o, &n);
            if (!t) continue;
            added += contribute(e, kx::A3(t, 0, 0, 1), kx::A3(t, 0, 0, 2), out);
            added += contribute(e, kx::A3(t, n, 0, 1), kx::A3(t, n, 0, 2), out);
        }
    }
    kx_RedimSDAH(&guests, 0);
    return added;
}

} // extern "C"
