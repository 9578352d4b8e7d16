// Plain routines that turn evaluated kernel objects into OpenGL primitives,
// and the sixteen-colour palette. Colour indexes are mapped to RGB through
// the colour table of the view that draws (the views run in RGBA).
//
// The routines do not decide whether an object is shown: the caller skips
// hidden and erroneous objects and passes the visibility value as the
// drawing flags. Every routine that emits vertices repeats them for each
// symmetry image while the symmetry switch is on (mirrors first, then the
// rotational copies). In the write-to-file mode the polylines' vertices go
// to the vertex writer instead of OpenGL.
#pragma once

#include <cstdint>
#include <cstdio>
#include <kxkernel/kxbase.h>

struct TableChain;
struct BRep;
struct DrawnForm;

// Pass-through codes issued before each polyline and each group of points.
constexpr float KX_GL_POLYLINE = 1536.0f;
constexpr float KX_GL_POINT_CLOUD = 1537.0f;

// The sixteen-colour palette: 1 and the colour for 0 to 15, else 0 with the
// outputs untouched.
int kx_gl_PaletteColor(int n, float *red, float *green, float *blue);

// The colour table that colour indexes select from (entries 0 to n-1).
void kx_gl_SetColourTable(const uint8_t (*rgb)[3], int n);
// Sets the current colour by index (glIndexi in a colour-index context).
void kx_gl_Index(int index);

// Recording (views/drawn_forms.h): while a form is installed, the routines
// put their line strips, points and colour indexes into it and send nothing
// to GL (the Bezier routines record the points the evaluator would give). Returns the form installed
// before; null ends the recording.
DrawnForm *kx_gl_SetRecorder(DrawnForm *form);
DrawnForm *kx_gl_GetRecorder();

void kx_gl_SetSymmetry(int flag);
int kx_gl_GetSymmetry();

// Write-to-file mode. While it is on, every vertex of a polyline that a
// routine would draw is handed to the vertex writer (point, index in its
// polyline counted from 0, the polyline's colour) and nothing is drawn;
// points are never written. A writer installed with kx_gl_SetVertexWriter
// takes them; without one they become 3DA lines on the out file
// (kx_gl_WriteVertex, views/write_to_file.h).
typedef void (*kx_gl_VertexWriterFn)(const double point[3], int index, int colour);
void kx_gl_SetWriteToFile(int on);
int kx_gl_GetWriteToFile();
FILE *kx_gl_SetOutFile(FILE *file);
FILE *kx_gl_GetOutFile();
void kx_gl_SetVertexWriter(kx_gl_VertexWriterFn writer);

// One node of a table chain: its lines (flags > 0: bit 1 lines, bit 2
// points; flags <= 0: lines of a colour code of 0 or more, points of a
// negative code) in colour, or with colour -1 in the lines' own colour codes
// (a code of 0 stands for the owning object's colour, ownColour).
void kx_gl_DrawChainNode(const TableChain *node, int erase, int flags, const int32_t *sym, int colour,
                         int ownColour);
// As kx_gl_DrawChainNode with no owning object known (own colour 7).
void kx_gl_DrawTable(const TableChain *node, int erase, int flags, const int32_t *sym, int colour);
void kx_gl_DrawObjectTable(kx_OBJ object, int erase, int flags, const int32_t *sym, int ownColour);
void kx_gl_DrawPoint(kx_OBJ object, int erase, const int32_t *sym);
void kx_gl_DrawCurve(kx_OBJ object, int erase, int flags, const int32_t *sym);
// Edge 1 (v = 0), 2 (u = 1), 3 (v = 1) or 4 (u = 0) of a surface.
void kx_gl_DrawSurfaceEdge(kx_OBJ surface, int edge, int erase, int colour, const int32_t *sym);
void kx_gl_DrawSurfaceULine(int row, int lastColumn, int erase, int colour, const struct s_Array *table,
                            const int32_t *sym);
void kx_gl_DrawSurfaceVLine(int column, int lastRow, int erase, int colour, const struct s_Array *table,
                            const int32_t *sym);
