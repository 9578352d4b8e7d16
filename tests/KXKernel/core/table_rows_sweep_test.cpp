// Every routine that reads an object's table, given one object of every
// type with a table that the sweep models hold: curves and snakes, whose
// tables hold a row beyond each end (rows -1..N+1) and a tangent beside
// each point; mesh snakes, whose table holds the points of rows 0..N only;
// and surfaces, whose tables hold a row beyond each edge both ways. A
// routine reads only the rows and columns the table holds: its answer from
// one freshly loaded model equals its answer from another, the free memory
// around the tables filled differently before each (the sanitizer build
// sees every read outside a table as it happens). The rows beyond the ends
// and edges, where a table holds them, are points.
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

// The answers of two runs are compared as this text, so values that agree to 15 significant digits
// count as equal, and a NaN prints alike in both runs although it would not compare equal as a
// double.
std::string num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.15g", v);
    return b;
}

// An array's bounds and elements as text.
std::string arrayText(const s_Array *a) {
    // A null, undimensioned or unallocated array still has a text, so a routine that refuses an
    // object gives an answer that can be compared with the other run's.
    if (!a || a->nDim < 1 || !a->data) return "[]";
    std::string s = "[";
    long count = 1;
    for (int d = 0; d < a->nDim; ++d) {
        s += std::to_string(a->lower[d]) + ".." + std::to_string(a->upper[d]) + " ";
        // Bounds are inclusive and may be negative: an array of -1..11 by 1..2 by 1..3 has 13 * 2
        // * 3 = 78 elements. They are then read in storage order, without regard to the
        // dimensions.
        count *= long(a->upper[d]) - a->lower[d] + 1;
    }
    const bool ints = a->kind == kx_ARRAY_INT;
    for (long i = 0; i < count; ++i)
        s += (ints ? std::to_string(static_cast<const int32_t *>(a->data)[i])
                   : num(static_cast<const double *>(a->data)[i])) +
             " ";
    return s + "]";
}

// The return code leads the text, so two runs that leave the same curve but report different
// results still differ.
std::string curveText(int rc, const NURBCurve &c) {
    return "rc " + std::to_string(rc) + " order " + std::to_string(c.order) + " nv " + std::to_string(c.nv) +
           " knots " + arrayText(&c.knots) + " points " + arrayText(&c.ctrlPts) + " weights " +
           arrayText(&c.weights);
}

// Holds the curve a reader asks for. It is initialized before the routine fills it and deallocated
// when the reader returns, which is after curveText has turned it into text.
struct Form {
    NURBCurve c;
    Form() { kx_InitializeNURBCurve(&c); }
    ~Form() { kx_DeallocateNURBCurve(&c); }
};

// The same for a bare array of reals; redimensioning it to no dimensions at the end gives its
// storage back.
struct Arr {
    s_Array a;
    Arr() { kx_InitializeArray(&a, kx_ARRAY_REAL); }
    ~Arr() { kx_Redim(&a, 0); }
};

// Scales the tolerances of the readers in space: for an object of size 20, 1e-3 of it is 0.02. A
// size that is zero, negative or NaN counts as 1, so the tolerance stays positive.
double sizeOf(kx_OBJ o) {
    const double s = kx_GetObjectSize(o);
    return s > 0 ? s : 1.0;
}

// A file that cannot be opened reads as an empty string; igesOf then answers with its return code
// alone.
std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The entity sections of an IGES file of the object alone (the Global
// section carries the date of writing).
std::string igesOf(kx_OBJ o, int nubs) {
    // The process id keeps test processes that run side by side from writing over each other's
    // file. Within one process the name is the same at each call, so the file is read and removed
    // before the next.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("table_rows_" + std::to_string(::getpid()) + ".igs"))
            .string();
    IGESOutputParameters p;
    kx_InitIGESOutputParameters(&p);
    p.model = kx_GetObjectModel(o);
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, o);
    // This copies the list's header, so it has to come after the append: an earlier copy would
    // still say the list is empty. The copy shares the list's storage, which is therefore released
    // once, through list, and not before the file is written.
    p.objects = list;
    // The parameters point into path, which must live until kx_WriteIGES returns.
    p.fileName = path.c_str();
    p.productText = "Vesmar";
    p.useNUBS = nubs;
    const int rc = kx_WriteIGES(&p);
    kx_RedimSDAH(&list, 0);
    std::string out = "rc " + std::to_string(rc) + "\n", line;
    std::istringstream in(readAll(path));
    // IGES lines are 80 columns wide with the section letter in column 73, index 72 here. The
    // length test keeps that index inside the line; the Start, Global and Terminate lines are
    // dropped.
    while (std::getline(in, line))
        if (line.size() >= 73 && (line[72] == 'D' || line[72] == 'P')) out += line + "\n";
    std::remove(path.c_str());
    return out;
}

