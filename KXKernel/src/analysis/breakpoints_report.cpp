// The breakpoints report of a graph, curve or snake: each break's parameter
// and degree with the value and the one-sided derivatives there.
#include "kxkernel/analysis.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/strutil.h"

#include <cstdio>

#include "base/replacing_file.h"
#include "analysis/report_writer.h"

namespace {

// Writes the columns common to the three tables and leaves the line open, so the caller must add
// the values and end it.
void breakRow(kxi::ReportWriter &w, int i, const s_Break *b) {
    w.text("  ").integer(i, 2).text("  ").fixed(b->t, 4, 7).text(" ").integer(b->order).text("   ");
}

} // namespace

extern "C" {

int kx_PrintBreakpoints(kx_OBJ obj, const char *path) {
    if (!obj) return 0;
    const int cls = kx_GetObjectClass(obj);
    // An object of another class is answered with its class number, before the output file is
    // opened.
    if (cls != KX_CLASS_GRAPH && cls != KX_CLASS_CURVE) return cls;
    kxb::ReplacingFile out(path ? path : "");
    FILE *f = out.open();
    if (!f) return -1;
    char name[128], date[64];
    kx_GetObjectFullName(obj, name);
    kx_DateTime(22, date);
    kxi::ReportWriter w(f);
    w.text("Breakpoints of ").text(name).text("   ").text(date).endLine().endLine();
    if (cls == KX_CLASS_GRAPH) {
        w.text("index   t   degree     h          h'-        h'+").endLine().endLine();
        const int n = kx_NumGraphBreaks(obj, -1);
        for (int i = 1; i <= n; ++i) {
            const s_Break *b = kx_GetGraphBreak(obj, -1, i);
            // Breaks are numbered from 1. A missing one ends the table early, but the rows already
            // written stay and the report is still completed.
            if (!b) break;
            breakRow(w, i, b);
            // A graph is a scalar function, so only component 0 of the value and of each one-sided
            // derivative is printed.
            w.text(" ").fixed(b->value[0], 6, 10).text(" ").fixed(b->left[0], 6, 10);
            w.text(" ").fixed(b->right[0], 6, 10).endLine();
        }
    } else {
        w.text("index   t   degree   X       Y       Z       X'-     Y'-     Z'-     X'+     Y'+     Z'+").endLine();
        w.endLine();
        const int n = kx_NumCurveBreaks(obj, -1);
        for (int i = 1; i <= n; ++i) {
            const s_Break *b = kx_GetCurveBreak(obj, -1, i);
            if (!b) break;
            breakRow(w, i, b);
            // The order value, left, right must match the heading: nine numbers, X Y Z, then the
            // derivatives before the break, then those after it.
            for (const double *v : {b->value, b->left, b->right})
                for (int k = 0; k < 3; ++k) w.text(" ").fixed(v[k], 3, 7);
            w.endLine();
        }
        // A curve of subclass 'n' gets a second table for its path in u and v, with its own break
        // count, which need not equal the number of rows above.
        if (kx_GetObjectSubClass(obj) == 'n') {
            w.endLine().text("index   t   degree   u       v       u'-     v'-     u'+     v'+").endLine().endLine();
            const int ns = kx_NumSnakeBreaks(obj, -1);
            for (int i = 1; i <= ns; ++i) {
                const s_Break *b = kx_GetSnakeBreak(obj, -1, i);
                if (!b) break;
                breakRow(w, i, b);
                // Here a break carries two components, so each row has six numbers, printed with
                // four decimals instead of the three used for X, Y and Z.
                for (const double *v : {b->value, b->left, b->right})
                    for (int k = 0; k < 2; ++k) w.text(" ").fixed(v[k], 4, 7);
                w.endLine();
            }
        }
    }
    // The flush comes first so that a failed write is known before the commit. If it fails, commit
    // is not called and the result is -1.
    const bool ok = w.flush();
    return ok && out.commit() ? 0 : -1;
}

} // extern "C"
