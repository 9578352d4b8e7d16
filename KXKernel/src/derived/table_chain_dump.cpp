// Developer tools: the dump of an object's table chain. Each node is
// written with its lines and their point records (every column of a point:
// a contour point holds the point, its (u, v), the Hermite parameter and
// the tangent). Numbers are written in the C locale.
#include "kxkernel/contours.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"

#include <cstdio>

#include "base/report_writer.h"

extern "C" {

void kx_DumpTableChain(const TableChain *chain, FILE *file)
{
    if (!file)
        return;
    kxi::ReportWriter w(file);
    int number = 0;
    for (const TableChain *n = chain; n; n = n->next, ++number) {
        char surf[512] = "NULL";
        if (n->reference)
            kx_GetObjectFullName(n->reference, surf);
        w.text("node ").integer(number).text(": ").integer(n->lines).text(" lines, ");
        w.integer(n->rows).text(" points  index ").integer(n->level).text(" surf= ").text(surf).endLine();
        for (int l = 0; l < n->lines; ++l) {
            int count = 0;
            const int first = kx_TableChainLineRows(n, l, &count);
            const int j1 = first + 1, j9 = first + count;
            w.text("line ").integer(l).text(": j1 = ").integer(j1).text(" j9 = ").integer(j9);
            w.text("  color = ").integer(n->line[l].color - 1).endLine();
            w.text(" j     X       Y       Z       u       v");
            w.text("       t      Xt      Yt      Zt").endLine();
            for (int j = j1; first >= 0 && n->points && j <= j9; ++j) {
                w.integer(j, 3).text(" ");
                const double *r = n->points + long(n->columns) * (j - 1);
                for (int k = 0; k < n->columns; ++k)
                    w.fixed(r[k], 3, 7).text(" ");
                w.endLine();
            }
        }
    }
    w.flush();
}

} // extern "C"
