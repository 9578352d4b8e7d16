// DXF exchange against an outside reader and writer (ezdxf): every file we
// write (R12 and R2000, each entity form) is read by ezdxf, passes its audit,
// and holds our geometry; files that ezdxf writes (ASCII and binary) import
// into objects that evaluate to ezdxf's geometry. These tests fail, not
// skip, when python3 or ezdxf is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "support/kernel_fixture.h"
#include "support/refnum.h"

namespace {

#define REQUIRE_EZDXF()                                                                                      \
    ASSERT_TRUE(refnum::havePython("ezdxf")) << "/usr/bin/python3 with ezdxf (python3-ezdxf) is needed"

// Output of a script as records: a line "name n" followed by n points.
std::map<std::string, std::vector<double>> parseRecords(const std::string &text,
                                                        std::vector<std::string> *other) {
    std::map<std::string, std::vector<double>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag, name;
        ls >> tag;
        if (tag != "REC") {
            if (other) other->push_back(line);
            continue;
        }
        int n = 0;
        ls >> name >> n;
        std::vector<double> &v = out[name];
        for (int i = 0; i < n && std::getline(in, line); ++i) {
            std::istringstream ps(line);
            double x, y, z;
            ps >> x >> y >> z;
            v.insert(v.end(), {x, y, z});
        }
    }
    return out;
}

// Python that prints, for every entity of a file, its layer and WCS points
// (dense for arcs, circles and splines), the layers entities are on that
// the file does not declare, and the audit's error count.
const char *kReadBack = R"PY(
import sys, math, ezdxf
from ezdxf.math import Vec3, OCS
doc = ezdxf.readfile(sys.argv[1])
undeclared = sorted({e.dxf.layer for e in doc.modelspace() if not doc.layers.has_entry(e.dxf.layer)})
print("UNDECLARED", len(undeclared), " ".join(undeclared))
aud = doc.audit()
print("AUDIT", len(aud.errors))
recs = {}
def add(key, pts):
    recs.setdefault(key, []).extend(pts)
for e in doc.modelspace():
    t = e.dxftype()
    key = e.dxf.layer
    if t == "POINT":
        add(key, [Vec3(e.dxf.location)])
    elif t == "LINE":
        add(key, [Vec3(e.dxf.start), Vec3(e.dxf.end)])
    elif t in ("ARC", "CIRCLE"):
        a0, a1 = (e.dxf.start_angle, e.dxf.end_angle) if t == "ARC" else (0.0, 360.0)
        if a1 < a0: a1 += 360.0
        add(key, list(e.vertices([a0 + (a1 - a0) * i / 64 for i in range(65)])))
    elif t == "SPLINE":
        add(key, list(e.construction_tool().approximate(256)))
    elif t == "POLYLINE":
        add(key, [Vec3(p) for p in e.points()])
    print("ENT", t, key)
for k, v in recs.items():
    print("REC", k, len(v))
    for p in v: print(repr(p.x), repr(p.y), repr(p.z))
)PY";

class DxfEzdxf : public kxtest::KernelTest {
protected:
    kx_OBJ make(const std::string &record) {
        kx_OBJ o = kx_CreateObjectFromSyntax(model, record.c_str(), nullptr);
        EXPECT_NE(o, nullptr) << record;
        return o;
    }
    // A model with every point and curve form the export writes.
    void buildModel() {
        kx_SetUseEvalTable(model, 0); // exact evaluation, not the table's
        for (const char *r :
             {"AbsPoint p1 14 1 / 0 0 0 ;", "AbsPoint p2 14 1 / 4 1 2 ;", "AbsPoint p3 14 1 / 2 3 -1 ;",
              "AbsPoint p4 14 1 / 5 -2 1 ;", "AbsPoint p5 14 1 / 7 0 3 ;", "AbsPoint c0 14 1 / 1 1 1 ;",
              "AbsPoint c1 14 1 / 3 1 1 ;", "AbsPoint c2 14 1 / 1 2 3 ;"})
            make(r);
        make("Line ln 6 1 1x1 / * p1 p2 ;");
        make("Arc arc3 11 1 8x4 / * 1 p1 p3 p2 ;");
        make("Arc circ 11 1 8x4 / * 3 c1 c0 c2 ;");
        make("BCurve bc 11 1 8x4 / * 3 { p1 p2 p3 p4 p5 } ;");
        make("KnotList kl / { 0 0.3 1 } ;");
        make("NURBCurve nc 5 1 8x4 / * 3 kl { p1 1 p3 2.5 p2 0.5 p4 1 p5 1 } ;");
        make("BCurve bl 3 1 4x1 / * 1 { p1 p3 p5 } ;");
    }
    kxtest::ScratchDir dir;
};

