// Tessellation of a composite surface: one triangle mesh whose faces share
// their vertices along the edges where the B-rep joins them.
//
// Every B-rep edge is divided into points between its contacts (the
// adjacency records sorted along the edge). A point made at a contact is
// tagged (adjacency id, index); twin records share their id, so the points
// two edges make at the same contact carry equal tags and are identified
// by them, never by distance. A stretch two edges share (a RANGE contact) is
// divided once and its points copied onto the partner edge, so both sides
// of the seam carry the same points. Each face is triangulated in its
// parameter plane with its boundary points as its first vertices, and the
// face meshes are merged into one record by the tags.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/brep.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/trimmed.h"
#include "kxkernel/vecmath.h"
#include "topology/brep_internal.h"

namespace kxtopo {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A tag: the contact a point was made at and its index there. Two tags
// match when their contacts carry the same adjacency id and the indices
// are equal.
struct Tag {
    const BRepAdjacency *contact;
    int32_t index;
};

bool sameTag(const Tag &a, const Tag &b) { return a.contact->id == b.contact->id && a.index == b.index; }

uint64_t tagKey(const Tag &t) { return (uint64_t(uint32_t(t.contact->id)) << 32) | uint32_t(t.index); }

struct TessPoint {
    double t = 0;
    double u = 0, v = 0;
    double point[3] = {0, 0, 0};
    const BRepAdjacency *contact = nullptr;
    int32_t tagIndex = 0;
    std::vector<Tag> tags;

    bool has(const Tag &g) const {
        return std::any_of(tags.begin(), tags.end(), [&](const Tag &h) { return sameTag(g, h); });
    }
    bool sharesTagWith(const TessPoint &o) const {
        return std::any_of(tags.begin(), tags.end(), [&](const Tag &g) { return o.has(g); });
    }
};

// One contact of an edge with its parameters on that edge: lo = hi except
// for a RANGE, whose range [lo, hi] is ascending.
struct Contact {
    const BRepAdjacency *rec = nullptr;
    double lo = 0, hi = 0;
    bool range = false;
    bool closedSelf = false; // one of the two records of a closed edge meeting itself
};

// The points of an edge between two contacts; kind 1 for the stretch of a
// RANGE contact.
struct Interval {
    const BRepEdge *edge = nullptr;
    const Contact *start = nullptr, *end = nullptr;
    int kind = 0;
    double r0 = 0, r1 = 0; // the RANGE stretch on this edge
    Interval *partner = nullptr;
    std::vector<TessPoint> points;
};

struct Settings {
    double chord = 1e-5;
    double merge = 1e-6;
    int64_t wanted = 0;
    double h = std::numeric_limits<double>::infinity();
    double totalArea = 0;
};

kx_OBJ baseOf(kx_OBJ s) { return kx_GetObjectType(s) == KX_TYPE_TRIMSURF ? kx_GetTrimSurfBaseSurf(s) : s; }

int divisionProduct(kx_OBJ o, int pair) {
    int32_t d[6] = {0, 0, 0, 0, 0, 0};
    int count = 0;
    if (!o || !kx_GetObjectDivisions(o, d, &count) || count < 2 * pair + 2) return 1;
    return std::max(1, int(d[2 * pair]) * int(d[2 * pair + 1]));
}

// Evaluation of one edge: (u, v) on its face's base surface and the point.
class EdgeCurve {
public:
    explicit EdgeCurve(const BRepEdge *e) : e_(e), base_(baseOf(e->face->surface)) {
        if (e->type == 4)
            divisions_ = e->snake ? divisionProduct(e->snake, 0) : 1;
        else
            divisions_ = divisionProduct(base_, (e->type == 0 || e->type == 2) ? 0 : 1);
    }
    int divisions() const { return divisions_; }

