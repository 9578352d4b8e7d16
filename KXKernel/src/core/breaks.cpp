// Breaks of curves, snakes and graphs, breaklines of surfaces, and the two
// host queries.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "core/class_records.h"
#include "core/evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"

using namespace kxi;

namespace {

// Break parameters lie strictly between these bounds, so the ends of the 0 to 1 range are not
// stored as breaks.
constexpr double kLo = 1e-8, kHi = 0.99999999;

bool inside(double t) { return t > kLo && t < kHi; }

// Returns the object's own list, not a copy, or null when the object has no such list. The helpers
// that take the result treat null as an empty list or as a refusal to store.
SDAP *curveBreaks(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o) || !isCurveRecord(opsIndexOf(o)) || !o->ext) return nullptr;
    return &curveExt(o)->breaks;
}

// A snake keeps these breaks in the snake part of its curve extension, apart from the curve
// breaks.
SDAP *snakeBreaks(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o) || !isSnakeRecord(opsIndexOf(o)) || !o->ext) return nullptr;
    return &snakeOf(curveExt(o))->snakeBreaks;
}

SDAP *graphBreaks(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o) || opsIndexOf(o) != KX_OPS_GRAPH || !o->ext) return nullptr;
    return &graphExt(o)->breaks;
}

// Direction 1 selects the u list, and every other value selects the v list.
SDAP *surfBreaks(kx_OBJ o, int dir) {
    if (!o || kx_IsSystemObject(o) || !isSurfaceRecord(opsIndexOf(o)) || !o->ext) return nullptr;
    return dir == 1 ? &surfExt(o)->uBreaks : &surfExt(o)->vBreaks;
}

// The object a break query answers for: a pick stands for what it selects,
// and the breaks are those of the evaluated object. An object being
// evaluated answers from its lists as they stand (its evaluator asks).
kx_OBJ queried(kx_OBJ o) {
    o = kxi::pickedObject(o);
    if (o && !kx_IsSystemObject(o) && !(o->flags & (KXOF_VALID | KXOF_EVALUATING))) kx_ForceValidTable(o);
    return o;
}

// An order of -1 counts everything; otherwise entries up to that order count. With stored orders
// 0, 1 and 2, asking for order 1 gives 2. The line flag must match the record type behind the
// untyped pointers, or the order is read from the wrong layout.
int countSelected(const SDAP *l, int order, bool line) {
    if (!l) return 0;
    if (order == -1) return l->count;
    int n = 0;
    for (int i = 0; i < l->count; ++i) {
        const int ord = line ? static_cast<s_BreakLine *>(l->data[i])->order : static_cast<s_Break *>(l->data[i])->order;
        if (ord <= order) ++n;
    }
    return n;
}

// The index i starts at 1 and runs over the entries that pass the order filter, not over list
// positions. With stored orders 2, 0 and 1, order 1 and i = 2 return the third record.
void *selected(const SDAP *l, int order, int i, bool line) {
    if (!l || i < 1) return nullptr;
    int seen = 0;
    for (int k = 0; k < l->count; ++k) {
        const int ord = line ? static_cast<s_BreakLine *>(l->data[k])->order : static_cast<s_Break *>(l->data[k])->order;
        if (order == -1 || ord <= order)
            if (++seen == i) return l->data[k];
    }
    return nullptr;
}

// The lists keep pointers, so each stored break needs its own heap copy; callers may pass a record
// on the stack.
s_Break *copyOf(const s_Break *b) {
    auto *c = static_cast<s_Break *>(std::malloc(sizeof(s_Break)));
    if (c) kx_CopyBreak(c, b);
    return c;
}

// Accepts breaks in ascending order only. After 0.5, a break at 0.500000005 is refused because it
// is not more than 1e-8 further on. A refusal returns 0 and leaves the list as it was.
int appendTo(SDAP *l, const s_Break *b) {
    if (!l || !b || !inside(b->t)) return 0;
    if (l->count > 0) {
        const s_Break *last = static_cast<s_Break *>(l->data[l->count - 1]);
        if (!(b->t > last->t + 1e-8)) return 0;
    }
    s_Break *c = copyOf(b);
    if (!c) return 0;
    kx_AppendToSDAP(l, c);
    return 1;
}