TEST_F(DxfEzdxf, EveryFileWeWriteIsReadAuditedAndHoldsOurGeometry) {
    REQUIRE_EZDXF();
    buildModel();
    SDAH list{0, nullptr};
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectClass(o) == KX_CLASS_POINT || kx_GetObjectClass(o) == KX_CLASS_CURVE)
            kx_AppendToSDAH(&list, o);
    struct Variant {
        int version, polyline;
        std::vector<std::string> kinds; // entity types expected in the file
    } variants[] = {{0, 0, {"POINT", "LINE", "ARC", "CIRCLE", "POLYLINE"}},
                    {0, 1, {"POINT", "POLYLINE"}},
                    {3, 0, {"POINT", "LINE", "ARC", "CIRCLE", "SPLINE"}},
                    {3, 1, {"POINT", "POLYLINE"}}};
    for (const auto &v : variants) {
        const std::string path =
            dir.file("out" + std::to_string(v.version) + std::to_string(v.polyline) + ".dxf");
        FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(kx_WriteDXFofList(f, &list, 65535, 2, 0, 0, v.version, v.polyline), 0);
        ASSERT_EQ(std::fclose(f), 0);
        auto out = refnum::run(
            std::string(kReadBack).replace(0, 0, "import sys\nsys.argv = ['x', '" + path + "']\n"));
        ASSERT_TRUE(out.has_value()) << "ezdxf could not read " << path;
        std::vector<std::string> other;
        auto recs = parseRecords(*out, &other);
        std::string types;
        for (const auto &l : other) {
            if (l.rfind("AUDIT", 0) == 0) {
                EXPECT_EQ(l, "AUDIT 0") << path;
            }
            if (l.rfind("UNDECLARED", 0) == 0) {
                EXPECT_EQ(l.rfind("UNDECLARED 0", 0), 0u) << l << " in " << path;
            }
            if (l.rfind("ENT", 0) == 0) types += l.substr(4, l.find(' ', 4) - 4) + " ";
        }
        for (const auto &k : v.kinds)
            EXPECT_NE(types.find(k + " "), std::string::npos) << k << " in " << path;
        // Every object's entities lie on the object, and reach its ends.
        for (int i = 0; i < list.count; ++i) {
            kx_OBJ o = list.data[i];
            char full[256];
            kx_GetObjectFullName(o, full);
            std::string layer = full;
            for (char &c : layer)
                if (c == ' ') c = '_';
            ASSERT_TRUE(recs.count(layer)) << layer << " missing from " << path;
            const auto &pts = recs[layer];
            if (kx_GetObjectClass(o) == KX_CLASS_POINT) {
                double p[3];
                ASSERT_EQ(kx_EvalPoint(o, p), 1);
                for (int d = 0; d < 3; ++d)
                    EXPECT_NEAR(pts[size_t(d)], p[d], 1e-9) << layer;
                continue;
            }
            auto ours = kxtest::sampleCurve(o, 4000);
            ASSERT_FALSE(ours.empty());
            EXPECT_LT(kxtest::maxDistanceToPolyline(pts, ours), 1e-5) << layer << " in " << path;
            const std::vector<double> ends = {ours[0],
                                              ours[1],
                                              ours[2],
                                              ours[ours.size() - 3],
                                              ours[ours.size() - 2],
                                              ours[ours.size() - 1]};
            EXPECT_LT(kxtest::maxDistanceToPolyline(ends, pts), 1e-6) << layer << " in " << path;
        }
    }
    kx_RedimSDAH(&list, 0);
}