// An arc-length bead at the distance from a bead at 0.2 on o (a ring on a
// mesh snake): its point, or its error. Both are taken away again.
std::string arcLengthBead(kx_OBJ o, const char *distance) {
    // The bead is made by command text: on a curve named c1 it reads "AbsBead TableRowsBase 1 1 /
    // c1 0.2 ;". Both helper objects have fixed names, so they must be gone before the next call
    // makes them again in the same model.
    kx_MODEL m = kx_GetObjectModel(o);
    const std::string base = std::string(kx_GetObjectSubClass(o) == 'N' ? "TMAbsRing" : "AbsBead") +
                             " TableRowsBase 1 1 / " + kx_GetObjectName(o) + " 0.2 ;";
    kx_OBJ b = kx_CreateObjectFromSyntax(m, base.c_str(), nullptr);
    // An object that cannot carry the bead is not a failure of the test: the refusal is its
    // answer, and it must be the same in both runs.
    if (!b) return "no bead";
    const std::string text = std::string("ArcLenBead TableRowsProbe 1 1 / TableRowsBase ") + distance + " ;";
    kx_OBJ p = kx_CreateObjectFromSyntax(m, text.c_str(), nullptr);
    std::string out = "not made";
    if (p) {
        double xyz[3] = {0, 0, 0};
        // The point is evaluated only once its table is valid; if either step fails, the object's
        // error code becomes the answer.
        const int ok = kx_ForceValidTable(p) && kx_EvalPoint(p, xyz);
        out = ok ? num(xyz[0]) + " " + num(xyz[1]) + " " + num(xyz[2])
                 : "error " + std::to_string(kx_GetObjectError(p));
        // The probe is measured from the base bead, so it goes first.
        kx_ObjectDestroy(p);
    }
    kx_ObjectDestroy(b);
    return out;
}

// One routine under test: the name goes into the fault message, and read turns all it compares
// into text. That text must depend on the object alone, so nothing that changes between runs, such
// as an address or a time, may enter it.
struct Reader {
    const char *name;
    std::function<std::string(kx_OBJ)> read;
};

