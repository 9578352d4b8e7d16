// The DXF writer primitives: single groups, section and table frames, layer
// entries, a small set of entities and the fixed R2000 blocks and objects,
// with the process-wide writer state they share.
#include "exchange/dxf_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "kxkernel/access.h"
#include "kxkernel/dxf.h"
#include "kxkernel/model.h"

namespace kxi {

namespace {

// Longest text value written; longer texts are cut there.
constexpr size_t kMaxText = 255;

// Writes n bytes as they stand plus the line end, so text needs no terminating zero and n = 0
// gives an empty line, which is still a valid value line. The 1 or -1 from here is what the group
// functions pass on; they return 0 when there is no file.
int putLine(FILE *f, const char *text, size_t n) {
    if (std::fwrite(text, 1, n, f) != n) return -1;
    return std::fputc('\n', f) == EOF ? -1 : 1;
}

// An integer right-aligned in a field of the given width ("%*i").
int putInt(FILE *f, int value, int width) {
    // An int needs at most 11 characters including the sign, so to_chars cannot run out of room
    // here. Its result has no terminating zero, hence the length taken from r.ptr.
    char digits[16];
    auto r = std::to_chars(digits, digits + sizeof digits, value);
    const int n = int(r.ptr - digits);
    char buf[40];
    // The width is a minimum: code 8 in width 3 becomes "  8", while 1070 is written in full with
    // no padding. The padding goes into buf, so a width must stay within its 40 bytes; the callers
    // use 3 and 6.
    int pad = width > n ? width - n : 0;
    std::memset(buf, ' ', size_t(pad));
    std::memcpy(buf + pad, digits, size_t(n));
    return putLine(f, buf, size_t(pad + n));
}

// First line of a group. It has to be followed at once by exactly one value line, or a reader
// would take values for codes from there on.
int putCode(FILE *f, int code) { return putInt(f, code, 3); }

} // namespace

// DXF colour numbers indexed by model colour 0..15, read by kx_DXFSetColor: model colour 1 gives
// 174 and 15 gives 7.
const int kDxfColourTable[16] = {250, 174, 94, 134, 12, 214, 32, 9, 8, 5, 3, 4, 1, 6, 2, 7};

namespace {
// State in force while no DxfCall object is alive. gCurrent starts here and is moved by DxfCall;
// both are plain process-wide data without locking, so writer calls must not overlap between
// threads.
DxfWriterState gHostState;
DxfWriterState *gCurrent = &gHostState;
} // namespace

// Looks the state up afresh at each call. A reference kept across the start or end of a DxfCall
// would still name the earlier state, so fetch it again after such a change.
DxfWriterState &dxfState() { return *gCurrent; }

// Collects the distinct layer names in order of first use; a null or empty name is ignored. The
// comparison is exact, so "Wall" and "WALL" count as two layers. The search is linear in the
// number of names held.
void dxfNoteLayer(const char *layer) {
    if (!layer || !layer[0]) return;
    auto &used = dxfState().layers;
    for (const std::string &l : used)
        if (l == layer) return;
    used.emplace_back(layer);
}

// Puts a private state in front of the current one for the lifetime of the object. InHostFrame
// starts from a full copy, so layer, colour and counters carry on; otherwise the state has its
// default values apart from the three settings copied below. Either way, changes made during the
// call do not reach the outer state.
DxfCall::DxfCall(Start start) : outer_(gCurrent) {
    if (start == InHostFrame) {
        state_ = *outer_;
    } else {
        state_.version = outer_->version;
        state_.entityComments = outer_->entityComments;
        state_.places = outer_->places;
    }
    // Redirected last, after outer_ and the copies have been taken from the state that was current
    // until now.
    gCurrent = &state_;
}

// Restores the state found at construction. Nested objects must therefore end in reverse order of
// their creation, as local variables do; otherwise gCurrent would point into a destroyed object.
DxfCall::~DxfCall() { gCurrent = outer_; }

// Formats with a fixed number of decimals and returns the length without the terminating zero. A
// value that is not finite is written as 0, since "nan" or "inf" is no DXF number. to_chars
// ignores the locale, so the decimal separator is a point whatever the host has set.
int formatFixed(char *buf, int size, double value, int decimals) {
    if (!std::isfinite(value)) value = 0.0;
    // -0.0 compares equal to 0.0, so this assignment drops its sign. layoutBody relies on it when
    // it negates a zero extent.
    if (value == 0.0) value = 0.0; // no "-0.000"
    // One byte is held back for the terminating zero, which to_chars does not write.
    auto r = std::to_chars(buf, buf + size - 1, value, std::chars_format::fixed, decimals);
    // Fixed notation of a huge value may not fit a small buffer. Scientific notation is tried
    // next, and a lone "0" stands in if even that is too long.
    if (r.ec != std::errc()) {
        r = std::to_chars(buf, buf + size - 1, value, std::chars_format::scientific, decimals);
        if (r.ec != std::errc()) {
            buf[0] = '0';
            r.ptr = buf + 1;
        }
    }
    *r.ptr = 0;
    return int(r.ptr - buf);
}

// The "%G" text of a single-precision value, widened to double: six
// significant digits, trailing zeros dropped, an upper-case exponent of at
// least two digits.
int formatSingle(char *buf, int size, float value) {
    // Widening is exact, but 0.1f then reads 0.10000000149...; limiting the text to six
    // significant digits brings back "0.1".
    double v = value;
    if (!std::isfinite(v)) v = 0.0;
    // Zero is settled here because log10 below would give minus infinity, which cannot be
    // converted to int.
    if (v == 0.0) {
        std::strcpy(buf, "0");
        return 1;
    }
    const int exp10 = int(std::floor(std::log10(std::fabs(v))));
    char tmp[64];
    std::to_chars_result r;
    // Rounding may carry into the next power of ten: let scientific decide.
    r = std::to_chars(tmp, tmp + sizeof tmp - 1, v, std::chars_format::scientific, 5);
    *r.ptr = 0;
    // The exponent is read from the rounded text, not from the logarithm. For 999999.9f, log10
    // gives 5, but the text is "1.00000e+06", so x is 6 and the result is "1E+06". exp10 serves
    // only if no 'e' is found.
    const char *e = std::strchr(tmp, 'e');
    int x = e ? std::atoi(e + 1) : exp10;
    std::string out;
    // Same limits as "%G" with six digits: 1.5e-7f has x = -7 and becomes "1.5E-07", while 0.0001f
    // has x = -4 and stays "0.0001".
    if (x < -4 || x >= 6) {
        std::string mant(tmp, e ? size_t(e - tmp) : std::strlen(tmp));
        if (mant.find('.') != std::string::npos) {
            while (mant.back() == '0')
                mant.pop_back();
            if (mant.back() == '.') mant.pop_back();
        }
        char eb[16];
        std::snprintf(eb, sizeof eb, "E%c%02d", x < 0 ? '-' : '+', x < 0 ? -x : x);
        out = mant + eb;
    } else {
        // x + 1 digits stand before the point, so 5 - x decimals make six significant digits:
        // 1234.5f has x = 3, gives "1234.50" and is trimmed to "1234.5".
        r = std::to_chars(tmp, tmp + sizeof tmp - 1, v, std::chars_format::fixed, 5 - x);
        *r.ptr = 0;
        out = tmp;
        // Zeros are dropped only behind a decimal point. 100000 has x = 5 and is printed without
        // one; trimming it would leave "1".
        if (out.find('.') != std::string::npos) {
            while (out.back() == '0')
                out.pop_back();
            if (out.back() == '.') out.pop_back();
        }
    }
    // snprintf cuts the text to the caller's buffer, so the length is measured on what was
    // actually stored.
    std::snprintf(buf, size_t(size), "%s", out.c_str());
    return int(std::strlen(buf));
}

// Double-precision group with places + 6 decimals: at places = 0, 1.5 is written as "1.500000".
// The largest double has 309 digits before the point, so 400 bytes take it in fixed notation with
// up to 88 decimals.
int dxfCodeReal(FILE *f, int code, double value) {
    if (!f) return 0;
    char buf[400];
    const int n = formatFixed(buf, sizeof buf, value, dxfState().places + 6);
    putCode(f, code);
    return putLine(f, buf, size_t(n));
}

// Handles are hexadecimal in upper case without padding: 31 is written as "1F". The fixed blocks
// and objects pass theirs as ready text through kx_DXFCodeStr instead.
int dxfCodeHandle(FILE *f, int code, int handle) {
    if (!f) return 0;
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%-X", unsigned(handle));
    putCode(f, code);
    return putLine(f, buf, size_t(n));
}

int dxfCodeSingle(FILE *f, int code, float value) {
    if (!f) return 0;
    char buf[64];
    const int n = formatSingle(buf, sizeof buf, value);
    putCode(f, code);
    return putLine(f, buf, size_t(n));
}

// Writes the current colour, already translated by kx_DXFSetColor. While colourGroup is 0 nothing
// is written, and the 0 returned is no error.
int dxfColourGroup(FILE *f) {
    if (!f) return 0;
    if (!dxfState().colourGroup) return 0;
    return kx_DXFCodeInt(f, 62, dxfState().colour);
}

namespace {

// Puts the entity on the layer last set with kx_DXFSetLayer. It does not add the name to the list
// kept by dxfNoteLayer.
int layerGroup(FILE *f) { return kx_DXFCodeStr(f, 8, dxfState().layer); }

} // namespace

// Group 66 announces that VERTEX records follow, so the caller has to write them next. The point
// is a placeholder at the origin; its z, like that of the vertices, appears only when threeD is
// set.
int dxfPolylineHead(FILE *f, int flags) {
    if (!f) return 0;
    kx_DXFCodeStr(f, 0, "POLYLINE");
    layerGroup(f);
    dxfColourGroup(f);
    kx_DXFCodeInt(f, 66, 1);
    dxfCodeSingle(f, 10, 0.0f);
    dxfCodeSingle(f, 20, 0.0f);
    if (dxfState().threeD) dxfCodeSingle(f, 30, 0.0f);
    return kx_DXFCodeInt(f, 70, flags);
}

// The order is start point, then end point, with the z groups 30 and 31 left out together in 2D.
// The result is that of the last group written.
int dxfLine(FILE *f, float x1, float y1, float z1, float x2, float y2, float z2) {
    if (!f) return 0;
    kx_DXFCodeStr(f, 0, "LINE");
    layerGroup(f);
    dxfColourGroup(f);
    dxfCodeSingle(f, 10, x1);
    dxfCodeSingle(f, 20, y1);
    if (dxfState().threeD) dxfCodeSingle(f, 30, z1);
    dxfCodeSingle(f, 11, x2);
    int r = dxfCodeSingle(f, 21, y2);
    if (dxfState().threeD) r = dxfCodeSingle(f, 31, z2);
    return r;
}

int dxfArc(FILE *f, float x, float y, float z, float radius, float a0, float a1) {
    if (!f) return 0;
    kx_DXFCodeStr(f, 0, "ARC");
    layerGroup(f);
    dxfColourGroup(f);
    dxfCodeSingle(f, 10, x);
    dxfCodeSingle(f, 20, y);
    if (dxfState().threeD) dxfCodeSingle(f, 30, z);
    dxfCodeSingle(f, 40, radius);
    dxfCodeSingle(f, 50, a0);
    return dxfCodeSingle(f, 51, a1);
}

// Writes one VERTEX of a polyline (kind 0), a mesh (1), a polyface (2) or one polyface face (3);
// another kind returns 0 before anything changes. face needs three entries for kind 3 and is not
// read otherwise, and handle is used only above version 2. Colour and layer come from the
// arguments, so neither colour mapping nor the current layer applies.
int dxfVertexRecord(FILE *f, int colour, const char *layer, const double *p, const int *face, int kind,
                    int *handle) {
    // Indexed by kind, in step with markers below. 192 for a polyface vertex is 128 + 64; the face
    // record has 128 alone, which tells the two apart.
    static const int flags[4] = {32, 64, 192, 128};
    static const char *markers[4] = {"AcDb3dPolylineVertex", "AcDbPolygonMeshVertex",
                                     "AcDbPolyFaceMeshVertex", "AcDbFaceRecord"};
    if (kind < 0 || kind > 3) return 0;
    const int version = dxfState().version;
    kx_DXFCodeStr(f, 0, "VERTEX");
    if (version > 2) {
        // Counted up before use, so the caller passes the last handle taken: 40 becomes 41 and is
        // written as "29". The counter also moves when f is null.
        ++*handle;
        dxfCodeHandle(f, 5, *handle);
        kx_DXFCodeStr(f, 100, "AcDbEntity");
    }
    kx_DXFCodeInt(f, 62, colour);
    // An empty or null layer writes no group 8; dxfNoteLayer ignores the same two cases, so the
    // list holds only names that were put out.
    if (layer && layer[0]) kx_DXFCodeStr(f, 8, layer);
    dxfNoteLayer(layer);
    if (version > 2) {
        if (kind != 3) kx_DXFCodeStr(f, 100, "AcDbVertex");
        kx_DXFCodeStr(f, 100, markers[kind]);
    }
    dxfCodeReal(f, 10, p[0]);
    dxfCodeReal(f, 20, p[1]);
    dxfCodeReal(f, 30, p[2]);
    int r = kx_DXFCodeInt(f, 70, flags[kind]);
    // A face refers to its corners by vertex number in groups 71 to 73. The coordinates written
    // above are still needed from p for this kind.
    if (kind == 3) {
        kx_DXFCodeInt(f, 71, face[0]);
        kx_DXFCodeInt(f, 72, face[1]);
        r = kx_DXFCodeInt(f, 73, face[2]);
    }
    return f ? r : 0;
}

// Acts on later kx_DXFSetColor calls only; the colour already in the state was translated when it
// was set and stays as it is.
int dxfSetColourMapping(int on) {
    dxfState().colourMapping = on;
    return on;
}

namespace {

// A fixed group: the value is a text, an integer, a real or a handle.
struct Fixed {
    int code;
    char kind; // 's' text, 'i' integer, 'r' real, 'h' handle (hexadecimal text)
    const char *value;
};

// Converts the text by kind and writes the groups in table order. Kinds 's' and 'h' share the
// default branch, since a handle is already stored as hexadecimal text.
void writeFixed(FILE *f, const Fixed *g, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        switch (g[i].kind) {
        case 'i':
            kx_DXFCodeInt(f, g[i].code, std::atoi(g[i].value));
            break;
        case 'r':
            dxfCodeReal(f, g[i].code, std::strtod(g[i].value, nullptr));
            break;
        default:
            kx_DXFCodeStr(f, g[i].code, g[i].value);
            break;
        }
    }
}

// Takes the count from the array type, so a table can grow without a separate length to keep in
// step.
template <size_t N> void writeFixed(FILE *f, const Fixed (&g)[N]) { writeFixed(f, g, N); }

// Names the owner twice: inside the braces as the object to be notified, and after them as the
// owner proper. Call it straight after the object's handle, group 5.
void reactors(FILE *f, const char *owner) {
    kx_DXFCodeStr(f, 102, "{ACAD_REACTORS");
    kx_DXFCodeStr(f, 330, owner);
    kx_DXFCodeStr(f, 102, "}");
    kx_DXFCodeStr(f, 330, owner);
}

// Writes an empty block, BLOCK directly followed by ENDBLK. Each of the two has its own handle,
// and both name the same owner. The layer is fixed to "0", whatever kx_DXFSetLayer has set.
void blockPair(FILE *f, const char *begin, const char *end, const char *owner, const char *name, bool paper) {
    kx_DXFCodeStr(f, 0, "BLOCK");
    kx_DXFCodeStr(f, 5, begin);
    kx_DXFCodeStr(f, 330, owner);
    kx_DXFCodeStr(f, 100, "AcDbEntity");
    if (paper) kx_DXFCodeInt(f, 67, 1);
    kx_DXFCodeStr(f, 8, "0");
    kx_DXFCodeStr(f, 100, "AcDbBlockBegin");
    kx_DXFCodeStr(f, 2, name);
    kx_DXFCodeInt(f, 70, 0);
    dxfCodeReal(f, 10, 0);
    dxfCodeReal(f, 20, 0);
    dxfCodeReal(f, 30, 0);
    kx_DXFCodeStr(f, 3, name);
    kx_DXFCodeStr(f, 1, "");
    kx_DXFCodeStr(f, 0, "ENDBLK");
    kx_DXFCodeStr(f, 5, end);
    kx_DXFCodeStr(f, 330, owner);
    kx_DXFCodeStr(f, 100, "AcDbEntity");
    if (paper) kx_DXFCodeInt(f, 67, 1);
    kx_DXFCodeStr(f, 8, "0");
    kx_DXFCodeStr(f, 100, "AcDbBlockEnd");
}

// Plot settings part of a LAYOUT object. It belongs between reactors, which ends the common
// groups, and layoutBody, which opens the next subclass with its own group 100.
void plotSettings(FILE *f, bool model) {
    kx_DXFCodeStr(f, 100, "AcDbPlotSettings");
    kx_DXFCodeStr(f, 1, "");
    kx_DXFCodeStr(f, 2, "");
    kx_DXFCodeStr(f, 4, "");
    kx_DXFCodeStr(f, 6, "");
    for (int c = 40; c <= 49; ++c)
        if (!(model && c == 46)) dxfCodeReal(f, c, 0);
    dxfCodeReal(f, 140, 0);
    dxfCodeReal(f, 141, 0);
    dxfCodeReal(f, 142, 1);
    dxfCodeReal(f, 143, 1);
    kx_DXFCodeInt(f, 70, model ? 1712 : 688);
    kx_DXFCodeInt(f, 72, 0);
    kx_DXFCodeInt(f, 73, 0);
    kx_DXFCodeInt(f, 74, model ? 0 : 5);
    kx_DXFCodeStr(f, 7, "");
    kx_DXFCodeInt(f, 75, model ? 0 : 16);
    dxfCodeReal(f, 147, 1);
    dxfCodeReal(f, 148, 0);
    dxfCodeReal(f, 149, 0);
}

// The layout groups after 100 AcDbLayout; limits of the paper layouts.
void layoutBody(FILE *f, const char *name, int tab, double limX, double limY, bool big, const char *owner) {
    kx_DXFCodeStr(f, 100, "AcDbLayout");
    kx_DXFCodeStr(f, 1, name);
    kx_DXFCodeInt(f, 70, 1);
    kx_DXFCodeInt(f, 71, tab);
    dxfCodeReal(f, 10, 0);
    dxfCodeReal(f, 20, 0);
    dxfCodeReal(f, 11, limX);
    dxfCodeReal(f, 21, limY);
    dxfCodeReal(f, 12, 0);
    dxfCodeReal(f, 22, 0);
    dxfCodeReal(f, 32, 0);
    // With big set, the minimum is 1e20 and the maximum -1e20: an inverted box, the usual form of
    // empty extents, which the first point added replaces. Without it, -e is -0.0, which
    // formatFixed writes without the sign.
    const double e = big ? 1e20 : 0.0;
    dxfCodeReal(f, 14, e);
    dxfCodeReal(f, 24, e);
    dxfCodeReal(f, 34, e);
    dxfCodeReal(f, 15, -e);
    dxfCodeReal(f, 25, -e);
    dxfCodeReal(f, 35, -e);
    dxfCodeReal(f, 146, 0);
    dxfCodeReal(f, 13, 0);
    dxfCodeReal(f, 23, 0);
    dxfCodeReal(f, 33, 0);
    // Groups 16/26/36 and 17/27/37 are the x and y axes of the layout's coordinate system, here
    // (1,0,0) and (0,1,0).
    dxfCodeReal(f, 16, 1);
    dxfCodeReal(f, 26, 0);
    dxfCodeReal(f, 36, 0);
    dxfCodeReal(f, 17, 0);
    dxfCodeReal(f, 27, 1);
    dxfCodeReal(f, 37, 0);
    kx_DXFCodeInt(f, 76, 0);
    kx_DXFCodeStr(f, 330, owner);
}

} // namespace

