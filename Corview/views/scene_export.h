// Scenes for outside renderers: the POV-Ray objects of a surface (smooth
// triangles seen in the scene's axes, the model's z up) and the VRML 1.0
// conversion of a PAT point-grid file (quadrilateral faces).
#pragma once

#include <kxkernel/kxbase.h>

#include <cstdio>
#include <string>

// Appends the surface's object blocks to a POV-Ray scene, one block per
// symmetry image when includeSymmetry is set; nothing for an object whose
// triangles cannot be had. The number format follows the model's places.
void kx_gl_WritePOVObject(FILE *file, kx_MODEL model, kx_OBJ surface, int includeSymmetry);

// A scene vector's printf format: "<" and three numbers " %W.Pf" with
// W = places + 5, separated by commas, and ">".
std::string PovVectorFormat(int places);

// Codes of the VRML conversion.
constexpr int kVRMLOk = 0;
constexpr int kVRMLCannotCreate = 2;
constexpr int kVRMLCannotOpenInput = 56;
constexpr int kVRMLBadPoint = 57;

// Converts a PAT file (without normals) into a VRML 1.0 scene written to an
// open stream: 0, or 57 when a surface has no readable first point.
int WriteVRMLStream(FILE *in, FILE *out);
// The same on paths; the output goes through a temporary file renamed into
// place and is left untouched on any failure: 0, 56 the input cannot be
// opened, 2 the output cannot be written, 57 a bad point.
int WriteVRMLFile(const char *inputPath, const char *outputPath);
void WriteVRMLMaterials(FILE *out);
int WriteVRMLSurface(FILE *in, FILE *out, const char *nodeName);
void WriteVRMLFaces(FILE *out, int columns, int rows);
