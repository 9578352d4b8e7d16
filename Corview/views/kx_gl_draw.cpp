// Drawing of kernel objects from their evaluated tables. Every routine that
// emits vertices repeats the emission for each symmetry image of the model
// (mirrors first, then the rotational copies) while the symmetry switch is
// on.
#include "views/kx_gl_draw.h"

#include "views/write_to_file.h"

#include <kxkernel/array.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>

#include <GL/gl.h>
#include <cmath>
#include <vector>

namespace {

int g_symmetry = 0;
const uint8_t (*g_table)[3] = nullptr;
int g_tableSize = 0;

struct Images {
    int mx = 0, my = 0, mz = 0, axis = 3, copies = 0;
    explicit Images(const int32_t *sym) {
        if (g_symmetry && sym) {
            mx = sym[1] ? 1 : 0;
            my = sym[2] ? 1 : 0;
            mz = sym[3] ? 1 : 0;
            axis = sym[4];
            copies = sym[5] > 0 ? sym[5] : 0;
        }
    }
    // Calls f(transform) once per image; transform maps a point.
    template <class F> void forEach(F f) const {
        for (int sx = 0; sx <= mx; ++sx)
            for (int sy = 0; sy <= my; ++sy)
                for (int sz = 0; sz <= mz; ++sz)
                    for (int m = 0; m <= copies; ++m) {
                        const double ang = m * 2.0 * M_PI / (copies + 1);
                        const double c = std::cos(ang), s = std::sin(ang);
                        const int a = ((axis % 3) + 3) % 3, b = (a + 1) % 3;
                        auto tf = [=](const double *p, double *q) {
                            q[0] = sx ? -p[0] : p[0];
                            q[1] = sy ? -p[1] : p[1];
                            q[2] = sz ? -p[2] : p[2];
                            if (m > 0) {
                                const double pa = q[a], pb = q[b];
                                q[a] = pa * c + pb * s;
                                q[b] = pb * c - pa * s;
                            }
                        };
                        f(tf);
                    }
    }
};

void ColourFor(int colour, int erase) {
    kx_gl_SetWriteColour(colour);
    kx_gl_Index(erase ? 16 : colour % 16);
}

template <class Get> void Strip(const Images &im, int count, Get get) {
    if (kx_gl_GetWriteToFile()) {
        // Write-to-file form: each image of the polyline becomes a run of 3DA
        // lines starting with a move.
        const int colour = kx_gl_GetWriteColour();
        im.forEach([&](auto tf) {
            for (int i = 0; i < count; ++i) {
                double p[3], q[3];
                get(i, p);
                tf(p, q);
                kx_gl_WriteVertex(q, i, colour);
            }
        });
        return;
    }
    im.forEach([&](auto tf) {
        glPassThrough(KX_GL_POLYLINE);
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < count; ++i) {
            double p[3], q[3];
            get(i, p);
            tf(p, q);
            glVertex3dv(q);
        }
        glEnd();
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
    if (g_table && index >= 0 && index < g_tableSize)
        glColor3ub(g_table[index][0], g_table[index][1], g_table[index][2]);
}

void kx_gl_SetSymmetry(int flag) { g_symmetry = flag; }

int kx_gl_GetSymmetry() { return g_symmetry; }

void kx_gl_DrawTable(const TableChain *node, int erase, int flags, const int32_t *sym, int colour) {
    // The kernel's chain node is a grid of rows, each a polyline of its
    // columns' points.
    if (!node || !node->points || node->columns <= 0) return;
    const Images im(sym);
    const bool lines = flags > 0 ? (flags & 1) != 0 : true;
    const bool points = flags > 0 && (flags & 2) != 0;
    const int c = colour < 0 ? 0 : colour;
    for (int r = 0; r < node->rows; ++r) {
        const double *row = node->points + static_cast<long>(r) * node->columns * 3;
        if (lines) {
            ColourFor(c, erase);
            Strip(im, node->columns, [&](int i, double *p) {
                p[0] = row[3 * i];
                p[1] = row[3 * i + 1];
                p[2] = row[3 * i + 2];
            });
        }
        if (points) {
            ColourFor(c, erase);
            glPassThrough(KX_GL_POINT_CLOUD);
            glBegin(GL_POINTS);
            for (int i = 0; i < node->columns; ++i)
                im.forEach([&](auto tf) {
                    double q[3];
                    tf(row + 3 * i, q);
                    glVertex3dv(q);
                });
            glEnd();
        }
    }
}

void kx_gl_DrawObjectTable(kx_OBJ object, int erase, int flags, const int32_t *sym, int ownColour) {
    if (!kx_ForceValidTable(object)) return;
    kx_gl_DrawTable(kx_GetObjectTableChain(object), erase, flags, sym,
                    ownColour ? kx_GetObjectColor(object) : -1);
}

void kx_gl_DrawPoint(kx_OBJ object, int erase, const int32_t *sym) {
    double p[3];
    if (!kx_EvalPoint(object, p)) return;
    ColourFor(kx_GetObjectColor(object), erase);
    const Images im(sym);
    glPassThrough(KX_GL_POINT_CLOUD);
    glBegin(GL_POINTS);
    im.forEach([&](auto tf) {
        double q[3];
        tf(p, q);
        glVertex3dv(q);
    });
    glEnd();
}

void kx_gl_DrawCurve(kx_OBJ object, int erase, int flags, const int32_t *sym) {
    if (flags < 1) return;
    int n = 0;
    const s_Array *table = kx_GetCurveTable(object, &n);
    if (!table || table->nDim != 3) return;
    ColourFor(kx_GetObjectColor(object), erase);
    const Images im(sym);
    if (flags & 1) {
        auto get = [&](int i, double *p) {
            for (int k = 0; k < 3; ++k)
                p[k] = kx::A3(table, i, 0, k + 1);
        };
        Strip(im, n + 1, get);
        // A curve whose points all coincide shows as a dot.
        double first[3], p[3];
        get(0, first);
        bool same = true;
        for (int i = 1; i <= n && same; ++i) {
            get(i, p);
            same = p[0] == first[0] && p[1] == first[1] && p[2] == first[2];
        }
        if (same) {
            GLfloat size = 1.0f;
            glGetFloatv(GL_POINT_SIZE, &size);
            glPointSize(1.0f);
            glBegin(GL_POINTS);
            im.forEach([&](auto tf) {
                double q[3];
                tf(first, q);
                glVertex3dv(q);
            });
            glEnd();
            glPointSize(size);
        }
    }
    const TableChain *chain = kx_GetObjectTableChain(object);
    if ((flags & 2) && chain) kx_gl_DrawTable(chain, erase, 2, sym, kx_GetObjectColor(object));
    if ((flags & 4) && chain && chain->next) kx_gl_DrawTable(chain->next, erase, 0, sym, -1);
}

void kx_gl_DrawSurfaceULine(int row, int lastColumn, int erase, int colour, const s_Array *table,
                            const int32_t *sym) {
    ColourFor(colour, erase);
    Strip(Images(sym), lastColumn + 1, [&](int j, double *p) {
        for (int k = 0; k < 3; ++k)
            p[k] = kx::A3(table, row, j, k + 1);
    });
}

void kx_gl_DrawSurfaceVLine(int column, int lastRow, int erase, int colour, const s_Array *table,
                            const int32_t *sym) {
    ColourFor(colour, erase);
    Strip(Images(sym), lastRow + 1, [&](int i, double *p) {
        for (int k = 0; k < 3; ++k)
            p[k] = kx::A3(table, i, column, k + 1);
    });
}

void kx_gl_DrawSurface(kx_OBJ object, int erase, int colour, int flags, int net, const int32_t *sym) {
    if (flags < 0) return;
    int nu = 0, nv = 0;
    const s_Array *table = kx_GetSurfaceTable(object, &nu, &nv);
    if (!table || table->nDim != 3) return;
    int uDiv = 1, uSub = 1, vDiv = 1, vSub = 1, fifth = 0;
    kx_SurfDivn(object, 1, &uDiv, &uSub, &vDiv, &vSub, &fifth);
    const int su = uSub > 0 ? uSub : 1, sv = vSub > 0 ? vSub : 1;
    // Edges are drawn as the table's border rows and columns.
    if (flags & 1)
        for (int k = 0; k <= nu; k += su)
            kx_gl_DrawSurfaceULine(k, nv, erase, colour, table, sym);
    if (flags & 2)
        for (int k = 0; k <= nv; k += sv)
            kx_gl_DrawSurfaceVLine(k, nu, erase, colour, table, sym);
    if (flags & 8) {
        if (!(flags & 1)) {
            kx_gl_DrawSurfaceULine(0, nv, erase, colour, table, sym);
            kx_gl_DrawSurfaceULine(nu, nv, erase, colour, table, sym);
        }
        if (!(flags & 2)) {
            kx_gl_DrawSurfaceVLine(0, nu, erase, colour, table, sym);
            kx_gl_DrawSurfaceVLine(nv, nu, erase, colour, table, sym);
        }
    }
    if ((flags & 16) && net) kx_gl_DrawTable(kx_GetObjectTableChain(object), erase, 0, sym, -1);
}

void kx_gl_DrawContours(kx_OBJ object, int erase, const int32_t *sym) {
    if (!kx_ForceValidTable(object)) return;
    // The kernel's contour lines carry no pen of their own: every line of
    // the object is drawn in the object's colour.
    const int colour = kx_GetObjectColor(object);
    for (const TableChain *node = kx_GetObjectTableChain(object); node; node = node->next)
        kx_gl_DrawTable(node, erase, 0, sym, colour);
}

void kx_gl_DrawSolid(kx_OBJ object, int erase, int colour, int flags, const int32_t *sym) {
    // Solid tables come with the solid evaluators; until then a solid has no
    // table and draws nothing.
    int a = 0, b = 0, c = 0;
    if (flags < 0 || !kx_GetSolidTable(object, &a, &b, &c)) return;
    (void)erase;
    (void)colour;
    (void)sym;
}
