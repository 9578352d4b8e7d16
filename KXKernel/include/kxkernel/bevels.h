/* The bevels tabulation: along the transverse (X = constant) sections that
 * contours objects cut through a hull surface or triangle mesh, evenly
 * spaced points with their Y and Z, their distances along the section from
 * each end and the bevel angle (between the surface normal and the
 * transverse plane). */
#ifndef KXKERNEL_BEVELS_H
#define KXKERNEL_BEVELS_H

#include <stdio.h>

#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

/* (surface or triangle mesh, objects of which the contours objects cutting
 * planes normal to x are used, point spacing (0 or less: 20 intervals a
 * piece), open report file): the number of sections written, or -1 when a
 * write to the report fails. */
KXAPI int kx_PrintBevels(kx_OBJ surface, SDAH *list, double ds, FILE *report);

KX_END_DECLS

#endif
