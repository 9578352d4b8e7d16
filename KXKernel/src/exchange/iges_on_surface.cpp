// IGES reader, curves on surfaces: the host surface of a curve given in a
// surface's parameter space (found by walking up through the entities
// that use the curve), the map of a surface's own parameters onto the unit
// square of its object, the Curve on a Parametric Surface (142) and the
// Boundary (141) on their own, and the snakes of trimming loops: which of
// them are kept, in what order, and how neighbours are joined.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "exchange/iges_reader.h"
#include "kxkernel/analysis.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/kxbase.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"

namespace kxi {

namespace {

std::string nm(kx_OBJ o) { return kx_GetObjectName(o); }

bool isSurfaceType(int t) { return t == 114 || t == 118 || t == 120 || t == 122 || t == 128 || t == 140; }
// The curve entities a boundary or a curve on a surface may name (a point
// is not one).
bool isCurveType(int t) {
    return t == 100 || t == 102 || t == 104 || t == 106 || t == 110 || t == 112 || t == 126 || t == 130;
}

} // namespace

// The surface a curve lies on: for a curve given in a parameter space (use
// flag 5), the first surface met going up from its first parent through
// composite curves (102), boundaries (141, their surface), curves on
// surfaces (142, theirs) and bounded or trimmed surfaces (143, 144, their
// base); null without error for other curves. A sender that leaves its
// parameter-space curves unmarked (kind 2) has every curve look; one that
// finds no surface there is a model-space curve. While the curve of a curve
// on a surface is made, that surface is the host whatever the curve's flag.
int Reader::hostSurface(Entity &e, Entity **surf) {
    *surf = nullptr;
    if ((e.useFlag() == 5 || g_.senderKind() == 2) && !e.parents.empty()) {
        Entity *at = &ents_[size_t(e.parents[0])];
        for (int step = 0; at && step < 64; ++step) {
            if (isSurfaceType(at->type)) {
                *surf = at;
                break;
            }
            Entity *next = nullptr;
            long ptr = 0;
            switch (at->type) {
            case 102:
                next = at->parents.empty() ? nullptr : &ents_[size_t(at->parents[0])];
                break;
            case 141:
            case 142:
            case 143:
            case 144: {
                const size_t i = at->type == 142 || at->type == 143 ? 1 : at->type == 141 ? 2 : 0;
                if (integer(*at, i, &ptr)) entityAt(ptr, &next);
                break;
            }
            default:
                break;
            }
            if (next == at) break;
            at = next;
        }
    }
    if (!*surf && hostOverride_) *surf = hostOverride_;
    if (!*surf) return e.useFlag() == 5 ? KX_ERR_IGES_MISSING_PARAMETER_SURFACE : 0;
    if (const int r = translate(**surf)) return r;
    return 0;
}

// The object of a surface entity that snakes and magnets go on: its own,
// or the base of a bounded or trimmed surface.
int Reader::surfaceObject(Entity &surf, kx_OBJ *out) {
    *out = nullptr;
    Entity *s = &surf;
    for (int step = 0; step < 8 && (s->type == 143 || s->type == 144); ++step) {
        long ptr = 0;
        Entity *b = nullptr;
        if (!integer(*s, s->type == 143 ? 1 : 0, &ptr) || entityAt(ptr, &b) || b == s)
            return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
        s = b;
    }
    if (const int r = translate(*s)) return r;
    if (s->results.size() != 1 || kx_GetObjectClass(s->results[0]) != KX_CLASS_SURFACE)
        return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
    *out = s->results[0];
    return 0;
}

// Maps (u, v) in the surface entity's own parameters onto the unit square
// of its object, in place: a B-spline surface through its knot box, a
// surface of revolution by its angles and its generatrix's parameter, a
// tabulated cylinder with its two parameters exchanged, a ruled surface
// as it is, offset, bounded and trimmed surfaces through their base.
int Reader::uvMap(Entity &s, double *uv, int depth) {
    if (depth > 8) return KX_ERR_NOT_IMPLEMENTED;
    long ptr = 0;
    Entity *b = nullptr;
    switch (s.type) {
    case 114:
    case 128:
        uv[0] = (uv[0] - s.box[0]) / (s.box[1] - s.box[0]);
        uv[1] = (uv[1] - s.box[2]) / (s.box[3] - s.box[2]);
        return 0;
    case 118:
        return 0;
    case 122:
        // The file's u runs along the directrix and v along the generator;
        // the translation surface made of them lists the generator first,
        // so its u is the file's v.
        std::swap(uv[0], uv[1]);
        return 0;
    case 120: {
        double sa = 0, ta = 0;
        if (!real(s, 2, &sa) || !real(s, 3, &ta) || ta == sa) return KX_ERR_IGES_BAD_REAL;
        if (!integer(s, 1, &ptr) || entityAt(ptr, &b)) return KX_ERR_IGES_REVOLUTION_120_BAD_GENERATRIX;
        uv[1] = (uv[1] - sa) / (ta - sa);
        // The generatrix's own parameter to 0..1.
        if (b->type == 110) return 0;
        if (b->type == 126) {
            long K = 0, M = 0;
            double k0 = 0, k1 = 0;
            if (!integer(*b, 0, &K) || !integer(*b, 1, &M) || K < 0 || M < 0 ||
                size_t(K + M + 2) + 6 > b->params.size() || !real(*b, 6, &k0) ||
                !real(*b, size_t(6 + K + M + 1), &k1) || k1 == k0)
                return KX_ERR_IGES_BAD_REAL;
            uv[0] = (uv[0] - k0) / (k1 - k0);
            return 0;
        }
        if (b->type == 100) {
            double v[7];
            for (int i = 0; i < 7; ++i)
                if (!real(*b, size_t(i), &v[i])) return KX_ERR_IGES_BAD_REAL;
            const double a0 = std::atan2(v[4] - v[2], v[3] - v[1]);
            double sweep = std::atan2(v[6] - v[2], v[5] - v[1]) - a0;
            while (sweep <= 0)
                sweep += 2 * M_PI;
            uv[0] = (uv[0] - a0) / sweep;
            return 0;
        }
        return KX_ERR_NOT_IMPLEMENTED;
    }
    case 140:
    case 143:
    case 144: {
        const size_t i = s.type == 140 ? 4 : s.type == 143 ? 1 : 0;
        if (!integer(s, i, &ptr) || entityAt(ptr, &b) || b == &s)
            return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
        return uvMap(*b, uv, depth + 1);
    }
    default:
        return KX_ERR_NOT_IMPLEMENTED;
    }
}

// The snakes of a curve entity given in the parameter space of surf: its
// NURB pieces with their control points mapped onto the surface's unit
// square (the maps are affine, so the snakes are exact).
int Reader::paramSnakes(Entity &c, Entity &surf, std::vector<kx_OBJ> &out) {
    kx_OBJ host = nullptr;
    if (const int r = surfaceObject(surf, &host)) return r;
    std::vector<Piece> pieces;
    if (const int r = nurbPieces(c, false, pieces, 0)) return r;
    int err = 0;
    auto map = [&](const double *q, double *uv) {
        uv[0] = q[0], uv[1] = q[1];
        if (const int r = uvMap(surf, uv)) err = r;
    };
    for (const Piece &pc : pieces) {
        if (const int r = pieceSnake(pc, host, map, out, true)) return r;
        if (err) return err;
    }
    return 0;
}

// A model-space curve projected onto a surface along its normals.
int Reader::projectOnto(kx_OBJ curve, kx_OBJ surface, kx_OBJ *out) {
    int32_t div[4] = {8, 4, 8, 4};
    int count = 0;
    kx_GetObjectDivisions(curve, div, &count);
    if (div[0] < 1 || div[1] < 1) div[0] = 8, div[1] = 4;
    const int layer = opt_ ? opt_->layers[1] : 0;
    return create("ProjSnake " + name("Pk") + " 1 1 " + std::to_string(div[0]) + "x" +
                      std::to_string(div[1]) + " L:" + std::to_string(layer) + " / * " + nm(curve) + " " +
                      nm(surface) + " " + nm(surface) + " ;",
                  out);
}

// Curve on a Parametric Surface (142): the curve its preference chooses,
// as snakes on the surface.
int Reader::curveOnSurface(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_CURVE_ON_SURFACE_142_FORM, e.sequence, e.type);
    long crtn = 0, sptr = 0, bptr = 0, cptr = 0, pref = 0;
    if (!integer(e, 0, &crtn) || !integer(e, 1, &sptr) || !integer(e, 2, &bptr) || !integer(e, 3, &cptr) ||
        !integer(e, 4, &pref))
        return KX_ERR_IGES_BAD_INTEGER;
    if (crtn < 0 || crtn > 3)
        report(IGESMSG_ENTITY, KX_ERR_IGES_CURVE_ON_SURFACE_142_CREATION_FLAG, e.sequence, e.type);
    if (pref < 0 || pref > 3) return KX_ERR_IGES_CURVE_ON_SURFACE_142_PREFERENCE;
    Entity *s = nullptr, *b = nullptr, *c = nullptr;
    if (entityAt(sptr, &s) || !isSurfaceType(s->type)) return KX_ERR_IGES_CURVE_ON_SURFACE_142_BAD_SURFACE;
    if (bptr && (entityAt(bptr, &b) || b == &e || !isCurveType(b->type)))
        return KX_ERR_IGES_CURVE_ON_SURFACE_142_BAD_PARAMETRIC_CURVE;
    if (cptr && (entityAt(cptr, &c) || c == &e || !isCurveType(c->type)))
        return KX_ERR_IGES_CURVE_ON_SURFACE_142_BAD_MODEL_CURVE;
    kx_OBJ surface = nullptr;
    if (const int r = surfaceObject(*s, &surface)) return r;
    const bool takeB = pref == 2 || ((pref == 0 || pref == 3) && b) || (pref == 1 && !c);
    Entity *chosen = takeB ? b : c, *other = takeB ? c : b;
    if (!chosen) return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
    if (other) other->unused = true;
    if (takeB) {
        // The parameter-space curve lies on this surface whatever its use
        // flag says.
        Entity *keep = hostOverride_;
        hostOverride_ = s;
        const int r = translate(*chosen);
        hostOverride_ = keep;
        if (r) return r;
    } else if (const int r = translate(*chosen)) {
        return r;
    }
    if (pref == 1 && !takeB) {
        e.results = chosen->results;
        return 0;
    }
    for (kx_OBJ o : chosen->results) {
        if (kx_GetObjectSubClass(o) == 'n') {
            e.results.push_back(o);
            continue;
        }
        kx_OBJ p = nullptr;
        if (const int r = projectOnto(o, surface, &p)) return r;
        e.results.push_back(p);
    }
    return 0;
}

