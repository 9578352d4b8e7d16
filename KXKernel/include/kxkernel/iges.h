/* IGES exchange: the IGES 5.2 writer (fixed 80-column ASCII form) and the
 * IGES reader that imports points, curves and surfaces into a model; the
 * STEP AP203 writer of surfaces.
 *
 * The writer writes points as entity 116, every curve as entity 126
 * (rational B-spline curve) and every surface as entity 128 (rational
 * B-spline surface) from its exact NURB form, or from a fit within the
 * tolerance; a trimmed surface as entity 144 on its base's 128 with one
 * curve on the surface (142) per boundary loop. The reader translates
 * points (116), lines (110), circular arcs (100), composite curves (102),
 * rational B-spline curves (126) and surfaces (128), unbounded planes
 * (108), ruled surfaces (118), surfaces of revolution (120), tabulated
 * cylinders (122), offset surfaces (140) and trimmed surfaces (144) on
 * B-spline surfaces or on planes; other entities are reported and
 * skipped. */
#ifndef KXKERNEL_IGES_H
#define KXKERNEL_IGES_H

#include <stdint.h>
#include <stdio.h>

#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

/* ---- Writer ---- */

typedef struct IGESOutputParameters {
    kx_MODEL model;
    SDAH objects;             /* objects to write, in this order */
    const char *fileName;     /* output path; also Global parameter 4 */
    const char *productText;  /* Global parameter 5 */
    const char *author;       /* Global parameter 21 */
    const char *organization; /* Global parameter 22 */
    double tolerance;         /* approximation tolerance in model units */
    int32_t unitsFlag;        /* 0: from the model's units; 1..11: the IGES units flag */
    int32_t startCount;
    const char **startLines;
    int32_t symmetric;         /* nonzero: one copy per symmetry image */
    int32_t nameProperties;    /* nonzero: a 406 form 15 name property per named entity */
    int32_t useNUBS;           /* nonzero: non-rational approximations */
    int32_t relativeTolerance; /* nonzero: tolerance times each object's size */
} IGESOutputParameters;

KXAPI int kx_InitIGESOutputParameters(IGESOutputParameters *p);
/* 1 when the file was written and every object converted; 0 when the file
 * could not be opened or written, or an object failed (the others are
 * still written). The file is written beside its final name and renamed
 * over it only when every write succeeded. */
KXAPI int kx_WriteIGES(IGESOutputParameters *p);
/* Why the last kx_WriteIGES of the calling thread answered 0 (the objects
 * that could not be converted, a value too large to write, or the system's
 * reason the file could not be written), cut to fit the buffer; empty after
 * a success. Returns the full length of the text. */
KXAPI int kx_GetIGESWriteFailure(char *buffer, size_t size);

/* ---- STEP AP203 writer ---- */

/* Writes the surfaces among the objects as one STEP AP203 file: header, a
 * shell-based surface model with one advanced face per surface (and per
 * symmetry image when symmetric is set), each face a rational B-spline
 * surface bounded by its four boundary curves in an open shell of its own,
 * units and context, and the product structure. Coordinates are written in
 * millimetres. Surfaces come from their exact NURB forms or from fits
 * within the tolerance, their edges fixed up by fixupFlags; trimmed
 * surfaces and surfaces whose fit fails are left out. 0; 246 when a surface
 * was left out because no form of it lies within the tolerance (judged
 * between its table's nodes, at breaklines and poles; the file holds the
 * others); 8 when the file could not be written (it is written beside the
 * path and renamed over it). */
KXAPI int kx_WriteSTEP(const char *path, const SDAH *objects, int symmetric, double tolerance,
                       int fixupFlags);
/* The surfaces the last kx_WriteSTEP of the calling thread left out because
 * no form of theirs lies within the tolerance (it then answered 246, with
 * the other surfaces written), cut to fit the buffer; empty otherwise.
 * Returns the full length of the text. */
KXAPI int kx_GetSTEPWriteFailure(char *buffer, size_t size);

/* ---- Reader ---- */

typedef int (*kx_IgesProgressFn)(int kind, int number, void *user);
typedef struct tagKX_IGES_PROGRESS {
    kx_IgesProgressFn callback;
    void *user;
} tagKX_IGES_PROGRESS;

