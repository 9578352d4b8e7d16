/* DXF exchange: the writer primitives and their process-wide state, the
 * conversions of 2-D drawing files, the import of DXF files (ASCII and
 * binary) into a model and the export of objects.
 *
 * Writers take an open stream first and never open or close it; a null
 * stream makes every writer write nothing and return 0. The writer state
 * (layer, colour and its switches, 3-D switch, version code, decimal places)
 * is shared by every output of the process, so outputs run one at a time. */
#ifndef KXKERNEL_DXF_H
#define KXKERNEL_DXF_H

#include "array.h"
#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

/* ---- Group writers and frames ---- */
KXAPI int kx_DXFCodeInt(FILE *f, int code, int value);
KXAPI int kx_DXFCodeStr(FILE *f, int code, const char *text);
KXAPI int kx_DXFBeginSection(FILE *f);
KXAPI int kx_DXFStartSection(FILE *f, const char *name);
KXAPI int kx_DXFEndSection(FILE *f);
KXAPI int kx_DXFEmptyHeader(FILE *f);
KXAPI int kx_DXFHeader(FILE *f);
KXAPI int kx_DXFBeginBlocksSection(FILE *f);
KXAPI int kx_DXFBeginLayerTable(FILE *f, int count);
KXAPI int kx_DXFLayer(FILE *f, const char *name, int flags, int colour);
KXAPI int kx_DXFEndTable(FILE *f);
KXAPI int kx_DXFTail(FILE *f);

/* ---- Entities (single-precision R12 forms) ---- */
KXAPI int kx_DXFPoint(FILE *f, float x, float y, float z);
KXAPI int kx_DXFPoly(FILE *f);
KXAPI int kx_DXFPoly2D(FILE *f);
KXAPI int kx_DXFClosedPoly2D(FILE *f);
KXAPI int kx_DXFVertex(FILE *f, float x, float y, float z, int flags);
KXAPI int kx_DXFVertexPoly(FILE *f, float x, float y, float z);
KXAPI int kx_DXFText(FILE *f, float x, float y, float z, float height, float angle, const char *text);

/* ---- Entities with double-precision values ---- */
KXAPI int kx_DXFBeginBlock(FILE *f, const char *name, int flags, double x, double y, double z);
KXAPI int kx_DXFEndBlock(FILE *f);
KXAPI int kx_DXFTextEx(FILE *f, const char *text, double height, double rotation, int generation, int hjust,
                       int vjust, const char *style, double x, double y, double z, double ax, double ay,
                       double az);
KXAPI int kx_DXFInsertBlock(FILE *f, const char *name, double x, double y, double z, double sx, double sy,
                            double sz, double rotation);

/* ---- Writer state ---- */
KXAPI int kx_DXFInit(void);
KXAPI int kx_2DDXFInit(void);
/* 0 R12 ("AC1009"), 3 R2000 ("AC1015"). */
KXAPI int kx_SetDXFVersion(int version);
KXAPI int kx_SetEntityComments(int on);
KXAPI int kx_DXFSetLayer(const char *name);
KXAPI int kx_DXFSetColor(int colour);
/* $INSUNITS code of the model's units. */
KXAPI int kx_DXFUnits(kx_MODEL model);

/* ---- Microsoft Binary Format singles ---- */

/* Four bytes in memory order: byte 3 the exponent (0 means zero, value
 * +-1.fraction * 2^(exponent - 129)), bit 7 of byte 2 the sign, the other 23
 * bits the fraction as in an IEEE single. */
typedef struct MBF {
    unsigned char bytes[4];
} MBF;

/* MBF to IEEE: exponents 0, 1 and 2 give +0.0; every other value converts
 * exactly. Returns 0. */
KXAPI int fmsbtoieee(const MBF *source, float *target);
/* IEEE to MBF: 0, or 1 when the value is too large for MBF (2^127 and above,
 * infinities, NaNs), which writes the largest MBF magnitude with the
 * source's sign. Zero and denormal values give four zero bytes. */
