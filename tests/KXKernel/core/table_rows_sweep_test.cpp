// Every routine that reads a curve's or a snake's table, given one object
// of every type with such a table that the sweep models hold: curves and
// snakes, whose tables hold a row beyond each end (rows -1..N+1) and a
// tangent beside each point, and mesh snakes, whose table holds the points
// of rows 0..N only. A routine reads only the rows and columns the table
// holds: its answer from one freshly loaded model equals its answer from
// another, the free memory around the tables filled differently before
// each (the sanitizer build sees every read outside a table as it happens).
// The tables' own rows outside 0..N, where they stand, are points.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/sweep_models.h"

namespace {

std::string num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.15g", v);
    return b;
}

// An array's bounds and elements as text.
std::string arrayText(const s_Array *a) {
    if (!a || a->nDim < 1 || !a->data) return "[]";
    std::string s = "[";
    long count = 1;
    for (int d = 0; d < a->nDim; ++d) {
        s += std::to_string(a->lower[d]) + ".." + std::to_string(a->upper[d]) + " ";
        count *= long(a->upper[d]) - a->lower[d] + 1;
    }
    const bool ints = a->kind == kx_ARRAY_INT;
    for (long i = 0; i < count; ++i)
        s += (ints ? std::to_string(static_cast<const int32_t *>(a->data)[i])
                   : num(static_cast<const double *>(a->data)[i])) +
             " ";
    return s + "]";
}

std::string curveText(int rc, const NURBCurve &c) {
    return "rc " + std::to_string(rc) + " order " + std::to_string(c.order) + " nv " + std::to_string(c.nv) +
           " knots " + arrayText(&c.knots) + " points " + arrayText(&c.ctrlPts) + " weights " +
           arrayText(&c.weights);
}

struct Form {
    NURBCurve c;
    Form() { kx_InitializeNURBCurve(&c); }
    ~Form() { kx_DeallocateNURBCurve(&c); }
};

struct Arr {
    s_Array a;
    Arr() { kx_InitializeArray(&a, kx_ARRAY_REAL); }
    ~Arr() { kx_Redim(&a, 0); }
};

double sizeOf(kx_OBJ o) {
    const double s = kx_GetObjectSize(o);
    return s > 0 ? s : 1.0;
}

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The entity sections of an IGES file of the object alone (the Global
// section carries the date of writing).
std::string igesOf(kx_OBJ o, int nubs) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("table_rows_" + std::to_string(::getpid()) + ".igs"))
                                 .string();
    IGESOutputParameters p;
    kx_InitIGESOutputParameters(&p);
    p.model = kx_GetObjectModel(o);
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, o);
    p.objects = list;
    p.fileName = path.c_str();
    p.productText = "Vesmar";
    p.useNUBS = nubs;
    const int rc = kx_WriteIGES(&p);
    kx_RedimSDAH(&list, 0);
    std::string out = "rc " + std::to_string(rc) + "\n", line;
    std::istringstream in(readAll(path));
    while (std::getline(in, line))
        if (line.size() >= 73 && (line[72] == 'D' || line[72] == 'P')) out += line + "\n";
    std::remove(path.c_str());
    return out;
}

// An arc-length bead at the distance from a bead at 0.2 on o (a ring on a
// mesh snake): its point, or its error. Both are taken away again.
std::string arcLengthBead(kx_OBJ o, const char *distance) {
    kx_MODEL m = kx_GetObjectModel(o);
    const std::string base = std::string(kx_GetObjectSubClass(o) == 'N' ? "TMAbsRing" : "AbsBead") +
                             " TableRowsBase 1 1 / " + kx_GetObjectName(o) + " 0.2 ;";
    kx_OBJ b = kx_CreateObjectFromSyntax(m, base.c_str(), nullptr);
    if (!b) return "no bead";
    const std::string text = std::string("ArcLenBead TableRowsProbe 1 1 / TableRowsBase ") + distance + " ;";
    kx_OBJ p = kx_CreateObjectFromSyntax(m, text.c_str(), nullptr);
    std::string out = "not made";
    if (p) {
        double xyz[3] = {0, 0, 0};
        const int ok = kx_ForceValidTable(p) && kx_EvalPoint(p, xyz);
        out = ok ? num(xyz[0]) + " " + num(xyz[1]) + " " + num(xyz[2])
                 : "error " + std::to_string(kx_GetObjectError(p));
        kx_ObjectDestroy(p);
    }
    kx_ObjectDestroy(b);
    return out;
}

struct Reader {
    const char *name;
    std::function<std::string(kx_OBJ)> read;
};

