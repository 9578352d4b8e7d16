// The point-file (3DA) and column-table importers: coordinates read in a
// frame become points and, by kind, degree-1 BCurves or cubic CCurves
// through them. The objects are built from number rows by the kernel's
// record maker, so no text of the file reaches an object record.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/regular_file.h"
#include "core/work_counts.h"
#include "exchange/text_input.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/exchange.h"
#include "kxkernel/naming.h"
#include "kxkernel/points.h"
#include "kxkernel/sda.h"
#include "kxkernel/shaping.h"
#include "kxkernel/tabulated.h"
#include "kxkernel/vecmath.h"

namespace {

struct Kind {
    int type, degree;
    bool bcurve;
};

bool kindOf(int kind, Kind *k) {
    switch (kind) {
    case 0:
        *k = {KX_TYPE_ABSPOINT, 0, false};
        return true;
    case 1:
        *k = {KX_TYPE_BCURVE, 1, true};
        return true;
    case 2:
        *k = {KX_TYPE_CCURVE, 3, false};
        return true;
    default:
        return false;
    }
}

struct Frame {
    double origin[3], axes[9];
};

bool evalFrame(kx_OBJ frame, Frame *f) {
    return kx_EvalFrame(frame ? frame : kx_DEFAULTOBJECT, f->origin, f->axes) != 0;
}

// Points (x, y, z a point, world coordinates) made into objects: one point
// alone, or the kind's objects through them.
void makeObjects(kx_MODEL model, const std::vector<double> &pts, const Kind &kind, int curveColour, int layer,
                 const char *name = "") {
    const int n = int(pts.size() / 3);
    if (n < 1) return;
    kx::ScopedArray rows;
    rows.get()->kind = kx_ARRAY_DOUBLE;
    if (kx_Redim(rows.get(), 2, 1, n, 1, 3) != 0) return;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            kx::A2(rows.get(), i + 1, c + 1) = pts[size_t(i) * 3 + size_t(c)];
    const int type = n == 1 ? KX_TYPE_ABSPOINT : kind.type;
    const std::string divisions = kind.bcurve && n > 1 ? std::to_string(n - 1) + "x1" : "8x4";
    SDAS records{0, nullptr};
    char used[32] = "";
    if (kx_MakeCurveFromPointArray(model, rows.get(), type, n == 1 ? 0 : kind.degree, name, "", "", "", "", 0,
                                   14, curveColour, 1, divisions.c_str(), layer, &records, used) == 0)
        kx_AddObjectsToModel(model, &records, nullptr);
    kx_RedimSDAS(&records, 0);
}

// Names for the objects of one import: a letter code (A, B, ... AA, ...)
// whose numbered set of a polyline's points is free, as kx_MakeUniqueNameSet
// gives them. The search goes on from the last code given out instead of
// from "A", so a run of polylines costs about one probe each: every earlier
// code is taken, by this import or before it.
class NameSetRun {
public:
    explicit NameSetRun(kx_MODEL model) : model_(model) {}
    // The root for points 1..n; empty when no code fits.
    std::string next(int n) {
        constexpr unsigned kCodes = 26u + 676u + 17576u + 456976u;
        const size_t digits = std::to_string(n).size();
        for (; code_ < kCodes; ++code_) {
            char code[16];
            kx_NameString(code_, code);
            if (std::strlen(code) + digits > kx_OBJNAME_LEN) return {};
            kxi::countWork(KXW_NAME_SET_PROBES, 1);
            if (kx_IsNameSetUnique(model_, code, 1, n, nullptr, 3)) {
                ++code_;
                return code;
            }
        }
        return {};
    }

private:
    kx_MODEL model_;
    unsigned code_ = 0;
};

bool isLabel(std::string_view w, int *rowAxis, int *colAxis) {
    if (w.size() != 3 || (w[1] != '/' && w[1] != '\\')) return false;
    auto axis = [](char c) {
        return c == 'x' || c == 'X' ? 0 : c == 'y' || c == 'Y' ? 1 : c == 'z' || c == 'Z' ? 2 : -1;
    };
    *rowAxis = axis(w[0]);
    *colAxis = axis(w[2]);
    return *rowAxis >= 0 && *colAxis >= 0 && *rowAxis != *colAxis;
}

bool filledCell(std::string_view w) {
    if (w.empty()) return false;
    if (w[0] == '+' || w[0] == '-' || (w[0] >= '0' && w[0] <= '9')) return true;
    return kxx::leadingReal(w) != 0;
}

struct Table {
    int rowAxis = 0, colAxis = 1;
    std::vector<double> rowCoord, colCoord, cells;
    std::vector<char> filled;
};

// A coordinate word of the table; false for a number too large to hold,
// which would otherwise read as 0.
bool tableValue(std::string_view w, std::vector<double> &to) {
    if (kxx::realOverflows(w)) return false;
    to.push_back(kxx::leadingReal(w));
    return true;
}

// Reads the table; 0, or the importer's code.
int readTable(FILE *f, Table &t) {
    kxx::LineReader in(f, 1024);
    std::string line;
    size_t width = 0;
    bool corner = false;
    while (in.next(line)) {
        const auto w = kxx::splitWords(line);
        if (w.empty()) continue;
        if (!corner) {
            if (!isLabel(w[0], &t.rowAxis, &t.colAxis)) continue;
            corner = true;
            width = w.size();
            for (size_t c = 1; c < w.size(); ++c)
                if (!tableValue(w[c], t.colCoord)) return KX_TABLE_BAD_ROW;
            continue;
        }
        if (w.size() != width) return KX_TABLE_BAD_ROW;
        if (!tableValue(w[0], t.rowCoord)) return KX_TABLE_BAD_ROW;
        for (size_t c = 1; c < w.size(); ++c) {
            if (!tableValue(w[c], t.cells)) return KX_TABLE_BAD_ROW;
            t.filled.push_back(filledCell(w[c]) ? 1 : 0);
        }
    }
    return corner ? 0 : KX_TABLE_NO_CORNER;
}

struct Closer {
    FILE *f;
    ~Closer() { std::fclose(f); }
};

} // namespace

