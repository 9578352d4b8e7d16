/*
 * Turns a file of 3D point lists into a flat drawing of fixed-size records, reads such drawings
 * back and converts them to other formats. kx_Make2DDDrawing groups the points into wires,
 * measures them, lays out the sheet for the chosen arrangement, and writes header, frame, axes,
 * views and an end record in that order. Every point of a view goes through kx_Write2DDViewPoint,
 * which projects it, and then kx_Write2DDRecord, which encodes it. Write failures are gathered in
 * a flag and reported at the end rather than stopping the drawing. Convert2DDrawing hands a
 * finished drawing to one of four converters and commits the result only on success.
 */
#include "document/two_dd_drawing.h"
#include "document/regular_file.h"
#include <QFile>

#include "document/export_stream.h"

#include <kxkernel/access.h>
#include <kxkernel/dxf.h>
#include <kxkernel/strutil.h>
#include <kxkernel/tabulated.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Margins as fractions of the model's range, added at both ends: X from 0 to 100 becomes -5 to
// 105, and Y from 0 to 10 becomes -1 to 11.
constexpr double kPadX = 0.05;
constexpr double kPadYZ = 0.1;

// Packs pen and view into one code byte. Pen 0 moves and pen 1 draws, so view 1 gives 65 for a
// move and 97 for a line; view 4 is used for the sheet frame.
int ViewCode(int pen, int view) { return 64 + 32 * pen + view; }

// The wires of a point list: a move starts a wire; its colour is the pen of
// the move (the code of the line after it), 16 standing for colour 0.
std::vector<Wire2DD> WiresOf(s_3DNodeLink *last) {
    std::vector<Wire2DD> wires;
    if (!last) return wires;
    // The list is circular and is passed by its last node, so last->next is the first. The loop
    // tests for the end after storing a node, which keeps the last one in the wire.
    const s_3DNodeLink *p = last->next;
    Wire2DD current;
    auto flush = [&] {
        // A wire needs two nodes to draw a line, so a lone point is dropped. Code further on
        // relies on this when it reads node 0 without a check.
        if (current.count() >= 2) wires.push_back(std::move(current));
        current = Wire2DD();
    };
    for (;;) {
        const s_3DNode &n = p->node;
        if (n.kind == 0 || current.xyz.empty()) {
            flush();
            current.colour = n.pen == 16 ? 0 : n.pen;
        }
        current.xyz.push_back(float(n.x));
        current.xyz.push_back(float(n.y));
        current.xyz.push_back(float(n.z));
        if (p == last) break;
        p = p->next;
    }
    flush();
    return wires;
}

// Sets bit c when coordinate c varies by no more than tol along the wire: a wire lying in a plane
// of constant y gives 2, and one parallel to the x axis gives 2 + 4 = 6.
int ConstantMask(const Wire2DD &w, double tol) {
    int mask = 0;
    for (int c = 0; c < 3; ++c) {
        float lo = w.node(0)[c], hi = lo;
        for (int i = 1; i < w.count(); ++i) {
            lo = std::min(lo, w.node(i)[c]);
            hi = std::max(hi, w.node(i)[c]);
        }
        if (double(hi) - double(lo) <= tol) mask |= 1 << c;
    }
    return mask;
}

} // namespace

// Writes the code in byte 0, x in bytes 1 to 4 and y in bytes 5 to 8, both as Microsoft Binary
// Format floats. Returns 1 on failure or a null file, and counts a record only once it is written.
int kx_Write2DDRecord(FILE *out, int code, double x, double y, int *counter) {
    unsigned char bytes[k2DDRecordSize];
    bytes[0] = static_cast<unsigned char>(code);
    const float fx = float(x), fy = float(y);
    MBF mx{}, my{};
    fieeetomsb(&fx, &mx);
    fieeetomsb(&fy, &my);
    std::memcpy(bytes + 1, mx.bytes, 4);
    std::memcpy(bytes + 5, my.bytes, 4);
    if (!out || std::fwrite(bytes, k2DDRecordSize, 1, out) != 1) return 1;
    if (counter) ++*counter;
    return 0;
}

