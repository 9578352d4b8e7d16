// STL of a list of surfaces. The boundary points of every surface (and of
// its symmetry images) that lie within a per-edge tolerance of each other
// are merged first, so that neighbouring surfaces tabulated at matching
// divisions give a closed mesh; the points left unmatched are reported as
// free vertices and the file is still written.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/trimmed.h"
#include "math/work_progress.h"
#include "mesh/stl_internal.h"

namespace {
constexpr double kFloatMax = 3.4028234663852886e38;
}

namespace {

// One symmetry image: mirrors, then a turn by phi about the axis.
struct Image {
    bool neg[3] = {false, false, false};
    bool rotate = false;
    int p = 0, q = 1;
    double c = 1, s = 0;
    bool oddMirrors() const { return (int(neg[0]) + int(neg[1]) + int(neg[2])) % 2 == 1; }
    void apply(const double *in, double *out) const {
        double v[3] = {neg[0] ? -in[0] : in[0], neg[1] ? -in[1] : in[1], neg[2] ? -in[2] : in[2]};
        if (rotate) {
            const double a = v[p], b = v[q];
            v[p] = a * c + b * s;
            v[q] = b * c - a * s;
        }
        std::copy(v, v + 3, out);
    }
};

std::vector<Image> imagesOf(kx_MODEL model, bool symmetric) {
    std::vector<Image> out;
    const int32_t *r = symmetric && model ? kx_GetModelSymmetry(model) : nullptr;
    if (!r) {
        out.emplace_back();
        return out;
    }
    const int axis = r[4];
    const int n = (axis >= 1 && axis <= 3 && r[5] > 0) ? r[5] : 0;
    for (int k = 0; k <= (r[1] ? 1 : 0); ++k)
        for (int l = 0; l <= (r[2] ? 1 : 0); ++l)
            for (int m = 0; m <= (r[3] ? 1 : 0); ++m)
                for (int t = 0; t <= n; ++t) {
                    Image im;
                    im.neg[0] = k == 1;
                    im.neg[1] = l == 1;
                    im.neg[2] = m == 1;
                    im.rotate = t > 0;
                    im.p = axis % 3;
                    im.q = (axis + 1) % 3;
                    const double phi = 2 * M_PI * t / (n + 1);
                    im.c = std::cos(phi);
                    im.s = std::sin(phi);
                    out.push_back(im);
                }
    return out;
}

struct EdgeEntry {
    kx_OBJ object;
    int edge;  // 1..4 for a grid surface, the loop number for a TrimSurf
    int first; // index of its first point
    int count;
    double tol2 = 0;
};

struct BoundaryPoint {
    double xyz[3];
    bool merged = false;
    int entry;
};

// The evaluated form of one surface: its grid, or its triangulation.
struct Surface {
    kx_OBJ object;
    bool trimmed = false;
    std::vector<double> grid; // (nu + 1) x (nv + 1) points, v fastest
    int nu = 0, nv = 0;
    const double *at(int i, int j) const { return &grid[(size_t(i) * size_t(nv + 1) + size_t(j)) * 3]; }
    const TrimSurfTriangulation *tri = nullptr;
    std::vector<std::vector<int>> loops; // vertex numbers of each boundary loop
    int firstEntry = -1;                 // its first edge entry (identity image)
    int entriesPerImage = 0;             // 4 for a grid, its loops for a TrimSurf
};

double dist2(const double *a, const double *b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// "%f" whatever the process locale.
std::string fixed6(double v) {
    char buf[400];
    if (!std::isfinite(v)) v = 0;
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

std::string padLeft(const std::string &s, size_t w) {
    return s.size() < w ? std::string(w - s.size(), ' ') + s : s;
}
std::string padRight(const std::string &s, size_t w) {
    return s.size() < w ? s + std::string(w - s.size(), ' ') : s;
}

const double *triVertex(const TrimSurfTriangulation *t, int v) {
    return t->vertices.data + size_t(v - 1) * 8 + 2;
}

bool loadSurface(Surface &s) {
    if (!kx_ForceValidTable(s.object)) return false;
    if (kx_GetObjectType(s.object) == KX_TYPE_TRIMSURF) {
        s.trimmed = true;
        s.tri = kx_GetTrimSurfTriangulation(s.object);
        if (!s.tri) return false;
        const int nv = s.tri->vertices.count / 8;
        for (int i = 0; i < s.tri->boundary.count; ++i) {
            const int v = s.tri->boundary.data[i];
            if (v < 0 || s.loops.empty()) s.loops.emplace_back();
            if (std::abs(v) < 1 || std::abs(v) > nv) return false;
            s.loops.back().push_back(std::abs(v));
        }
        for (int i = 0; i < s.tri->triangles.count; ++i)
            if (s.tri->triangles.data[i] < 1 || s.tri->triangles.data[i] > nv) return false;
        return true;
    }
    kx::ScopedArray table;
    if (!kx_GetFromTable(s.object, &s.nu, &s.nv, 0, 3, &table) || s.nu < 1 || s.nv < 1) return false;
    for (int i = 0; i <= s.nu; ++i)
        for (int j = 0; j <= s.nv; ++j)
            for (int d = 1; d <= 3; ++d)
                s.grid.push_back(kx::A3(table.get(), i, j, d));
    return true;
}

class Writer {
public:
    Writer(FILE *report) : report_(report) {}

    void collect(std::vector<Surface> &surfs, const std::vector<Image> &ims) {
        for (Surface &s : surfs)
            for (size_t k = 0; k < ims.size(); ++k) {
                const Image &im = ims[k];
                if (k == 0) {
                    s.firstEntry = int(entries_.size());
                    s.entriesPerImage = s.trimmed ? int(s.loops.size()) : 4;
                }
                if (s.trimmed) {
                    for (size_t l = 0; l < s.loops.size(); ++l) {
                        std::vector<const double *> pts;
                        for (int v : s.loops[l])
                            pts.push_back(triVertex(s.tri, v));
                        pts.push_back(triVertex(s.tri, s.loops[l][0]));
                        addEntry(s.object, int(l) + 1, pts, im);
                    }
                } else {
                    auto at = [&](int i, int j) { return s.at(i, j); };
                    std::vector<const double *> e1, e2, e3, e4;
                    for (int i = 0; i <= s.nu; ++i)
                        e1.push_back(at(i, 0)), e3.push_back(at(i, s.nv));
                    for (int j = 0; j <= s.nv; ++j)
                        e2.push_back(at(s.nu, j)), e4.push_back(at(0, j));
                    addEntry(s.object, 1, e1, im);
                    addEntry(s.object, 2, e2, im);
                    addEntry(s.object, 3, e3, im);
                    addEntry(s.object, 4, e4, im);
                }
            }
    }

    // Each edge's squared tolerance: a quarter of its shortest segment's
    // square, or the floor for an edge whose points (nearly) coincide. The
    // floor is 1e-24 or, in a model larger than a unit, the square of the
    // writer's degeneracy tolerance (1e-12 of the model's size), so that a
    // row closed to a point up to rounding merges alike in millimetres and
    // in metres.
    void tolerances(double modelSize) {
        const double tiny = 1e-12 * modelSize;
        const double floor2 = std::max(1e-24, tiny * tiny);
        for (EdgeEntry &e : entries_) {
            double m = -1;
            for (int i = e.first; i + 1 < e.first + e.count; ++i) {
                const double d = dist2(points_[size_t(i)].xyz, points_[size_t(i) + 1].xyz);
                if (m < 0 || d < m) m = d;
            }
            e.tol2 = m > floor2 ? m / 4 : floor2;
        }
        order_.resize(entries_.size());
        for (size_t i = 0; i < order_.size(); ++i)
            order_[i] = int(i);
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return entries_[size_t(a)].tol2 < entries_[size_t(b)].tol2; });
        say("WRITESTL: " + padRight("Surface", 16) + " " + padRight("Tol", 8) + " Edge\n");
        for (int i : order_) {
            const EdgeEntry &e = entries_[size_t(i)];
            say("WRITESTL: " + padRight(nameOf(e.object), 16) + " " + fixed6(std::sqrt(e.tol2)) + "   " +
                std::to_string(e.edge) + "\n");
        }
    }

    void merge() {
        int groups = 0;
        std::vector<int> group;
        for (int ei : order_) {
            const EdgeEntry &e = entries_[size_t(ei)];
            for (int i = e.first; i < e.first + e.count; ++i) {
                BoundaryPoint &P = points_[size_t(i)];
                if (P.merged) continue;
                group.assign(1, i);
                for (size_t j = 0; j < points_.size(); ++j)
                    if (int(j) != i && !points_[j].merged && dist2(points_[j].xyz, P.xyz) < e.tol2)
                        group.push_back(int(j));
                if (group.size() < 2) continue;
                double avg[3] = {0, 0, 0};
                for (int g : group)
                    for (int d = 0; d < 3; ++d)
                        avg[d] += points_[size_t(g)].xyz[d];
                for (int g : group) {
                    for (int d = 0; d < 3; ++d)
                        points_[size_t(g)].xyz[d] = avg[d] / double(group.size());
                    points_[size_t(g)].merged = true;
                }
                ++groups;
            }
        }
        int free = 0;
        for (const BoundaryPoint &p : points_) {
            if (p.merged) continue;
            ++free;
            const EdgeEntry &e = entries_[size_t(p.entry)];
            say("WRITESTL: Free vertex on " + padLeft(nameOf(e.object), 16) + " at edge " +
                std::to_string(e.edge) + "; tol = " + fixed6(std::sqrt(e.tol2)) + "; location = ( " +
                fixed6(p.xyz[0]) + ", " + fixed6(p.xyz[1]) + ", " + fixed6(p.xyz[2]) + " )\n");
        }
        if (free > 0)
            say("WRITESTL: " + std::to_string(free) +
                " free vertices.  STL file creation will continue.\nWRITESTL: Please coordinate surface "
                "divisions "
                "or repair STL file.\n");
        say("WRITESTL: Fixed edges = " + std::to_string(groups) + "\n");
    }

    // A corner of a facet: its point in the surface's own space and, for a
    // boundary point, its edge entry (0-based within one image) and place.
    struct Corner {
        const double *own;
        int entry = -1, pos = 0;
    };

    // The facets of one surface. Size, drop and normal come from the
    // identity image; each image then writes its corners with the merged
    // boundary points of that image itself, so that a seam between two
    // images (or between an image and another surface) has the same
    // vertices on both sides, not two turns of one point that differ in
    // their last bits.
    int facets(const Surface &s, const std::vector<Image> &ims, double tol, bool ascii,
               std::string *out) const {
        int count = 0;
        auto pointOf = [&](const Corner &c, size_t image) -> const double * {
            const EdgeEntry &e = entries_[size_t(s.firstEntry) + image * size_t(s.entriesPerImage) + size_t(c.entry)];
            return points_[size_t(e.first + c.pos)].xyz;
        };
        auto emit = [&](const Corner &c0, const Corner &c1, const Corner &c2) {
            const bool merged = s.firstEntry >= 0;
            const double *v0 = merged && c0.entry >= 0 ? pointOf(c0, 0) : c0.own;
            const double *v1 = merged && c1.entry >= 0 ? pointOf(c1, 0) : c1.own;
            const double *v2 = merged && c2.entry >= 0 ? pointOf(c2, 0) : c2.own;
            double a[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
            double b[3] = {v2[0] - v1[0], v2[1] - v1[1], v2[2] - v1[2]};
            double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (!std::isfinite(len)) {
                // Huge coordinates overflow the plain products: the sides
                // are halved and scaled to 1 first, which keeps the
                // direction; the facet's size is then surely above tol.
                double m = 0;
                for (int i = 0; i < 3; ++i) {
                    a[i] = v1[i] * 0.5 - v0[i] * 0.5;
                    b[i] = v2[i] * 0.5 - v1[i] * 0.5;
                    m = std::max({m, std::fabs(a[i]), std::fabs(b[i])});
                }
                if (!(m > 0) || !std::isfinite(m)) {
                    outOfRange_ = true;
                    return;
                }
                for (int i = 0; i < 3; ++i)
                    a[i] /= m, b[i] /= m;
                n[0] = a[1] * b[2] - a[2] * b[1], n[1] = a[2] * b[0] - a[0] * b[2],
                n[2] = a[0] * b[1] - a[1] * b[0];
                len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (!(len > 0)) return;
            } else {
                // Dropped when its height over its longest side is within the
                // degeneracy tolerance (a length, 1e-12 of the model's size):
                // |n| alone is an area, which a millimetre model measures a
                // million times larger than its metre twin.
                const double c[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
                const double side = std::sqrt(std::max({a[0] * a[0] + a[1] * a[1] + a[2] * a[2],
                                                        b[0] * b[0] + b[1] * b[1] + b[2] * b[2],
                                                        c[0] * c[0] + c[1] * c[1] + c[2] * c[2]}));
                if (!(len > tol * side) || len == 0) return;
            }
            for (double &x : n)
                x /= len;
            for (size_t k = 0; k < ims.size(); ++k) {
                const Image &im = ims[k];
                ++count;
                if (!out) continue;
                auto place = [&](const Corner &c, double *at) {
                    if (merged && c.entry >= 0) {
                        std::copy(pointOf(c, k), pointOf(c, k) + 3, at);
                    } else {
                        im.apply(c.own, at);
                    }
                };
                double v[9], nn[3];
                place(c0, v);
                // A mirrored image reverses the turn of the facet: its second
                // and third corners change places so that the vertex order
                // still follows the right-hand rule about the normal.
                const bool flip = im.oddMirrors();
                place(flip ? c2 : c1, v + 3);
                place(flip ? c1 : c2, v + 6);
                im.apply(n, nn);
                // No negative zeros: a mirrored 0 must be the same bits as
                // the 0 it meets, or readers that match vertices exactly see
                // an open seam.
                for (double &x : nn)
                    x += 0.0;
                for (double &x : v)
                    x += 0.0;
                // STL numbers are single precision: a value beyond that
                // range reads back as infinity, so the file is refused.
                for (double x : v)
                    if (!(std::fabs(x) <= kFloatMax)) outOfRange_ = true;
                for (double x : nn)
                    if (!std::isfinite(x)) outOfRange_ = true;
                if (outOfRange_) return;
                ascii ? kxmesh::appendAsciiFacet(*out, nn, v) : kxmesh::appendBinaryFacet(*out, nn, v);
            }
        };
        if (s.trimmed) {
            std::map<int, std::pair<int, int>> onLoop; // vertex -> (loop, position)
            for (size_t l = 0; l < s.loops.size(); ++l)
                for (size_t p = 0; p < s.loops[l].size(); ++p)
                    onLoop.emplace(s.loops[l][p], std::make_pair(int(l), int(p)));
            auto vertex = [&](int v) {
                Corner c{triVertex(s.tri, v)};
                const auto it = onLoop.find(v);
                if (it != onLoop.end()) c.entry = it->second.first, c.pos = it->second.second;
                return c;
            };
            for (int t = 0; t + 2 < s.tri->triangles.count; t += 3)
                emit(vertex(s.tri->triangles.data[t]), vertex(s.tri->triangles.data[t + 1]),
                     vertex(s.tri->triangles.data[t + 2]));
            return count;
        }
        int32_t orient = 0;
        kx_GetObjectOrient(s.object, &orient);
        auto gridPoint = [&](int i, int j) {
            Corner c{s.at(i, j)};
            if (j == 0)
                c.entry = 0, c.pos = i;
            else if (i == s.nu)
                c.entry = 1, c.pos = j;
            else if (j == s.nv)
                c.entry = 2, c.pos = i;
            else if (i == 0)
                c.entry = 3, c.pos = j;
            return c;
        };
        for (int i = 0; i < s.nu; ++i)
            for (int j = 0; j < s.nv; ++j) {
                const Corner t0[3] = {gridPoint(i, j), gridPoint(i + 1, j), gridPoint(i, j + 1)};
                const Corner t1[3] = {gridPoint(i + 1, j), gridPoint(i + 1, j + 1), gridPoint(i, j + 1)};
                for (const Corner *t : {t0, t1})
                    orient ? emit(t[2], t[1], t[0]) : emit(t[0], t[1], t[2]);
            }
        return count;
    }

    bool reportOk() const { return reportOk_; }
    bool outOfRange() const { return outOfRange_; }

private:
    void addEntry(kx_OBJ o, int edge, const std::vector<const double *> &pts, const Image &im) {
        EdgeEntry e{o, edge, int(points_.size()), int(pts.size())};
        for (const double *p : pts) {
            BoundaryPoint b;
            im.apply(p, b.xyz);
            b.entry = int(entries_.size());
            points_.push_back(b);
        }
        entries_.push_back(e);
    }
    static std::string nameOf(kx_OBJ o) {
        const char *n = kx_GetObjectName(o);
        return n ? n : "";
    }
    void say(const std::string &s) {
        if (report_ && std::fputs(s.c_str(), report_) == EOF) reportOk_ = false;
    }

    FILE *report_;
    bool reportOk_ = true;
    mutable bool outOfRange_ = false;
    std::vector<EdgeEntry> entries_;
    std::vector<BoundaryPoint> points_;
    std::vector<int> order_;
};

bool writeAll(FILE *f, const std::string &s) {
    return s.empty() || std::fwrite(s.data(), 1, s.size(), f) == s.size();
}

} // namespace

extern "C" {

int kx_WriteSTL(const SDAH *list, FILE *stl, FILE *report, int ascii, int symmetric) {
    if (!stl || !list || list->count < 0 || (list->count > 0 && !list->data)) return -1;
    try {
        // Each surface once, in the order of its first appearance.
        std::vector<kx_OBJ> objects;
        for (int i = 0; i < list->count; ++i)
            if (list->data[i] && std::find(objects.begin(), objects.end(), list->data[i]) == objects.end())
                objects.push_back(list->data[i]);
        // The grid cells (or triangles) of each surface loaded and written
        // are the work counted for the host's progress record.
        kxi::ProgressMeter meter(size_t(1) << 16);
        auto cells = [](const Surface &s) {
            return s.trimmed ? size_t(s.tri->triangles.count / 3) : size_t(s.nu) * size_t(s.nv);
        };
        std::vector<Surface> surfs;
        surfs.reserve(objects.size());
        for (kx_OBJ o : objects) {
            if (kx_IsSystemObject(o) || kx_GetObjectClass(o) != KX_CLASS_SURFACE) continue;
            surfs.emplace_back();
            surfs.back().object = o;
            if (!loadSurface(surfs.back())) surfs.pop_back();
            else if (meter.add(cells(surfs.back()))) return KX_STL_STOPPED;
        }
        kx_MODEL model = objects.empty() ? nullptr : kx_GetObjectModel(objects[0]);
        const std::vector<Image> ims = imagesOf(model, symmetric != 0);
        Writer w(report);
        w.collect(surfs, ims);
        const double modelSize = model ? kx_GetModelSize(model) : 0;
        w.tolerances(std::isfinite(modelSize) ? modelSize : 0);
        w.merge();
        int count = 0;
        std::string body;
        for (const Surface &s : surfs) {
            const double tol =
                1e-12 * (kx_GetObjectModel(s.object) ? kx_GetModelSize(kx_GetObjectModel(s.object)) : 0);
            count += w.facets(s, ims, tol, ascii != 0, &body);
            if (w.outOfRange()) return KX_STL_OUT_OF_RANGE;
            if (meter.add(cells(s) * ims.size())) return KX_STL_STOPPED;
        }
        std::string head;
        if (ascii) {
            head = std::string(KX_STL_HEADER_TEXT) + "\n";
            body += "endsolid\n";
        } else {
            head = kxmesh::binaryHeader();
            for (int i = 0; i < 4; ++i)
                head.push_back(char(uint32_t(count) >> (8 * i) & 0xff));
        }
        if (!writeAll(stl, head) || !writeAll(stl, body) || std::fflush(stl) != 0) return -1;
        if (report && std::fflush(report) != 0) return -1;
        return w.reportOk() ? count : -1;
    } catch (...) {
        return -1;
    }
}

} // extern "C"
