// Writing a Gambit neutral file: every solid's point table becomes a block
// of cells (bricks, or wedges, pyramids and tetrahedra where corners
// coincide), with the model's symmetry images on request. Points on a
// block's faces within the tolerance of an earlier face point share its
// node, across solids and images. Node lines keep the format's fixed
// columns: the id in 10, then x, y and z as "%19.10e" (11 significant
// digits), since readers of the format read them by column.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "exchange/fe_internal.h"
#include "exchange/text_input.h"
#include "kxkernel/array.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/exchange.h"
#include "kxkernel/mass_properties.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/strutil.h"

namespace {

// A type of 0 means no cell, and kx_WriteNEU drops it. Only the first count entries of node are
// meaningful: a wedge or pyramid is filled in as a brick first, so stale corners remain behind
// them.
struct Cell {
    int type = 0;           // 4 brick, 5 wedge, 6 tetrahedron, 7 pyramid
    int count = 0;
    std::array<long long, 8> node{};
};

// Two pairs of coinciding corners and the six corners a wedge is written with.
struct WedgeRow {
    int a, b, c, d;
    int corners[6];
};
// The twelve rows are the six faces of the brick, each collapsed in its two possible directions.
// Corner numbers are binary: bit 0 steps i, bit 1 steps j, bit 2 steps k.
const WedgeRow kWedges[12] = {
    {0, 1, 4, 5, {0, 3, 2, 4, 7, 6}}, {0, 4, 1, 5, {0, 2, 6, 1, 3, 7}}, {1, 3, 5, 7, {0, 1, 2, 4, 5, 6}},
    {1, 5, 3, 7, {0, 4, 1, 2, 6, 3}}, {2, 3, 6, 7, {0, 1, 3, 4, 5, 7}}, {2, 6, 3, 7, {0, 2, 4, 1, 3, 5}},
    {0, 2, 4, 6, {0, 1, 3, 4, 5, 7}}, {2, 6, 0, 4, {0, 5, 1, 6, 7, 3}}, {0, 1, 2, 3, {0, 4, 5, 2, 6, 7}},
    {1, 3, 0, 2, {0, 6, 4, 3, 7, 5}}, {4, 5, 6, 7, {0, 4, 1, 2, 6, 3}}, {4, 6, 5, 7, {0, 2, 4, 1, 3, 5}},
};
// A face collapsed to one point, and the base and apex a pyramid is written with.
struct PyramidRow {
    int face[4];
    int corners[5];
};
// The last corner is the apex, which may be read from any of the four collapsed corners since they
// hold the same node.
const PyramidRow kPyramids[6] = {
    {{0, 1, 5, 4}, {2, 3, 6, 7, 0}}, {{1, 3, 7, 5}, {0, 2, 4, 6, 1}}, {{2, 3, 6, 7}, {0, 4, 1, 5, 2}},
    {{0, 2, 4, 6}, {1, 5, 3, 7, 0}}, {{0, 1, 2, 3}, {4, 6, 5, 7, 0}}, {{4, 5, 6, 7}, {0, 1, 2, 3, 4}},
};

// Works on node numbers, not coordinates, so corners coincide only if the node pass gave them one
// node. The count of distinct numbers picks the shape; flip reverses the handedness of the result.
Cell makeCell(const long long c[8], bool flip) {
    Cell cell;
    int distinct = 0;
    for (int i = 0; i < 8; ++i) {
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j)
            seen = c[j] == c[i];
        distinct += seen ? 0 : 1;
    }
    auto brick = [&] {
        cell.type = 4;
        cell.count = 8;
        std::copy(c, c + 8, cell.node.begin());
    };
    if (distinct >= 7) {
        brick();
    } else if (distinct == 6) {
        // The brick is the fallback: if no row matches the way the corners coincide, the cell
        // keeps eight corners with repeated nodes.
        brick();
        for (const WedgeRow &w : kWedges)
            if (c[w.a] == c[w.b] && c[w.c] == c[w.d]) {
                // For example, nodes 1 1 3 4 5 5 7 8 match the first row (corners 0 = 1 and 4 = 5)
                // and give the wedge 1 4 3 5 8 7.
                cell.type = 5;
                cell.count = 6;
                for (int k = 0; k < 6; ++k)
                    cell.node[size_t(k)] = c[w.corners[k]];
                break;
            }
    } else if (distinct == 5) {
        brick();
        for (const PyramidRow &p : kPyramids)
            if (c[p.face[0]] == c[p.face[1]] && c[p.face[1]] == c[p.face[2]] && c[p.face[2]] == c[p.face[3]]) {
                // For example, nodes 1 1 3 4 1 1 7 8 match the first row and give the base 3 4 7 8
                // with apex 1.
                cell.type = 7;
                cell.count = 5;
                for (int k = 0; k < 5; ++k)
                    cell.node[size_t(k)] = c[p.corners[k]];
                break;
            }
    } else if (distinct == 4) {
        cell.type = 6;
        cell.count = 0;
        for (int i = 0; i < 8; ++i) {
            bool seen = false;
            for (int j = 0; j < i && !seen; ++j)
                seen = c[j] == c[i];
            if (!seen) cell.node[size_t(cell.count++)] = c[i];
        }
    } else {
        return cell; // fewer than four distinct corners: no volume, no cell
    }
    // Each swap mirrors the corner order without changing the set of nodes. For a brick it
    // exchanges the j and k directions, so corners 0, 1, 6 and 7 stay; for a wedge it turns both
    // triangles alike, which keeps their corners paired.
    if (flip) {
        auto &n = cell.node;
        if (cell.type == 4) {
            std::swap(n[2], n[4]);
            std::swap(n[3], n[5]);
        } else if (cell.type == 5) {
            std::swap(n[1], n[2]);
            std::swap(n[4], n[5]);
        } else {
            std::swap(n[1], n[2]);
        }
    }
    return cell;
}

