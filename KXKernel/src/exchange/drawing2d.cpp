// Conversions of 2-D drawing files (a 45-byte title, 36 filler bytes, then
// 9-byte records of a command byte and two Microsoft Binary Format singles,
// ending with the byte 26) into DXF R12, 2DA point text and polyline-arc text, and the kernel's
// 2-D drawing containers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/dxf_writer.h"
#include "exchange/poly_arc.h"
#include "kxkernel/array.h"
#include "kxkernel/dxf.h"

namespace kxi {

namespace {

// 1: the pen letter gives the layer; 2 (after the first layer record of a
// DXF conversion, for the rest of the process): layer records only.
int gLayerMode = 1;

constexpr int kHeaderBytes = 81;
constexpr int kEndMark = 26;

float msbfToFloat(const unsigned char *b) {
    MBF m;
    std::memcpy(m.bytes, b, 4);
    float f = 0;
    fmsbtoieee(&m, &f);
    return f;
}

enum class ReadResult { Ok, End, Error };

ReadResult readPoint(FILE *in, float &x, float &y) {
    unsigned char b[8];
    const size_t n = std::fread(b, 1, 8, in);
    if (n != 8) return std::ferror(in) ? ReadResult::Error : ReadResult::End;
    x = msbfToFloat(b);
    y = msbfToFloat(b + 4);
    return ReadResult::Ok;
}

struct Reader {
    FILE *in;
    int penColour = 1;
    bool error = false;
    bool end = false;

    void setLayer(int n) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", n);
        kx_DXFSetLayer(buf);
    }

    // Reads command bytes up to the next pen letter, applying colour and
    // layer records: 0 with the pen value (0 for a move, the pen colour for a
    // draw), or -1 at the end mark or the end of the file; 0 with error set
    // on a read error.
    int command(int &pen) {
        for (;;) {
            int c = std::fgetc(in);
            // Colour and group records are written with the characters "1"
            // and "2"; the bytes 1 and 2 of older drawings mean the same.
            if (c == '1' || c == '2') c -= '0';
            if (c == EOF) {
                if (std::ferror(in)) {
                    error = true;
                    return 0;
                }
                return -1;
            }
            if (c == kEndMark) return -1;
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
                const bool move = c <= 'Z';
                if (gLayerMode == 1) setLayer(move ? c - 'A' + 1 : c - 'a' + 1);
                pen = move ? 0 : penColour;
                return 0;
            }
            if (c == 1 || c == 2) {
                float x, y;
                const ReadResult r = readPoint(in, x, y);
                if (r == ReadResult::Error) {
                    error = true;
                    return 0;
                }
                if (r == ReadResult::End) return -1;
                if (c == 1) {
                    penColour = int(x);
                    kx_DXFSetColor(int(x));
                } else {
                    gLayerMode = 2;
                    setLayer(int(x));
                }
            }
        }
    }
};

void openPolyline(FILE *out, float x, float y) {
    kx_DXFPoly2D(out);
    kx_DXFVertex(out, x, y, 0.0f, 0);
}

// The entity loop of the DXF conversion; returns 1 on a read error.
int entities(FILE *in, FILE *out) {
    Reader rd{in};
    unsigned char skip[kHeaderBytes];
    if (std::fread(skip, 1, kHeaderBytes, in) != size_t(kHeaderBytes)) return std::ferror(in) ? 1 : 0;
    bool open = false, ahead = false;
    int aheadCmd = 0, aheadPen = 0;
    for (;;) {
        int pen = 0, cmd;
        if (ahead) {
            cmd = aheadCmd;
            pen = aheadPen;
            ahead = false;
        } else {
            cmd = rd.command(pen);
        }
        if (cmd == -1 || rd.error) break;
        float x, y;
        const ReadResult r = readPoint(in, x, y);
        if (r == ReadResult::Error) rd.error = true;
        if (r != ReadResult::Ok) break;
        if (pen == 0) {
            if (open) {
                kx_DXFCodeStr(out, 0, "SEQEND");
                open = false;
            }
            aheadCmd = rd.command(aheadPen);
            ahead = true;
            if (aheadCmd == -1 || rd.error) break;
            if (aheadPen > 0) {
                openPolyline(out, x, y);
                open = true;
            }
        } else if (pen > 0) {
            if (open) {
                kx_DXFVertex(out, x, y, 0.0f, 0);
            } else {
                aheadCmd = rd.command(aheadPen);
                ahead = true;
                if (aheadCmd == -1 || rd.error) return rd.error ? 1 : 0;
                if (aheadPen > 0) {
                    openPolyline(out, x, y);
                    open = true;
                }
            }
        } else {
            if (open) {
                kx_DXFCodeStr(out, 0, "SEQEND");
                open = false;
            }
            kx_DXFSetColor(-pen);
        }
    }
    if (open) kx_DXFCodeStr(out, 0, "SEQEND");
    return rd.error ? 1 : 0;
}

// Right-aligned fixed text of a value in a field.
std::string fixedField(double v, int decimals, int width) {
    char buf[400];
    formatFixed(buf, sizeof buf, v, decimals < 0 ? 0 : (decimals > 30 ? 30 : decimals));
    std::string s = buf;
    if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), ' ');
    return s;
}

} // namespace

} // namespace kxi