// Boundary (141) on its own: the snakes of its curves on its surface.
int Reader::boundary(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_BOUNDARY_141_FORM, e.sequence, e.type);
    long type = 0, pref = 0, sptr = 0, n = 0;
    if (!integer(e, 0, &type) || !integer(e, 1, &pref) || !integer(e, 2, &sptr) || !integer(e, 3, &n))
        return KX_ERR_IGES_BAD_INTEGER;
    if (type < 0 || type > 1) return KX_ERR_IGES_BOUNDARY_141_TYPE;
    if (pref < 0 || pref > 3) report(IGESMSG_ENTITY, KX_ERR_IGES_BOUNDARY_141_PREFERENCE, e.sequence, e.type);
    Entity *s = nullptr;
    if (entityAt(sptr, &s) || !(isSurfaceType(s->type) || (s->type == 108 && type == 0)))
        return KX_ERR_IGES_BOUNDARY_141_BAD_SURFACE;
    if (n < 0 || size_t(n) > e.params.size()) return KX_ERR_IGES_UNEXPECTED_END;
    std::vector<Entity *> space;
    std::vector<std::pair<Entity *, long>> uv;
    size_t at = 4;
    for (long i = 0; i < n; ++i) {
        long cp = 0, sense = 1, k = 0;
        if (!integer(e, at, &cp) || !integer(e, at + 1, &sense) || !integer(e, at + 2, &k))
            return KX_ERR_IGES_BAD_INTEGER;
        if (k < 0 || size_t(k) > e.params.size()) return KX_ERR_IGES_UNEXPECTED_END;
        Entity *c = nullptr;
        if (entityAt(cp, &c) || c == &e || (type == 0 && !isCurveType(c->type)))
            return KX_ERR_IGES_BOUNDARY_141_BAD_MODEL_CURVE;
        if (sense != 1 && sense != 2)
            report(IGESMSG_ENTITY, KX_ERR_IGES_BOUNDARY_141_SENSE, e.sequence, e.type);
        space.push_back(c);
        for (long q = 0; q < k; ++q) {
            long pp = 0;
            Entity *pc = nullptr;
            if (!integer(e, at + 3 + size_t(q), &pp)) return KX_ERR_IGES_BAD_INTEGER;
            if (entityAt(pp, &pc) || pc == &e || (type == 1 && !isCurveType(pc->type)))
                return KX_ERR_IGES_BOUNDARY_141_BAD_PARAMETRIC_CURVE;
            uv.push_back({pc, sense});
        }
        at += size_t(3 + k);
    }
    if (type == 1) {
        // Each parameter-space curve is made by its own type on the
        // surface (a line a line snake, an arc an arc snake, a B-spline a
        // NURB snake), the surface being made first so that its own curves
        // are never taken for curves on it.
        kx_OBJ surface = nullptr;
        if (const int r = surfaceObject(*s, &surface)) return r;
        for (auto &cs : uv) {
            Entity &c = *cs.first;
            c.hasParent = true;
            if (!c.translated) {
                Entity *keep = hostOverride_;
                hostOverride_ = s;
                const int r = translate(c);
                hostOverride_ = keep;
                if (r) return r;
            } else if (c.result) {
                return c.result;
            }
            bool onSurface = !c.results.empty();
            for (kx_OBJ o : c.results)
                if (kx_GetObjectSubClass(o) != 'n') onSurface = false;
            if (onSurface) {
                e.results.insert(e.results.end(), c.results.begin(), c.results.end());
            } else if (const int r = paramSnakes(c, *s, e.results)) {
                // A curve already made in space on its own: its parameter-space
                // form is laid on the surface.
                return r;
            }
        }
        return 0;
    }
    if (s->type == 108) {
        kx_OBJ patch = nullptr;
        if (const int r = planeTrims(*s, space, &patch, e.results)) return r;
        if (opt_) kx_SetObjectLayer(patch, opt_->layers[1]);
        return 0;
    }
    kx_OBJ surface = nullptr;
    if (const int r = surfaceObject(*s, &surface)) return r;
    for (Entity *c : space) {
        if (const int r = translate(*c)) return r;
        for (kx_OBJ o : c->results) {
            kx_OBJ p = nullptr;
            if (const int r = projectOnto(o, surface, &p)) return r;
            e.results.push_back(p);
        }
    }
    return 0;
}