KXAPI int fieeetomsb(const float *source, MBF *target);

/* ---- 2-D drawing files ---- */

/* Converts a 2-D drawing (open for binary reading) to DXF R12; 0, or 1 on a
 * read error of the drawing (the DXF then has no tail). Closes both streams. */
KXAPI int kx_Twodd2dxf(FILE *drawing, FILE *dxf, kx_MODEL model, int withUnits);
/* 2DA point text; the result of closing the output stream. */
KXAPI int kx_TwoDD22DA(FILE *drawing, FILE *out, int decimals);
/* Polyline-arc text: per polyline of the drawing (coinciding points removed,
 * arcs fitted within the tolerance) the line "rows colour layer", then one
 * line "x y angle" per fitted row. Closes the output stream; the drawing
 * stream stays open. 0, or 1 on a read error of the drawing (what was read
 * before is written) or a write error of the output. */
KXAPI int kx_TwoDD22PA(FILE *drawing, FILE *out, int decimals, double tolerance);

typedef struct Wire {
    int32_t a;
    int32_t b;
    void *block;
    s_Array values;
} Wire;

typedef struct Drawing {
    void *block;
    int32_t value;
    uint32_t nWires;
    Wire *wires;
} Drawing;

KXAPI s_Array *kx_InitializeWire(Wire *w);
KXAPI int kx_DeallocateWire(Wire *w);
KXAPI void kx_DeallocateDrawing(Drawing *d);
KXAPI int kx_Make2DOrthoDrawing(void *list);
KXAPI void kx_AddWireToDrawing(void);

/* ---- Import ---- */

/* Entity kinds: 1 POINT, 2 LINE, 4 CIRCLE and ARC, 8 POLYLINE and
 * LWPOLYLINE, 16 SPLINE. colours: default model colours of points, lines,
 * curves and surfaces (null keeps the last ones). Only regular files are
 * read (a FIFO or device is refused without blocking), at most 2 GiB.
 * Returns 0 (objects made), 1 (nothing made), 2 (not a DXF file), 3 (cannot
 * be opened or read, a value that is no finite number among them, or memory
 * ran out; objects made before stay), 4
 * (unknown units; entities imported unscaled). Entities whose counts
 * disagree with what was read are refused with a message on standard error
 * and the import goes on. */
KXAPI int kx_ImportDXF(kx_MODEL model, const char *path, kx_OBJ frame, int kinds, int layer, double tolerance,
                       int frameAbsPts, int keepColours, double scale, const int *colours);

/* What the last kx_ImportDXF of the calling thread left out and why (a
 * SPLINE given by fit points only, counts that disagree, a bad group), one
 * line each, cut to fit the buffer; empty when nothing was left. Returns the
 * full length of the text. */
KXAPI int kx_GetDXFImportNotes(char *buffer, size_t size);

/* ---- Export ---- */

/* Writes a DXF file of the objects: R12 for version 0, R2000 for 3. Class
 * mask bit n - 1 selects class n (bit 31 class 0). Returns 0; nothing is
 * written for an empty list. */
KXAPI int kx_WriteDXFofList(FILE *f, const SDAH *objects, int classMask, int layerOption, int meshFlag,
                            int symmetryFlag, int version, int polylineFlag);
/* One curve or snake; layer is written as group 8 unless empty. */
KXAPI void kx_DXFWriteCurve(FILE *f, kx_OBJ curve, const char *layer, int polylineFlag, int *handle);
/* LINE and ARC entities of the polylines of a 2-D drawing (open for binary
 * reading) after removing coinciding points and fitting arcs within the
 * tolerance; layers are named from the model's layer names. Writes entities
 * only (the caller writes header and tail); both streams stay open. 0, or 1
 * on a read error of the drawing (what was read before is written). */
KXAPI int kx_WritePolyArcDXF(FILE *drawing, FILE *dxf, kx_MODEL model, double tolerance);

KX_END_DECLS

#endif
