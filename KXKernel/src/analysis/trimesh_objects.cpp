// Triangle-mesh objects made from arrays, from the triangulation of a
// surface, and from Line objects that close into triangles: the light mesh
// (its nodes held in a host frame) or the mesh of node points.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/vecmath.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/report_writer.h"

namespace {

// Row-major lookup that honours the lower bounds. In an array [1..n][0..2] a row has 3 entries, so
// element (2,1) is at (2-1)*3+1 = 4. Indices are not checked.
int int2(const s_Array *a, int i, int j) {
    const long e1 = a->upper[1] - a->lower[1] + 1;
    return static_cast<const int32_t *>(a->data)[(i - a->lower[0]) * e1 + (j - a->lower[1])];
}
int int1(const s_Array *a, int i) { return static_cast<const int32_t *>(a->data)[i - a->lower[0]]; }
// Length of the first dimension, or 0 for a null, dimensionless or unallocated array, so callers
// can treat a missing array as an empty one.
int count(const s_Array *a) { return a && a->nDim >= 1 && a->data ? a->upper[0] - a->lower[0] + 1 : 0; }

// Layers outside 1 to 255 give an empty text, which leaves the layer out of the command.
std::string layerText(int layer) { return layer >= 1 && layer <= 255 ? "L:" + std::to_string(layer) : ""; }

// Fills a kernel array [1..n][0..2] of doubles or integers.
void nodes(s_Array *a, const std::vector<double> &xyz) {
    // The row count comes from whole triples; row 1 takes entries 0 to 2, row 2 entries 3 to 5.
    const int n = int(xyz.size() / 3);
    kx_Redim(a, 2, 1, n, 0, 2);
    for (int i = 1; i <= n; ++i)
        for (int c = 0; c <= 2; ++c) kx::A2(a, i, c) = xyz[size_t(3 * (i - 1) + c)];
}
// Copies the flat list straight into row-major storage. The list must hold whole triples, because
// the array is sized from size / 3 while the loop copies every entry.
void triangles(s_Array *a, const std::vector<int> &t) {
    const int m = int(t.size() / 3);
    kx_Redim(a, 2, 1, m, 0, 2);
    auto *d = static_cast<int32_t *>(a->data);
    for (size_t k = 0; k < t.size(); ++k) d[k] = t[k];
}

} // namespace

