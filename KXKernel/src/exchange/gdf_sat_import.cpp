// Surface importers of panel and B-spline files: the low-order Geometric
// Data File (quadrilateral panels grouped into rectangular patches, one
// bilinear surface a patch) and the "exactsur" B-spline records of a SAT
// text file. Both fill a NURBSurface and let the kernel write its records,
// so no text of the file reaches an object record; every count read is
// checked against the words the file still holds before anything is sized.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/regular_file.h"
#include "exchange/text_input.h"
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/array.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/exchange.h"
#include "kxkernel/model.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/replace.h"
#include "kxkernel/sda.h"
#include "kxkernel/shaping.h"

namespace {

// Reads surfaces out of two kinds of text file and adds them to a model. For GDF, panels are read,
// grouped into patches by the edges they share, and each patch becomes a control net whose kernel
// records are turned into objects; points that coincide are merged at the end. For SAT, the whole
// file becomes a list of words, and each record found in it fills a surface that goes in as a
// BSurf or, if that would lose its knots or weights, as a NURB surface. Small guard types free
// files, arrays and records on every way out. The exported functions hold the file open and catch
// failed allocations.
struct Closer {
    FILE *f;
    ~Closer() { std::fclose(f); }
};

// A NURBSurface that frees its arrays.
struct Surface {
    NURBSurface s;
    Surface() { kx_InitializeNURBSurface(&s); }
    ~Surface() { kx_DeallocateNURBSurface(&s); }
    // Sizes the arrays for a net of nu by nv points and fills in uniform knots; the caller
    // supplies the net, with the weight in column 0 and x, y, z in 1 to 3. There are order plus
    // points knots: order 2 with 4 points has 6. Both uniform flags start at 1, to be cleared by
    // whoever stores something else. After a false return the destructor still cleans up.
    bool size(int uOrder, int vOrder, int nu, int nv) {
        s.uOrder = uOrder;
        s.vOrder = vOrder;
        s.nvu = nu;
        s.nvv = nv;
        s.unif_wts = 1;
        s.unif_knots = 1;
        s.uKnots.kind = s.vKnots.kind = s.ctrlNet.kind = kx_ARRAY_REAL;
        if (kx_Redim(&s.uKnots, 1, 1, uOrder + nu) != 0 || kx_Redim(&s.vKnots, 1, 1, vOrder + nv) != 0 ||
            kx_Redim(&s.ctrlNet, 3, 1, nu, 1, nv, 0, 3) != 0)
            return false;
        kx_KNOTS(uOrder, nu, &s.uKnots);
        kx_KNOTS(vOrder, nv, &s.vKnots);
        return true;
    }
};

// Empties the record list when its scope ends, also when a loop is left by continue or an
// exception.
struct Records {
    SDAS r{0, nullptr};
    ~Records() { kx_RedimSDAS(&r, 0); }
};

// ---- GDF ----

using Panel = std::array<std::array<double, 3>, 4>;

// Corners N, O, P, M by orientation code 1 to 8.
const int kCorner[9][4] = {{0, 0, 0, 0}, {0, 3, 1, 2}, {3, 2, 0, 1}, {2, 1, 3, 0}, {1, 0, 2, 3},
                           {3, 0, 2, 1}, {2, 3, 1, 0}, {1, 2, 0, 3}, {0, 1, 3, 2}};

class PanelGeometry {
public:
    PanelGeometry(const std::vector<Panel> &p, double tol) : p_(p), tol_(tol) {}
    // Compares coordinate by coordinate, so the tolerance is a box and not a sphere.
    bool same(const std::array<double, 3> &a, const std::array<double, 3> &b) const {
        return std::fabs(a[0] - b[0]) <= tol_ && std::fabs(a[1] - b[1]) <= tol_ &&
               std::fabs(a[2] - b[2]) <= tol_;
    }
    // The code of the edge panel a (0-based) shares with panel b, or 0.
    int edgeCode(size_t a, size_t b) const {
        // Two panels wound the same way run along a shared edge in opposite directions, which is
        // why the corners are paired crosswise. The edge must also be opposite sides of the two
        // panels, so a run goes straight on. With b at (0,0), (1,0), (1,1), (0,1) and a one unit
        // further in x, a's corner 0 meets b's corner 1 and 3 meets 2: code 1. The first match
        // wins.
        const Panel &A = p_[a], &B = p_[b];
        if (same(A[0], B[1]) && same(A[3], B[2])) return 1;
        if (same(A[3], B[0]) && same(A[2], B[1])) return 2;
        if (same(A[2], B[3]) && same(A[1], B[0])) return 3;
        if (same(A[1], B[2]) && same(A[0], B[3])) return 4;
        return 0;
    }

private:
    const std::vector<Panel> &p_;
    double tol_;
};

// A run of consecutive panels, each joined to the one before by the same edge code. A panel on its
// own has count 1 and code 1.
struct Strip {
    size_t first, count;
    int code;
};
// u is the number of panels in a strip and v the number of strips. Codes 1 to 4 give the strip's
// direction; 5 to 8 are the same directions with the next strip on the other side.
struct Patch {
    size_t first, u, v;
    int code;
};

// Relies on the order of the panels in the file: a panel is compared with the one before it, and a
// strip with the strip before it, so nothing is searched for. Six panels laid out 3 by 2 have edge
// codes 0, 1, 1, 0, 1, 1, which give two strips of 3 and then one patch with u = 3 and v = 2.
std::vector<Patch> findPatches(const std::vector<Panel> &panels, double tol) {
    const PanelGeometry g(panels, tol);
    const size_t n = panels.size();
    std::vector<int> edge(n, 0);
    for (size_t k = 1; k < n; ++k)
        edge[k] = g.edgeCode(k, k - 1);
    std::vector<Strip> strips;
    for (size_t k = 0; k < n;) {
        Strip s{k, 1, 1};
        // The second panel sets the code of the strip. The next strip starts where the code
        // changes, so each panel lands in exactly one strip.
        if (k + 1 < n && edge[k + 1] != 0) {
            s.code = edge[k + 1];
            while (k + s.count < n && edge[k + s.count] == s.code)
                ++s.count;
        }
        strips.push_back(s);
        k += s.count;
    }
    std::vector<Patch> patches;
    for (size_t j = 0; j < strips.size(); ++j) {
        const Strip &s = strips[j];
        int code = 0;
        if (j > 0) {
            const Strip &b = strips[j - 1];
            if (b.count == s.count && b.code == s.code) {
                const int e = g.edgeCode(s.first, b.first);
                // The neighbouring codes in the cycle 1 to 4 stand for the two long sides of a
                // strip. For strip code 1, an edge code of 4 keeps patch code 1, while 2 gives 1 +
                // 4 = 5.
                const int before = s.code == 1 ? 4 : s.code - 1, after = s.code == 4 ? 1 : s.code + 1;
                if (e != 0 && e == before)
                    code = s.code;
                else if (e != 0 && e == after)
                    code = s.code + 4;
            }
        }
        // The first strip to join settles on which side the patch grows; later ones must agree. A
        // patch of one strip with code 1 may turn into code 5, after which a strip with code 1
        // starts a new patch. A non-zero code implies j > 0, so there is a last patch to look at.
        if (code != 0 && (patches.back().v == 1 || code == patches.back().code)) {
            ++patches.back().v;
            patches.back().code = code;
        } else {
            patches.push_back(Patch{s.first, s.count, 1, s.code});
        }
    }
    return patches;
}

// Reads the panels; 0 or KX_GDF_SHORT.
int readPanels(FILE *f, std::vector<Panel> &panels) {
    kxx::LineReader in(f, 1024);
    std::string line;
    for (int h = 0; h < 3; ++h) {
        if (!in.next(line)) return KX_GDF_SHORT;
        if (h > 0 && kxx::splitWords(line).size() < 2) return KX_GDF_SHORT;
    }
    std::vector<double> values;
    for (int block = 0; block < 2; ++block) {
        // The file may end after any block: a missing or blank count line stops the reading
        // without an error.
        if (!in.next(line)) break;
        const auto w = kxx::splitWords(line);
        if (w.empty()) break;
        bool ok = false;
        size_t used = 0;
        const double count = kxx::leadingReal(w[0], &ok, &used);
        // A count must be a whole word, not negative, without a fraction and at most 1e9, which
        // makes the conversion below valid.
        if (!ok || used != w[0].size() || count < 0 || count != std::floor(count) || count > 1e9)
            return KX_GDF_SHORT;
        // Each panel has 4 corners of 3 numbers, so a count of 2 asks for 24 more. The list grows
        // as numbers are read, so a large count alone reserves nothing. Words left over on the
        // line that completes the block are dropped.
        const size_t want = values.size() + size_t(count) * 12;
        while (values.size() < want) {
            if (!in.next(line)) return KX_GDF_SHORT;
            for (std::string_view x : kxx::splitWords(line)) {
                if (values.size() == want) break;
                const double v = kxx::leadingReal(x, &ok, &used);
                if (!ok || used != x.size()) return KX_GDF_SHORT;
                values.push_back(v);
            }
        }
    }
    panels.resize(values.size() / 12);
    for (size_t p = 0; p < panels.size(); ++p)
        for (int c = 0; c < 4; ++c)
            for (int x = 0; x < 3; ++x)
                panels[p][size_t(c)][size_t(x)] = values[p * 12 + size_t(c) * 3 + size_t(x)];
    return 0;
}

// Merges the new points that lie within tol of each other or of other
// points of the model: the first in model order takes the place of the rest.
void mergePoints(kx_MODEL model, const std::vector<kx_OBJ> &fresh, double tol) {
    std::vector<kx_OBJ> all;
    std::vector<std::array<double, 3>> at;
    std::unordered_map<kx_OBJ, int> index;
    kxx::PointHash hash(tol);
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectClass(o) != KX_CLASS_POINT) continue;
        std::array<double, 3> p;
        // A point without a position gets no index, so the loop over the new points passes it by.
        if (!kx_EvalPoint(o, p.data())) continue;
        all.push_back(o);
        at.push_back(p);
        const int id = int(all.size());
        index[o] = id;
        hash.insert(id, p.data());
    }
    std::vector<char> gone(all.size() + 1, 0);
    for (kx_OBJ o : fresh) {
        auto it = index.find(o);
        // A replaced point is skipped by its flag; its handle serves only as a lookup key here.
        if (it == index.end() || gone[size_t(it->second)]) continue;
        const auto &p = at[size_t(it->second - 1)];
        std::vector<int> near;
        auto within = [&](int id) {
            const auto &q = at[size_t(id - 1)];
            return !gone[size_t(id)] && std::fabs(p[0] - q[0]) <= tol && std::fabs(p[1] - q[1]) <= tol &&
                   std::fabs(p[2] - q[2]) <= tol;
        };
        // The new point itself is in the hash, so it is the one kept when nothing earlier lies
        // near it. If an old point 1 and new points 2 and 3 coincide, the turn of 2 keeps 1 and
        // replaces both 2 and 3.
        const int keep = hash.find(p.data(), within);
        if (!keep) continue;
        // Always answering false makes the search run through all candidates instead of stopping
        // at the first. They are collected before any replacement, because the flags set below
        // change what within answers.
        hash.find(p.data(), [&](int id) {
            if (id != keep && within(id)) near.push_back(id);
            return false;
        });
        for (int id : near) {
            gone[size_t(id)] = 1;
            kx_ReplaceObject(all[size_t(id - 1)], all[size_t(keep - 1)], 0);
        }
    }
}