// The four edges of a surface as snakes, in the order 1 to 4.
int Reader::edgeSnakes(kx_OBJ surface, std::vector<kx_OBJ> &out) {
    int32_t div[4] = {8, 4, 8, 4};
    int count = 0;
    kx_GetObjectDivisions(surface, div, &count);
    const int layer = opt_ ? opt_->layers[1] : 0;
    for (int k = 1; k <= 4; ++k) {
        const int32_t *d = (k % 2) ? div + 2 : div;
        kx_OBJ s = nullptr;
        if (const int r = create("EdgeSnake " + name("Es") + " 1 1 " + std::to_string(d[0]) + "x" +
                                     std::to_string(d[1]) + " L:" + std::to_string(layer) + " / * " +
                                     std::to_string(k) + " " + nm(surface) + " ;",
                                 &s))
            return r;
        out.push_back(s);
    }
    return 0;
}

// Whether a snake stays in a loop of several pieces: any piece that moves
// in (u, v) stays, one of no length in space too (it runs along a collapsed
// side, a pole, and is needed to close the loop in the parameters); only a
// piece that closes on itself in (u, v) is left out.
int Reader::usefulTrimSnake(kx_OBJ s, bool *keep) {
    *keep = true;
    if (kx_GetObjectError(s)) return 0;
    // A piece whose length cannot be measured is in error.
    double len = 0;
    const int result = kx_ArcDistance(s, 64, 0.0, 1.0, 0, &len) ? 0 : KX_ERR_SUPPORT_IN_ERROR;
    kx_OBJ host = nullptr;
    double a[2], b[2];
    if (!kx_SnakePt(s, 0.0, &host, a) || !kx_SnakePt(s, 1.0, &host, b)) {
        const int err = kx_GetObjectError(s);
        return err ? err : KX_ERR_SUPPORT_IN_ERROR;
    }
    const double du = std::fabs(a[0] - b[0]), dv = std::fabs(a[1] - b[1]);
    *keep = du * du + dv * dv > 1e-10;
    return result;
}

