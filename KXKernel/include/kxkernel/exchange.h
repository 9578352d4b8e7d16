/* File exchange of meshes, points and panels: the triangle-mesh and point
 * importers (UTP, STL, RAW, VRML), Wavefront OBJ files both ways, SLDCRV
 * point files, the finite-element resolution of surfaces and meshes into
 * shared nodes and panels, and the panel-mesh writers (PNL, Patran neutral,
 * PAN).
 *
 * Importers take (model, path, host frame or null, number, layer), open the
 * file themselves (regular files only) and return 0 or their own small
 * codes below. Writers take an open stream and never open or close it. */
#ifndef KXKERNEL_EXCHANGE_H
#define KXKERNEL_EXCHANGE_H

#include <stdio.h>

#include "array.h"
#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

/* ---- Triangle-mesh and point importers ----
 * UTP, STL and RAW make one LtTriMesh a block or group (name base "tm_" plus
 * a letter code, visibility 1, the layer and host frame given); STL and RAW
 * merge vertices within 0.001 times the shortest edge first. */
enum {
    KX_UTP_CANNOT_OPEN = 1,
    KX_UTP_SHORT_LINE = 3,     /* a node or triangle line missing or short */
    KX_UTP_BAD_NODE = 4,       /* a triangle names a node outside its block */
    KX_UTP_BAD_COUNT = 5       /* a negative node or triangle count */
};
KXAPI int kx_ImportUTP(kx_MODEL model, const char *path, kx_OBJ frame, int number, int layer);

enum {
    KX_STL_CANNOT_OPEN = 2,
    KX_STL_EMPTY = 3,          /* an empty ASCII file */
    KX_STL_NO_FACET = 4,
    KX_STL_BAD_FACET = 5,      /* a facet without exactly three vertices */
    KX_STL_BAD_VERTEX = 6,     /* a vertex without three numbers */
    KX_STL_READ_FAILED = 7     /* a read error, or no memory */
};
KXAPI int kx_ImportSTL(kx_MODEL model, const char *path, kx_OBJ frame, int number, int layer);

enum {
    KX_RAW_CANNOT_OPEN = 2,
    KX_RAW_SHORT_TRIANGLE = 3, /* three numbers not followed by two more lines of three */
    KX_RAW_EMPTY = 4
};
KXAPI int kx_ImportRAW(kx_MODEL model, const char *path, kx_OBJ frame, int number, int layer);

/* The point lists of a VRML file as FramePoints, thinned by the stride
 * number (at least 1). 0, or 1 when the file cannot be opened. */
KXAPI int kx_ImportWRL(kx_MODEL model, const char *path, kx_OBJ frame, int number, int layer);

/* ---- Wavefront OBJ ---- */
enum {
    KX_OBJ_CANNOT_OPEN = 1,
    KX_OBJ_NO_MESH = 2,        /* no vertex or no face */
    KX_OBJ_BAD_INDEX = 3       /* a face index outside 1 to the vertex count (nothing is made) */
};
/* (object, three triangulation controls, open stream): the code of
 * kx_GetObjectTriangulation; on 0 the triangulation is written as v and f
 * lines. A write error gives KX_OBJ_WRITE_FAILED. */
#define KX_OBJ_WRITE_FAILED 4
KXAPI int kx_WriteOBJForObject(kx_OBJ obj, int nu, int nv, int mode, FILE *out);
/* (model, path, host frame or null, degree, layer): one LtTriMesh (colour 3)
 * of the file's vertices and faces (fans for faces of more than three). */
KXAPI int kx_ImportOBJ(kx_MODEL model, const char *path, kx_OBJ frame, int degree, int layer);

/* ---- SLDCRV point files ----
 * (path, array out [1..n][1..3] doubles, count out, the caller's unit word
 * "m", "cm", "mm", "in" or "ft"): 0 or one of the codes below. Values are
 * converted from the file's unit (the letters of the first line's first
 * word) to the caller's. */
enum {
    KX_SLDCRV_CANNOT_OPEN = 594,
    KX_SLDCRV_NO_POINTS = 595,
    KX_SLDCRV_SHORT_LINE = 596,  /* one or two words, or one or two numbers among three */
    KX_SLDCRV_BAD_UNIT = 597     /* a unit that is not m, cm, mm, in or ft */
};
KXAPI int kx_ReadSLDCRV(const char *path, s_Array *points, int *count, const char *unit);

/* ---- Gambit neutral files ----
 * (model, path, frame or null, import cells): the nodes as FramePoints
 * named n<id> in the frame (full precision) and, with import cells, each
 * cell as a trilinear BSolid named e<id>. */
enum {
    KX_NEU_CANNOT_OPEN = 1,
    KX_NEU_NAMES_IN_USE = 2,  /* the model has an object named n or e followed only by digits */
    KX_NEU_BAD_LAYOUT = 3,    /* not the expected layout, a bad word, or the file ends early */
    KX_NEU_UNKNOWN_NODE = 5   /* a cell names a node the file did not define */
};
KXAPI int kx_ImportNEU(kx_MODEL model, const char *path, kx_OBJ frame, int importCells);

/* ---- Finite-element resolution and panel writers ----
 * (objects, use symmetry, triangulate, merge tolerance (negative: no
 * merging), accepted objects out, part count out, nodes out [1..n][0..2]
 * doubles, elements out [1..m][0..4] ints: part, four nodes (the fourth 0
 * for a triangle)): 0. The caller frees the outputs. */
KXAPI int kx_ResolveFiniteElements(const SDAP *objects, int symmetry, int triangulate, double tolerance,
                                   SDAP *accepted, int *parts, s_Array *nodes, s_Array *elements);
/* Each returns the number of elements written (0, with nothing written, for
 * an empty list or no elements), or -1 when the stream refuses a write. */
KXAPI int kx_WritePNL(const SDAP *objects, int symmetry, int triangulate, double tolerance, const char *title,
                      FILE *out);
KXAPI int kx_WriteNTL(const SDAP *objects, int symmetry, int triangulate, double tolerance, void *unused,
                      FILE *out);
KXAPI int kx_WritePAN(const SDAP *objects, int symmetry, int triangulate, double tolerance, void *unused,
                      FILE *out);

KX_END_DECLS

#endif
