// Drawing of kernel objects from their evaluated tables. Every routine that
// emits vertices repeats the emission for each symmetry image of the model
// (mirrors first, then the rotational copies) while the symmetry switch is
// on, and in the write-to-file mode hands the vertices of its polylines to
// the vertex writer instead of drawing them.
#include "views/kx_gl_draw.h"
#include "views/drawn_forms.h"
#include "views/kx_gl_images.h"
#include "views/write_to_file.h"

#include <kxkernel/array.h>
#include <kxkernel/brep.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/mesh.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/surface_lines.h>
#include <kxkernel/trimmed.h>

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int g_symmetry = 0;
kx_gl_VertexWriterFn g_writer = nullptr;
const uint8_t (*g_table)[3] = nullptr;
int g_tableSize = 0;
// While a composite draws its faces, the colour that its loop curves and
// trimmed faces take in place of their own (-1: their own).
int g_colourOverride = -1;
// While a form is recorded, what would go to GL goes into it.
DrawnForm *g_record = nullptr;

int ObjectColour(kx_OBJ object) {
    return g_colourOverride >= 0 ? g_colourOverride : kx_GetObjectColor(object);
}

// The colour index of a colour number: its remainder by 16 (with the sign
// of the number: the table has no negative entries, so a negative number
// leaves the colour as it was), or 16 when erasing.
void ColourFor(int colour, int erase) { kx_gl_Index(erase ? 16 : colour % 16); }

// A line strip, into the form being recorded or to GL.
void BeginStrip() {
    if (g_record) {
        g_record->Begin(DrawnForm::kStrip);
        return;
    }
    glPassThrough(KX_GL_POLYLINE);
    glBegin(GL_LINE_STRIP);
}
void StripVertex(const double *q) {
    if (g_record)
        g_record->Vertex(q);
    else
        glVertex3dv(q);
}
void EndStrip() {
    if (g_record)
        g_record->End();
    else
        glEnd();
}
// A strip of two points.
void Segment(const double *u, const double *w) {
    BeginStrip();
    StripVertex(u);
    StripVertex(w);
    EndStrip();
}

// The most vertices a drawn strip is given: four times the picture's width
// and height (the viewport's, or a large picture's when a form is recorded).
// A table of more rows (a curve of 160,000 divisions) is drawn through an
// even choice of its rows, its first and last among them: the picture has
// no pixels for more, and the drawing's memory stays that of the picture.
int StripVertexLimit() {
    int w = 4096, h = 4096;
    if (!g_record) {
        GLint vp[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, vp);
        if (vp[2] > 0 && vp[3] > 0) w = vp[2], h = vp[3];
    }
    return std::max(64, 4 * (std::min(w, 16384) + std::min(h, 16384)));
}

// One polyline per image: a line strip in GL (or in the form being
// recorded), or a run of vertices for the writer (index 0 starts the run).
// The writer gets every row; a drawn strip at most StripVertexLimit().
template <class Get> void Strip(const kxgl::Images &im, int count, int colour, Get get) {
    if (count < 1) return;
    if (kx_gl_GetWriteToFile()) {
        im.forEach([&](auto tf) {
            for (int i = 0; i < count; ++i) {
                double p[3], q[3];
                get(i, p);
                tf(p, q);
                if (g_writer)
                    g_writer(q, i, colour);
                else
                    kx_gl_WriteVertex(q, i, colour);
            }
        });
        return;
    }
    const int drawn = std::min(count, StripVertexLimit());
    const double step = drawn > 1 ? double(count - 1) / double(drawn - 1) : 0.0;
    im.forEach([&](auto tf) {
        BeginStrip();
        for (int i = 0; i < drawn; ++i) {
            double p[3], q[3];
            get(drawn == count ? i : i + 1 == drawn ? count - 1 : int(i * step), p);
            tf(p, q);
            StripVertex(q);
        }
        EndStrip();
    });
}

