// DXF export of objects: the file frame (header, R2000 tables, blocks and
// objects), layers, the entity head, symmetry images, points and curves.
// Surfaces, trimmed surfaces, contours, solids, triangle meshes, wireframes
// and surface edges need evaluators that the kernel does not have yet; their
// objects are skipped.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "eval/eval_toolkit.h"
#include "exchange/curve_forms.h"
#include "exchange/dxf_writer.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/bbox.h"
#include "kxkernel/curves.h"
#include "kxkernel/dxf.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/vecmath.h"

namespace kxi {

namespace {

// Symmetry of the last list export, read by the curve writer too.
struct ExportSymmetry {
    bool on = false;
    int32_t rec[6] = {0, 0, 0, 0, 0, 0};
} gSymmetry;

struct Image {
    bool neg[3];
    bool rotate;
    int a, b;
    double c, s;
    bool oddMirrors() const { return (int(neg[0]) + int(neg[1]) + int(neg[2])) % 2 == 1; }
    void apply(const double *in, double *out) const {
        double v[3] = {neg[0] ? -in[0] : in[0], neg[1] ? -in[1] : in[1], neg[2] ? -in[2] : in[2]};
        if (rotate) {
            const double va = v[a], vb = v[b];
            v[a] = va * c + vb * s;
            v[b] = vb * c - va * s;
        }
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
    }
};

// Images in the order x mirror, y mirror, z mirror, rotation (innermost).
std::vector<Image> images() {
    std::vector<Image> out;
    if (!gSymmetry.on) {
        out.push_back(Image{{false, false, false}, false, 0, 1, 1, 0});
        return out;
    }
    const int32_t *r = gSymmetry.rec;
    const int axis = r[4];
    const int n = (axis >= 1 && axis <= 3 && r[5] > 0) ? r[5] : 0;
    for (int i = 0; i <= (r[1] ? 1 : 0); ++i)
        for (int j = 0; j <= (r[2] ? 1 : 0); ++j)
            for (int k = 0; k <= (r[3] ? 1 : 0); ++k)
                for (int l = 0; l <= n; ++l) {
                    Image im{{i == 1, j == 1, k == 1}, l > 0, axis % 3, (axis % 3 + 1) % 3, 1, 0};
                    const double th = l * 2 * M_PI / (n + 1);
                    im.c = std::cos(th);
                    im.s = std::sin(th);
                    out.push_back(im);
                }
    return out;
}

int dxfColourOf(kx_OBJ o) {
    const int c = kx_GetObjectColor(o);
    return kDxfColourTable[((c % 16) + 16) % 16];
}

bool r2000() { return dxfState().version >= 2; }

// The head of every entity: type, comment, handle, colour, layer, subclass.
void head(FILE *f, const char *type, kx_OBJ obj, bool comment, int colour, const char *layer,
          const char *subclass, int *handle) {
    kx_DXFCodeStr(f, 0, type);
    if (comment && obj && dxfState().entityComments) {
        char name[256] = {0};
        kx_GetObjectFullName(obj, name);
        kx_DXFCodeStr(f, 999, name);
    }
    if (r2000()) {
        ++*handle;
        dxfCodeHandle(f, 5, *handle);
        kx_DXFCodeStr(f, 100, "AcDbEntity");
    }
    kx_DXFCodeInt(f, 62, colour);
    if (layer && layer[0]) kx_DXFCodeStr(f, 8, layer);
    if (r2000()) kx_DXFCodeStr(f, 100, subclass);
}

void seqEnd(FILE *f, const char *layer, int *handle) {
    kx_DXFCodeStr(f, 0, "SEQEND");
    if (r2000()) {
        ++*handle;
        dxfCodeHandle(f, 5, *handle);
        kx_DXFCodeStr(f, 100, "AcDbEntity");
        if (layer && layer[0]) kx_DXFCodeStr(f, 8, layer);
    }
}

void point3(FILE *f, int code, const double *p) {
    dxfCodeReal(f, code, p[0]);
    dxfCodeReal(f, code + 10, p[1]);
    dxfCodeReal(f, code + 20, p[2]);
}

// A 3-D polyline through the points, once per image.
void polyline3D(FILE *f, kx_OBJ obj, const std::vector<double> &pts, const char *layer, int *handle,
                bool comment) {
    const int colour = dxfColourOf(obj);
    const int n = int(pts.size() / 3);
    for (const Image &im : images()) {
        head(f, "POLYLINE", obj, comment, colour, layer, "AcDb3dPolyline", handle);
        kx_DXFCodeInt(f, 70, 8);
        kx_DXFCodeInt(f, 71, n);
        kx_DXFCodeInt(f, 66, 1);
        for (int i = 0; i < n; ++i) {
            double p[3];
            im.apply(&pts[size_t(i) * 3], p);
            dxfVertexRecord(f, colour, layer, p, nullptr, 0, handle);
        }
        seqEnd(f, layer, handle);
    }
}

void lineEntity(FILE *f, kx_OBJ obj, const double *a, const double *b, const char *layer, int *handle) {
    const int colour = dxfColourOf(obj);
    for (const Image &im : images()) {
        double p[3], q[3];
        im.apply(a, p);
        im.apply(b, q);
        head(f, "LINE", obj, true, colour, layer, "AcDbLine", handle);
        point3(f, 10, p);
        point3(f, 11, q);
    }
}

struct ArcRecord {
    double centre[3], x[3], y[3], normal[3], radius, start, end;
};

void arcEntity(FILE *f, kx_OBJ obj, const ArcRecord &arc, const char *layer, int *handle) {
    const int colour = dxfColourOf(obj);
    const bool circle = std::fabs(std::fabs(arc.end - arc.start) - 360.0) < 1e-6;
    for (const Image &im : images()) {
        double c[3], x[3], y[3], n[3];
        // Mirrors and turns are linear about the origin: directions take the
        // same map as points.
        im.apply(arc.centre, c);
        im.apply(arc.x, x);
        im.apply(arc.y, y);
        im.apply(arc.normal, n);
        if (im.oddMirrors())
            for (double &v : n)
                v = -v;
        double ax[9];
        if (!kx_DXFarbaxis(n, ax)) continue;
        const double *Ax = ax, *Ay = ax + 3, *N = ax + 6;
        const double offset = std::atan2(Ay[0] * x[0] + Ay[1] * x[1] + Ay[2] * x[2],
                                         Ax[0] * x[0] + Ax[1] * x[1] + Ax[2] * x[2]) *
                              57.29577951308232;
        const double oc[3] = {Ax[0] * c[0] + Ax[1] * c[1] + Ax[2] * c[2],
                              Ay[0] * c[0] + Ay[1] * c[1] + Ay[2] * c[2],
                              N[0] * c[0] + N[1] * c[1] + N[2] * c[2]};
        head(f, circle ? "CIRCLE" : "ARC", obj, true, colour, layer, "AcDbCircle", handle);
        point3(f, 10, oc);
        dxfCodeReal(f, 40, arc.radius);
        dxfCodeReal(f, 210, n[0]);
        dxfCodeReal(f, 220, n[1]);
        dxfCodeReal(f, 230, n[2]);
        if (!circle) {
            if (r2000()) kx_DXFCodeStr(f, 100, "AcDbArc");
            dxfCodeReal(f, 50, arc.start + offset);
            dxfCodeReal(f, 51, arc.end + offset);
        }
    }
}

// SPLINE entities of a NURB curve, once per image.
void splineEntity(FILE *f, kx_OBJ obj, const NURBCurve &c, const char *layer, int *handle) {
    const int colour = dxfColourOf(obj);
    const int k = c.order, n = c.nv;
    const int lo = kx_LBound(&c.knots, 1);
    for (const Image &im : images()) {
        head(f, "SPLINE", obj, true, colour, layer, "AcDbSpline", handle);
        kx_DXFCodeInt(f, 70, 0);
        kx_DXFCodeInt(f, 71, k - 1);
        kx_DXFCodeInt(f, 72, k + n);
        kx_DXFCodeInt(f, 73, n);
        for (int i = 0; i < k + n; ++i)
            dxfCodeReal(f, 40, kx::A1(&c.knots, lo + i));
        if (!c.unif_wts)
            for (int i = 1; i <= n; ++i)
                dxfCodeReal(f, 41, kx::A1(&c.weights, i));
        for (int i = 1; i <= n; ++i) {
            const double p[3] = {kx::A2(&c.ctrlPts, i, 1), kx::A2(&c.ctrlPts, i, 2),
                                 c.dim >= 3 ? kx::A2(&c.ctrlPts, i, 3) : 0.0};
            double q[3];
            im.apply(p, q);
            point3(f, 10, q);
        }
    }
}

// The arc record of an evenly parametrised circular arc object.
bool logicalArc(kx_OBJ o, ArcRecord &arc) {
    const int t = kx_GetObjectType(o);
    if (t != KX_TYPE_ARC && t != KX_TYPE_RADIUSARC) return false;
    kx_OBJ relabel = nullptr;
    if (kx_GetObjectRelabel(o, &relabel) && relabel && !kx_IsSystemObject(relabel)) return false;
    kx_ArcData A;
    std::memset(&A, 0, sizeof A);
    if (!kx_BuildArcData(o, modelSizeOf(o) * 1e-12, &A) || A.error || !(A.curvature > 0)) return false;
    const double R = 1.0 / A.curvature;
    for (int d = 0; d < 3; ++d) {
        arc.centre[d] = A.p0[d] + A.kvec[d] * R * R;
        arc.x[d] = (A.p0[d] - arc.centre[d]) / R;
        arc.y[d] = A.tangent[d];
    }
    kx_CrossProd(3, arc.x, arc.y, arc.normal);
    const double ln = std::sqrt(arc.normal[0] * arc.normal[0] + arc.normal[1] * arc.normal[1] +
                                arc.normal[2] * arc.normal[2]);
    if (!(ln > 0)) return false;
    for (double &v : arc.normal)
        v /= ln;
    arc.radius = R;
    arc.start = 0;
    arc.end = A.length * A.curvature * 57.29577951308232;
    return true;
}

// Points 0..n of the curve's table.
bool tablePoints(kx_OBJ o, std::vector<double> &pts) {
    int n = 0;
    s_Array *t = kx_GetCurveTable(o, &n);
    if (!t || n < 1) return false;
    pts.clear();
    for (int r = 0; r <= n; ++r)
        for (int d = 1; d <= 3; ++d)
            pts.push_back(kx::A3(t, r, 0, d));
    return true;
}

void writeCurve(FILE *f, kx_OBJ o, const char *layer, int polyline, int *handle) {
    if (!kx_ForceValidTable(o)) return;
    // Edges of surfaces need the surface-edge writer, which is not built.
    if (kx_GetObjectType(o) == KX_TYPE_EDGESNAKE) return;
    std::vector<double> pts;
    if (!polyline) {
        int n = 0;
        s_Array *t = kx_GetCurveTable(o, &n);
        double a[4], b[4];
        if (t && n >= 1 && kx_IsCurveUniformLine(t, 1e-12 * modelSizeOf(o), a, b)) {
            lineEntity(f, o, a + 1, b + 1, layer, handle);
            return;
        }
        ArcRecord arc;
        if (logicalArc(o, arc)) {
            arcEntity(f, o, arc, layer, handle);
            return;
        }
        if (r2000()) {
            NURBCurve c;
            kx_InitializeNURBCurve(&c);
            const bool ok = exactNURB(o, &c) ||
                            (kx_DeallocateNURBCurve(&c), kx_InitializeNURBCurve(&c), hermiteNURB(o, &c));
            if (ok) splineEntity(f, o, c, layer, handle);
            kx_DeallocateNURBCurve(&c);
            if (ok) return;
        }
    }
    if (!tablePoints(o, pts)) return;
    int n = 0;
    s_Array *t = kx_GetCurveTable(o, &n);
    double a[4], b[4];
    if (t && kx_IsCurveUniformLine(t, 1e-12, a, b)) {
        std::vector<double> two = {a[1], a[2], a[3], b[1], b[2], b[3]};
        polyline3D(f, o, two, layer, handle, true);
    } else {
        polyline3D(f, o, pts, layer, handle, true);
    }
}

void writePoint(FILE *f, kx_OBJ o, const char *layer, int *handle) {
    double p[3];
    if (!kx_EvalPoint(o, p)) return;
    const int colour = dxfColourOf(o);
    for (const Image &im : images()) {
        double q[3];
        im.apply(p, q);
        head(f, "POINT", o, true, colour, layer, "AcDbPoint", handle);
        point3(f, 10, q);
    }
}

// Blank to "_", other characters outside letters, digits, "$", "-" and "_"
// to "$".
void layerNameFix(char *s) {
    for (; *s; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c == ' ')
            *s = '_';
        else if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' ||
                   c == '-' || c == '_'))
            *s = '$';
    }
}

