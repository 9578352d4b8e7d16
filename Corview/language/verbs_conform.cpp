// The conforming verbs of the command language: conforming runs from a
// control file (surfaces to surfaces, to wireframes, to patterns, to
// measurements), the control file of a wireframe conform, the comparison of
// flattened triangle-mesh pieces with their pattern pieces, a flattening
// test of a surface, and the rms distance between two surfaces.
//
// Pattern conforming: a shell of triangle-mesh pieces is cut from flat
// stock along pattern pieces (a frame and the curves drawn in it). Each
// piece is flattened, its boundary compared with its pattern, and the
// model's parameters fitted so that the flattened pieces match.
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/language_host.h"
#include "language/verb_support_b_common.h"
#include "language/verb_support_c_common.h"

#include "dialogs/command_dlgs.h"
#include "document/doc_host.h"
#include "document/regular_file.h"
#include "document/vzf_doc.h"

#include <kxkernel/kxkernel.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// These numbers must agree with the verb table. They are tied to their handlers in kRows at the
// end.
enum ConformVerb {
    kVerbSurfDist = 108,
    kVerbConform = 110,
    kVerbTestFlatten = 116,
    kVerbWFConformFile = 133,
    kVerbComparePatternPiece = 200,
    kVerbComparePattern = 201
};

// Conforming kinds of ~Conform.
enum { kKindSurfaces = 0, kKindWireframe = 1, kKindPatterns = 2, kKindMeasurements = 3 };
// Redraw hint after conforming changed reals.
constexpr int kHintObjectsChanged = 3;

using verbsb::Add;
using verbsb::AddF;
using verbsb::Report;

// Gives a script's line as failed with why; nothing more is shown.
void Fail(CommandContext &ctx, const QString &why)
{
    // The text is passed on untrimmed, so callers give it without leading line breaks. Handlers
    // that return here show no message of their own, while others add a message and report it
    // afterwards.
    if (ctx.interp)
        ctx.interp->FailLine(why);
}

// A kernel array freed with its holder.
struct KArray {
    s_Array a;
    // The number of dimensions and the bounds are set later, either by kx_Redim in the code that
    // uses the array or by the kernel call that fills it. The destructor redimensions to 0, which
    // gives the storage back on every way out.
    explicit KArray(int kind = kx_ARRAY_DOUBLE) { kx_InitializeArray(&a, kind); }
    ~KArray() { kx_Redim(&a, 0); }
    // Copying is barred because two holders would share one kernel storage and both would free it.
    // Shape and MeshCopy follow the same rule.
    KArray(const KArray &) = delete;
    KArray &operator=(const KArray &) = delete;
    double Get(int i) const
    {
        double v = 0.0;
        kx_GetArray(&a, i, &v);
        return v;
    }
};

// A 2-D shape freed with its holder.
struct Shape {
    SDAP s{0, nullptr};
    Shape() { kx_Initialize2DShape(&s); }
    ~Shape() { kx_Free2DShape(&s); }
    Shape(const Shape &) = delete;
    Shape &operator=(const Shape &) = delete;
};

// A private copy of a piece's mesh record.
struct MeshCopy {
    // Flattening works on the mesh record it is given. Working on a copy keeps the piece's own
    // table as it is, and the copy is freed on each of the early returns of ComparePatternPiece.
    TriMeshData m;
    MeshCopy() { kx_InitializeTriMeshData(&m); }
    ~MeshCopy() { kx_FreeTriMeshData(&m); }
    MeshCopy(const MeshCopy &) = delete;
    MeshCopy &operator=(const MeshCopy &) = delete;
};

// Alpha 0 gives a alone and 1 gives b alone: alpha 0.25 with a = 2 and b = 4 gives 1.5 + 1 = 2.5.
// Alpha is not limited to that range. Here a is the shape distance and b the weighted strain.
double Blend(double alpha, double a, double b) { return (1.0 - alpha) * a + alpha * b; }
// Zero and negative values give 0, and so does a NaN, because the comparison is then false.
double SqrtOrZero(double v) { return v > 0.0 ? std::sqrt(v) : 0.0; }

// ---- Pattern comparison ----------------------------------------------------

// Results of one piece's comparison: its strain weight, the pattern's
// perimeter, the rms distance of the shapes, the flattening's rms and
// largest strain and its largest change of an edge's length.
struct Mismatch {
    // The strain weight and the perimeter are kept beside the rms values because ComparePatternSet
    // needs them to combine several pieces into one mean.
    double strainWeight = 0.0, perimeter = 0.0, rmsDistance = 0.0, rmsStrain = 0.0, maxAbsStrain = 0.0,
           dMax = 0.0;
};

