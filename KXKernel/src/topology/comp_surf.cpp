// Composite surfaces (CompSurf): the B-rep of the support surfaces, required
// to be a connected manifold composite surface and oriented, and its one
// triangle mesh whose faces share their vertices along the seams.
//
// Seam points are identified by tags, never by distance: a point inside a
// stretch two edges share carries (contact id, index), and an edge end
// carries the id of the vertex it sits on. A shared stretch is divided once
// and its points are mapped onto the partner edge.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <new>
#include <vector>

#include "core/class_records.h"
#include "core/evaluators.h"
#include "core/kx_internal.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/brep.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/trimmed.h"
#include "topology/brep_internal.h"
#include "topology/topology_install.h"
#include "topology/trim_internal.h"

using namespace kxi;

namespace kxtopo {
bool triangulateFace(const BRepFace *f, int nWanted, TrimSurfTriangulation *out);
}

namespace {

struct CompSurfData {
    BRep brep{nullptr, 0, 0};
    TrimSurfTriangulation *tri = nullptr;
};

void freeData(void *p) {
    auto *d = static_cast<CompSurfData *>(p);
    kx_FreeBRep(&d->brep);
    kx_FreeTrimSurfTriangulation(&d->tri);
    delete d;
}

CompSurfData *dataOf(kx_OBJ o) { return static_cast<CompSurfData *>(meshExt(o)->data); }

int evalCompSurf(kx_OBJ o) {
    MeshExt *m = meshExt(o);
    const int n = kx_NUnrealSupports(o);
    std::vector<kx_OBJ> surfaces;
    for (int i = 0; i < n; ++i) {
        kx_OBJ s = nullptr;
        kx_GetObjectUnrealSup(o, i, &s);
        if (!s || !kx_ForceValidTable(s)) {
            kx_SetObjectError(o, KX_ERR_SUPPORT_IN_ERROR);
            return 0;
        }
        surfaces.push_back(s);
    }
    if (surfaces.empty()) return m->data ? 1 : 0;
    double e = -6;
    kx_GetObjectReal(o, 0, &e);
    auto *d = new (std::nothrow) CompSurfData;
    if (!d) {
        kx_SetObjectError(o, KX_ERR_OUT_OF_MEMORY);
        return 0;
    }
    int rc = kx_GetBRepOfSurfaces(surfaces.data(), int(surfaces.size()), std::pow(10.0, e), &d->brep);
    if (!rc) kx_IsBRepACompSurf(&d->brep, &rc);
    if (!rc)
        rc = kx_IsBRepClosed(&d->brep) ? kx_OrientShell(&d->brep, 1)
                                       : kx_OrientCompSurf(&d->brep, d->brep.firstFace, 0);
    if (rc) {
        freeData(d);
        kx_SetObjectError(o, rc);
        return 0;
    }
    if (m->data && m->freeData) m->freeData(m->data);
    m->data = d;
    m->freeData = freeData;
    // The box of the faces' surfaces.
    o->box.valid = 0;
    for (int c = 0; c < 3; ++c) {
        o->box.min[c] = 1e300;
        o->box.max[c] = -1e300;
    }
    for (kx_OBJ s : surfaces) {
        BBox b;
        if (!kx_GetObjectBBox(s, &b)) continue;
        for (int c = 0; c < 3; ++c) {
            o->box.min[c] = std::min(o->box.min[c], b.min[c]);
            o->box.max[c] = std::max(o->box.max[c], b.max[c]);
        }
        o->box.valid = 1;
    }
    return 1;
}

// ---- Tessellation ----

// A boundary point of a face: its (u, v), and its tag (0 none).
struct EdgePoint {
    double u, v;
    double xyz[3];
    int64_t tag;
};

int64_t vertexTag(int32_t vertexId) { return int64_t(vertexId); }
int64_t stretchTag(int32_t contactId, int index) {
    return (int64_t(contactId) << 24) + index + (int64_t(1) << 56);
}

// (u, v) on the face's base at parameter t of the edge's own curve: its
// snake (or the magnet or ring of a point piece), else the side it runs along.
bool edgeUV(const BRepEdge *e, double t, double uv[2]) {
    if (e->snake) {
        kx_OBJ host = nullptr;
        if (kx_GetObjectClass(e->snake) == KX_CLASS_POINT)
            return kx_Magnet(e->snake, &host, &uv[0], &uv[1]) != 0;
        return kx_SnakePt(e->snake, t, &host, uv) != 0;
    }
    switch (e->type) {
    case 0:
        uv[0] = t;
        uv[1] = 0;
        return true;
    case 1:
        uv[0] = 1;
        uv[1] = t;
        return true;
    case 2:
        uv[0] = t;
        uv[1] = 1;
        return true;
    case 3:
        uv[0] = 0;
        uv[1] = t;
        return true;
    default:
        return false;
    }
}

kx_OBJ baseOf(kx_OBJ s) { return kx_GetObjectType(s) == KX_TYPE_TRIMSURF ? kx_GetTrimSurfBaseSurf(s) : s; }

// The vertex id of a vertex contact of the edge at parameter t (0 or 1), or 0.
int32_t vertexAt(const BRepEdge *e, double t) {
    for (int k = 0; k < e->adjacencies.count; ++k) {
        const BRepAdjacency *a = e->adjacencies.data[k];
        if (a->overlap.kind != kx_CvOvrlapVERTEX || !a->overlap.u.vx.vertexId) continue;
        const bool first = a->edge1 == e;
        const double p = first ? a->overlap.u.vx.parm1 : a->overlap.u.vx.parm2;
        const int contact = a->overlap.u.vx.contact;
        if (contact == VxClosedEdge && a->edge1 == a->edge2) return a->overlap.u.vx.vertexId;
        if (std::fabs(p - t) < 1e-9) return a->overlap.u.vx.vertexId;
    }
    return 0;
}

struct Tessellator {
    double h = 1;
    double chord = 1e-5; // largest distance of an edge from its chords
    // Parameters chosen for each whole-edge stretch, by contact id, in the
    // parameter of the edge that divided it.
    std::map<int32_t, std::vector<double>> stretches;