const std::vector<Reader> &readers() {
    static const std::vector<Reader> list = {
        {"NURB fit in space",
         [](kx_OBJ o) {
             Form f;
             double rms = 0, dev[2] = {0, 0};
             const int rc = kx_MakeCurveNURBApprox(o, 1e-3 * sizeOf(o), 0, &f.c, &rms, dev);
             return curveText(rc, f.c);
         }},
        {"NURB fit in (u, v)",
         [](kx_OBJ o) {
             Form f;
             double rms = 0, dev[2] = {0, 0};
             const int rc = kx_MakeCurveNURBApprox(o, 1e-4, 1, &f.c, &rms, dev);
             return curveText(rc, f.c);
         }},
        {"fit at the breaks in space",
         [](kx_OBJ o) {
             Form f;
             double rms = 0, dev[2] = {0, 0};
             const int rc = kx_SeekNUBCurveFitX(o, 0, 1e-3 * sizeOf(o), 4, 4, 40, 0, 0, nullptr, &f.c, &rms, dev);
             return curveText(rc, f.c);
         }},
        {"fit at the breaks in (u, v)",
         [](kx_OBJ o) {
             Form f;
             double rms = 0, dev[2] = {0, 0};
             const int rc = kx_SeekNUBCurveFitX(o, 1, 1e-4, 4, 4, 40, 0, 0, nullptr, &f.c, &rms, dev);
             return curveText(rc, f.c);
         }},
        {"cubic chain in space",
         [](kx_OBJ o) {
             Form f;
             const int rc = kx_MakeCvSnNUBSApprox(o, 3, &f.c);
             return curveText(rc, f.c);
         }},
        {"cubic chain in (u, v)",
         [](kx_OBJ o) {
             Form f;
             const int rc = kx_MakeCvSnNUBSApprox(o, 2, &f.c);
             return curveText(rc, f.c);
         }},
        {"Hermite spline",
         [](kx_OBJ o) {
             Form f;
             const int rc = kx_GetCurveHermiteSplineAsNURB(o, &f.c);
             return curveText(rc, f.c);
         }},
        {"Bezier points in space", [](kx_OBJ o) { return arrayText(kx_GetCvSnBezierPoints(o, 0)); }},
        {"Bezier points in (u, v)", [](kx_OBJ o) { return arrayText(kx_GetCvSnBezierPoints(o, 1)); }},
        {"exact form in space",
         [](kx_OBJ o) {
             Form f;
             const int rc = kx_IsCurveNURBExact(o, 1e-6 * sizeOf(o), &f.c);
             return curveText(rc, f.c);
         }},
        {"exact form in (u, v)",
         [](kx_OBJ o) {
             Form f;
             const int rc = kx_IsSnakeNURBExact(o, 1e-6, &f.c);
             return curveText(rc, f.c);
         }},
        {"Hermite table",
         [](kx_OBJ o) {
             Arr params, values;
             const int rc = kx_GetCurveSnakeHermiteTable(o, 0.0, 1.0, 0, 1, &params.a, &values.a);
             return std::to_string(rc) + arrayText(&params.a) + arrayText(&values.a);
         }},
        {"table with its margin",
         [](kx_OBJ o) {
             Arr out;
             int nu = 0, nv = 0;
             const int rc = kx_GetFromTable(o, &nu, &nv, 1, 3, &out.a);
             return std::to_string(rc) + arrayText(&out.a);
         }},
        {"interpolated table",
         [](kx_OBJ o) {
             Arr params, out;
             kx_Redim(&params.a, 1, 0, 12);
             for (int i = 0; i <= 12; ++i)
                 static_cast<double *>(params.a.data)[i] = -0.1 + 1.2 * i / 12;
             const int rc = kx_GetObjectValid(o) ? kx_InterpolateCvSnTable(o, &params.a, 1, nullptr, 1, &out.a) : -1;
             return std::to_string(rc) + arrayText(&out.a);
         }},
        {"least-squares fit",
         [](kx_OBJ o) {
             Arr pts;
             double error = 0;
             const int rc = kx_SVDFitCurve(o, 4, 6, 0, 1e-6, &error, &pts.a);
             return std::to_string(rc) + " " + num(error) + arrayText(&pts.a);
         }},
        {"planarity",
         [](kx_OBJ o) {
             double p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
             const int rc = kx_IsCurveObjectPlanar(o, 1e-6 * sizeOf(o), p, n);
             return std::to_string(rc) + " " + num(p[0]) + " " + num(p[1]) + " " + num(p[2]) + " " + num(n[0]) +
                    " " + num(n[1]) + " " + num(n[2]);
         }},
        {"arc-length bead beyond the end", [](kx_OBJ o) { return arcLengthBead(o, "100"); }},
        {"IGES, NUB fit", [](kx_OBJ o) { return igesOf(o, 0); }},
        {"IGES, cubic chain", [](kx_OBJ o) { return igesOf(o, 1); }},
    };
    return list;
}

