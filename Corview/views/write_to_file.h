// The write-to-file form of the drawing routines: with the mode on, every
// vertex that a routine would send to OpenGL as part of a polyline becomes
// one 3DA line "%2i %*.*f %*.*f %*.*f": a pen code (0 for the first vertex
// of a polyline, else its colour with 0 written as 16), then x, y and z.
//
// Caller's order: set the symmetry switch, open the stream,
// kx_gl_SetWriteToFile(1), kx_gl_SetOutFile(stream), kx_gl_SetNumPlaces(model,
// 2), draw the objects, kx_gl_SetWriteToFile(0), then check kx_gl_WriteFailed()
// before closing the stream.
#pragma once

#include <kxkernel/kxbase.h>

#include <cstdio>

void kx_gl_SetWriteToFile(int on);
int kx_gl_GetWriteToFile();
// Sets the stream and clears the failure flag; returns the stream.
FILE *kx_gl_SetOutFile(FILE *file);
FILE *kx_gl_GetOutFile();
// Decimal places (the model's plus extra) and the integer widths of the three
// axes from the model's box; a null model sets the places to 0 only.
void kx_gl_SetNumPlaces(kx_MODEL model, int extra);
// The four values: places, then the widths of x, y and z.
const int *kx_gl_GetNumPlaces();
// Writes one vertex line: 0, or 1 when the mode is off, the places are 0, no
// stream is set or the write failed (nothing is written then, and the
// failure flag is set).
int kx_gl_WriteVertex(const double *point, int index, int colour);
// 1 when a vertex could not be written since the stream was set, 2 when a
// vertex was refused for a coordinate that is not a finite number.
int kx_gl_WriteFailed();
// Remembers the colour of the polyline that comes next (the drawing
// routines call it where they set their colour).
void kx_gl_SetWriteColour(int colour);
int kx_gl_GetWriteColour();