// Returns 0 for success. The tens tell the failed step: 1 for no valid mesh, 11 and up for the
// flattening, 21 and up for the boundary, 31 to 34 for the pattern's supports, 41 and up for the
// pattern's shape, 51 and up for the distance. A flattening error 3 thus returns 13. After a
// failure out may be partly filled. A null weights array means the curves' own unit weights, and
// points may be null when the matched points are not wanted.
int ComparePatternPiece(kx_OBJ piece, kx_OBJ pattern, const s_Array *weights, const int align[2], int samples,
                        Mismatch &out, s_Array *points)
{
    // The mesh record is fetched only after the table has been brought up to date. This is also
    // what makes a piece follow parameters changed by the objective, which only invalidates
    // objects.
    if (!kx_ForceValidTable(piece))
        return 1;
    const TriMeshData *data = kx_GetTriMeshData(piece);
    if (!data)
        return 1;
    MeshCopy flat;
    kx_CopyTriMeshData(&flat.m, data);
    KArray strain;
    const int c = kx_FlattenTriMeshData(&flat.m, &strain.a, &out.maxAbsStrain, &out.dMax);
    if (c > 0)
        return 10 + c;
    // The rms strain is the return value and its weight comes back through the last argument. The
    // strain array must be the one the flattening has just filled for this same mesh.
    out.rmsStrain = kx_FlatteningRMSStrain(&flat.m, &strain.a, &out.strainWeight);
    Shape first;
    const int d = kx_ExtractTriMeshBoundaryShape(&flat.m, &first.s);
    if (d > 0)
        return 20 + d;

    // Edge smoothing asked for by the piece: its boundary polylines are
    // replaced by splines of the control-point counts given.
    kx_MODEL model = kx_GetObjectModel(piece);
    s_AttributeDef *smooth = nullptr;
    int size = 0;
    // The attribute is optional. If it is not defined in the model, not set on this piece or
    // empty, the boundary stays a polyline. The chain also makes sure that size is above 0 before
    // the buffer is made.
    if (kx_FindAttribute(model, "EdgeSmoothCtrlPts", &smooth) == 0 && smooth &&
        kx_GetAttributeSize(piece, smooth, &size) == 0 && size > 0) {
        // One extra zero byte keeps the text terminated even when the stored value fills its whole
        // size.
        std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
        if (kx_GetStringAttribute(piece, smooth, text.data(), text.size()) == 0) {
            SDAI list{0, nullptr}, counts{0, nullptr};
            kx_DecodeSDAIfromString(text.data(), &list);
            if (list.count > 0) {
                // One count is added for each boundary polyline, in the order of the shape's
                // arrays, so that the two stay parallel. An upper index of 10 gives 2 * 10 + 1 =
                // 21.
                for (int i = 0; i < first.s.count; ++i)
                    kx_AppendToSDAI(&counts, 2 * kx_UBound(static_cast<s_Array *>(first.s.data[i]), 1) + 1);
                kx_Spline2DShape(&first.s, 4, &list, &counts);
            }
            // Both lists are given back by resizing to 0. This stands outside the test so that it
            // also happens when the text held no numbers.
            kx_RedimSDAI(&list, 0);
            kx_RedimSDAI(&counts, 0);
        }
    }

    // A pattern is a list whose support 0 is the frame and whose supports 1 and up are the curves
    // drawn in it. The frame comes first because the curves are later reduced to 2-D coordinates
    // in it.
    kx_OBJ frame = nullptr;
    if (kx_GetObjectSup(pattern, 0, &frame) != 0 || !frame || !kx_CanServeAs(frame, 'F', 0))
        return 31;
    const int supports = kx_NSupports(pattern);
    if (supports < 2)
        return 34;
    verbsb::Handles curves;
    KArray unitWeights;
    // The weights are indexed from 0 and the curves from support 1, hence k - 1 below. A pattern
    // with 4 supports has 3 curves and the bounds 0 to 2.
    kx_Redim(&unitWeights.a, 1, 0, supports - 2);
    double sum = 0.0;
    for (int k = 1; k < supports; ++k) {
        kx_OBJ curve = nullptr;
        kx_GetObjectSup(pattern, k, &curve);
        if (!curve || !kx_CanServeAs(curve, 'c', 1))
            return 32;
        // A negative weight is refused, so the sum can be 0 only when every curve has weight 0.
        // That case returns 34, like a pattern without curves, since nothing would count in the
        // distance.
        const double w = kx_GetObjectUnitWt(curve);
        if (w < 0.0)
            return 33;
        kx_SetArray(&unitWeights.a, k - 1, w);
        sum += w;
        curves.Append(curve);
    }
    if (sum == 0.0)
        return 34;
    Shape second;
    const int e = kx_Make2DShapeFromCurves(frame, &curves.a, &second.s);
    if (e > 0)
        return 40 + e;
    // The perimeter is that of the pattern and not of the flattened piece. It therefore stays the
    // same while the piece's parameters are fitted, as long as the pattern does not depend on
    // them.
    out.perimeter = kx_Get2DShapePerimeter(&second.s);
    // Given weights replace the curves' own, but the curves are still checked and their weights
    // still read above, so a negative or all-zero set is refused either way.
    const int g = kx_DistanceBetween2DShapes(&first.s, &second.s, weights ? weights : &unitWeights.a, align,
                                             samples, 0.0, &out.rmsDistance, points);
    if (g > 0)
        return 50 + g;
    return 0;
}

// Sums over the pieces of a set.
struct SetMismatch {
    double strainWeightSum = 0.0, rmsDistance = 0.0, rmsStrain = 0.0, maxAbsStrain = 0.0, dMax = 0.0;
};

// Piece i is compared with pattern i, so both lists must have the same order and length, else the
// answer is 6. The first piece that fails ends the comparison with its code. The rms values are
// stored only after the last piece and are still 0 after a failure.
int ComparePatternSet(kx_OBJ pieces, kx_OBJ patterns, const std::vector<int> &align0, const std::vector<int> &align1,
                      SetMismatch &out, FILE *controlPoints)
{
    const int n = kx_NSupports(pieces);
    if (n != kx_NSupports(patterns))
        return 6;
    // D and S collect squared rms values times their weights, P and V the weights alone. Distances
    // 0.1 and 0.2 with perimeters 10 and 30 give D = 0.1 + 1.2 = 1.3 and P = 40, so the set's
    // distance is the root of 0.0325, about 0.18. A long pattern counts for more than a short one.
    double D = 0.0, P = 0.0, S = 0.0, V = 0.0;
    out = SetMismatch{};
    for (int i = 0; i < n; ++i) {
        kx_OBJ piece = nullptr, pattern = nullptr;
        kx_GetObjectSup(pieces, i, &piece);
        kx_GetObjectSup(patterns, i, &pattern);
        // A piece without an alignment entry gets 0, so vectors shorter than the set are allowed.
        const int align[2] = {i < static_cast<int>(align0.size()) ? align0[static_cast<size_t>(i)] : 0,
                              i < static_cast<int>(align1.size()) ? align1[static_cast<size_t>(i)] : 0};
        Mismatch m;
        KArray points;
        const int code = ComparePatternPiece(piece, pattern, nullptr, align, 100, m, &points.a);
        if (code > 0)
            return code;
        out.maxAbsStrain = std::max(out.maxAbsStrain, m.maxAbsStrain);
        out.dMax = std::max(out.dMax, m.dMax);
        if (controlPoints) {
            kx_OBJ frame = nullptr;
            kx_GetObjectSup(pattern, 0, &frame);
            double origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            kx_EvalFrame(frame, origin, axes);
            // An array that is not two-dimensional holds no points to write. The -1 then makes the
            // loop run zero times.
            const int last = kx_NDims(&points.a) == 2 ? kx_UBound(&points.a, 1) : -1;
            for (int k = 0; k <= last; ++k) {
                // The points are 2-D in the pattern's frame, so the third coordinate stays 0 and
                // the frame's origin and axes carry them into the model's space. The first column
                // is 0 for the first point of each piece and 3 for the rest, which marks where one
                // piece ends and the next begins.
                double xy[3] = {0, 0, 0}, w[3];
                kx_GetArray(&points.a, k, 0, &xy[0]);
                kx_GetArray(&points.a, k, 1, &xy[1]);
                kx_FrameToWorld(xy, axes, origin, w);
                std::fprintf(controlPoints, "%2d %7.3f %7.3f %7.3f\n", k == 0 ? 0 : 3, w[0], w[1], w[2]);
            }
        }
        D += m.rmsDistance * m.rmsDistance * m.perimeter;
        P += m.perimeter;
        S += m.rmsStrain * m.rmsStrain * m.strainWeight;
        V += m.strainWeight;
    }
    out.strainWeightSum = V;
    // The zero tests keep an empty set, or one with no weight at all, from dividing by zero; its
    // rms values are then 0.
    out.rmsDistance = P != 0.0 ? SqrtOrZero(D / P) : 0.0;
    out.rmsStrain = V != 0.0 ? SqrtOrZero(S / V) : 0.0;
    return 0;
}

