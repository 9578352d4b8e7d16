// Object state streams. An object's state (the record head, its supports
// and reals, the visible fields with the table chain, the defining data of
// Real and Formula objects, the position and hosts of points and the axes
// of frames, the computed state of graphs, curves, snakes, B-spline curves,
// surfaces, DevSurfs and solids, and its attribute values) travels field by
// field, little-endian with explicit sizes. What the evaluators of the
// families above keep of their own (arc data, poly chains, procedure
// drivers, trimmed boundaries and triangulations, mesh records and mesh
// locations) travels through the stream operation each installs for its
// types (composite surfaces and B-rep solids stream their B-reps). An object
// whose computed state travels whole comes back valid, without being
// evaluated; the others (list selectors) come back unevaluated and are
// evaluated again on demand.
#include "core/object_stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/class_records.h"
#include "core/table_budget.h"
#include "core/evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/attributes.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/hashtable.h"
#include "kxkernel/object.h"

namespace kxi {

namespace {

// Flags that travel: the undo marks and the R-tree and walk state do not.
constexpr uint32_t kStreamFlags = 0xF0007F7Fu & ~uint32_t(KXOF_IN_RTREE | KXOF_IN_MODEL | KXOF_VALID);

bool isRealRecord(int rec) { return rec == 1 || rec == 2; }

// Records whose stream carries everything their evaluation builds: their
// objects travel with the valid flag and come back evaluated. The records
// whose evaluators keep state of their own are whole when the type's
// evaluator streams that state.
bool wholeRecord(kx_OBJ o) {
    const int rec = opsIndexOf(o);
    switch (rec) {
    case KX_OPS_ARC:
    case KX_OPS_POLY_CURVE:
    case KX_OPS_PROC_CURVE:
    case KX_OPS_POLY_SNAKE:
    case KX_OPS_PROC_SNAKE:
    case KX_OPS_TRIMSURF:
    case KX_OPS_COMPSURF:
    case KX_OPS_BREPSOLID:
    case KX_OPS_TRIMESH:
    case KX_OPS_MESH_SNAKE:
        return evaluatorsOf(o->type).stream != nullptr;
    case KX_OPS_REAL:
        // A Variable's value is its whole state; the list selectors pick
        // their item again.
        return o->type == KX_TYPE_VARIABLE;
    case KX_OPS_TABLE_CHAIN:
        // WireFrames, planes and contours compute their chain and box alone;
        // an LSObject resolves its stand-in again.
        return o->type != KX_TYPE_LSOBJECT;
    case KX_OPS_FORMULA:
    case KX_OPS_MESH_MAGNET:
    case KX_OPS_MESH_RING:
    case KX_OPS_GRAPH:
    case KX_OPS_FRAME:
    case KX_OPS_POINT:
    case KX_OPS_BEAD:
    case KX_OPS_MAGNET:
    case KX_OPS_RING:
    case KX_OPS_SEED:
    case KX_OPS_CURVE:
    case KX_OPS_SNAKE:
    case KX_OPS_SURFACE:
    case KX_OPS_SOLID:
    case KX_OPS_BSPLINE_CURVE:
    case KX_OPS_DEVSURF:
        return true;
    default:
        return false;
    }
}

} // namespace

bool StreamIO::u32(uint32_t &v) {
    uint8_t b[4];
    if (!reading())
        for (int i = 0; i < 4; ++i)
            b[i] = uint8_t(v >> (8 * i));
    if (!raw(b, 4)) return false;
    if (reading()) v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool StreamIO::i32(int32_t &v) {
    uint32_t u = uint32_t(v);
    if (!u32(u)) return false;
    v = int32_t(u);
    return true;
}

bool StreamIO::u8(uint8_t &v) { return raw(&v, 1); }

bool StreamIO::f64(double &v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    uint8_t b[8];
    if (!reading())
        for (int i = 0; i < 8; ++i)
            b[i] = uint8_t(u >> (8 * i));
    if (!raw(b, 8)) return false;
    if (reading()) {
        u = 0;
        for (int i = 0; i < 8; ++i)
            u |= uint64_t(b[i]) << (8 * i);
        std::memcpy(&v, &u, 8);
    }
    return true;
}

bool StreamIO::text(std::string &s, bool &isNull) {
    int32_t n = isNull ? 0 : int32_t(s.size() + 1);
    if (!i32(n)) return false;
    if (!reading()) return isNull || (raw(s.data(), int(s.size())) && raw(const_cast<char *>(""), 1));
    if (n < 0 || n > (1 << 28) || !fits(n)) return false;
    isNull = n == 0;
    s.assign(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0 && !raw(s.data(), n)) return false;
    if (n > 0) s.resize(std::strlen(s.c_str()));
    return true;
}

bool StreamIO::objRef(kx_OBJ &o) {
    std::string name;
    bool isNull = o == nullptr;
    if (!reading() && o) name = kx_IsSystemObject(o) ? kx_SystemObjectName(o) : o->name;
    if (!text(name, isNull)) return false;
    if (reading()) o = isNull ? nullptr : kx_GetObjectFromName(model, name.c_str());
    return true;
}

bool streamDoubles(StreamIO &io, double *v, int n) {
    for (int i = 0; i < n; ++i)
        if (!io.f64(v[i])) return false;
    return true;
}

bool streamCount(StreamIO &io, int32_t &n, int64_t itemBytes) {
    if (!io.i32(n) || n < 0) return false;
    return !io.reading() || io.fits(int64_t(n) * itemBytes);
}

bool streamSDAI(StreamIO &io, SDAI &a) {
    int32_t n = a.count;
    if (!streamCount(io, n, 4)) return false;
    if (io.reading() && kx_RedimSDAI(&a, n) != 0 && n > 0) return false;
    for (int i = 0; i < n; ++i)
        if (!io.i32(a.data[i])) return false;
    return true;
}

bool streamSDAF(StreamIO &io, SDAF &a) {
    int32_t n = a.count;
    if (!streamCount(io, n, 8)) return false;
    if (io.reading() && kx_RedimSDAF(&a, n) != 0 && n > 0) return false;
    for (int i = 0; i < n; ++i)
        if (!io.f64(a.data[i])) return false;
    return true;
}

bool streamHandles(StreamIO &io, SDAH &a) {
    int32_t n = a.count;
    if (!streamCount(io, n, 4)) return false;
    if (io.reading()) {
        if (kx_RedimSDAH(&a, n) != 0 && n > 0) return false;
        for (int i = 0; i < n; ++i)
            a.data[i] = nullptr;
    }
    for (int i = 0; i < n; ++i)
        if (!io.objRef(a.data[i])) return false;
    return true;
}

bool streamHandles(StreamIO &io, std::vector<kx_OBJ> &a) {
    int32_t n = int32_t(a.size());
    if (!streamCount(io, n, 4)) return false;
    if (io.reading()) a.assign(size_t(n), nullptr);
    for (kx_OBJ &h : a)
        if (!io.objRef(h)) return false;
    return true;
}

bool streamInts(StreamIO &io, std::vector<int> &a) {
    int32_t n = int32_t(a.size());
    if (!streamCount(io, n, 4)) return false;
    if (io.reading()) a.assign(size_t(n), 0);
    for (int &v : a)
        if (!io.i32(v)) return false;
    return true;
}

bool streamReals(StreamIO &io, std::vector<double> &a) {
    int32_t n = int32_t(a.size());
    if (!streamCount(io, n, 8)) return false;
    if (io.reading()) a.assign(size_t(n), 0.0);
    for (double &v : a)
        if (!io.f64(v)) return false;
    return true;
}

// A kernel array: kind, dimensions, each dimension's bounds, then the
// elements (8 bytes for real kinds, else 4). Reading sizes the array as
// kx_Redim does.
bool streamArray(StreamIO &io, s_Array &a) {
    int32_t kind = a.kind, n = a.nDim;
    if (!io.i32(kind) || !io.i32(n) || n < 0 || n > 4) return false;
    int32_t lo[4] = {0, 0, 0, 0}, hi[4] = {0, 0, 0, 0};
    int64_t count = n ? 1 : 0;
    for (int d = 0; d < n; ++d) {
        if (!io.reading()) lo[d] = a.lower[d], hi[d] = a.upper[d];
        if (!io.i32(lo[d]) || !io.i32(hi[d]) || hi[d] < lo[d] - 1) return false;
        count *= int64_t(hi[d]) - lo[d] + 1;
    }
    const int size = (kind == kx_ARRAY_REAL || kind == kx_ARRAY_DOUBLE) ? 8 : 4;
    if (count > (int64_t(1) << 28)) return false;
    if (io.reading()) {
        if (kind < 0 || kind > kx_ARRAY_INT2 || !io.fits(count * size)) return false;
        kx_Redim(&a, 0);
        a.kind = kind;
        int rc = 0;
        switch (n) {
        case 1:
            rc = kx_Redim(&a, 1, lo[0], hi[0]);
            break;
        case 2:
            rc = kx_Redim(&a, 2, lo[0], hi[0], lo[1], hi[1]);
            break;
        case 3:
            rc = kx_Redim(&a, 3, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
            break;
        case 4:
            rc = kx_Redim(&a, 4, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], lo[3], hi[3]);
            break;
        default:
            break;
        }
        if (rc != 0) return false;
    }
    if (size == 8) {
        double *v = static_cast<double *>(a.data);
        for (int64_t i = 0; i < count; ++i)
            if (!io.f64(v[i])) return false;
    } else {
        int32_t *v = static_cast<int32_t *>(a.data);
        for (int64_t i = 0; i < count; ++i)
            if (!io.i32(v[i])) return false;
    }
    return true;
}

namespace {

bool streamCString(StreamIO &io, char *&p) {
    std::string s = p ? p : "";
    bool isNull = p == nullptr;
    if (!io.text(s, isNull)) return false;
    if (io.reading()) {
        std::free(p);
        p = isNull ? nullptr : dupString(s.c_str());
    }
    return true;
}

// The remark or error details of an object (a field of its side block): a
// read text makes the block, a missing block is written as no text.
bool streamSideText(StreamIO &io, kx_OBJ o, char *KXObjSide::*field) {
    if (o->side) return streamCString(io, o->side->*field);
    char *p = nullptr;
    if (!streamCString(io, p)) return false;
    if (!p) return true;
    KXObjSide *side = sideFor(o);
    if (!side) {
        std::free(p);
        return false;
    }
    side->*field = p;
    return true;
}

bool streamBase(StreamIO &io, kx_OBJ o) {
    const bool whole = wholeRecord(o);
    uint32_t flags = o->flags & (kStreamFlags | (whole ? uint32_t(KXOF_VALID) : 0u));
    if (!io.u32(flags)) return false;
    if (io.reading()) o->flags = flags & (kStreamFlags | (whole ? uint32_t(KXOF_VALID) : 0u));
    if (!io.raw(o->name, kx_OBJNAME_SIZE)) return false;
    o->name[kx_OBJNAME_LEN] = '\0';
    if (!io.u8(o->layer) || !streamSideText(io, o, &KXObjSide::remark)) return false;

    int32_t n = o->ints.count;
    if (!io.i32(n) || n < 0 || n > (1 << 26) || (io.reading() && !io.fits(4 * int64_t(n)))) return false;
    if (io.reading() && kx_RedimSDAI(&o->ints, n) != 0) return false;
    for (int i = 0; i < n; ++i)
        if (!io.i32(o->ints.data[i])) return false;

    n = o->sups.reals + o->sups.supports;
    if (!io.i32(n) || n < 0 || n > (1 << 26)) return false;
    if (io.reading()) {
        kx_FreeSDARS(&o->sups);
        for (int i = 0; i < n; ++i) {
            uint8_t kind = 0;
            // Only a support, a Real standing for a number and a literal
            // exist; any other kind is a damaged stream.
            if (!io.u8(kind) ||
                (kind != KXRS_SUPPORT && kind != KXRS_REAL_SUPPORT && kind != KXRS_LITERAL))
                return false;
            s_RealSupItem *items = nullptr;
            if (kind & 1) {
                kx_OBJ s = nullptr;
                if (!io.objRef(s)) return false;
                items = kx_AppendSuppToSDARS(&o->sups, s);
            } else {
                double v = 0;
                if (!io.f64(v)) return false;
                items = kx_AppendRealToSDARS(&o->sups, v);
            }
            if (!items) return false;
            // The kind read counts, whatever the append derived from the
            // handle's class.
            s_RealSupItem &it = o->sups.items[i];
            if (it.kind == KXRS_REAL_SUPPORT) o->sups.realSupports--;
            if (kind == KXRS_REAL_SUPPORT) o->sups.realSupports++;
            it.kind = kind;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            s_RealSupItem &it = o->sups.items[i];
            uint8_t kind = it.kind;
            if (!io.u8(kind)) return false;
            if (kind & 1) {
                if (!io.objRef(it.value.obj)) return false;
            } else if (!io.f64(it.value.real)) {
                return false;
            }
        }
    }

    n = objStrs(o).count;
    if (!io.i32(n) || n < 0 || n > (1 << 26)) return false;
    if (io.reading() && o->side) kx_RedimSDAS(&o->side->strs, 0);
    for (int i = 0; i < n; ++i) {
        const SDAS &strs = objStrs(o);
        std::string s = io.reading() ? std::string() : (strs.data[i] ? strs.data[i] : "");
        bool isNull = !io.reading() && !strs.data[i];
        if (!io.text(s, isNull)) return false;
        if (io.reading()) {
            KXObjSide *side = sideFor(o);
            if (!side || kx_AppendToSDAS(&side->strs, s.c_str()) != 0) return false;
        }
    }

    // Dependents travel for completeness; a read object lets its dependents
    // register themselves instead.
    n = o->deps.count;
    if (!io.i32(n) || n < 0 || n > (1 << 26)) return false;
    for (int i = 0; i < n; ++i) {
        kx_OBJ d = io.reading() ? nullptr : o->deps.data[i];
        if (!io.objRef(d)) return false;
    }

    if (!io.i32(o->error) || !streamSideText(io, o, &KXObjSide::errDetails) || !io.i32(o->id)) return false;

    int32_t *sizes = objListSizes(o);
    n = (sizes && o->type >= 0) ? kx_NVLLists(o->type) : 0;
    if (!io.i32(n) || n < 0 || n > 64 || (io.reading() && !io.fits(4 * int64_t(n)))) return false;
    if (io.reading()) {
        sizes = n ? static_cast<int32_t *>(std::calloc(size_t(n), sizeof(int32_t))) : nullptr;
        if (n && !sizes) return false;
        if (!setObjListSizes(o, sizes)) return false;
    }
    for (int i = 0; i < n; ++i)
        if (!io.i32(sizes[i])) return false;
    return true;
}

// The table chain: node count, then per node its points, columns and
// lines, the point block (points x columns doubles), the line table (first
// point and colour a line), the reference object and the level. Reading
// appends the nodes to an empty chain.
bool streamChain(StreamIO &io, kx_OBJ o) {
    int32_t n = 0;
    for (const TableChain *c = o->chain; c && !io.reading(); c = c->next)
        ++n;
    if (!io.i32(n) || n < 0 || n > (1 << 24)) return false;
    if (io.reading() && o->chain) {
        kx_FreeTableChain(o->chain);
        o->chain = nullptr;
    }
    TableChain *c = io.reading() ? nullptr : o->chain;
    for (int k = 0; k < n; ++k) {
        int32_t rows = c ? c->rows : 0, columns = c ? c->columns : 0, lines = c ? c->lines : 0;
        if (!io.i32(rows) || !io.i32(columns) || !io.i32(lines)) return false;
        const int64_t doubles = int64_t(columns) * rows;
        if (columns < 0 || rows < 0 || lines < 0 || doubles > (1 << 28) || lines > (1 << 26) ||
            (io.reading() && !io.fits(8 * (doubles + lines))))
            return false;
        if (io.reading()) {
            c = kx_NewTableChainNode(&o->chain, columns, lines, rows);
            if (!c) return false;
        }
        for (int64_t i = 0; i < doubles; ++i)
            if (!io.f64(c->points[i])) return false;
        for (int i = 0; i < lines; ++i)
            if (!io.i32(c->line[i].first) || !io.i32(c->line[i].color)) return false;
        kx_OBJ ref = c->reference;
        int32_t level = c->level;
        if (!io.objRef(ref) || !io.i32(level)) return false;
        if (io.reading()) {
            c->reference = ref;
            c->level = level;
        }
        c = io.reading() ? nullptr : c->next;
    }
    return true;
}

// The visible fields: the box (six doubles, its valid flag and 4 bytes of
// padding), the low byte of the colour, visibility, unit weight and the
// table chain.
bool streamVisible(StreamIO &io, kx_OBJ o) {
    for (int i = 0; i < 3; ++i)
        if (!io.f64(o->box.min[i])) return false;
    for (int i = 0; i < 3; ++i)
        if (!io.f64(o->box.max[i])) return false;
    int32_t valid = o->box.valid, pad = 0;
    if (!io.i32(valid) || !io.i32(pad)) return false;
    o->box.valid = valid;
    uint8_t colour = uint8_t(o->colour & 0xFF);
    if (!io.u8(colour)) return false;
    if (io.reading()) o->colour = colour;
    return io.i32(o->vis) && io.f64(o->unitWt) && streamChain(io, o);
}

// A location on a triangle mesh: facet, padding, the three weights.
bool streamLocation(StreamIO &io, PointExt &p) {
    int32_t pad = 0;
    return io.i32(p.facet) && io.i32(pad) && streamDoubles(io, p.uvw, 3);
}

// Frames and the point-like classes after their visible fields: a frame's
// origin and axes; a point's position, then a bead's t and host curve, a
// magnet's (u, v) and host surface, a ring's t, (u, v), host snake and host
// surface, a seed's (u, v, w) and host solid; a mesh magnet's location
// (facet, 4 bytes of padding and three weights: 32 bytes) and host mesh, a
// mesh ring's host snake, host mesh, t and location.
bool streamClassTail(StreamIO &io, kx_OBJ o, int rec) {
    if (rec == KX_OPS_FRAME) {
        FrameExt *f = static_cast<FrameExt *>(o->ext);
        return !f || (streamDoubles(io, f->origin, 3) && streamDoubles(io, &f->axes[0][0], 9));
    }
    if (rec != KX_OPS_POINT && rec != KX_OPS_BEAD && rec != KX_OPS_MAGNET && rec != KX_OPS_RING &&
        rec != KX_OPS_SEED && rec != KX_OPS_MESH_MAGNET && rec != KX_OPS_MESH_RING)
        return true;
    PointExt *p = pointExt(o);
    if (!p) return true;
    if (!streamDoubles(io, p->pos, 3)) return false;
    switch (rec) {
    case KX_OPS_BEAD:
        return io.f64(p->t) && io.objRef(p->host1);
    case KX_OPS_MAGNET:
        return streamDoubles(io, p->uv, 2) && io.objRef(p->host2);
    case KX_OPS_RING:
        return io.f64(p->t) && streamDoubles(io, p->uv, 2) && io.objRef(p->host1) && io.objRef(p->host2);
    case KX_OPS_SEED:
        return streamDoubles(io, p->uvw, 3) && io.objRef(p->host2);
    case KX_OPS_MESH_MAGNET:
        return streamLocation(io, *p) && io.objRef(p->host2);
    case KX_OPS_MESH_RING:
        return io.objRef(p->host1) && io.objRef(p->host2) && io.f64(p->t) && streamLocation(io, *p);
    default:
        return true;
    }
}

bool streamReal(StreamIO &io, kx_OBJ o, int rec) {
    RealExt *r = realExt(o);
    if (!r) return true;
    int32_t pad = 0;
    if (!io.f64(r->value) || !io.i32(r->dims) || !io.i32(pad)) return false;
    if (rec != 2) return true;
    uint8_t len = r->codeLen;
    if (!io.i32(r->statedDims) || !io.u8(len)) return false;
    if (io.reading()) {
        std::free(r->code);
        r->code = len ? static_cast<uint8_t *>(std::malloc(len)) : nullptr;
        r->codeLen = r->code ? len : 0;
        if (len && !r->code) return false;
    }
    return io.raw(r->code, len);
}

// Break records (curves, snakes, graphs): count, then each record's
// parameter, order, dimension and three vectors.
bool streamBreaks(StreamIO &io, SDAP &l) {
    int32_t n = l.count;
    if (!io.i32(n) || n < 0 || n > (1 << 24) || (io.reading() && !io.fits(88 * int64_t(n)))) return false;
    if (io.reading()) {
        for (int i = 0; i < l.count; ++i)
            std::free(l.data[i]);
        kx_RedimSDAP(&l, 0);
    }
    for (int i = 0; i < n; ++i) {
        s_Break *b = io.reading() ? static_cast<s_Break *>(std::calloc(1, sizeof(s_Break)))
                                  : static_cast<s_Break *>(l.data[i]);
        if (!b) return false;
        if (io.reading() && kx_AppendToSDAP(&l, b) != 0) {
            std::free(b);
            return false;
        }
        if (!io.f64(b->t) || !io.i32(b->order) || !io.i32(b->dim) || !streamDoubles(io, b->value, 3) ||
            !streamDoubles(io, b->left, 3) || !streamDoubles(io, b->right, 3))
            return false;
    }
    return true;
}

// Surface breaklines: count, then each parameter and order (with 4 bytes
// of padding).
bool streamBreakLines(StreamIO &io, SDAP &l) {
    int32_t n = l.count;
    if (!io.i32(n) || n < 0 || n > (1 << 24) || (io.reading() && !io.fits(16 * int64_t(n)))) return false;
    if (io.reading()) {
        for (int i = 0; i < l.count; ++i)
            std::free(l.data[i]);
        kx_RedimSDAP(&l, 0);
    }
    for (int i = 0; i < n; ++i) {
        s_BreakLine *b = io.reading() ? static_cast<s_BreakLine *>(std::calloc(1, sizeof(s_BreakLine)))
                                      : static_cast<s_BreakLine *>(l.data[i]);
        if (!b) return false;
        if (io.reading() && kx_AppendToSDAP(&l, b) != 0) {
            std::free(b);
            return false;
        }
        int32_t pad = 0;
        if (!io.f64(b->t) || !io.i32(b->order) || !io.i32(pad)) return false;
    }
    return true;
}

// The exact NURB form of a curve: valid flag, then when valid its exact
// flag, fit values and the curve itself.
bool streamCurveRep(StreamIO &io, NURBSRepCurve &r) {
    int32_t valid = r.valid;
    if (!io.i32(valid)) return false;
    if (io.reading()) {
        kx_FreeNURBSRepCurve(&r);
        kx_InitializeNURBSRepCurve(&r);
        r.valid = valid;
    }
    if (!valid) return true;
    NURBCurve &c = r.nurb;
    return io.i32(r.exact) && io.f64(r.tolerance) && io.f64(r.rms) && streamDoubles(io, r.maxDev, 2) &&
           io.i32(c.order) && io.i32(c.nv) && io.i32(c.dim) && streamArray(io, c.knots) &&
           streamArray(io, c.ctrlPts) && streamArray(io, c.weights) && io.i32(c.unif_wts) &&
           io.i32(c.unif_knots);
}

bool streamSurfaceRep(StreamIO &io, NURBSRepSurface &r) {
    int32_t valid = r.valid;
    if (!io.i32(valid)) return false;
    if (io.reading()) {
        kx_FreeNURBSRepSurface(&r);
        kx_InitializeNURBSRepSurface(&r);
        r.valid = valid;
    }
    if (!valid) return true;
    NURBSurface &s = r.nurb;
    return io.i32(r.exact) && io.f64(r.tolerance) && io.f64(r.rmsNormal) && io.f64(r.rmsTangential) &&
           streamDoubles(io, r.maxDev, 3) && io.i32(s.uOrder) && io.i32(s.vOrder) && io.i32(s.nvu) &&
           io.i32(s.nvv) && streamArray(io, s.uKnots) && streamArray(io, s.vKnots) &&
           streamArray(io, s.ctrlNet) && io.i32(s.unif_wts) && io.i32(s.unif_knots);
}

// A surface's tables read back from a stream: those that stand are counted
// against the budget as the evaluation counted them, those owed are owed
// again on the bytes counted for them, so that the surface answers as it
// did before it was written (an owed table is made when asked for, when
// the budget then has room). Owed tables
// need the exact form that makes them; a valid surface without it, or
// without its point table and nothing to make it from, comes back not
// valid (with `settle`: the stream's last word on the tables) and is
// evaluated again when asked for. False for an image whose debt does not
// fit its tables.
thread_local bool keepOwedTables = false;

bool applySurfaceDebt(kx_OBJ o, SurfaceExt *s, uint8_t owed, int32_t nu, int32_t nv, bool settle) {
    if (owed & ~kOwedAll || nu < 0 || nv < 0 || nu > (1 << 24) || nv > (1 << 24)) return false;
    const bool valid = o->flags & KXOF_VALID;
    const bool form = s->rep.valid && s->rep.exact && s->rep.nurb.ctrlNet.nDim != 0;
    s->nu = nu;
    s->nv = nv;
    s->owed = valid && form ? owed : 0;
    for (s_Array *a : {&s->table, &s->uDer, &s->vDer, &s->uvDer})
        adoptKeptTable(a);
    if ((s->owed & kOwedPoints) && s->table.nDim == 0) oweKeptTable(&s->table, {-1, nu + 1, -1, nv + 1, 1, 3});
    if (s->owed & kOwedDerivatives)
        for (s_Array *d : {&s->uDer, &s->vDer, &s->uvDer})
            if (d->nDim == 0) oweKeptTable(d, {0, nu, 0, nv, 1, 3});
    if (settle && valid && s->table.nDim != 3 && !(s->owed & kOwedPoints)) {
        // Nothing stands and nothing is owed: evaluated again when asked.
        o->flags &= ~uint32_t(KXOF_VALID);
        s->rep.valid = 0;
        s->owed = 0;
    }
    return true;
}

// The computed state: the point table, breaks, exact form and Bezier
// cache of curves; a snake's (u, v) table, host, exact (u, v) form, (u, v)
// Bezier cache and (u, v) breaks; a B-spline curve's piecewise form; a
// surface's tables, Hermite data, breaklines and exact form; a DevSurf's
// offset tables; a solid's table; a graph's breaks.
bool streamComputed(StreamIO &io, kx_OBJ o, int rec) {
    if (rec == KX_OPS_GRAPH) {
        GraphExt *g = graphExt(o);
        return !g || streamBreaks(io, g->breaks);
    }
    if (isCurveRecord(rec)) {
        CurveExt *c = curveExt(o);
        if (!c) return true;
        NURBSRepCurve empty;
        kx_InitializeNURBSRepCurve(&empty);
        NURBSRepCurve *rep = c->repPart || io.reading() ? repOf(c) : &empty;
        if (!rep || !streamArray(io, c->table) || !streamBreaks(io, c->breaks) || !streamCurveRep(io, *rep) ||
            !streamArray(io, c->bezier))
            return false;
        if (io.reading()) {
            adoptKeptTable(&c->table);
            adoptKeptTable(&c->bezier);
        }
        if (isSnakeRecord(rec)) {
            SnakePart *s = snakeOf(c);
            // The breaks in (u, v) travel too: a snake comes back valid, and
            // the snakes made on it (sub-snakes, copies, relative snakes)
            // take their corners from these breaks.
            if (!s || !streamArray(io, s->uvTable) || !io.objRef(s->surface) ||
                !streamCurveRep(io, s->uvRep) || !streamArray(io, s->uvBezier) ||
                !streamBreaks(io, s->snakeBreaks))
                return false;
            if (io.reading()) {
                adoptKeptTable(&s->uvTable);
                adoptKeptTable(&s->uvBezier);
            }
        }
        if (rec == KX_OPS_BSPLINE_CURVE) {
            uint8_t has = c->pp != nullptr;
            if (!io.u8(has)) return false;
            if (has) {
                PPPart *pp = io.reading() ? ppPartOf(c) : c->pp;
                if (!pp || !io.i32(pp->pp.order) || !io.i32(pp->pp.nPieces) || !io.i32(pp->pp.rational) ||
                    !streamArray(io, pp->pp.breaks) || !streamArray(io, pp->pp.coefs) || !io.i32(c->ppValid))
                    return false;
            }
        }
        return true;
    }
    if (isSurfaceRecord(rec)) {
        SurfaceExt *s = surfExt(o);
        if (!s) return true;
        // The tables a surface owes are written as made (when they can be
        // made), except in an undo image, which keeps the debt (making them
        // would take the memory the image spares, and over the budget fail,
        // leaving neither table nor debt): writeOwedTables records it.
        if (!io.reading() && !keepOwedTables) makeOwedSurfaceTables(o);
        if (!io.u8(s->closure) || !streamArray(io, s->table) || !streamArray(io, s->uDer) ||
            !streamArray(io, s->uvDer) || !streamArray(io, s->vDer) || !streamArray(io, s->uList) ||
            !streamArray(io, s->vList) || !streamArray(io, s->hermite) || !streamBreakLines(io, s->uBreaks) ||
            !streamBreakLines(io, s->vBreaks) || !streamSurfaceRep(io, s->rep))
            return false;
        // Read, the tables stand as they were written; a valid surface with
        // an exact form and its point table but no Hermite table owes the
        // derivative tables (and the lists when they are missing too).
        if (io.reading()) {
            const bool points = s->table.nDim == 3;
            const uint8_t owed = s->hermite.nDim == 0 && points
                                     ? uint8_t(kOwedDerivatives | (s->uList.nDim == 0 ? kOwedLists : 0))
                                     : 0;
            applySurfaceDebt(o, s, owed, points ? s->table.upper[0] - 1 : 0, points ? s->table.upper[1] - 1 : 0,
                             false);
        }
        return rec != KX_OPS_DEVSURF || (streamArray(io, s->offsets) && streamArray(io, s->breakOffsets));
    }
    if (rec == KX_OPS_SOLID) {
        SolidExt *s = solidExt(o);
        return !s || streamArray(io, s->table);
    }
    return true;
}

bool streamState(StreamIO &io, kx_OBJ o) {
    if (!streamBase(io, o)) return false;
    if (o->type >= 0 && kx_IsVisibleType(o->type) && !streamVisible(io, o)) return false;
    const int rec = opsIndexOf(o);
    if (isRealRecord(rec) && !streamReal(io, o, rec)) return false;
    if (!streamClassTail(io, o, rec) || !streamComputed(io, o, rec)) return false;
    // What the type's evaluator keeps of its own.
    if (!o->ext || !wholeRecord(o) || isPointRecord(rec)) return true;
    auto fn = evaluatorsOf(o->type).stream;
    return !fn || fn(io, o);
}

} // namespace

bool writeObjectState(StreamIO &io, kx_OBJ o, bool attrs, bool keepOwed) {
    int32_t type = o->type;
    const bool saved = keepOwedTables;
    keepOwedTables = keepOwed;
    const bool ok = io.i32(type) && streamState(io, o);
    keepOwedTables = saved;
    if (!ok) return false;
    int32_t err = o->error;
    if (!io.i32(err)) return false;
    if (!attrs) return true;
    int32_t n = kx_GetObjectAttrCount(o);
    if (!io.i32(n)) return false;
    for (int i = 0; i < n; ++i) {
        s_AttributeDef *def = nullptr;
        kx_GetObjectAttr(o, i, &def);
        const char *name = nullptr;
        kx_GetAttributeData(def, &name, nullptr, nullptr);
        std::string nm = name ? name : "", bytes;
        attrRawValue(o, def, bytes);
        int32_t size = int32_t(bytes.size());
        if (!io.text(nm) || !io.i32(size) || !io.raw(bytes.data(), size)) return false;
    }
    return true;
}

bool writeOwedTables(StreamIO &io, kx_OBJ o) {
    SurfaceExt *s = isSurfaceRecord(opsIndexOf(o)) ? surfExt(o) : nullptr;
    uint8_t owed = s ? s->owed : 0;
    int32_t nu = s ? s->nu : 0, nv = s ? s->nv : 0;
    return io.u8(owed) && io.i32(nu) && io.i32(nv);
}

bool readOwedTables(StreamIO &io, kx_OBJ o) {
    uint8_t owed = 0;
    int32_t nu = 0, nv = 0;
    if (!io.u8(owed) || !io.i32(nu) || !io.i32(nv)) return false;
    SurfaceExt *s = o && isSurfaceRecord(opsIndexOf(o)) ? surfExt(o) : nullptr;
    if (!s) return owed == 0;
    return applySurfaceDebt(o, s, uint8_t(owed | s->owed), nu, nv, true);
}

void settleOwedTables(kx_OBJ o) {
    if (SurfaceExt *s = o && isSurfaceRecord(opsIndexOf(o)) ? surfExt(o) : nullptr)
        applySurfaceDebt(o, s, s->owed, s->nu, s->nv, true);
}

kx_OBJ readObjectState(StreamIO &io, bool attrs, StreamedAttrs *attrValues) {
    int32_t type = 0;
    if (!io.i32(type)) return nullptr;
    if (type != -1 && !kx_GetTypeName(type)) return nullptr;
    kx_OBJ o = allocObject(type);
    if (!o) return nullptr;
    o->model = io.model;
    int32_t err = 0;
    bool ok = streamState(io, o) && io.i32(err);
    if (ok && attrs) {
        int32_t n = 0;
        ok = io.i32(n) && n >= 0 && n < (1 << 20);
        for (int i = 0; ok && i < n; ++i) {
            std::string name, bytes;
            int32_t size = 0;
            ok = io.text(name) && io.i32(size) && size >= 0 && size < (1 << 28);
            if (!ok) break;
            bytes.assign(size_t(size), '\0');
            ok = io.raw(bytes.data(), size);
            if (ok && attrValues) attrValues->emplace_back(name, bytes);
        }
    }
    if (!ok) {
        o->model = nullptr;
        freeObject(o);
        return nullptr;
    }
    return o;
}

bool linkStreamedObject(kx_OBJ o, kx_OBJ after, bool atEnd, const StreamedAttrs &attrs) {
    kx_MODEL m = o->model;
    if (atEnd) after = m->last;
    o->prev = after;
    o->next = after ? after->next : m->first;
    if (o->next)
        o->next->prev = o;
    else
        m->last = o;
    if (after)
        after->next = o;
    else
        m->first = o;
    o->flags |= KXOF_IN_MODEL;
    m->nObjects += 1;
    if (kx_InsertInHashTable(m->names, o) != 0) {
        // A name taken meanwhile: the object keeps a temporary one.
        char tmp[kx_OBJNAME_SIZE];
        for (;;) {
            std::snprintf(tmp, sizeof tmp, "@%d", std::rand());
            if (!kx_GetObjectFromName(m, tmp)) break;
        }
        std::strcpy(o->name, tmp);
        kx_InsertInHashTable(m->names, o);
    }
    joinCaches(o);
    if (o->id >= m->nextId) m->nextId = o->id + 1;
    undoLogCreation(o);
    bool ok = true;
    for (const auto &[name, bytes] : attrs) {
        s_AttributeDef *def = nullptr;
        if (kx_FindAttribute(m, name.c_str(), &def) != 0 || !def) {
            ok = false;
            continue;
        }
        attrSetRaw(o, def, bytes);
    }
    const int err = o->error;
    o->error = 0;
    if (err) kx_SetObjectError(o, err);
    if (!enterEvaluated(o)) ok = false;
    for (int i = 0; i < o->sups.reals + o->sups.supports; ++i) {
        const s_RealSupItem &it = o->sups.items[i];
        if ((it.kind & 1) && it.value.obj) kx_AddDependent(it.value.obj, o);
    }
    invokeCallback(KXCB_OBJECT_CREATED, o);
    return ok;
}

bool sameDefinition(kx_OBJ a, kx_OBJ b) {
    if (a->type != b->type || a->ops != b->ops || a->ints.count != b->ints.count ||
        objStrs(a).count != objStrs(b).count ||
        a->sups.reals + a->sups.supports != b->sups.reals + b->sups.supports)
        return false;
    for (int i = 0; i < a->ints.count; ++i)
        if (a->ints.data[i] != b->ints.data[i]) return false;
    const SDAS &as = objStrs(a), &bs = objStrs(b);
    for (int i = 0; i < as.count; ++i) {
        const char *x = as.data[i] ? as.data[i] : "", *y = bs.data[i] ? bs.data[i] : "";
        if (std::strcmp(x, y) != 0) return false;
    }
    for (int i = 0; i < a->sups.reals + a->sups.supports; ++i) {
        const s_RealSupItem &x = a->sups.items[i], &y = b->sups.items[i];
        if (x.kind != y.kind) return false;
        if ((x.kind & 1) ? x.value.obj != y.value.obj : std::memcmp(&x.value.real, &y.value.real, 8) != 0)
            return false;
    }
    if (isRealRecord(opsIndexOf(a))) {
        const RealExt *x = realExt(a), *y = realExt(b);
        if (!x || !y) return x == y;
        if (std::memcmp(&x->value, &y->value, 8) != 0 || x->dims != y->dims ||
            x->statedDims != y->statedDims || x->codeLen != y->codeLen ||
            (x->codeLen && std::memcmp(x->code, y->code, x->codeLen) != 0))
            return false;
    }
    return true;
}

bool takeObjectState(kx_OBJ to, kx_OBJ from) {
    const bool inModel = to->model && (to->flags & KXOF_IN_MODEL);
    if (to->type != from->type && inModel) leaveCaches(to);
    if (to->ops && to->ops->clear) to->ops->clear(to);
    // A streamed object that came back valid brings its computed state:
    // the class extension, the box and the table chain change places.
    const bool computed = (from->flags & KXOF_VALID) && to->ops == from->ops && to->type == from->type;
    std::swap(to->ints, from->ints);
    std::swap(to->sups, from->sups);
    // The list sizes change places, whichever object holds a side block.
    int32_t *toSizes = takeObjListSizes(to), *fromSizes = takeObjListSizes(from);
    // The remark, error details and strings change places; the attribute
    // values stay with the object (the streamed one is freed below).
    if (to->side && from->side) {
        std::swap(to->side->strs, from->side->strs);
        std::swap(to->side->remark, from->side->remark);
        std::swap(to->side->errDetails, from->side->errDetails);
    } else if (to->side) {
        kx_RedimSDAS(&to->side->strs, 0);
        std::free(to->side->remark);
        to->side->remark = nullptr;
        std::free(to->side->errDetails);
        to->side->errDetails = nullptr;
    } else if (from->side) {
        std::swap(to->side, from->side);
        freeObjectAttrValues(to);
    }
    // Sizes came from a side block of `from`, which `to` holds by now; the
    // streamed object, freed after this, keeps the others only if it still
    // has a block.
    setObjListSizes(to, fromSizes);
    if (from->side) from->side->listSizes = toSizes;
    else std::free(toSizes);
    to->layer = from->layer;
    to->colour = from->colour;
    to->vis = from->vis;
    to->unitWt = from->unitWt;
    const uint32_t keep = ~kStreamFlags;
    to->flags = (to->flags & keep) | (from->flags & kStreamFlags);
    to->flags &= ~uint32_t(KXOF_VALID);
    const int oldType = to->type;
    to->type = from->type;
    if (oldType != to->type && inModel) joinCaches(to);
    // Real and Formula data of the same record, when the class extension
    // does not change places below (it carries them along when it does).
    if (!computed && to->ops == from->ops && isRealRecord(opsIndexOf(to))) {
        RealExt *a = realExt(to), *b = realExt(from);
        if (a && b) {
            std::swap(a->value, b->value);
            std::swap(a->dims, b->dims);
            std::swap(a->statedDims, b->statedDims);
            std::swap(a->code, b->code);
            std::swap(a->codeLen, b->codeLen);
        }
    }
    if (computed) {
        std::swap(to->ext, from->ext);
        std::swap(to->box, from->box);
        std::swap(to->chain, from->chain);
        to->flags |= KXOF_VALID;
    }
    const int err = from->error;
    if (to->error != err) kx_SetObjectError(to, err);
    from->model = nullptr;
    freeObject(from);
    if (computed && inModel) enterEvaluated(to);
    return computed;
}

} // namespace kxi

extern "C" {

int kx_StreamObjectBase(KXStreamContext *ctx, kx_OBJ obj) {
    if (!ctx || !ctx->transfer || !obj || kx_IsSystemObject(obj)) return 0;
    // Reading over an object linked into a model would replace its name and
    // dependents behind the model's back: whole objects are read with
    // kx_StreamObject.
    if (ctx->direction != 0 && (obj->flags & KXOF_IN_MODEL)) return 0;
    try {
        kxi::StreamIO io{ctx, kx_GetObjectModel(obj)};
        const int ok = kxi::streamBase(io, obj) ? 1 : 0;
        // The head alone brings no tables: an object read so is not valid.
        if (ctx->direction != 0) obj->flags &= ~uint32_t(KXOF_VALID);
        return ok;
    } catch (...) {
        return 0;
    }
}

int kx_StreamObject(KXStreamContext *ctx, kx_MODEL model, kx_OBJ *place) {
    if (!ctx || !ctx->transfer || !place) return 0;
    try {
        kxi::StreamIO io{ctx, model};
        if (!io.reading()) return *place && kxi::writeObjectState(io, *place, true) ? 1 : 0;
        if (!model) return 0;
        kxi::StreamedAttrs attrs;
        kx_OBJ o = kxi::readObjectState(io, true, &attrs);
        if (!o) return 0;
        kxi::settleOwedTables(o);
        *place = o;
        return kxi::linkStreamedObject(o, nullptr, true, attrs) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // extern "C"
