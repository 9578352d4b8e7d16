// The offsets wireframe: the stations of a hull gathered from the model's
// transverse contours (with the model's symmetry images), closed into
// outlines and written as 3DA point lines, station after station in order
// of increasing X.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/replacing_file.h"
#include "base/report_writer.h"
#include "exchange/offsets_internal.h"
#include "kxkernel/access.h"
#include "kxkernel/contours.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/geomtypes.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/offsets.h"
#include "kxkernel/units.h"
#include "kxkernel/vecmath.h"
#include "math/work_progress.h"

using namespace kxi::offsets;

namespace {

// One contour line of a station: its point records.
struct StationLine {
    const double *rec;
    int count, stride;
};

struct Station {
    double x;
    kx_OBJ source;
    std::vector<StationLine> lines;
};

double angleBetween(const double *a, const double *b) {
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if (!(la > 0) || !(lb > 0)) return 0.0;
    const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
    return std::acos(std::clamp(c, -1.0, 1.0));
}

// The model's size; before the model has extents, the largest size of its
// contours objects, so the tolerances that scale with it stay positive.
double modelSize(kx_MODEL model) {
    double size = kx_GetModelSize(model);
    if (size > 0) return size;
    size = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectClass(o) == KX_CLASS_CONTOURS && kx_ForceValidTable(o))
            size = std::max(size, kx_GetObjectSize(o));
    return size > 0 ? size : 1.0;
}

} // namespace

extern "C" {

int kx_ContoursQualifyingForOffsets(kx_MODEL model, SDAH *list) {
    if (list) kx_RedimSDAH(list, 0);
    int n = 0;
    for (kx_OBJ o = model ? kx_GetModelFirstObj(model) : nullptr; o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectClass(o) != KX_CLASS_CONTOURS || kx_GetObjectVis(o) <= 0 || !kx_IsOnEnabledLayer(o) ||
            kx_IsContourXYZ(o) != 1)
            continue;
        ++n;
        if (list) kx_AppendToSDAH(list, o);
    }
    return n;
}

