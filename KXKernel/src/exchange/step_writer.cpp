// STEP AP203 writer (ISO 10303-21, schema CONFIG_CONTROL_DESIGN): the
// header, the shape (advanced faces, each in an open shell of a shell-based
// surface model, with its units and context) and the fixed product, approval, date,
// person and security structure.
//
// Each surface becomes one advanced face: its exact NURB form (or a fit
// within the tolerance) as a rational B-spline surface bounded by its four
// boundary curves, once per symmetry image when asked. The boundary curves
// carry the surface's weights where it is rational, so they lie on it, and
// the loop runs round the face in the sense of the surface's normal.
//
// The length unit of the file is the millimetre: coordinates are converted
// from the model's units. Reals are written in full precision. The date
// carries the real offset of local time from UTC.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "exchange/iges_writer.h"
#include "kxkernel/array.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/iges.h"
#include "kxkernel/model.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "services/form_deviation.h"

namespace kxi {
namespace {

struct StepOut {
    std::string text;
    int counter = 10;
    // A numbered instance; its number.
    int add(const std::string &body) {
        const int n = counter++;
        text += '#';
        text += std::to_string(n);
        text += " = ";
        text += body;
        text += '\n';
        return n;
    }
};

std::string ref(int n) {
    std::string s(1, '#');
    s += std::to_string(n);
    return s;
}

std::string fileNameOf(const char *path) {
    const char *s = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\') s = p + 1;
    return s;
}

// Text in a STEP string, which holds only printable ASCII: a quote is
// doubled, a backslash doubled, a character of a UTF-8 sequence outside
// ASCII is written in the \X2\ form (four hexadecimal digits a character,
// ended by \X0\), and a control character or a byte that is no UTF-8
// becomes '_', as in the IGES header, so the header stays one line.
std::string stepString(const std::string &s) {
    std::string out;
    bool wide = false;
    auto narrow = [&] {
        if (wide) out += "\\X0\\";
        wide = false;
    };
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            // A two- or three-byte sequence (a character of the basic plane).
            unsigned cp = 0;
            size_t n = 0;
            if ((c & 0xE0) == 0xC0) {
                cp = c & 0x1F;
                n = 2;
            } else if ((c & 0xF0) == 0xE0) {
                cp = c & 0x0F;
                n = 3;
            }
            bool ok = n > 0 && i + n <= s.size();
            for (size_t k = 1; ok && k < n; ++k) {
                const unsigned char d = static_cast<unsigned char>(s[i + k]);
                ok = (d & 0xC0) == 0x80;
                cp = (cp << 6) | (d & 0x3F);
            }
            if (ok && cp >= 0x80 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                if (!wide) out += "\\X2\\";
                wide = true;
                char hex[8];
                std::snprintf(hex, sizeof hex, "%04X", cp);
                out += hex;
                i += n;
            } else {
                narrow();
                out += '_';
                ++i;
            }
            continue;
        }
        narrow();
        if (c < 0x20 || c == 0x7F)
            out += '_';
        else if (c == '\'' || c == '\\')
            out += {char(c), char(c)};
        else
            out += char(c);
        ++i;
    }
    narrow();
    return out;
}

// A real as STEP writes it: the shortest text that reads back exactly,
// with a decimal point and an "E" exponent.
std::string stepReal(double v) { return igesReal(v); }

// Distinct knot values and their multiplicities, as two lists.
void knotRuns(const s_Array *k, int first, int last, std::string *mult, std::string *values) {
    int run = 0;
    for (int i = first; i <= last; ++i) {
        ++run;
        if (i == last || kx::A1(k, i + 1) > kx::A1(k, i)) {
            if (!values->empty()) {
                *values += ',';
                *mult += ',';
            }
            *values += stepReal(kx::A1(k, i));
            *mult += std::to_string(run);
            run = 0;
        }
    }
}

struct Surface {
    NURBSurface s;
    std::string name;
    Surface() { kx_InitializeNURBSurface(&s); }
    ~Surface() { kx_DeallocateNURBSurface(&s); }
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;
    double w(int i, int j) const { return s.unif_wts ? 1.0 : kx::A3(&s.ctrlNet, i, j, 0); }
};