// Entities the sample model above does not hold: an arc whose plane is
// nearly level (its object coordinate system then takes the world's y axis,
// so the centre's height enters the ARC's x), an ellipse with no exact
// NURB form (a SPLINE through its Hermite table) and the station contours
// of a curved surface, one layer a station, as SPLINEs and as polylines.
TEST_F(DxfEzdxf, NearlyLevelArcsEllipsesAndContourStations) {
    REQUIRE_EZDXF();
    for (const char *r :
         {"AbsPoint q1 14 1 / 10 0 5 ;", "AbsPoint q2 14 1 / 0 10 5 ;", "AbsPoint q3 14 1 / -10 0 5.1 ;",
          "AbsPoint e0 14 1 / 1 2 3 ;", "AbsPoint ea 14 1 / 4 2 3 ;", "AbsPoint eb 14 1 / 1 3 4 ;",
          "AbsPoint s1 1 1 / 0 0 0 ;", "AbsPoint s2 1 1 / 2 0 1 ;", "AbsPoint s3 1 1 / 4 0 0 ;",
          "AbsPoint s4 1 1 / 0 1 1 ;", "AbsPoint s5 1 1 / 2 1 3 ;", "AbsPoint s6 1 1 / 4 1 1 ;",
          "AbsPoint s7 1 1 / 0 2 0 ;", "AbsPoint s8 1 1 / 2 2 1 ;", "AbsPoint s9 1 1 / 4 2 0 ;"})
        make(r);
    kx_OBJ arc = make("Arc tilt 11 1 8x4 / * 1 q1 q2 q3 ;");
    kx_OBJ ell = make("Conic el 11 1 8x4 / * 1 e0 ea eb 0 270 ;");
    make("BSurf hump 1 1 8x1 8x1 0 / 2 2 3 { s1 s2 s3 s4 s5 s6 s7 s8 s9 } ;");
    kx_OBJ st = make("XContours st 1 1 / 1 3 0.0 1.0 { hump } ;");
    ASSERT_EQ(kx_ForceValidTable(st), 1) << kx_GetObjectError(st);
    SDAH list{0, nullptr};
    for (kx_OBJ o : {arc, ell, st})
        kx_AppendToSDAH(&list, o);
    std::map<std::string, std::vector<double>> stations[2];
    for (int polyline = 0; polyline <= 1; ++polyline) {
        const std::string path = dir.file("more" + std::to_string(polyline) + ".dxf");
        FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(kx_WriteDXFofList(f, &list, 65535, 3, 0, 0, 3, polyline), 0);
        ASSERT_EQ(std::fclose(f), 0);
        auto out = refnum::run(
            std::string(kReadBack).replace(0, 0, "import sys\nsys.argv = ['x', '" + path + "']\n"));
        ASSERT_TRUE(out.has_value()) << path;
        std::vector<std::string> other;
        auto recs = parseRecords(*out, &other);
        EXPECT_EQ(std::count(other.begin(), other.end(), "AUDIT 0"), 1) << path;
        const char *curveType = polyline ? "ENT POLYLINE " : "ENT SPLINE ";
        if (!polyline) {
            EXPECT_EQ(std::count(other.begin(), other.end(), "ENT ARC Arc_tilt"), 1);
            EXPECT_LT(kxtest::maxDistanceToPolyline(recs["Arc_tilt"], kxtest::sampleCurve(arc, 2000)), 1e-5);
            EXPECT_EQ(std::count(other.begin(), other.end(), "ENT SPLINE Conic_el"), 1);
            EXPECT_LT(kxtest::maxDistanceToPolyline(recs["Conic_el"], kxtest::sampleCurve(ell, 2000)), 1e-3);
        }
        // One layer a station, named by its index and x; every point of it
        // at that x, the line running from one side of the surface to the other.
        for (int level = 1; level <= 3; ++level) {
            const std::string layer =
                "XContours_st_" + std::to_string(level) + "_" + std::to_string(level) + ".000";
            EXPECT_EQ(std::count(other.begin(), other.end(), curveType + layer), 1)
                << layer << " in " << path;
            const auto &pts = recs[layer];
            ASSERT_GE(pts.size(), 6u) << layer << " in " << path;
            double ylo = 1e9, yhi = -1e9;
            for (size_t i = 0; i < pts.size(); i += 3) {
                EXPECT_NEAR(pts[i], level, 1e-6) << layer;
                ylo = std::min(ylo, pts[i + 1]), yhi = std::max(yhi, pts[i + 1]);
            }
            EXPECT_NEAR(ylo, 0, 1e-6) << layer;
            EXPECT_NEAR(yhi, 2, 1e-6) << layer;
            stations[polyline][layer] = pts;
        }
    }
    // The SPLINE runs through the polyline's points.
    for (const auto &[layer, pts] : stations[1])
        EXPECT_LT(kxtest::maxDistanceToPolyline(pts, stations[0][layer]), 1e-3) << layer;
    kx_RedimSDAH(&list, 0);
}

