/* The NBS text writer: an object's records with its symmetry images. */
#ifndef KXKERNEL_NBS_H
#define KXKERNEL_NBS_H
#include <stdio.h>

#include "kxbase.h"

KX_BEGIN_DECLS

/* Writes the NBS records of one object (point, line, curve, surface or
 * plane; other objects write nothing) to an open text file, in every
 * image of the model's symmetry when symmetry is set. Curves and surfaces
 * without an exact NURB form are approximated within tolerance; their
 * deviation goes to *deviation. 0 written; 246 written with a missed
 * tolerance; 192 the object cannot be evaluated; 84 the file could not be
 * written; another code of a failed approximation (nothing written). */
KXAPI int kx_WriteNBSForObject(FILE *file, kx_OBJ object, int symmetry, double tolerance, int edgeFix,
                               double *deviation);

KX_END_DECLS
#endif