// The NURB form of a surface object for a face; false for objects that
// give none (other classes, trimmed surfaces, failed fits).
bool faceSurface(kx_OBJ o, double tolerance, int fixup, Surface *f) {
    if (!kx_ForceValidTable(o)) return false;
    if (kx_GetObjectClass(o) != KX_CLASS_SURFACE || kx_GetObjectType(o) == KX_TYPE_TRIMSURF) return false;
    // Every form is judged against the surface between its table's nodes,
    // at its breaklines and poles before it is written: one farther off
    // than the tolerance is left out and its surface named.
    auto within = [&]() {
        double m[3] = {0, 0, 0};
        return f->s.nvu >= 2 && f->s.nvv >= 2 && kxi::SurfaceFormDeviation(o, f->s, m) &&
               m[0] <= std::max(tolerance, 0.0);
    };
    if (!kx_IsSurfNURBExact(o, tolerance, &f->s) || !within()) {
        kx_DeallocateNURBSurface(&f->s);
        kx_InitializeNURBSurface(&f->s);
        double dev = 0, rn = 0, rt = 0, largest[3] = {0, 0, 0};
        const int r =
            kx_MakeSurfNURBApprox(o, 1, tolerance, 3, 3, 128, 128, 0, &f->s, &dev, &rn, &rt, largest);
        if (r != 0 || !within()) {
            const char *n = kx_GetObjectName(o);
            f->name = n ? n : "";
            return false;
        }
    }
    if (f->s.nvu < 2 || f->s.nvv < 2) return false;
    kx_NURBSurfFixupEdges(&f->s, kx_GetObjectSize(o), fixup);
    const char *n = kx_GetObjectName(o);
    f->name = n ? n : "";
    return true;
}

