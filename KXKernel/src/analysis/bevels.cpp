// The bevels tabulation. Each level of a qualifying contours object is a
// section at X = constant; its pieces (the connected lines of the cut of
// that plane through the surface or mesh given, whatever surfaces the
// contours object itself cuts) are oriented from their upper or outer end,
// clipped at the centre plane, resampled by arc length and tabulated with
// the bevel angle asin(n_x) of the unit normal there.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "analysis/real_array.h"
#include "analysis/report_writer.h"
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/bevels.h"
#include "kxkernel/contours.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/strutil.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/units.h"

namespace {

constexpr int kRows = 20;          // the resampled piece has rows 0..20
constexpr int kMaxPoints = 100000; // points a piece at most, whatever the spacing

// One row of a piece: chord distance, x, y, z, u, v (or two mesh weights).
struct Row {
    double c[6];
    int facet;
};
using Piece = std::vector<Row>;

struct Section {
    kx_OBJ contours;
    int level, position, count;
    double x;
    std::vector<Piece> pieces;
};

int intOf(kx_OBJ o, int k) {
    int32_t v = 0;
    kx_GetObjectInt(o, k, &v);
    return v;
}

// The grid tables of the surface's x values, through which every level is
// cut with the contour follower.
struct SurfaceCut {
    ImplicitSurface plane{};
    kxi::RealArray P, Du, Dv, F;
    int refine = 1;
};

// The lines of the surface at X, from the nodes the contour follower gives
// (a node with pen 0 starts a line).
std::vector<Piece> surfacePieces(kx_OBJ surface, const SurfaceCut &cut, double X) {
    std::vector<Piece> pieces;
    ContourPoint *list = nullptr;
    int count = 0;
    kx_Contour(surface, X, &cut.plane, 0, cut.P.get(), cut.Du.get(), cut.Dv.get(), cut.F.get(), cut.refine,
               nullptr, &list, &count, nullptr);
    ContourPoint rec{};
    while (list) {
        list = kx_GetContourNode(list, &rec);
        if (rec.pen == 0 || pieces.empty()) pieces.emplace_back();
        pieces.back().push_back({{0, rec.xyz[0], rec.xyz[1], rec.xyz[2], rec.uv[0], rec.uv[1]}, 0});
    }
    return pieces;
}

// The chains of mesh locations where the node x values cross X.
std::vector<Piece> meshPieces(const TriMeshData *m, const s_Array *values, double X, double tol) {
    std::vector<Piece> pieces;
    SDAofSDAofTMLocn chains{0, nullptr};
    SDAI closed{0, nullptr};
    const int n = kx_TriMeshContourAtLevel(m, values, X, tol, &chains, &closed);
    for (int c = 0; c < n && c < chains.count; ++c) {
        const SDAofTMLocn *ch = chains.data[c];
        if (!ch || ch->count < 1) continue;
        Piece p;
        const int extra = c < closed.count && closed.data[c] ? 1 : 0;
        for (int i = 0; i < ch->count + extra; ++i) {
            const TMLocn *l = ch->data[i % ch->count];
            double pt[3];
            kx_TriMeshDataPoint(m, l, pt);
            p.push_back({{0, pt[0], pt[1], pt[2], l->weights[0], l->weights[1]}, l->facet});
        }
        pieces.push_back(std::move(p));
    }
    kx_FreeSDAofSDAofTMLocn(&chains);
    kx_RedimSDAI(&closed, 0);
    return pieces;
}

// Chord distances, orientation from the upper or outer end, and the clip
// at the centre plane.
void prepare(Piece &p) {
    p.front().c[0] = 0;
    for (size_t i = 1; i < p.size(); ++i) {
        const double *a = p[i - 1].c, *b = p[i].c;
        p[i].c[0] = a[0] + std::sqrt((b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]) +
                                     (b[3] - a[3]) * (b[3] - a[3]));
    }
    const double total = p.back().c[0];
    // A piece that lies wholly on the negative side (a half hull modelled on
    // -y, its centre-plane end a rounding error below 0 or exactly 0) is
    // read as its mirror image: it starts at its upper or outer end and is
    // not clipped, so that both sides give the same table.
    double yMin = 0, yMax = 0;
    for (const Row &r : p) {
        yMin = std::min(yMin, r.c[2]);
        yMax = std::max(yMax, r.c[2]);
    }
    const double noise = 1e-9 * std::max(total, yMax - yMin);
    const double side = (yMax <= noise && yMin < -noise) ? -1.0 : 1.0;
    if (side * p.front().c[2] + 0.1 * p.front().c[3] < side * p.back().c[2] + 0.1 * p.back().c[3]) {
        std::reverse(p.begin(), p.end());
        for (Row &r : p)
            r.c[0] = total - r.c[0];
    }
    if (side < 0 || p.size() < 2 || !(p.front().c[2] < 0)) return;
    size_t i = 1;
    while (i < p.size() && p[i].c[2] < 0)
        ++i;
    if (i == p.size()) return; // no row reaches Y >= 0: nothing crosses the centre plane
    const double y0 = p[i - 1].c[2], y1 = p[i].c[2];
    const double f = y1 != y0 ? -y0 / (y1 - y0) : 0.0;
    const double d = f * p[i].c[0] + (1 - f) * p[i - 1].c[0];
    Row cross = p[i];
    for (int k = 1; k <= 5; ++k)
        cross.c[k] = f * p[i].c[k] + (1 - f) * p[i - 1].c[k];
    const bool reached = p[i].c[2] >= 0;
    for (size_t k = 0; k < p.size(); ++k) {
        if (k < i && reached) {
            for (int c = 1; c <= 5; ++c)
                p[k].c[c] = cross.c[c];
            p[k].c[0] = 0;
        } else {
            p[k].c[0] = std::max(0.0, p[k].c[0] - d);
        }
    }
}