// The pattern-conforming run under way (the minimisers pass nothing but the
// parameter vector).
struct PatternRun {
    // objects[i] and reals[i] together name one parameter of the fit and belong to element i + 1
    // of the parameter vector, which counts from 1. Both vectors must grow together.
    std::vector<kx_OBJ> objects;
    std::vector<int> reals; // 0-based
    kx_OBJ pieces = nullptr, patterns = nullptr;
    std::vector<int> exclude, align0, align1;
    double alpha = 0.0;
};
// Points to the local run record of ConformToPatterns and is null outside it. With a single
// pointer only one pattern run can be under way at a time, and the objective may be called only
// during that run.
PatternRun *g_pattern = nullptr;

int PatternConformObjective(s_Array *x, double *value)
{
    // Only parameters that differ from the trial value are set and invalidated, so objects that do
    // not depend on a changed parameter keep their tables. Setting alone is not enough: the
    // dependents must be invalidated or the comparison would use their old shapes.
    for (size_t i = 0; i < g_pattern->objects.size(); ++i) {
        double current = 0.0, wanted = 0.0;
        kx_GetArray(x, static_cast<int>(i) + 1, &wanted);
        kx_GetObjectReal(g_pattern->objects[i], g_pattern->reals[i], &current);
        if (wanted != current) {
            kx_SetObjectReal(g_pattern->objects[i], g_pattern->reals[i], wanted);
            kx_InvalidateObjectAndDependencies(g_pattern->objects[i]);
        }
    }
    // The trial comparisons write no control points. Those are written once, for the final
    // parameters.
    SetMismatch m;
    const int code = ComparePatternSet(g_pattern->pieces, g_pattern->patterns, g_pattern->align0, g_pattern->align1,
                                       m, nullptr);
    *value = Blend(g_pattern->alpha, m.rmsDistance, SqrtOrZero(m.strainWeightSum) * m.rmsStrain);
    // The minimisers expect 1 for a usable point and 0 for a failed one, the reverse of the
    // comparison's codes. After a failure the rms values are still 0 and the value comes out as 0,
    // which would look like a perfect fit, so this answer must mark the point as failed.
    return code == 0 ? 1 : 0;
}

// The lines of a pattern control file (at most 1023 characters each, line
// ends read as blanks, trailing blanks trimmed) and the counts of sections
// 0, 1 and 3 (reading stops at the fourth empty line).
struct PatternControl {
    std::vector<std::string> lines;
    int counts[4] = {0, 0, 0, 0};
    // The next line that Next will return. The sections can only be read in file order, because
    // each call moves this on by one.
    size_t pos = 0;
    void Read(FILE *f)
    {
        std::string line;
        int c;
        bool any = false;
        auto finish = [&] {
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
                line.pop_back();
            lines.push_back(line);
            line.clear();
        };
        // Characters beyond the 1023rd are dropped up to the next line end, so a long line stays
        // one line and the line count is not disturbed.
        while ((c = std::fgetc(f)) != EOF) {
            any = true;
            if (c == '\n') {
                finish();
                any = false;
            } else if (line.size() < 1023) {
                line.push_back(static_cast<char>(c));
            }
        }
        // A last line without a line end is still taken. The flag is cleared at each line end, so
        // a file that ends with one gets no extra empty line.
        if (any)
            finish();
        // One empty line separates two sections, and a line of blanks counts as empty because it
        // has been trimmed. Two title lines, an empty line, 3 parameters, an empty line, the line
        // with the lists, an empty line and 4 pieces give the counts 2, 3, 1 and 4. Two empty
        // lines in a row would leave a section with count 0.
        int section = 0, empties = 0;
        for (const std::string &l : lines) {
            if (l.empty()) {
                if (++empties >= 4)
                    break;
                ++section;
            } else if (section < 4) {
                ++counts[section];
            }
        }
    }
    std::vector<std::string> Next()
    {
        // An empty line and a position past the end both give no words, and the position moves on
        // in either case. Callers therefore test the number of words, and a call whose result is
        // dropped skips a line.
        std::vector<std::string> w;
        if (pos < lines.size()) {
            const std::string &l = lines[pos];
            size_t i = 0;
            while (i < l.size()) {
                while (i < l.size() && (l[i] == ' ' || l[i] == '\t'))
                    ++i;
                size_t j = i;
                while (j < l.size() && l[j] != ' ' && l[j] != '\t')
                    ++j;
                if (j > i)
                    w.push_back(l.substr(i, j - i));
                i = j;
            }
        }
        ++pos;
        return w;
    }
};

// Results of ConformToPatterns.
struct PatternResult {
    double rmsDistance = 0.0, rmsStrain = 0.0, objective = 0.0, maxAbsStrain = 0.0, dMax = 0.0;
    int evaluations = 0;
};