// Takes breaks in any order of arrival and keeps the list ascending in t. A return of 1 means the
// parameter is represented, even if it merged with an existing entry and nothing changed.
template <class Rec>
int addOrdered(SDAP *l, const Rec *b, Rec *(*copy)(const Rec *)) {
    if (!l || !b || !inside(b->t)) return 0;
    for (int i = 0; i < l->count; ++i) {
        Rec *e = static_cast<Rec *>(l->data[i]);
        // This match has to be tested before the insertion test below, or a near duplicate just
        // under an existing entry would be inserted as a second one.
        if (std::fabs(e->t - b->t) < 1e-8) {
            // The lower order wins. A full break is then replaced as a whole, since its values
            // belong to that order's record, while a breakline keeps its old t and takes only the
            // order.
            if (b->order < e->order) {
                if constexpr (std::is_same_v<Rec, s_Break>) kx_CopyBreak(e, b);
                else e->order = b->order;
            }
            return 1;
        }
        // The first later entry marks the place: adding 0.4 to 0.2 and 0.6 inserts it at index 1.
        if (e->t > b->t) {
            Rec *c = copy(b);
            if (!c) return 0;
            kx_InsertAtSDAP(l, i, c);
            return 1;
        }
    }
    Rec *c = copy(b);
    if (!c) return 0;
    kx_AppendToSDAP(l, c);
    return 1;
}

s_BreakLine *copyLine(const s_BreakLine *b) {
    auto *c = static_cast<s_BreakLine *>(std::malloc(sizeof(s_BreakLine)));
    if (c) *c = *b;
    return c;
}

// Gives null for a failed lookup, an empty slot or a system object, so callers need a single null
// test. A pick is replaced by what it selects.
kx_OBJ unrealSup(kx_OBJ o, int k) {
    kx_OBJ s = nullptr;
    if (kx_GetObjectUnrealSup(o, k, &s) != 0) return nullptr;
    if (!s || kx_IsSystemObject(s)) return nullptr;
    return kxi::pickedObject(s);
}

bool named(kx_OBJ o, std::initializer_list<int> types) {
    for (int t : types)
        if (o->type == t) return true;
    return false;
}

// The item array mixes kinds, so its length is not the number of object supports; only entries of
// the plain support kind count.
int plainSupportCount(kx_OBJ o) {
    int n = 0;
    for (int i = 0; i < o->sups.reals + o->sups.supports; ++i)
        if (o->sups.items[i].kind == KXRS_SUPPORT) ++n;
    return n;
}

kx_OBJ plainSupport(kx_OBJ o, int k) {
    int n = 0;
    // The counter n advances only on plain supports because the kind test short-circuits. Thus k
    // starts at 0 and skips the other kinds.
    for (int i = 0; i < o->sups.reals + o->sups.supports; ++i)
        if (o->sups.items[i].kind == KXRS_SUPPORT && n++ == k) return o->sups.items[i].value.obj;
    return nullptr;
}

kx_OBJ host1(kx_OBJ o, int level, int depth);

// The object an LSBead, LSRing or LSMagnet picks from its list.
kx_OBJ listPick(kx_OBJ o) {
    kx_OBJ list = unrealSup(o, 0);
    if (!list) return nullptr;
    double r = 0;
    if (kx_GetObjectReal(o, 0, &r) != 0) return nullptr;
    // The object's first real is rounded to a position that starts at 1: 2.6 becomes 3 and picks
    // plain support 2 counted from 0. Positions outside the list give null.
    const long k = std::lround(r);
    if (k < 1 || k > plainSupportCount(list)) return nullptr;
    return plainSupport(list, int(k - 1));
}

// Continues the search on a support and raises the depth, which lets the limit in host1 end a
// circular chain of supports.
kx_OBJ through(kx_OBJ s, int level, int depth) { return s ? host1(s, level, depth + 1) : nullptr; }

