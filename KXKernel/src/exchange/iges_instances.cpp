// IGES reader, subfigures: the Subfigure Definition (308), its Singular
// Instance (408), the Rectangular (412) and Circular (414) Array Instances
// and the Point (116) with a display symbol.
//
// An instance is made by translating the definition (or base) entities
// once more under the instance's placement, which applies after each
// entity's own transformation: the copies are exact for any matrix the
// file gives, and share nothing with the definition's objects. The
// definitions' own objects are removed at the end of the import unless
// something depends on them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "core/work_counts.h"
#include "exchange/iges_reader.h"
#include "kxkernel/dependency.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/object.h"
#include "kxkernel/sda.h"

namespace kxi {

namespace {

Matrix translation(double x, double y, double z) {
    Matrix m;
    m.t[0] = x, m.t[1] = y, m.t[2] = z;
    return m;
}

Matrix scaling(double s) {
    Matrix m;
    for (int i = 0; i < 3; ++i)
        m.r[i][i] = s;
    return m;
}

Matrix rotationZ(double a) {
    Matrix m;
    m.r[0][0] = std::cos(a), m.r[0][1] = -std::sin(a);
    m.r[1][0] = std::sin(a), m.r[1][1] = std::cos(a);
    return m;
}

// Whether an entity may be the base of an array instance.
bool arrayBase(const Entity &b) {
    switch (b.type) {
    case 100:
    case 104:
    case 110:
    case 112:
    case 116:
    case 126:
    case 202:
    case 204:
    case 206:
    case 208:
    case 210:
    case 212:
    case 213:
    case 214:
    case 216:
    case 218:
    case 220:
    case 222:
    case 228:
    case 230:
    case 308:
    case 412:
    case 414:
        return true;
    case 106:
        return b.form == 1 || (b.form >= 20 && b.form <= 40);
    case 402:
        return b.form == 1;
    default:
        return false;
    }
}

} // namespace

// Subfigure Definition (308): its members' objects, in member order.
int Reader::subfigure(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_SUBFIGURE_308_FORM, e.sequence, e.type);
    if (e.useFlag() != 2 && instanceDepth_ == 0)
        report(IGESMSG_ENTITY, KX_ERR_IGES_NOT_FLAGGED_DEFINITION, e.sequence, e.type);
    long n = 0;
    if (!integer(e, 2, &n)) return KX_ERR_IGES_BAD_INTEGER;
    if (n < 0) return KX_ERR_IGES_SUBFIGURE_308_EMPTY;
    if (size_t(n) + 3 > e.params.size()) return KX_ERR_IGES_UNEXPECTED_END;
    for (long i = 0; i < n; ++i) {
        long ptr = 0;
        Entity *m = nullptr;
        if (!integer(e, size_t(3 + i), &ptr)) return KX_ERR_IGES_BAD_INTEGER;
        if (const int r = entityAt(ptr, &m)) return r;
        if (m == &e) return KX_ERR_IGES_BAD_POINTER;
        if (const int r = translate(*m)) return r;
        e.results.insert(e.results.end(), m->results.begin(), m->results.end());
    }
    return 0;
}

// The objects of def made once more under the placement (which already
// holds every transformation above the instance), as the results of e.
int Reader::instantiate(Entity &def, const Matrix &place, Entity &e) {
    if (instanceDepth_ > 16) return KX_ERR_NESTING_TOO_DEEP;
    // Each copy translates the definition again after setting every entity
    // aside: instances nested without end, or arrays of millions, stop
    // before the work runs away.
    instanceWork_ += ents_.size() + 1;
    if (instanceWork_ > 50000000u) return KX_ERR_IGES_OUT_OF_MEMORY;
    struct Saved {
        bool translated, unused;
        int result;
        std::vector<kx_OBJ> results;
    };
    std::vector<Saved> saved(ents_.size());
    for (size_t i = 0; i < ents_.size(); ++i) {
        Entity &x = ents_[i];
        saved[i] = {x.translated, x.unused, x.result, std::move(x.results)};
        x.translated = false;
        x.unused = false;
        x.result = 0;
        x.results.clear();
    }
    const Matrix keep = outer_;
    Entity *keepHost = hostOverride_;
    outer_ = place;
    hostOverride_ = nullptr;
    ++instanceDepth_;
    const int r = translate(def);
    std::vector<kx_OBJ> made = def.results;
    --instanceDepth_;
    outer_ = keep;
    hostOverride_ = keepHost;
    for (size_t i = 0; i < ents_.size(); ++i) {
        Entity &x = ents_[i];
        x.translated = saved[i].translated;
        x.unused = saved[i].unused;
        x.result = saved[i].result;
        x.results = std::move(saved[i].results);
    }
    if (r) return r;
    e.results.insert(e.results.end(), made.begin(), made.end());
    return 0;
}