// "%19.10e" in the C locale whatever the process locale.
std::string sci(double v) {
    char buf[64];
    // A value that is not finite is written as 0. The longest result, with a sign and a
    // three-digit exponent, has 18 characters, so the padding always leaves a blank before the
    // number.
    auto r = std::to_chars(buf, buf + sizeof buf, std::isfinite(v) ? v : 0.0, std::chars_format::scientific, 10);
    std::string t(buf, r.ptr);
    return t.size() < 19 ? std::string(19 - t.size(), ' ') + t : t;
}

// Remembers the first failed write and skips the later ones, so callers need to check only
// finish(). The stream stays the caller's and is not closed here.
class Out {
public:
    explicit Out(FILE *f) : f_(f) {}
    void operator()(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (!good_) return;
        va_list ap;
        va_start(ap, fmt);
        if (std::vfprintf(f_, fmt, ap) < 0) good_ = false;
        va_end(ap);
    }
    void section(const char *name) { (*this)("%20s %s\n", name, "1.2.1"); }
    // The flush matters to the result: output is buffered, so a full disk may show up only here.
    bool finish() { return std::fflush(f_) == 0 && good_; }

private:
    FILE *f_;
    bool good_ = true;
};

// ni, nj and nk count cells, so the table has one point more in each direction.
struct Block {
    kx_OBJ solid;
    const s_Array *table;
    int ni, nj, nk;
    bool flipped; // orientation, with a negative volume counted as turned
};

} // namespace