// Points are drawn as one group holding every image of every point; they
// are never written.
template <class Get> void Points(const kxgl::Images &im, int count, Get get, bool dot = false) {
    if (kx_gl_GetWriteToFile() || count < 1) return;
    // Every image of every point, to the form being recorded or to GL.
    auto each = [&](auto vertex) {
        for (int i = 0; i < count; ++i) {
            double p[3];
            get(i, p);
            im.forEach([&](auto tf) {
                double q[3];
                tf(p, q);
                vertex(q);
            });
        }
    };
    if (g_record) {
        g_record->Begin(DrawnForm::kPoints, dot);
        each([](const double *q) { g_record->Vertex(q); });
        g_record->End();
        return;
    }
    glPassThrough(KX_GL_POINT_CLOUD);
    glBegin(GL_POINTS);
    each([](const double *q) { glVertex3dv(q); });
    glEnd();
}

// A line of a chain node: its first point, count, stride in doubles and
// stored colour code.
struct NodeLine {
    const double *first;
    int count;
    int stride;
    int code;
};

// The lines of a chain node from its line table: each line runs from its
// first point to the point before the next line's first point.
std::vector<NodeLine> LinesOf(const TableChain *node) {
    std::vector<NodeLine> lines;
    if (!node || !node->points || node->columns < 3 || node->rows <= 0) return lines;
    for (int k = 0; k < node->lines; ++k) {
        int count = 0;
        const int first = kx_TableChainLineRows(node, k, &count);
        if (first < 0 || count < 1) continue;
        lines.push_back({node->points + size_t(first) * size_t(node->columns), count, node->columns,
                         node->line[k].color});
    }
    return lines;
}

// k is a line's colour + 1: the line's stored code when colour is -1 (a
// stored 0 stands for the owning object's colour), else colour + 1.
void DrawNode(const TableChain *node, int erase, int flags, const int32_t *sym, int colour, int ownColour) {
    const std::vector<NodeLine> lines = LinesOf(node);
    if (lines.empty()) return;
    const kxgl::Images im(sym, g_symmetry);
    for (const NodeLine &l : lines) {
        const int k = colour != -1 ? colour + 1 : l.code != 0 ? l.code : ownColour + 1;
        const bool drawLines = flags > 0 ? (flags & 1) != 0 : k >= 0;
        const bool drawPoints = flags > 0 ? (flags & 2) != 0 : k < 0;
        auto get = [&](int i, double *p) {
            const double *q = l.first + size_t(i) * size_t(l.stride);
            p[0] = q[0];
            p[1] = q[1];
            p[2] = q[2];
        };
        if (drawLines) {
            ColourFor(k - 1, erase);
            Strip(im, l.count, k - 1, get);
        }
        if (drawPoints) {
            ColourFor(std::abs(k) - 1, erase);
            Points(im, l.count, get);
        }
    }
}

void SolidLine(int along, int i, int j, int k, int erase, int colour, const s_Array *t, const int32_t *sym) {
    if (!t || t->nDim != 4) return;
    ColourFor(colour, erase);
    int idx[3] = {i, j, k};
    const int count = idx[along] + 1;
    Strip(kxgl::Images(sym, g_symmetry), count, erase ? 16 : colour, [&](int n, double *p) {
        int at[3] = {i, j, k};
        at[along] = n;
        for (int c = 0; c < 3; ++c)
            p[c] = kx::A4(t, at[0], at[1], at[2], c + 1);
    });
}

} // namespace

int kx_gl_PaletteColor(int n, float *red, float *green, float *blue) {
    if (n < 0 || n > 15) return 0;
    const float on = n < 8 ? 0.67f : 1.0f;
    const float off = n < 8 ? 0.0f : 0.33f;
    float r = (n & 4) ? on : off, g = (n & 2) ? on : off, b = (n & 1) ? on : off;
    if (n == 6) g = 0.33f;
    if (n == 10) r = b = 0.0f;
    if (n == 11) r = 0.0f;
    if (n == 14) b = 0.0f;
    *red = r;
    *green = g;
    *blue = b;
    return 1;
}

void kx_gl_SetColourTable(const uint8_t (*rgb)[3], int n) {
    g_table = rgb;
    g_tableSize = n;
}

void kx_gl_Index(int index) {
    if (!g_table || index < 0 || index >= g_tableSize) return;
    if (g_record)
        g_record->SetColour(index);
    else
        glColor3ub(g_table[index][0], g_table[index][1], g_table[index][2]);
}

DrawnForm *kx_gl_GetRecorder() { return g_record; }

DrawnForm *kx_gl_SetRecorder(DrawnForm *form) {
    DrawnForm *before = g_record;
    g_record = form;
    return before;
}

