// Orientation of composite surfaces and closed shells, and the area and
// enclosed volume of a B-rep from triangulations of its faces.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kxkernel/brep.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/trimmed.h"
#include "topology/brep_internal.h"
#include "topology/trim_internal.h"

namespace kxtopo {

namespace {

// Reverses a face: edge chains run the other way and non-degenerate edges
// toggle their reversed bit.
void reverseFace(BRepFace *f) {
    f->properties ^= 1;
    for (BRepLoop *l = &f->outer; l; l = l->next) {
        BRepEdge *prev = nullptr;
        for (BRepEdge *e = l->firstEdge; e;) {
            BRepEdge *next = e->next;
            if (!(e->properties & kx_EDGE_DEGENERATE)) e->properties ^= kx_EDGE_REVERSED;
            e->next = prev;
            prev = e;
            e = next;
        }
        l->firstEdge = prev;
        int i = 0;
        for (BRepEdge *e = l->firstEdge; e; e = e->next) e->index = i++;
    }
}

} // namespace

// The face's triangulation in its parameter plane, triangles turned by the
// face's reversal; false when the triangulator fails.
bool triangulateFace(const BRepFace *f, int nWanted, TrimSurfTriangulation *out) {
    kx_OBJ s = f->surface;
    const int rev = f->properties & 1;
    if (kx_GetObjectType(s) == KX_TYPE_TRIMSURF) {
        const TrimBoundary *b = kx_GetTrimSurfBoundary(s);
        if (!b) return false;
        int32_t orient = 0;
        kx_GetObjectInt(s, 4, &orient);
        return kx_TriangulatePlanarRegion(s, &b->uv, &b->starts, nWanted, kx_TrimSurfEdgeLength(b, nWanted),
                                          (orient != 0) != (rev != 0), out) != 0;
    }
    const int per = 8;
    kx::ScopedArray uv(kx_ARRAY_REAL);
    kx_Redim(&uv, 2, 1, 4 * per + 1, 1, 2);
    const double c[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    int r = 1;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < per; ++i, ++r) {
            kx::A2(&uv, r, 1) = c[k][0] + (c[k + 1][0] - c[k][0]) * i / per;
            kx::A2(&uv, r, 2) = c[k][1] + (c[k + 1][1] - c[k][1]) * i / per;
        }
    kx::A2(&uv, r, 1) = 0;
    kx::A2(&uv, r, 2) = 0;
    SDAI starts{0, nullptr};
    kx_AppendToSDAI(&starts, 1);
    const bool ok = kx_TriangulatePlanarRegion(s, &uv, &starts, nWanted, std::sqrt(1.0 / 0.433 / nWanted), rev, out) != 0;
    kx_RedimSDAI(&starts, 0);
    return ok;
}

// Area and enclosed volume (divergence theorem) of the faces' triangles.
bool areaAndVolume(const BRep *b, int nWanted, double *area, double *volume) {
    double A = 0, V = 0;
    for (BRepFace *f = b->firstFace; f; f = f->next) {
        TrimSurfTriangulation *t = kx_NewTrimSurfTriangulation();
        if (!triangulateFace(f, nWanted, t)) {
            kx_FreeTrimSurfTriangulation(&t);
            return false;
        }
        for (int i = 0; i + 2 < t->triangles.count; i += 3) {
            const double *p[3];
            for (int k = 0; k < 3; ++k) p[k] = t->vertices.data + 8 * (t->triangles.data[i + k] - 1) + 2;
            const double e[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double g[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double n[3] = {e[1] * g[2] - e[2] * g[1], e[2] * g[0] - e[0] * g[2], e[0] * g[1] - e[1] * g[0]};
            A += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            V += (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) - p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                  p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) /
                 6.0;
        }
        kx_FreeTrimSurfTriangulation(&t);
    }
    *area = A;
    *volume = V;
    return true;
}

} // namespace kxtopo

using namespace kxtopo;

extern "C" {

int kx_OrientCompSurf(BRep *b, BRepFace *start, int reversed) {
    if (!b || !start) return KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE;
    // The answer is cached once known: success only when orientable.
    if (!(b->properties & kx_BREP_ORIENT_UNKNOWN))
        return (b->properties & kx_BREP_ORIENTABLE) ? 0 : KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE;
    int error = 0;
    if (!kx_IsBRepACompSurf(b, &error)) {
        b->properties &= ~kx_BREP_ORIENT_UNKNOWN;
        // A test made earlier on this B-rep reports no code: still not oriented.
        return error ? error : KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE;
    }
    std::vector<std::pair<BRepFace *, int>> stack{{start, reversed ? 1 : 0}};
    std::vector<BRepFace *> visited;
    auto isVisited = [&](BRepFace *f) { return std::find(visited.begin(), visited.end(), f) != visited.end(); };
    bool conflict = false;
    while (!stack.empty() && !conflict) {
        auto [f, rev] = stack.back();
        stack.pop_back();
        if (isVisited(f)) continue;
        if ((f->properties & 1) != rev) reverseFace(f);
        visited.push_back(f);
        for (BRepLoop *l = &f->outer; l; l = l->next)
            for (BRepEdge *e = l->firstEdge; e; e = e->next)
                for (int k = 0; k < e->adjacencies.count; ++k) {
                    const BRepAdjacency *a = e->adjacencies.data[k];
                    if (a->overlap.kind != kx_CvOvrlapRANGE) continue;
                    BRepEdge *o = a->edge1 == e ? a->edge2 : a->edge1;
                    if (o->face == f) continue;
                    // Neighbours must run their shared stretch in opposite senses.
                    const bool sameRev = (e->properties & kx_EDGE_REVERSED) == (o->properties & kx_EDGE_REVERSED);
                    const int needed = (a->overlap.sameDirection != 0) == sameRev ? 1 : 0;
                    if (!isVisited(o->face)) stack.push_back({o->face, (o->face->properties & 1) ^ needed});
                    else if (needed) conflict = true;
                }
    }
    b->properties &= ~kx_BREP_ORIENT_UNKNOWN;
    if (conflict || int(visited.size()) != kx_NFacesOfBRep(b)) return KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE;
    b->properties |= kx_BREP_ORIENTABLE;
    return 0;
}

int kx_OrientShell(BRep *b, int inward) {
    if (!b || !kx_IsBRepClosed(b)) return KX_ERR_COMPOSITE_SURFACE_NOT_CLOSED_AND;
    if (!(b->properties & kx_BREP_ORIENT_UNKNOWN))
        return (b->properties & kx_BREP_ORIENTABLE) ? 0 : KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE;
    if (const int rc = kx_OrientCompSurf(b, b->firstFace, 0)) return rc;
    // Consistent now; the sign of the enclosed volume says which way the
    // normals point (positive: outwards).
    double area = 0, volume = 0;
    if (!areaAndVolume(b, 50, &area, &volume)) return KX_ERR_SUPPORT_IN_ERROR;
    if ((volume > 0) == (inward != 0))
        for (BRepFace *f = b->firstFace; f; f = f->next) reverseFace(f);
    return 0;
}

int kx_BRepAreaAndVolume(const BRep *b, int nWanted, double *area, double *volume) {
    double a = 0, v = 0;
    if (!b || !areaAndVolume(b, nWanted > 0 ? nWanted : 1, &a, &v)) return KX_ERR_SUPPORT_IN_ERROR;
    if (area) *area = a;
    if (volume) *volume = v;
    return 0;
}

} // extern "C"
