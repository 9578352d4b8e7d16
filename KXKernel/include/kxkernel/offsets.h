/* Offsets of a hull: the stations cut by the model's transverse contours,
 * closed into outlines and written as an offsets wireframe (3DA point
 * lines), and the offsets tables made from it in three layouts: 1 OFE (the
 * hydrostatics program's input), 2 OF4, 3 ASCPIAS. */
#ifndef KXKERNEL_OFFSETS_H
#define KXKERNEL_OFFSETS_H

#include <stdio.h>

#include "kxkernel_core.h"
#include "sda.h"
#include "strutil.h" /* kx_DateTime */

KX_BEGIN_DECLS

/* (model, list or null): the number of contours objects that take part in
 * the offsets (visible, on a layer that is on, cutting planes normal to x);
 * the list, when given, is emptied and then holds them in model order. */
KXAPI int kx_ContoursQualifyingForOffsets(kx_MODEL model, SDAH *list);

/* (model, gap, add deck, add bottom, open output file, station ends out,
 * warning bits out, bad stations out, their X out, knuckle lines out or
 * null): writes the offsets wireframe; 0, 1 when no contours object
 * qualifies, 2 when no station was found, 84 when the file cannot be
 * written, 611 (KX_ERR_EVALUATION_STOPPED) when the host's progress record
 * stopped it or the cutting of a contours object (the station ends, bad
 * stations and knuckles are then empty, and what was written is no
 * wireframe). A station without outline writes no line: its entry in the
 * station ends repeats the one before. */
KXAPI int kx_Make3DAofOffsets(kx_MODEL model, double gap, int addDeck, int addBottom, FILE *out,
                              SDAI *stationEnds, int *warnings, SDAI *badStations, SDAF *badX,
                              SDAI *knuckles);

/* (model, wireframe open for reading, station ends, knuckle lines, omit
 * list or null, output open for writing, decimal places, title, layout 1..3,
 * station count out, largest point count out, line count out, ratio flag out
 * or null, ratio place out (three doubles, a point) or null): writes the
 * offsets table. 0; 69 when a wireframe line cannot be read or the station
 * ends do not fit the file, 84 when the output cannot be written (nothing is
 * written then), 3 for a layout outside 1..3 (nothing written), 611 when
 * the host's progress record stopped it (nothing written). */
KXAPI int kx_SaveOffsets(kx_MODEL model, FILE *wireframe, const SDAI *stationEnds, const SDAI *knuckles,
                         const SDAI *omit, FILE *out, int places, const char *title, int layout,
                         int *stations, int *maxPoints, int *lines, int *ratioFlag, double *ratioPlace);

/* (model, gap (0 or less: 0.001 x the model's size), add deck, add bottom,
 * path): the whole road of the offsets export: the wireframe in a private
 * temporary file, then the OFE table written beside the path and renamed
 * over it. 0, the result of kx_Make3DAofOffsets, 8 when the file cannot be
 * made, or the result of kx_SaveOffsets; a failed or stopped export leaves
 * the file at path as it was. */
KXAPI int kx_ExportOffsetFile(kx_MODEL model, double gap, int addDeck, int addBottom, const char *path);

/* ---- Station wireframe files ---- */

/* (file, buffer of 101 characters or null, field count out, fields out):
 * reads one line of any length, its first 100 characters into the buffer,
 * and splits it at blanks; 3 at the end of the file, else 0. */
KXAPI int kx_ReadFieldsLine(FILE *file, char *buf, int *count, SDAS *fields);
/* (object, output, station ends out): writes the plane sections at constant
 * x among the rows of the object's table chain as closed station loops
 * ("%3d %8.3f %8.3f %8.3f" lines, counter-clockwise in (y, z) from the
 * centre plane at the bottom) and the station ends; 0, 192 when the object
 * has no table chain, 84 when the output cannot be written, 3 when a
 * coordinate would make a line longer than 127 characters (that line is
 * left out). */
KXAPI int kx_WFObjectToFlotanWF(kx_OBJ obj, FILE *out, SDAI *stationEnds);
/* (path, station ends out or null): 1 when the point file can serve as a
 * station wireframe file unchanged (each polyline a closed counter-clockwise
 * loop at one x, x not decreasing), else 0. */
KXAPI int kx_Qualify3DAforOffsets(const char *path, SDAI *stationEnds);
/* (station file, station ends, OFE path): the positive-y half of every
 * station in the OFE layout of hundredths; 0, 1 the station file cannot be
 * opened, 2 the OFE file cannot be written, 69 the station file is shorter
 * than its ends or a line cannot be read (nothing written). */
KXAPI int kx_FlotanWFtoOFE(const char *stationFile, SDAI *stationEnds, const char *ofePath);
/* (model, OFE path, two unused arguments, layer): one degree-1 BCurve a
 * station through FramePoints on the default frame (first integer 3 at the
 * ends, 1 inside); 0, 1 the file cannot be opened, 69 a count or a value
 * cannot be read (the stations before it stay in the model). */
KXAPI int kx_ImportOFE(kx_MODEL model, const char *path, void *unused1, void *unused2, int layer);

KX_END_DECLS

#endif
