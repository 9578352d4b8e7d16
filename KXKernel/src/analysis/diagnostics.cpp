// Developer tools: small test drivers of kernel routines and text dumps of
// kernel records, written to streams the caller opened.
#include "kxkernel/analysis.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/solvers.h"
#include "kxkernel/strutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/replacing_file.h"
#include "analysis/report_writer.h"

namespace {

// One line of an open stream without its line end; false at the end.
bool readLine(FILE *in, std::string &line) {
    // The result and the text are separate signals: a blank line gives true with an empty string,
    // the end of the stream gives false. A last line without a line end is still returned as a
    // line, because one character is enough to set the flag.
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(char(c));
    }
    // Lines ended by a carriage return and line feed read the same as plain ones. A blank line of
    // that kind becomes empty too, which the caller below relies on to find the end of its list.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

} // namespace

extern "C" {

int kx_TestCubicSolution(const double *coefficients, double *roots) { return kx_SolveCubic(coefficients, roots); }

// The stream holds the strings to append, one a line, then an empty line, then an index line and a
// line of text. The lines "a", "b", "", "1", "c" append a and b and then insert "c" at index 1.
// Strings already appended stay in the list when a later step returns 0.
int kx_TestInsertAtSDAS(FILE *in, SDAS *list) {
    if (!in || !list) return 0;
    std::string line;
    while (readLine(in, line) && !line.empty()) kx_AppendToSDAS(list, line.c_str());
    std::string indexLine, text;
    // If the stream ended without an empty line, the loop above has used it up and this read
    // fails.
    if (!readLine(in, indexLine)) return 0;
    // The result is not needed: at the end of the stream the text is empty and an empty string is
    // inserted.
    readLine(in, text);
    // atoi gives 0 for a line that does not start with a number, so such a line means index 0.
    const int index = std::atoi(indexLine.c_str());
    // An index equal to the count is accepted. The count includes whatever the list held before
    // the call.
    if (index < 0 || index > list->count) return 0;
    kx_InsertAtSDAS(list, index, text.c_str());
    return 1;
}

// Returns 1 once the table is written and flushed. The heading goes out before the curve is
// evaluated, so a result of 0 can leave a partial dump in the stream.
int kx_PrintCurveTable(kx_OBJ curve, FILE *file) {
    if (!curve || !file || kx_GetObjectClass(curve) != KX_CLASS_CURVE || !kx_ForceValidTable(curve)) return 0;
    int n = 0;
    if (!kx_CurvDivn(curve, 1, &n) || n < 1) return 0;
    char name[128], date[64];
    kx_GetObjectFullName(curve, name);
    kx_DateTime(22, date);
    kxi::ReportWriter w(file);
    w.text("Table dump for ").text(name).text("  ").text(date).endLine();
    // One row is added beyond each end of the range 0 to 1, besides the n + 1 division points. For
    // n = 4 there are 7 rows, with t running from -0.25 to 1.25 in steps of 0.25.
    const int rows = n + 3;
    std::vector<double> ts(size_t(rows), 0.0);
    for (int i = -1; i <= n + 1; ++i) ts[size_t(i + 1)] = double(i) / n;
    // Curves of this subclass get an extra table in the parameters of their host, four values a
    // row (u, v and their derivatives), before the table in space that every curve gets.
    if (kx_GetObjectSubClass(curve) == 'n') {
        std::vector<double> uv(size_t(rows) * 4);
        kx_OBJ host = nullptr;
        if (!kx_EvalSnake(curve, ts.data(), rows, 0, 1, &host, uv.data())) return 0;
        w.endLine().text("  i    t        u        v        u'       v'").endLine();
        for (int r = 0; r < rows; ++r) {
            // The printed index is the row less 1, so that index 0 falls on t = 0 and index n on t
            // = 1.
            w.integer(r - 1, 3).text(" ").fixed(ts[r], 3, 6);
            w.fixed(uv[4 * r], 5, 8).text(" ").fixed(uv[4 * r + 1], 5, 8).text(" ");
            w.fixed(uv[4 * r + 2], 5, 8).text(" ").fixed(uv[4 * r + 3], 5, 8).text(" ").endLine();
        }
    }
    // Six values a row: the position and then the first derivative, as asked for by the order 1 in
    // the call below.
    std::vector<double> p(size_t(rows) * 6);
    if (!kx_EvalCurve(curve, ts.data(), rows, 0, 1, p.data())) return 0;
    w.endLine().text("  i    t        X        Y        Z        X'       Y'       Z'").endLine();
    for (int r = 0; r < rows; ++r) {
        w.integer(r - 1, 3).text(" ").fixed(ts[r], 3, 6);
        for (int c = 0; c < 6; ++c) w.fixed(p[6 * r + c], 3, 8).text(" ");
        w.endLine();
    }
    return w.flush() ? 1 : 0;
}

} // extern "C"