// One face of a surface in one image; the number of its ADVANCED_FACE.
// sameSense: whether the face's normal is the surface's Su x Sv; it is not
// for a surface whose orientation flag is set or for an image in an odd
// number of mirrors (not both), and the outer bound then runs the other way
// round too.
int writeFace(StepOut &o, const Surface &f, const Image &im, double scale, bool sameSense) {
    const NURBSurface &s = f.s;
    const int nu = s.nvu, nv = s.nvv;
    std::vector<int> pt(size_t(nu * nv));
    auto at = [&](int i, int j) { return pt[size_t((i - 1) * nv + (j - 1))]; };
    for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j) {
            double p[3] = {kx::A3(&s.ctrlNet, i, j, 1) * scale, kx::A3(&s.ctrlNet, i, j, 2) * scale,
                           kx::A3(&s.ctrlNet, i, j, 3) * scale},
                   q[3];
            im.apply(p, q);
            const int n = o.counter;
            pt[size_t((i - 1) * nv + (j - 1))] =
                o.add("CARTESIAN_POINT('PT" + std::to_string(n) + "',(" + stepReal(q[0]) + "," +
                      stepReal(q[1]) + "," + stepReal(q[2]) + "));");
        }
    std::string um, uv, vm, vv;
    knotRuns(&s.uKnots, 1, s.uOrder + nu, &um, &uv);
    knotRuns(&s.vKnots, 1, s.vOrder + nv, &vm, &vv);
    std::string t = "(\n   BOUNDED_SURFACE()\n   B_SPLINE_SURFACE(" + std::to_string(s.uOrder - 1) + ", " +
                    std::to_string(s.vOrder - 1) + ", (";
    std::string wt;
    for (int i = 1; i <= nu; ++i) {
        t += i > 1 ? "),(" : "(";
        wt += i > 1 ? "),(" : "(";
        for (int j = 1; j <= nv; ++j) {
            if (j > 1) t += ',';
            t += ref(at(i, j));
            if (j > 1) wt += ',';
            wt += stepReal(f.w(i, j));
        }
    }
    t += ")), .UNSPECIFIED., .F., .F., .F.)\n   B_SPLINE_SURFACE_WITH_KNOTS((" + um + "),(" + vm + "),(" +
         uv + "),(" + vv +
         "),.UNSPECIFIED.)\n   GEOMETRIC_REPRESENTATION_ITEM()\n   RATIONAL_B_SPLINE_SURFACE((" + wt +
         ")))\n   REPRESENTATION_ITEM('" + stepString(f.name) + "')\n   SURFACE());";
    const int surface = o.add(t);
    // A boundary curve through net points (i0, j0) + k (di, dj): the row or
    // column of the net, with its weights when they are not all 1.
    auto boundary = [&](int i0, int j0, int di, int dj) {
        const bool alongV = dj != 0;
        const int n = alongV ? nv : nu, k = alongV ? s.vOrder : s.uOrder;
        const s_Array *kn = alongV ? &s.vKnots : &s.uKnots;
        std::string pts, ws, m, v;
        bool unit = true;
        for (int c = 0; c < n; ++c) {
            const int i = i0 + c * di, j = j0 + c * dj;
            if (c) pts += ',';
            pts += ref(at(i, j));
            if (c) ws += ',';
            ws += stepReal(f.w(i, j));
            if (f.w(i, j) != 1.0) unit = false;
        }
        knotRuns(kn, 1, k + n, &m, &v);
        const std::string deg = std::to_string(k - 1);
        if (unit)
            return o.add("B_SPLINE_CURVE_WITH_KNOTS ( 'NONE', " + deg + ",\n   (" + pts +
                         "), .UNSPECIFIED., .F., .F.,\n   (" + m + "),(" + v + "),.UNSPECIFIED.);");
        return o.add(
            "(\n   BOUNDED_CURVE()\n   B_SPLINE_CURVE(" + deg + ", (" + pts +
            "), .UNSPECIFIED., .F., .F.)\n   B_SPLINE_CURVE_WITH_KNOTS((" + m + "),(" + v +
            "),.UNSPECIFIED.)\n   CURVE()\n   GEOMETRIC_REPRESENTATION_ITEM()\n   RATIONAL_B_SPLINE_CURVE((" +
            ws + "))\n   REPRESENTATION_ITEM('NONE'));");
    };
    const int c1 = boundary(1, 1, 0, 1);  // row u = 1, from V1 to V2
    const int c2 = boundary(1, nv, 1, 0); // column v = nv, from V2 to V3
    const int c3 = boundary(nu, 1, 0, 1); // row u = nu, from V4 to V3
    const int c4 = boundary(1, 1, 1, 0);  // column v = 1, from V1 to V4
    const int v1 = o.add("VERTEX_POINT('NONE', " + ref(at(1, 1)) + ");");
    const int v2 = o.add("VERTEX_POINT('NONE', " + ref(at(1, nv)) + ");");
    const int v3 = o.add("VERTEX_POINT('NONE', " + ref(at(nu, nv)) + ");");
    const int v4 = o.add("VERTEX_POINT('NONE', " + ref(at(nu, 1)) + ");");
    // Each edge runs from its start vertex to its end vertex along its
    // curve; the oriented edge's sense says whether the loop, which runs
    // V1, V4, V3, V2 (counter-clockwise in u, v, so round the normal), goes
    // the same way.
    auto edge = [&](int a, int b, int c, bool sense) {
        const int e = o.add("EDGE_CURVE('NONE', " + ref(a) + ", " + ref(b) + ", " + ref(c) + ", .T.);");
        return o.add("ORIENTED_EDGE('NONE',*,*," + ref(e) + (sense ? ",.T.);" : ",.F.);"));
    };
    const int e1 = edge(v1, v2, c1, false);
    const int e2 = edge(v2, v3, c2, false);
    const int e3 = edge(v4, v3, c3, true);
    const int e4 = edge(v1, v4, c4, true);
    const int loop =
        o.add("EDGE_LOOP('NONE', (" + ref(e4) + ", " + ref(e3) + ", " + ref(e2) + ", " + ref(e1) + "));");
    const char *sense = sameSense ? ".T." : ".F.";
    const int bound = o.add("FACE_OUTER_BOUND('NONE', " + ref(loop) + ", " + sense + ");");
    return o.add("ADVANCED_FACE('NONE', (" + ref(bound) + "), " + ref(surface) + ", " + sense + ");");
}