TEST_F(DxfEzdxf, SymmetryImagesAreWrittenForEveryEntity) {
    REQUIRE_EZDXF();
    buildModel();
    kx_SetModelSymmetry(model, 1, 1, 0, 0, 3, 2); // x mirror, three copies about z
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, kx_GetObjectFromName(model, "p2"));
    kx_AppendToSDAH(&list, kx_GetObjectFromName(model, "arc3"));
    const std::string path = dir.file("sym.dxf");
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    kx_WriteDXFofList(f, &list, 65535, 2, 0, 1, 3, 0);
    ASSERT_EQ(std::fclose(f), 0);
    kx_RedimSDAH(&list, 0);
    auto out =
        refnum::run(std::string(kReadBack).replace(0, 0, "import sys\nsys.argv = ['x', '" + path + "']\n"));
    ASSERT_TRUE(out.has_value());
    std::vector<std::string> other;
    auto recs = parseRecords(*out, &other);
    EXPECT_EQ(std::count(other.begin(), other.end(), "AUDIT 0"), 1);
    // Six POINTs in image order: (x, y, z), turned by -120 and -240 degrees
    // about z, then (-x, y, z) and its two turns.
    const auto &pts = recs["AbsPoint_p2"];
    ASSERT_EQ(pts.size(), 18u);
    const double x = 4, y = 1, z = 2;
    int k = 0;
    for (int mirror = 0; mirror <= 1; ++mirror)
        for (int l = 0; l <= 2; ++l, ++k) {
            const double mx = mirror ? -x : x, t = l * 2 * M_PI / 3;
            EXPECT_NEAR(pts[size_t(k) * 3], mx * std::cos(t) + y * std::sin(t), 1e-9) << k;
            EXPECT_NEAR(pts[size_t(k) * 3 + 1], y * std::cos(t) - mx * std::sin(t), 1e-9) << k;
            EXPECT_NEAR(pts[size_t(k) * 3 + 2], z, 1e-9) << k;
        }
    // The arc's six images are six arcs of the same radius; the mirrored
    // ones keep their orientation through the negated normal.
    EXPECT_EQ(std::count(other.begin(), other.end(), "ENT ARC Arc_arc3"), 6);
    kx_OBJ arc = kx_GetObjectFromName(model, "arc3");
    auto ours = kxtest::sampleCurve(arc, 2000);
    const auto &ap = recs["Arc_arc3"];
    ASSERT_EQ(ap.size(), 6u * 65 * 3);
    for (int img = 0; img < 6; ++img) {
        const int mirror = img / 3, l = img % 3;
        const double t = l * 2 * M_PI / 3;
        std::vector<double> mapped;
        for (size_t i = 0; i < ours.size(); i += 3) {
            const double mx = mirror ? -ours[i] : ours[i], my = ours[i + 1];
            mapped.insert(mapped.end(), {mx * std::cos(t) + my * std::sin(t),
                                         my * std::cos(t) - mx * std::sin(t), ours[i + 2]});
        }
        std::vector<double> part(ap.begin() + img * 65 * 3, ap.begin() + (img + 1) * 65 * 3);
        EXPECT_LT(kxtest::maxDistanceToPolyline(part, mapped), 1e-5) << img;
    }
}

