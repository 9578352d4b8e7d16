/* Integral properties of objects (measure, first and second moments about
 * the origin), the integrator over a surface's parameter domain they rest
 * on, and the Mass Properties and Weight Schedule reports written from
 * them. */
#ifndef KXKERNEL_MASS_PROPERTIES_H
#define KXKERNEL_MASS_PROPERTIES_H

#include <stdio.h>

#include "array.h"
#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

/* [0] measure (count, length, area or volume); [1..3] first moments
 * (w x, w y, w z); [4..6] second moments about the axes (IXX, IYY, IZZ);
 * [7..9] products (IYZ, IZX, IXY); [10..12] centroid ([1..3] / [0], 0 when
 * [0] is 0). All about the origin. */
typedef struct s_IntegralProps {
    double v[13];
} s_IntegralProps;

/* (element weight, element point, element unit normal, user data): nonzero
 * continues the integration, 0 stops it. */
typedef int (*kx_SurfaceIntegrand)(double w, const double point[3], const double unitNormal[3], void *user);

/* (surface, integrand, user data): passes the elements of the surface
 * (about 1024 cells of its own proportions, or a TrimSurf's triangles) to
 * the integrand; 1 when all were passed, 0 when the surface cannot be
 * evaluated, has no division counts, or the integrand stopped. */
KXAPI int kx_IntegrateOverSurface(kx_OBJ surface, kx_SurfaceIntegrand integrand, void *user);

/* (object, props out): zeroes props and fills them for points, curves,
 * contours, surfaces, solids, CompSurfs and BRepSolids (other classes give
 * zeros); 1, or 0 when the object cannot be evaluated (props zero). */
KXAPI int kx_ObjectIntegralProps(kx_OBJ object, s_IntegralProps *props);

/* (object (an LSObject is resolved to its surface), area out): the area of
 * a surface; 1, or 0 with area 0 when the object is not a surface or
 * cannot be integrated. */
KXAPI int kx_SurfaceArea(kx_OBJ object, double *area);

/* (extended flag (parameter 0 at index 1), nu, nv, point table
 * [..][..][1..3], u, v, out): bilinear interpolation in the table,
 * extrapolated near the ends. */
KXAPI void kx_InterpTableXYZ(int extended, int nu, int nv, const s_Array *table, double u, double v,
                             double out[3]);

/* The processor clock in seconds. */
KXAPI double kx_RealTime(void);

/* (model, places out): decimal places of unit weights per point, length,
 * area and volume for the model's unit code. */
KXAPI void kx_UnitWtDecPlaces(kx_MODEL model, int places[4]);

/* (model): the number of symmetry images of the model (1 without symmetry). */
KXAPI int kx_CountSymmetryImages(kx_MODEL model);

/* (model, model file text, report out, scratch file ("w+b"), with moments):
 * the Mass Properties report of the visible objects on enabled layers; the
 * number of tables written (withMoments + 1), or 0 when the report or the
 * scratch file cannot be written or read back. */
KXAPI int kx_TabulateMassProps(kx_MODEL model, const char *modelPath, FILE *report, FILE *scratch,
                               int withMoments);

/* (model, model file text, kind (0 all objects, 1 the handle list, 2 the
 * layers of the SDAI list, or all when it is null), list, report out,
 * scratch file ("w+b"), with moments, total weight out, total first moments
 * out): the Weight Schedule with every symmetry image; 0, or
 * KX_ERR_DISK_WRITE when the report or the scratch file fails (totals 0). */
KXAPI int kx_WeightSchedule(kx_MODEL model, const char *modelPath, int kind, void *list, FILE *report,
                            FILE *scratch, int withMoments, float *totalWeight, float totalMoments[3]);

KX_END_DECLS

#endif