int writeShape(StepOut &o, const SDAH *objects, int symmetric, double tolerance, int fixup, bool *complete,
               std::vector<std::string> &missed) {
    o.text += "\nDATA;\n";
    std::vector<int> faces;
    for (int k = 0; objects && k < objects->count; ++k) {
        kx_OBJ obj = objects->data[k];
        if (!obj || kx_GetObjectClass(obj) != KX_CLASS_SURFACE) continue;
        Surface f;
        if (!faceSurface(obj, tolerance, fixup, &f)) {
            *complete = false;
            if (!f.name.empty()) missed.push_back(f.name);
            continue;
        }
        kx_MODEL m = kx_GetObjectModel(obj);
        const double mm = modelUnitInMillimetres(m ? kx_GetModelUnits(m) : 0);
        const double scale = mm > 0 ? mm : 1.0;
        int32_t orient = 0;
        kx_GetObjectOrient(obj, &orient);
        for (const Image &im : imagesOf(m, symmetric != 0)) {
            const bool oddMirrors = (int(im.neg[0]) + int(im.neg[1]) + int(im.neg[2])) % 2 == 1;
            faces.push_back(writeFace(o, f, im, scale, (orient != 0) == oddMirrors));
        }
    }
    // Separate surfaces share no edges, so they make no closed shell and
    // no solid: each face is an open shell of its own in one shell-based
    // surface model.
    std::string list;
    for (size_t i = 0; i < faces.size(); ++i) {
        const int sh = o.add("OPEN_SHELL('NONE',(" + ref(faces[i]) + "));");
        if (i) list += ',';
        list += ref(sh);
    }
    // Without faces the representation holds no item at all.
    const int model = faces.empty() ? 0 : o.add("SHELL_BASED_SURFACE_MODEL('NONE',(" + list + "));");
    const int u1 = o.add("(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));");
    const int u2 =
        o.add("PLANE_ANGLE_MEASURE_WITH_UNIT(PLANE_ANGLE_MEASURE(0.01745329252)," + ref(u1) + ");");
    const int u3 = o.add("DIMENSIONAL_EXPONENTS(0.E0,0.E0,0.E0,0.E0,0.E0,0.E0,0.E0);");
    const int u4 = o.add("(CONVERSION_BASED_UNIT('DEGREES'," + ref(u2) + ")NAMED_UNIT(" + ref(u3) +
                         ")PLANE_ANGLE_UNIT());");
    const int u5 = o.add("(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());");
    const int u6 = o.add("(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));");
    const int u7 = o.add("UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-006)," + ref(u6) +
                         ",'closure','Maximum model space distance between geometric entities at asserted "
                         "connectivities');");
    const int u8 =
        o.add("(\n   GEOMETRIC_REPRESENTATION_CONTEXT(3)\n   GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((" +
              ref(u7) + "))\n   GLOBAL_UNIT_ASSIGNED_CONTEXT((" + ref(u6) + "," + ref(u4) + "," + ref(u5) +
              "))\n   REPRESENTATION_CONTEXT( 'NONE', 'NONE'));");
    if (!model) return o.add("SHAPE_REPRESENTATION( 'NONE', (), " + ref(u8) + " );");
    return o.add("MANIFOLD_SURFACE_SHAPE_REPRESENTATION( 'NONE', (" + ref(model) + "), " + ref(u8) + " );");
}