void kx_gl_SetSymmetry(int flag) { g_symmetry = flag; }

int kx_gl_GetSymmetry() { return g_symmetry; }

void kx_gl_SetVertexWriter(kx_gl_VertexWriterFn writer) { g_writer = writer; }

void kx_gl_DrawChainNode(const TableChain *node, int erase, int flags, const int32_t *sym, int colour,
                         int ownColour) {
    DrawNode(node, erase, flags, sym, colour, ownColour);
}

void kx_gl_DrawTable(const TableChain *node, int erase, int flags, const int32_t *sym, int colour) {
    DrawNode(node, erase, flags, sym, colour, 7);
}

void kx_gl_DrawObjectTable(kx_OBJ object, int erase, int flags, const int32_t *sym, int ownColour) {
    if (!kx_ForceValidTable(object)) return;
    const int c = kx_GetObjectColor(object);
    DrawNode(kx_GetObjectTableChain(object), erase, flags, sym, ownColour ? c : -1, c);
}

void kx_gl_DrawPoint(kx_OBJ object, int erase, const int32_t *sym) {
    double p[3];
    if (kx_gl_GetWriteToFile() || !kx_EvalPoint(object, p)) return;
    ColourFor(kx_GetObjectColor(object), erase);
    Points(kxgl::Images(sym, g_symmetry), 1, [&](int, double *q) { std::copy(p, p + 3, q); });
}

void kx_gl_DrawCurve(kx_OBJ object, int erase, int flags, const int32_t *sym) {
    if (flags < 1) return;
    int n = 0;
    const s_Array *table = kx_GetCurveTable(object, &n);
    if (!table || table->nDim != 3) return;
    int divisions = 0;
    if (kx_CurvDivn(object, 1, &divisions) && divisions > 0 && divisions <= n) n = divisions;
    const int colour = ObjectColour(object);
    const kxgl::Images im(sym, g_symmetry);
    if (flags & 1) {
        if (kx_GetObjectType(object) == KX_TYPE_EDGESNAKE) {
            // An edge snake is its host surface's edge.
            int32_t edge = 0;
            kx_OBJ host = kx_GetObjectHost1(object, 2);
            if (host && kx_GetObjectInt(object, 2, &edge) == 0 && edge != 0)
                kx_gl_DrawSurfaceEdge(host, edge, erase, colour, sym);
        } else {
            ColourFor(colour, erase);
            auto get = [&](int i, double *p) {
                for (int k = 0; k < 3; ++k)
                    p[k] = kx::A3(table, i, 0, k + 1);
            };
            Strip(im, n + 1, colour, get);
            // A curve whose points all coincide shows as a dot.
            double first[3], p[3];
            get(0, first);
            bool same = true;
            for (int i = 1; i <= n && same; ++i) {
                get(i, p);
                same = p[0] == first[0] && p[1] == first[1] && p[2] == first[2];
            }
            if (same && !kx_gl_GetWriteToFile() && g_record) {
                Points(im, 1, [&](int, double *q) { std::copy(first, first + 3, q); }, true);
            } else if (same && !kx_gl_GetWriteToFile()) {
                GLfloat size = 1.0f;
                glGetFloatv(GL_POINT_SIZE, &size);
                glPointSize(1.0f);
                Points(im, 1, [&](int, double *q) { std::copy(first, first + 3, q); });
                glPointSize(size);
            }
        }
    }
    const TableChain *chain = kx_GetObjectTableChain(object);
    if ((flags & 2) && chain) DrawNode(chain, erase, 2, sym, colour, colour);
    if ((flags & 4) && chain && chain->next) DrawNode(chain->next, erase, 0, sym, -1, colour);
}

void kx_gl_DrawSurfaceEdge(kx_OBJ surface, int edge, int erase, int colour, const int32_t *sym) {
    kx::ScopedArray params, table;
    const int m = kx_SurfaceEdgeHermiteSpline(surface, edge, &params, &table);
    if (m < 1) return;
    ColourFor(colour, erase);
    Strip(kxgl::Images(sym, g_symmetry), m + 1, erase ? 16 : colour, [&](int i, double *p) {
        for (int k = 0; k < 3; ++k)
            p[k] = kx::A3(&table, i, 0, k + 1);
    });
}

