/* IGES exchange: the IGES 5.2 writer (fixed 80-column ASCII form) and the
 * IGES reader that imports points and curves into a model.
 *
 * The writer writes points as entity 116 and every curve as entity 126
 * (rational B-spline curve) from its NURB form. The reader translates
 * points (116), lines (110), circular arcs (100), composite curves (102)
 * and rational B-spline curves (126); other entities are reported and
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

/* ---- STEP AP203 writer ---- */

/* Writes the objects as one STEP AP203 file: header, a manifold solid
 * B-rep whose closed shell holds one face per surface, units and context,
 * and the product structure. 0, or 8 when the file could not be written
 * (the file is written beside the path and renamed over it). Surfaces need
 * NURB surface forms, which are not available yet: they are left out of
 * the shell. */
KXAPI int kx_WriteSTEP(const char *path, const SDAH *objects, int symmetric, double tolerance,
                       int fixupFlags);

/* ---- Reader ---- */

typedef int (*kx_IgesProgressFn)(int kind, int number, void *user);
typedef struct tagKX_IGES_PROGRESS {
    kx_IgesProgressFn callback;
    void *user;
} tagKX_IGES_PROGRESS;

/* One report. Words are 64 bits wide so that strings and the user data
 * travel as pointers. */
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

KX_END_DECLS

#endif