void kx_gl_DrawSurface(kx_OBJ object, int erase, int colour, int flags, int net, const int32_t *sym);
void kx_gl_DrawTrimSurfTables(kx_OBJ object, int erase, int flags, const int32_t *sym);
// The triangle edges (and with normals set the vertex normals) of a trimmed
// surface; offset (or null) moves every edge; sym null draws no images. The
// caller sets the colour.
void kx_gl_DrawTrimSurfMesh(kx_OBJ object, int normals, const double *offset, const int32_t *sym);
void kx_gl_DrawContours(kx_OBJ object, int erase, const int32_t *sym);
void kx_gl_DrawSolid(kx_OBJ object, int erase, int colour, int flags, const int32_t *sym);
// One line of a solid table [0..I][0..J][0..K][1..3] along its first,
// second or third index through (i, j, k); the running index is given as
// its upper bound.
void kx_gl_DrawSolidLineU(int i, int j, int k, int erase, int colour, const struct s_Array *table,
                          const int32_t *sym);
void kx_gl_DrawSolidLineV(int i, int j, int k, int erase, int colour, const struct s_Array *table,
                          const int32_t *sym);
void kx_gl_DrawSolidLineW(int i, int j, int k, int erase, int colour, const struct s_Array *table,
                          const int32_t *sym);
// A polyline through the rows 0..n of a [0..n][0..2] array.
void kx_gl_DrawPolyline(const struct s_Array *points, int erase, int colour, const int32_t *sym);
void kx_gl_DrawComposite(kx_OBJ object, int erase, int colour, int flags, const int32_t *sym);
void kx_gl_DrawBRepFaces(const BRep *brep, int erase, int colour, int flags, const int32_t *sym);

// Bezier drawing: curves, surface lines, edges and contours as cubic
// segments through OpenGL's one-dimensional evaluator, with as many steps
// per segment as its size and turning on the screen ask for. Objects and
// segments wholly off the picture are skipped. The caller sets the colour.
void kx_gl_DrawCurveBezier(kx_OBJ object, const int32_t *sym, const double *model, const double *proj,
                           const int *viewport);
void kx_gl_DrawSurfaceBezier(kx_OBJ object, int flags, const int32_t *sym, const double *model,
                             const double *proj, const int *viewport);
void kx_gl_DrawContoursBezier(kx_OBJ object, const int32_t *sym, const double *model, const double *proj,
                              const int *viewport);
void kx_gl_DrawSurfaceEdgeBezier(kx_OBJ surface, int edge, int colour, int bezier, const int32_t *sym,
                                 const double *model, const double *proj, const int *viewport);
// A Hermite spline (list [0..n], table [0..n][0..1][1..3]) as Bezier
// segments, or as a line strip through its points with bezier 0.
void kx_gl_DrawHermiteSpline(const struct s_Array *list, const struct s_Array *table, int bezier,
                             const int32_t *sym, const double *model, const double *proj,
                             const int *viewport);
// One cubic segment of four control points (12 doubles); the number of
// steps it was drawn with, 0 when it lies off the picture.
int kx_gl_DrawBezierSegment(const double *points, const double *model, const double *proj,
                            const int *viewport);
// The steps kx_gl_DrawBezierSegment draws the segment with, 0 when it
// draws nothing.
int kx_gl_BezierSegmentSteps(const double *points, const double *model, const double *proj,
                             const int *viewport);
// Chords first to last - 1 of a segment drawn in n steps, as
// kx_gl_DrawBezierSegment draws them: the same evaluator points.
void kx_gl_DrawBezierChords(const double *points, int n, int first, int last);
// The steps a segment of four projected control points (x, y pairs) asks
// for by its size and turning (at least 1, at most INT_MAX).
int kx_gl_BezierSteps(const double *xy);
// The most steps a segment whose visible part lies in a width x height
// rectangle of the picture (in pixels) is drawn with: its greatest possible
// length there, 3 (width + height), at least 1.
// kx_gl_BezierSegmentSteps never gives more, whatever the control points.
int kx_gl_BezierStepLimit(double width, double height);
// 1 when the box (min x, y, z, max x, y, z) may show in the picture.
int kx_gl_IsBoxVisible(const double *box, const double *model, const double *proj, const int *viewport);
int kx_gl_IsSymmetricBoxVisible(const double *box, const int32_t *sym, const double *model,
                                const double *proj, const int *viewport);