// Projects a model point onto the sheet. View 1 plots Y against Z, with sign choosing the side of
// the centre line and factor the scale; views 2 and 3 negate X, so larger X lies further left. In
// view 1 with originX 10, sign 1, factor 2 and Y = 3, x is 10 - 6 = 4. Another view writes nothing
// and returns 1.
int kx_Write2DDViewPoint(int view, double originX, double originY, double sign, double factor, int pen,
                         const double *p, FILE *out, int *counter) {
    double x = 0, y = 0;
    switch (view) {
    case 1:
        x = originX - sign * factor * p[1];
        y = originY + factor * p[2];
        break;
    case 2:
        x = originX - p[0];
        y = originY + p[2];
        break;
    case 3:
        x = originX - p[0];
        y = originY + p[1];
        break;
    default:
        return 1;
    }
    return kx_Write2DDRecord(out, ViewCode(pen, view), x, y, counter);
}

std::vector<double> kx_ListContourLevels(const std::vector<Wire2DD> &wires, int c, double tol) {
    std::vector<double> values;
    for (const Wire2DD &w : wires)
        if (w.count() > 0) values.push_back(w.node(0)[c]);
    std::sort(values.begin(), values.end());
    std::vector<double> levels;
    // Each value is compared with the last level kept, not with its neighbour. With tol 0.1, the
    // values 1.0, 1.05 and 1.12 give the levels 1.0 and 1.12.
    for (double v : values)
        if (levels.empty() || v - levels.back() > tol) levels.push_back(v);
    return levels;
}

// Writes the wires of one view. With s = 0 they are drawn whole; with s = 1 the part with x at or
// above d is kept, and with s = -1 the part at or below it. Each wire is preceded by its colour
// record and, in a contour arrangement, its level record.
int kx_Write2DDView(const std::vector<Wire2DD> &wires, const std::vector<int> &masks, int view, double s,
                    int arrangement, double size, double ox, double oy, double f, double d, FILE *out,
                    int *counter) {
    const bool contour = arrangement >= 4 && arrangement <= 6;
    // The level coordinate: x for station lifts (4), y for buttocks (5), z
    // for waterlines (6).
    const int c = arrangement - 4;
    std::vector<double> levels;
    if (contour) levels = kx_ListContourLevels(wires, c, size * 1e-5);
    // The coordinate the view looks along: x for the body plan, y for the
    // profile, z for the plan.
    const int along = view == 1 ? 0 : view == 2 ? 1 : 2;
    int bad = 0;
    auto point = [&](int pen, const double *p) {
        bad |= kx_Write2DDViewPoint(view, ox, oy, s, f, pen, p, out, counter);
    };
    for (size_t k = 0; k < wires.size(); ++k) {
        const Wire2DD &w = wires[k];
        bad |= kx_Write2DDRecord(out, '1', w.colour, 0, counter);
        if (contour) {
            int level = 0;
            const double v = w.node(0)[c];
            // Uses the same tolerance as the list of levels, so the wire finds the level it was
            // merged into. Levels are written from 1, as 0 goes with the frame and axes: with
            // levels 0, 5 and 10, a wire at 5 gets 2.
            while (level + 1 < int(levels.size()) && v - levels[level] > size * 1e-5)
                ++level;
            bad |= kx_Write2DDRecord(out, '2', 1 + level, 0, counter);
        }
        const int mask = k < masks.size() ? masks[k] : 0;
        // Being constant along the viewing direction does not flatten a wire, so that bit is
        // masked out. In view 1 a mask of 1 is drawn node by node, while a mask of 2 (constant y)
        // collapses to a line.
        if (!contour && (mask & ~(1 << along) & 7)) {
            // Seen edge-on: one line from the lowest to the highest corner.
            double lo[3], hi[3];
            bool any = false;
            for (int i = 0; i < w.count(); ++i) {
                const float *q = w.node(i);
                if (s != 0 && (q[0] - d) * s <= 0) continue;
                for (int j = 0; j < 3; ++j) {
                    lo[j] = any ? std::min(lo[j], double(q[j])) : q[j];
                    hi[j] = any ? std::max(hi[j], double(q[j])) : q[j];
                }
                any = true;
            }
            if (any) {
                point(0, lo);
                point(1, hi);
            }
            continue;
        }
        double p[3] = {w.node(0)[0], w.node(0)[1], w.node(0)[2]};
        // A move draws nothing, so it can be written even when the first node lies beyond the
        // division.
        point(0, p);
        for (int i = 1; i < w.count(); ++i) {
            const double q[3] = {w.node(i)[0], w.node(i)[1], w.node(i)[2]};
            if (s == 0) {
                point(1, q);
            } else {
                // Signed distances from the division of the current node (a) and the previous one
                // (b), not negative on the side being drawn. The crossing is computed only when
                // the two lie on different sides, so a - b is not zero. With d = 10, s = 1 and x
                // going from 8 to 13, b = -2 and a = 3, so t = 0.4. Leaving the side draws up to
                // the crossing; entering it moves there first, so no line joins the separate
                // pieces.
                const double a = (q[0] - d) * s, b = (p[0] - d) * s;
                auto crossing = [&](double *x) {
                    const double t = -b / (a - b);
                    x[0] = d;
                    x[1] = p[1] + t * (q[1] - p[1]);
                    x[2] = p[2] + t * (q[2] - p[2]);
                };
                double x[3];
                if (b >= 0 && a >= 0) {
                    point(1, q);
                } else if (b >= 0 && a < 0) {
                    crossing(x);
                    point(1, x);
                } else if (b < 0 && a >= 0) {
                    crossing(x);
                    point(0, x);
                    point(1, q);
                }
            }
            // The previous node advances even when nothing was drawn, or the next crossing would
            // be found on the wrong segment.
            std::copy(q, q + 3, p);
        }
    }
    return bad ? 1 : 0;
}

