/* Hydrostatics of a hull given as transverse sections (a station wireframe
 * file: "pen x y z" lines, one closed counter-clockwise loop in (y, z) per
 * polyline, stations in increasing x, their last line numbers in a station
 * ends list), the report written from them, the equilibrium float, and the
 * hydrostatics of a closed panel body read from a UTP panel file.
 *
 * Heights are measured from the waterplane (negative below it); lengths are
 * in model units, angles in degrees; the weight unit is that of the
 * specific weight. */
#ifndef KXKERNEL_HYDROSTATICS_H
#define KXKERNEL_HYDROSTATICS_H

#include <stdio.h>

#include "array.h"
#include "geomtypes.h"
#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

/* The waterplane and the weight: six single-precision fields. */
typedef struct s_HydrostaticsInput {
    float unused;         /* not read */
    float specificWeight; /* weight per cubic length unit (kx_SpecificWeight) */
    float zcg;            /* height of the centre of gravity in hull coordinates */
    float sink;           /* vertical shift; a larger sink immerses the hull more */
    float trim;           /* degrees; positive trim lowers points of larger x */
    float heel;           /* degrees; positive heel raises the positive-y side */
} s_HydrostaticsInput;

/* The 29 quantities, in slots 1 to 29 (slot 0 carries nothing and is 0). */
enum kx_HydrostaticsSlot {
    KX_HYD_FWD_X = 1,        /* forward end of the waterline */
    KX_HYD_AFT_X = 2,        /* aft end of the waterline */
    KX_HYD_LWL = 3,          /* waterline length */
    KX_HYD_BWL = 4,          /* waterline beam */
    KX_HYD_DRAFT = 5,        /* draft */
    KX_HYD_VOLUME = 6,       /* displaced volume */
    KX_HYD_LCB = 7,          /* centre of buoyancy x */
    KX_HYD_LCB_PCT = 8,      /* LCB in percent of LWL from the forward end */
    KX_HYD_DISPLACEMENT = 9, /* specific weight x volume */
    KX_HYD_TCB = 10,         /* centre of buoyancy y */
    KX_HYD_VCB = 11,         /* centre of buoyancy z from the waterplane */
    KX_HYD_WP_AREA = 12,     /* waterplane area */
    KX_HYD_LCF = 13,         /* centre of flotation x */
    KX_HYD_LCF_PCT = 14,     /* LCF in percent of LWL from the forward end */
    KX_HYD_WETTED = 15,      /* wetted surface */
    KX_HYD_WS_X = 16,        /* centre of wetted surface x */
    KX_HYD_WS_Z = 17,        /* centre of wetted surface z from the waterplane */
    KX_HYD_GMT = 18,         /* transverse metacentric height */
    KX_HYD_RMPD_T = 19,      /* transverse righting moment per degree */
    KX_HYD_GML = 20,         /* longitudinal metacentric height */
    KX_HYD_RMPD_L = 21,      /* longitudinal righting moment per degree */
    KX_HYD_CWP = 22,         /* waterplane coefficient */
    KX_HYD_CP = 23,          /* prismatic coefficient */
    KX_HYD_CB = 24,          /* block coefficient */
    KX_HYD_CM = 25,          /* midsection coefficient */
    KX_HYD_DISP_LENGTH = 26, /* displacement-length ratio */
    KX_HYD_LP_AREA = 27,     /* lateral plane area */
    KX_HYD_LP_X = 28,        /* centre of lateral plane x */
    KX_HYD_LP_Z = 29         /* centre of lateral plane z from the waterplane */
};

typedef struct s_HydrostaticsResult {
    double slot[30];
} s_HydrostaticsResult;

/* (model unit code, specific gravity): the weight of water of that specific
 * gravity per cubic length unit of the code, in single precision (62.4 for
 * feet and pounds, 1000 for metres and kilograms, ...). */
KXAPI double kx_SpecificWeight(int units, double specificGravity);

/* (station file, station ends, box out): rewinds the file, grows the box
 * (initialised here) over the points of the stations' lines, rewinds again
 * and returns the box size (mean side); 0 when no line can be read. */
KXAPI double kx_FlotanExtents(FILE *file, SDAI *stationEnds, BBox *box);

/* (length scale of the hull, station file read from its current position,
 * station ends, inputs, station count out, point count out, per-station
 * table (a double kernel array resized to [1..n][1..6]: X, area, y and z
 * centres, girth, waterline width) or null, result out): integrates the
 * stations at the waterplane of the inputs. 0; KX_ERR_SYNTAX when a station
 * line is missing or cannot be read as "pen x y z", KX_ERR_OUT_OF_RANGE for
 * station ends that decrease or start below 1, KX_ERR_OUT_OF_MEMORY; after
 * a failure the counts, the table and every result slot are 0. Stations
 * without lines (an end repeating the one before) are left out. */
KXAPI int kx_FlotanCalc(double size, FILE *file, SDAI *stationEnds, const s_HydrostaticsInput *in,
                        int *stationCount, int *pointCount, s_Array *perStation,
                        s_HydrostaticsResult *result);

/* (model file text, report out, station file, station ends, inputs, model
 * (unit code and labels)): writes the hydrostatics report. 0; the error of
 * kx_FlotanCalc (the report is then not written); KX_ERR_DISK_WRITE when
 * the report cannot be written. */
KXAPI int kx_Hydrostatics(const char *modelFile, FILE *out, FILE *stations, SDAI *stationEnds,
                          const s_HydrostaticsInput *in, kx_MODEL model);

/* (station file, station ends, specific weight, weight and its first
 * moments (W, Mx, My, Mz), residual offsets, free flags for sink, trim and
 * heel, state (sink, trim, heel) in and out, last residual out or null):
 * Newton iteration to the floating equilibrium. 0 when the residuals of the
 * free unknowns are within tolerance (the state is then the balance); 1 when
 * 100 rounds pass without it (the state is the last one reached and is no
 * balance); the error of kx_FlotanCalc when the stations cannot be read
 * (state unchanged). The file is rewound at the end. */
KXAPI int kx_FlotanBalance(FILE *stations, SDAI *stationEnds, double specificWeight, const double weight[4],
                           const double offset[3], const int freeFlags[3], double state[3],
                           double residual[3]);

/* (UTP panel file, frame origin, frame axes (rows), specific weight, two
 * reals not read, result out): hydrostatics of the closed panel body whose
 * waterplane is the frame's x-y plane. Slots 1 to 17 as for the stations;
 * slots 8 and 14 are percentages of the waterline length. 0; 1 the file
 * cannot be opened; 2 no node or panel line (results written, zero volume);
 * 3 a node or panel line is missing or short, or a panel names a node
 * outside the block's nodes (no slot written). */
KXAPI int kx_UTPFlotanCalc(const char *path, const double origin[3], const double axes[3][3],
                           double specificWeight, double unused1, double unused2,
                           s_HydrostaticsResult *result);

KX_END_DECLS

#endif