extern "C" {

// Builds the object directly from its lists. Supports and reals are the frame, three reals, then
// the node coordinates; integers are first, second, 0, the triangles, then the boundary. For 4
// nodes, 2 triangles and no boundary that is 16 list entries, 10 integers and sizes 4, 2, 1. The
// second index of the node and triangle arrays must run from 0 to 2.
int kx_CreateLtTriMeshObject(kx_MODEL model, const char *name, int colour, int vis, int layer, const char *frameName,
                             int first, int second, const double reals[3], const s_Array *nodeArray,
                             const s_Array *triArray, const s_Array *boundary, kx_OBJ *out) {
    *out = nullptr;
    const int n = count(nodeArray), m = count(triArray), k = count(boundary);
    SDAI ints{0, nullptr};
    SDARS sups{0, 0, 0, nullptr};
    SDAS strs{0, nullptr};
    bool ok = true;
    kx_OBJ frame = kx_DEFAULTOBJECT;
    // An empty or unknown frame name is no error: the default frame stays.
    if (frameName && *frameName)
        if (kx_OBJ f = kx_GetObjectFromName(model, frameName)) frame = f;
    ok = kx_AppendSuppToSDARS(&sups, frame) != nullptr;
    for (int r = 0; r < 3 && ok; ++r) ok = kx_AppendRealToSDARS(&sups, reals[r]) != nullptr;
    // Shifting by the lower bound lets the array's rows start at any number.
    for (int i = 1; i <= n && ok; ++i)
        for (int c = 0; c <= 2 && ok; ++c) ok = kx_AppendRealToSDARS(&sups, kx::A2(nodeArray, nodeArray->lower[0] - 1 + i, c)) != nullptr;
    ok = ok && kx_AppendToSDAI(&ints, first) == 0 && kx_AppendToSDAI(&ints, second) == 0 &&
         kx_AppendToSDAI(&ints, 0) == 0;
    for (int i = 1; i <= m && ok; ++i)
        for (int c = 0; c <= 2 && ok; ++c) ok = kx_AppendToSDAI(&ints, int2(triArray, triArray->lower[0] - 1 + i, c)) == 0;
    for (int i = 1; i <= k && ok; ++i) ok = kx_AppendToSDAI(&ints, int1(boundary, boundary->lower[0] - 1 + i)) == 0;
    // An empty boundary is stored as a single 0, which is why the third size below is 1 and not 0.
    if (ok && k == 0) ok = kx_AppendToSDAI(&ints, 0) == 0;
    auto *sizes = static_cast<int32_t *>(std::malloc(3 * sizeof(int32_t)));
    // One exit for a failed append or a failed allocation; nothing has been handed to an object
    // yet, so all the lists are released here.
    if (!ok || !sizes) {
        std::free(sizes);
        kx_RedimSDAI(&ints, 0);
        kx_FreeSDARS(&sups);
        return KX_ERR_OUT_OF_MEMORY;
    }
    sizes[0] = n;
    sizes[1] = m;
    sizes[2] = k > 0 ? k : 1;
    kx_OBJ o = kx_ObjectConstruct(model, name, KX_TYPE_LTTRIMESH, colour, vis, layer, 0.0, nullptr, 0, &ints, &sups,
                                  &strs, sizes);
    // The lists are released here just when no object came back. The return value is 0 in this
    // case, so callers must look at *out as well as the code.
    if (!o) {
        kx_RedimSDAI(&ints, 0);
        kx_FreeSDARS(&sups);
        return 0;
    }
    kx_SetObjectFormatted(o, 1);
    *out = o;
    return kx_GetObjectError(o);
}

// Writes the mesh as command text and lets the syntax reader create it, so points are passed by
// name and must be found in the model under those names. The triangles refer to points by their
// place in the list, hence its order matters. As with the light mesh, a return of 0 with *out null
// means no object was made.
int kx_CreateTriMeshObject(kx_MODEL model, const char *name, int colour, int vis, int layer, int first, int second,
                           const SDAH *points, const s_Array *triArray, const s_Array *boundary, kx_OBJ *out) {
    *out = nullptr;
    kxi::ReportWriter w;
    w.text("TriMesh ").text(name).text(" ").integer(colour).text(" ").integer(vis).text(" ").integer(first);
    w.text(" ").text(layerText(layer)).text(" / ").integer(second).text(" 0 ").endLine().text(" { ");
    for (int i = 0; points && i < points->count; ++i) w.text(" ").text(kx_GetObjectName(points->data[i]));
    w.text(" } ").endLine().text(" {");
    const int m = count(triArray), k = count(boundary);
    for (int i = 1; i <= m; ++i) {
        const int r = triArray->lower[0] - 1 + i;
        w.text("   ").integer(int2(triArray, r, 0)).text(" ").integer(int2(triArray, r, 1)).text(" ");
        w.integer(int2(triArray, r, 2)).endLine();
    }
    w.text(" }").endLine().text("    {");
    for (int i = 1; i <= k; ++i) w.text(" ").integer(int1(boundary, boundary->lower[0] - 1 + i));
    // The syntax gets a lone 0 for an empty boundary, the same convention as in the light mesh.
    if (k == 0) w.text(" 0");
    w.text(" } ;").endLine();
    kx_OBJ o = kx_CreateObjectFromSyntax(model, w.str().c_str(), nullptr);
    if (!o) return 0;
    *out = o;
    return kx_GetObjectError(o);
}

// Triangulates the surface, turns the vertices into coordinates of the chosen frame, and passes
// them on either as a light mesh or as new frame points joined by a mesh.
int kx_MakeTriMeshObjectFromSurface(kx_OBJ surface, int light, const char *name, int colour, int vis, int first,
                                    int layer, int second, kx_OBJ frame, const char *prefix, int pointColour, int nu,
                                    int nv, int mode, kx_OBJ *out) {
    *out = nullptr;
    if (!surface || !frame) return KX_ERR_PROGRAM_MATH;
    kx_MODEL model = kx_GetObjectModel(surface);
    const std::string frameName = frame == kx_DEFAULTOBJECT ? "*" : kx_GetObjectName(frame);
    double origin[3], axes[9];
    // The surface table and the frame must both be good before triangulating; the axes and origin
    // are needed for the conversion below.
    if (!kx_ForceValidTable(surface) || !kx_EvalFrame(frame, origin, axes)) return KX_ERR_SUPPORT_IN_ERROR;
    TrimSurfTriangulation t;
    kx_InitTrimSurfTriangulation(&t);
    const int rc = kx_GetObjectTriangulation(surface, nu, nv, mode, &t);
    // Codes 1 and 2 end the work and are passed to the caller once the four arrays are released.
    if (rc == 1 || rc == 2) {
        kx_RedimSDAF(&t.vertices, 0);
        kx_RedimSDAI(&t.triangles, 0);
        kx_RedimSDAI(&t.boundary, 0);
        kx_RedimSDAI(&t.corners, 0);
        return rc;
    }
    std::vector<double> local;
    // A vertex takes eight numbers, with its position in the third to fifth. Vertex 1 starts at 8,
    // so its x, y and z are at 10, 11 and 12.
    const int nvx = t.vertices.count / 8;
    for (int i = 0; i < nvx; ++i) {
        double L[3];
        kx_WorldToFrame(&t.vertices.data[8 * i + 2], axes, origin, L);
        local.insert(local.end(), L, L + 3);
    }
    // A copy, because the triangulation's own arrays are released before the mesh is made.
    std::vector<int> tris(t.triangles.data, t.triangles.data + t.triangles.count);
    kx::ScopedArray N(kx_ARRAY_REAL), T(kx_ARRAY_INT), B(kx_ARRAY_INT);
    nodes(N.get(), local);
    triangles(T.get(), tris);
    const int kb = t.corners.count;
    if (kb > 0) {
        // The boundary holds a pair for each corner, its number and then 0: corners 1 and 5 become
        // 1, 0, 5, 0.
        kx_Redim(B.get(), 1, 1, 2 * kb);
        auto *d = static_cast<int32_t *>(B.get()->data);
        for (int i = 0; i < kb; ++i) {
            d[2 * i] = t.corners.data[i];
            d[2 * i + 1] = 0;
        }
    }
    kx_RedimSDAF(&t.vertices, 0);
    kx_RedimSDAI(&t.triangles, 0);
    kx_RedimSDAI(&t.boundary, 0);
    kx_RedimSDAI(&t.corners, 0);
    const s_Array *boundary = kb > 0 ? B.get() : nullptr;
    if (light) {
        const double ones[3] = {1, 1, 1};
        return kx_CreateLtTriMeshObject(model, name, colour, vis, layer, frameName.c_str(), first, second, ones,
                                        N.get(), T.get(), boundary, out);
    }
    // Coordinates are written as text with the model's decimal places, so these points hold
    // rounded values, whereas the light mesh takes the full doubles.
    const int places = kx_GetModelPlaces(model);
    SDAH pts{0, nullptr};
    // Points are made in vertex order, named by the prefix and a number from 1, so prefix P gives
    // P1, P2 and so on. That order is what the triangle numbers refer to.
    for (int i = 0; i < nvx; ++i) {
        kxi::ReportWriter w;
        w.text("FramePoint ").text(prefix ? prefix : "").integer(i + 1).text(" ").integer(pointColour).text(" 1 ");
        w.text(layer > 0 ? "L:" + std::to_string(layer) : "").text(" / 0 ").text(frameName).text(" *");
        for (int c = 0; c < 3; ++c) w.text(" ").fixed(local[size_t(3 * i + c)], places);
        w.text(" ;");
        kx_OBJ p = kx_CreateObjectFromSyntax(model, w.str().c_str(), nullptr);
        if (p) kx_AppendToSDAH(&pts, p);
    }
    const int result = kx_CreateTriMeshObject(model, name, colour, vis, layer, first, second, &pts, T.get(), boundary, out);
    // Releases the list of handles; the points themselves stay in the model.
    kx_RedimSDAH(&pts, 0);
    return result;
}

int kx_MakeTriMeshObjectFromLines(const SDAH *lines, int light, const char *name, int colour, int vis, int first,
                                  int layer, int second, kx_OBJ frame, const char *prefix, int pointColour,
                                  kx_OBJ *out) {
    (void)frame;
    (void)prefix;
    (void)pointColour;
    *out = nullptr;
    if (!lines || lines->count == 0) return KX_ERR_TRIMESH_BAD_DATA;
    // Points numbered from 1 by first appearance; each line's two numbers.
    std::vector<kx_OBJ> pts;
    std::unordered_map<kx_OBJ, int> numbers;
    // Points are told apart by handle, not by position: two different point objects at the same
    // place get two numbers, and lines meeting there don't join.
    auto number = [&](kx_OBJ p) {
        const auto [it, added] = numbers.emplace(p, int(pts.size()) + 1);
        if (added) pts.push_back(p);
        return it->second;
    };
    const int nl = lines->count;
    // One slot more than there are lines, so lines count from 1 and 0 can stand for no line.
    std::vector<int> lx(size_t(nl) + 1), ly(size_t(nl) + 1), used(size_t(nl) + 1, 0);
    for (int i = 1; i <= nl; ++i) {
        kx_OBJ a = nullptr, b = nullptr;
        kx_GetObjectUnrealSup(lines->data[i - 1], 1, &a);
        kx_GetObjectUnrealSup(lines->data[i - 1], 2, &b);
        lx[size_t(i)] = number(a);
        ly[size_t(i)] = number(b);
    }
    // Neighbour points of each point with the lines that join them; a taken
    // line's entries become 0.
    const size_t np = pts.size() + 1;
    std::vector<std::vector<int>> nb(np), via(np);
    // A second line between the same two points adds no entry, so the pair stays tied to the first
    // line.
    auto link = [&](int x, int y, int i) {
        for (int v : nb[size_t(x)])
            if (v == y) return;
        nb[size_t(x)].push_back(y);
        via[size_t(x)].push_back(i);
    };
    for (int i = 1; i <= nl; ++i) {
        link(lx[size_t(i)], ly[size_t(i)], i);
        link(ly[size_t(i)], lx[size_t(i)], i);
    }
    // Entries are zeroed instead of erased, which keeps the neighbour and line lists parallel and
    // their positions steady.
    auto drop = [&](int i) {
        for (int end : {lx[size_t(i)], ly[size_t(i)]})
            for (size_t k = 0; k < via[size_t(end)].size(); ++k)
                if (via[size_t(end)][k] == i) {
                    nb[size_t(end)][k] = 0;
                    via[size_t(end)][k] = 0;
                }
    };
    // Returns 0 when no line is left between the points. The test on b stops a zero from matching
    // a cleared entry.
    auto lineBetween = [&](int a, int b) {
        for (size_t k = 0; k < nb[size_t(a)].size(); ++k)
            if (nb[size_t(a)][k] == b && b != 0) return via[size_t(a)][k];
        return 0;
    };
    auto live = [&](int p) {
        for (int v : nb[size_t(p)])
            if (v) return true;
        return false;
    };
    std::vector<int> tris;
    for (int i = 1; i <= nl; ++i) {
        if (used[size_t(i)] >= 2) continue;
        const int x = lx[size_t(i)], y = ly[size_t(i)];
        if (live(x) && live(y)) {
            // A copy, since dropping lines below clears entries in the original. A neighbour whose
            // line has gone meanwhile is still visited, but lineBetween then gives 0 and the
            // triangle is rejected for lack of three sides.
            const std::vector<int> xs = nb[size_t(x)];
            for (int v : xs) {
                if (!v || v == y) continue;
                bool common = false;
                for (int u : nb[size_t(y)])
                    if (u == v) common = true;
                if (!common) continue;
                std::vector<int> sides;
                for (int s : {lineBetween(x, y), lineBetween(y, v), lineBetween(v, x)}) {
                    bool seen = false;
                    for (int q : sides)
                        if (q == s) seen = true;
                    if (s && !seen) sides.push_back(s);
                }
                if (sides.size() != 3) continue;
                // The corners follow the direction of line i, from its first end to its second,
                // then the third point.
                tris.insert(tris.end(), {x, y, v});
                // Another side is dropped once it has two triangles. Line i itself is kept until
                // the loop ends, because lineBetween(x, y) needs it for further neighbours.
                for (int s : sides)
                    if (++used[size_t(s)] == 2 && s != i) drop(s);
            }
        }
        // Done whether or not a triangle was found, so later lines can't build one on this line.
        drop(i);
    }
    if (tris.empty()) return KX_ERR_TRIMESH_BAD_DATA;
    kx::ScopedArray T(kx_ARRAY_INT);
    triangles(T.get(), tris);
    kx_MODEL model = kx_GetObjectModel(lines->data[0]);
    if (light) {
        // Nodes are evaluated in numbering order, so row k is point k. They go in without
        // conversion, hence the frame name "*".
        std::vector<double> xyz;
        for (kx_OBJ p : pts) {
            double q[3] = {0, 0, 0};
            kx_EvalPoint(p, q);
            xyz.insert(xyz.end(), q, q + 3);
        }
        kx::ScopedArray N(kx_ARRAY_REAL);
        nodes(N.get(), xyz);
        const double ones[3] = {1, 1, 1};
        return kx_CreateLtTriMeshObject(model, name, colour, vis, layer, "*", first, second, ones, N.get(), T.get(),
                                        nullptr, out);
    }
    // Borrows the vector's storage, so this list must not be resized or freed. It holds all the
    // end points met, including those that no triangle uses.
    SDAH list{int32_t(pts.size()), pts.data()};
    return kx_CreateTriMeshObject(model, name, colour, vis, layer, first, second, &list, T.get(), nullptr, out);
}

} // extern "C"
