// Hydrostatics of a closed panel body read from a UTP panel file: every
// triangle (and its mirror copies) is mapped into a frame whose x-y plane
// is the waterplane, clipped there, and its immersed part integrated
// exactly with the divergence theorem.
#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "analysis/station_file.h"
#include "base/regular_file.h"
#include "kxkernel/hydrostatics.h"
#include "kxkernel/vecmath.h"

namespace {

// Turns a triangulated hull into volume, centroid, waterplane and wetted-surface figures. The
// entry point opens the file and hands it to the reader, which works block by block, expands each
// panel into its mirror copies, moves them into the caller's frame and sends them to the clipper.
// What lies below z = 0 reaches one shared accumulator as whole triangles, holding raw sums and
// moments until the entry point divides them into centroids. Vertex order must survive every step,
// because it decides the sign of each panel's contribution.
enum UtpResult { kRead = 0, kCannotOpen = 1, kNothingRead = 2, kBadLine = 3 };

// Moments stay undivided here, so panels can be added in any order. The extents start inverted, so
// the first immersed vertex sets both ends.
struct Accumulators {
    double volume = 0, vx = 0, vy = 0, vz = 0, wp = 0, wpx = 0, ws = 0, wsx = 0, wsz = 0;
    double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
};

using P3 = std::array<double, 3>;

// Adds the water column between a triangle and z = 0. A flat panel at z = -2 with w = 3 has s[2] =
// -6 and zz = 12, which gives volume 6 and vz -6, so a centroid depth of -1.
void addPanel(const P3 &p0, const P3 &p1, const P3 &p2, Accumulators &a) {
    const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const double n[3] = {(e1[1] * e2[2] - e1[2] * e2[1]) / 2, (e1[2] * e2[0] - e1[0] * e2[2]) / 2,
                         (e1[0] * e2[1] - e1[1] * e2[0]) / 2};
    const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Signed area projected on the waterplane: positive where the normal points down, negative
    // where it points up, so overhanging parts subtract.
    const double w = -n[2];
    const P3 *v[3] = {&p0, &p1, &p2};
    double s[3] = {0, 0, 0}, xz = 0, yz = 0, zz = 0;
    for (const P3 *p : v) {
        for (int c = 0; c < 3; ++c) {
            s[c] += (*p)[c];
            a.lo[c] = std::min(a.lo[c], (*p)[c]);
            a.hi[c] = std::max(a.hi[c], (*p)[c]);
        }
        xz += (*p)[0] * (*p)[2];
        yz += (*p)[1] * (*p)[2];
        zz += (*p)[2] * (*p)[2];
    }
    a.volume += -s[2] * w / 3;
    // The integral of x times z over a triangle is area / 12 times (sum of x times sum of z, plus
    // the sum of the products), so this is exact, not a midpoint estimate.
    a.vx += -(s[0] * s[2] + xz) * w / 12;
    a.vy += -(s[1] * s[2] + yz) * w / 12;
    a.vz += -(s[2] * s[2] + zz) * w / 24;
    a.wp += w;
    a.wpx += s[0] * w / 3;
    a.ws += area;
    a.wsx += s[0] * area / 3;
    a.wsz += s[2] * area / 3;
}

// Point where edge p-q meets z = 0. The ends must lie on different sides, or the divisor could be
// zero; z of -1 and 3 gives f = 1/4.
P3 cut(const P3 &p, const P3 &q) {
    const double f = -p[2] / (q[2] - p[2]);
    return {(1 - f) * p[0] + f * q[0], (1 - f) * p[1] + f * q[1], (1 - f) * p[2] + f * q[2]};
}

// Adds the part of the triangle below z = 0.
void clipPanel(const P3 t[3], Accumulators &a) {
    int below = 0;
    for (int k = 0; k < 3; ++k)
        below += t[k][2] < 0;
    // A vertex exactly at z = 0 counts as not below, so a lid lying in the waterplane adds
    // nothing; the waterplane area comes from the immersed panels' projections instead.
    if (below == 0) return;
    if (below == 3) {
        addPanel(t[0], t[1], t[2], a);
        return;
    }
    if (below == 1) {
        int b = 0;
        while (!(t[b][2] < 0))
            ++b;
        const int b1 = (b + 1) % 3, c = (b + 2) % 3;
        // Both cut points follow the submerged vertex in the original cyclic order, which keeps
        // the normal's direction.
        addPanel(t[b], cut(t[b], t[b1]), cut(t[c], t[b]), a);
        return;
    }
    int ab = 0;
    while (t[ab][2] < 0)
        ++ab;
    const int b = (ab + 1) % 3, c = (ab + 2) % 3;
    // With one vertex above, the immersed part is the quadrilateral q2, q1, b, c, split along the
    // diagonal from q2 to b.
    const P3 q2 = cut(t[c], t[ab]), q1 = cut(t[ab], t[b]);
    addPanel(q2, q1, t[b], a);
    addPanel(q2, t[b], t[c], a);
}

// Blank-separated fields of a line.
std::vector<std::string> fields(const std::string &line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t j = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > j) out.push_back(line.substr(j, i - j));
    }
    return out;
}