// The owners 1F, 1B and 23 are the same handles that dxfStandardObjects gives to the layouts
// Model, Layout1 and Layout2, so a change must be made in both functions. Below version 3 nothing
// is written and 0 is returned.
int dxfStandardBlocks(FILE *f) {
    if (!f || dxfState().version < 3) return 0;
    blockPair(f, "20", "21", "1F", "*Model_Space", false);
    blockPair(f, "1C", "1D", "1B", "*Paper_Space", true);
    blockPair(f, "24", "25", "23", "*Paper_Space0", false);
    return 1;
}

// Writes a closed tree of objects with fixed handles: the root dictionary C names D, E, 17, 19 and
// 1A, and those in turn name the objects after them. Each handle appears both where it is listed
// and where its object begins, so the two must change together, and no other object in the file
// may use these numbers.
int dxfStandardObjects(FILE *f) {
    if (!f || dxfState().version < 3) return 0;
    static const Fixed root[] = {{0, 's', "DICTIONARY"}, {5, 's', "C"},
                                 {330, 's', "0"},        {100, 's', "AcDbDictionary"},
                                 {281, 'i', "1"},        {3, 's', "ACAD_GROUP"},
                                 {350, 's', "D"},        {3, 's', "ACAD_PLOTSTYLENAME"},
                                 {350, 's', "E"},        {3, 's', "ACAD_MLINESTYLE"},
                                 {350, 's', "17"},       {3, 's', "ACAD_PLOTSETTINGS"},
                                 {350, 's', "19"},       {3, 's', "ACAD_LAYOUT"},
                                 {350, 's', "1A"}};
    writeFixed(f, root);
    // Writes a dictionary without entries. The 3/350 pairs the caller writes next belong to it
    // until the next group 0; D and 19 receive none and stay empty.
    auto dict = [&](const char *handle) {
        kx_DXFCodeStr(f, 0, "DICTIONARY");
        kx_DXFCodeStr(f, 5, handle);
        reactors(f, "C");
        kx_DXFCodeStr(f, 100, "AcDbDictionary");
        kx_DXFCodeInt(f, 281, 1);
    };
    dict("D");
    kx_DXFCodeStr(f, 0, "ACDBDICTIONARYWDFLT");
    kx_DXFCodeStr(f, 5, "E");
    reactors(f, "C");
    kx_DXFCodeStr(f, 100, "AcDbDictionary");
    kx_DXFCodeInt(f, 281, 1);
    kx_DXFCodeStr(f, 3, "Normal");
    kx_DXFCodeStr(f, 350, "F");
    // The default entry F is the same placeholder that "Normal" points to; it is written below
    // with E as its owner.
    kx_DXFCodeStr(f, 100, "AcDbDictionaryWithDefault");
    kx_DXFCodeStr(f, 340, "F");
    dict("17");
    kx_DXFCodeStr(f, 3, "Standard");
    kx_DXFCodeStr(f, 350, "18");
    dict("19");
    dict("1A");
    kx_DXFCodeStr(f, 3, "Layout1");
    kx_DXFCodeStr(f, 350, "1E");
    kx_DXFCodeStr(f, 3, "Model");
    kx_DXFCodeStr(f, 350, "22");
    kx_DXFCodeStr(f, 3, "Layout2");
    kx_DXFCodeStr(f, 350, "26");
    kx_DXFCodeStr(f, 0, "ACDBPLACEHOLDER");
    kx_DXFCodeStr(f, 5, "F");
    reactors(f, "E");
    kx_DXFCodeStr(f, 0, "MLINESTYLE");
    kx_DXFCodeStr(f, 5, "18");
    reactors(f, "17");
    kx_DXFCodeStr(f, 100, "AcDbMlineStyle");
    kx_DXFCodeStr(f, 2, "STANDARD");
    kx_DXFCodeInt(f, 70, 0);
    kx_DXFCodeStr(f, 3, "");
    kx_DXFCodeInt(f, 62, 256);
    dxfCodeReal(f, 51, 90);
    dxfCodeReal(f, 52, 90);
    // The count 2 must match the elements that follow. Each is an offset (49), a colour and a line
    // type, here at 0.5 and -0.5 on either side of the axis.
    kx_DXFCodeInt(f, 71, 2);
    dxfCodeReal(f, 49, 0.5);
    kx_DXFCodeInt(f, 62, 256);
    kx_DXFCodeStr(f, 6, "BYLAYER");
    dxfCodeReal(f, 49, -0.5);
    kx_DXFCodeInt(f, 62, 256);
    kx_DXFCodeStr(f, 6, "BYLAYER");
    kx_DXFCodeStr(f, 0, "LAYOUT");
    kx_DXFCodeStr(f, 5, "1E");
    reactors(f, "1A");
    plotSettings(f, false);
    layoutBody(f, "Layout1", 1, 420, 297, true, "1B");
    kx_DXFCodeStr(f, 0, "LAYOUT");
    kx_DXFCodeStr(f, 5, "22");
    reactors(f, "1A");
    plotSettings(f, true);
    layoutBody(f, "Model", 0, 12, 9, false, "1F");
    kx_DXFCodeStr(f, 0, "LAYOUT");
    kx_DXFCodeStr(f, 5, "26");
    reactors(f, "1A");
    plotSettings(f, false);
    layoutBody(f, "Layout2", 2, 12, 9, false, "23");
    return 1;
}

} // namespace kxi