void kx_gl_DrawSurfaceULine(int row, int lastColumn, int erase, int colour, const s_Array *table,
                            const int32_t *sym) {
    ColourFor(colour, erase);
    Strip(kxgl::Images(sym, g_symmetry), lastColumn + 1, erase ? 16 : colour, [&](int j, double *p) {
        for (int k = 0; k < 3; ++k)
            p[k] = kx::A3(table, row, j, k + 1);
    });
}

void kx_gl_DrawSurfaceVLine(int column, int lastRow, int erase, int colour, const s_Array *table,
                            const int32_t *sym) {
    ColourFor(colour, erase);
    Strip(kxgl::Images(sym, g_symmetry), lastRow + 1, erase ? 16 : colour, [&](int i, double *p) {
        for (int k = 0; k < 3; ++k)
            p[k] = kx::A3(table, i, column, k + 1);
    });
}

void kx_gl_DrawSurface(kx_OBJ object, int erase, int colour, int flags, int net, const int32_t *sym) {
    if (flags < 0) return;
    if (kx_GetObjectType(object) == KX_TYPE_TRIMSURF) {
        // A trimmed surface draws its own chain (and mesh), not the table of
        // its base.
        kx_gl_DrawTrimSurfTables(object, erase, flags, sym);
        kx_gl_Index(erase ? 16 : 7);
        if (flags & 16) kx_gl_DrawTrimSurfMesh(object, 0, nullptr, sym);
        return;
    }
    int nu = 0, nv = 0;
    const s_Array *table = kx_GetSurfaceTable(object, &nu, &nv);
    if (!table || table->nDim != 3) return;
    int uDiv = 1, uSub = 1, vDiv = 1, vSub = 1, fifth = 0;
    kx_SurfDivn(object, 1, &uDiv, &uSub, &vDiv, &vSub, &fifth);
    const int su = uSub > 0 ? uSub : 1, sv = vSub > 0 ? vSub : 1;
    kx::ForSurfaceLines(
        flags, nu, nv, su, sv, [&](int e) { kx_gl_DrawSurfaceEdge(object, e, erase, colour, sym); },
        [&](int dir, int k) {
            if (dir == 0)
                kx_gl_DrawSurfaceULine(k, nv, erase, colour, table, sym);
            else
                kx_gl_DrawSurfaceVLine(k, nu, erase, colour, table, sym);
        });
    if ((flags & 16) && net)
        DrawNode(kx_GetObjectTableChain(object), erase, 0, sym, -1, kx_GetObjectColor(object));
}

void kx_gl_DrawTrimSurfTables(kx_OBJ object, int erase, int flags, const int32_t *sym) {
    if (!kx_ForceValidTable(object)) return;
    // The chain holds three nodes: the clipped u-lines, the v-lines and the
    // boundary loops, drawn for visibility bits 1, 2 and 8.
    const int colour = ObjectColour(object);
    const int kinds[3] = {1, 2, 8};
    int k = 0;
    for (const TableChain *n = kx_GetObjectTableChain(object); n && k < 3; n = n->next, ++k)
        if (flags & kinds[k]) DrawNode(n, erase, 0, sym, colour, colour);
}

void kx_gl_DrawTrimSurfMesh(kx_OBJ object, int normals, const double *offset, const int32_t *sym) {
    if (kx_gl_GetWriteToFile()) return;
    const TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(object);
    if (!t) return;
    const int nv = t->vertices.count / 8;
    auto vertex = [&](int v) { return t->vertices.data + size_t(v - 1) * 8 + 2; };
    const kxgl::Images im(sym, sym ? g_symmetry : 0);
    const double d[3] = {offset ? offset[0] : 0, offset ? offset[1] : 0, offset ? offset[2] : 0};
    for (int i = 0; i + 2 < t->triangles.count; i += 3) {
        const int tri[3] = {t->triangles.data[i], t->triangles.data[i + 1], t->triangles.data[i + 2]};
        if (std::any_of(tri, tri + 3, [&](int v) { return v < 1 || v > nv; })) continue;
        for (int e = 0; e < 3; ++e) {
            const double *a = vertex(tri[e]), *b = vertex(tri[(e + 1) % 3]);
            // The offset is added to both ends after the image is formed.
            im.forEach([&](auto tf) {
                double p[3], q[3];
                tf(a, p);
                tf(b, q);
                const double u[3] = {p[0] + d[0], p[1] + d[1], p[2] + d[2]},
                             w[3] = {q[0] + d[0], q[1] + d[1], q[2] + d[2]};
                Segment(u, w);
            });
        }
    }
    if (normals) {
        const double len = 0.1 * kx_GetObjectSize(object);
        for (int v = 1; v <= nv; ++v) {
            const double *p = vertex(v), *n = p + 3;
            const double u[3] = {p[0] + d[0], p[1] + d[1], p[2] + d[2]},
                         w[3] = {p[0] + d[0] + len * n[0], p[1] + d[1] + len * n[1], p[2] + d[2] + len * n[2]};
            Segment(u, w);
        }
    }
}