// Singular Subfigure Instance (408): the definition scaled by S, moved by
// (X, Y, Z) and placed by the instance's transformation.
int Reader::singularInstance(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_SUBFIGURE_408_FORM, e.sequence, e.type);
    long de = 0;
    double x[3], s = 1;
    if (!integer(e, 0, &de)) return KX_ERR_IGES_BAD_INTEGER;
    for (int i = 0; i < 3; ++i)
        if (!real(e, size_t(1 + i), &x[i])) return KX_ERR_IGES_BAD_REAL;
    if (e.params.size() > 4 && !e.params[4].text.empty() &&
        e.params[4].text.find_first_not_of(' ') != std::string::npos && !real(e, 4, &s))
        return KX_ERR_IGES_BAD_REAL;
    Entity *def = nullptr;
    if (entityAt(de, &def) || def->type != 308) return KX_ERR_IGES_SUBFIGURE_408_BAD_DEFINITION;
    if (!(s > 0)) return KX_ERR_IGES_SUBFIGURE_408_SCALE;
    Matrix m;
    if (const int r = matrixOf(e, &m, 0)) return r;
    const double u = g_.unitFactor;
    return instantiate(*def, m.after(translation(x[0] * u, x[1] * u, x[2] * u)).after(scaling(s)), e);
}

// The positions an array makes (from 1), in rising order: all of them,
// all but the listed ones (DO 1), or only the listed ones (DO 0). The work
// is the count plus the list, whatever their sizes.
static int arrayPositions(const std::vector<long> &listed, long count, long lc, long dout,
                          std::vector<long> &out) {
    out.clear();
    if (lc == 0 || dout == 1) {
        std::vector<char> left(size_t(count) + 1, 0);
        if (lc != 0)
            for (long l : listed) {
                countWork(KXW_IGES_INSTANCE_STEPS, 1);
                if (l >= 1 && l <= count) left[size_t(l)] = 1;
            }
        for (long k = 1; k <= count; ++k) {
            countWork(KXW_IGES_INSTANCE_STEPS, 1);
            if (!left[size_t(k)]) out.push_back(k);
        }
        return 0;
    }
    if (dout == 0) {
        countWork(KXW_IGES_INSTANCE_STEPS, listed.size());
        for (long l : listed)
            if (l >= 1 && l <= count) out.push_back(l);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    return 0;
}

// Rectangular Array Subfigure Instance (412): NC columns of NR copies.
int Reader::rectangularArray(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_RECT_ARRAY_412_FORM, e.sequence, e.type);
    long de = 0, nc = 0, nr = 0, lc = 0, dout = 0;
    double s = 1, x[3], dx = 0, dy = 0, a = 0;
    if (!integer(e, 0, &de) || !integer(e, 5, &nc) || !integer(e, 6, &nr)) return KX_ERR_IGES_BAD_INTEGER;
    if (!real(e, 1, &s) || !real(e, 2, &x[0]) || !real(e, 3, &x[1]) || !real(e, 4, &x[2]) ||
        !real(e, 7, &dx) || !real(e, 8, &dy) || !real(e, 9, &a))
        return KX_ERR_IGES_BAD_REAL;
    if (!integer(e, 10, &lc)) return KX_ERR_IGES_BAD_INTEGER;
    if (lc && !integer(e, 11, &dout)) return KX_ERR_IGES_BAD_INTEGER;
    Entity *base = nullptr;
    if (const int r = entityAt(de, &base)) return r;
    if (base == &e || !arrayBase(*base)) return KX_ERR_IGES_RECT_ARRAY_412_BAD_BASE;
    if (nc < 1 || nr < 1 || nc > 1000000 || nr > 1000000 || nc * nr > 1000000 || lc < 0 || lc > nc * nr)
        return KX_ERR_IGES_RECT_ARRAY_412_BAD_COUNT;
    if (size_t(lc) + 12 > e.params.size() + (lc ? 0 : 1)) return KX_ERR_IGES_UNEXPECTED_END;
    std::vector<long> listed, positions;
    for (long i = 0; i < lc; ++i) {
        long k = 0;
        if (!integer(e, size_t(12 + i), &k)) return KX_ERR_IGES_BAD_INTEGER;
        listed.push_back(k);
    }
    arrayPositions(listed, nc * nr, lc, dout, positions);
    Matrix m;
    if (const int r = matrixOf(e, &m, 0)) return r;
    const double u = g_.unitFactor;
    for (long k : positions) {
        const long col = (k - 1) / nr, row = (k - 1) % nr;
        // Scaled about the origin, moved to its place in the grid, then the
        // grid turned by A about the vertical through (X, Y, Z).
        const Matrix place = m.after(translation(x[0] * u, x[1] * u, x[2] * u))
                                 .after(rotationZ(a))
                                 .after(translation(col * dx * u, row * dy * u, 0))
                                 .after(scaling(s));
        if (const int r = instantiate(*base, place, e)) return r;
    }
    return 0;
}