// Runs in stages: check the list, collect the blocks, number the nodes, build the cells, then
// print. Nothing goes to out before the cells are complete, so a refused list leaves it untouched.
// A tolerance that is not positive is replaced by the one used.
KXAPI int kx_WriteNEU(const SDAP *objects, int symmetry, const char *title, const char *program,
                      const char *version, FILE *out, double *tolerance) {
    if (!objects || objects->count == 0) return KX_NEU_EMPTY_LIST;
    kx_OBJ first = static_cast<kx_OBJ>(objects->data[0]);
    const int cls = first ? kx_GetObjectClass(first) : 0;
    if (cls != KX_CLASS_SURFACE && cls != KX_CLASS_SOLID) return KX_NEU_MIXED;
    for (int i = 0; i < objects->count; ++i) {
        kx_OBJ o = static_cast<kx_OBJ>(objects->data[i]);
        if (!o || kx_GetObjectClass(o) != cls) return KX_NEU_MIXED;
    }
    // A separate loop, so that a mixed list is reported as mixed even when one of its objects is
    // in error.
    for (int i = 0; i < objects->count; ++i)
        if (kx_GetObjectError(static_cast<kx_OBJ>(objects->data[i])) != 0) return KX_NEU_IN_ERROR;
    if (cls == KX_CLASS_SURFACE) return KX_NEU_SURFACES;
    if (!out) return KX_NEU_WRITE_FAILED;
    try {
        std::vector<Block> blocks;
        double smallest = -1;
        for (int i = 0; i < objects->count; ++i) {
            kx_OBJ o = static_cast<kx_OBJ>(objects->data[i]);
            Block b{o, nullptr, 0, 0, 0, false};
            if (!kx_ForceValidTable(o) || !(b.table = kx_GetSolidTable(o, &b.ni, &b.nj, &b.nk)) || b.ni < 1 ||
                b.nj < 1 || b.nk < 1)
                return KX_NEU_IN_ERROR;
            int32_t orient = 0;
            kx_GetObjectOrient(o, &orient);
            s_IntegralProps props;
            const bool negative = kx_ObjectIntegralProps(o, &props) && props.v[0] < 0;
            // The two reversals cancel: a solid with its orientation set and a negative volume is
            // not flipped. If the properties cannot be computed, the volume counts as not
            // negative.
            b.flipped = (orient != 0) != negative;
            const double cell = kx_GetSolidMinCellSize(o, nullptr, nullptr, nullptr, nullptr);
            if (cell > 0 && (smallest < 0 || cell < smallest)) smallest = cell;
            blocks.push_back(b);
        }
        // With a smallest cell size of 2.5 the default is 0.25. If no solid gives a positive size
        // it is 0, and the comparison below then accepts only equal coordinates.
        double tol = tolerance && *tolerance > 0 ? *tolerance : (smallest > 0 ? 0.1 * smallest : 0);
        if (tolerance && !(*tolerance > 0)) *tolerance = tol;
        const std::vector<kxx::FeImage> images = kxx::feImages(kx_GetObjectModel(first), symmetry != 0);

        // Nodes: the running number of every table point maps to the
        // running number of the node it uses.
        std::vector<long long> map(1, 0);
        // Entry 0 of map and at is a filler, so that running numbers start at 1. Both grow by one
        // entry for each table point and must stay in step.
        std::vector<std::array<double, 3>> at(1);
        std::vector<long long> numbers; // running numbers of the nodes, in order
        kxx::PointHash faces(tol);
        std::vector<long long> faceIds; // hash id (from 1) -> running number
        for (const Block &b : blocks)
            for (const kxx::FeImage &im : images)
                for (int i = 0; i <= b.ni; ++i)
                    for (int j = 0; j <= b.nj; ++j)
                        for (int k = 0; k <= b.nk; ++k) {
                            const long long running = (long long)map.size();
                            const double q[3] = {kx::A4(b.table, i, j, k, 1), kx::A4(b.table, i, j, k, 2),
                                                 kx::A4(b.table, i, j, k, 3)};
                            std::array<double, 3> p;
                            im.apply(q, p.data());
                            // Points strictly inside a block are never compared and keep their own
                            // node. In a 2 x 2 x 2 block that is one point of 27.
                            const bool interior = i > 0 && i < b.ni && j > 0 && j < b.nj && k > 0 && k < b.nk;
                            long long use = running;
                            if (!interior) {
                                const int hit = faces.find(p.data(), [&](int id) {
                                    const auto &r = at[size_t(faceIds[size_t(id - 1)])];
                                    // The test is per axis, not by distance: with a tolerance of
                                    // 0.1, points 0.09 apart in x, y and z share a node.
                                    return std::fabs(r[0] - p[0]) <= tol && std::fabs(r[1] - p[1]) <= tol &&
                                           std::fabs(r[2] - p[2]) <= tol;
                                });
                                if (hit) {
                                    use = faceIds[size_t(hit - 1)];
                                } else {
                                    // Only points that got their own node enter the hash, so
                                    // sharing does not chain. With a tolerance of 0.1 and points
                                    // at x = 0, 0.08 and 0.16, the second uses the first's node
                                    // and the third gets a new one.
                                    faceIds.push_back(running);
                                    faces.insert(int(faceIds.size()), p.data());
                                }
                            }
                            map.push_back(use);
                            at.push_back(use == running ? p : at[size_t(use)]);
                            // Node numbers in the file can have gaps. Two single-cell blocks, the
                            // second's i = 0 face lying on the first's i = 1 face, give nodes 1 to
                            // 8 and 13 to 16.
                            if (use == running) numbers.push_back(running);
                        }

        // Cells, in the same order.
        std::vector<Cell> cells;
        // Running number of the first point of the current block image. The loops must visit
        // blocks and images in the node pass's order, or cells would pick up the wrong nodes.
        long long base = 1;
        for (const Block &b : blocks)
            for (const kxx::FeImage &im : images) {
                // An odd number of mirrors reverses handedness, so such an image of a flipped
                // solid needs no flip.
                const bool flip = b.flipped != (im.mirrors() % 2 == 1);
                auto id = [&](int i, int j, int k) {
                    // The k index runs fastest, as in the node pass. With nj = 2, nk = 3 and base
                    // 1, point (1, 0, 2) is running number 1 + (1 * 3 + 0) * 4 + 2 = 15.
                    return map[size_t(base + ((long long)i * (b.nj + 1) + j) * (b.nk + 1) + k)];
                };
                for (int i = 0; i < b.ni; ++i)
                    for (int j = 0; j < b.nj; ++j)
                        for (int k = 0; k < b.nk; ++k) {
                            long long c[8];
                            for (int n = 0; n < 8; ++n)
                                c[n] = id(i + (n & 1), j + ((n >> 1) & 1), k + ((n >> 2) & 1));
                            const Cell cell = makeCell(c, flip);
                            if (cell.type) cells.push_back(cell);
                        }
                base += (long long)(b.ni + 1) * (b.nj + 1) * (b.nk + 1);
            }

        Out w(out);
        char stamp[22] = "";
        kx_DateTime(22, stamp);
        w.section("CONTROL INFO");
        // The caller's texts each stay on their line: a control character
        // (a line break in a model title) becomes '_', or the reader would
        // find the counts a line later than they are.
        auto line = [](const char *s) {
            // A null text becomes an empty line rather than a missing one; kx_ImportNEU steps over
            // a fixed three lines before the counts.
            std::string t = s ? s : "";
            for (char &c : t)
                if ((unsigned char)c < 32 || (unsigned char)c == 127) c = '_';
            return t;
        };
        w("** GAMBIT NEUTRAL FILE\n%s\n", line(title).c_str());
        w("PROGRAM: %20s     VERSION: %s\n%s\n", line(program).c_str(), line(version).c_str(), stamp);
        w("     NUMNP     NELEM     NGRPS    NBSETS     NDFCD     NDFVL\n");
        // The single group is the one written at the end, and the fifth number is what
        // kx_ImportNEU reads as the coordinates per node.
        w(" %9lld %9lld %9d %9d %9d %9d\n", (long long)numbers.size(), (long long)cells.size(), 1, 0, 3, 3);
        w("ENDOFSECTION\n");
        w.section("NODAL COORDINATES");
        for (long long n : numbers) {
            const auto &p = at[size_t(n)];
            w("%10lld %s %s %s\n", n, sci(p[0]).c_str(), sci(p[1]).c_str(), sci(p[2]).c_str());
        }
        w("ENDOFSECTION\n");
        w.section("ELEMENTS/CELLS");
        long long number = 0;
        for (const Cell &c : cells) {
            w("%8lld %2d %2d ", ++number, c.type, c.count);
            for (int k = 0; k < c.count; ++k) {
                // Only a brick gets here: its eighth node goes on a continuation line, where
                // kx_ImportNEU looks for it.
                if (k == 7) w("\n               ");
                w(" %7lld", c.node[size_t(k)]);
            }
            w("\n");
        }
        w("ENDOFSECTION\n");
        w.section("ELEMENT GROUP");
        w("GROUP: %10d ELEMENTS: %10lld MATERIAL: %10d NFLAGS: %10d\n", 1, (long long)cells.size(), 2, 1);
        w("%32s\n%8d\n", "fluid", 0);
        for (long long k = 1; k <= (long long)cells.size(); ++k) {
            w("%8lld", k);
            // Ten numbers to a line; the second test ends a partial last line. With 20 cells both
            // tests hold at k = 20, so no empty line follows.
            if (k % 10 == 0 || k == (long long)cells.size()) w("\n");
        }
        w("ENDOFSECTION\n");
        return w.finish() ? 0 : KX_NEU_WRITE_FAILED;
    } catch (const std::bad_alloc &) {
        // Building the strings can also run out of memory, so out may already hold part of the
        // file.
        return KX_NEU_WRITE_FAILED;
    }
}
