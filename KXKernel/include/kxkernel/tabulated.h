/* Point files (".3DA", ".2DA", ".PAT": lines of a pen value and two or
 * three coordinates) and the tabulated objects that take their geometry from
 * them: TabPoint, TabCurve, TabSnake and TabSurf. */
#ifndef KXKERNEL_TABULATED_H
#define KXKERNEL_TABULATED_H

#include <stdint.h>

#include "array.h"
#include "kxbase.h"
#include "object.h"

KX_BEGIN_DECLS

/* One record of a point file, in world coordinates. kind: 0 move, 1 draw
 * with a positive pen value, 2 draw with a negative one. pen: the pen
 * code (for a move, the code of the line that follows it). */
typedef struct s_3DNode {
    uint8_t kind;
    uint8_t pen;
    double x, y, z;
} s_3DNode;

/* A circular singly linked list of records; the handle is the last node,
 * whose next is the first. Null is the empty list. */
typedef struct s_3DNodeLink {
    struct s_3DNodeLink *next;
    s_3DNode node;
} s_3DNodeLink;

/* Reads a point file, each point mapped from the frame (origin, null for
 * zero; axes, nine doubles of three axis rows, null for the identity) to
 * world coordinates, appending one record per point line to *list and
 * counting them in *count (set to 0 first). With useOverride every record
 * takes the low byte of overridePen as its code. 0; 1 when the file
 * cannot be opened; 2 when it holds no data; 3 when a line's number of
 * values differs from the first data line's or a line holds more than 127
 * characters (the records so far stay). */
KXAPI int kx_Read3DA(const char *path, int useOverride, int overridePen, const double *origin,
                     const double *axes, s_3DNodeLink **list, int *count);

/* Takes the first record off the list into *record and frees its node;
 * the list's handle, or null when it is empty now. */
KXAPI s_3DNodeLink *kx_Get3DNode(s_3DNodeLink *list, s_3DNode *record);

/* Frees every node of a list. */
KXAPI void kx_Free3DNodes(s_3DNodeLink *list);
/* (last node of a circular point list, as kx_Read3DA leaves it): frees every node; null is allowed. */
KXAPI void kx_FreePointNodeList(s_3DNodeLink *last);

/* Reads the data of a tabulated object into table: kind 1 TabPoint (the
 * record numbered by integer 0, table [0][0][1..3]), 2 TabCurve or
 * TabSnake (the polyline numbered by integer 2: rows 0..n of
 * [-1..n+1][0][1..3 or 1..2], the end rows extrapolated), 3 TabSurf (the
 * patch numbered by integer 5: [-1..n+1][-1..m+1][1..3]). The table is
 * dimensioned by the caller. 0, or the object error: 109 bad kind, 192 or
 * 347 frame support failed, 193 cannot open, 194 read error, 218 empty
 * file, 182 too few points, 183 too few polylines, 184 polyline too
 * short, 185 too few patches, 186 wrong points or rows in the patch. */
KXAPI int kx_ReadTabulatedData(kx_OBJ obj, int kind, int n, int m, s_Array *table);

/* Fills rows -1 and n+1 of table [-1..n+1][0][1..columns] from rows
 * 0..n: linearly when linear is set or n = 1, else quadratically. */
KXAPI void kx_ExtrapolateTableEnds(int n, int columns, int linear, s_Array *table);

/* The full path of the object's data file (its string 0, the default
 * extension added when the name has no dot, the model's folder put in
 * front when it has no folder) into path (size bytes). */
KXAPI void kx_GetTabulatedFilePath(kx_OBJ obj, const char *defaultExt, char *path, size_t size);

/* Evaluators of TabCurve (the polyline of its data through parameters
 * k/n, corners at the vertices) and TabSurf (the bilinear surface through
 * its patch, kept as the surface's exact form): as the curve and surface
 * evaluators; 1 on success, 0 with the object's error set while it is
 * being evaluated. */
KXAPI int kx_EvalTabCurve(kx_OBJ curve, const s_Array *params, int nd, s_Array *out);
KXAPI int kx_EvalTabSurf(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);

KX_END_DECLS
#endif