// Files ezdxf writes, one entity each, in ASCII R2000 and binary R12 and
// R2000 (R12 only for the entities it has), with the entity's WCS points.
const char *kWriteCases = R"PY(
import sys, os, ezdxf
from ezdxf.math import Vec3, OCS
out = sys.argv[1]
N = (0.3, -0.5, 0.8)
def knotted(msp):
    s = msp.add_spline()
    s.dxf.degree = 3
    s.control_points = [(0, 0, 0), (1, 3, 0), (2, -1, 1), (4, 2, 0), (5, 0, -1)]
    s.knots = [0, 0, 0, 0, 0.7, 3, 3, 3, 3]
    return s
CASES = [
    ("line", False, lambda m: m.add_line((1, 2, 3), (4, -5, 6))),
    ("point", False, lambda m: m.add_point((1.5, -2.5, 3.5))),
    ("circle", False, lambda m: m.add_circle((1, 2, 3), 2.5)),
    ("circle_tilted", False, lambda m: m.add_circle((1, 2, 3), 2.5, dxfattribs={"extrusion": N})),
    ("arc", False, lambda m: m.add_arc((1, 2, 0.5), 3, 20, 250)),
    ("arc_wrap", False, lambda m: m.add_arc((0, 0, 0), 1, 350, 10)),
    ("arc_tilted", False, lambda m: m.add_arc((1, 2, 3), 2, 30, 120, dxfattribs={"extrusion": (0, 0, -1)})),
    ("poly3d", False, lambda m: m.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 1, 2), (5, 5, 5)])),
    ("poly2d_tilted", False, lambda m: m.add_polyline2d([(0, 0), (3, 0), (3, 2), (1, 3)],
        dxfattribs={"extrusion": (0, -1, 0), "elevation": (0, 0, 2)})),
    ("poly2d_closed", False, lambda m: m.add_polyline2d([(0, 0), (3, 0), (3, 2)], close=True)),
    ("lwpoly", True, lambda m: m.add_lwpolyline([(0, 0), (2, 0), (2, 1), (0, 3)], dxfattribs={"elevation": 1.5})),
    ("lwpoly_tilted_closed", True, lambda m: m.add_lwpolyline([(0, 0), (2, 0), (2, 1)], close=True,
        dxfattribs={"extrusion": N, "elevation": -1})),
    ("spline", True, lambda m: m.add_open_spline([(0, 0, 0), (1, 2, 0), (3, 1, 1), (4, 0, 2), (6, 1, 0), (7, 3, 1)])),
    ("spline_rational", True, lambda m: m.add_rational_spline([(0, 0, 0), (1, 2, 0), (3, 1, 1), (4, 0, 2)],
        [1, 2.5, 0.5, 1], degree=2)),
    ("spline_knots", True, knotted),
    ("face3d", False, lambda m: m.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 0)])),
]

def wcs(e):
    t = e.dxftype()
    if t == "LINE": return [Vec3(e.dxf.start), Vec3(e.dxf.end)]
    if t == "POINT": return [Vec3(e.dxf.location)]
    if t in ("ARC", "CIRCLE"):
        a0, a1 = (e.dxf.start_angle, e.dxf.end_angle) if t == "ARC" else (0.0, 360.0)
        if a1 < a0: a1 += 360.0
        return list(e.vertices([a0 + (a1 - a0) * i / 2000 for i in range(2001)]))
    if t == "POLYLINE":
        if e.is_3d_polyline: pts = [Vec3(p) for p in e.points()]
        else:
            ocs = OCS(e.dxf.extrusion)
            z = Vec3(e.dxf.elevation).z
            pts = [ocs.to_wcs(Vec3(v.dxf.location.x, v.dxf.location.y, z)) for v in e.vertices]
        if e.is_closed: pts.append(pts[0])
        return pts
    if t == "LWPOLYLINE":
        pts = list(e.vertices_in_wcs())
        if e.closed: pts.append(pts[0])
        return pts
    if t == "SPLINE": return list(e.construction_tool().approximate(2000))
    return []