// The title fills the first 45 bytes, cut or padded with blanks and without a terminator; the rest
// of the header is fill.
int Write2DDHeader(FILE *out, const std::string &title, char fill) {
    char header[k2DDHeaderSize];
    std::memset(header, ' ', 45);
    std::memcpy(header, title.data(), std::min<size_t>(title.size(), 45));
    std::memset(header + 45, fill, k2DDHeaderSize - 45);
    return out && std::fwrite(header, k2DDHeaderSize, 1, out) == 1 ? 0 : 1;
}

// Returns the reader's own code when the input fails, k2DDWriteFailed when any write failed, and 0
// on success. The output file is left open for the caller.
int kx_Make2DDDrawing(const char *path3da, double bfac, double division, int colourFlag, int colour,
                      int arrangement, FILE *out) {
    if (arrangement < 1 || arrangement > 6) return k2DDBadArrangement;
    s_3DNodeLink *list = nullptr;
    int count = 0;
    const int rc = kx_Read3DA(path3da, colourFlag ? 1 : 0, colour, nullptr, nullptr, &list, &count);
    if (rc != 0) {
        kx_FreePointNodeList(list);
        return rc;
    }
    const std::vector<Wire2DD> wires = WiresOf(list);
    // The wires hold their own copies of the coordinates, so the list can go now.
    kx_FreePointNodeList(list);

    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    for (const Wire2DD &w : wires)
        for (int i = 0; i < w.count(); ++i)
            for (int c = 0; c < 3; ++c) {
                lo[c] = any ? std::min(lo[c], w.node(i)[c]) : w.node(i)[c];
                hi[c] = any ? std::max(hi[c], w.node(i)[c]) : w.node(i)[c];
                // The flag is set only after the third coordinate, so the first node seeds the
                // whole box; set earlier, its Y and Z would be compared with the initial zeros.
                if (c == 2) any = true;
            }
    const double x0 = lo[0], x1 = hi[0], y0 = lo[1], y1 = hi[1], z0 = lo[2], z1 = hi[2];
    // The mean of the three ranges sets the scale for the tolerances: ranges of 30, 6 and 3 give
    // 13.
    const double S = ((x1 - x0) + (y1 - y0) + (z1 - z0)) / 3;
    std::vector<int> masks;
    for (const Wire2DD &w : wires)
        masks.push_back(ConstantMask(w, S * 1e-6));

    const double XL = x0 - kPadX * (x1 - x0), XH = x1 + kPadX * (x1 - x0);
    const double YL = y0 - kPadYZ * (y1 - y0), YH = y1 + kPadYZ * (y1 - y0);
    const double ZL = z0 - kPadYZ * (z1 - z0), ZH = z1 + kPadYZ * (z1 - z0);
    const double W = YH - YL;
    const double f = arrangement == 1 ? bfac : 1.0;
    double d = division;
    double A = 0, B = 0, T = 0, Bt = 0, bx = 0, by = 0, py = 0;
    switch (arrangement) {
    case 1: {
        // The body plan needs g on each side of its centre. If 2g is less than the padded length,
        // the profile sets the sheet's width; otherwise the sheet is g either side of the
        // profile's middle. For XL = -5, XH = 105 and W = 12, a scale of 2 gives g = 24 and a
        // sheet from -105 to 5, while 5 gives g = 60 and -110 to 10.
        const double g = W * f, m = (XH + XL) / 2;
        const bool narrow = 2 * g < XH - XL;
        A = narrow ? -XH : -g - m;
        B = narrow ? -XL : g - m;
        // The body plan stands directly on the profile: its lowest Z lands at by + f ZL = ZH, and
        // its highest at T.
        T = (ZH - ZL) * f + ZH;
        Bt = ZL - W;
        bx = (A + B) / 2;
        by = ZH - ZL * f;
        // Puts the plan below the profile, with YH landing on ZL and YL on the sheet's bottom edge
        // ZL - W.
        py = ZL - YH;
        break;
    }
    case 2:
        A = -std::max(W + d, XH);
        B = -std::min(d - W, XL);
        T = ZH;
        Bt = ZL - W;
        // The body plan is laid over the profile, centred where the division station appears
        // there, at x = -d.
        bx = -d;
        py = ZL - YH;
        break;
    case 3:
        A = -XH;
        B = 2 * W - XL;
        T = ZH;
        Bt = ZL - W;
        // The body plan stands to the right of the profile, whose edge is at -XL; its centre is W
        // further on and the sheet ends another W beyond.
        bx = W - XL;
        py = ZL - YH;
        break;
    case 4:
        A = YL;
        B = YH;
        T = ZH;
        Bt = ZL;
        // Moves the division past the model's end, so all the stations are drawn on one side and
        // none is cut.
        d = S + XH;
        break;
    case 5:
        A = -XH;
        B = -XL;
        T = ZH;
        Bt = ZL;
        break;
    default:
        A = -XH;
        B = -XL;
        T = YH;
        Bt = YL;
        break;
    }

    char stamp[32];
    kx_DateTime(sizeof stamp, stamp);
    std::string hdr = std::string("VEZRAWIN ") + stamp;
    if (hdr.size() != 30) kx_Assert("strlen( hdr) == 30", "KXKUTIL", 923);
    int counter = 0;
    int bad = Write2DDHeader(out, hdr, ' ');
    const bool contour = arrangement >= 4;
    bad |= kx_Write2DDRecord(out, '1', colourFlag ? colour : 14, 0, &counter);
    if (contour) bad |= kx_Write2DDRecord(out, '2', 0, 0, &counter);
    // The sheet frame: one move and four lines, ending at the corner where it began.
    bad |= kx_Write2DDRecord(out, ViewCode(0, 4), A, T, &counter);
    bad |= kx_Write2DDRecord(out, ViewCode(1, 4), B, T, &counter);
    bad |= kx_Write2DDRecord(out, ViewCode(1, 4), B, Bt, &counter);
    bad |= kx_Write2DDRecord(out, ViewCode(1, 4), A, Bt, &counter);
    bad |= kx_Write2DDRecord(out, ViewCode(1, 4), A, T, &counter);

    const bool showBody = arrangement <= 4, showProfile = arrangement <= 3 || arrangement == 5,
               showPlan = arrangement <= 3 || arrangement == 6;
    // The axes are written with side sign 1, so that the body plan's base
    // line from Y = 0 to -YH (arrangement 4) runs from bx to bx + f YH,
    // under the stations drawn there (x = bx + f Y), inside the sheet.
    auto axes = [&](int view, double ox, double oy, const double(&a)[4][3]) {
        bad |= kx_Write2DDRecord(out, '1', 7, 0, &counter);
        if (contour) bad |= kx_Write2DDRecord(out, '2', 0, 0, &counter);
        // The remainder makes the pen alternate between move and draw, so the four points give two
        // separate lines.
        for (int i = 0; i < 4; ++i)
            bad |= kx_Write2DDViewPoint(view, ox, oy, 1, f, i % 2, a[i], out, &counter);
    };
    if (showBody) {
        const double from = arrangement == 4 ? 0 : YH;
        const double a[4][3] = {{0, from, 0}, {0, -YH, 0}, {0, 0, ZL}, {0, 0, ZH}};
        axes(1, bx, by, a);
        // The part up to the division is drawn to the right of the centre line and the part beyond
        // it to the left. A division outside the model leaves one of the two calls out.
        if (x0 <= d) bad |= kx_Write2DDView(wires, masks, 1, -1, arrangement, S, bx, by, f, d, out, &counter);
        if (d < x1) bad |= kx_Write2DDView(wires, masks, 1, 1, arrangement, S, bx, by, f, d, out, &counter);
    }
    if (showProfile) {
        const double a[4][3] = {{XL, 0, 0}, {XH, 0, 0}, {0, 0, ZL}, {0, 0, ZH}};
        axes(2, 0, 0, a);
        bad |= kx_Write2DDView(wires, masks, 2, 0, arrangement, S, 0, 0, f, d, out, &counter);
    }
    if (showPlan) {
        const double a[4][3] = {{XL, 0, 0}, {XH, 0, 0}, {0, YL, 0}, {0, YH, 0}};
        axes(3, 0, py, a);
        bad |= kx_Write2DDView(wires, masks, 3, 0, arrangement, S, 0, py, f, d, out, &counter);
    }
    bad |= kx_Write2DDRecord(out, k2DDEndCode, 0, 0, &counter);
    return bad ? k2DDWriteFailed : 0;
}