    // The points of an edge from parameter 0 to 1 of its curve (its last
    // point left out), with their tags; reversed by the caller.
    bool edgePoints(const BRepEdge *e, std::vector<EdgePoint> &pts) {
        kx_OBJ base = baseOf(e->face->surface);
        // A stretch shared with another edge over the whole edge.
        const BRepAdjacency *range = nullptr;
        for (int k = 0; k < e->adjacencies.count; ++k) {
            const BRepAdjacency *a = e->adjacencies.data[k];
            if (a->overlap.kind != kx_CvOvrlapRANGE) continue;
            const int c = a->edge1 == e ? 0 : 1;
            if (std::fabs(std::fabs(a->overlap.u.parmRange[c][1] - a->overlap.u.parmRange[c][0]) - 1) <
                1e-9) {
                range = a;
                break;
            }
        }
        std::vector<double> ts;
        std::vector<int> index;
        if (range && stretches.count(range->id)) {
            // Map the partner's division onto this edge.
            const std::vector<double> &g = stretches[range->id];
            const int c = range->edge1 == e ? 0 : 1;
            const double s0 = range->overlap.u.parmRange[c][0], s1 = range->overlap.u.parmRange[c][1];
            const double h0 = range->overlap.u.parmRange[1 - c][0], h1 = range->overlap.u.parmRange[1 - c][1];
            const bool same = range->overlap.sameDirection != 0;
            for (size_t i = 0; i < g.size(); ++i) {
                const double f = same ? (g[i] - h0) / (h1 - h0) : (h1 - g[i]) / (h1 - h0);
                ts.push_back(s0 + (s1 - s0) * f);
                index.push_back(int(i));
            }
            // Ascending in this edge's parameter.
            if (ts.size() > 1 && ts.front() > ts.back()) {
                std::reverse(ts.begin(), ts.end());
                std::reverse(index.begin(), index.end());
            }
        } else {
            // Divide by the 3-D length of the edge.
            double len = 0, prev[3] = {0, 0, 0};
            for (int k = 0; k <= 32; ++k) {
                double uv[2], p[3];
                if (!edgeUV(e, k / 32.0, uv) || !kx_SurfPoint(base, uv, p)) return false;
                if (k)
                    len +=
                        std::sqrt((p[0] - prev[0]) * (p[0] - prev[0]) + (p[1] - prev[1]) * (p[1] - prev[1]) +
                                  (p[2] - prev[2]) * (p[2] - prev[2]));
                std::copy(p, p + 3, prev);
            }
            const int n = std::max(1, int(std::lround(len / h)));
            for (int i = 0; i <= n; ++i)
                ts.push_back(double(i) / n);
            // Midpoints go in where the edge strays from its chord.
            auto pointAt = [&](double t, double p[3]) {
                double uv[2];
                return edgeUV(e, t, uv) && kx_SurfPoint(base, uv, p);
            };
            for (bool inserted = true; inserted && ts.size() < 4096;) {
                inserted = false;
                std::vector<double> next{ts.front()};
                for (size_t i = 0; i + 1 < ts.size(); ++i) {
                    const double tm = 0.5 * (ts[i] + ts[i + 1]);
                    double a[3], b[3], m[3];
                    if (!pointAt(ts[i], a) || !pointAt(ts[i + 1], b) || !pointAt(tm, m)) return false;
                    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                    const double w[3] = {m[0] - a[0], m[1] - a[1], m[2] - a[2]};
                    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                    const double s = dd > 0 ? (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd : 0.0;
                    const double off[3] = {w[0] - s * d[0], w[1] - s * d[1], w[2] - s * d[2]};
                    if (off[0] * off[0] + off[1] * off[1] + off[2] * off[2] > chord * chord) {
                        next.push_back(tm);
                        inserted = true;
                    }
                    next.push_back(ts[i + 1]);
                }
                ts.swap(next);
            }
            for (size_t i = 0; i < ts.size(); ++i)
                index.push_back(int(i));
            if (range) stretches[range->id] = ts;
        }
        const int32_t v0 = vertexAt(e, 0.0), v1 = vertexAt(e, 1.0);
        for (size_t i = 0; i < ts.size(); ++i) {
            EdgePoint p{};
            if (!edgeUV(e, ts[i], &p.u)) return false;
            double uv[2] = {p.u, p.v};
            if (!kx_SurfPoint(base, uv, p.xyz)) return false;
            if (i == 0 && v0)
                p.tag = vertexTag(v0);
            else if (i + 1 == ts.size() && v1)
                p.tag = vertexTag(v1);
            else if (range)
                p.tag = stretchTag(range->id, index[i]);
            pts.push_back(p);
        }
        return true;
    }
};

TrimSurfTriangulation *tessellate(kx_OBJ o, CompSurfData *d) {
    const BRep &b = d->brep;
    const int faces = kx_NFacesOfBRep(&b);
    int32_t ntri = 1;
    kx_GetObjectInt(o, 2, &ntri);
    const int mult = o->model ? std::max(kx_GetModelDivMult(o->model), 1) : 1;
    const int N = std::max(mult * mult * ntri, faces);
    Tessellator tess;
    {
        // Target edge length from the faces' total area.
        double area = 0, vol = 0;
        kx_BRepAreaAndVolume(&b, 8, &area, &vol);
        tess.h = area > 0 ? std::sqrt(area / N / 0.433) : 1.0;
        const double size = kx_GetObjectSize(o);
        tess.chord = size > 0 ? 0.00125 * size : 1e-5;
    }
    auto *out = kx_NewTrimSurfTriangulation();
    if (!out) return nullptr;
    std::map<int64_t, int> global; // tag → merged vertex number
    int nv = 0;
    int32_t orientObj = 0;
    kx_GetObjectOrient(o, &orientObj);
    for (BRepFace *f = b.firstFace; f; f = f->next) {
        // Boundary points loop by loop in loop order, each edge without its
        // last point (the next edge starts there).
        std::vector<std::vector<EdgePoint>> loops;
        for (BRepLoop *l = &f->outer; l; l = l->next) {
            std::vector<EdgePoint> lp;
            for (BRepEdge *e = l->firstEdge; e; e = e->next) {
                std::vector<EdgePoint> ep;
                if (!tess.edgePoints(e, ep)) {
                    kx_FreeTrimSurfTriangulation(&out);
                    return nullptr;
                }
                if (e->properties & kx_EDGE_REVERSED) std::reverse(ep.begin(), ep.end());
                if (ep.size() > 1)
                    lp.insert(lp.end(), ep.begin(), ep.end() - 1);
                else if (!ep.empty() && e->snake && kx_GetObjectClass(e->snake) != KX_CLASS_POINT)
                    lp.push_back(ep.front());
            }
            // A reversed face's loops run against the region: the
            // triangulator takes them counter-clockwise (holes clockwise).
            if (f->properties & 1) std::reverse(lp.begin() + (lp.empty() ? 0 : 1), lp.end());
            loops.push_back(std::move(lp));
        }
        kx::ScopedArray uv(kx_ARRAY_REAL);
        int M = 0;
        for (auto &l : loops)
            M += int(l.size()) + 1;
        kx_Redim(&uv, 2, 1, M, 1, 2);
        SDAI starts{0, nullptr};
        std::vector<const EdgePoint *> bpts;
        int r = 1;
        for (auto &l : loops) {
            kx_AppendToSDAI(&starts, r);
            for (size_t i = 0; i <= l.size(); ++i, ++r) {
                const EdgePoint &p = l[i % l.size()];
                kx::A2(&uv, r, 1) = p.u;
                kx::A2(&uv, r, 2) = p.v;
                if (i < l.size()) bpts.push_back(&p);
            }
        }
        // Triangles wanted: the face's share of N by its area.
        TrimSurfTriangulation *t = kx_NewTrimSurfTriangulation();
        kx_OBJ base = baseOf(f->surface);
        int32_t trimOrient = 0;
        if (kx_GetObjectType(f->surface) == KX_TYPE_TRIMSURF) kx_GetObjectInt(f->surface, 4, &trimOrient);
        const int flag = ((orientObj != 0) != ((f->properties & 1) != 0)) != (trimOrient != 0);
        const int e = std::max(1, N / faces);
        const bool ok = kx_TriangulatePlanarRegion(base, &uv, &starts, e, tess.h, flag, t) != 0;
        kx_RedimSDAI(&starts, 0);
        if (!ok) {
            kx_FreeTrimSurfTriangulation(&t);
            kx_FreeTrimSurfTriangulation(&out);
            return nullptr;
        }
        // Merge: tagged boundary vertices take the number already given.
        const int fv = t->vertices.count / 8;
        std::vector<int> number(size_t(fv) + 1, 0);
        for (int k = 1; k <= fv; ++k) {
            const EdgePoint *bp = k <= int(bpts.size()) ? bpts[size_t(k - 1)] : nullptr;
            if (bp && bp->tag) {
                auto it = global.find(bp->tag);
                if (it != global.end()) {
                    number[size_t(k)] = it->second;
                    continue;
                }
                global[bp->tag] = nv + 1;
            }
            number[size_t(k)] = ++nv;
            for (int c = 0; c < 8; ++c)
                kx_AppendToSDAF(&out->vertices, t->vertices.data[8 * (k - 1) + c]);
        }
        for (int i = 0; i < t->triangles.count; ++i)
            kx_AppendToSDAI(&out->triangles, number[size_t(t->triangles.data[i])]);
        kx_FreeTrimSurfTriangulation(&t);
    }
    return out;
}

} // namespace

namespace kxi {

void installCompSurfEvaluator() { evaluatorsOf(KX_TYPE_COMPSURF).chain = evalCompSurf; }

} // namespace kxi

extern "C" {

int kx_EvalCompSurf(kx_OBJ o, BRep **out) {
    if (out) *out = nullptr;
    if (!o || kx_IsSystemObject(o) || kx_GetObjectType(o) != KX_TYPE_COMPSURF || !kx_ForceValidTable(o))
        return 0;
    CompSurfData *d = dataOf(o);
    if (!d) return 0;
    if (out) *out = &d->brep;
    return 1;
}

TrimSurfTriangulation *kx_GetCompSurfTriangulation(kx_OBJ o) {
    BRep *b = nullptr;
    if (!kx_EvalCompSurf(o, &b)) return nullptr;
    CompSurfData *d = dataOf(o);
    if (!d->tri) d->tri = tessellate(o, d);
    return d->tri;
}

} // extern "C"

extern "C" {

int kx_ClearancePointCompSurf(kx_OBJ point, const double p[3], kx_OBJ cs, BRepClearance **records,
                              int *count) {
    BRep *b = nullptr;
    double at[3] = {0, 0, 0};
    if (p) std::copy(p, p + 3, at);
    if (point && !kx_EvalPoint(point, at)) return 0;
    if (!kx_EvalCompSurf(cs, &b)) return 0;
    return kx_ClearancePointBRep(at, b, records, count);
}

int kx_IntegralPropertiesOfCompSurf(kx_OBJ cs, int closed, double props[13]) {
    BRep *b = nullptr;
    if (!kx_EvalCompSurf(cs, &b)) return 0;
    return closed ? kx_IntegralPropertiesOfShell(b, props) : kx_IntegralPropertiesOfBRep(b, props);
}

int kx_IntegralPropertiesOfBRepSolid(kx_OBJ solid, double props[13]) {
    BRepSolid *s = nullptr;
    if (!kx_EvalBRepSolid(solid, &s)) return 0;
    return kx_IntegralPropertiesOfSolid(s, props);
}

int kx_ProjectPointOnCompSurf(kx_OBJ cs, const double p[3], BRepPointClass *record) {
    BRep *b = nullptr;
    if (!kx_EvalCompSurf(cs, &b)) return 0;
    return kx_ProjectPointOnBRep(b, p, record);
}

int kx_ClassifyPointWrtClosedCompSurf(kx_OBJ cs, const double p[3], int *cls) {
    BRep *b = nullptr;
    if (!kx_EvalCompSurf(cs, &b) || !kx_IsBRepClosed(b)) return 0;
    return kx_ClassifyPointWrtShell(b, p, cls) == 0 ? 1 : 0;
}

} // extern "C"