// Works in a fixed order: read the control file, find the named objects, minimise, write the
// result back into the model and compare once more for the figures to report. An unknown name
// returns 1 with that name in name, before any parameter is changed. Otherwise the minimiser's
// code is returned, 0 if none ran.
int ConformToPatterns(kx_MODEL model, FILE *control, PatternResult &out, s_SolveControl *progress, int method,
                      char name[128], FILE *controlPoints)
{
    PatternControl file;
    file.Read(control);
    PatternRun run;
    auto unknown = [&](const std::string &n) {
        // At most 16 characters are copied, well inside the caller's 128.
        std::snprintf(name, 128, "%.16s", n.c_str());
        return 1;
    };
    // The title lines carry no data here. They and the empty line after them are read only to
    // bring the position to the parameter section.
    for (int i = 0; i < file.counts[0]; ++i)
        file.Next();
    file.Next();
    std::vector<double> steps;
    for (int i = 0; i < file.counts[1]; ++i) {
        const std::vector<std::string> w = file.Next();
        if (w.size() < 2)
            kx_Assert("nt >=2", "PatternConform", __LINE__);
        const std::string n = w.empty() ? std::string() : w[0];
        kx_OBJ o = kx_GetObjectFromName(model, n.c_str());
        if (!o)
            return unknown(n);
        // A parameter line holds an object's name, the number of its real counted from 1 and a
        // step. The stored index counts from 0, so "A 2 0.5" gives index 1 and step 0.5, while a
        // missing number or step gives index 0 and step 1.
        run.objects.push_back(o);
        run.reals.push_back((w.size() > 1 ? verbc::IntOf(w[1]) : 1) - 1);
        steps.push_back(w.size() > 2 ? verbc::RealOf(w[2]) : 1.0);
    }
    file.Next();
    {
        const std::vector<std::string> w = file.Next();
        if (w.size() < 2)
            kx_Assert("nt >=2", "PatternConform", __LINE__);
        const std::string a = verbc::WordOf(w, 0), b = verbc::WordOf(w, 1);
        run.pieces = kx_GetObjectFromName(model, a.c_str());
        if (!run.pieces)
            return unknown(a);
        run.patterns = kx_GetObjectFromName(model, b.c_str());
        if (!run.patterns)
            return unknown(b);
        // Alpha is the fourth word of this line. Without it the objective is the shape distance
        // alone.
        run.alpha = w.size() > 3 ? verbc::RealOf(w[3]) : 0.0;
    }
    file.Next();
    // One line for each piece, in the order of the piece list, because the comparison finds the
    // alignments by the piece's index.
    for (int i = 0; i < file.counts[3]; ++i) {
        const std::vector<std::string> w = file.Next();
        if (w.size() < 3)
            kx_Assert("nt >=3", "PatternConform", __LINE__);
        run.exclude.push_back(verbc::IntOf(verbc::WordOf(w, 0)));
        run.align0.push_back(verbc::IntOf(verbc::WordOf(w, 1)));
        run.align1.push_back(verbc::IntOf(verbc::WordOf(w, 2)));
    }

    const int n = static_cast<int>(run.objects.size());
    KArray x, stepArray, directions;
    // The kernel arrays run from 1 to n, so they are dimensioned only when there is at least one
    // parameter.
    if (n > 0) {
        kx_Redim(&x.a, 1, 1, n);
        kx_Redim(&stepArray.a, 1, 1, n);
        for (int j = 1; j <= n; ++j) {
            // The search starts from the values the model holds now, so a second run goes on from
            // where the first one ended.
            double v = 0.0;
            kx_GetObjectReal(run.objects[static_cast<size_t>(j - 1)], run.reals[static_cast<size_t>(j - 1)], &v);
            kx_SetArray(&x.a, j, v);
            kx_SetArray(&stepArray.a, j, steps[static_cast<size_t>(j - 1)]);
        }
    }
    // The extents are refreshed first because the tolerances are fractions of the model's size. A
    // size of 50 gives a tolerance of 0.005, and 100 for the second limit of the simplex method.
    kx_UpdateExtents(model);
    const double size = kx_GetModelSize(model);
    // Must be set before a minimiser is started, since the objective reads everything but the
    // parameters through it. The guard below clears it on every way out, so it does not outlive
    // the local record it points to.
    g_pattern = &run;
    struct Reset {
        ~Reset() { g_pattern = nullptr; }
    } reset;
    int code = 0;
    double best = 0.0;
    // Method 1 is the simplex and 2 the direction set. With another method, or without parameters,
    // nothing is minimised: the code stays 0 and the steps below only compare the pieces as they
    // stand.
    if (n > 0 && method == 1) {
        code = kx_Simplex(PatternConformObjective, &stepArray.a, 0.0001 * size, 2.0 * size, &x.a, &out.evaluations,
                          &best, progress);
    } else if (n > 0 && method == 2) {
        // The direction set starts with the unit matrix, so the first searches go along one
        // parameter at a time.
        kx_Redim(&directions.a, 2, 1, n, 1, n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                kx_SetArray(&directions.a, i, j, i == j ? 1.0 : 0.0);
        code = kx_DirectionSet(PatternConformObjective, &x.a, &directions.a, 0.0001 * size, &out.evaluations, &best,
                               nullptr, progress);
    }
    // The last trial point of a search need not be the best one, so the result in x is written
    // back into the model, also when the search ended with an error or was stopped. Here all
    // parameters are invalidated without testing for a change.
    for (int j = 1; j <= n; ++j) {
        kx_SetObjectReal(run.objects[static_cast<size_t>(j - 1)], run.reals[static_cast<size_t>(j - 1)], x.Get(j));
        kx_InvalidateObjectAndDependencies(run.objects[static_cast<size_t>(j - 1)]);
    }
    for (int i = 0; i < kx_NSupports(run.pieces); ++i) {
        kx_OBJ piece = nullptr;
        kx_GetObjectSup(run.pieces, i, &piece);
        if (piece)
            kx_ForceValidTable(piece);
    }
    SetMismatch m;
    ComparePatternSet(run.pieces, run.patterns, run.align0, run.align1, m, controlPoints);
    out.rmsDistance = m.rmsDistance;
    out.rmsStrain = m.rmsStrain;
    out.maxAbsStrain = m.maxAbsStrain;
    out.dMax = m.dMax;
    // The objective is computed again from this last comparison, with the same formula as in
    // PatternConformObjective, so that it agrees with the other figures shown. The formula must be
    // changed in both places together.
    out.objective = Blend(run.alpha, m.rmsDistance, SqrtOrZero(m.strainWeightSum) * m.rmsStrain);
    return code;
}

// The caller's data of a conforming run's progress callback.
struct ConformContext {
    CVzfDoc *doc = nullptr;
    verbsb::LongKernelRun *run = nullptr;
    unsigned char alwaysShow = 1;
};

int ConformProgress(double a, double b, void *user, int pump, s_SolveControl *record)
{
    auto *c = static_cast<ConformContext *>(user);
    // With alwaysShow set each call updates the display. Otherwise that happens only when b is not
    // greater than a.
    if (c && (c->alwaysShow || !(b > a))) {
        char text[64];
        std::snprintf(text, sizeof text, "Best objective value so far: %g", a);
        c->doc->ShowStatusMessage(QString::fromLatin1(text));
        // The trial values are already in the model, so redrawing shows the shape as it is being
        // fitted. The host then finishes the redraws at once instead of leaving them until the
        // kernel returns.
        c->doc->RefreshAllViews(nullptr, kHintObjectsChanged, nullptr);
        if (LanguageHost *host = LanguageHost::Current()) host->FinishRedraws();
    }
    // The stop mark is set here and not cleared, so a request to stop holds for the rest of the
    // run. It goes back both in the record and as the result.
    if (c && c->run && c->run->Pump(pump != 0)) record->stop = 1;
    return record->stop;
}

// ---- The verbs ------------------------------------------------------------------

// ~SurfDist (108).
void SurfDist(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry != 2)
        return Fail(ctx, QStringLiteral("SurfDist needs exactly 2 surfaces selected; %1 are selected. Nothing was "
                                        "measured.")
                             .arg(ctx.selectionAtEntry));
    CommandInterpreter &interp = verbc::Interp(ctx);
    // nu and nv stay 0 when they are not given, while a typed value must be at least 1. The kernel
    // can thus receive 0 only for an omitted word.
    int sameMesh = 1, nu = 0, nv = 0;
    if (ctx.n > 1) {
        const std::string &w = ctx.Word(1);
        // Parameter numbers count the verb itself as 1, so ctx.Word(1) is reported as parameter 2,
        // and the two that follow as 3 and 4.
        if (!interp.CheckParameter(w == "0" || w == "1", 2, ctx))
            return;
        sameMesh = w == "1" ? 1 : 0;
    }
    if (ctx.n > 2) {
        nu = verbc::IntOf(ctx.Word(2));
        if (!interp.CheckParameter(nu >= 1, 3, ctx))
            return;
    }
    if (ctx.n > 3) {
        nv = verbc::IntOf(ctx.Word(3));
        if (!interp.CheckParameter(nv >= 1, 4, ctx))
            return;
    }
    kx_OBJ a = ctx.doc->GetSelectedObject(0), b = ctx.doc->GetSelectedObject(1);
    ctx.message = QString();
    BBox ba, bb;
    double boxDistance = 0.0;
    kx_ForceValidTable(a);
    kx_ForceValidTable(b);
    // All three calls must succeed, in this order, before the box distance is used. A failure only
    // changes this part of the message, and the surface distance is still measured below.
    if (kx_GetObjectBBox(a, &ba) && kx_GetObjectBBox(b, &bb) && kx_DistanceBetweenBBoxes(&ba, &bb, &boxDistance))
        AddF(ctx, " Bounding-box distance: %f\n", boxDistance);
    else
        ctx.message = QStringLiteral("kx_DistanceBetweenBBoxes failed\n");
    double d = 0.0;
    if (!kx_DistanceBetweenSurfaces(a, b, sameMesh, nu, nv, &d)) {
        Add(ctx, QStringLiteral("kx_DistanceBetweenSurfaces failed\n"));
    } else {
        AddF(ctx, "Surface-surface distance: %f", d);
        // The logarithm is left out for a distance of 0, where it does not exist. A distance of
        // 0.001 prints -3.
        if (d > 0.0)
            AddF(ctx, "\nlog(distance) = %f", std::log10(d));
    }
    Report(ctx);
}