for ver, fmt in (("R2000", "asc"), ("R12", "bin"), ("R2000", "bin")):
    for name, later, make in CASES:
        if later and ver == "R12":
            continue
        doc = ezdxf.new(ver)
        ent = make(doc.modelspace())
        key = "%s_%s_%s" % (name, ver, fmt)
        doc.saveas(os.path.join(out, key + ".dxf"), fmt=fmt)
        pts = wcs(ent)
        print("REC", key, len(pts))
        for p in pts: print(repr(p.x), repr(p.y), repr(p.z))
)PY";

TEST_F(DxfEzdxf, FilesEzdxfWritesImportAsTheSameGeometry) {
    REQUIRE_EZDXF();
    auto out = refnum::run(std::string("import sys\nsys.argv = ['x', '") + dir.path() + "']\n" +
                           std::string(kWriteCases));
    ASSERT_TRUE(out.has_value()) << "ezdxf could not write the cases";
    auto recs = parseRecords(*out, nullptr);
    ASSERT_GE(recs.size(), 40u);
    int compared = 0;
    for (const auto &[name, pts] : recs) {
        restart(nullptr);
        kx_SetUseEvalTable(model, 0); // exact evaluation, not the table's
        const std::string path = dir.file(name + ".dxf");
        const int rc = kx_ImportDXF(model, path.c_str(), nullptr, 31, 0, 1e-9, 0, 0, 1.0, nullptr);
        if (name.rfind("face3d", 0) == 0) {
            // 3-D faces are not among the entities the import takes.
            EXPECT_EQ(rc, 1) << name;
            continue;
        }
        ASSERT_EQ(rc, 0) << name;
        if (name.rfind("point", 0) == 0) {
            auto ps = kxtest::objectsOfClass(model, KX_CLASS_POINT);
            ASSERT_EQ(ps.size(), 1u) << name;
            double p[3];
            ASSERT_EQ(kx_EvalPoint(ps[0], p), 1);
            for (int d = 0; d < 3; ++d)
                EXPECT_NEAR(p[d], pts[size_t(d)], 1e-6) << name;
            ++compared;
            continue;
        }
        auto cs = kxtest::objectsOfClass(model, KX_CLASS_CURVE);
        ASSERT_EQ(cs.size(), 1u) << name;
        // A multiple of every segment count here, so that the samples hit the
        // corners of the polylines.
        auto ours = kxtest::sampleCurve(cs[0], 4200);
        ASSERT_FALSE(ours.empty()) << name << " does not evaluate";
        // Both ways: ezdxf's points lie on our curve and ours on ezdxf's.
        // Records carry six decimals.
        EXPECT_LT(kxtest::maxDistanceToPolyline(pts, ours), 2e-5) << name;
        EXPECT_LT(kxtest::maxDistanceToPolyline(ours, pts), 2e-5) << name;
        ++compared;
    }
    EXPECT_GE(compared, 40);
}