std::string framePointRecord(const std::string &absRecord, const char *frameName) {
    // "AbsPoint name colour 1 / x y z ;" as the kernel writes it, made into
    // "FramePoint name colour 1 / 0 frame * x y z ;".
    const size_t slash = absRecord.find(" / ");
    if (absRecord.rfind("AbsPoint ", 0) != 0 || slash == std::string::npos) return absRecord;
    // 9 is the length of "AbsPoint ", and slash + 2 keeps the blank before the coordinates. With
    // frame F, "AbsPoint P 14 1 / 1 2 3 ;" becomes "FramePoint P 14 1 / 0 F * 1 2 3 ;".
    return "FramePoint " + absRecord.substr(9, slash - 9) + " / 0 " + frameName + " *" +
           absRecord.substr(slash + 2);
}

int importGDF(kx_MODEL model, FILE *f, kx_OBJ frame, int kind, int layer) {
    std::vector<Panel> panels;
    if (const int rc = readPanels(f, panels)) return rc;
    if (panels.empty()) return 0;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const Panel &p : panels)
        for (const auto &c : p)
            for (int x = 0; x < 3; ++x) {
                lo[x] = std::min(lo[x], c[size_t(x)]);
                hi[x] = std::max(hi[x], c[size_t(x)]);
            }
    // One millionth of the diagonal of the box round all corners: a box of 3 by 4 by 0 gives 5e-6.
    // An extent whose square overflows is refused here, before any object is made.
    const double tol =
        1e-6 * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                         (hi[2] - lo[2]) * (hi[2] - lo[2]));
    if (!std::isfinite(tol)) return KX_GDF_SHORT;
    const bool inFrame = frame && frame != kx_DEFAULTOBJECT && kx_GetObjectName(frame);
    const std::vector<Patch> patches = findPatches(panels, tol);
    std::vector<kx_OBJ> points;
    int rc = 0, number = 0;
    for (const Patch &pt : patches) {
        ++number;
        Surface s;
        // Order 2 both ways makes the surface bilinear between its points, and u by v panels have
        // u + 1 by v + 1 corners.
        if (!s.size(2, 2, int(pt.u + 1), int(pt.v + 1))) return KX_GDF_SHORT;
        const int *cn = kCorner[pt.code >= 1 && pt.code <= 8 ? pt.code : 1];
        for (size_t l = 0; l <= pt.u; ++l)
            for (size_t k = 0; k <= pt.v; ++k) {
                // An inner net point belongs to four panels, and this picks one of them; the first
                // row and column fall back on the first strip and panel. In a 3 by 2 patch of code
                // 1 starting at panel 0, l = 3 and k = 2 take panel 0 + 3 * 1 + 3 - 1 = 5 and its
                // corner 2.
                const size_t panel = pt.first + pt.u * (k > 0 ? k - 1 : 0) + std::max<size_t>(l, 1) - 1;
                const int corner = k == 0 ? (l == 0 ? cn[0] : cn[2]) : (l == 0 ? cn[1] : cn[3]);
                kx::A3(&s.s.ctrlNet, int(l + 1), int(k + 1), 0) = 1.0;
                for (int x = 0; x < 3; ++x)
                    kx::A3(&s.s.ctrlNet, int(l + 1), int(k + 1), x + 1) =
                        panels[panel][size_t(corner)][size_t(x)];
            }
        Records rec;
        rc = kx_MakeBSurfFromData(model, &s.s, "", kind, nullptr, 14, 10, 2 + (number - 1) % 4, 1, &rec.r);
        // A patch without records is passed over and the remaining ones still go in.
        if (rc != 0) continue;
        const int U = int(pt.u), V = int(pt.v);
        for (int i = 0; i < rec.r.count; ++i) {
            std::string text = kx_GetAtSDASPtr(&rec.r, i) ? kx_GetAtSDASPtr(&rec.r, i) : "";
            if (inFrame) text = framePointRecord(text, kx_GetObjectName(frame));
            kx_OBJ o = kx_CreateObjectFromSyntax(model, text.c_str(), nullptr);
            if (!o) continue;
            kx_SetObjectLayer(o, layer);
            const int cls = kx_GetObjectClass(o);
            if (cls == KX_CLASS_POINT) {
                points.push_back(o);
            } else if (cls == KX_CLASS_CURVE) {
                kx_SetObjectInt(o, 0, kind == 2 ? V : U);
                kx_SetObjectInt(o, 1, 1);
                kx_SetObjectVis(o, 1);
            } else if (cls == KX_CLASS_SURFACE) {
                // Kind 2 exchanges the two directions: a 3 by 2 patch stores 3 and 2 for kinds 0
                // and 1, but 2 and 3 for kind 2.
                kx_SetObjectInt(o, 0, kind == 2 ? V : U);
                kx_SetObjectInt(o, 1, 1);
                kx_SetObjectInt(o, 2, kind == 2 ? U : V);
                kx_SetObjectInt(o, 3, 1);
                kx_SetObjectVis(o, 3);
            }
        }
    }
    // Has to wait for all patches, since neighbouring patches each make their own points along a
    // common edge.
    mergePoints(model, points, tol);
    return rc;
}

