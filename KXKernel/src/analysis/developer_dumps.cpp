// Developer tools: the dump of a triangle-mesh record. The files are
// named by the caller; every write is checked and numbers are written in
// the C locale.
#include "kxkernel/analysis.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/mesh.h"
#include "kxkernel/minimise.h"
#include "kxkernel/model.h"
#include "kxkernel/model_file.h"
#include "kxkernel/strutil.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/report_writer.h"
#include "base/regular_file.h"

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE *)>;

} // namespace

extern "C" {

// The record's counters, not the array bounds, decide how many rows the triangle and link sections
// print, and an element the array does not hold is printed as 0, so a damaged or half-filled
// record can still be dumped. A null record or stream ends the call with nothing written; a null
// title or name prints as nothing.
void kx_DumpTriMeshData(const char *title, const char *name, const TriMeshData *m, FILE *file) {
    if (!m || !file) return;
    // Elements of the record's arrays, 0 outside what the array holds.
    auto rows = [](const s_Array *a) { return a->nDim >= 1 && a->data ? a->upper[0] : 0; };
    // The index is taken in the array's own bounds: with a lower bound of 1, i = 3 reads data[2].
    // The calls below start at i = 1, so the upper bound of 0 that rows gives for an array without
    // data turns every index away.
    auto I1 = [&](const s_Array *a, int i) {
        return i >= a->lower[0] && i <= rows(a) ? static_cast<const int32_t *>(a->data)[i - a->lower[0]] : 0;
    };
    // Storage is row by row with the second index running fastest. With bounds 1 to n and 0 to 2
    // the row length is 3, so element (2, 1) is data[(2 - 1) * 3 + 1], the fifth value.
    auto I2 = [&](const s_Array *a, int i, int j) {
        if (a->nDim != 2 || !a->data || i < a->lower[0] || i > a->upper[0] || j < a->lower[1] || j > a->upper[1])
            return 0;
        const long e1 = a->upper[1] - a->lower[1] + 1;
        return static_cast<const int32_t *>(a->data)[(i - a->lower[0]) * e1 + (j - a->lower[1])];
    };
    // Makes the same bounds test as I2 for reals, so that kx::A2 is reached with both indices
    // inside the array.
    auto D2 = [&](const s_Array *a, int i, int j) {
        if (a->nDim != 2 || !a->data || i < a->lower[0] || i > a->upper[0] || j < a->lower[1] || j > a->upper[1])
            return 0.0;
        return kx::A2(a, i, j);
    };
    char date[64];
    kx_DateTime(22, date);
    kxi::ReportWriter w(file);
    w.text(title ? title : "").endLine();
    w.text("s_TriMeshData of ").text(name ? name : "").text(" -- ").text(date).endLine().endLine();
    w.text("nnodes: ").integer(m->nnodes).text("  nlinks: ").integer(m->nlinks).text("  nbdry: ").integer(m->nbdry);
    w.text("  ntris: ").integer(m->ntris).text("  nloops: ").integer(m->nloops).endLine();
    w.text("size: ").fixed(m->size, 3).endLine();
    w.text("--------------------------------------------------------------------").endLine();
    // Nodes are cut to what the coordinate array holds instead of being padded with zeros: nnodes
    // = 10 with rows up to 8 prints "1 to 8" and eight rows.
    const int nn = rows(&m->xyz) < m->nnodes ? rows(&m->xyz) : m->nnodes;
    w.text("xyz(1 to ").integer(nn).text(", 0 to 2)").endLine().text("inode     x        y        z").endLine();
    for (int i = 1; i <= nn; ++i) {
        w.integer(i, 4);
        for (int c = 0; c <= 2; ++c) w.text(" ").fixed(D2(&m->xyz, i, c), 3, 8);
        w.endLine();
    }
    // This one count drives the tri, nabors, assy and normals sections, so row i stands for the
    // same index in each of them and the sections can be read side by side.
    const int nt = m->ntris;
    w.text("tri(1 to ").integer(nt).text(", 0 to 2), tri_sides(1 to ").integer(nt).text(", 0 to 2), orient(1 to ");
    w.integer(nt).text(")").endLine().text("jtri   node0 node1 node2   side0 side1 side2  orient").endLine();
    for (int i = 1; i <= nt; ++i) {
        w.integer(i, 4);
        for (int c = 0; c <= 2; ++c) w.text(" ").integer(I2(&m->tri, i, c), 5);
        w.text("  ");
        for (int c = 0; c <= 2; ++c) w.text(" ").integer(I2(&m->tri_sides, i, c), 5);
        w.text("   ").integer(I1(&m->orient, i), 5).endLine();
    }
    w.text("nabors(1 to ").integer(nt).text(", 0 to 2)").endLine().text("jtri   side0 side1 side2").endLine();
    for (int i = 1; i <= nt; ++i) {
        w.integer(i, 4);
        for (int c = 0; c <= 2; ++c) w.text(" ").integer(I2(&m->nabors, i, c), 5);
        w.endLine();
    }
    w.text("assy(1 to ").integer(nt).text(", 0 to 2)").endLine().text("   i    jtri nabor code").endLine();
    for (int i = 1; i <= nt; ++i) {
        w.integer(i, 4);
        for (int c = 0; c <= 2; ++c) w.text(" ").integer(I2(&m->assy, i, c), 5);
        w.endLine();
    }
    w.text("links(1 to ").integer(m->nlinks).text(", 0 to 1)").endLine().text("ilink  node0 node1  length").endLine();
    for (int i = 1; i <= m->nlinks; ++i) {
        // kx::A1 is called directly here, without the checks of the readers above, so the index is
        // tested first; a link past the end of link_lengths shows a length of 0.
        const double len = i <= rows(&m->link_lengths) ? kx::A1(&m->link_lengths, i) : 0.0;
        w.integer(i, 4).text(" ").integer(I2(&m->links, i, 0), 5).text(" ").integer(I2(&m->links, i, 1), 5);
        w.text(" ").fixed(len, 3, 8).endLine();
    }
    w.text("boundary(1 to ").integer(m->nbdry).text(")").endLine().text("  i   node").endLine();
    for (int i = 1; i <= m->nbdry; ++i) w.integer(i, 4).text(" ").integer(I1(&m->boundary, i), 4).endLine();
    w.text("normals(1 to ").integer(nt).text(", 0 to 2, 0 to 2)").endLine();
    const s_Array *N = &m->normals;
    // Tested once for the whole section: without three dimensions and data, each component prints
    // as 0. Inside the loop just the triangle index is checked, so the other two dimensions of the
    // array must cover 0 to 2.
    const bool normals = N->nDim == 3 && N->data;
    for (int i = 1; i <= nt; ++i) {
        w.integer(i, 4);
        for (int k = 0; k <= 2; ++k) {
            w.text(" (");
            for (int c = 0; c <= 2; ++c) {
                const bool in = normals && i >= N->lower[0] && i <= N->upper[0];
                // The separator follows the number: a space after components 0 and 1, the closing
                // bracket after component 2.
                w.fixed(in ? kx::A3(N, i, k, c) : 0.0, 3, 6).text(c < 2 ? " " : ")");
            }
        }
        w.endLine();
    }
    // Prints a list whose entries point to integer lists. The entries are stored from 0 but
    // labelled from 1, to match the numbering of the sections above, and a null entry leaves a
    // line with just its label.
    auto lists = [&](const SDAP &l, const char *head, const char *columns, bool pairs) {
        w.text(head).text("(1 to ").integer(l.count).text(", 1 to ...)").endLine();
        if (columns) w.text(columns).endLine();
        for (int i = 0; i < l.count; ++i) {
            const SDAI *e = static_cast<const SDAI *>(l.data[i]);
            w.integer(i + 1, 4).text(":");
            // With pairs set, two values are taken at a time and a missing partner is printed as
            // 0: the values 4, 1, 7 come out as "4,1" and "7,0".
            for (int k = 0; e && k < e->count; k += pairs ? 2 : 1) {
                w.text(" ").integer(e->data[k], 4);
                if (pairs) w.text(",").integer(k + 1 < e->count ? e->data[k + 1] : 0);
            }
            w.endLine();
        }
    };
    lists(m->node_tris, "node_tris", "node  (triangle, side)", true);
    lists(m->node_links, "node_links", "node  (link)", false);
    lists(m->breaks, "breaks", nullptr, false);
    w.flush();
}

} // extern "C"