TEST_F(DxfEzdxf, TheSampleWorkBoatExportsWholeInSplineMode) {
    // Every point and curve of the sample (its seam a snake on the hull)
    // becomes entities on its own layer, lying on the object.
    REQUIRE_EZDXF();
    kx_MODEL boat = nullptr;
    const std::string sample = std::string(KX_SOURCE_DIR) + "/examples/workboat.vz2";
    ASSERT_EQ(kx_LoadModelFromFile(sample.c_str(), nullptr, &boat), 0);
    SDAH list{0, nullptr};
    for (kx_OBJ o = kx_GetModelFirstObj(boat); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectClass(o) == KX_CLASS_POINT || kx_GetObjectClass(o) == KX_CLASS_CURVE)
            kx_AppendToSDAH(&list, o);
    const std::string path = dir.file("workboat.dxf");
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kx_WriteDXFofList(f, &list, 65535, 2, 0, 0, 3, 0), 0);
    ASSERT_EQ(std::fclose(f), 0);
    auto out = refnum::run(std::string(kReadBack).replace(0, 0, "import sys\nsys.argv = ['x', '" + path + "']\n"));
    ASSERT_TRUE(out.has_value()) << "ezdxf could not read " << path;
    std::vector<std::string> other;
    auto recs = parseRecords(*out, &other);
    EXPECT_NE(std::find(other.begin(), other.end(), "AUDIT 0"), other.end());
    for (int i = 0; i < list.count; ++i) {
        kx_OBJ o = list.data[i];
        EXPECT_EQ(kx_GetObjectError(o), 0) << kx_GetObjectName(o);
        char full[256];
        kx_GetObjectFullName(o, full);
        std::string layer = full;
        for (char &c : layer)
            if (c == ' ') c = '_';
        ASSERT_TRUE(recs.count(layer)) << layer << " missing from the file";
        if (kx_GetObjectClass(o) != KX_CLASS_CURVE) continue;
        auto ours = kxtest::sampleCurve(o, 2000);
        ASSERT_FALSE(ours.empty()) << layer;
        EXPECT_LT(kxtest::maxDistanceToPolyline(recs[layer], ours), 1e-3) << layer;
    }
    EXPECT_TRUE(recs.count("GeoSnake_seam"));
    kx_RedimSDAH(&list, 0);
}

} // namespace

// Files ezdxf writes with $INSUNITS millimetres, metres and inches, read
// into models in metres, millimetres and feet: every entity lands at its
// coordinates times the factor between the two units.
TEST_F(DxfEzdxf, FilesInEachUnitImportScaledToTheModelsUnits) {
    REQUIRE_EZDXF();
    const char *script = R"PY(
import sys, os, ezdxf
out = sys.argv[1]
for code in (4, 6, 1):
    doc = ezdxf.new("R2000")
    doc.units = code
    m = doc.modelspace()
    m.add_line((1, 2, 3), (4, -5, 6))
    m.add_lwpolyline([(0, 0), (2, 0), (2, 1)], dxfattribs={"elevation": 1.5})
    m.add_open_spline([(0, 0, 0), (1, 2, 0), (3, 1, 1), (4, 0, 2)])
    doc.saveas(os.path.join(out, "u%d.dxf" % code))
print("done")
)PY";
    auto out = refnum::run(std::string("import sys\nsys.argv = ['x', '") + dir.path() + "']\n" + script);
    ASSERT_TRUE(out.has_value() && out->find("done") != std::string::npos);
    struct Case {
        int dxf, model;
        double f;
    } cases[] = {{4, 2, 0.001}, {6, 7, 1000}, {1, 7, 25.4}, {4, 1, 1 / 304.8}, {6, 6, 1 / 0.0254}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.dxf) + " into " + std::to_string(c.model));
        restart(nullptr);
        kx_SetModelUnits(model, c.model);
        kx_SetUseEvalTable(model, 0);
        const std::string path = dir.file("u" + std::to_string(c.dxf) + ".dxf");
        ASSERT_EQ(kx_ImportDXF(model, path.c_str(), nullptr, 31, 0, 1e-9, 0, 0, 1.0, nullptr), 0);
        EXPECT_EQ(kx_GetModelUnits(model), c.model);
        auto cs = kxtest::objectsOfClass(model, KX_CLASS_CURVE);
        ASSERT_EQ(cs.size(), 3u);
        // Points carry six decimals of the model's unit.
        const double tol = 5e-7 + 1e-9 * c.f;
        double a[3], b[3];
        ASSERT_TRUE(kx_CurvePt(cs[0], 0, a) && kx_CurvePt(cs[0], 1, b));
        const double wa[3] = {1, 2, 3}, wb[3] = {4, -5, 6};
        for (int d = 0; d < 3; ++d) {
            EXPECT_NEAR(a[d], wa[d] * c.f, tol);
            EXPECT_NEAR(b[d], wb[d] * c.f, tol);
        }
        ASSERT_TRUE(kx_CurvePt(cs[1], 1, a));
        EXPECT_NEAR(a[0], 2 * c.f, tol);
        EXPECT_NEAR(a[1], 1 * c.f, tol);
        EXPECT_NEAR(a[2], 1.5 * c.f, tol);
        ASSERT_TRUE(kx_CurvePt(cs[2], 1, a));
        EXPECT_NEAR(a[0], 4 * c.f, tol);
        EXPECT_NEAR(a[2], 2 * c.f, tol);
    }
}

