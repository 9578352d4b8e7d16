// Element access for the integer and double arrays of a mesh record.
#ifndef KXKERNEL_MESH_INTERNAL_H
#define KXKERNEL_MESH_INTERNAL_H

#include <cmath>

#include "kxkernel/mesh.h"

namespace kxmesh {

inline int32_t &I1(s_Array *a, int i) { return static_cast<int32_t *>(a->data)[i - a->lower[0]]; }
inline int32_t I1(const s_Array *a, int i) { return static_cast<const int32_t *>(a->data)[i - a->lower[0]]; }
inline int32_t &I2(s_Array *a, int i, int j) {
    const long e1 = a->upper[1] - a->lower[1] + 1;
    return static_cast<int32_t *>(a->data)[(long)(i - a->lower[0]) * e1 + (j - a->lower[1])];
}
inline int32_t I2(const s_Array *a, int i, int j) {
    const long e1 = a->upper[1] - a->lower[1] + 1;
    return static_cast<const int32_t *>(a->data)[(long)(i - a->lower[0]) * e1 + (j - a->lower[1])];
}
inline const double *node(const TriMeshData *m, int n) {
    return static_cast<const double *>(m->xyz.data) + (long)(n - m->xyz.lower[0]) * 3;
}
inline int corner(const TriMeshData *m, int f, int k) { return I2(&m->tri, f, k); }

// Number of rows of a [lb..ub][...] array, 0 when it holds nothing.
inline int rows(const s_Array *a) { return a->nDim > 0 && a->data ? a->upper[0] - a->lower[0] + 1 : 0; }

inline double dist3(const double *a, const double *b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
// The integer list at 0-based index i of a pointer list (node_tris, ...).
inline const SDAI *intList(const SDAP *p, int i) { return static_cast<const SDAI *>(p->data[i]); }
// The other node of a link.
inline int otherEnd(const TriMeshData *m, int link, int n) {
    return I2(&m->links, link, 0) == n ? I2(&m->links, link, 1) : I2(&m->links, link, 0);
}

} // namespace kxmesh

#endif