// ---- SAT ----

class Words {
public:
    explicit Words(FILE *f) {
        kxx::LineReader in(f, 1024);
        std::string line;
        while (in.next(line))
            for (std::string_view w : kxx::splitWords(line))
                words_.emplace_back(w);
    }
    // at_ does not pass the end, because next and skip both test first, so the subtraction cannot
    // wrap.
    size_t left() const { return words_.size() - at_; }
    bool next(std::string &w) {
        if (at_ >= words_.size()) return false;
        w = words_[at_++];
        return true;
    }
    bool skip(size_t n) {
        if (left() < n) return false;
        at_ += n;
        return true;
    }
    bool integer(long long *v) {
        std::string w;
        bool ok = false;
        if (!next(w)) return false;
        const double d = kxx::leadingReal(w, &ok);
        // Not-a-number fails the comparison with its floor and infinity fails the limit, so the
        // cast is defined. "3.0" is read as 3 and "3.5" is refused.
        if (!ok || d != std::floor(d) || std::fabs(d) > 1e9) return false;
        *v = (long long)d;
        return true;
    }
    bool real(double *v) {
        std::string w;
        bool ok = false;
        if (!next(w)) return false;
        *v = kxx::leadingReal(w, &ok);
        return ok && std::isfinite(*v);
    }

private:
    std::vector<std::string> words_;
    size_t at_ = 0;
};