// A straight oblique curve (a degree-1 B-spline through its ends and its
// middle, the middle exact and one ulp off) written in polyline mode, in
// metres and in millimetres: every file holds one two-vertex polyline on
// the line. Far from the origin a millimetre model's table rounds to some
// 1e-11, which must not make the straight curve a polyline of every point.
TEST_F(DxfEzdxf, StraightCurveInPolylineModeIsTwoVerticesInEachUnitAndTwin) {
    REQUIRE_EZDXF();
    const double A[3] = {12.3, 45.6, 7.8}, B[3] = {61.7, -20.9, 33.3};
    struct Written {
        std::string name, path;
        double f;
        double a[3], b[3];
    };
    std::vector<Written> files;
    for (double f : {1.0, 1000.0})
        for (bool twin : {false, true}) {
            Written w{std::string(f > 1 ? "mm" : "m") + (twin ? "1" : "0"), "", f, {}, {}};
            SCOPED_TRACE(w.name);
            restart(nullptr);
            kx_SetModelUnits(model, f > 1 ? 7 : 2);
            double m[3];
            for (int d = 0; d < 3; ++d)
                w.a[d] = A[d] * f, w.b[d] = B[d] * f, m[d] = 0.5 * (w.a[d] + w.b[d]);
            if (twin) m[1] = std::nextafter(m[1], HUGE_VAL);
            auto pt = [&](const char *n, const double *p) {
                char r[160];
                std::snprintf(r, sizeof r, "AbsPoint %s 1 1 / %.17g %.17g %.17g ;", n, p[0], p[1], p[2]);
                return make(r);
            };
            pt("pa", w.a), pt("pm", m), pt("pb", w.b);
            kx_OBJ c = make("BCurve bl 3 1 8x1 / * 1 { pa pm pb } ;");
            ASSERT_NE(c, nullptr);
            ASSERT_TRUE(kx_ForceValidTable(c));
            SDAH list{0, nullptr};
            kx_AppendToSDAH(&list, c);
            w.path = dir.file("straight" + w.name + ".dxf");
            FILE *fp = std::fopen(w.path.c_str(), "w");
            ASSERT_NE(fp, nullptr);
            EXPECT_EQ(kx_WriteDXFofList(fp, &list, 65535, 2, 0, 0, 3, 1), 0);
            ASSERT_EQ(std::fclose(fp), 0);
            kx_RedimSDAH(&list, 0);
            files.push_back(w);
        }
    // One run of the reader for every file: each file's output follows a
    // line "FILE name".
    std::string script = "import sys\nsrc = r'''" + std::string(kReadBack) + "'''\n";
    for (const Written &w : files)
        script += "print('FILE " + w.name + "')\nsys.argv = ['x', '" + w.path + "']\nexec(src, {})\n";
    auto out = refnum::run(script);
    ASSERT_TRUE(out.has_value());
    for (const Written &w : files) {
        SCOPED_TRACE(w.name);
        const size_t at = out->find("FILE " + w.name + "\n");
        ASSERT_NE(at, std::string::npos);
        const size_t end = out->find("FILE ", at + 5);
        std::vector<std::string> other;
        const auto recs = parseRecords(out->substr(at, end == std::string::npos ? end : end - at), &other);
        EXPECT_EQ(std::count(other.begin(), other.end(), "AUDIT 0"), 1);
        ASSERT_EQ(recs.size(), 1u);
        const std::vector<double> &v = recs.begin()->second;
        ASSERT_EQ(v.size(), 6u) << "vertices: " << v.size() / 3;
        for (int d = 0; d < 3; ++d) {
            EXPECT_NEAR(v[size_t(d)], w.a[d], 1e-9 * w.f);
            EXPECT_NEAR(v[size_t(3 + d)], w.b[d], 1e-9 * w.f);
        }
    }
}