extern "C" {

int kx_Twodd2dxf(FILE *drawing, FILE *dxf, kx_MODEL model, int withUnits) {
    if (!drawing || !dxf) {
        if (drawing) std::fclose(drawing);
        if (dxf) std::fclose(dxf);
        return 1;
    }
    char title[46] = {0};
    const size_t n = std::fread(title, 1, 45, drawing);
    bool visible = false;
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<signed char>(title[i]) <= ' ')
            title[i] = ' ';
        else
            visible = true;
    }
    title[n] = 0;
    if (visible) kx_DXFCodeStr(dxf, 999, title);
    std::rewind(drawing);
    const int units = withUnits ? kx_DXFUnits(model) : 0;
    kxi::DxfCall call;
    kx_DXFInit();
    kxi::dxfSetColourMapping(1);
    kx_DXFStartSection(dxf, "HEADER");
    kx_DXFCodeStr(dxf, 9, "$ACADVER");
    kx_DXFCodeStr(dxf, 1, "AC1009");
    kx_DXFCodeStr(dxf, 9, "$INSUNITS");
    kx_DXFCodeInt(dxf, 70, units);
    kx_DXFEndSection(dxf);
    kx_DXFStartSection(dxf, "ENTITIES");
    const int err = kxi::entities(drawing, dxf);
    if (!err) kx_DXFTail(dxf);
    std::fclose(drawing);
    const int closed = std::fclose(dxf);
    return err || closed != 0 ? 1 : 0;
}

int kx_TwoDD22DA(FILE *drawing, FILE *out, int decimals) {
    if (!out) return EOF;
    if (drawing) {
        // The title and filler are skipped as bytes: a line-end byte inside
        // them must not shift the records that follow.
        unsigned char head[kxi::kHeaderBytes];
        if (std::fread(head, 1, sizeof head, drawing) == sizeof head) {
            int colour = 7;
            for (;;) {
                int c = std::fgetc(drawing);
                if (c == '1' || c == '2') c -= '0';
                if (c == EOF || c == kxi::kEndMark) break;
                const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
                if (!letter && c != 1 && c != 2) continue;
                float x, y;
                if (kxi::readPoint(drawing, x, y) != kxi::ReadResult::Ok) break;
                if (c == 1) {
                    colour = int(x);
                } else if (letter) {
                    char pen[16];
                    std::snprintf(pen, sizeof pen, "%2d", c <= 'Z' ? 0 : colour);
                    const std::string line = std::string(pen) + " " + kxi::fixedField(x, decimals, 6) + " " +
                                             kxi::fixedField(y, decimals, 6) + "\n";
                    std::fputs(line.c_str(), out);
                }
            }
        }
    }
    return std::fclose(out);
}

int kx_TwoDD22PA(FILE *drawing, FILE *out, int decimals, double tolerance) {
    if (!out) return 1;
    int result = 0;
    try {
        // The polylines are read from the drawing's start whatever the
        // stream's position, in two passes: the first follows the colour
        // records to the end of the drawing, and the second starts with the
        // colour the first left (layer 0), so a polyline that no colour
        // record precedes carries the drawing's last colour.
        std::vector<kxi::DrawingPolyline> lines;
        int lastColour = 7;
        if (drawing) std::rewind(drawing);
        if (!drawing || !kxi::readDrawingPolylines(drawing, lines, 7, &lastColour)) result = 1;
        if (drawing && lastColour != 7) {
            std::rewind(drawing);
            if (!kxi::readDrawingPolylines(drawing, lines, lastColour)) result = 1;
        }
        for (kxi::DrawingPolyline &pl : lines) {
            kxi::removeDuplicatePoints(pl.pts, tolerance);
            const auto rows = kxi::polyArcApprox(pl.pts, tolerance);
            if (rows.empty()) continue;
            char head[64];
            std::snprintf(head, sizeof head, "%d %d %d\n", int(rows.size()) - 1, pl.colour, pl.layer);
            std::string text = head;
            for (const auto &r : rows)
                text += kxi::fixedField(r[0], decimals, 7) + " " + kxi::fixedField(r[1], decimals, 7) + " " +
                        kxi::fixedField(r[2], 5, 8) + "\n";
            if (std::fputs(text.c_str(), out) == EOF) result = 1;
        }
    } catch (...) {
        result = 1;
    }
    if (std::fclose(out) != 0) result = 1;
    return result;
}

s_Array *kx_InitializeWire(Wire *w) {
    if (!w) return nullptr;
    w->a = 0;
    w->b = 0;
    w->block = nullptr;
    return kx_InitializeArray(&w->values, kx_ARRAY_REAL);
}

int kx_DeallocateWire(Wire *w) {
    if (!w) return 0;
    std::free(w->block);
    w->block = nullptr;
    return kx_Redim(&w->values, 0);
}

void kx_DeallocateDrawing(Drawing *d) {
    if (!d) return;
    // Each wire's values go with its block: a drawing freed whole leaves
    // nothing behind.
    for (uint32_t i = 0; d->wires && i < d->nWires; ++i)
        kx_DeallocateWire(&d->wires[i]);
    std::free(d->wires);
    std::free(d->block);
    std::free(d);
}

int kx_Make2DOrthoDrawing(void *) { return 0; }

void kx_AddWireToDrawing(void) {}

} // extern "C"