// The snakes of a list that stay (all of them when none would).
int Reader::filterTrimSnakes(std::vector<kx_OBJ> &snakes) {
    if (snakes.size() < 2) return 0;
    std::vector<kx_OBJ> kept;
    for (kx_OBJ s : snakes) {
        bool keep = true;
        if (const int r = usefulTrimSnake(s, &keep)) return r;
        if (keep) kept.push_back(s);
    }
    if (!kept.empty()) snakes = std::move(kept);
    return 0;
}

// Puts the pieces of a loop in joining order: when the first piece's end
// meets neither end of the second, the pieces after the first run the
// other way round the loop.
int Reader::fixLoopOrder(std::vector<kx_OBJ> &s, double tol) {
    if (s.size() < 3) return 0;
    double e0[3], a[3], b[3];
    if (!kx_CurvePt(s[0], 1.0, e0) || !kx_CurvePt(s[1], 0.0, a) || !kx_CurvePt(s[1], 1.0, b))
        return KX_ERR_SUPPORT_IN_ERROR;
    auto d = [](const double *p, const double *q) {
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                         (p[2] - q[2]) * (p[2] - q[2]));
    };
    if (d(e0, a) <= tol || d(e0, b) <= tol) return 0;
    std::reverse(s.begin() + 1, s.end());
    return 0;
}