// One direction's knots: order, distinct knots (value, multiplicity).
struct Knots {
    int order = 0;
    std::vector<std::pair<double, long long>> distinct;
    long long total = 0;
    // Each end knot is counted order - 1 times in the file, one less than in the kernel's arrays,
    // hence the 2. Order 4 with knots 0 and 1, three times each, gives 6 - 4 + 2 = 4 points.
    int points() const { return int(total - order + 2); }
};

bool readKnots(Words &w, long long count, Knots &k) {
    // The order must be set before the call, as points() uses it. A knot takes two words, which
    // bounds the count by what is left. Values must rise strictly, so the last minus the first,
    // the divisor in setKnots, is above zero.
    if (count < 2 || size_t(count) * 2 > w.left()) return false;
    for (long long i = 0; i < count; ++i) {
        double v;
        long long m;
        if (!w.real(&v) || !w.integer(&m) || m < 1 || m > 64) return false;
        if (!k.distinct.empty() && v <= k.distinct.back().first) return false;
        k.distinct.emplace_back(v, m);
        k.total += m;
    }
    return k.points() >= k.order && k.points() <= 100000;
}

// Writes the interior knots of one direction, mapped onto 0 to 1.
void setKnots(const Knots &k, s_Array *knots, int32_t *uniform) {
    const double a = k.distinct.front().first, b = k.distinct.back().first;
    // The first order knots and those after index points() stay as size() made them. Order 4 with
    // knots 0, 5 and 10 counted 3, 1 and 3 times has 5 points, so index 5 alone is set, to (5 - 0)
    // / (10 - 0) = 0.5. The bound on pos protects the end knots from surplus multiplicities.
    int pos = k.order + 1;
    for (size_t i = 0; i < k.distinct.size(); ++i) {
        if (k.distinct[i].second > 1) *uniform = 0;
        if (i == 0 || i + 1 == k.distinct.size()) continue;
        for (long long m = 0; m < k.distinct[i].second && pos <= k.points(); ++m)
            kx::A1(knots, pos++) = (k.distinct[i].first - a) / (b - a);
    }
}