// The file at path, or, when there is none, the one beside it whose name
// differs only in the case of its extension (extensions match without
// regard to case).
QString ExistingPath(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.exists())
        return path;
    // An exact match has already been returned. The name before the last full stop must agree in
    // case too: a request for "Fit.TXT" finds "Fit.txt" but not "fit.txt". If several files differ
    // only in the case of the extension, the first one listed is taken.
    const QString base = fi.completeBaseName(), suffix = fi.suffix();
    const QStringList names = fi.dir().entryList(QDir::Files);
    for (const QString &n : names) {
        const QFileInfo c(n);
        if (c.completeBaseName() == base && c.suffix().compare(suffix, Qt::CaseInsensitive) == 0)
            return fi.dir().filePath(n);
    }
    // The path is returned unchanged when nothing matches, so the open that follows fails in the
    // normal way.
    return path;
}

// The text of a ~Conform result code.
const char *ConformText(int code, bool &withSummary)
{
    // The summary is wanted unless a case clears the mark, which the codes for a run that gave no
    // usable figures do. Each text has one place for a name, to be filled by the caller. A null
    // result means that the code has no text here.
    withSummary = true;
    switch (code) {
    case 0: return "Conformance completed.\n%s";
    case 1: withSummary = false; return "No such object in model.\n%s";
    case 2: withSummary = false; return "Object is in wrong class for clearance.\n%s";
    case 3: withSummary = false; return "A target is a dependent of a parameter.\n%s";
    case 4: withSummary = false; return "A target has the wrong unit dimensions.\n%s";
    case 5: withSummary = false; return "A target failed to evaluate.\n%s";
    case 6: return "Too many iterations for direction set optimization.\n%s";
    case 7: withSummary = false; return "Failure to initialize the RMS distances data array.\n%s";
    case 8: return "Conformance halted by user.\n%s";
    case 10: withSummary = false; return "No successful points in initial simplex.\n%s";
    case 20: withSummary = false; return "Could not start the conformance.\n%s";
    case 21: return "Eval pt in error, algorithm can't find a way out.\n%s";
    case 30: return "The objective function failed.\n%s";
    case 31: return "Method failed to converge.\n%s";
    default: return nullptr;
    }
}