// The leading integer of a field, 0 when there is none (as atoi reads it).
long leadingInt(const std::string &f) {
    long v = 0;
    const char *p = f.data();
    // from_chars does not accept a leading plus sign, so it is skipped first.
    if (*p == '+') ++p;
    std::from_chars(p, f.data() + f.size(), v);
    return v;
}

// Fails on text without a leading number, on overflow and on infinities or NaN; characters after
// the number are ignored.
bool real(const std::string &f, double &v) {
    const char *p = f.data();
    if (*p == '+') ++p;
    const auto r = std::from_chars(p, f.data() + f.size(), v);
    return r.ec == std::errc() && std::isfinite(v);
}

// Reads blocks of title, counts, nodes and panels until no title follows or the counts line is
// missing or blank. A block that breaks off inside its nodes or panels gives kBadLine.
int readUtp(std::FILE *file, const double origin[3], const double axes[3][3], Accumulators &acc) {
    int result = kNothingRead;
    // Declared outside the block loop, so a block whose counts line leaves out the mirror fields
    // keeps the previous block's values.
    long mirror[3] = {0, 0, 0};
    std::string line;
    std::vector<P3> nodes;
    const double *ax = &axes[0][0];
    while (kxi::readTextLine(file, line)) { // title
        if (!kxi::readTextLine(file, line)) break;
        const std::vector<std::string> counts = fields(line);
        if (counts.empty()) break;
        const long nNodes = leadingInt(counts[0]);
        const long nPanels = counts.size() > 1 ? leadingInt(counts[1]) : 0;
        for (size_t k = 2; k < counts.size() && k < 5; ++k)
            mirror[k - 2] = std::clamp(leadingInt(counts[k]), 0L, 64L);
        // Node numbers start again at 1 in each block.
        nodes.clear();
        for (long i = 0; i < nNodes; ++i) {
            if (!kxi::readTextLine(file, line)) return kBadLine;
            const std::vector<std::string> f = fields(line);
            P3 p;
            if (f.size() < 3 || !real(f[0], p[0]) || !real(f[1], p[1]) || !real(f[2], p[2])) return kBadLine;
            nodes.push_back(p);
            result = kRead;
        }
        for (long i = 0; i < nPanels; ++i) {
            if (!kxi::readTextLine(file, line)) return kBadLine;
            const std::vector<std::string> f = fields(line);
            if (f.size() < 3) return kBadLine;
            long id[3];
            for (int k = 0; k < 3; ++k) {
                id[k] = leadingInt(f[k]);
                // A node number outside the block's nodes refuses the file.
                if (id[k] < 1 || id[k] > long(nodes.size())) return kBadLine;
            }
            result = kRead;
            for (long kx = 0; kx <= mirror[0]; ++kx)
                for (long ky = 0; ky <= mirror[1]; ++ky)
                    for (long kz = 0; kz <= mirror[2]; ++kz) {
                        const bool odd = (kx + ky + kz) % 2 != 0;
                        // One reflection reverses a triangle's orientation, so two nodes are
                        // swapped to restore it; two reflections cancel and need no swap.
                        const long order[3] = {id[0], odd ? id[2] : id[1], odd ? id[1] : id[2]};
                        P3 t[3];
                        for (int k = 0; k < 3; ++k) {
                            P3 p = nodes[size_t(order[k] - 1)];
                            // Mirroring happens in the file's own coordinates, before the move
                            // into the frame, so the mirror planes do not follow the waterplane.
                            if (kx) p[0] = -p[0];
                            if (ky) p[1] = -p[1];
                            if (kz) p[2] = -p[2];
                            kx_WorldToFrame(p.data(), ax, origin, t[k].data());
                        }
                        clipPanel(t, acc);
                    }
        }
    }
    // A read error also ends the loop, so it has to be told apart from a normal end of file.
    return std::ferror(file) ? kBadLine : result;
}

} // namespace

