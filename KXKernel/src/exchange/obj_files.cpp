// Wavefront OBJ files: the triangulation of one object written as v and f
// lines, and the v and f lines of a file read into a light triangle mesh.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/regular_file.h"
#include "exchange/import_codes.h"
#include "exchange/text_input.h"
#include "kxkernel/exchange.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/strutil.h"
#include "math/work_progress.h"

KXAPI int kx_WriteOBJForObject(kx_OBJ obj, int nu, int nv, int mode, FILE *out) {
    TrimSurfTriangulation t;
    kx_InitTrimSurfTriangulation(&t);
    const int code = kx_GetObjectTriangulation(obj, nu, nv, mode, &t);
    auto freeLists = [&t]() {
        kx_RedimSDAF(&t.vertices, 0);
        kx_RedimSDAI(&t.triangles, 0);
        kx_RedimSDAI(&t.boundary, 0);
        kx_RedimSDAI(&t.corners, 0);
    };
    if (code) {
        freeLists();
        if (out) std::fflush(out);
        return code;
    }
    bool good = out != nullptr;
    if (good) {
        char stamp[22] = "", title[261] = "";
        kx_DateTime(22, stamp);
        kx_MODEL model = kx_GetObjectModel(obj);
        kx_GetModelTitle(model, title);
        const int places = kx_GetModelPlaces(model);
        const char *name = kx_GetObjectName(obj);
        std::string text = "# Alias Wavefront OBJ file written by KXKernel " + std::string(stamp) + "\n# " +
                           title + " " + (name ? name : "") + "\n#\n";
        good = std::fputs(text.c_str(), out) >= 0;
        const int nodes = t.vertices.count / 8;
        for (int n = 0; good && n < nodes; ++n) {
            const double *v = t.vertices.data + size_t(n) * 8 + 2;
            text = "v " + kxx::fixedText(v[0], places) + " " + kxx::fixedText(v[1], places) + " " +
                   kxx::fixedText(v[2], places) + "\n";
            good = std::fputs(text.c_str(), out) >= 0;
        }
        good = good && std::fputs("#\n", out) >= 0;
        for (int k = 0; good && k + 2 < t.triangles.count; k += 3)
            good = std::fprintf(out, "f %d %d %d\n", t.triangles.data[k], t.triangles.data[k + 1],
                                t.triangles.data[k + 2]) > 0;
        good = std::fflush(out) == 0 && good;
    }
    freeLists();
    return good ? 0 : KX_OBJ_WRITE_FAILED;
}

namespace {

// The words of a line after tabs became blanks and leading blanks went,
// with the line's kind: 'v' a vertex, 'f' a face, 0 anything else.
char lineKind(const std::string &line, std::vector<std::string_view> &words) {
    words = kxx::splitWords(line);
    if (words.empty()) return 0;
    if (words[0] == "v") return 'v';
    if (words[0] == "f") return 'f';
    return 0;
}

} // namespace

KXAPI int kx_ImportOBJ(kx_MODEL model, const char *path, kx_OBJ frame, int degree, int layer) {
    FILE *f = path ? kxb::openRegularFile(path) : nullptr;
    if (!f || !model) {
        if (f) std::fclose(f);
        return KX_OBJ_CANNOT_OPEN;
    }
    int code = 0;
    try {
        kxx::LineReader in(f, 1 << 16);
        std::string line;
        std::vector<std::string_view> w;
        // First pass: counts, and every face index within the vertex count.
        // An index may name a vertex that comes later in the file.
        uint64_t nverts = 0, ntris = 0;
        int64_t largest = 0;
        bool badIndex = false;
        // The lines read, in both passes, are the work counted for the
        // host's progress record; a stop makes nothing.
        kxi::ProgressMeter meter(size_t(1) << 16);
        while (!code && in.next(line)) {
            if (meter.add()) code = KX_OBJ_IMPORT_STOPPED;
            const char kind = lineKind(line, w);
            if (kind == 'v') {
                ++nverts;
                for (size_t k = 1; k <= 3 && k < w.size(); ++k)
                    if (kxx::realOverflows(w[k])) code = KX_OBJ_BAD_NUMBER;
            } else if (kind == 'f') {
                if (w.size() >= 4) ntris += w.size() - 3;
                for (size_t i = 1; i < w.size(); ++i) {
                    const int idx = kxx::leadingInt(w[i]);
                    if (idx < 1) badIndex = true;
                    largest = std::max<int64_t>(largest, idx);
                }
            }
        }
        if (code) {
            // stopped: nothing is checked or made
        } else if (std::ferror(f)) {
            code = KX_OBJ_CANNOT_OPEN;
        } else if (nverts == 0 || ntris == 0)
            code = KX_OBJ_NO_MESH;
        else if (badIndex || uint64_t(largest) > nverts || nverts > uint64_t(INT32_MAX) / 3 ||
                 ntris > uint64_t(INT32_MAX) / 3) {
            code = KX_OBJ_BAD_INDEX;
        }
        if (!code) {
            std::vector<double> nodes;
            std::vector<int32_t> tris;
            nodes.reserve(size_t(nverts) * 3);
            tris.reserve(size_t(ntris) * 3);
            in.rewind();
            while (!code && in.next(line)) {
                if (meter.add()) code = KX_OBJ_IMPORT_STOPPED;
                const char kind = lineKind(line, w);
                if (kind == 'v') {
                    for (size_t k = 1; k <= 3; ++k)
                        nodes.push_back(k < w.size() ? kxx::leadingReal(w[k]) : 0.0);
                } else if (kind == 'f' && w.size() >= 4) {
                    const int first = kxx::leadingInt(w[1]);
                    for (size_t i = 3; i < w.size(); ++i) {
                        tris.push_back(first);
                        tris.push_back(kxx::leadingInt(w[i - 1]));
                        tris.push_back(kxx::leadingInt(w[i]));
                    }
                }
            }
            if (code) {
                // stopped: nothing is made
            } else if (nodes.size() == size_t(nverts) * 3 && tris.size() == size_t(ntris) * 3) {
                if (!kxx::makeLtTriMesh(model, "", 3, 1, layer, frame, 0, degree, nodes, tris))
                    code = KX_OBJ_NOT_MADE;
            } else {
                code = KX_OBJ_CANNOT_OPEN; // the file changed between the passes
            }
        }
    } catch (const std::bad_alloc &) {
        code = KX_OBJ_CANNOT_OPEN;
    }
    std::fclose(f);
    return code;
}