    // The edge's own curve at t: its snake (or the magnet or ring of a point
    // piece), else the side of the untrimmed surface it runs along.
    bool at(double t, TessPoint &p) const {
        p.t = t;
        double uv[2] = {0, 0};
        if (e_->snake) {
            kx_OBJ host = nullptr;
            const bool ok = kx_GetObjectClass(e_->snake) == KX_CLASS_POINT
                                ? kx_Magnet(e_->snake, &host, &uv[0], &uv[1]) != 0
                                : kx_SnakePt(e_->snake, t, &host, uv) != 0;
            if (!ok) return false;
        } else {
            switch (e_->type) {
            case 0:
                uv[0] = t;
                uv[1] = 0;
                break;
            case 1:
                uv[0] = 1;
                uv[1] = t;
                break;
            case 2:
                uv[0] = t;
                uv[1] = 1;
                break;
            case 3:
                uv[0] = 0;
                uv[1] = t;
                break;
            default:
                return false;
            }
        }
        p.u = uv[0];
        p.v = uv[1];
        return base_ && kx_SurfPoint(base_, uv, p.point) != 0;
    }

    // Length between two parameters by straight steps: a snake edge with
    // its division count of steps, a side with one step a division.
    double length(double t0, double t1) const {
        if (e_->type < 0) return 0;
        const double d = std::fabs(t1 - t0);
        if (d == 0) return 0;
        int n = divisions_;
        if (e_->type != 4) n = std::max(1, int(std::ceil(d * divisions_ - 0.5)));
        double len = 0;
        TessPoint a, b;
        if (!at(t0, a)) return 0;
        for (int k = 1; k <= n; ++k) {
            if (!at(t0 + (t1 - t0) * k / n, b)) return len;
            len += kx_Distance3(a.point, b.point);
            a = b;
        }
        return len;
    }

private:
    const BRepEdge *e_;
    kx_OBJ base_;
    int divisions_ = 1;
};

bool sameUV(const TessPoint &a, const TessPoint &b) {
    return std::fabs(a.u - b.u) + std::fabs(a.v - b.v) <= 1e-12;
}

// Appends the incoming points to a list. The first incoming point joins
// the list's last point when they share a tag (the next piece starts where
// the last ended); every other point is copied. With consume set, tags
// present on both sides of a join are removed from the joined point.
// Pieces are joined only at their ends: on a closed surface a point inside
// a piece may carry the tag of a point met earlier (the two ends of a
// closed edge, the two sides of a seam), and merging it there would drop a
// corner of the face's parameter polygon.
void appendJoined(std::vector<TessPoint> &to, const std::vector<TessPoint> &from, bool reversed,
                  bool consume) {
    const size_t n = from.size();
    for (size_t k = 0; k < n; ++k) {
        const TessPoint &p = from[reversed ? n - 1 - k : k];
        if (k == 0 && !to.empty() && to.back().sharesTagWith(p)) {
            TessPoint &q = to.back();
            std::vector<Tag> kept;
            for (const Tag &g : q.tags)
                if (!consume || !p.has(g)) kept.push_back(g);
            for (const Tag &g : p.tags)
                if (!q.has(g)) kept.push_back(g);
            q.tags.swap(kept);
            continue;
        }
        to.push_back(p);
    }
}

class Tessellator {
public:
    Tessellator(kx_OBJ object, const BRep &brep) : object_(object), brep_(brep) {}

    TrimSurfTriangulation *run();

private:
    void settings();
    double loopChord(const BRepLoop *l) const;
    bool divideEdge(const BRepEdge *e, std::vector<TessPoint> &out);
    std::vector<Contact> sortedContacts(const BRepEdge *e, const EdgeCurve &c) const;
    bool ordinary(Interval &iv, const EdgeCurve &c, bool sameContact);
    bool rangeInterval(Interval &iv, const EdgeCurve &c);
    double correct(const EdgeCurve &c, double t, const double target[3], double lo, double hi) const;
    bool face(const BRepFace *f, double area, double baseArea);
    bool mergeFace(const std::vector<TessPoint> &boundary, const TrimSurfTriangulation &t);

