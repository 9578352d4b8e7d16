// The polyline reader of 2-D drawing files.
#include "exchange/poly_arc.h"

#include <cstdint>

#include "kxkernel/dxf.h"

namespace kxi {

namespace {

float mbfAt(const unsigned char *b) {
    MBF m;
    for (int i = 0; i < 4; ++i)
        m.bytes[i] = b[i];
    float f = 0;
    fmsbtoieee(&m, &f);
    return f;
}

// x truncated to an integer; values beyond the int range are clamped.
int truncated(float x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0f) return INT32_MAX;
    if (x <= -2147483648.0f) return INT32_MIN;
    return int(x);
}

} // namespace

bool readDrawingPolylines(FILE *in, std::vector<DrawingPolyline> &out, int startColour, int *lastColour) {
    out.clear();
    if (!in) return false;
    unsigned char head[81];
    if (std::fread(head, 1, sizeof head, in) != sizeof head) return !std::ferror(in);
    int colour = startColour, layer = 0;
    if (lastColour) *lastColour = colour;
    for (;;) {
        int c = std::fgetc(in);
        if (c == EOF) return !std::ferror(in);
        if (c == 26) return true;
        // Colour and group records are written with the characters "1" and
        // "2"; the bytes 1 and 2 of older drawings mean the same.
        if (c == '1' || c == '2') c -= '0';
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && c != 1 && c != 2) continue;
        unsigned char b[8];
        const size_t got = std::fread(b, 1, 8, in);
        if (got != 8) return !std::ferror(in);
        const float x = mbfAt(b), y = mbfAt(b + 4);
        if (c == 1) {
            colour = truncated(x);
            if (lastColour) *lastColour = colour;
        } else if (c == 2) {
            layer = truncated(x);
        } else {
            if (c <= 'Z') out.push_back(DrawingPolyline{});
            if (out.empty()) continue;
            out.back().pts.push_back({double(x), double(y)});
            out.back().colour = colour;
            out.back().layer = layer;
        }
    }
}

} // namespace kxi