// ~Conform (110).
void Conform(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    // The split follows the quote rule so that a file name may contain blanks. The words after it
    // are the kind (0 unless given), the method (2) and the permission to stop (1).
    const std::vector<std::string> w = verbc::QuoteWords(ctx.line);
    if (w.size() < 2)
        return Fail(ctx, QStringLiteral("Conform needs the name of its control file; nothing was done."));
    const int kind = w.size() > 2 ? verbc::IntOf(w[2]) : kKindSurfaces;
    const int method = w.size() > 3 ? verbc::IntOf(w[3]) : 2;
    int allowStop = w.size() > 4 ? verbc::IntOf(w[4]) : 1;
    if (allowStop != 0 && allowStop != 1)
        allowStop = 1;
    const QString path = verbc::ModelBasedPath(ctx, w[1], QStringLiteral(".TXT"));
    // The control file is read only when it is a regular file: a FIFO named
    // here is refused at once instead of waiting for a writer.
    FILE *control = OpenRegularStream(ExistingPath(path));
    if (!control) {
        ctx.message.Format("Can't open file: %s", verbc::Native(path).c_str());
        verbc::Interp(ctx).ReportMessage(ctx);
        return;
    }
    // The calls for kinds 0 and 1 do not receive this buffer, yet each result text prints it, so
    // it must start as an empty string.
    char name[128];
    std::memset(name, 0, sizeof name);
    verbsb::LongKernelRun run(ctx, allowStop == 1);
    // The kernel reaches the document and the stop handling only through these records. They must
    // therefore live until the kernel call has returned.
    ConformContext context{ctx.doc, &run, 1};
    s_SolveControl progress{ConformProgress, 0, &context};
    QElapsedTimer clock;
    clock.start();
    kx_MODEL model = ctx.model;
    int code = 0, evaluations = 0;
    double objective = 0.0;
    PatternResult pattern;
    bool patternWrite = true;
    switch (kind) {
    case kKindSurfaces:
        code = kx_ConformSurfaces(model, control, &evaluations, &objective, &progress, method);
        break;
    case kKindWireframe:
        code = kx_ConformSurfacesToWF(model, control, &evaluations, &objective, &progress, method);
        break;
    case kKindPatterns: {
        // The control points are collected in memory and put in place after the run. The outcome
        // of that write is kept apart from the result code, so a failed write does not turn a
        // finished fit into a failed one.
        verbc::MemoryOutput cp;
        code = ConformToPatterns(model, control, pattern, &progress, method, name, cp.Stream());
        patternWrite = cp.Commit(verbsb::FixedFile(ctx, QStringLiteral("cp.3da")));
        evaluations = pattern.evaluations;
        objective = pattern.objective;
        break;
    }
    case kKindMeasurements:
        // This call takes the objective before the number of evaluations, the reverse of the calls
        // for kinds 0 and 1.
        code = kx_ConformToMeasurements(model, control, &objective, &evaluations, &progress, method, name);
        break;
    default:
        // ConformText has no text for -1, so an unknown kind is shown as "Error code -1" followed
        // by the summary.
        code = -1; // no conforming of that kind
        break;
    }
    run.KernelDone();
    if (code == 0 || code == 2) {
        ctx.doc->RefreshAllViews(nullptr, kHintObjectsChanged, nullptr);
        ctx.doc->SaveUndoImage();
    }
    std::fclose(control);
    const double seconds = clock.elapsed() / 1000.0;
    run.Finish();
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "%d evaluations; Objective = %6.2e \nfor kind = %d and conformance method = %d \nEvaluation time: "
                  "%6.3f seconds.",
                  evaluations, objective, kind, method, seconds);
    bool withSummary = true;
    const char *text = ConformText(code, withSummary);
    if (text)
        ctx.message.Format(text, name);
    else
        ctx.message.Format("Error code %d\n", code);
    if (withSummary)
        ctx.message += QString::fromLatin1(summary);
    // The strain and distance figures are added only for a completed pattern run. A failed write
    // of the control points is mentioned here too, since they belong to that result.
    if (code == 0 && kind == kKindPatterns) {
        AddF(ctx, "\nMaxAbsStrain = %.3f DMax = %.4f\nRMS strain = %.3f RMS dist = %6.2e", pattern.maxAbsStrain,
             pattern.dMax, pattern.rmsStrain, pattern.rmsDistance);
        if (!patternWrite)
            Add(ctx, QStringLiteral("\nThe control-point file could not be written."));
    }
    // The stop dialog is ended before the report, so it is no longer open when the result is
    // shown.
    run.EndStopDialog();
    Report(ctx);
}