    kx_OBJ object_;
    const BRep &brep_;
    Settings set_;
    double chord_ = 1e-5; // the current loop's chord tolerance
    std::deque<Contact> contacts_;
    std::deque<Interval> intervals_;
    std::unordered_map<int32_t, Interval *> ranges_; // first RANGE interval made for an adjacency id
    // The merged mesh: global points (their tags) with their vertex numbers.
    std::vector<std::vector<Tag>> globalTags_;
    std::vector<int> globalVertex_;
    std::unordered_map<uint64_t, std::vector<int>> tagIndex_; // tag → global points that had it
    int lastMatch_ = 0;
    std::vector<std::pair<double, double>> areas_; // each face's area and its base surface's
    std::vector<double> vertices_;
    std::vector<int32_t> triangles_;
};

void Tessellator::settings() {
    // Total area of the faces (faces whose area fails are left out).
    set_.totalArea = 0;
    for (const BRepFace *f = brep_.firstFace; f; f = f->next) {
        double a = 0, b = 0;
        if (!surfaceArea(f->surface, &a)) a = 0;
        set_.totalArea += a;
        kx_OBJ base = baseOf(f->surface);
        if (base == f->surface)
            b = a;
        else if (!base || !surfaceArea(base, &b))
            b = 0;
        areas_.push_back({a, b});
    }
    const double size = kx_GetObjectSize(object_);
    set_.chord = size > 0 ? 0.00125 * size : 1e-05;
    set_.merge = brep_.tolerance;
    int32_t n = 0;
    kx_GetObjectInt(object_, 2, &n);
    kx_MODEL model = kx_GetObjectModel(object_);
    const int64_t m = model ? std::max(kx_GetModelDivMult(model), 1) : 1;
    set_.wanted = std::clamp<int64_t>(m * m * int64_t(n), 0, std::numeric_limits<int32_t>::max());
    // With no triangles wanted the target length is infinite: every
    // interval starts with one step and only the chord tolerance divides it.
    const double q = set_.wanted > 0 ? set_.totalArea / double(set_.wanted) / 0.433 : 0.0;
    set_.h = set_.wanted == 0 ? std::numeric_limits<double>::infinity() : q > 0 ? std::sqrt(q) : 0.0;
}

// The sagitta of a circle with the loop's perimeter divided into c chords
// of about the target length (at least 3).
double Tessellator::loopChord(const BRepLoop *l) const {
    double L = 0;
    for (const BRepEdge *e = l->firstEdge; e; e = e->next)
        L += EdgeCurve(e).length(0, 1);
    double c = 3;
    if (set_.h > 0 && std::isfinite(L / set_.h)) c = std::max(3.0, std::floor(L / set_.h) + 1);
    const double chord = (1 - std::cos(kPi / c)) * L / (2 * kPi);
    return chord > 0 ? chord : set_.chord;
}

std::vector<Contact> Tessellator::sortedContacts(const BRepEdge *e, const EdgeCurve &c) const {
    std::vector<Contact> cs;
    bool firstSelf = true;
    for (int k = 0; k < e->adjacencies.count; ++k) {
        const BRepAdjacency *a = e->adjacencies.data[k];
        const CurveOverlap &o = a->overlap;
        if (o.kind == kx_CvOvrlapNONE) continue;
        Contact ct;
        ct.rec = a;
        const int side = a->edge1 == e ? 0 : 1;
        if (o.kind == kx_CvOvrlapRANGE) {
            ct.range = true;
            ct.lo = std::min(o.u.parmRange[side][0], o.u.parmRange[side][1]);
            ct.hi = std::max(o.u.parmRange[side][0], o.u.parmRange[side][1]);
        } else if (a->edge1 == e && a->edge2 == e) {
            // A closed edge meeting itself: its start, then its end.
            ct.closedSelf = true;
            ct.lo = ct.hi = firstSelf ? 0.0 : 1.0;
            firstSelf = false;
        } else {
            ct.lo = ct.hi = side == 0 ? o.u.vx.parm1 : o.u.vx.parm2;
        }
        cs.push_back(ct);
    }
    std::stable_sort(cs.begin(), cs.end(), [](const Contact &a, const Contact &b) { return a.lo < b.lo; });
    // Contacts within the merge tolerance of each other along the edge form
    // a cluster in which points come before stretches.
    for (size_t i = 0; i < cs.size();) {
        size_t j = i + 1;
        while (j < cs.size() && c.length(cs[j - 1].lo, cs[j].lo) <= set_.merge)
            ++j;
        std::stable_partition(cs.begin() + long(i), cs.begin() + long(j),
                              [](const Contact &x) { return !x.range; });
        i = j;
    }
    return cs;
}

// Points from the start contact to the end contact: equal steps of about
// h, then midpoints wherever the edge strays from its chord by more than
// the chord tolerance.
bool Tessellator::ordinary(Interval &iv, const EdgeCurve &c, bool sameContact) {
    const Contact &A = *iv.start, &B = *iv.end;
    const bool twins = sameContact || A.rec->id == B.rec->id;
    const bool spans =
        twins && (A.rec->overlap.kind == kx_CvOvrlapRANGE || A.rec->overlap.kind == kx_CvOvrlapDEGEN12VX);
    const double t0 = spans ? A.lo : (A.range ? A.hi : A.lo);
    const double t1 = spans ? A.hi : (B.range ? B.lo : B.hi);
    const double len = std::fabs(c.length(t0, t1));
    iv.points.clear();
    if (len < set_.merge) {
        TessPoint p;
        if (!c.at(t0, p)) return false;
        p.contact = A.rec;
        p.tags = {{A.rec, 0}, {B.rec, 0}};
        iv.points.push_back(p);
        return true;
    }
    double steps = set_.h > 0 ? std::floor(len / set_.h + 0.5) : 1.0;
    if (!(steps >= 1)) steps = 1;
    const int n = int(std::min(steps, 100000.0));
    for (int i = 0; i <= n; ++i) {
        TessPoint p;
        if (!c.at(t0 + (t1 - t0) * i / n, p)) return false;
        if (sameContact) {
            p.contact = A.rec;
            p.tagIndex = i;
            p.tags = {{A.rec, i}};
        } else if (i == 0) {
            p.contact = A.rec;
            p.tags = {{A.rec, 0}};
        } else if (i == n) {
            p.contact = B.rec;
            p.tags = {{B.rec, 0}};
        }
        iv.points.push_back(p);
    }
    // Refinement passes until one inserts nothing (bounded against a curve
    // whose evaluation never settles).
    const double chord2 = chord_ * chord_;
    for (int pass = 0; pass < 40; ++pass) {
        std::vector<TessPoint> next;
        next.reserve(iv.points.size() * 2);
        int count = int(iv.points.size());
        bool inserted = false;
        for (size_t i = 0; i + 1 < iv.points.size(); ++i) {
            const TessPoint &a = iv.points[i], &b = iv.points[i + 1];
            next.push_back(a);
            TessPoint m;
            if (!c.at(0.5 * (a.t + b.t), m)) return false;
            if (kx_DistPt2LineSqr1(m.point, a.point, b.point) > chord2) {
                if (sameContact) {
                    m.contact = A.rec;
                    m.tagIndex = count;
                    m.tags = {{A.rec, count}};
                }
                ++count;
                next.push_back(m);
                inserted = true;
            }
        }
        next.push_back(iv.points.back());
        iv.points.swap(next);
        if (!inserted || iv.points.size() > 1000000) break;
    }
    return true;
}

// The parameter near t where this edge passes closest to target: a secant
// search on the squared distance, from t and a tenth of a division below.
double Tessellator::correct(const EdgeCurve &c, double t, const double target[3], double lo,
                            double hi) const {
    auto f = [&](double s, bool *ok) {
        TessPoint p;
        *ok = c.at(s, p);
        return *ok ? kx_DistPtPt2(p.point, target) : 0.0;
    };
    const double tol2 = set_.merge * set_.merge;
    bool ok = false;
    double x1 = t, f1 = f(x1, &ok);
    if (!ok || f1 <= tol2) return t;
    double x0 = std::clamp(t - 1.0 / (10.0 * c.divisions()), lo, hi), f0 = f(x0, &ok);
    if (!ok) return t;
    double best = f1 < f0 ? x1 : x0, fbest = std::min(f0, f1);
    for (int k = 0; k < 30 && fbest > tol2 && f1 != f0; ++k) {
        const double x2 = std::clamp(x1 - f1 * (x1 - x0) / (f1 - f0), lo, hi);
        const double f2 = f(x2, &ok);
        if (!ok) break;
        x0 = x1;
        f0 = f1;
        x1 = x2;
        f1 = f2;
        if (f2 < fbest) {
            fbest = f2;
            best = x2;
        }
    }
    return best;
}

// The stretch of a RANGE contact: divided here when its twin stretch on
// the partner edge is not made yet, else the partner's points are copied
// through the mapping of the two ranges and corrected onto this edge.
bool Tessellator::rangeInterval(Interval &iv, const EdgeCurve &c) {
    const Contact &A = *iv.start;
    iv.kind = 1;
    iv.r0 = A.lo;
    iv.r1 = A.hi;
    auto found = ranges_.find(A.rec->id);
    if (found == ranges_.end()) {
        ranges_[A.rec->id] = &iv;
        return ordinary(iv, c, true);
    }
    Interval *partner = found->second;
    const double h0 = partner->r0, h1 = partner->r1, s0 = iv.r0, s1 = iv.r1;
    const bool same = A.rec->overlap.sameDirection != 0;
    const size_t n = partner->points.size();
    iv.points.clear();
    for (size_t k = 0; k < n; ++k) {
        const TessPoint &g = partner->points[same ? k : n - 1 - k];
        const double f = h1 != h0 ? (same ? g.t - h0 : h1 - g.t) / (h1 - h0) : 0.0;
        TessPoint p;
        const double t = correct(c, s0 + (s1 - s0) * f, g.point, s0, s1);
        if (!c.at(t, p)) return false;
        p.contact = g.contact;
        p.tagIndex = g.tagIndex;
        p.tags = {{g.contact ? g.contact : A.rec, g.tagIndex}};
        iv.points.push_back(p);
    }
    iv.partner = partner;
    partner->partner = &iv;
    return !iv.points.empty();
}

// The points of one edge in the order of its parameter.
bool Tessellator::divideEdge(const BRepEdge *e, std::vector<TessPoint> &out) {
    out.clear();
    const EdgeCurve curve(e);
    const std::vector<Contact> sorted = sortedContacts(e, curve);
    if (sorted.size() < 2) return true;
    // The contacts live as long as the intervals that point at them.
    std::vector<const Contact *> cs;
    for (const Contact &c : sorted) {
        contacts_.push_back(c);
        cs.push_back(&contacts_.back());
    }
    std::vector<Interval *> made;
    auto make = [&](const Contact *a, const Contact *b, bool range) {
        intervals_.emplace_back();
        Interval &iv = intervals_.back();
        iv.edge = e;
        iv.start = a;
        iv.end = b;
        made.push_back(&iv);
        return range ? rangeInterval(iv, curve) : ordinary(iv, curve, false);
    };
    double lastRangeEnd = 0;
    if (cs[0]->range) {
        if (!make(cs[0], cs[0], true)) return false;
        lastRangeEnd = cs[0]->hi;
    }
    for (size_t k = 1; k < cs.size(); ++k) {
        if (!make(cs[k - 1], cs[k], false)) return false;
        if (cs[k]->range && cs[k]->hi > lastRangeEnd) {
            if (!make(cs[k], cs[k], true)) return false;
            lastRangeEnd = cs[k]->hi;
        }
    }
    // Tag links at the ends of RANGE stretches, so that the points where a
    // stretch starts and ends carry the index its own end points carry.
    for (size_t k = 1; k < made.size(); ++k) {
        Interval &prev = *made[k - 1], &cur = *made[k];
        if (prev.points.empty() || cur.points.empty()) continue;
        if (prev.kind == 1 && cur.kind == 0) {
            if (!cur.points.front().tags.empty() && !prev.points.back().tags.empty())
                cur.points.front().tags.front().index = prev.points.back().tags.back().index;
        } else if (prev.kind == 0 && cur.kind == 1) {
            if (!prev.points.back().tags.empty() && !cur.points.front().tags.empty())
                prev.points.back().tags.back().index = cur.points.front().tags.back().index;
        }
    }
    // A closed edge: the interval starting at its first self-contact takes a
    // tag of the point where the edge ends at the twin contact.
    for (Interval *iv : made) {
        if (!iv->start->closedSelf || iv->kind != 0 || iv->points.empty()) continue;
        for (Interval *other : made) {
            if (other == iv || other->end == iv->start || !other->end->closedSelf ||
                other->end->rec->id != iv->start->rec->id || other->points.empty())
                continue;
            for (const Tag &g : other->points.back().tags)
                if (g.contact->id != iv->start->rec->id) {
                    if (!iv->points.front().has(g)) iv->points.front().tags.push_back(g);
                    break;
                }
            break;
        }
    }
    for (Interval *iv : made)
        appendJoined(out, iv->points, false, false);
    return true;
}

// Matches the face's boundary points with the points of the merged mesh by
// their tags, then appends the face's vertices and triangles renumbered.
bool Tessellator::mergeFace(const std::vector<TessPoint> &boundary, const TrimSurfTriangulation &t) {
    const int fv = t.vertices.count / 8;
    const int nb = int(boundary.size());
    if (fv < nb) return false;
    std::vector<int> number(size_t(fv) + 1, 0);
    int next = int(vertices_.size() / 8);
    auto addVertex = [&](int k) {
        const double *rec = t.vertices.data + 8 * size_t(k - 1);
        vertices_.insert(vertices_.end(), rec, rec + 8);
        return ++next;
    };
    auto indexTag = [&](const Tag &g, int at) { tagIndex_[tagKey(g)].push_back(at); };
    for (int k = 1; k <= nb; ++k) {
        const TessPoint &p = boundary[size_t(k - 1)];
        // The global point carrying one of its tags, searched forward from
        // the previous match (and round to the start).
        int found = -1, foundTag = -1;
        long bestDistance = -1;
        const long total = std::max(1L, long(globalTags_.size()));
        for (size_t i = 0; i < p.tags.size(); ++i) {
            auto it = tagIndex_.find(tagKey(p.tags[i]));
            if (it == tagIndex_.end()) continue;
            for (int at : it->second) {
                const auto &gt = globalTags_[size_t(at)];
                if (std::none_of(gt.begin(), gt.end(), [&](const Tag &g) { return sameTag(g, p.tags[i]); }))
                    continue;
                const long d = (long(at) - lastMatch_ + total) % total;
                if (found < 0 || d < bestDistance) {
                    found = at;
                    foundTag = int(i);
                    bestDistance = d;
                }
            }
        }
        if (found >= 0) {
            number[size_t(k)] = globalVertex_[size_t(found)];
            lastMatch_ = found;
            // The matching tag is used up; the point's other tags join the
            // global point, so later faces meeting this point through a
            // contact of this face find it too.
            auto &gt = globalTags_[size_t(found)];
            const Tag used = p.tags[size_t(foundTag)];
            gt.erase(std::remove_if(gt.begin(), gt.end(), [&](const Tag &g) { return sameTag(g, used); }),
                     gt.end());
            for (size_t i = 0; i < p.tags.size(); ++i)
                if (int(i) != foundTag &&
                    std::none_of(gt.begin(), gt.end(), [&](const Tag &g) { return sameTag(g, p.tags[i]); })) {
                    gt.push_back(p.tags[i]);
                    indexTag(p.tags[i], found);
                }
            continue;
        }
        number[size_t(k)] = addVertex(k);
        globalTags_.push_back(p.tags);
        globalVertex_.push_back(number[size_t(k)]);
        for (const Tag &g : p.tags)
            indexTag(g, int(globalTags_.size()) - 1);
    }
    for (int k = nb + 1; k <= fv; ++k)
        number[size_t(k)] = addVertex(k);
    for (int i = 0; i < t.triangles.count; ++i) {
        const int v = t.triangles.data[i];
        if (v < 1 || v > fv) return false;
        triangles_.push_back(number[size_t(v)]);
    }
    return true;
}

bool Tessellator::face(const BRepFace *f, double area, double baseArea) {
    // Boundary points loop by loop: each edge's points joined to the loop
    // (a reversed edge backwards), the loop closed onto its first point.
    std::vector<std::vector<TessPoint>> loops;
    for (const BRepLoop *l = &f->outer; l; l = l->next) {
        chord_ = loopChord(l);
        std::vector<TessPoint> lp, ep;
        for (const BRepEdge *e = l->firstEdge; e; e = e->next) {
            if (!divideEdge(e, ep)) return false;
            appendJoined(lp, ep, (e->properties & kx_EDGE_REVERSED) != 0, true);
        }
        if (lp.size() > 1 && lp.back().sharesTagWith(lp.front())) {
            const TessPoint last = lp.back();
            lp.pop_back();
            for (const Tag &g : last.tags)
                if (!lp.front().has(g)) lp.front().tags.push_back(g);
        }
        // Neighbours at the same (u, v) (a join the tags did not make, such
        // as the corner of a closed surface met from its other side) are one
        // boundary point.
        std::vector<TessPoint> clean;
        for (TessPoint &p : lp) {
            if (!clean.empty() && sameUV(p, clean.back())) {
                for (const Tag &g : p.tags)
                    if (!clean.back().has(g)) clean.back().tags.push_back(g);
                continue;
            }
            clean.push_back(std::move(p));
        }
        if (clean.size() > 1 && sameUV(clean.back(), clean.front())) {
            for (const Tag &g : clean.back().tags)
                if (!clean.front().has(g)) clean.front().tags.push_back(g);
            clean.pop_back();
        }
        if (!clean.empty()) loops.push_back(std::move(clean));
    }
    if (loops.empty()) return false;

    // Rows of (u, v), each loop closed by repeating its first row; a
    // reversed face's loops run backwards from their first row.
    const bool reversed = (f->properties & 1) != 0;
    int rows = 0;
    for (auto &l : loops)
        rows += int(l.size()) + 1;
    kx::ScopedArray uv(kx_ARRAY_REAL);
    kx_Redim(&uv, 2, 1, rows, 1, 2);
    SDAI starts{0, nullptr};
    std::vector<TessPoint> boundary;
    std::vector<int> perm; // triangulator vertex → boundary point, both 1-based
    perm.push_back(0);
    int r = 1;
    for (auto &l : loops) {
        kx_AppendToSDAI(&starts, r);
        const int m = int(l.size()), first = int(boundary.size()) + 1;
        for (int j = 0; j <= m; ++j, ++r) {
            const int src = reversed ? (j == 0 || j == m ? 0 : m - j) : j % m;
            kx::A2(&uv, r, 1) = l[size_t(src)].u;
            kx::A2(&uv, r, 2) = l[size_t(src)].v;
            if (j < m) perm.push_back(first + src);
        }
        boundary.insert(boundary.end(), l.begin(), l.end());
    }

    // Triangles wanted for the face: its share of all by area.
    const double share = set_.totalArea > 0 ? area / set_.totalArea : 0.0;
    const double e = std::max(1.0, std::trunc(share * double(set_.wanted)));
    double ratio = baseArea > 0 && area > 0 ? area / baseArea : 1.0;
    const double L = std::sqrt(ratio / (0.433 * e));
    // The object's orientation and the face's reversal turn the triangles;
    // a TrimSurf's own orientation flag does not: the B-rep's orientation
    // already holds every face by its (u,v) sense.
    int32_t objOrient = 0;
    kx_GetObjectOrient(object_, &objOrient);
    const int flag = (objOrient != 0) != reversed;
    TrimSurfTriangulation *t = kx_NewTrimSurfTriangulation();
    bool ok = t && kx_TriangulatePlanarRegion(baseOf(f->surface), &uv, &starts,
                                              int(std::min(e, 2147483647.0)), L, flag, t) != 0;
    kx_RedimSDAI(&starts, 0);
    if (ok && reversed) {
        // Boundary vertex k belongs again to the k-th boundary point.
        const int fv = t->vertices.count / 8, nb = int(boundary.size());
        std::vector<int> to(size_t(fv) + 1);
        for (int k = 1; k <= fv; ++k)
            to[size_t(k)] = k <= nb ? perm[size_t(k)] : k;
        std::vector<double> moved(t->vertices.data, t->vertices.data + t->vertices.count);
        for (int k = 1; k <= fv; ++k)
            std::copy(t->vertices.data + 8 * size_t(k - 1), t->vertices.data + 8 * size_t(k),
                      moved.begin() + 8 * long(to[size_t(k)] - 1));
        std::copy(moved.begin(), moved.end(), t->vertices.data);
        for (int i = 0; i < t->triangles.count; ++i) {
            const int v = t->triangles.data[i];
            if (v >= 1 && v <= fv) t->triangles.data[i] = to[size_t(v)];
        }
        for (int i = 0; i < t->boundary.count; ++i) {
            const int v = std::abs(t->boundary.data[i]);
            if (v >= 1 && v <= fv)
                t->boundary.data[i] = t->boundary.data[i] < 0 ? -to[size_t(v)] : to[size_t(v)];
        }
    }
    ok = ok && mergeFace(boundary, *t);
    kx_FreeTrimSurfTriangulation(&t);
    return ok;
}

TrimSurfTriangulation *Tessellator::run() {
    settings();
    size_t i = 0;
    for (const BRepFace *f = brep_.firstFace; f; f = f->next, ++i)
        if (!face(f, areas_[i].first, areas_[i].second)) return nullptr;
    TrimSurfTriangulation *out = kx_NewTrimSurfTriangulation();
    if (!out) return nullptr;
    if (kx_RedimSDAF(&out->vertices, int(vertices_.size())) != 0 ||
        kx_RedimSDAI(&out->triangles, int(triangles_.size())) != 0) {
        kx_FreeTrimSurfTriangulation(&out);
        return nullptr;
    }
    std::copy(vertices_.begin(), vertices_.end(), out->vertices.data);
    std::copy(triangles_.begin(), triangles_.end(), out->triangles.data);
    return out;
}

double triangleArea(const double *a, const double *b, const double *c) {
    const double e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double f[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3];
    return 0.5 * kx_Length3(kx_CrossProd(3, e, f, n));
}

} // namespace

