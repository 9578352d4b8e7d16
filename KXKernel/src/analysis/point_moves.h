// Helpers shared by the tools that move point objects by rewriting their
// reals: which point types can be moved, and their coordinates.
#ifndef KXKERNEL_ANALYSIS_POINT_MOVES_H
#define KXKERNEL_ANALYSIS_POINT_MOVES_H

#include "kxkernel/entity_ids.h"
#include "kxkernel/object.h"

namespace kxi {

inline bool isMovablePointType(int type) {
    switch (type) {
    case KX_TYPE_ABSPOINT:
    case KX_TYPE_RELPOINT:
    case KX_TYPE_POLARRELPT:
    case KX_TYPE_FRAMEABSPT:
    case KX_TYPE_FRAMERELPT:
    case KX_TYPE_FRAMEPOINT:
    case KX_TYPE_POLARPOINT:
        return true;
    default:
        return false;
    }
}

// Adds d[j] to the object's reals 0 .. n-1; false when a real is not a
// literal (a Real-object support cannot be moved).
inline bool addToReals(kx_OBJ obj, const double *d, int n) {
    double v[3];
    for (int j = 0; j < n; ++j) {
        kx_OBJ realSupport = nullptr;
        if (kx_GetObjectRealOrRealSupport(obj, j, &realSupport, &v[j]) != 0 || realSupport) return false;
    }
    for (int j = 0; j < n; ++j)
        if (kx_SetObjectReal(obj, j, v[j] + d[j]) != 0) return false;
    return true;
}

inline kx_OBJ unrealSupport(kx_OBJ obj, int n) {
    kx_OBJ s = nullptr;
    if (kx_GetObjectUnrealSup(obj, n, &s) != 0) return nullptr;
    return s;
}

} // namespace kxi

#endif
