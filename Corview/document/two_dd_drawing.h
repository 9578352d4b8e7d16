// The 2DD drawing: the system's own binary 2-D drawing file, and the
// three-view lines drawing made from a 3DA point file.
//
// Layout: an 81-byte header (45 bytes of title padded with blanks, then 36
// bytes of filler), then 9-byte records of a one-byte code and two single
// reals in Microsoft Binary Format, until the end record (code 26).
// Codes: "1" colour (first real), "2" group (layer or contour level),
// an upper-case letter a move to (x, y), a lower-case letter a draw to it.
// The three-view drawing puts the view in the letter: 64 + 32 x pen + view,
// view 1 body plan, 2 profile, 3 plan, 4 sheet frame.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <cstdio>
#include <string>
#include <vector>

constexpr int k2DDHeaderSize = 81;
constexpr int k2DDRecordSize = 9;
constexpr int k2DDEndCode = 26;

// Result codes of kx_Make2DDDrawing beyond those of the 3DA reader (1 the
// file cannot be opened, 2 it is empty, 3 a line cannot be read).
constexpr int k2DDBadArrangement = 4;
constexpr int k2DDWriteFailed = 5;

// A wire of the three-view drawing: its colour and its nodes (x, y, z in
// single precision, as the drawing keeps them).
struct Wire2DD {
    int colour = 0;
    std::vector<float> xyz;
    int count() const { return int(xyz.size() / 3); }
    const float *node(int i) const { return xyz.data() + 3 * i; }
};

// Writes one record (code, x, y in MBF) with one fwrite and counts it.
// 0, or 1 when the write failed (the counter then stays).
int kx_Write2DDRecord(FILE *out, int code, double x, double y, int *counter);

// Maps a 3-D point into view 1 (body plan), 2 (profile) or 3 (plan) and
// writes it as a move (pen 0) or a draw (pen 1). 0, or 1 on a write failure.
int kx_Write2DDViewPoint(int view, double originX, double originY, double sign, double factor, int pen,
                         const double *point, FILE *out, int *counter);

// The distinct values of coordinate c (0 x, 1 y, 2 z) over the first nodes
// of the wires, two values within tol counting as one, ascending.
std::vector<double> kx_ListContourLevels(const std::vector<Wire2DD> &wires, int c, double tol);

// Writes the wires of one view (see the .cpp for the rules). masks holds the
// constant-coordinate bits of each wire (bit 0 x, bit 1 y, bit 2 z).
// 0, or 1 on a write failure.
int kx_Write2DDView(const std::vector<Wire2DD> &wires, const std::vector<int> &masks, int view, double sign,
                    int arrangement, double size, double originX, double originY, double factor,
                    double division, FILE *out, int *counter);

// The three-view drawing of a 3DA file into an open binary stream: 0, the
// 3DA reader's error (1, 2, 3, nothing written), k2DDBadArrangement for an
// arrangement outside 1 to 6 (nothing written) or k2DDWriteFailed.
int kx_Make2DDDrawing(const char *path3da, double bodyPlanFactor, double division, int colourFlag, int colour,
                      int arrangement, FILE *out);

// Writes the 81-byte header: the title in 45 bytes padded with blanks, then
// 36 bytes of fill. 0, or 1 on a write failure.
int Write2DDHeader(FILE *out, const std::string &title, char fill);

// A record as read back.
struct Record2DD {
    unsigned char code = 0;
    float x = 0, y = 0;
};

// Reads a drawing: the title (45 bytes, trailing blanks kept) and the
// records up to the end record or the end of the file (the end record is
// not returned). 0; 1 when the file cannot be opened; 2 when it is shorter
// than its header.
int Read2DD(const char *path, std::string *title, std::vector<Record2DD> *records);

// The conversions of a drawing file into the other 2-D formats.
enum class Drawing2DFormat { DXF, TwoDA, TwoPA, PolyArcDXF };
// Converts the drawing at drawingPath and puts the result at target
// through a temporary file renamed into place: 0; 1 the drawing cannot be
// read; 2 the target cannot be written (why in *error); 3 the conversion
// failed.
int Convert2DDrawing(const char *drawingPath, const QString &target, Drawing2DFormat format, kx_MODEL model,
                     int places, double tolerance, int withUnits, QString *error);