int kx_Make3DAofOffsets(kx_MODEL model, double gap, int addDeck, int addBottom, FILE *out, SDAI *ends,
                        int *warnings, SDAI *bad, SDAF *badX, SDAI *knuckles) {
    if (warnings) *warnings = 0;
    if (!model) return 1;
    const double size = modelSize(model);
    const double t = size * kx_TINY, stationTol = size * double(1e-6f);
    // The on-segment tolerance is a length: the same tenth of a millimetre
    // in a model of millimetres as in one of metres, so that a deck line
    // meets the deck's own points whatever the unit.
    double perMetre = 1.0, weight = 1.0;
    if (!kx_UnitConversionFactors(KXU_M_KG, kx_GetModelUnits(model), &perMetre, &weight) || !(perMetre > 0))
        perMetre = 1.0;
    const double onSegment = kOnSegmentMetres * perMetre;
    const int32_t *sym = kx_GetModelSymmetry(model);
    const int mirrorX = sym ? sym[1] : 0, mirrorY = sym ? sym[2] : 0, mirrorZ = sym ? sym[3] : 0;
    const int copies = sym && sym[4] == 1 ? sym[5] : 0;

    // A stopped computation: what was written is no wireframe, and the
    // lists say nothing of it.
    auto stopped = [&]() {
        if (ends) kx_RedimSDAI(ends, 0);
        if (bad) kx_RedimSDAI(bad, 0);
        if (badX) kx_RedimSDAF(badX, 0);
        if (knuckles) kx_RedimSDAI(knuckles, 0);
        std::fflush(out);
        return KX_ERR_EVALUATION_STOPPED;
    };
    SDAH qualifying{0, nullptr};
    if (kx_ContoursQualifyingForOffsets(model, &qualifying) == 0) {
        kx_RedimSDAH(&qualifying, 0);
        return 1;
    }
    double boxMin = 1e300, boxMax = -1e300;
    std::vector<Station> stations;
    for (int q = 0; q < kx_GetSizeSDAH(&qualifying); ++q) {
        kx_OBJ c = kx_GetAtSDAH(&qualifying, q);
        if (!kx_ForceValidTable(c)) {
            // Contours whose cutting was stopped would leave their stations
            // out of the offsets without a word: the offsets stop too.
            if (kx_GetObjectError(c) == KX_ERR_EVALUATION_STOPPED) {
                kx_RedimSDAH(&qualifying, 0);
                return stopped();
            }
            continue;
        }
        const size_t before = stations.size();
        const int nsup = kx_NRealSups(c);
        int plain = 0;
        for (int i = 0; i < nsup; ++i) {
            const s_RealSupItem *it = kx_GetObjectSupportItem(c, i);
            if (!it || it->kind != KXRS_SUPPORT) continue;
            if (plain++ == 0 && kx_GetObjectType(c) == KX_TYPE_CVCONTOURS) continue;
            BBox b{};
            if (kx_GetObjectBBox(it->value.obj, &b)) {
                boxMin = std::min(boxMin, b.min[0]);
                boxMax = std::max(boxMax, b.max[0]);
            }
        }
        const int cuts = kx_GetTableChainNumNodes(c);
        for (int cut = 0; cut < cuts; ++cut) {
            const TableChain *node = kx_GetObjectTableChainNode(c, cut);
            const int nl = node ? node->lines : 0;
            for (int l = 0; l < nl; ++l) {
                StationLine sl{};
                sl.rec = kx_GetTableChainNodeLine(c, cut, l, &sl.count, &sl.stride);
                if (!sl.rec || sl.count < 1) continue;
                for (int image = 0; image <= (mirrorX ? 1 : 0); ++image) {
                    const double X = image ? -sl.rec[0] : sl.rec[0];
                    Station *found = nullptr;
                    for (size_t s = before; s < stations.size() && !found; ++s)
                        if (std::fabs(stations[s].x - X) < stationTol) found = &stations[s];
                    if (!found) {
                        stations.push_back({X, c, {}});
                        found = &stations.back();
                    }
                    found->lines.push_back(sl);
                }
            }
        }
    }
    kx_RedimSDAH(&qualifying, 0);
    int w = 0;
    if (stations.size() < 10) w |= 1;
    std::stable_sort(stations.begin(), stations.end(),
                     [](const Station &a, const Station &b) { return a.x < b.x; });
    const double L = boxMax - boxMin;
    if (!stations.empty() && boxMax >= boxMin) {
        double maxGap = 0;
        for (size_t s = 1; s < stations.size(); ++s)
            maxGap = std::max(maxGap, stations[s].x - stations[s - 1].x);
        // Only a spacing or an end gap beyond its share of the length by more
        // than the station tolerance warns: stations spaced at exactly a
        // tenth of the length have rounding in their differences.
        if (maxGap > 0.1 * L + stationTol) w |= 2;
        if (stations.front().x - boxMin > 0.02 * L + stationTol) w |= 4;
        if (boxMax - stations.back().x > 0.02 * L + stationTol) w |= 8;
    }
    if (ends) kx_RedimSDAI(ends, 0);
    if (bad) kx_RedimSDAI(bad, 0);
    if (badX) kx_RedimSDAF(badX, 0);
    if (knuckles) kx_RedimSDAI(knuckles, 0);
    const int places = std::clamp(kx_GetModelPlaces(model), 0, 15);
    int lineCount = 0;
    bool writeFailed = false;
    // The contour points of each station (its outlines are traced among
    // them) are the work counted for the host's progress record.
    kxi::ProgressMeter meter(size_t(1) << 12);
    for (size_t si = 0; si < stations.size(); ++si) {
        const Station &st = stations[si];
        size_t points = 0;
        for (const StationLine &sl : st.lines)
            points += size_t(sl.count);
        if (meter.add(points)) return stopped();
        std::vector<Node> nodes;
        std::vector<Piece> pieces;
        int top[2] = {-1, -1}, bottom[2] = {-1, -1};
        double topV[2] = {0, 0}, bottomV[2] = {0, 0};
        for (const StationLine &sl : st.lines)
            for (int iy = 0; iy <= (mirrorY ? 1 : 0); ++iy)
                for (int iz = 0; iz <= (mirrorZ ? 1 : 0); ++iz)
                    for (int k = 0; k <= copies; ++k) {
                        const double sy = iy ? -1 : 1, sz = iz ? -1 : 1;
                        const double a = 2 * 3.14159265358979323846 * k / (copies + 1);
                        Piece p;
                        for (int i = 0; i < sl.count; ++i) {
                            const double *r = sl.rec + size_t(sl.stride) * size_t(i);
                            double y = sy * r[1], z = sz * r[2];
                            if (k > 0) {
                                const double y2 = y * std::cos(a) + z * std::sin(a);
                                z = z * std::cos(a) - y * std::sin(a);
                                y = y2;
                            }
                            int kn = (i == 0 || i == sl.count - 1) ? 1 : 0;
                            if (!kn) {
                                const double *prev = r - sl.stride;
                                if (std::fabs(prev[1] - r[1]) < t && std::fabs(prev[2] - r[2]) < t &&
                                    angleBetween(prev + 6, r + 6) > 0.01745)
                                    kn = 1;
                            }
                            nodes.push_back({1, y, z, kn});
                            const int id = int(nodes.size()) - 1;
                            p.push_back(id);
                            // Of nodes at one height the deck line takes the
                            // outermost: an inner plate or a centre-line
                            // bulkhead that reaches the deck is no deck edge.
                            const double up = z + 0.0001 * std::fabs(y), down = z + 0.0001 * std::fabs(y);
                            // A node within the coincidence tolerance of the
                            // centre plane is on it, on both sides: which
                            // side rounding put a centre-plane end on must
                            // not decide where the deck and bottom lines go.
                            const double ys = std::fabs(y) < t ? 0.0 : y;
                            for (int side = 0; side < 2; ++side) {
                                if (side == 0 ? ys < 0 : ys > 0) continue;
                                if (top[side] < 0 || up > topV[side]) {
                                    top[side] = id;
                                    topV[side] = up;
                                }
                                if (bottom[side] < 0 || down < bottomV[side]) {
                                    bottom[side] = id;
                                    bottomV[side] = down;
                                }
                            }
                        }
                        pieces.push_back(std::move(p));
                    }
        if (addDeck && top[0] >= 0 && top[1] >= 0) pieces.push_back({top[0], top[1]});
        if (addBottom && bottom[0] >= 0 && bottom[1] >= 0) pieces.push_back({bottom[0], bottom[1]});
        // Split at valleys so every piece rises or falls from its ends.
        for (size_t k = 0; k < pieces.size(); ++k)
            for (size_t i = 1; i + 1 < pieces[k].size(); ++i) {
                const double zp = nodes[size_t(pieces[k][i - 1])].z, z = nodes[size_t(pieces[k][i])].z,
                             zn = nodes[size_t(pieces[k][i + 1])].z;
                if (z < zp && z <= zn) {
                    Piece tail(pieces[k].begin() + long(i), pieces[k].end());
                    pieces[k].resize(i + 1);
                    pieces.push_back(std::move(tail));
                    break;
                }
            }
        const int outlines = traceStationOutlines(gap, nodes, pieces, onSegment);
        bool suspect = false;
        for (int o = 0; o < outlines; ++o) {
            const Piece &p = pieces[size_t(o)];
            double A = 0, P = 0;
            for (size_t k = 0; k < p.size(); ++k) {
                const Node &a = nodes[size_t(p[(k + p.size() - 1) % p.size()])], &b = nodes[size_t(p[k])];
                A += (a.y + b.y) * (b.z - a.z) / 2;
                P += std::hypot(b.y - a.y, b.z - a.z);
            }
            if (0.001 * P * P > A) suspect = true;
            const int pen = suspect ? 12 : 3;
            for (size_t k = 0; k <= p.size(); ++k) {
                const Node &n = nodes[size_t(p[k % p.size()])];
                // In the C locale whatever the process's: "%3i %.*f %.*f %.*f".
                kxi::ReportWriter line(out);
                line.integer(k == 0 ? 0 : pen, 3).text(" ").fixed(st.x, places).text(" ").fixed(n.y, places);
                line.text(" ").fixed(n.z, places).endLine();
                if (!line.ok()) writeFailed = true;
                ++lineCount;
                if (knuckles && n.knuckle) kx_AppendToSDAI(knuckles, lineCount);
            }
        }
        // A station without outline writes nothing; its end repeats the
        // one before so later stations stay in step.
        if (ends) kx_AppendToSDAI(ends, lineCount);
        if (suspect) {
            w |= 16;
            if (bad) kx_AppendToSDAI(bad, int(si) + 1);
            if (badX) kx_AppendToSDAF(badX, st.x);
        }
    }
    if (warnings) *warnings = w;
    if (writeFailed || std::fflush(out) != 0) return KX_ERR_DISK_WRITE;
    if (lineCount == 0) return 2;
    return 0;
}