// ~TestFlatten (116): the surface's flattening on a grid of 2nu + 1 by
// 2nv + 1 points (nu and nv 2 unless given: a 5 x 5 grid).
void TestFlatten(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_OBJ s = ctx.selectionAtEntry == 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    if (!s || kx_GetObjectClass(s) != KX_CLASS_SURFACE || kx_GetObjectType(s) == KX_TYPE_TRIMSURF)
        return Fail(ctx, QStringLiteral("TestFlatten needs exactly 1 surface that is not a TrimSurf selected; "
                                        "nothing was done."));
    const int nu = ctx.n > 1 ? verbc::IntOf(ctx.Word(1)) : 2;
    const int nv = ctx.n > 2 ? verbc::IntOf(ctx.Word(2)) : 2;
    // The first bad word is the one named: parameter 2 for nu, else 3 for nv. The condition is
    // already known to be false, so CheckParameter is called only to report it.
    if (nu < 1 || nv < 1) {
        verbc::Interp(ctx).CheckParameter(false, nu < 1 ? 2 : 3, ctx);
        return;
    }
    BusyScope busy(ctx.doc->Host());
    KArray xy, phi;
    // xy has a third index, 0 for X and 1 for Y, while phi has only the two grid indices. Both run
    // from 0 to 2nu and 0 to 2nv.
    if (!kx_FlattenSurfX(s, nu, nv, 0, &xy.a, &phi.a)) {
        ctx.message = QStringLiteral("The surface could not be flattened.");
        return Report(ctx);
    }
    verbc::MemoryOutput txt, pat;
    FILE *t = txt.Stream(), *p = pat.Stream();
    if (t && p) {
        std::fprintf(t, "%s", verbsb::TypeNameBytes(s).constData());
        // The heading gives intervals and not points: the defaults print 4 x 4 above blocks of 5
        // rows with 5 values.
        std::fprintf(t, " %d x %d\n", 2 * nu, 2 * nv);
        const char *heads[3] = {"X:\n", "Y:\n", "phi:\n"};
        for (int block = 0; block < 3; ++block) {
            std::fputs(heads[block], t);
            for (int i = 0; i <= 2 * nu; ++i) {
                std::fprintf(t, "%3d ", i);
                for (int j = 0; j <= 2 * nv; ++j) {
                    double v = 0.0;
                    // For the first two blocks the block number is also the third index of xy. The
                    // third block comes from the separate phi array.
                    if (block < 2)
                        kx_GetArray(&xy.a, i, j, block, &v);
                    else
                        kx_GetArray(&phi.a, i, j, &v);
                    std::fprintf(t, " %8.4f", v);
                }
                std::fputc('\n', t);
            }
        }
        // The second file holds one line of points along i for each j, 5 lines for the default
        // grid. The first column is 0 where a line begins and 11 on its other points. The
        // flattened shape lies in a plane, so the third coordinate is 0.
        for (int j = 0; j <= 2 * nv; ++j)
            for (int i = 0; i <= 2 * nu; ++i) {
                double x = 0.0, y = 0.0;
                kx_GetArray(&xy.a, i, j, 0, &x);
                kx_GetArray(&xy.a, i, j, 1, &y);
                std::fprintf(p, "%2d %8.3f %8.3f %8.3f\n", i == 0 ? 0 : 11, x, y, 0.0);
            }
    }
    // The second file is put in place only if the first one was. One message covers both files,
    // and it reports success only when both writes succeeded.
    const bool ok = txt.Commit(verbsb::FixedFile(ctx, QStringLiteral("%flat.txt"))) &&
                    pat.Commit(verbsb::FixedFile(ctx, QStringLiteral("%flat.pat")));
    busy.restore();
    ctx.message = ok ? QStringLiteral("Files saved:\n %flat.txt\n%flat.pat")
                     : QStringLiteral("The files %flat.txt and %flat.pat could not be written.");
    Report(ctx);
}

// ~WFConformFile (133).
void WFConformFile(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const std::vector<std::string> w = verbc::QuoteWords(ctx.line);
    if (w.size() < 2) {
        ctx.message = QStringLiteral("Filename is required.");
        return Report(ctx);
    }
    const int count = ctx.doc->GetCurrentSelectionSetSize();
    kx_OBJ target = count > 0 ? ctx.doc->GetSelectedObject(0) : nullptr;
    kx_OBJ points = count > 1 ? ctx.doc->GetSelectedObject(1) : nullptr;
    const int targetClass = target ? kx_GetObjectClass(target) : -1;
    const int pointsType = points ? kx_GetObjectType(points) : -1;
    // At least three objects are needed, in this order: the target, the wireframe or list, then
    // the control points. The -1 given to a missing object matches none of the accepted classes or
    // types.
    if (count <= 2 || (targetClass != KX_CLASS_SURFACE && targetClass != KX_CLASS_TRIMESH) ||
        (pointsType != KX_TYPE_WIREFRAME && pointsType != KX_TYPE_OBJECTLIST)) {
        ctx.message = QStringLiteral("Must have 1 surface, 1 Wireframe or ObjectList,\nand 1 or more control points "
                                     "selected.");
        return Report(ctx);
    }
    BusyScope busy(ctx.doc->Host());
    const QString path = verbc::ModelBasedPath(ctx, w[1], QStringLiteral(".TXT"));
    const double scale = w.size() > 2 ? verbc::RealOf(w[2]) : 1.0;
    verbc::MemoryOutput out;
    FILE *f = out.Stream();
    if (f) {
        char stamp[32] = {0};
        kx_DateTime(22, stamp);
        char title[264] = {0};
        kx_GetModelTitle(ctx.model, title);
        std::fprintf(f, "WFConform control file  %s\n", stamp);
        std::fprintf(f, "Model file: %s\n\n", title);
        // The control points start at index 2, behind the target and the wireframe. An object that
        // is not a point or cannot be evaluated is passed over without a message, and so is a
        // point for which no normal is found.
        for (int k = 2; k < count; ++k) {
            kx_OBJ p = ctx.doc->GetSelectedObject(k);
            double at[3];
            if (!p || kx_GetObjectClass(p) != KX_CLASS_POINT || !kx_EvalPoint(p, at))
                continue;
            double normal[3] = {0, 0, 0};
            bool found = false;
            if (targetClass == KX_CLASS_SURFACE) {
                double d = 0.0, uv[2] = {0, 0}, foot[3], q[3];
                // The nearest place on the surface comes first, because the normal is taken at its
                // uv parameters. Both surface calls answer 0 for success, whereas the normal of a
                // triangle mesh below answers nonzero.
                found = kx_ClearancePointSurface(p, at, target, &d, uv, foot) == 0 &&
                        kx_SurfaceNormal(target, uv, q, normal) == 0;
            } else {
                double d = 0.0, foot[3];
                TMLocn loc{};
                if (kx_ClearancePointTriMesh(p, at, target, &d, &loc, foot) == 0) {
                    // The location found is converted with the mesh's degree before the normal is
                    // asked for, so the two steps must stay in this order.
                    kx_UnSubdivideLocn(kx_GetTriMeshDegree(target), &loc);
                    found = kx_TriMeshUnitNormal(target, &loc, normal) != 0;
                }
            }
            if (found)
                std::fprintf(f, "%s -3 %7.3f %7.3f %7.3f\n", kx_GetObjectName(p), normal[0] * scale,
                             normal[1] * scale, normal[2] * scale);
        }
        // The leading line break leaves an empty line after the control points, which separates
        // them from the line that names the target and the wireframe.
        std::fprintf(f, "\n%s %s 1\n", kx_GetObjectName(target), kx_GetObjectName(points));
    }
    const bool ok = out.Commit(path);
    busy.restore();
    if (ok)
        ctx.message = QStringLiteral("File saved: ") + path;
    else
        ctx.message = QStringLiteral("File could not be written: ") + path;
    Report(ctx);
}