void layerText(kx_OBJ o, int option, char *out) {
    std::memset(out, 0, 32);
    char buf[256] = {0};
    switch (option) {
    case 0:
        std::strcpy(buf, "0");
        break;
    case 1: {
        const int layer = kx_GetObjectLayer(o);
        kx_GetLayerName(kx_GetObjectModel(o), layer, buf);
        if (!buf[0]) std::snprintf(buf, sizeof buf, "%d", layer);
        break;
    }
    case 2:
    case 3:
        kx_GetObjectFullName(o, buf);
        break;
    default:
        break;
    }
    // At most 31 characters are kept.
    std::memcpy(out, buf, std::min<size_t>(std::strlen(buf), 31));
    layerNameFix(out);
}

void dateText(char *buf, size_t size) {
    static const char *months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::snprintf(buf, size, "%02d-%s-%04d  %02d:%02d:%02d", tm.tm_mday, months[tm.tm_mon % 12],
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void table(FILE *f, const char *name, const char *handle, int count) {
    kx_DXFCodeStr(f, 0, "TABLE");
    kx_DXFCodeStr(f, 2, name);
    kx_DXFCodeStr(f, 5, handle);
    kx_DXFCodeStr(f, 330, "0");
    kx_DXFCodeStr(f, 100, "AcDbSymbolTable");
    kx_DXFCodeInt(f, 70, count);
}

void record(FILE *f, const char *type, const char *handle, const char *owner, const char *subclass,
            const char *name, bool flags = true) {
    kx_DXFCodeStr(f, 0, type);
    kx_DXFCodeStr(f, 5, handle);
    kx_DXFCodeStr(f, 330, owner);
    kx_DXFCodeStr(f, 100, "AcDbSymbolTableRecord");
    kx_DXFCodeStr(f, 100, subclass);
    kx_DXFCodeStr(f, 2, name);
    if (flags) kx_DXFCodeInt(f, 70, 0);
}

void standardTables(FILE *f, const BBox &box) {
    if (dxfState().version < 3) return;
    double cx = 0, cy = 0, height = 0;
    if (box.valid) {
        cx = (box.min[0] + box.max[0]) / 2;
        cy = (box.min[1] + box.max[1]) / 2;
        height = std::max(
            {0.6 * (box.max[0] - box.min[0]), 1.1 * (box.max[1] - box.min[1]), kx_GetBBoxSize(&box)});
    }
    table(f, "VPORT", "8", 3);
    record(f, "VPORT", "32", "8", "AcDbViewportTableRecord", "*Active");
    auto R = [&](int c, double v) { dxfCodeReal(f, c, v); };
    auto I = [&](int c, int v) { kx_DXFCodeInt(f, c, v); };
    R(10, 0), R(20, 0), R(11, 1), R(21, 1), R(12, cx), R(22, cy), R(13, 0), R(23, 0), R(14, 10), R(24, 10);
    R(15, 10), R(25, 10), R(16, 0), R(26, 0), R(36, 1), R(17, 0), R(27, 0), R(37, 0), R(40, height);
    R(41, 1.83), R(42, 50), R(43, 0), R(44, 0), R(50, 0), R(51, 0);
    I(71, 0), I(72, 100), I(73, 1), I(74, 3), I(75, 0), I(77, 0), I(78, 0), I(281, 0), I(65, 1);
    R(110, 0), R(120, 0), R(130, 0), R(111, 1), R(121, 0), R(131, 0), R(112, 0), R(122, 1), R(132, 0);
    I(79, 0), R(146, 0);
    kx_DXFEndTable(f);
    table(f, "LTYPE", "5", 1);
    const char *lt[3][3] = {{"14", "ByBlock", ""}, {"15", "ByLayer", ""}, {"16", "Continuous", "Solid line"}};
    for (auto &l : lt) {
        record(f, "LTYPE", l[0], "5", "AcDbLinetypeTableRecord", l[1]);
        kx_DXFCodeStr(f, 3, l[2]);
        I(72, 65), I(73, 0), R(40, 0);
    }
    kx_DXFEndTable(f);
    table(f, "LAYER", "2", 1);
    record(f, "LAYER", "10", "2", "AcDbLayerTableRecord", "0");
    I(62, 7);
    kx_DXFCodeStr(f, 6, "Continuous");
    I(370, -3);
    kx_DXFCodeStr(f, 390, "F");
    kx_DXFEndTable(f);
    table(f, "STYLE", "3", 1);
    record(f, "STYLE", "11", "3", "AcDbTextStyleTableRecord", "Standard");
    R(40, 0), R(41, 1), R(50, 0), I(71, 0), R(42, 2.5);
    kx_DXFCodeStr(f, 3, "txt");
    kx_DXFCodeStr(f, 4, "");
    kx_DXFEndTable(f);
    table(f, "VIEW", "6", 0);
    kx_DXFEndTable(f);
    table(f, "UCS", "7", 0);
    kx_DXFEndTable(f);
    table(f, "APPID", "9", 1);
    record(f, "APPID", "12", "9", "AcDbRegAppTableRecord", "ACAD");
    kx_DXFEndTable(f);
    table(f, "DIMSTYLE", "A", 2);
    kx_DXFCodeStr(f, 100, "AcDbDimStyleTable");
    I(71, 0);
    auto dimHead = [&](const char *handle, const char *name) {
        kx_DXFCodeStr(f, 0, "DIMSTYLE");
        kx_DXFCodeStr(f, 105, handle);
        kx_DXFCodeStr(f, 330, "A");
        kx_DXFCodeStr(f, 100, "AcDbSymbolTableRecord");
        kx_DXFCodeStr(f, 100, "AcDbDimStyleTableRecord");
        kx_DXFCodeStr(f, 2, name);
        I(70, 0);
    };
    dimHead("27", "ISO-25");
    R(41, 2.5), R(42, 0.625), R(43, 3.75), R(44, 1.25), I(73, 0), I(74, 0), I(77, 1), I(78, 8);
    R(140, 2.5), R(141, 2.5), R(143, 0.03937007874016), R(147, 0.625), I(171, 3), I(172, 1);
    I(271, 2), I(272, 2), I(274, 3), I(278, 44), I(283, 0), I(284, 8);
    kx_DXFCodeStr(f, 340, "11");
    dimHead("2B", "Standard");
    kx_DXFCodeStr(f, 340, "11");
    kx_DXFEndTable(f);
    table(f, "BLOCK_RECORD", "1", 2);
    const char *br[3][3] = {
        {"1F", "*Model_Space", "22"}, {"1B", "*Paper_Space", "1E"}, {"23", "*Paper_Space0", "26"}};
    for (auto &b : br) {
        record(f, "BLOCK_RECORD", b[0], "1", "AcDbBlockTableRecord", b[1], false);
        kx_DXFCodeStr(f, 340, b[2]);
    }
    kx_DXFEndTable(f);
}

} // namespace

} // namespace kxi