/* One report. Words are 64 bits wide so that strings and the user data
 * travel as pointers. The words of each kind:
 *   IGESMSG_GLOBAL: file name, sending system, preprocessor version, unit
 *     name, author, organization (texts, empty when the file has none) and
 *     the IGES version flag (Global parameter 23, 0 when missing);
 *   IGESMSG_LINE: error code, lines read, the line's text;
 *   IGESMSG_GLOBAL_ERROR: error code (for a bad unit flag the flag and the
 *     unit name);
 *   IGESMSG_ENTITY: error code, directory sequence number, entity type;
 *   IGESMSG_UNWANTED: sequence number, entity type;
 *   IGESMSG_UNSUPPORTED: sequence number, entity type, form. */
typedef struct tagKX_IGES_MESSAGE {
    int32_t kind;
    int32_t spare;
    intptr_t words[8];
    void *user;
} tagKX_IGES_MESSAGE;

typedef void (*kx_IgesReportFn)(const tagKX_IGES_MESSAGE *message);
typedef struct tagKX_IGES_REPORT {
    kx_IgesReportFn callback;
    void *user;
} tagKX_IGES_REPORT;

typedef struct tagKX_IGES_COLOR {
    int32_t color;
    uint8_t red, green, blue, spare;
} tagKX_IGES_COLOR;

typedef struct tagKX_IGES_IMPORT {
    tagKX_IGES_PROGRESS *progress;
    tagKX_IGES_REPORT *report;
    uint32_t typeMask;
    uint32_t flags;
    int32_t layers[4];
    tagKX_IGES_COLOR colorMap[9];
    int32_t lightweightNurbs;
} tagKX_IGES_IMPORT;

enum {
    IGESMSG_GLOBAL = 0,
    IGESMSG_LINE = 1,
    IGESMSG_GLOBAL_ERROR = 2,
    IGESMSG_ENTITY = 3,
    IGESMSG_UNWANTED = 4,
    IGESMSG_UNSUPPORTED = 5
};

enum {
    IGESF_START_ATTRIBUTES = 0x1,
    IGESF_GLOBAL_ATTRIBUTES = 0x2,
    IGESF_CHECK_LABELS = 0x4,
    IGESF_LABELS = 0x8,
    IGESF_SUBSCRIPTS = 0x10,
    IGESF_NO_BLANK_FIELDS = 0x20,
    IGESF_DELIMITER_ON_LINE = 0x40,
    IGESF_PLANE_FORM_CHECK = 0x80,
    IGESF_NO_SHORT_LINES = 0x100,
    IGESF_ASCII_ONLY = 0x200,
    IGESF_NO_EMPTY_STRINGS = 0x400,
    IGESF_REQUIRE_UNITS = 0x800
};

/* Opens a regular file without blocking and reads it; 389 when it cannot be
 * opened or is not a regular file. */
KXAPI int kx_ReadIges(const char *path, kx_MODEL model, const tagKX_IGES_IMPORT *options);
/* Reads an open file into the model; 0 or an error code. */
KXAPI int kx_LoadIges(FILE *file, kx_MODEL model, const tagKX_IGES_IMPORT *options);

/* The entity type table: number of rows, and row i as (type, mask bit,
 * operation letters); 0 when i is out of range. */
KXAPI int kx_IgesEntityTypeCount(void);
KXAPI int kx_IgesEntityTypeRow(int i, int *type, uint32_t *maskBit, const char **operations);

/* ---- Trimmed surfaces read from exchange files ---- */

/* (TrimSurf): triangulates the surface, raising its triangle count (integer
 * 6) by 100 while the triangulation fails with 244 and the count is at most
 * 10000; when it still fails the first count is restored and the surface
 * invalidated. The host's object-error callback is switched off meanwhile.
 * 0 when the surface triangulates, else its error (244 when it cannot be
 * triangulated), or 70 for an object that is not a TrimSurf. */
KXAPI int kx_GuessNbOfTriangles(kx_OBJ obj);

KX_END_DECLS

#endif