// Circular Array Subfigure Instance (414): N copies round a circle, each
// moved without turning.
int Reader::circularArray(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_CIRC_ARRAY_414_FORM, e.sequence, e.type);
    long de = 0, n = 0, lc = 0, dout = 0;
    double x[3], rad = 0, sa = 0, da = 0;
    if (!integer(e, 0, &de) || !integer(e, 1, &n)) return KX_ERR_IGES_BAD_INTEGER;
    if (!real(e, 2, &x[0]) || !real(e, 3, &x[1]) || !real(e, 4, &x[2]) || !real(e, 5, &rad) ||
        !real(e, 6, &sa) || !real(e, 7, &da))
        return KX_ERR_IGES_BAD_REAL;
    if (!integer(e, 8, &lc)) return KX_ERR_IGES_BAD_INTEGER;
    if (lc && !integer(e, 9, &dout)) return KX_ERR_IGES_BAD_INTEGER;
    Entity *base = nullptr;
    if (const int r = entityAt(de, &base)) return r;
    if (base == &e || !arrayBase(*base)) return KX_ERR_IGES_CIRC_ARRAY_414_BAD_BASE;
    if (rad < 0) return KX_ERR_IGES_CIRC_ARRAY_414_RADIUS;
    if (da < 0) return KX_ERR_IGES_CIRC_ARRAY_414_DELTA_ANGLE;
    if (n < 1 || n > 1000000 || lc < 0 || lc > n) return KX_ERR_IGES_CIRC_ARRAY_414_BAD_COUNT;
    std::vector<long> listed, positions;
    for (long i = 0; i < lc; ++i) {
        long k = 0;
        if (!integer(e, size_t(10 + i), &k)) return KX_ERR_IGES_BAD_INTEGER;
        listed.push_back(k);
    }
    arrayPositions(listed, n, lc, dout, positions);
    Matrix m;
    if (const int r = matrixOf(e, &m, 0)) return r;
    const double u = g_.unitFactor;
    for (long k : positions) {
        const double ang = sa + double(k - 1) * da;
        const Matrix place = m.after(
            translation((x[0] + rad * std::cos(ang)) * u, (x[1] + rad * std::sin(ang)) * u, x[2] * u));
        if (const int r = instantiate(*base, place, e)) return r;
    }
    return 0;
}

// The copies an instance makes and the pointer to what it copies; no
// copies for other entities and for counts its translation refuses.
void Reader::instanceShape(Entity &e, double *copies, long *base) {
    *copies = 0;
    *base = 0;
    long n = 0, nr = 1, lc = 0, dout = 0;
    switch (e.type) {
    case 116:
        if (integer(e, 3, base) && *base != 0) *copies = 1;
        return;
    case 408:
        if (integer(e, 0, base)) *copies = 1;
        return;
    case 412:
        if (!integer(e, 0, base) || !integer(e, 5, &n) || !integer(e, 6, &nr) || !integer(e, 10, &lc)) return;
        if (lc && !integer(e, 11, &dout)) return;
        break;
    case 414:
        if (!integer(e, 0, base) || !integer(e, 1, &n) || !integer(e, 8, &lc)) return;
        if (lc && !integer(e, 9, &dout)) return;
        nr = 1;
        break;
    default:
        return;
    }
    // Counts the translation refuses make nothing.
    if (n < 1 || nr < 1 || lc < 0 || n > 1000000 || nr > 1000000 || n * nr > 1000000 || lc > n * nr) return;
    const double all = double(n) * double(nr);
    *copies = lc == 0 ? all : dout == 1 ? std::max(0.0, all - double(lc)) : dout == 0 ? double(lc) : 0;
}