// Joins snakes that follow one another on a surface: where one's end and
// the next one's start lie apart, the two are cut where they cross (a ring
// on each); where they meet in space but not in (u, v), a line snake fills
// the gap between them.
int Reader::chainSnakes(bool closed, const std::vector<kx_OBJ> &in, std::vector<kx_OBJ> &out) {
    const size_t n = in.size();
    out.clear();
    if (n == 0) return 0;
    const int layer = opt_ ? opt_->layers[1] : 0;
    const std::string L = " L:" + std::to_string(layer);
    std::vector<kx_OBJ> startRing(n, nullptr), endRing(n, nullptr), fill(n, nullptr);
    const size_t joints = closed ? n : n - 1;
    for (size_t i = 0; i < joints; ++i) {
        const size_t j = (i + 1) % n;
        if (j == i) break;
        double pe[3], ps[3];
        if (!kx_CurvePt(in[i], 1.0, pe) || !kx_CurvePt(in[j], 0.0, ps)) continue;
        const double gap = std::sqrt((pe[0] - ps[0]) * (pe[0] - ps[0]) + (pe[1] - ps[1]) * (pe[1] - ps[1]) +
                                     (pe[2] - ps[2]) * (pe[2] - ps[2]));
        if (gap > g_.minResolution) {
            kx_OBJ ra = nullptr, rb = nullptr;
            struct Trying {
                bool &flag;
                explicit Trying(bool &f) : flag(f) { flag = true; }
                ~Trying() { flag = false; }
            } trying(trying_);
            if (create("IntRing2 " + name("Ir") + " 1 1" + L + " / " + nm(in[i]) + " " + nm(in[j]) + " ;",
                       &ra) == 0 &&
                ra) {
                if (kx_ForceValidTable(ra) && !kx_GetObjectError(ra)) {
                    if (create("IntRing2 " + name("Ir") + " 1 1" + L + " / " + nm(in[j]) + " " + nm(in[i]) +
                                   " ;",
                               &rb) == 0 &&
                        rb && kx_ForceValidTable(rb) && !kx_GetObjectError(rb)) {
                        endRing[i] = ra;
                        startRing[j] = rb;
                        continue;
                    }
                    if (rb) kx_ObjectDestroy(rb);
                }
                kx_ObjectDestroy(ra);
            }
        }
        kx_OBJ host = nullptr;
        double a[2], b[2];
        if (!kx_SnakePt(in[i], 1.0, &host, a) || !kx_SnakePt(in[j], 0.0, &host, b) || !host) continue;
        if (std::hypot(a[0] - b[0], a[1] - b[1]) <= kx_UVDIST_TOL) continue;
        kx_OBJ ma = nullptr, mb = nullptr, f = nullptr;
        if (const int r = magnet(host, a, &ma)) return r;
        if (const int r = magnet(host, b, &mb)) return r;
        if (const int r =
                create("LineSnake " + name("Fill") + " 1 1 8x4 / * " + nm(ma) + " " + nm(mb) + " ;", &f))
            return r;
        fill[i] = f;
    }
    for (size_t i = 0; i < n; ++i) {
        kx_OBJ s = in[i];
        if (startRing[i] || endRing[i]) {
            kx_OBJ a = startRing[i], b = endRing[i];
            if (!a && create("AbsRing " + name("Arn") + " 1 1" + L + " / " + nm(s) + " 0.000000 ;", &a))
                a = nullptr;
            if (!b && create("AbsRing " + name("Arn") + " 1 1" + L + " / " + nm(s) + " 1.000000 ;", &b))
                b = nullptr;
            kx_OBJ sub = nullptr;
            if (a && b &&
                create("SubSnake " + name("Ss") + " 1 1 8x4" + L + " / * " + nm(a) + " " + nm(b) + " ;",
                       &sub) == 0 &&
                sub)
                s = sub;
        }
        out.push_back(s);
        if (fill[i]) out.push_back(fill[i]);
    }
    return 0;
}

} // namespace kxi
