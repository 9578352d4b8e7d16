#include "views/write_to_file.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/geomtypes.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <algorithm>
#include <cmath>

namespace {

int g_writeToFile = 0;
FILE *g_outFile = nullptr;
int g_numPlaces[4] = {0, 0, 0, 0};
int g_failed = 0;
constexpr int kPointLineLimit = 127;
int g_writeColour = 0;

int AxisWidth(double lo, double hi) {
    auto width = [](double c) {
        const double a = std::fabs(c);
        return a < 1 ? 3 : int(std::ceil(std::log10(a))) + 1;
    };
    return std::max(width(lo), width(hi));
}

} // namespace

void kx_gl_SetWriteToFile(int on) { g_writeToFile = on ? 1 : 0; }

int kx_gl_GetWriteToFile() { return g_writeToFile; }

FILE *kx_gl_GetOutFile() { return g_outFile; }

FILE *kx_gl_SetOutFile(FILE *file) {
    g_outFile = file;
    g_failed = 0;
    return file;
}

void kx_gl_SetNumPlaces(kx_MODEL model, int extra) {
    if (!model) {
        g_numPlaces[0] = 0;
        return;
    }
    g_numPlaces[0] = kx_GetModelPlaces(model) + extra;
    BBox box{};
    kx_GetModelBBox(model, 0, &box);
    for (int k = 0; k < 3; ++k)
        g_numPlaces[k + 1] = AxisWidth(box.min[k], box.max[k]);
}

const int *kx_gl_GetNumPlaces() { return g_numPlaces; }

int kx_gl_WriteVertex(const double *p, int index, int colour) {
    // A broken setup is reported and nothing is written: a line without its
    // stream or its number format would be lost or unreadable.
    if (!g_writeToFile) return kx_Assert("writetofile", "kx_gl_draw", 90), g_failed = 1, 1;
    if (g_numPlaces[0] == 0) return kx_Assert("numplaces[0]", "kx_gl_draw", 91), g_failed = 1, 1;
    if (!g_outFile) return kx_Assert("outfile", "kx_gl_draw", 92), g_failed = 1, 1;
    // A coordinate that overflowed would be written as text that reads back
    // as no number: the export is refused (flag 2).
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
        g_failed = 2;
        return 1;
    }
    int c = ((colour % 16) + 16) % 16;
    if (c == 0) c = 16;
    const int pen = index == 0 ? 0 : c;
    const int P = g_numPlaces[0];
    char line[1100];
    int n = std::snprintf(line, sizeof line, "%2i %*.*f %*.*f %*.*f\n", pen, P + g_numPlaces[1], P, p[0],
                          P + g_numPlaces[2], P, p[1], P + g_numPlaces[3], P, p[2]);
    // Point readers take the first 127 characters of a line: columns padded
    // for a model of huge extent give up their padding, and a line that is
    // still longer (coordinates of hundreds of digits) would read back as
    // other numbers.
    if (n - 1 > kPointLineLimit)
        n = std::snprintf(line, sizeof line, "%2i %.*f %.*f %.*f\n", pen, P, p[0], P, p[1], P, p[2]);
    if (n < 0) {
        g_failed = 1;
        return 1;
    }
    if (n - 1 > kPointLineLimit) {
        g_failed = 2;
        return 1;
    }
    if (std::fputs(line, g_outFile) < 0) {
        g_failed = 1;
        return 1;
    }
    return 0;
}

int kx_gl_WriteFailed() { return g_failed ? g_failed : (g_outFile && std::ferror(g_outFile)) ? 1 : 0; }

void kx_gl_SetWriteColour(int colour) { g_writeColour = colour; }

int kx_gl_GetWriteColour() { return g_writeColour; }