// Area of a surface: a trimmed surface's from its own triangulation, any
// other from a grid of 24 x 24 cells over its parameter square.
bool surfaceArea(kx_OBJ s, double *area) {
    *area = 0;
    if (!s) return false;
    if (kx_GetObjectType(s) == KX_TYPE_TRIMSURF) {
        const TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(s);
        if (!t) return false;
        const int nv = t->vertices.count / 8;
        for (int i = 0; i + 2 < t->triangles.count; i += 3) {
            const int *c = t->triangles.data + i;
            if (c[0] < 1 || c[1] < 1 || c[2] < 1 || c[0] > nv || c[1] > nv || c[2] > nv) return false;
            *area +=
                triangleArea(t->vertices.data + 8 * (c[0] - 1) + 2, t->vertices.data + 8 * (c[1] - 1) + 2,
                             t->vertices.data + 8 * (c[2] - 1) + 2);
        }
        return true;
    }
    constexpr int n = 24;
    std::vector<double> pts(size_t(n + 1) * (n + 1) * 3);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const double uv[2] = {double(i) / n, double(j) / n};
            if (!kx_SurfPoint(s, uv, &pts[(size_t(i) * (n + 1) + size_t(j)) * 3])) return false;
        }
    auto P = [&](int i, int j) { return &pts[(size_t(i) * (n + 1) + size_t(j)) * 3]; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            *area += triangleArea(P(i, j), P(i + 1, j), P(i + 1, j + 1)) +
                     triangleArea(P(i, j), P(i + 1, j + 1), P(i, j + 1));
    return true;
}

TrimSurfTriangulation *tessellateCompSurf(kx_OBJ object, const BRep &brep) {
    // Running out of memory in the working records is a failed tessellation.
    try {
        Tessellator t(object, brep);
        return t.run();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

} // namespace kxtopo