// Blocks of many sizes filled with a byte and freed: the tables made next
// take some of them, and a read past a table meets that byte.
void fillFreeMemory(unsigned char byte) {
    std::vector<void *> blocks;
    for (int round = 0; round < 4; ++round)
        for (size_t size = 16; size <= (size_t(1) << 16); size = size * 3 / 2 + 8) {
            void *p = std::malloc(size);
            if (!p) continue;
            std::memset(p, byte, size);
            blocks.push_back(p);
        }
    for (void *p : blocks)
        std::free(p);
}

kx_OBJ nth(kx_MODEL m, int index) {
    kx_OBJ o = kx_GetModelFirstObj(m);
    for (int i = 0; o && i < index; ++i)
        o = kx_GetObjectNextObj(o);
    return o;
}

// The distance of table row i from row j.
double rowDistance(const s_Array *T, int i, int j) {
    double s = 0;
    for (int c = 0; c < 3; ++c) {
        const long e1 = T->upper[1] - T->lower[1] + 1, e2 = T->upper[2] - T->lower[2] + 1;
        auto at = [&](int r) {
            return static_cast<const double *>(T->data)[((long(r) - T->lower[0]) * e1 - T->lower[1]) * e2 + c +
                                                        1 - T->lower[2]];
        };
        s += (at(i) - at(j)) * (at(i) - at(j));
    }
    return std::sqrt(s);
}

TEST(TableRowsSweep, EveryReaderOfATableReadsOnlyTheRowsItHolds) {
    kxtest::SweepModelsScope scope;
    std::map<std::string, std::pair<std::string, int>> firstOfType; // type -> (file, index)
    std::vector<std::string> faults;
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        kx_MODEL m = kxtest::loadSweepModel(file);
        ASSERT_NE(m, nullptr) << file;
        int i = 0;
        for (kx_OBJ x = kx_GetModelFirstObj(m); x; x = kx_GetObjectNextObj(x), ++i) {
            const char *type = kx_GetTypeName(kx_GetObjectType(x));
            if (kx_IsSystemObject(x) || !type || firstOfType.count(type)) continue;
            int n = 0;
            const s_Array *T = kx_GetCurveTable(x, &n);
            if (!T || n < 1 || T->nDim != 3) continue;
            firstOfType[type] = {file, i};
            // Rows outside 0..N, where the table holds them, are numbers
            // (the fits read them as points beyond the ends).
            if (T->lower[0] <= -1 && T->upper[0] >= n + 1) {
                if (!std::isfinite(rowDistance(T, -1, 0)) || !std::isfinite(rowDistance(T, n + 1, n)))
                    faults.push_back(std::string(type) + " (" + std::filesystem::path(file).filename().string() +
                                     "): a row beyond its ends is not a point");
            } else if (T->lower[0] != 0 || T->upper[0] != n) {
                faults.push_back(std::string(type) + ": a table of rows " + std::to_string(T->lower[0]) + ".." +
                                 std::to_string(T->upper[0]) + " for N = " + std::to_string(n));
            }
        }
        kx_DestroyModel(m);
    }
    ASSERT_GT(firstOfType.size(), 30u);
    int meshSnakes = 0;
    for (const auto &[type, where] : firstOfType) {
        std::vector<std::string> answers[2];
        for (int run = 0; run < 2; ++run) {
            fillFreeMemory(run ? 0x7f : 0x00);
            kx_MODEL m = kxtest::loadSweepModel(where.first);
            ASSERT_NE(m, nullptr);
            kx_OBJ o = nth(m, where.second);
            ASSERT_NE(o, nullptr);
            if (run == 0 && kx_GetObjectSubClass(o) == 'N') ++meshSnakes;
            ASSERT_EQ(kx_ForceValidTable(o), 1) << type;
            for (const Reader &r : readers())
                answers[run].push_back(r.read(o));
            kx_DestroyModel(m);
        }
        for (size_t k = 0; k < readers().size(); ++k)
            if (answers[0][k] != answers[1][k])
                faults.push_back(type + " (" + std::filesystem::path(where.first).filename().string() + "), " +
                                 readers()[k].name + ": two answers");
    }
    EXPECT_GE(meshSnakes, 5);
    for (const std::string &f : faults)
        ADD_FAILURE() << f;
    std::printf("%zu types, %zu readers\n", firstOfType.size(), readers().size());
}

} // namespace