// Returns 1 when the file cannot be opened, 2 when the header is short, and otherwise 0. Reading
// stops at the end record, which is not stored, or where no full record is left.
int Read2DD(const char *path, std::string *title, std::vector<Record2DD> *records) {
    // Only a regular file: a FIFO would block, a device never end.
    FILE *in = OpenRegularStream(QFile::decodeName(path));
    if (!in) return 1;
    char header[k2DDHeaderSize];
    if (std::fread(header, k2DDHeaderSize, 1, in) != 1) {
        std::fclose(in);
        return 2;
    }
    if (title) title->assign(header, 45);
    if (records) records->clear();
    unsigned char bytes[k2DDRecordSize];
    while (std::fread(bytes, k2DDRecordSize, 1, in) == 1) {
        if (bytes[0] == k2DDEndCode) break;
        Record2DD r;
        r.code = bytes[0];
        MBF m{};
        std::memcpy(m.bytes, bytes + 1, 4);
        fmsbtoieee(&m, &r.x);
        std::memcpy(m.bytes, bytes + 5, 4);
        fmsbtoieee(&m, &r.y);
        if (records) records->push_back(r);
    }
    std::fclose(in);
    return 0;
}

// Returns 1 when the drawing cannot be opened, 2 when the output cannot be opened or committed,
// and 3 when a converter fails; error is set for 2 alone.
int Convert2DDrawing(const char *drawingPath, const QString &target, Drawing2DFormat format, kx_MODEL model,
                     int places, double tolerance, int withUnits, QString *error) {
    FILE *drawing = OpenRegularStream(QFile::decodeName(drawingPath));
    if (!drawing) return 1;
    ExportStream out;
    FILE *o = out.open();
    if (!o) {
        std::fclose(drawing);
        if (error) *error = out.errorString();
        return 2;
    }
    int rc = 0;
    switch (format) {
    case Drawing2DFormat::DXF:
        rc = kx_Twodd2dxf(drawing, o, model, withUnits); // closes both
        // This converter has closed the drawing too, so the pointer is cleared to keep the shared
        // fclose below from closing it twice.
        drawing = nullptr;
        out.released();
        break;
    case Drawing2DFormat::TwoDA:
        rc = kx_TwoDD22DA(drawing, o, places); // closes the output
        out.released();
        break;
    case Drawing2DFormat::TwoPA:
        rc = kx_TwoDD22PA(drawing, o, places, tolerance); // closes the output
        out.released();
        break;
    case Drawing2DFormat::PolyArcDXF:
        // The one format whose converter is given a header and a tail here, and after which the
        // output is not marked as released.
        kx_DXFInit();
        kx_DXFHeader(o);
        rc = kx_WritePolyArcDXF(drawing, o, model, tolerance);
        kx_DXFTail(o);
        break;
    }
    if (drawing) std::fclose(drawing);
    // Leaves before the commit, so a failed conversion is not committed to the target.
    if (rc != 0) return 3;
    if (!out.commit(target)) {
        if (error) *error = out.errorString();
        return 2;
    }
    return 0;
}