// Each reader is given every curve, snake and mesh snake type, also those it does not apply to;
// what it returns then is compared like any other answer. The list is built once and keeps its
// order, so the k-th answer of a run belongs to the k-th reader.
const std::vector<Reader> &readers() {
    static const std::vector<Reader> list = {
        {"NURB fit in space",
         [](kx_OBJ o) {
             Form f;
             // The deviations are taken because the call wants somewhere to put them; they are not
             // part of the answer, which is the return code and the curve.
             double rms = 0, dev[2] = {0, 0};
             const int rc = kx_MakeCurveNURBApprox(o, 1e-3 * sizeOf(o), 0, &f.c, &rms, dev);
             return curveText(rc, f.c);
         }},
        {"NURB fit in (u, v)",
         [](kx_OBJ o) {
             Form f;
             double rms = 0, dev[2] = {0, 0};
             // In (u, v) the tolerance is a plain 1e-4, not scaled by the object's size, since
             // parameters do not grow with the object.
             const int rc = kx_MakeCurveNURBApprox(o, 1e-4, 1, &f.c, &rms, dev);
             return curveText(rc, f.c);
         }},
        {"fit at the breaks in space",
         [](kx_OBJ o) {
             Form f;
             double rms = 0, dev[2] = {0, 0};
             const int rc =
                 kx_SeekNUBCurveFitX(o, 0, 1e-3 * sizeOf(o), 4, 4, 40, 0, 0, nullptr, &f.c, &rms, dev);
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
             // Here space or (u, v) is chosen by 3 or 2, not by the 0 or 1 flag of the fits above.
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
             // Thirteen parameters from -0.1 to 1.1 in steps of 0.1: i = 1 gives about 0, i = 6
             // gives 0.5 and i = 11 about 1. The first and last lie outside 0..1, so the
             // interpolation is also asked for values past both ends.
             kx_Redim(&params.a, 1, 0, 12);
             for (int i = 0; i <= 12; ++i)
                 static_cast<double *>(params.a.data)[i] = -0.1 + 1.2 * i / 12;
             // The table is interpolated only while the object is valid; otherwise the answer is
             // -1 with an empty array.
             const int rc =
                 kx_GetObjectValid(o) ? kx_InterpolateCvSnTable(o, &params.a, 1, nullptr, 1, &out.a) : -1;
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
             // Set to zero so that a routine which returns without filling them leaves the same
             // text in both runs, not whatever the stack held.
             double p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
             const int rc = kx_IsCurveObjectPlanar(o, 1e-6 * sizeOf(o), p, n);
             return std::to_string(rc) + " " + num(p[0]) + " " + num(p[1]) + " " + num(p[2]) + " " +
                    num(n[0]) + " " + num(n[1]) + " " + num(n[2]);
         }},
        {"arc-length bead beyond the end", [](kx_OBJ o) { return arcLengthBead(o, "100"); }},
        {"IGES, NUB fit", [](kx_OBJ o) { return igesOf(o, 0); }},
        {"IGES, cubic chain", [](kx_OBJ o) { return igesOf(o, 1); }},
    };
    return list;
}

std::string surfaceText(int rc, const NURBSurface &f) {
    return "rc " + std::to_string(rc) + " orders " + std::to_string(f.uOrder) + " " +
           std::to_string(f.vOrder) + " knots " + arrayText(&f.uKnots) + arrayText(&f.vKnots) + " net " +
           arrayText(&f.ctrlNet);
}

// The surface counterpart of Form: a fresh form for each call, released after surfaceText has read
// it.
struct SurfaceForm {
    NURBSurface f;
    SurfaceForm() { kx_InitializeNURBSurface(&f); }
    ~SurfaceForm() { kx_DeallocateNURBSurface(&f); }
};

// The routines that read a surface's table with its rows beyond the edges.
const std::vector<Reader> &surfaceReaders() {
    static const std::vector<Reader> list = {
        {"NURB fit with the rows beyond",
         [](kx_OBJ o) {
             SurfaceForm f;
             double dev = 0, rn = 0, rt = 0, largest[3] = {0, 0, 0};
             const int rc = kx_MakeSurfNURBApprox(o, 1, 1e-3 * sizeOf(o), 4, 4, 12, 12, 0, &f.f, &dev, &rn,
                                                  &rt, largest);
             return surfaceText(rc, f.f);
         }},
        {"cubic patches",
         [](kx_OBJ o) {
             SurfaceForm f;
             const int rc = kx_MakeSurfNUBSApprox(o, &f.f);
             return surfaceText(rc, f.f);
         }},
        {"table with its margin",
         [](kx_OBJ o) {
             Arr out;
             int nu = 0, nv = 0;
             const int rc = kx_GetFromTable(o, &nu, &nv, 1, 3, &out.a);
             return std::to_string(rc) + arrayText(&out.a);
         }},
        {"plane bilinear",
         [](kx_OBJ o) {
             double a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 0, 0}, d[3] = {0, 0, 0};
             const int rc = kx_IsSurfPlaneBilinear(o, 1e-6 * sizeOf(o), a, b, c, d);
             // One coordinate of each of the four points goes into the answer, with the return
             // code.
             return std::to_string(rc) + " " + num(a[0]) + " " + num(b[1]) + " " + num(c[2]) + " " +
                    num(d[0]);
         }},
    };
    return list;
}