// Finds the host from the object's type and its supports, not from the host fields that
// kx_GetObjectHost reads. Some types name their host directly in a support slot; others lead on to
// a parent whose host is then sought at the same level.
kx_OBJ host1(kx_OBJ o, int level, int depth) {
    if (!o || kx_IsSystemObject(o) || depth > 64) return nullptr;
    o = kxi::pickedObject(o);
    if (!o || kx_IsSystemObject(o) || o->type == KX_TYPE_LSOBJECT) return nullptr;
    if (level == 1) {
        if (named(o, {KX_TYPE_ABSBEAD, KX_TYPE_BREAKBEAD, KX_TYPE_ABSRING, KX_TYPE_BREAKRING,
                      KX_TYPE_TMABSRING}))
            return unrealSup(o, 0);
        // Relative types hold another object in slot 0, not the host. A relative bead based on an
        // absolute bead on curve C first reaches that bead, then returns C.
        if (named(o, {KX_TYPE_RELBEAD, KX_TYPE_RELRING, KX_TYPE_TANMAGNET}))
            return through(unrealSup(o, 0), 1, depth);
        if (named(o, {KX_TYPE_INTBEAD, KX_TYPE_INTBEAD2, KX_TYPE_ARCLENBEAD, KX_TYPE_XYZBEAD,
                      KX_TYPE_PROXBEAD, KX_TYPE_INTRING, KX_TYPE_INTRING2, KX_TYPE_ARCLENRING,
                      KX_TYPE_XYZRING, KX_TYPE_PROXRING, KX_TYPE_TMXYZRING})) {
            // Slot 0 may hold the curve itself or a point. A point is no host, so its own host is
            // looked up instead.
            kx_OBJ s = unrealSup(o, 0);
            if (!s) return nullptr;
            if (kx_GetObjectClass(s) == KX_CLASS_CURVE) return s;
            if (kx_GetObjectClass(s) == KX_CLASS_POINT) return through(s, 1, depth);
            return nullptr;
        }
        if (named(o, {KX_TYPE_COPYBEAD, KX_TYPE_COPYRING, KX_TYPE_TMCOPYRING})) return unrealSup(o, 1);
        if (named(o, {KX_TYPE_LSBEAD, KX_TYPE_LSRING})) return through(listPick(o), 1, depth);
        if (named(o, {KX_TYPE_SUBCURVE, KX_TYPE_BSUBCURVE, KX_TYPE_SUBSNAKE, KX_TYPE_BSUBSNAKE,
                      KX_TYPE_TMBSUBSNAKE})) {
            if (plainSupportCount(o) < 2) return nullptr;
            // Support 0 is passed over. The first usable support after it decides the answer, even
            // if the search through it ends in null.
            for (int k = 1; k < plainSupportCount(o); ++k) {
                kx_OBJ s = plainSupport(o, k);
                if (s && !kx_IsSystemObject(s)) return through(s, 1, depth);
            }
            return nullptr;
        }
        return nullptr;
    }
    // At level 2 a ring first finds its level 1 host and then asks that object for its level 2
    // host.
    if (level == 2) {
        if (named(o, {KX_TYPE_ABSRING, KX_TYPE_RELRING, KX_TYPE_INTRING, KX_TYPE_INTRING2, KX_TYPE_ARCLENRING,
                      KX_TYPE_XYZRING, KX_TYPE_PROXRING, KX_TYPE_COPYRING, KX_TYPE_BREAKRING,
                      KX_TYPE_TMABSRING, KX_TYPE_TMXYZRING, KX_TYPE_TMCOPYRING}))
            return through(host1(o, 1, depth + 1), 2, depth);
        if (named(o, {KX_TYPE_LSRING, KX_TYPE_LSMAGNET})) return through(listPick(o), 2, depth);
        if (named(o, {KX_TYPE_ABSMAGNET, KX_TYPE_TMABSMAGNET})) return unrealSup(o, 0);
        if (named(o, {KX_TYPE_RELMAGNET, KX_TYPE_TANMAGNET})) return through(unrealSup(o, 0), 2, depth);
        // k is the slot that may hold either the host or an object leading to it. It stays -1 for
        // types handled further down.
        int k = -1;
        if (named(o, {KX_TYPE_PROJMAGNET, KX_TYPE_TMPROJMAGNET}))
            k = 1;
        else if (named(o, {KX_TYPE_INTMAGNET, KX_TYPE_XYZMAGNET, KX_TYPE_PROXMAGNET}))
            k = 0;
        else if (named(o, {KX_TYPE_COPYSNAKE, KX_TYPE_PROJSNAKE, KX_TYPE_PROJSNAKE2, KX_TYPE_TMPROJSNAKE}))
            k = 2;
        if (k >= 0) {
            kx_OBJ s = unrealSup(o, k);
            if (!s) return nullptr;
            const int c = kx_GetObjectClass(s);
            if (c == 3 || c == 14) return s;
            if (c == 1) return through(s, 2, depth);
            return nullptr;
        }
        if (named(o, {KX_TYPE_COPYMAGNET, KX_TYPE_EDGESNAKE})) return unrealSup(o, 1);
        // These snakes are defined by other objects, so the host comes from whatever slot 1 rests
        // on. A line snake whose slot 1 holds an absolute magnet ends at that magnet's slot 0.
        if (named(o, {KX_TYPE_LINESNAKE, KX_TYPE_ARCSNAKE, KX_TYPE_BSNAKE, KX_TYPE_CSNAKE, KX_TYPE_FSNAKE,
                      KX_TYPE_UVSNAKE, KX_TYPE_INTSNAKE, KX_TYPE_INTSNAKE2, KX_TYPE_PROCSNAKE,
                      KX_TYPE_TMBSNAKE, KX_TYPE_TMEDGESNAKE, KX_TYPE_TMINTSNAKE, KX_TYPE_RELSNAKE,
                      KX_TYPE_POLYSNAKE, KX_TYPE_POLYSNAKE2, KX_TYPE_BFITSNAKE}))
            return through(unrealSup(o, 1), 2, depth);
        if (named(o, {KX_TYPE_GEOSNAKE, KX_TYPE_NURBSNAKE, KX_TYPE_NUBFITSNAKE}))
            return through(unrealSup(o, 2), 2, depth);
        if (named(o, {KX_TYPE_SUBSURF, KX_TYPE_TMTRIM1})) return through(unrealSup(o, 0), 2, depth);
        // A subsnake has the host of its parent snake, so the parent is found by the level 1 rule
        // first.
        if (named(o, {KX_TYPE_SUBSNAKE, KX_TYPE_BSUBSNAKE, KX_TYPE_TMBSUBSNAKE}))
            return through(host1(o, 1, depth + 1), 2, depth);
        if (named(o, {KX_TYPE_TABSNAKE})) {
            // Only a point is followed further here; an object of another class is returned as it
            // stands.
            kx_OBJ s = unrealSup(o, 1);
            if (s && kx_GetObjectClass(s) == KX_CLASS_POINT) return through(s, 2, depth);
            return s;
        }
        if (named(o, {KX_TYPE_TRIMSURF})) {
            kx_OBJ s = unrealSup(o, 0);
            if (!s) return nullptr;
            if (kx_GetObjectClass(s) == KX_CLASS_SURFACE) return s;
            if (kx_GetObjectClass(s) == KX_CLASS_POINT) return through(s, 2, depth);
            return nullptr;
        }
        return nullptr;
    }
    // Level 3 knows just these two types. Other types, and levels outside 1 to 3, end in null.
    if (level == 3) {
        if (named(o, {KX_TYPE_ABSSEED})) return unrealSup(o, 0);
        if (named(o, {KX_TYPE_RELSEED})) return through(unrealSup(o, 0), 3, depth);
    }
    return nullptr;
}

} // namespace