using kxi::dxfState;

using namespace kxi;
extern "C" {

// Integer values are right-aligned in six columns, so 62 is written as "    62"; longer numbers
// are written in full.
int kx_DXFCodeInt(FILE *f, int code, int value) {
    if (!f) return 0;
    putCode(f, code);
    return putInt(f, value, 6);
}

// The base of all text groups. Null counts as an empty text, so the value line is there in any
// case and the group stays complete.
int kx_DXFCodeStr(FILE *f, int code, const char *text) {
    if (!f) return 0;
    if (!text) text = "";
    // A line end inside the text would split the group: the text ends there.
    size_t n = std::strcspn(text, "\r\n");
    // The limit is in bytes and equals kDxfTextMax of the reader, so a text written here is not
    // cut again when read back.
    if (n > kxi::kMaxText) n = kxi::kMaxText;
    putCode(f, code);
    return putLine(f, text, n);
}

// Leaves the section without a name: the next call must write group 2, as kx_DXFBeginLayerTable
// does. kx_DXFStartSection writes both groups and must not be preceded by this one.
int kx_DXFBeginSection(FILE *f) { return kx_DXFCodeStr(f, 0, "SECTION"); }

int kx_DXFStartSection(FILE *f, const char *name) {
    kx_DXFCodeStr(f, 0, "SECTION");
    return kx_DXFCodeStr(f, 2, name);
}

int kx_DXFEndSection(FILE *f) { return kx_DXFCodeStr(f, 0, "ENDSEC"); }

int kx_DXFEmptyHeader(FILE *f) {
    kx_DXFStartSection(f, "HEADER");
    return kx_DXFEndSection(f);
}

// Writes the whole header section and leaves ENTITIES open, so entities can follow at once and
// kx_DXFTail closes the section and the file. The version text is constant and does not depend on
// kx_SetDXFVersion.
int kx_DXFHeader(FILE *f) {
    kx_DXFStartSection(f, "HEADER");
    kx_DXFCodeStr(f, 9, "$ACADVER");
    kx_DXFCodeStr(f, 1, "AC1009");
    kx_DXFEndSection(f);
    return kx_DXFStartSection(f, "ENTITIES");
}

int kx_DXFBeginBlocksSection(FILE *f) { return kx_DXFStartSection(f, "BLOCKS"); }

// Starts with the section name, so kx_DXFBeginSection has to come first. Then follow the
// kx_DXFLayer calls, kx_DXFEndTable and kx_DXFEndSection. count is written as given and not
// compared with the layers that follow.
int kx_DXFBeginLayerTable(FILE *f, int count) {
    kx_DXFCodeStr(f, 2, "TABLES");
    kx_DXFCodeStr(f, 0, "TABLE");
    kx_DXFCodeStr(f, 2, "LAYER");
    return kx_DXFCodeInt(f, 70, count);
}

// colour goes out unchanged as a DXF number; the table used by kx_DXFSetColor is not applied.
int kx_DXFLayer(FILE *f, const char *name, int flags, int colour) {
    kx_DXFCodeStr(f, 0, "LAYER");
    kx_DXFCodeStr(f, 2, name);
    kx_DXFCodeInt(f, 70, flags);
    kx_DXFCodeInt(f, 62, colour);
    return kx_DXFCodeStr(f, 6, "CONTINUOUS");
}

int kx_DXFEndTable(FILE *f) { return kx_DXFCodeStr(f, 0, "ENDTAB"); }

int kx_DXFTail(FILE *f) {
    kx_DXFCodeStr(f, 0, "ENDSEC");
    return kx_DXFCodeStr(f, 0, "EOF");
}

// Unlike lines and vertices, a point gets no colour group, and its z is written even when threeD
// is off.
int kx_DXFPoint(FILE *f, float x, float y, float z) {
    if (!f) return 0;
    kx_DXFCodeStr(f, 0, "POINT");
    kxi::layerGroup(f);
    kxi::dxfCodeSingle(f, 10, x);
    kxi::dxfCodeSingle(f, 20, y);
    return kxi::dxfCodeSingle(f, 30, z);
}

// Flag 8 marks a 3D polyline, whose vertices need flag 32 from kx_DXFVertexPoly. The next two
// functions write the open (0) and closed (1) 2D forms.
int kx_DXFPoly(FILE *f) { return kxi::dxfPolylineHead(f, 8); }
int kx_DXFPoly2D(FILE *f) { return kxi::dxfPolylineHead(f, 0); }
int kx_DXFClosedPoly2D(FILE *f) { return kxi::dxfPolylineHead(f, 1); }

int kx_DXFVertex(FILE *f, float x, float y, float z, int flags) {
    if (!f) return 0;
    kx_DXFCodeStr(f, 0, "VERTEX");
    kxi::layerGroup(f);
    kxi::dxfColourGroup(f);
    kxi::dxfCodeSingle(f, 10, x);
    kxi::dxfCodeSingle(f, 20, y);
    if (dxfState().threeD) kxi::dxfCodeSingle(f, 30, z);
    return kx_DXFCodeInt(f, 70, flags);
}

int kx_DXFVertexPoly(FILE *f, float x, float y, float z) { return kx_DXFVertex(f, x, y, z, 32); }

int kx_DXFText(FILE *f, float x, float y, float z, float height, float angle, const char *text) {
    if (!f) return 0;
    kx_DXFCodeStr(f, 0, "TEXT");
    kxi::layerGroup(f);
    kxi::dxfColourGroup(f);
    // The counter belongs to the current state: under a DxfCall it advances in that call's copy,
    // and the outer count resumes afterwards.
    kx_DXFCodeInt(f, 5, ++dxfState().textHandle);
    kxi::dxfCodeSingle(f, 10, x);
    kxi::dxfCodeSingle(f, 20, y);
    kxi::dxfCodeSingle(f, 30, z);
    kxi::dxfCodeSingle(f, 40, height);
    if (angle != 0.0f) kxi::dxfCodeSingle(f, 50, angle);
    return kx_DXFCodeStr(f, 1, text);
}

// Opens a block on the current layer; its entities follow, then kx_DXFEndBlock. From version 2 on,
// both functions add the subclass markers, so the version must not change in between.
int kx_DXFBeginBlock(FILE *f, const char *name, int flags, double x, double y, double z) {
    if (!f) return 0;
    const bool markers = dxfState().version >= 2;
    kx_DXFCodeStr(f, 0, "BLOCK");
    if (markers) kx_DXFCodeStr(f, 100, "AcDbEntity");
    kxi::layerGroup(f);
    if (markers) kx_DXFCodeStr(f, 100, "AcDbBlockBegin");
    kx_DXFCodeStr(f, 2, name);
    kx_DXFCodeInt(f, 70, flags);
    kxi::dxfCodeReal(f, 10, x);
    int r = kxi::dxfCodeReal(f, 20, y);
    if (dxfState().threeD) r = kxi::dxfCodeReal(f, 30, z);
    return r;
}

int kx_DXFEndBlock(FILE *f) {
    int r = kx_DXFCodeStr(f, 0, "ENDBLK");
    if (dxfState().version >= 2) r = kx_DXFCodeStr(f, 100, "AcDbBlockEnd");
    return r;
}

int kx_DXFTextEx(FILE *f, const char *text, double height, double rotation, int generation, int hjust,
                 int vjust, const char *style, double x, double y, double z, double ax, double ay,
                 double az) {
    if (!f) return 0;
    const bool markers = dxfState().version >= 2;
    const bool threeD = dxfState().threeD;
    kx_DXFCodeStr(f, 0, "TEXT");
    if (markers) kx_DXFCodeStr(f, 100, "AcDbEntity");
    kxi::layerGroup(f);
    if (markers) kx_DXFCodeStr(f, 100, "AcDbText");
    kxi::dxfCodeReal(f, 10, x);
    kxi::dxfCodeReal(f, 20, y);
    if (threeD) kxi::dxfCodeReal(f, 30, z);
    kxi::dxfCodeReal(f, 40, height);
    kx_DXFCodeStr(f, 1, text);
    kxi::dxfCodeReal(f, 50, rotation);
    kx_DXFCodeStr(f, 7, style);
    kx_DXFCodeInt(f, 71, generation);
    kx_DXFCodeInt(f, 72, hjust);
    // The second point matters only for justified text; with both values 0 the text starts at x, y
    // and ax, ay, az are ignored.
    if (hjust != 0 || vjust != 0) {
        kxi::dxfCodeReal(f, 11, ax);
        kxi::dxfCodeReal(f, 21, ay);
        if (threeD) kxi::dxfCodeReal(f, 31, az);
    }
    // The marker is repeated because the vertical justification, group 73, forms a second AcDbText
    // part of the entity.
    if (markers) kx_DXFCodeStr(f, 100, "AcDbText");
    return kx_DXFCodeInt(f, 73, vjust);
}

// Places the block called name, which must match the name given to kx_DXFBeginBlock. In 2D both
// the z coordinate and the z scale are left out.
int kx_DXFInsertBlock(FILE *f, const char *name, double x, double y, double z, double sx, double sy,
                      double sz, double rotation) {
    if (!f) return 0;
    const bool markers = dxfState().version >= 2;
    const bool threeD = dxfState().threeD;
    kx_DXFCodeStr(f, 0, "INSERT");
    if (markers) kx_DXFCodeStr(f, 100, "AcDbEntity");
    kxi::layerGroup(f);
    if (markers) kx_DXFCodeStr(f, 100, "AcDbBlockReference");
    kx_DXFCodeStr(f, 2, name);
    kxi::dxfCodeReal(f, 10, x);
    kxi::dxfCodeReal(f, 20, y);
    if (threeD) kxi::dxfCodeReal(f, 30, z);
    kxi::dxfCodeReal(f, 41, sx);
    kxi::dxfCodeReal(f, 42, sy);
    if (threeD) kxi::dxfCodeReal(f, 43, sz);
    return kxi::dxfCodeReal(f, 50, rotation);
}

// Resets layer, colour and the two colour switches of the current state. Version, threeD, places,
// the text counter and the noted layers keep their values, so kx_2DDXFInit can clear threeD before
// calling it.
int kx_DXFInit(void) {
    auto &s = dxfState();
    std::strcpy(s.layer, "0");
    s.colour = 7;
    s.colourGroup = 1;
    s.colourMapping = 1;
    return 1;
}

int kx_2DDXFInit(void) {
    dxfState().threeD = 0;
    return kx_DXFInit();
}

// Stored without a range check. The writers compare it with thresholds: from 2 on subclass markers
// appear, from 3 on also vertex handles and the fixed blocks and objects.
int kx_SetDXFVersion(int version) {
    dxfState().version = version;
    return version;
}

int kx_SetEntityComments(int on) {
    dxfState().entityComments = on;
    return on;
}

// A name too long for the state's buffer is cut. The result counts the stored characters plus the
// terminating zero: "WALL" gives 5, null or "" gives 1.
int kx_DXFSetLayer(const char *name) {
    if (!name) name = "";
    auto &s = dxfState();
    std::snprintf(s.layer, sizeof s.layer, "%s", name);
    return int(std::strlen(s.layer)) + 1;
}

int kx_DXFSetColor(int colour) {
    auto &s = dxfState();
    if (colour < 0) {
        s.colourGroup = colour;
        return colour;
    }
    // Colours above 15 wrap round: 17 % 16 = 1 gives 174, and 16 gives entry 0, which is 250.
    // Colour 0 itself is not translated and stays 0. The caller gets back the DXF number, not the
    // argument.
    if (s.colourMapping && colour > 0) colour = kxi::kDxfColourTable[colour % 16];
    s.colour = colour;
    return colour;
}

// Translates the model's unit code into the DXF one; a null model counts as code 0 and gives 0.
// Codes 1, 3 and 4 all give 2, so the result cannot be turned back into the model's code. Outside
// 0..8 the assertion is reported and 0 returned, before the table is read.
int kx_DXFUnits(kx_MODEL model) {
    static const int table[9] = {0, 2, 6, 2, 2, 6, 1, 4, 5};
    const int u = model ? kx_GetModelUnits(model) : 0;
    if (u < 0 || u > 8) {
        kx_Assert("FALSE", "DXFUTLS", 1540);
        return 0;
    }
    return table[u];
}

} // extern "C"