void kx_gl_DrawContours(kx_OBJ object, int erase, const int32_t *sym) {
    if (!kx_ForceValidTable(object)) return;
    // Contour lines carry no pen of their own: every line of the object is
    // drawn in the object's colour.
    const int colour = kx_GetObjectColor(object);
    for (const TableChain *node = kx_GetObjectTableChain(object); node; node = node->next)
        DrawNode(node, erase, 0, sym, -1, colour);
}

void kx_gl_DrawSolidLineU(int i, int j, int k, int erase, int colour, const s_Array *table,
                          const int32_t *sym) {
    SolidLine(0, i, j, k, erase, colour, table, sym);
}

void kx_gl_DrawSolidLineV(int i, int j, int k, int erase, int colour, const s_Array *table,
                          const int32_t *sym) {
    SolidLine(1, i, j, k, erase, colour, table, sym);
}

void kx_gl_DrawSolidLineW(int i, int j, int k, int erase, int colour, const s_Array *table,
                          const int32_t *sym) {
    SolidLine(2, i, j, k, erase, colour, table, sym);
}

void kx_gl_DrawPolyline(const s_Array *points, int erase, int colour, const int32_t *sym) {
    if (!points || points->nDim != 2) return;
    const int lo = kx_LBound(points, 1), hi = kx_UBound(points, 1), c0 = kx_LBound(points, 2);
    ColourFor(colour, erase);
    Strip(kxgl::Images(sym, g_symmetry), hi - lo + 1, erase ? 16 : colour, [&](int i, double *p) {
        for (int k = 0; k < 3; ++k)
            p[k] = kx::A2(points, lo + i, c0 + k);
    });
}