using namespace kxi;

extern "C" {

void kx_DXFWriteCurve(FILE *f, kx_OBJ curve, const char *layer, int polylineFlag, int *handle) {
    int local = 50;
    if (!handle) handle = &local;
    try {
        if (curve) writeCurve(f, curve, layer ? layer : "", polylineFlag, handle);
    } catch (...) {
    }
}

int kx_WriteDXFofList(FILE *f, const SDAH *objects, int classMask, int layerOption, int /*meshFlag*/,
                      int symmetryFlag, int version, int polylineFlag) {
    if (!objects || objects->count <= 0 || !objects->data[0]) return 0;
    try {
        kx_OBJ first = objects->data[0];
        kx_MODEL model = kx_GetObjectModel(first);
        dxfState().places = model ? kx_GetModelPlaces(model) : 0;
        if (dxfState().places < 0) dxfState().places = 0;
        if (dxfState().places > 15) dxfState().places = 15;
        const int32_t *sym = model ? kx_GetModelSymmetry(model) : nullptr;
        for (int i = 0; i < 6; ++i)
            gSymmetry.rec[i] = sym ? sym[i] : 0;
        gSymmetry.on = symmetryFlag != 0;
        kx_SetDXFVersion(version);
        const bool v2 = version >= 2;

        // The entities go to memory first, so that the handle seed of the
        // header is known when the header is written.
        char *buf = nullptr;
        size_t bufSize = 0;
        FILE *mem = f ? open_memstream(&buf, &bufSize) : nullptr;
        if (f && !mem) return 0;
        int handle = 50;
        for (int i = 0; i < objects->count; ++i) {
            kx_OBJ o = objects->data[i];
            if (!o) continue;
            char layer[32];
            layerText(o, layerOption, layer);
            const int cls = kx_GetObjectClass(o);
            const unsigned bit =
                cls == KX_CLASS_MISC ? (1u << 31) : (cls >= 1 && cls <= 31 ? 1u << (cls - 1) : 0u);
            if (!(unsigned(classMask) & bit)) continue; // a WireFrame would be written from its chain
            if (cls == KX_CLASS_POINT)
                writePoint(mem, o, layer, &handle);
            else if (cls == KX_CLASS_CURVE)
                writeCurve(mem, o, layer, polylineFlag, &handle);
            // Surfaces, contours, solids, triangle meshes and wireframes:
            // their writers need evaluators that are not built yet.
        }
        if (mem) std::fclose(mem);
        std::string entities(buf ? buf : "", bufSize);
        std::free(buf);
        if (!f) return 0;

        char date[64], title[4096] = {0};
        dateText(date, sizeof date);
        if (model) kx_GetModelTitle(model, title);
        kx_DXFCodeStr(f, 999, ("DXF file created by Vesmar(TM)  " + std::string(date)).c_str());
        kx_DXFCodeStr(f, 999, ("Model file was: " + std::string(title) + ".VZ2").c_str());
        kx_DXFStartSection(f, "HEADER");
        kx_DXFCodeStr(f, 9, "$ACADVER");
        kx_DXFCodeStr(f, 1, version >= 3 ? "AC1015" : "AC1009");
        BBox box{};
        kx_BBoxOfObjects(objects, &box, nullptr);
        if (!box.valid) {
            for (int i = 0; i < objects->count; ++i)
                if (objects->data[i]) kx_ForceValidTable(objects->data[i]);
            kx_BBoxOfObjects(objects, &box, nullptr);
        }
        if (box.valid && symmetryFlag && model) kx_ApplySymmetryToBBox(model, &box);
        if (v2) {
            kx_DXFCodeStr(f, 9, "$SPLINESEGS");
            kx_DXFCodeInt(f, 70, 16);
            kx_DXFCodeStr(f, 9, "$HANDSEED");
            dxfCodeHandle(f, 5, handle + 1);
        }
        kx_DXFCodeStr(f, 9, "$INSUNITS");
        kx_DXFCodeInt(f, 70, kx_DXFUnits(model));
        kx_DXFEndSection(f);
        if (v2) {
            kx_DXFStartSection(f, "CLASSES");
            kx_DXFEndSection(f);
        }
        kx_DXFStartSection(f, "TABLES");
        standardTables(f, box);
        kx_DXFEndSection(f);
        kx_DXFStartSection(f, "BLOCKS");
        dxfStandardBlocks(f);
        kx_DXFEndSection(f);
        kx_DXFStartSection(f, "ENTITIES");
        std::fwrite(entities.data(), 1, entities.size(), f);
        kx_DXFEndSection(f);
        if (v2) {
            kx_DXFStartSection(f, "OBJECTS");
            dxfStandardObjects(f);
            kx_DXFEndSection(f);
        }
        kx_DXFCodeStr(f, 0, "EOF");
    } catch (...) {
    }
    return 0;
}

int kx_WritePolyArcDXF(FILE * /*drawing*/, FILE * /*dxf*/, kx_MODEL /*model*/, double /*tolerance*/) {
    // Lines and arcs of a drawing need duplicate removal and arc fitting of
    // the analysis tools, which the kernel does not have yet.
    return 1;
}

} // extern "C"