// Instances translate what they copy once per copy, nested instances once
// per copy of their own: the entity translations the file asks for are
// counted before anything is made, and a file that asks for more than an
// import makes is refused with a line naming the count.
int Reader::checkInstanceCost() {
    constexpr double kMaxCopied = 500000;
    const size_t n = ents_.size();
    std::vector<std::vector<int>> children(n);
    for (size_t i = 0; i < n; ++i)
        for (int p : ents_[i].parents)
            if (p >= 0 && size_t(p) < n) children[size_t(p)].push_back(int(i));
    std::vector<double> copies(n, 0), work(n, -1);
    std::vector<long> base(n, 0);
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        if (ents_[i].complete) instanceShape(ents_[i], &copies[i], &base[i]);
        if (copies[i] > 0) any = true;
    }
    if (!any) return 0;
    // The translations one fresh translation of entity b makes: each entity
    // it reaches once, and an instance among them its copies times what its
    // base makes. A cycle counts nothing here (its translation fails).
    std::vector<int> mark(n, 0);
    int pass = 0;
    double visits = 0;
    std::function<double(size_t)> cost = [&](size_t b) -> double {
        if (work[b] >= 0) return work[b];
        work[b] = 0; // in progress
        ++pass;
        double total = 0;
        std::vector<size_t> stack{b};
        mark[b] = pass;
        const int own = pass;
        while (!stack.empty() && total <= kMaxCopied && visits < 5e7) {
            const size_t x = stack.back();
            stack.pop_back();
            visits += 1;
            total += 1;
            Entity *t = nullptr;
            if (copies[x] > 0) {
                if (entityAt(base[x], &t) == 0 && t != &ents_[x]) {
                    total += copies[x] * cost(size_t(t - ents_.data()));
                }
                continue;
            }
            for (int c : children[x])
                if (mark[size_t(c)] != own) {
                    mark[size_t(c)] = own;
                    stack.push_back(size_t(c));
                }
        }
        if (visits >= 5e7) total = kMaxCopied + 1;
        work[b] = total;
        return total;
    };
    double copied = 0;
    for (size_t i = 0; i < n && copied <= kMaxCopied; ++i) {
        Entity *t = nullptr;
        if (copies[i] > 0 && entityAt(base[i], &t) == 0 && t != &ents_[i])
            copied += copies[i] * cost(size_t(t - ents_.data()));
    }
    if (copied <= kMaxCopied) return 0;
    char text[200];
    std::snprintf(
        text, sizeof text,
        "Subfigure instances and arrays ask for more than %.0f copied entities; an import makes at most "
        "%.0f.",
        std::min(copied, 1e15), kMaxCopied);
    report(IGESMSG_LINE, KX_ERR_IGES_OUT_OF_MEMORY, 0, reinterpret_cast<intptr_t>(text));
    return KX_ERR_IGES_OUT_OF_MEMORY;
}

// A Point with a display symbol: the symbol's definition placed at the point.
int Reader::pointSymbol(Entity &e, const Matrix &m, long ptr) {
    Entity *def = nullptr;
    if (entityAt(ptr, &def) || def->type != 308) return KX_ERR_IGES_POINT_116_BAD_SYMBOL;
    double p[3];
    for (int i = 0; i < 3; ++i)
        if (!real(e, size_t(i), &p[i])) return KX_ERR_IGES_BAD_REAL;
    const double u = g_.unitFactor;
    return instantiate(*def, m.after(translation(p[0] * u, p[1] * u, p[2] * u)), e);
}

