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
 * merge vertices within 0.001 times the shortest edge first. While the host
 * has a progress record installed (kx_SetEvaluationProgress), the lines or
 * facets read are reported to it; a stop makes nothing and answers the
 * importer's own stopped code. */
enum {
    KX_UTP_CANNOT_OPEN = 1,
    KX_UTP_SHORT_LINE = 3,    /* a node or triangle line missing or short */
    KX_UTP_BAD_NODE = 4,      /* a triangle names a node outside its block */
    KX_UTP_BAD_COUNT = 5,     /* a negative node or triangle count */
    KX_UTP_IMPORT_STOPPED = 6 /* the host's progress record asked to stop (nothing is made) */
};
KXAPI int kx_ImportUTP(kx_MODEL model, const char *path, kx_OBJ frame, int number, int layer);

enum {
    KX_STL_CANNOT_OPEN = 2,
    KX_STL_EMPTY = 3,          /* an empty ASCII file */
    KX_STL_NO_FACET = 4,
    KX_STL_BAD_FACET = 5,      /* a facet without exactly three vertices */
    KX_STL_BAD_VERTEX = 6,     /* a vertex without three finite numbers */
    KX_STL_READ_FAILED = 7,    /* a read error, or no memory */
    KX_STL_IMPORT_STOPPED = 8  /* the host's progress record asked to stop (nothing is made) */
};
KXAPI int kx_ImportSTL(kx_MODEL model, const char *path, kx_OBJ frame, int number, int layer);

enum {
    KX_RAW_CANNOT_OPEN = 2,
    KX_RAW_SHORT_TRIANGLE = 3, /* three numbers not followed by two more lines of three */
    KX_RAW_EMPTY = 4,
    KX_RAW_IMPORT_STOPPED = 5 /* the host's progress record asked to stop (nothing is made) */
};
KXAPI int kx_ImportRAW(kx_MODEL model, const char *path, kx_OBJ frame, int number, int layer);

/* The point lists of a VRML file as FramePoints, thinned by the stride
 * number (at least 1). 0, or 1 when the file cannot be opened. */
KXAPI int kx_ImportWRL(kx_MODEL model, const char *path, kx_OBJ frame, int number, int layer);

