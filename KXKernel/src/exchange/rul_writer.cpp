// RUL ruling files: for a ruled surface, its straight rulings and the
// magnets, rings, snakes and contours on it, each point given in space and
// in the ruling parameters (s across the rulings, t along them). Records
// are 24 bytes; reals are four-byte MBF singles written byte by byte.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/contours.h"
#include "kxkernel/curves.h"
#include "kxkernel/dependency.h"
#include "kxkernel/dxf.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/exchange.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/sda.h"
#include "kxkernel/strutil.h"
#include "kxkernel/surfaces.h"

namespace {

using P3 = std::array<double, 3>;

// Streams records to a file it neither opens nor closes. The first failed write, seek or
// unrepresentable number clears good_, which nothing sets again; put() then writes no more, so a
// caller needs to test only finish() at the end.
class Records {
public:
    explicit Records(FILE *f) : f_(f) {}
    void text(const std::string &s) {
        char rec[24];
        std::memset(rec, ' ', sizeof rec);
        // Longer text is cut at 24 bytes and shorter text keeps the blanks set above, without a
        // terminating NUL, so the next record still starts on a 24-byte boundary.
        std::memcpy(rec, s.data(), std::min(s.size(), sizeof rec));
        put(rec, sizeof rec);
    }
    void reals(std::initializer_list<double> v) {
        for (double x : v)
            real(x);
    }
    // A value a four-byte MBF real cannot hold (2^127 and above, NaN) would
    // read back as another number: the section fails instead.
    void real(double x) {
        // The range is tested before the cast because converting a double beyond the float range
        // is undefined. The negated test below also catches NaN, which fails every such
        // comparison.
        const float f = std::fabs(x) < 1e38 ? float(x) : 0.0f;
        MBF m;
        if (!(std::fabs(x) < 1e38) || fieeetomsb(&f, &m) != 0) {
            good_ = false;
            return;
        }
        put(m.bytes, 4);
    }
    // Two reals (8 bytes) and a blank-padded name of 16 bytes make up one record; a null name
    // leaves blanks. Heads and points both raise count_, while rulings, written through reals(),
    // do not.
    void head(int kind, const char *name) {
        reals({double(kind), 0.0});
        char rec[16];
        std::memset(rec, ' ', sizeof rec);
        const size_t n = name ? std::min(std::strlen(name), sizeof rec) : 0;
        std::memcpy(rec, name, n);
        put(rec, sizeof rec);
        ++count_;
    }
    void point(double pen, double s, double t, const double *xyz) {
        reals({pen, s, t, xyz[0], xyz[1], xyz[2]});
        ++count_;
    }
    long count() const { return count_; }
    bool good() const { return good_; }
    long tell() {
        const long at = std::ftell(f_);
        if (at < 0) good_ = false;
        return at;
    }
    // Overwrites the single real at offset at, then returns to the end so that later writes append
    // again. It needs a seekable stream: on a pipe tell() fails and so does the whole file.
    void patch(long at, double value) {
        const long end = tell();
        if (!good_ || std::fseek(f_, at, SEEK_SET) != 0) {
            good_ = false;
            return;
        }
        real(value);
        if (std::fseek(f_, end, SEEK_SET) != 0) good_ = false;
    }
    bool finish() { return std::fflush(f_) == 0 && good_; }

private:
    void put(const void *p, size_t n) {
        if (good_ && std::fwrite(p, 1, n, f_) != n) good_ = false;
    }
    FILE *f_;
    bool good_ = true;
    long count_ = 0;
};

double dist(const double *a, const double *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Fraction of the projection of x on the segment a b (clamped to 0..1), or
// -1 when the segment is no longer than smallest.
double fraction(const double *x, const P3 &a, const P3 &b, double smallest) {
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Returning here also prevents a division by zero for coincident ends. As an example, x =
    // (3,1,0) on the segment from (0,0,0) to (4,0,0) gives 12/16 = 0.75.
    if (std::sqrt(len2) <= smallest) return -1;
    const double f = ((x[0] - a[0]) * d[0] + (x[1] - a[1]) * d[1] + (x[2] - a[2]) * d[2]) / len2;
    return std::clamp(f, 0.0, 1.0);
}

// Ruling k runs from first[k] to second[k], so both vectors must have the same length. When alongU
// is set the rulings follow u and are numbered along v.
struct Rulings {
    std::vector<P3> first, second;
    bool alongU = false;
    double smallest = 0;

    // (s, t) of a point of the surface at (u, v).
    void convert(double u, double v, const double *x, double *s, double *t) const {
        // p runs across the rulings and q along them. These plain parameters remain the answer
        // wherever the geometry below is degenerate or the solver fails.
        const double p = alongU ? v : u, q = alongU ? u : v;
        *s = p;
        *t = q;
        const int n = int(first.size()) - 1;
        if (n < 1) return;
        // Index of the strip between rulings m and m + 1. With five rulings n is 4, so p = 0.6
        // gives 2.4 and strip 2; the clamp puts p = 1 in strip 3, since ruling 5 does not exist.
        const int m = std::clamp(int(std::floor(n * p)), 0, n - 1);
        // On an end edge the point is projected on the chord between neighbouring ruling ends and
        // t stays as it was. Halfway along strip 2 of 4, s becomes (2 + 0.5) / 4 = 0.625.
        if (std::fabs(q) < 1e-6 || std::fabs(q - 1) < 1e-6) {
            const std::vector<P3> &edge = std::fabs(q) < 1e-6 ? first : second;
            const double c = fraction(x, edge[size_t(m)], edge[size_t(m + 1)], smallest);
            if (c < 0) return;
            *s = (m + c) / n;
            return;
        }
        const double r = std::round(n * p);
        if (std::fabs(n * p - r) >= 1e-6) {
            // Corner order is both first ends, then both second ends, so st[0] runs across the
            // strip and st[1] along the rulings.
            double C[12];
            for (int c = 0; c < 3; ++c) {
                C[c] = first[size_t(m)][size_t(c)];
                C[3 + c] = first[size_t(m + 1)][size_t(c)];
                C[6 + c] = second[size_t(m)][size_t(c)];
                C[9 + c] = second[size_t(m + 1)][size_t(c)];
            }
            double st[2] = {n * p - m, q};
            if (kx_SolveBilinear(x, C, st) != 0) return;
            *s = (m + st[0]) / n;
            *t = st[1];
            return;
        }
        // Here the point lies on ruling k itself, so s is kept and only t is measured, as the
        // fraction of the ruling's length.
        const int k = std::clamp(int(r), 0, n);
        const double c = fraction(x, first[size_t(k)], second[size_t(k)], smallest);
        if (c >= 0) *t = c;
    }
};

// Kind codes of the group heads (the file's own numbers, not error codes).
enum GroupKind {
    // kx_DumpRUL indexes its name table with the code minus 256, so a change of order here needs
    // the same change there. It also takes a first real in this range for a head, not a pen.
    kGroupContours = 256,
    kGroupXContours = 257,
    kGroupYContours = 258,
    kGroupZContours = 259,
    kGroupCvContours = 260,
    kGroupSnake = 261,
    kGroupMagnet = 262,
    kGroupRing = 263
};

GroupKind contourKind(int type) {
    switch (type) {
    case KX_TYPE_XCONTOURS:
        return kGroupXContours;
    case KX_TYPE_YCONTOURS:
        return kGroupYContours;
    case KX_TYPE_ZCONTOURS:
        return kGroupZContours;
    case KX_TYPE_CVCONTOURS:
        return kGroupCvContours;
    default:
        return kGroupContours;
    }
}

void writeSnake(Records &w, kx_OBJ o, kx_OBJ surface, const Rulings &r) {
    kx::ScopedArray par(kx_ARRAY_REAL), uv(kx_ARRAY_REAL), xyz(kx_ARRAY_REAL);
    kx_OBJ host = nullptr;
    if (kx_Redim(par.get(), 1, 0, 0) != 0) return;
    // One evaluation at parameter 0 finds the host surface, so a snake on another surface is
    // dropped before the full arrays are made.
    kx::A1(par.get(), 0) = 0;
    if (kx_Redim(uv.get(), 3, 0, 0, 0, 0, 1, 2) != 0 || !kx_Snake(o, par.get(), 0, 0, &host, uv.get()) ||
        host != surface)
        return;
    int n = 0;
    if (!kx_CurvDivn(o, 1, &n) || n < 1) return;
    if (kx_Redim(par.get(), 1, 0, n) != 0 || kx_Redim(uv.get(), 3, 0, n, 0, 0, 1, 2) != 0 ||
        kx_Redim(xyz.get(), 3, 0, n, 0, 0, 1, 3) != 0)
        return;
    for (int i = 0; i <= n; ++i)
        kx::A1(par.get(), i) = double(i) / n;
    // Both evaluations come before the head is written, so a snake that fails leaves no head
    // without points.
    if (!kx_Snake(o, par.get(), 0, 0, &host, uv.get()) || !kx_Curve(o, par.get(), 0, 0, xyz.get())) return;
    w.head(kGroupSnake, kx_GetObjectName(o));
    const int colour = kx_GetObjectColor(o);
    for (int i = 0; i <= n; ++i) {
        const double x[3] = {kx::A3(xyz.get(), i, 0, 1), kx::A3(xyz.get(), i, 0, 2),
                             kx::A3(xyz.get(), i, 0, 3)};
        double s, t;
        r.convert(kx::A3(uv.get(), i, 0, 1), kx::A3(uv.get(), i, 0, 2), x, &s, &t);
        // Pen 0 on the first point marks the start of a line; the rest carry the object's colour.
        // Contours follow the same rule for each of their lines.
        w.point(i == 0 ? 0 : colour, s, t, x);
    }
}

void writeContours(Records &w, kx_OBJ o, kx_OBJ surface, const Rulings &r, double size) {
    if (!kx_ForceValidTable(o)) return;
    const int nodes = kx_GetTableChainNumNodes(o);
    const int colour = kx_GetObjectColor(o);
    for (int node = 0; node < nodes; ++node) {
        const TableChain *n = kx_GetObjectTableChainNode(o, node);
        // Contours can be cut on several surfaces; only the chain nodes that refer to this one are
        // written, each under its own head.
        if (!n || n->reference != surface) continue;
        const int lines = n->lines;
        w.head(contourKind(kx_GetObjectType(o)), kx_GetObjectName(o));
        for (int line = 0; line < lines; ++line) {
            int count = 0, stride = 0;
            const double *p = kx_GetTableChainNodeLine(o, node, line, &count, &stride);
            // Five values are read per point, x, y, z, u and v, so a narrower line cannot be
            // converted.
            if (!p || stride < 5) continue;
            const double *last = nullptr;
            for (int i = 0; i < count; ++i) {
                const double *x = p + size_t(i) * size_t(stride);
                // The distance is taken from the last point written, not the last one read, so a
                // run of tiny steps still yields a point once it adds up to more than the limit.
                if (last && dist(x, last) <= size * 1e-6) continue;
                double st[2];
                r.convert(x[3], x[4], x, &st[0], &st[1]);
                w.point(last ? colour : 0, st[0], st[1], x);
                last = x;
            }
        }
    }
}

} // namespace

// Writes header, rulings and then the visible dependents that lie on the surface. The caller keeps
// ownership of out, and after a failure the stream may hold part of the section.
KXAPI int kx_WriteRULForObject(FILE *out, kx_OBJ surface, int direction) {
    if (!surface || !kx_ForceValidTable(surface)) return KX_RUL_INVALID_TABLE;
    int U = 0, V = 0;
    const s_Array *table = kx_GetSurfaceTable(surface, &U, &V);
    if (!table || U < 0 || V < 0) return KX_RUL_INVALID_TABLE;
    if (!out) return KX_RUL_WRITE_FAILED;
    try {
        Rulings r;
        r.alongU = direction == 1;
        const double size = kx_GetObjectSize(surface);
        r.smallest = size * 1e-6;
        const int R = r.alongU ? V + 1 : U + 1;
        for (int k = 0; k < R; ++k) {
            // Table nodes at the two ends of ruling k. With U = 4, V = 1 and direction 0 there are
            // five rulings, each from node (k, 0) to node (k, 1).
            const int i0 = r.alongU ? 0 : k, j0 = r.alongU ? k : 0, i1 = r.alongU ? U : k,
                      j1 = r.alongU ? k : V;
            r.first.push_back({kx::A3(table, i0, j0, 1), kx::A3(table, i0, j0, 2), kx::A3(table, i0, j0, 3)});
            r.second.push_back(
                {kx::A3(table, i1, j1, 1), kx::A3(table, i1, j1, 2), kx::A3(table, i1, j1, 3)});
        }
        char title[260] = "";
        kx_GetModelTitle(kx_GetObjectModel(surface), title);
        char stamp[22] = "";
        kx_DateTime(22, stamp);
        int32_t orient = 0;
        kx_GetObjectOrient(surface, &orient);

        Records w(out);
        w.text(std::string(title) + " " + (kx_GetObjectName(surface) ? kx_GetObjectName(surface) : ""));
        w.text(stamp);
        w.reals({double(R), 0.0, 1.0, 0.0});
        // The item count is the fifth real of this record but is known only after the dependents
        // are written, so its offset is kept and a 0 holds its place.
        const long countAt = w.tell();
        w.reals({0.0, double(orient)});
        for (int k = 0; k < R; ++k)
            w.reals({r.first[size_t(k)][0], r.first[size_t(k)][1], r.first[size_t(k)][2],
                     r.second[size_t(k)][0], r.second[size_t(k)][1], r.second[size_t(k)][2]});

        SDAH deps{0, nullptr};
        kx_GetAllDependents(surface, &deps);
        // The handles are copied out before the kernel array is shrunk to nothing on the next
        // line, because deps.data must not be used after that.
        std::vector<kx_OBJ> list(deps.data, deps.data + deps.count);
        kx_RedimSDAH(&deps, 0);
        for (kx_OBJ o : list) {
            if (kx_GetObjectVis(o) <= 0 || !kx_IsOnEnabledLayer(o)) continue;
            const char sub = kx_GetObjectSubClass(o);
            if (sub == 'm' || sub == 'r') {
                kx_OBJ host = nullptr;
                double u = 0, v = 0, x[3];
                // A dependent may use the surface without lying on it, hence the check of the host
                // as well as the evaluation.
                if (!kx_Magnet(o, &host, &u, &v) || host != surface || !kx_EvalPoint(o, x)) continue;
                double s, t;
                r.convert(u, v, x, &s, &t);
                w.head(sub == 'm' ? kGroupMagnet : kGroupRing, kx_GetObjectName(o));
                // Magnets and rings carry the negated colour as pen, which tells them from the
                // points of lines.
                w.point(-kx_GetObjectColor(o), s, t, x);
            } else if (sub == 'n') {
                writeSnake(w, o, surface, r);
            } else if (sub == 'x') {
                writeContours(w, o, surface, r, size);
            }
        }
        w.patch(countAt, double(w.count()));
        return w.finish() ? 0 : KX_RUL_WRITE_FAILED;
    } catch (const std::bad_alloc &) {
        return KX_RUL_WRITE_FAILED;
    }
}