void writeProduct(StepOut &o, const std::tm &lt, int shapeRep) {
    int r[42] = {0};
    auto row = [&](int i, const std::string &t) { r[i] = o.add(t); };
    row(1,
        "APPLICATION_CONTEXT ( 'configuration controlled 3d designs of mechanical parts and assemblies' ) ;");
    row(2, "DESIGN_CONTEXT ( 'PRELIMINARY DESIGN', " + ref(r[1]) + ", 'design' ) ;");
    row(3, "MECHANICAL_CONTEXT ( 'NONE', " + ref(r[1]) + ", 'mechanical' ) ;");
    row(4, "PRODUCT ( '1', 'PART', 'PART_DESC', ( " + ref(r[3]) + " ) ) ;");
    row(5, "PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE ( '', 'NONE', " + ref(r[4]) +
               ", .NOT_KNOWN. ) ;");
    row(6, "PRODUCT_DEFINITION ( 'NONE', 'NONE', " + ref(r[5]) + ", " + ref(r[2]) + " ) ;");
    row(7, "PRODUCT_CATEGORY ( 'part', 'NONE' ) ;");
    row(8, "PRODUCT_RELATED_PRODUCT_CATEGORY ( 'detail', '', ( " + ref(r[4]) + " ) ) ;");
    row(9, "PRODUCT_CATEGORY_RELATIONSHIP ( 'NONE', 'NONE', " + ref(r[7]) + ", " + ref(r[8]) + " ) ;");
    row(10, "PRODUCT_DEFINITION_SHAPE ( 'NONE', 'NONE', " + ref(r[6]) + " ) ;");
    row(11, "APPLICATION_PROTOCOL_DEFINITION ( 'international standard', 'config_control_design', 1994, " +
                ref(r[1]) + " );");
    row(12, "APPROVAL_STATUS ( 'approved' );");
    row(13, "APPROVAL ( " + ref(r[12]) + ", 'NONE' );");
    row(14, "APPROVAL_ROLE ( 'APPROVER' ) ;");
    char b[128];
    std::snprintf(b, sizeof b, "CALENDAR_DATE(%d,%d,%d);", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
    row(15, b);
    // The real offset of local time from UTC.
    const long off = lt.tm_gmtoff;
    const long a = off < 0 ? -off : off;
    std::snprintf(b, sizeof b, "COORDINATED_UNIVERSAL_TIME_OFFSET ( %ld, %ld, %s );", a / 3600,
                  (a % 3600) / 60, off > 0 ? ".AHEAD." : (off < 0 ? ".BEHIND." : ".EXACT."));
    row(16, b);
    std::snprintf(b, sizeof b, "LOCAL_TIME(%d,%d,%d.000000,%s);", lt.tm_hour, lt.tm_min, lt.tm_sec,
                  ref(r[16]).c_str());
    row(17, b);
    row(18, "DATE_AND_TIME( " + ref(r[15]) + ", " + ref(r[17]) + ");");
    row(19, "DATE_TIME_ROLE ( 'creation_date' ) ;");
    row(20, "DATE_TIME_ROLE ( 'classification_date' ) ;");
    row(21, "APPROVAL_DATE_TIME ( " + ref(r[18]) + ", " + ref(r[13]) + " );");
    row(22, "PERSON ( 'person1', 'UNSPECIFIED', $, $, $, $ ) ;");
    row(23, "ORGANIZATION ( $, 'UNSPECIFIED', 'UNSPECIFIED' ) ;");
    row(24, "PERSON_AND_ORGANIZATION( " + ref(r[22]) + ", " + ref(r[23]) + " );");
    row(25, "APPROVAL_PERSON_ORGANIZATION( " + ref(r[24]) + ", " + ref(r[13]) + ", " + ref(r[14]) + " );");
    row(26, "SECURITY_CLASSIFICATION_LEVEL ( 'unclassified' ) ;");
    row(27, "SECURITY_CLASSIFICATION ( 'NONE', 'N/A', " + ref(r[26]) + " ) ;");
    row(28, "CC_DESIGN_SECURITY_CLASSIFICATION ( " + ref(r[27]) + ", ( " + ref(r[5]) + " ) ) ;");
    row(29, "CC_DESIGN_APPROVAL ( " + ref(r[13]) + ", ( " + ref(r[27]) + ", " + ref(r[5]) + ", " + ref(r[6]) +
                " ) ) ;");
    row(30, "CC_DESIGN_DATE_AND_TIME_ASSIGNMENT ( " + ref(r[18]) + ", " + ref(r[19]) + ", ( " + ref(r[6]) +
                " ) ) ;");
    row(31, "CC_DESIGN_DATE_AND_TIME_ASSIGNMENT ( " + ref(r[18]) + ", " + ref(r[20]) + ", ( " + ref(r[27]) +
                " ) ) ;");
    row(32, "PERSON_AND_ORGANIZATION_ROLE ( 'creator' ) ;");
    row(33, "PERSON_AND_ORGANIZATION_ROLE ( 'design_supplier' ) ;");
    row(34, "PERSON_AND_ORGANIZATION_ROLE ( 'classification_officer' ) ;");
    row(35, "PERSON_AND_ORGANIZATION_ROLE ( 'design_owner' ) ;");
    const std::string assign = "CC_DESIGN_PERSON_AND_ORGANIZATION_ASSIGNMENT ( ";
    row(36, assign + ref(r[24]) + ", " + ref(r[32]) + ", ( " + ref(r[5]) + ", " + ref(r[6]) + " ) ) ;");
    row(37, assign + ref(r[24]) + ", " + ref(r[33]) + ", ( " + ref(r[5]) + " ) ) ;");
    row(38, assign + ref(r[24]) + ", " + ref(r[34]) + ", ( " + ref(r[27]) + " ) ) ;");
    row(39, assign + ref(r[24]) + ", " + ref(r[35]) + ", ( " + ref(r[4]) + " ) ) ;");
    row(40, "PRODUCT_DEFINITION_SHAPE( 'NONE', 'NONE', " + ref(r[6]) + " ) ;");
    row(41, "SHAPE_DEFINITION_REPRESENTATION ( " + ref(r[40]) + ", " + ref(shapeRep) + " ) ;");
}

} // namespace