// Reads one record after its "exactsur" word into s; false when the record
// is cut short or its numbers cannot describe a surface.
bool readRecord(Words &w, Surface &s) {
    long long du, dv, nu, nv;
    if (!w.skip(2) || !w.integer(&du) || !w.integer(&dv) || !w.skip(5) || !w.integer(&nu) || !w.integer(&nv))
        return false;
    if (du < 1 || dv < 1 || du > 30 || dv > 30) return false;
    Knots ku, kv;
    ku.order = int(du + 1);
    kv.order = int(dv + 1);
    if (!readKnots(w, nu, ku) || !readKnots(w, nv, kv)) return false;
    const long long n = (long long)ku.points() * kv.points();
    // Tested before sizing: a point takes four words. Both factors are at most 100000, so the
    // product fits.
    if (n * 4 > (long long)w.left()) return false;
    if (!s.size(ku.order, kv.order, ku.points(), kv.points())) return false;
    // Must follow size(), which writes uniform knots and sets the flags again.
    setKnots(ku, &s.s.uKnots, &s.s.unif_knots);
    setKnots(kv, &s.s.vKnots, &s.s.unif_knots);
    double w0 = 0;
    for (int j = 1; j <= kv.points(); ++j)
        for (int i = 1; i <= ku.points(); ++i) {
            double x[4];
            for (double &c : x)
                if (!w.real(&c)) return false;
            // Weights need only equal the first one, not 1. The file puts the weight last, while
            // the net has it in column 0, and the u index runs fastest.
            if (i == 1 && j == 1)
                w0 = x[3];
            else if (x[3] != w0)
                s.s.unif_wts = 0;
            kx::A3(&s.s.ctrlNet, i, j, 0) = x[3];
            for (int c = 0; c < 3; ++c)
                kx::A3(&s.s.ctrlNet, i, j, c + 1) = x[c];
        }
    return true;
}