void kx_gl_DrawSolid(kx_OBJ object, int erase, int colour, int flags, const int32_t *sym) {
    if (flags < 0) return;
    int I = 0, J = 0, K = 0;
    const s_Array *t = kx_GetSolidTable(object, &I, &J, &K);
    if (!t || t->nDim != 4) return;
    int d[7] = {0, 1, 0, 1, 0, 1, 0};
    kx_SolidDivn(object, 1, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6]);
    const int s1 = std::max(1, d[1]), s2 = std::max(1, d[3]), s3 = std::max(1, d[5]);
    auto U = [&](int j, int k) { kx_gl_DrawSolidLineU(I, j, k, erase, colour, t, sym); };
    auto V = [&](int i, int k) { kx_gl_DrawSolidLineV(i, J, k, erase, colour, t, sym); };
    auto W = [&](int i, int j) { kx_gl_DrawSolidLineW(i, j, K, erase, colour, t, sym); };
    if (flags & 1)
        for (int j = 0; j <= J; j += s2)
            for (int k = 0; k <= K; k += s3)
                U(j, k);
    if (flags & 2)
        for (int i = 0; i <= I; i += s1)
            for (int k = 0; k <= K; k += s3)
                V(i, k);
    if (flags & 4)
        for (int i = 0; i <= I; i += s1)
            for (int j = 0; j <= J; j += s2)
                W(i, j);
    if (flags & 8) {
        const int ends[2][3] = {{0, 0, 0}, {I, J, K}};
        if (!(flags & (1 | 64 | 128)))
            for (const auto &a : ends)
                for (const auto &b : ends)
                    U(a[1], b[2]);
        if (!(flags & (2 | 32 | 128)))
            for (const auto &a : ends)
                for (const auto &b : ends)
                    V(a[0], b[2]);
        if (!(flags & (4 | 32 | 64)))
            for (const auto &a : ends)
                for (const auto &b : ends)
                    W(a[0], b[1]);
    }
    if (flags & 32)
        for (int i : {0, I}) {
            if (!(flags & 2))
                for (int k = 0; k <= K; ++k)
                    V(i, k);
            if (!(flags & 4))
                for (int j = 0; j <= J; ++j)
                    W(i, j);
        }
    if (flags & 64)
        for (int j : {0, J}) {
            if (!(flags & 4))
                for (int i = 0; i <= I; ++i)
                    W(i, j);
            if (!(flags & 1))
                for (int k = 0; k <= K; ++k)
                    U(j, k);
        }
    if (flags & 128)
        for (int k : {0, K}) {
            if (!(flags & 1))
                for (int j = 0; j <= J; ++j)
                    U(j, k);
            if (!(flags & 2))
                for (int i = 0; i <= I; ++i)
                    V(i, k);
        }
    if ((flags & 16) && kx_GetObjectType(object) == KX_TYPE_BSOLID) {
        // The control net: supports from index 3 on, i fastest, then j, k.
        int32_t n = 0, m = 0;
        kx_GetObjectInt(object, 10, &n);
        kx_GetObjectInt(object, 11, &m);
        const int supports = kx_NUnrealSupports(object);
        if (n < 1 || m < 1 || supports < 3) return;
        const int p = (supports - 3) / n / m;
        if (p < 1) return;
        std::vector<double> net(size_t(n) * size_t(m) * size_t(p) * 3, 0.0);
        for (int idx = 0; idx < n * m * p; ++idx) {
            kx_OBJ s = nullptr;
            if (kx_GetObjectUnrealSup(object, 3 + idx, &s) != 0 || !s ||
                !kx_EvalPoint(s, &net[size_t(idx) * 3]))
                return;
        }
        auto at = [&](int i, int j, int k) {
            return &net[(size_t(k) * m * n + size_t(j) * n + size_t(i)) * 3];
        };
        kx::ScopedArray line;
        auto draw = [&](int count, auto point) {
            kx_Redim(&line, 2, 0, count - 1, 0, 2);
            for (int q = 0; q < count; ++q)
                for (int c = 0; c < 3; ++c)
                    kx::A2(&line, q, c) = point(q)[c];
            kx_gl_DrawPolyline(&line, erase, 7, sym);
        };
        for (int k = 0; k < p; ++k)
            for (int j = 0; j < m; ++j)
                draw(n, [&](int q) { return at(q, j, k); });
        for (int k = 0; k < p; ++k)
            for (int i = 0; i < n; ++i)
                draw(m, [&](int q) { return at(i, q, k); });
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m; ++j)
                draw(p, [&](int q) { return at(i, j, q); });
    }
}

void kx_gl_DrawBRepFaces(const BRep *brep, int erase, int colour, int flags, const int32_t *sym) {
    if (!brep) return;
    for (const BRepFace *f = brep->firstFace; f; f = f->next) {
        if (!f->surface) continue;
        // The face shows its surface's u lines, v lines and edges, and the
        // curves of its loops, in the composite's colour (the objects keep
        // their own colours: the model is not touched).
        const int saved = g_colourOverride;
        g_colourOverride = colour;
        kx_gl_DrawSurface(f->surface, erase, colour, 11, 0, sym);
        for (const BRepLoop *l = &f->outer; l; l = l->next)
            for (const BRepEdge *e = l->firstEdge; e; e = e->next)
                if (e->snake) kx_gl_DrawCurve(e->snake, erase, flags, sym);
        g_colourOverride = saved;
    }
}

void kx_gl_DrawComposite(kx_OBJ object, int erase, int colour, int flags, const int32_t *sym) {
    if (flags <= 0) return;
    const int type = kx_GetObjectType(object);
    if (type == KX_TYPE_COMPSURF) {
        BRep *b = nullptr;
        if (kx_EvalCompSurf(object, &b) && b) kx_gl_DrawBRepFaces(b, erase, colour, flags, sym);
    } else if (type == KX_TYPE_BREPSOLID) {
        BRepSolid *s = nullptr;
        if (!kx_EvalBRepSolid(object, &s) || !s) return;
        kx_gl_DrawBRepFaces(&s->outer, erase, colour, flags, sym);
        for (int i = 0; i < s->nVoids; ++i)
            kx_gl_DrawBRepFaces(&s->voids[i], erase, colour, flags, sym);
    }
}