// Blocks of many sizes filled with a byte and freed: the tables made next
// take some of them, and a read past a table meets that byte.
void fillFreeMemory(unsigned char byte) {
    // The blocks are all held until the end: freed one at a time, the same memory could be handed
    // out again and little of the heap would be filled. Sizes run 16, 32, 56, 92, 146 and so on up
    // to 64 KiB, four blocks of each.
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

// The index counts every object of the model, system objects included, just as the sweep below
// numbers them. An index past the last object gives null.
kx_OBJ nth(kx_MODEL m, int index) {
    kx_OBJ o = kx_GetModelFirstObj(m);
    for (int i = 0; o && i < index; ++i)
        o = kx_GetObjectNextObj(o);
    return o;
}

// Whether the elements of row i (first index) of a table are numbers.
bool rowFinite(const s_Array *T, int i) {
    // The first index varies slowest, so a row is one run of inner elements. With 2 x 3 elements
    // to a row, row -1 of a table that starts at -1 is at offset 0 and row 4 at 5 * 6 = 30. The
    // table must hold doubles and row i must be within its bounds; tableShape checks the bounds
    // before it calls.
    long inner = 1;
    for (int d = 1; d < T->nDim; ++d)
        inner *= long(T->upper[d]) - T->lower[d] + 1;
    const double *row = static_cast<const double *>(T->data) + (long(i) - T->lower[0]) * inner;
    for (long k = 0; k < inner; ++k)
        if (!std::isfinite(row[k])) return false;
    return true;
}

// Whether the elements of column j (second index) of a surface table are
// numbers.
bool columnFinite(const s_Array *T, int j) {
    // A column is not contiguous: its elements are e2 long and e1 * e2 apart. For rows -1..5,
    // columns -1..3 and three coordinates, column 3 of row 0 starts at (1 * 5 + 4) * 3 = 27. The
    // table must have three dimensions.
    const long e1 = long(T->upper[1]) - T->lower[1] + 1, e2 = long(T->upper[2]) - T->lower[2] + 1;
    const double *d = static_cast<const double *>(T->data);
    for (int i = T->lower[0]; i <= T->upper[0]; ++i)
        for (long c = 0; c < e2; ++c)
            if (!std::isfinite(d[((long(i) - T->lower[0]) * e1 + (j - T->lower[1])) * e2 + c])) return false;
    return true;
}

// What a type's table holds: "" when its rows are those its readers may
// read (rows -1..N+1 of numbers, or for a curve rows 0..N), else the fault.
std::string tableShape(kx_OBJ x, bool surface) {
    int n = 0, nv = 0;
    const s_Array *T = surface ? kx_GetSurfaceTable(x, &n, &nv) : kx_GetCurveTable(x, &n);
    if (!T) return "no table";
    const std::string rows = "rows " + std::to_string(T->lower[0]) + ".." + std::to_string(T->upper[0]);
    if (surface) {
        // The bounds are settled before the rows are read: rowFinite and columnFinite index with
        // -1, n + 1 and nv + 1 and would read outside a table of another shape.
        if (T->nDim != 3 || T->lower[0] != -1 || T->upper[0] != n + 1 || T->lower[1] != -1 ||
            T->upper[1] != nv + 1)
            return rows + " for " + std::to_string(n) + " x " + std::to_string(nv) + " divisions";
        if (!rowFinite(T, -1) || !rowFinite(T, n + 1) || !columnFinite(T, -1) || !columnFinite(T, nv + 1))
            return "a row beyond its edges is not a point";
        return "";
    }
    if (T->nDim != 3) return "a table of " + std::to_string(T->nDim) + " dimensions";
    if (T->lower[0] == -1 && T->upper[0] == n + 1)
        return rowFinite(T, -1) && rowFinite(T, n + 1) ? "" : "a row beyond its ends is not a point";
    // A table of rows 0..N has nothing beyond its ends to test, so its shape alone is enough.
    if (T->lower[0] == 0 && T->upper[0] == n) return "";
    return rows + " for N = " + std::to_string(n);
}

// Two passes. The first finds one object with a table for each type and checks the shape of that
// table; the second loads its model twice, lets the readers answer each time and compares the
// texts. Faults are collected and reported at the end, so one bad type does not hide the others.
TEST(TableRowsSweep, EveryReaderOfATableReadsOnlyTheRowsItHolds) {
    kxtest::SweepModelsScope scope;
    // An object is kept as its file and position, not as a pointer, because its model is destroyed
    // and loaded anew for each run.
    struct Case {
        std::string file;
        int index = 0;
        bool surface = false;
    };
    std::map<std::string, Case> firstOfType;
    std::vector<std::string> faults;
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        kx_MODEL m = kxtest::loadSweepModel(file);
        ASSERT_NE(m, nullptr) << file;
        int i = 0;
        for (kx_OBJ x = kx_GetModelFirstObj(m); x; x = kx_GetObjectNextObj(x), ++i) {
            const char *type = kx_GetTypeName(kx_GetObjectType(x));
            // Skipped objects still advance i, which keeps it equal to the position nth counts to.
            if (kx_IsSystemObject(x) || !type || firstOfType.count(type)) continue;
            int n = 0, nv = 0;
            const bool curve = kx_GetCurveTable(x, &n) != nullptr;
            const bool surface = !curve && kx_GetSurfaceTable(x, &n, &nv) != nullptr;
            // A type is entered only when an object of it has a table, so if its first object has
            // none, a later one can still stand for it.
            if (!curve && !surface) continue;
            firstOfType[type] = Case{file, i, surface};
            const std::string shape = tableShape(x, surface);
            if (!shape.empty())
                faults.push_back(std::string(type) + " (" + std::filesystem::path(file).filename().string() +
                                 "): " + shape);
        }
        kx_DestroyModel(m);
    }
    int meshSnakes = 0, surfaces = 0;
    for (const auto &[type, c] : firstOfType) {
        const std::vector<Reader> &list = c.surface ? surfaceReaders() : readers();
        std::vector<std::string> answers[2];
        for (int run = 0; run < 2; ++run) {
            // The fill comes before the load, so that tables made while loading or evaluating can
            // land in the filled blocks. Read as a double, bytes of 0x00 give 0 and bytes of 0x7f
            // about 1.4e306, so a stray element that enters a result is likely to change it.
            fillFreeMemory(run ? 0x7f : 0x00);
            kx_MODEL m = kxtest::loadSweepModel(c.file);
            ASSERT_NE(m, nullptr);
            kx_OBJ o = nth(m, c.index);
            ASSERT_NE(o, nullptr);
            // Counted in the first run only, so each type counts once.
            if (run == 0 && kx_GetObjectSubClass(o) == 'N') ++meshSnakes;
            if (run == 0 && c.surface) ++surfaces;
            ASSERT_EQ(kx_ForceValidTable(o), 1) << type;
            // The readers run in the same order on the same object in both runs, so whatever one
            // leaves behind for the next is alike in both.
            for (const Reader &r : list)
                answers[run].push_back(r.read(o));
            kx_DestroyModel(m);
        }
        for (size_t k = 0; k < list.size(); ++k)
            if (answers[0][k] != answers[1][k])
                faults.push_back(type + " (" + std::filesystem::path(c.file).filename().string() + "), " +
                                 list[k].name + ": two answers");
    }
    // These floors keep the test from passing with little or nothing swept, as it would if the
    // models held no tables.
    EXPECT_GE(meshSnakes, 5);
    EXPECT_GE(surfaces, 20);
    // The types that are not surfaces. The unsigned difference cannot wrap, because surfaces grows
    // by at most one for each entry of the map.
    EXPECT_GE(firstOfType.size() - size_t(surfaces), 30u);
    for (const std::string &f : faults)
        ADD_FAILURE() << f;
    std::printf("%zu types (%d surfaces), %zu curve readers, %zu surface readers\n", firstOfType.size(),
                surfaces, readers().size(), surfaceReaders().size());
}

} // namespace