/* ---- Wavefront OBJ ---- */
enum {
    KX_OBJ_CANNOT_OPEN = 1,
    KX_OBJ_NO_MESH = 2,       /* no vertex or no face */
    KX_OBJ_BAD_INDEX = 3,     /* a face index outside 1 to the vertex count (nothing is made) */
    KX_OBJ_IMPORT_STOPPED = 5 /* the host's progress record asked to stop (nothing is made) */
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

/* (solids, use symmetry, title, program name, version, open stream,
 * tolerance in and out): a Gambit neutral volume mesh, one block of cells
 * a solid (and a symmetry image); node coordinates at full precision. A
 * tolerance not above 0 becomes 0.1 times the smallest cell edge and is
 * returned. 0, or one of the codes below (nothing written). */
enum {
    KX_NEU_EMPTY_LIST = 1,
    KX_NEU_MIXED = 2,          /* the first object is no surface or solid, or the classes differ */
    KX_NEU_IN_ERROR = 3,       /* an object in error, or a solid whose table cannot be made valid */
    KX_NEU_SURFACES = 4,       /* surfaces: a volume mesh cannot be made of them */
    KX_NEU_WRITE_FAILED = 6    /* no stream, no memory, or the stream refused a write */
};
KXAPI int kx_WriteNEU(const SDAP *objects, int symmetry, const char *title, const char *program,
                      const char *version, FILE *out, double *tolerance);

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

/* ---- Point files and column tables ----
 * (model, path, frame or null for the world, kind, layer): kind 0 points
 * only, 1 degree-1 BCurves through them, 2 cubic CCurves. kx_Import3DA
 * makes one object set per polyline of the point file (its codes 1 to 3
 * are those of kx_Read3DA); kx_ImportTable one per run of filled cells of
 * each table row. */
enum {
    KX_TABLE_CANNOT_OPEN = 1,
    KX_TABLE_NO_CORNER = 2,    /* no corner label (table); no points (3DA) */
    KX_TABLE_BAD_ROW = 3,      /* a row with another number of words (table); lines of differing values (3DA) */
    KX_TABLE_BAD_FRAME = 4,    /* the frame cannot be evaluated */
    KX_TABLE_BAD_KIND = 5      /* a kind outside 0 to 2 (nothing read) */
};
#define KX_TABLE_NO_POINTS KX_TABLE_NO_CORNER
KXAPI int kx_ImportTable(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer);
KXAPI int kx_Import3DA(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer);

/* ---- Panel and B-spline surface files ----
 * kx_ImportGDF (model, path, frame or null, kind, layer): the panels of a
 * low-order Geometric Data File grouped into rectangular patches, one
 * bilinear surface a patch (kind 0 BSurf, 1 and 2 BLoftSurf), coincident
 * net points merged; 0, or the code of the last patch's records (1 when
 * their names cannot serve). kx_ImportSAT (model, path, unused, kind,
 * unused): one surface a SAT "exactsur" record; 0 (also for a file without
 * one), or the code of the last surface's records or creation. */
enum {
    KX_GDF_CANNOT_OPEN = 1,
    KX_GDF_SHORT = 2,          /* a short header, a bad panel count or number, or the file ends in a block */
    KX_GDF_BAD_KIND = 3        /* a kind outside 0 to 2 (nothing read) */
};
KXAPI int kx_ImportGDF(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer);
enum {
    KX_SAT_CANNOT_OPEN = 1,
    KX_SAT_BAD_KIND = 5,       /* a kind outside 0 to 2 (nothing read) */
    KX_SAT_BAD_RECORD = 6      /* a record cut short, or numbers that describe no surface (that record is dropped) */
};
KXAPI int kx_ImportSAT(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer);

/* ---- RUL ruling files ----
 * (open binary stream, ruled surface, direction: 1 the rulings run along
 * u, else along v): appends the surface's section of 24-byte records
 * (rulings, then its visible magnets, rings, snakes and contours in ruling
 * parameters; reals as MBF singles). The stream must allow seeking back. */
enum {
    KX_RUL_INVALID_TABLE = 1,  /* the surface's table cannot be made valid (nothing written) */
    KX_RUL_WRITE_FAILED = 2    /* no stream, no memory, or the stream refused a write or a seek */
};
KXAPI int kx_WriteRULForObject(FILE *out, kx_OBJ surface, int direction);

/* ---- PLX files ----
 * kx_WritePLXHeader (path, model name, surface count, model): creates the
 * file with its four header lines; 0, or 1 when it cannot be written.
 * kx_WritePLX (path, surface, E, theta in degrees, thickness, constraint,
 * style 0 to 2, decimal places): appends one surface section (nodes,
 * links, triangles, plane contours, magnets and snakes). 0, the code of
 * the first link whose geodesic failed (the section is written), or one of
 * the codes below. kx_ImportPLX (model, path, frame or null, flags: 1 a
 * Line a link, 2 a BSurf a triangle, 4 a TriMesh a surface, layer): the
 * nodes as FramePoints; reads both the writer's layout and the shorter
 * one without the UNITS line and the guest sections. */
enum {
    KX_PLX_NO_NORMALS = 1,     /* the surface's divisions, table or normals cannot be had (nothing written) */
    KX_PLX_NO_SPREAD = 6,      /* every grid point equals the first corner */
    KX_PLX_NO_BOUNDARY = 7,    /* a TrimSurf without boundary or triangulation (nothing written) */
    KX_PLX_INNER_LOOPS = 8,    /* a TrimSurf with inner loops (nothing written) */
    KX_PLX_NO_TABLE = 9,       /* a TrimSurf whose base surface has no table or normals (nothing written) */
    KX_PLX_CANNOT_APPEND = 10, /* the file cannot be opened for appending or written */
    KX_PLX_BAD_STYLE = 11      /* a style outside 0 to 2 (nothing written) */
};
KXAPI int kx_WritePLXHeader(const char *path, const char *modelName, int count, kx_MODEL model);
KXAPI int kx_WritePLX(const char *path, kx_OBJ surface, double E, double theta, double thickness, int constraint,
                      int style, int precision);
enum {
    KX_PLX_CANNOT_OPEN = 1,
    KX_PLX_SHORT = 2,          /* a header, node, link or triangle line missing, or a count past the file */
    KX_PLX_BAD_WORD = 3        /* a coordinate that is no number, or a node number outside the surface's */
};
KXAPI int kx_ImportPLX(kx_MODEL model, const char *path, kx_OBJ frame, int flags, int layer);

/* ---- SMS card files ----
 * kx_ImportSMS (model, path, points in the frame F0, write the log
 * "sms_log.txt" beside the file): 0 or the code of the first card that
 * fails (1 to 14 as the cards' rules give them, or the codes below);
 * objects made before stay. kx_WriteSMS (open text stream, model, curves,
 * tolerance, test number): the curves as frames and curve lines of lines
 * and arcs; 0, or a code below. */
enum {
    KX_SMS_BAD_NAME = 15,      /* a CLIN or FRAM name that cannot name objects (at most 9 characters of a name) */
    KX_SMS_BAD_COUNT = 16,     /* a READ count of more rows than the file holds */
    KX_SMS_BAD_NUMBER = 17,    /* a field that must be a number (or a view 1 to 3, a type 0 to 2) is not */
    KX_SMS_WRITE_UNITS = 1,    /* the model's units are not 1 to 5 (nothing written) */
    KX_SMS_WRITE_FAILED = 2,   /* no stream, no memory, or the stream refused a write */
    KX_SMS_WRITE_NOTHING = 3   /* no object of the list is a curve that evaluates (nothing written) */
};
KXAPI int kx_ImportSMS(kx_MODEL model, const char *path, int useFrame, int writeLog);
KXAPI int kx_WriteSMS(FILE *out, kx_MODEL model, const SDAH *objects, double tol, int test);

KX_END_DECLS

#endif
