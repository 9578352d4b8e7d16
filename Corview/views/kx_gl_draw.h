// Plain routines that turn evaluated kernel objects into OpenGL primitives,
// and the sixteen-colour palette. Colour indexes are mapped to RGB through
// the colour table of the view that draws (the views run in RGBA).
#pragma once

#include <cstdint>
#include <kxkernel/kxbase.h>

struct TableChain;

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

void kx_gl_SetSymmetry(int flag);
int kx_gl_GetSymmetry();

void kx_gl_DrawTable(const TableChain *node, int erase, int flags, const int32_t *sym, int colour);
void kx_gl_DrawObjectTable(kx_OBJ object, int erase, int flags, const int32_t *sym, int ownColour);
void kx_gl_DrawPoint(kx_OBJ object, int erase, const int32_t *sym);
void kx_gl_DrawCurve(kx_OBJ object, int erase, int flags, const int32_t *sym);
void kx_gl_DrawSurfaceULine(int row, int lastColumn, int erase, int colour, const struct s_Array *table,
                            const int32_t *sym);
void kx_gl_DrawSurfaceVLine(int column, int lastRow, int erase, int colour, const struct s_Array *table,
                            const int32_t *sym);
void kx_gl_DrawSurface(kx_OBJ object, int erase, int colour, int flags, int net, const int32_t *sym);
void kx_gl_DrawContours(kx_OBJ object, int erase, const int32_t *sym);
void kx_gl_DrawSolid(kx_OBJ object, int erase, int colour, int flags, const int32_t *sym);