// Removes the objects of every Subfigure Definition, and the supports they
// made, that nothing else came to depend on.
void Reader::deleteUnreferenced() {
    for (Entity &e : ents_) {
        if (e.type != 308 || e.results.empty()) continue;
        SDAH all{0, nullptr};
        for (kx_OBJ o : e.results) {
            kx_AppendToSDAH(&all, o);
            // The whole support tree: the call answers the list's size.
            SDAH sup{0, nullptr};
            if (kx_GetAllSupports(o, &sup) > 0)
                for (int i = 0; i < sup.count; ++i)
                    kx_AppendToSDAH(&all, sup.data[i]);
            kx_RedimSDAH(&sup, 0);
        }
        // Each object once, in the order gathered.
        std::unordered_set<kx_OBJ> alive;
        std::vector<kx_OBJ> queue;
        for (int i = 0; i < all.count; ++i)
            if (alive.insert(all.data[i]).second) queue.push_back(all.data[i]);
        kx_RedimSDAH(&all, 0);
        std::reverse(queue.begin(), queue.end());
        // An object that nothing depends on goes; its supports are looked at
        // again, since it may have been their last dependent. A full round
        // after the queue runs dry catches what the supports miss.
        for (bool again = true; again;) {
            again = false;
            while (!queue.empty()) {
                kx_OBJ o = queue.back();
                queue.pop_back();
                countWork(KXW_IGES_INSTANCE_STEPS, 1);
                if (!alive.count(o) || kx_NDependents(o) != 0) continue;
                std::vector<kx_OBJ> sups;
                const int ns = kx_NSupports(o);
                for (int i = 0; i < ns; ++i) {
                    kx_OBJ s = nullptr;
                    if (kx_GetObjectSup(o, i, &s) == 0 && s && alive.count(s)) sups.push_back(s);
                }
                alive.erase(o);
                kx_ObjectDestroy(o);
                again = true;
                queue.insert(queue.end(), sups.rbegin(), sups.rend());
            }
            if (again) {
                again = false;
                for (kx_OBJ o : alive) {
                    countWork(KXW_IGES_INSTANCE_STEPS, 1);
                    if (kx_NDependents(o) == 0) {
                        queue.push_back(o);
                        again = true;
                    }
                }
            }
        }
        e.results.clear();
    }
}

// Whether an entity is to be translated under the type mask: definitions
// and instances follow what they point to.
bool Reader::checkOf(Entity &e, uint32_t mask, int depth) {
    if (depth > 32) return false;
    // Definitions and instances are checked once: what they point to may
    // be shared many times over.
    const size_t at = size_t(&e - ents_.data());
    if (checked_.size() != ents_.size()) checked_.assign(ents_.size(), 0);
    if (checked_[at]) return checked_[at] > 0;
    if (e.type == 308 || e.type == 408 || e.type == 412 || e.type == 414 || e.type == 116) {
        checked_[at] = 1; // a cycle back here passes
        const bool ok = checkRefs(e, mask, depth);
        checked_[at] = ok ? 1 : -1;
        return ok;
    }
    return checkRefs(e, mask, depth);
}

bool Reader::checkRefs(Entity &e, uint32_t mask, int depth) {
    long ptr = 0, n = 0;
    Entity *t = nullptr;
    switch (e.type) {
    case 308:
        if (!integer(e, 2, &n) || n < 0 || size_t(n) + 3 > e.params.size()) return true;
        for (long i = 0; i < n; ++i)
            if (integer(e, size_t(3 + i), &ptr) && !entityAt(ptr, &t) && t != &e &&
                !checkOf(*t, mask, depth + 1))
                return false;
        return true;
    case 408:
    case 412:
    case 414:
        if (integer(e, 0, &ptr) && !entityAt(ptr, &t) && t != &e) return checkOf(*t, mask, depth + 1);
        return true;
    case 116:
        if (integer(e, 3, &ptr) && ptr != 0 && !entityAt(ptr, &t) && t != &e)
            return checkOf(*t, mask, depth + 1);
        return (mask & 0x100) != 0;
    default:
        break;
    }
#define IGES_TYPE(ty, nmx, o, bit)                                                                           \
    if (e.type == ty) return (bit) == 0 || ((bit)&mask) != 0;
#include "exchange/iges_entity_types.inc"
#undef IGES_TYPE
    return false;
}

} // namespace kxi
