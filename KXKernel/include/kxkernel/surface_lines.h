/* The lines a surface shows, in one order for every place that draws or
 * writes them (the viewer and the DXF export). */
#ifndef KXKERNEL_SURFACE_LINES_H
#define KXKERNEL_SURFACE_LINES_H

#ifdef __cplusplus
namespace kx {
/* From the surface's visibility flags and its table's last row nu and
 * column nv: flag 1 every uStep-th u-line (edge 4 at row 0, edge 2 at row
 * nu, line(0, row) between), flag 2 every vStep-th v-line (edges 1 and 3,
 * line(1, column) between), flag 8 the edges the lines did not give. */
template <class Edge, class Line>
void ForSurfaceLines(int flags, int nu, int nv, int uStep, int vStep, Edge edge, Line line) {
    if (flags & 1)
        for (int k = 0; k <= nu; k += uStep) {
            if (k == 0)
                edge(4);
            else if (k == nu)
                edge(2);
            else
                line(0, k);
        }
    if (flags & 2)
        for (int k = 0; k <= nv; k += vStep) {
            if (k == 0)
                edge(1);
            else if (k == nv)
                edge(3);
            else
                line(1, k);
        }
    if (flags & 8) {
        if (!(flags & 1)) {
            edge(4);
            edge(2);
        }
        if (!(flags & 2)) {
            edge(1);
            edge(3);
        }
    }
}
} // namespace kx
#endif

#endif