int kx_UTPFlotanCalc(const char *path, const double origin[3], const double axes[3][3], double specificWeight,
                     double, double, s_HydrostaticsResult *result) {
    if (!path || !origin || !axes || !result) return kCannotOpen;
    std::FILE *file = kxb::openRegularFile(path);
    if (!file) return kCannotOpen;
    Accumulators a;
    int rc;
    try {
        rc = readUtp(file, origin, axes, a);
    } catch (const std::bad_alloc &) {
        rc = kBadLine;
    }
    std::fclose(file);
    // Returns before the first write, so a refused file leaves the caller's result untouched.
    if (rc == kBadLine) return rc;
    // Slots 1 to 17 are this calculation's; slot 0 and slots 18 to 29 stay
    // the caller's.
    double *r = result->slot;
    for (int k = 1; k <= KX_HYD_WS_Z; ++k)
        r[k] = 0;
    const double V = a.volume, lwl = a.hi[0] - a.lo[0];
    // With nothing immersed the extents are still inverted and their difference is not finite; the
    // fractions then become 0.
    const bool haveLength = std::isfinite(lwl) && lwl > 0;
    r[KX_HYD_FWD_X] = a.lo[0];
    r[KX_HYD_AFT_X] = a.hi[0];
    r[KX_HYD_LWL] = lwl;
    r[KX_HYD_BWL] = a.hi[1] - a.lo[1];
    r[KX_HYD_DRAFT] = -a.lo[2];
    r[KX_HYD_VOLUME] = V;
    r[KX_HYD_LCB] = V > 0 ? a.vx / V : 0.0;
    // Fractions of the waterline length from its forward end (the station
    // hydrostatics give percentages in the same slots).
    r[KX_HYD_LCB_PCT] = haveLength ? (r[KX_HYD_LCB] - a.lo[0]) / lwl : 0.0;
    r[KX_HYD_DISPLACEMENT] = V * specificWeight;
    r[KX_HYD_TCB] = V > 0 ? a.vy / V : 0.0;
    r[KX_HYD_VCB] = V > 0 ? a.vz / V : 0.0;
    r[KX_HYD_WP_AREA] = a.wp;
    r[KX_HYD_LCF] = a.wp > 0 ? a.wpx / a.wp : 0.0;
    r[KX_HYD_LCF_PCT] = haveLength ? (r[KX_HYD_LCF] - a.lo[0]) / lwl : 0.0;
    r[KX_HYD_WETTED] = a.ws;
    r[KX_HYD_WS_X] = a.ws > 0 ? a.wsx / a.ws : 0.0;
    r[KX_HYD_WS_Z] = a.ws > 0 ? a.wsz / a.ws : 0.0;
    return rc;
}