// Rows 0..20 of columns 1..5 at even fractions of the piece's length.
void resample(const Piece &p, s_Array *out) {
    const double L = p.back().c[0];
    size_t j = 0;
    for (int r = 0; r <= kRows; ++r) {
        const double s = L * r / kRows;
        while (j + 2 < p.size() && p[j + 1].c[0] < s)
            ++j;
        const Row &a = p[j], &b = p[std::min(j + 1, p.size() - 1)];
        const double span = b.c[0] - a.c[0];
        const double f = span > 0 ? std::clamp((s - a.c[0]) / span, 0.0, 1.0) : 0.0;
        for (int c = 1; c <= 5; ++c)
            kx::A2(out, r, c) = (1 - f) * a.c[c] + f * b.c[c];
    }
}

// The point of the resampled piece at fraction t (columns 1..5 into out[0..4]).
void pointAt(const s_Array *rows, double t, double out[5]) {
    int i = std::clamp(int(kRows * t), 0, kRows - 1);
    const double f = kRows * t - i;
    for (int c = 0; c < 5; ++c)
        out[c] = (1 - f) * kx::A2(rows, i, c + 1) + f * kx::A2(rows, i + 1, c + 1);
}

int printBevels(kx_OBJ surface, SDAH *list, double ds, FILE *report) {
    kx_MODEL model = kx_GetObjectModel(surface);
    const bool mesh = kx_GetObjectClass(surface) == KX_CLASS_TRIMESH;
    if (!mesh && kx_GetObjectClass(surface) != KX_CLASS_SURFACE) return 0;
    char lengthName[8] = {0}, weightName[8] = {0};
    std::string unit = "    ";
    if (model && kx_GetUnitNames(model, lengthName, weightName) != 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "(%2s)", lengthName);
        unit = buf;
    }
    const int places = model ? kx_GetModelPlaces(model) : 3;
    const int coord = places - 1 < 0 ? 6 : places - 1; // a negative precision is the default 6

    kxi::RealArray points, normals, values;
    int nu = 0, nv = 0;
    const TriMeshData *m = nullptr;
    double tol = 0;
    SurfaceCut cut;
    if (mesh) {
        if (!kx_ForceValidTable(surface) || !(m = kx_GetTriMeshData(surface)) || m->nnodes < 1) return 0;
        tol = 1e-6 * kx_GetObjectSize(surface);
        if (kx_Redim(values.get(), 1, 1, m->nnodes)) return 0;
        for (int i = 1; i <= m->nnodes; ++i)
            kx::A1(values.get(), i) = kx::A2(&m->xyz, i, 0);
    } else {
        int32_t orient = 0;
        kx_GetObjectOrient(surface, &orient);
        if (!kx_TabulateNormals(surface, orient, &nu, &nv, points.get(), normals.get())) return 0;
        if (kx_MakeImplicitSurface(kx_PLANEX0OBJECT, &cut.plane) != 0 ||
            kx_TabulateImplicitValues(surface, &cut.plane, 0, cut.P.get(), cut.Du.get(), cut.Dv.get(),
                                      cut.F.get(), nullptr) != 0)
            return 0;
        cut.refine = model && kx_GetUseEvalTable(model, 16) ? 0 : 1;
    }

    std::vector<Section> sections;
    for (int k = 0; list && k < list->count; ++k) {
        kx_OBJ o = list->data[k];
        if (!o || kx_GetObjectClass(o) != KX_CLASS_CONTOURS || kx_IsContourXYZ(o) != 1) continue;
        if (!kx_ForceValidTable(o) || kx_GetObjectError(o) != 0) continue;
        int i0 = intOf(o, 0), i1 = intOf(o, 1);
        if (i1 < i0) std::swap(i0, i1);
        for (int q = i0; q <= i1; ++q) {
            Section s{o, q, q - i0 + 1, i1 - i0 + 1, 0.0, {}};
            // The level's plane where the contours object puts it: an
            // offset plane or a curve moves the levels with it.
            if (kx_GetContourXYZ(o, q, &s.x) != 1) continue;
            if (mesh)
                s.pieces = meshPieces(m, values.get(), s.x, tol);
            else
                s.pieces = surfacePieces(surface, cut, s.x);
            sections.push_back(std::move(s));
        }
    }
    std::stable_sort(sections.begin(), sections.end(),
                     [](const Section &a, const Section &b) { return a.x < b.x; });

    char title[300] = {0};
    if (model) kx_GetModelTitle(model, title);
    char stamp[32];
    kx_DateTime(22, stamp);
    kxi::ReportWriter w(report);
    kxi::RealArray rows;
    if (kx_Redim(rows.get(), 2, 0, kRows, 1, 5)) return 0;
    int written = 0;
    for (Section &s : sections) {
        s.pieces.erase(
            std::remove_if(s.pieces.begin(), s.pieces.end(), [](const Piece &p) { return p.empty(); }),
            s.pieces.end());
        if (s.pieces.empty()) continue;
        w.endLine().endLine().endLine();
        w.text("       Vesmar bevels tabulation      ").text(stamp).endLine();
        w.text("       Model file: ").text(title).text(".VZ2").endLine();
        w.endLine();
        w.text("       Surface name: ").text(kx_GetObjectName(surface)).endLine();
        char name[96];
        std::snprintf(name, sizeof name, "%s (#%d of %d)", kx_GetObjectName(s.contours), s.position, s.count);
        w.text("       Contour name: ").text(name).text("    X = ").fixed(s.x, places < 0 ? 6 : places, 7);
        w.endLine().endLine();
        for (Piece &p : s.pieces) {
            prepare(p);
            const double L = p.back().c[0];
            resample(p, rows.get());
            w.endLine();
            w.text("         pt.#   Y ").text(unit).text("   Z ").text(unit).text("  d0 ").text(unit);
            w.text("  d1 ").text(unit).text("  Bevel(deg)").endLine();
            int n = kRows;
            double step = L / kRows;
            if (ds > 0) {
                step = ds;
                const double count = std::floor(L / ds) + 1;
                n = count > kMaxPoints ? kMaxPoints : int(count);
                if (n < 2) {
                    step = L / 2;
                    n = 2;
                }
            }
            TMLocn previous{p.front().facet,
                            {p.front().c[4], p.front().c[5], 1 - p.front().c[4] - p.front().c[5]}};
            for (int i = 0; i <= n; ++i) {
                const double t = i == n ? 1.0 : (L > 0 ? std::min(1.0, i * step / L) : 0.0);
                double pt[5];
                pointAt(rows.get(), t, pt);
                double normal[3] = {0, 0, 0};
                if (mesh) {
                    const int k = std::clamp(int(std::floor(kRows * t)), 0, kRows - 1);
                    const double ey = kx::A2(rows.get(), k + 1, 2) - kx::A2(rows.get(), k, 2);
                    const double ez = kx::A2(rows.get(), k + 1, 3) - kx::A2(rows.get(), k, 3);
                    const double len = std::sqrt(ey * ey + ez * ez);
                    TMLocn loc = previous;
                    bool hit = false;
                    if (len > 0) {
                        const double line[6] = {pt[0], pt[1], pt[2], 0, ez / len, -ey / len};
                        SDAofTMLocn hits{0, nullptr};
                        kx_LineXTriMesh(
                            line, m, previous.facet >= 1 && previous.facet <= m->ntris ? previous.facet : 1,
                            &hits);
                        if (hits.count > 0) {
                            loc = *hits.data[0];
                            hit = true;
                        }
                        kx_FreeSDAofTMLocn(&hits);
                    }
                    if (!hit && (i == 0 || i == n)) {
                        const Row &end = i == 0 ? p.front() : p.back();
                        loc = {end.facet, {pt[3], pt[4], 1 - pt[3] - pt[4]}};
                    }
                    kx_TriMeshDataUnitNormal(m, &loc, normal);
                    previous = loc;
                } else {
                    const double uv[2] = {pt[3], pt[4]};
                    kx_InterpNormalTable(nu, nv, normals.get(), uv, normal);
                }
                const double bevel =
                    normal[0] >= -1 && normal[0] <= 1 ? std::asin(normal[0]) * 57.29577951308232 : 0.0;
                w.text("           ")
                    .integer(i, 2)
                    .text(" ")
                    .fixed(pt[1], coord, 7)
                    .text("  ")
                    .fixed(pt[2], coord, 7);
                w.text("  ").fixed(t * L, coord, 7).text("  ").fixed((1 - t) * L, coord, 7).text("  ");
                w.fixed(bevel, 1, 7).endLine();
            }
        }
        w.endLine();
        w.text("        'X, Y, Z' = long'l, trans., vert. coordinates ").text(unit).endLine();
        w.text("        'd0' = distance along section from pt.# 0 ").text(unit).endLine();
        w.text("        'd1' = distance along section from last point ").text(unit).endLine();
        w.text("        'Bevel' = bevel angle in degrees (angle between").endLine();
        w.text("         the surface normal and a transverse plane)").endLine();
        // The section ends with a form feed and no line end. A write that
        // fails (a full disk) is reported, never counted as a section.
        if (!w.ok() || std::fputc('\f', report) == EOF) return -1;
        ++written;
    }
    if (!w.flush()) return -1;
    return written;
}

} // namespace

int kx_PrintBevels(kx_OBJ surface, SDAH *list, double ds, FILE *report) {
    if (!surface || !report) return 0;
    try {
        return printBevels(surface, list, ds, report);
    } catch (const std::bad_alloc &) {
        return 0;
    }
}