int kx_ExportOffsetFile(kx_MODEL model, double gap, int addDeck, int addBottom, const char *path) {
    if (!model || !path || !*path) return KX_ERR_OPEN_FILE;
    if (!(gap > 0)) gap = 0.001 * modelSize(model);
    // The wireframe lives in an anonymous temporary file, gone when closed.
    FILE *wf = std::tmpfile();
    if (!wf) return KX_ERR_OPEN_FILE;
    SDAI ends{0, nullptr}, knuckles{0, nullptr}, bad{0, nullptr};
    SDAF badX{0, nullptr};
    int warnings = 0;
    int rc =
        kx_Make3DAofOffsets(model, gap, addDeck, addBottom, wf, &ends, &warnings, &bad, &badX, &knuckles);
    if (rc == 0) {
        kxb::ReplacingFile file(path);
        FILE *out = file.open();
        if (!out) {
            rc = KX_ERR_OPEN_FILE;
        } else {
            char title[260] = {0};
            kx_GetModelTitle(model, title);
            int stations = 0, maxPoints = 0, lines = 0;
            rc = kx_SaveOffsets(model, wf, &ends, &knuckles, nullptr, out, kx_GetModelPlaces(model), title, 1,
                                &stations, &maxPoints, &lines, nullptr, nullptr);
            if (rc == 0 && !file.commit()) rc = KX_ERR_DISK_WRITE;
        }
    }
    std::fclose(wf);
    kx_RedimSDAI(&ends, 0);
    kx_RedimSDAI(&knuckles, 0);
    kx_RedimSDAI(&bad, 0);
    kx_RedimSDAF(&badX, 0);
    return rc;
}

} // extern "C"