// Whether a record's knots are those of a uniform clamped B-spline and its
// weights all alike, which is all a BSurf carries.
bool uniformNet(const NURBSurface &s) {
    if (!s.unif_wts) return false;
    Surface u;
    // A second surface of the same shape supplies the uniform knots to compare with. If it cannot
    // be made the answer is false, and the surface then keeps its knots as a NURB surface.
    if (!u.size(s.uOrder, s.vOrder, s.nvu, s.nvv)) return false;
    for (int i = 1; i <= s.uOrder + s.nvu; ++i)
        if (std::fabs(kx::A1(&s.uKnots, i) - kx::A1(&u.s.uKnots, i)) > 1e-12) return false;
    for (int i = 1; i <= s.vOrder + s.nvv; ++i)
        if (std::fabs(kx::A1(&s.vKnots, i) - kx::A1(&u.s.vKnots, i)) > 1e-12) return false;
    return true;
}

} // namespace

KXAPI int kx_ImportGDF(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer) {
    FILE *f = model && path ? kxb::openRegularFile(path) : nullptr;
    // A null model or path is answered like a file that will not open. The kind is tested once the
    // guard holds the file, so that return closes it too.
    if (!f) return KX_GDF_CANNOT_OPEN;
    Closer closer{f};
    if (kind < 0 || kind > 2) return KX_GDF_BAD_KIND;
    try {
        return importGDF(model, f, frame, kind, layer);
    } catch (const std::bad_alloc &) {
        return KX_GDF_SHORT;
    }
}

KXAPI int kx_ImportSAT(kx_MODEL model, const char *path, kx_OBJ /*frame*/, int kind, int layer) {
    FILE *f = model && path ? kxb::openRegularFile(path) : nullptr;
    if (!f) return KX_SAT_CANNOT_OPEN;
    Closer closer{f};
    if (kind < 0 || kind > 2) return KX_SAT_BAD_KIND;
    int rc = 0;
    try {
        Words w(f);
        std::string word;
        while (w.next(word)) {
            // Words outside records are passed over, and readRecord consumes its own, so the scan
            // goes on behind each record. A file without the word returns 0 and leaves the model
            // as it was.
            if (word != "exactsur") continue;
            Surface s;
            if (!readRecord(w, s)) return KX_SAT_BAD_RECORD;
            if (!uniformNet(s.s)) {
                // The model's BSurf is a uniform, non-rational B-spline: knots
                // set out otherwise, or weights that differ, would be lost, so
                // such a surface keeps them as a NURB surface.
                kx_OBJ last = nullptr;
                // The last object is noted before the surface is added, so everything behind it
                // afterwards is new and gets the layer. This counts on additions going to the end
                // of the model's list; in an empty model the walk begins at the first object.
                for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
                    last = o;
                kx_OBJ made = kx_NURBSurfAddToModel(model, &s.s, 0, "SatSf");
                rc = made ? 0 : KX_SAT_BAD_RECORD;
                if (made) kx_SetObjectColor(made, 2);
                for (kx_OBJ o = last ? kx_GetObjectNextObj(last) : kx_GetModelFirstObj(model); o;
                     o = kx_GetObjectNextObj(o))
                    kx_SetObjectLayer(o, layer);
                continue;
            }
            Records rec;
            rc = kx_MakeBSurfFromData(model, &s.s, "", kind, nullptr, 14, 11, 2, 0, &rec.r);
            // Every object made goes to the layer asked for, as with GDF.
            SDAH made{0, nullptr};
            if (rc == 0) rc = kx_AddObjectsToModel(model, &rec.r, &made);
            for (int i = 0; i < made.count; ++i)
                kx_SetObjectLayer(made.data[i], layer);
            // This list has no guard type, so it is emptied by hand on each pass.
            kx_RedimSDAH(&made, 0);
        }
    } catch (const std::bad_alloc &) {
        return KX_SAT_BAD_RECORD;
    }
    return rc;
}
