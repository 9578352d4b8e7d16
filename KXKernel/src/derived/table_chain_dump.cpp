// Developer tools: the dump of an object's table chain. Each node is
// written with its lines and their point records; a contour line's record
// holds the point, its (u, v), the Hermite parameter and the unit tangent,
// any other node's record the point alone. Numbers are written in the C
// locale.
#include "kxkernel/contours.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"

#include <cstdio>

#include "base/report_writer.h"

namespace {

// The lines of a node: a node of one column is one line down its rows,
// any other holds one line a row.
struct NodeLines {
    int lines = 0;
    int perLine = 0;
};

NodeLines linesOf(const TableChain *n)
{
    if (!n->points || n->columns <= 0 || n->rows <= 0)
        return {};
    if (n->columns == 1)
        return {1, n->rows};
    return {n->rows, n->columns};
}

// A contour node keeps its line's records in its extra block after a header
// (index, cut, surface, line).
bool isContourNode(const TableChain *n)
{
    const long points = long(n->columns) * n->rows;
    return n->extra && points > 0 && n->extras == KX_CONTOUR_HEADER + KX_CONTOUR_STRIDE * points;
}

} // namespace

extern "C" {

void kx_DumpTableChain(const TableChain *chain, FILE *file)
{
    if (!file)
        return;
    kxi::ReportWriter w(file);
    int number = 0;
    for (const TableChain *n = chain; n; n = n->next, ++number) {
        const NodeLines nl = linesOf(n);
        const bool contour = isContourNode(n);
        const int index = contour ? int(n->extra[0]) : 0;
        char surf[512] = "NULL";
        if (n->surface)
            kx_GetObjectFullName(n->surface, surf);
        w.text("node ").integer(number).text(": ").integer(nl.lines).text(" lines, ");
        w.integer(nl.lines * nl.perLine).text(" points  index ").integer(index).text(" surf= ").text(surf).endLine();
        const int stride = contour ? KX_CONTOUR_STRIDE : 3;
        const double *records = contour ? n->extra + KX_CONTOUR_HEADER : n->points;
        for (int l = 0; l < nl.lines; ++l) {
            const int j1 = l * nl.perLine + 1, j9 = (l + 1) * nl.perLine;
            w.text("line ").integer(l).text(": j1 = ").integer(j1).text(" j9 = ").integer(j9);
            w.text("  color = ").integer(n->color - 1).endLine();
            w.text(" j     X       Y       Z       u       v");
            w.text("       t      Xt      Yt      Zt").endLine();
            for (int j = j1; j <= j9; ++j) {
                w.integer(j, 3).text(" ");
                const double *r = records + long(stride) * (j - 1);
                for (int k = 0; k < stride; ++k)
                    w.fixed(r[k], 3, 7).text(" ");
                w.endLine();
            }
        }
    }
    w.flush();
}

} // extern "C"