// ~ComparePatternPiece (200).
void ComparePatternPieceVerb(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_OBJ mesh = ctx.selectionAtEntry == 2 ? ctx.doc->GetSelectedObject(0) : nullptr;
    kx_OBJ list = ctx.selectionAtEntry == 2 ? ctx.doc->GetSelectedObject(1) : nullptr;
    if (!mesh || !list || kx_GetObjectClass(mesh) != KX_CLASS_TRIMESH || kx_GetObjectType(list) != KX_TYPE_OBJECTLIST) {
        Add(ctx, QStringLiteral("\nOne Trimesh and one ObjectList must be selected (in that order)."));
        Fail(ctx, QStringLiteral("One Trimesh and one ObjectList must be selected (in that order)."));
        return Report(ctx);
    }
    // The comparison would also refuse such a mesh, but only with code 1. Testing it here gives
    // the user a sentence instead of a number.
    if (!kx_ForceValidTable(mesh)) {
        Add(ctx, QStringLiteral("\nTrimesh can't be evaluated."));
        Fail(ctx, QStringLiteral("Trimesh can't be evaluated."));
        return Report(ctx);
    }
    // Missing words give alignment 0, 100 samples and alpha 0, the same values that the pattern
    // run of ~Conform uses when its control file leaves the alignments and alpha out.
    const int align[2] = {ctx.n > 2 ? verbc::IntOf(ctx.Word(2)) : 0, ctx.n > 3 ? verbc::IntOf(ctx.Word(3)) : 0};
    const int samples = ctx.n > 4 ? verbc::IntOf(ctx.Word(4)) : 100;
    const double alpha = ctx.n > 5 ? verbc::RealOf(ctx.Word(5)) : 0.0;
    Mismatch m;
    const int code = ComparePatternPiece(mesh, list, nullptr, align, samples, m, nullptr);
    if (code > 0) {
        AddF(ctx, "\nError = %d", code);
    } else {
        // The same formula as in the pattern run, applied to one piece, so the figure can be set
        // beside the objective of a ~Conform run with a single piece.
        const double objective = Blend(alpha, m.rmsDistance, SqrtOrZero(m.strainWeight) * m.rmsStrain);
        AddF(ctx, "\n objective = %.3f\n RMS dist = %.3f  MaxAbsStrain = %.3f\n DMax = %.4f      RMS strain = %.3f",
             objective, m.rmsDistance, m.maxAbsStrain, m.dMax, m.rmsStrain);
    }
    Report(ctx);
}

// ~ComparePattern (201).
void ComparePatternVerb(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry != 2) {
        Add(ctx, QStringLiteral("\nTwo ObjectLists must be selected -- one of\nTrimesh-class objects, one of "
                                "ObjectLists (in that order)."));
        Fail(ctx, QStringLiteral("Two ObjectLists must be selected -- one of Trimesh-class objects, one of "
                                 "ObjectLists (in that order)."));
        return Report(ctx);
    }
    kx_OBJ pieces = ctx.doc->GetSelectedObject(0), patterns = ctx.doc->GetSelectedObject(1);
    const int M = kx_NSupports(pieces);
    // ctx.n counts the verb too, hence the + 1: two pieces need 6 parameters, so n must be at
    // least 7. M is the length of the first list, and a second list of another length is refused
    // later by ComparePatternSet with code 6.
    if (ctx.n < 3 * M + 1) {
        Add(ctx, QStringLiteral("3 * M parameters are required,\n where M = size of either ObjectList."));
        Fail(ctx,
             QStringLiteral("3 * M parameters are required, where M = size of either ObjectList (%1 here); "
                            "%2 were given.")
                 .arg(M)
                 .arg(ctx.n - 1));
        return Report(ctx);
    }
    std::vector<int> align0, align1;
    for (int i = 1; i <= M; ++i) {
        // Piece i owns words 3i - 2 to 3i, and the last two of them are its alignments. For piece
        // 2 these are words 5 and 6.
        align0.push_back(verbc::IntOf(ctx.Word(3 * i - 1)));
        align1.push_back(verbc::IntOf(ctx.Word(3 * i)));
    }
    // Alpha follows the last triple. With two pieces it is word 7 and is read only when n is at
    // least 8.
    const double alpha = ctx.n > 3 * M + 1 ? verbc::RealOf(ctx.Word(3 * M + 1)) : 0.0;
    verbc::MemoryOutput cp;
    SetMismatch m;
    const int code = ComparePatternSet(pieces, patterns, align0, align1, m, cp.Stream());
    // The points are written whether or not the comparison succeeded. After an error the file
    // holds those of the pieces before the failed one, and the message shows only the code.
    const bool written = cp.Commit(verbsb::FixedFile(ctx, QStringLiteral("cp.3da")));
    if (code > 0) {
        AddF(ctx, "\nError = %d", code);
    } else {
        const double objective = Blend(alpha, m.rmsDistance, SqrtOrZero(m.strainWeightSum) * m.rmsStrain);
        AddF(ctx, "\nObjective = %.3f\n RMS dist = %.3f  MaxAbsStrain = %.3f\n DMax = %.4f      RMS strain = %.3f",
             objective, m.rmsDistance, m.maxAbsStrain, m.dMax, m.rmsStrain);
        if (!written)
            Add(ctx, QStringLiteral("\nThe control-point file could not be written."));
    }
    Report(ctx);
}

// A handler can be reached only through its row, so a new verb needs its number in ConformVerb and
// a row here.
const VerbHandlerRow kRows[] = {
    {kVerbSurfDist, SurfDist},
    {kVerbConform, Conform},
    {kVerbTestFlatten, TestFlatten},
    {kVerbWFConformFile, WFConformFile},
    {kVerbComparePatternPiece, ComparePatternPieceVerb},
    {kVerbComparePattern, ComparePatternVerb},
};

} // namespace

std::span<const VerbHandlerRow> ConformingVerbs()
{
    // The rows have static storage, so the span returned stays valid after this call.
    return kRows;
}