KXAPI int kx_ImportTable(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer) {
    FILE *f = model && path ? kxb::openRegularFile(path) : nullptr;
    if (!f) return KX_TABLE_CANNOT_OPEN;
    Closer closer{f};
    Kind k;
    if (!kindOf(kind, &k)) return KX_TABLE_BAD_KIND;
    try {
        Table t;
        if (const int rc = readTable(f, t)) return rc;
        Frame fr;
        if (!evalFrame(frame, &fr)) return KX_TABLE_BAD_FRAME;
        const int cellAxis = 3 - t.rowAxis - t.colAxis;
        const size_t cols = t.colCoord.size();
        for (size_t r = 0; r < t.rowCoord.size(); ++r) {
            std::vector<double> run;
            for (size_t c = 0; c <= cols; ++c) {
                const bool filled = c < cols && t.filled[r * cols + c];
                if (filled) {
                    double local[3], world[3];
                    local[t.rowAxis] = t.rowCoord[r];
                    local[t.colAxis] = t.colCoord[c];
                    local[cellAxis] = t.cells[r * cols + c];
                    kx_FrameToWorld(local, fr.axes, fr.origin, world);
                    run.insert(run.end(), world, world + 3);
                } else if (!run.empty()) {
                    makeObjects(model, run, k, 11, layer);
                    run.clear();
                }
            }
        }
    } catch (const std::bad_alloc &) {
        return KX_TABLE_BAD_ROW;
    }
    return 0;
}

KXAPI int kx_Import3DA(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer) {
    if (!model || !path) return KX_TABLE_CANNOT_OPEN;
    Kind k;
    if (!kindOf(kind, &k)) return KX_TABLE_BAD_KIND;
    Frame fr;
    if (!evalFrame(frame, &fr)) return KX_TABLE_BAD_FRAME;
    s_3DNodeLink *list = nullptr;
    int count = 0;
    const int rc = kx_Read3DA(path, 0, 0, fr.origin, fr.axes, &list, &count);
    if (rc != 0) {
        kx_Free3DNodes(list);
        return rc;
    }
    try {
        // The polylines: each starts at a move.
        std::vector<std::vector<s_3DNode>> lines;
        if (list)
            for (s_3DNodeLink *p = list->next;; p = p->next) {
                if (p->node.kind == 0 || lines.empty()) lines.emplace_back();
                lines.back().push_back(p->node);
                if (p == list) break;
            }
        kx_Free3DNodes(list);
        list = nullptr;
        int colour = 11;
        NameSetRun names(model);
        for (const auto &pl : lines) {
            if (pl.size() > 1) colour = pl[1].pen;
            std::vector<double> pts;
            pts.reserve(pl.size() * 3);
            for (const s_3DNode &n : pl)
                pts.insert(pts.end(), {n.x, n.y, n.z});
            makeObjects(model, pts, k, colour, layer, names.next(int(pl.size())).c_str());
        }
    } catch (const std::bad_alloc &) {
        kx_Free3DNodes(list);
        return KX_TABLE_NO_POINTS;
    }
    return 0;
}