// The surfaces of the last export of this thread left out because no form
// of theirs lies within the tolerance.
thread_local std::vector<std::string> g_stepMissed;
thread_local std::string g_stepFailure;

std::string stepFileText(const char *path, const SDAH *objects, int symmetric, double tolerance,
                         int fixupFlags, bool *complete) {
    *complete = true;
    StepOut o;
    const std::time_t now = std::time(nullptr);
    std::tm lt;
    std::memset(&lt, 0, sizeof lt);
    localtime_r(&now, &lt);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &lt);
    o.text = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION (( 'STEP AP203'), '1');\n";
    o.text += "FILE_NAME ('" + stepString(fileNameOf(path)) + "','" + stamp + "',";
    o.text += "(''), (''), 'NONE', 'NONE', '');\nFILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));\nENDSEC;\n";
    std::vector<std::string> missed;
    const int rep = writeShape(o, objects, symmetric, tolerance, fixupFlags, complete, missed);
    g_stepMissed = missed;
    writeProduct(o, lt, rep);
    o.text += "\nENDSEC;\nEND-ISO-10303-21;\n";
    return o.text;
}

} // namespace kxi

extern "C" {

int kx_WriteSTEP(const char *path, const SDAH *objects, int symmetric, double tolerance, int fixupFlags) {
    kxi::g_stepFailure.clear();
    if (!path || !*path) return KX_ERR_OPEN_FILE;
    try {
        bool complete = true;
        const std::string text =
            kxi::stepFileText(path, objects, symmetric, tolerance, fixupFlags, &complete);
        if (!kxi::igesWriteFileAtomic(path, text)) return KX_ERR_OPEN_FILE;
        // The file holds the other surfaces; the ones left out for want of a
        // form within the tolerance are named, never passed over in silence.
        if (!kxi::g_stepMissed.empty()) {
            std::string why = "not within the tolerance:";
            for (size_t i = 0; i < kxi::g_stepMissed.size() && i < 5; ++i)
                why += " " + kxi::g_stepMissed[i];
            if (kxi::g_stepMissed.size() > 5) why += " ...";
            kxi::g_stepFailure = why;
            return KX_ERR_SPECIFIED_TOLERANCE_NOT_MET;
        }
        return 0;
    } catch (...) {
        return KX_ERR_OPEN_FILE;
    }
}

int kx_GetSTEPWriteFailure(char *buffer, size_t size) {
    const std::string &f = kxi::g_stepFailure;
    if (buffer && size > 0) {
        const size_t n = std::min(size - 1, f.size());
        std::memcpy(buffer, f.data(), n);
        buffer[n] = '\0';
    }
    return int(f.size());
}

} // extern "C"