extern "C" {

// The count queries go through queried, so a pick is resolved and an outdated object is evaluated
// before its list is read.
int kx_NumCurveBreaks(kx_OBJ o, int order) { return countSelected(curveBreaks(queried(o)), order, false); }
int kx_NumSnakeBreaks(kx_OBJ o, int order) { return countSelected(snakeBreaks(queried(o)), order, false); }
int kx_NumGraphBreaks(kx_OBJ o, int order) { return countSelected(graphBreaks(queried(o)), order, false); }

// The result points at the stored record, so the caller must not free it, and a later
// kx_ReplaceCvSnBreak on that entry changes what it shows.
const s_Break *kx_GetCurveBreak(kx_OBJ o, int order, int i) {
    return static_cast<const s_Break *>(selected(curveBreaks(queried(o)), order, i, false));
}
const s_Break *kx_GetSnakeBreak(kx_OBJ o, int order, int i) {
    return static_cast<const s_Break *>(selected(snakeBreaks(queried(o)), order, i, false));
}
const s_Break *kx_GetGraphBreak(kx_OBJ o, int order, int i) {
    return static_cast<const s_Break *>(selected(graphBreaks(queried(o)), order, i, false));
}

int kx_NumSurfBreaks(kx_OBJ o, int dir, int order) {
    return countSelected(surfBreaks(queried(o), dir), order, true);
}

const s_BreakLine *kx_GetSurfBreak(kx_OBJ o, int dir, int order, int i) {
    return static_cast<const s_BreakLine *>(selected(surfBreaks(queried(o), dir), order, i, true));
}

// Returns the number of the first line within tol, counted from 1 among the lines passing the
// order filter, so it fits kx_GetSurfBreak with the same order. With lines at 0.25 (order 2) and
// 0.5 (order 1), order 1, t = 0.5001 and tol = 0.001 give 1 and set t to 0.5.
int kx_IsOnSurfaceBreakline(kx_OBJ o, double *t, int dir, int order, double tol) {
    const SDAP *l = surfBreaks(queried(o), dir);
    if (!l || !t) return 0;
    int number = 0;
    for (int i = 0; i < l->count; ++i) {
        const s_BreakLine *b = static_cast<s_BreakLine *>(l->data[i]);
        if (order != -1 && b->order > order) continue;
        ++number;
        if (std::fabs(b->t - *t) < tol) {
            *t = b->t;
            return number;
        }
    }
    return 0;
}

void kx_CopyBreak(s_Break *dst, const s_Break *src) {
    dst->t = src->t;
    dst->order = src->order;
    dst->dim = src->dim;
    // The dimension is copied unchanged, but at most three components exist. Unused ones become
    // zero, so a fresh malloc block holds no stray values.
    const int n = src->dim < 0 ? 0 : (src->dim > 3 ? 3 : src->dim);
    for (int i = 0; i < 3; ++i) {
        dst->value[i] = i < n ? src->value[i] : 0.0;
        dst->left[i] = i < n ? src->left[i] : 0.0;
        dst->right[i] = i < n ? src->right[i] : 0.0;
    }
}

// The storing functions skip queried: they write to the object as given, resolve no pick and start
// no evaluation, so they can be called while the object is being evaluated.
int kx_AppendCurveBreak(kx_OBJ o, const s_Break *b) { return appendTo(curveBreaks(o), b); }
int kx_AppendSnakeBreak(kx_OBJ o, const s_Break *b) { return appendTo(snakeBreaks(o), b); }
int kx_AppendGraphBreak(kx_OBJ o, const s_Break *b) { return appendTo(graphBreaks(o), b); }

int kx_AddCvSnBreak(kx_OBJ o, const s_Break *b, int snake) {
    return addOrdered<s_Break>(snake ? snakeBreaks(o) : curveBreaks(o), b, copyOf);
}

// The index i starts at 1 and counts the whole list, without an order filter. The new t is not
// checked, so the caller must keep the list ascending; b must not be null.
int kx_ReplaceCvSnBreak(kx_OBJ o, int i, const s_Break *b, int snake) {
    SDAP *l = snake ? snakeBreaks(o) : curveBreaks(o);
    if (!l || i < 1 || i > l->count) return 0;
    kx_CopyBreak(static_cast<s_Break *>(l->data[i - 1]), b);
    return 1;
}

int kx_AddSurfBreak(kx_OBJ o, int dir, const s_BreakLine *b) {
    return addOrdered<s_BreakLine>(surfBreaks(o, dir), b, copyLine);
}

// params and orders are parallel lists and must stay equally long. A parameter within tol of an
// existing one is merged: the old t stays and the lower order is kept. One within tol of 0 or 1 is
// refused with 0.
int kx_InsertBreakParam(SDAF *params, SDAI *orders, double t, int order, double tol) {
    if (!(t > tol && t < 1 - tol)) return 0;
    for (int i = 0; i < params->count; ++i) {
        if (std::fabs(params->data[i] - t) <= tol) {
            if (order < orders->data[i]) orders->data[i] = order;
            return 1;
        }
        if (params->data[i] > t) {
            kx_InsertAtSDAF(params, i, t);
            kx_InsertAtSDAI(orders, i, order);
            return 1;
        }
    }
    kx_AppendToSDAF(params, t);
    kx_AppendToSDAI(orders, order);
    return 1;
}

int kx_MakeBreakSampleParams(const SDAF *params, double d, int dim, s_Array *out, s_Array *table) {
    const int n = params->count;
    if (n <= 0) return 0;
    if (kx_Redim(out, 1, 1, 3 * n) != 0 || kx_Redim(table, 3, 1, 3 * n, 0, 1, 1, dim) != 0) return 0;
    for (int k = 1; k <= n; ++k) {
        const double t = params->data[k - 1];
        kx::A1(out, 3 * k - 2) = t - d;
        kx::A1(out, 3 * k - 1) = t;
        kx::A1(out, 3 * k) = t + d;
    }
    return n;
}

// Reads the layout made by kx_MakeBreakSampleParams. For break 2 the rows are 4, 5 and 6: row 5
// gives the value from index 0, rows 4 and 6 give left and right from index 1.
int kx_StoreBreaksFromTable(kx_OBJ o, const SDAF *params, const SDAI *orders, const s_Array *table) {
    const int dim = table->upper[2] - table->lower[2] + 1;
    int stored = 0;
    for (int k = 1; k <= params->count; ++k) {
        s_Break b{};
        b.t = params->data[k - 1];
        b.order = kx_GetAtSDAI(orders, k - 1);
        b.dim = dim;
        for (int c = 0; c < dim && c < 3; ++c) {
            b.value[c] = kx::A3(table, 3 * k - 1, 0, c + 1);
            b.left[c] = kx::A3(table, 3 * k - 2, 1, c + 1);
            b.right[c] = kx::A3(table, 3 * k, 1, c + 1);
        }
        // Two-dimensional data goes to the snake list, any other dimension to the curve list.
        // Appending refuses parameters out of order, so the returned count can be lower than
        // params->count.
        stored += dim == 2 ? kx_AppendSnakeBreak(o, &b) : kx_AppendCurveBreak(o, &b);
    }
    return stored;
}

kx_OBJ kx_GetObjectHost(kx_OBJ o, int level) {
    // A pick stands for the object it selects; one that selects nothing
    // has no host.
    o = kxi::pickedObject(o);
    if (!o || kx_IsSystemObject(o) || o->type == KX_TYPE_LSOBJECT) return nullptr;
    // The host fields read below belong to the evaluated object, so a failed evaluation yields no
    // host.
    if (!kx_ForceValidTable(o)) return nullptr;
    const char sub = kx_GetObjectSubClass(o);
    const int rec = opsIndexOf(o);
    if (isPointRecord(rec)) {
        PointExt *p = pointExt(o);
        // The subclass letter decides which levels have an answer, and case matters. 'r' and 'W'
        // answer at levels 1 and 2, while 'S' answers at level 3 from the same host2 field.
        switch (sub) {
        case 'e': return level == 1 ? p->host1 : nullptr;
        case 'r': return level == 1 ? p->host1 : level == 2 ? p->host2 : nullptr;
        case 'm': return level == 2 ? p->host2 : nullptr;
        case 'S': return level == 3 ? p->host2 : nullptr;
        case 'G': return level == 2 ? p->host2 : nullptr;
        case 'W': return level == 1 ? p->host1 : level == 2 ? p->host2 : nullptr;
        default: return nullptr;
        }
    }
    // Letter and record kind must both match, because the record kind determines which extension
    // layout may be read.
    if (sub == 'n' && isSnakeRecord(rec)) return level == 2 ? snakeOf(curveExt(o))->surface : nullptr;
    if (sub == 'N' && rec == KX_OPS_MESH_SNAKE) return level == 2 ? meshExt(o)->host : nullptr;
    return nullptr;
}

kx_OBJ kx_GetObjectHost1(kx_OBJ o, int level) { return host1(o, level, 0); }

} // extern "C"