extern "C" {

// The result is 0 for a null surface or a completed file, the object's class when it is not a
// surface, KX_CLASS_SURFACE when its table cannot be made valid, and -1 when the file cannot be
// opened, written or committed.
int kx_PrintBreaklines(kx_OBJ surface, const char *path) {
    if (!surface || kx_GetObjectClass(surface) != KX_CLASS_SURFACE) return surface ? kx_GetObjectClass(surface) : 0;
    if (!kx_ForceValidTable(surface)) return KX_CLASS_SURFACE;
    kxb::ReplacingFile out(path ? path : "");
    FILE *f = out.open();
    if (!f) return -1;
    char name[128], date[64];
    kx_GetObjectFullName(surface, name);
    kx_DateTime(22, date);
    kxi::ReportWriter w(f);
    w.text("Breaklines of ").text(name).text("   ").text(date).endLine().endLine();
    for (int dir = 1; dir <= 2; ++dir) {
        w.text(dir == 1 ? "u" : "v").text("=const").endLine();
        const int n = kx_NumSurfBreaks(surface, dir, -1);
        // Breaklines are numbered from 1 in each direction; a null one ends that direction's list
        // early.
        for (int i = 1; i <= n; ++i) {
            const s_BreakLine *b = kx_GetSurfBreak(surface, dir, -1, i);
            if (!b) break;
            w.integer(i, 2).text(". ").fixed(b->t, 6, 10).text("  ").integer(b->order).endLine();
        }
    }
    // The order matters: commit is not reached when the flush fails, so an incomplete report is
    // not put in place.
    return w.flush() && out.commit() ? 0 : -1;
}

int kx_PrintSurfHermiteTable(kx_OBJ surface, FILE *file) {
    if (!surface || !file || kx_GetObjectClass(surface) != KX_CLASS_SURFACE || !kx_ForceValidTable(surface))
        return 0;
    // Fetched after the guard above has forced the table valid, so that the lists and the table
    // belong to the same state of the surface.
    const s_Array *U = kx_GetSurfaceUList(surface), *V = kx_GetSurfaceVList(surface),
                  *T = kx_GetSurfaceHermiteTable(surface);
    if (!U || !V || !T || T->nDim != 4) return 0;
    char name[128], date[64];
    kx_GetObjectFullName(surface, name);
    kx_DateTime(22, date);
    kxi::ReportWriter w(file);
    w.text("Table dump for ").text(name).text("  ").text(date).endLine();
    static const char *const labels[4] = {"  X:", " Xu:", " Xv:", "Xuv:"};
    // The bounds of the two parameter lists also index the first two dimensions of the table, so
    // the three arrays must share their numbering.
    for (int i = U->lower[0]; i <= U->upper[0]; ++i)
        for (int j = V->lower[0]; j <= V->upper[0]; ++j) {
            w.endLine().text("i: ").integer(i).text("  u: ").fixed(kx::A1(U, i), 5, 8).text("  j: ").integer(j);
            w.text("  v: ").fixed(kx::A1(V, j), 5, 10).endLine();
            // The third index picks the quantity in the order of the labels: position, u
            // derivative, v derivative, mixed derivative. The fourth index is the coordinate,
            // counted from 1.
            for (int k = 0; k < 4; ++k) {
                w.text(labels[k]);
                for (int c = 1; c <= 3; ++c) w.text(" ").fixed(kx::A4(T, i, j, k, c), 5, 10);
                w.endLine();
            }
        }
    return w.flush() ? 1 : 0;
}

} // extern "C"
