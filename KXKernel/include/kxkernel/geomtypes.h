/* Plain geometric records shared by the object model and the mathematics.
 *
 * No functions are declared here. */
#ifndef KXKERNEL_GEOMTYPES_H
#define KXKERNEL_GEOMTYPES_H

#include "kxbase.h"

KX_BEGIN_DECLS

/* Axis-aligned box; an empty box has the minima at the largest double, the
 * maxima at its negative and valid 0. */
typedef struct BBox {
    double min[3];
    double max[3];
    int valid;
} BBox;

/* The same in two dimensions. */
typedef struct BBox2D {
    double min[2];
    double max[2];
    int valid;
} BBox2D;

KX_END_DECLS

#endif
