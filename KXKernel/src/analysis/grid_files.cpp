// Text exports of evaluated geometry, one object a call, appended to an open
// file: the PAT patch file (a surface's point grid, optionally with unit
// normals), the UTP panel file (a triangulation) and the GR solid grid, the
// first and last with the model's symmetry images.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"

#include <cmath>
#include <string>
#include <vector>

#include "analysis/report_writer.h"

namespace {

// One symmetry image: mirror flags and the rotation step.
struct Image {
    // The mirror flags are 0 or 1, so their sum is the number of mirrorings; k counts rotation
    // steps and 0 means not rotated.
    int mx, my, mz, k;
};

// The first image is always the object itself, with all four values 0, and it is the only one when
// images are off. Otherwise the mirrorings in force are combined with all rotation steps: one
// mirror and 3 copies give 2 x 4 = 8 images.
std::vector<Image> imagesOf(kx_MODEL model, bool withImages, int *axis, int *copies) {
    const int32_t *s = kx_GetModelSymmetry(model);
    // Record: any, mx, my, mz, axis, copies.
    const int fx = withImages && s ? s[1] : 0, fy = withImages && s ? s[2] : 0, fz = withImages && s ? s[3] : 0;
    *axis = s ? s[4] : 3;
    *copies = withImages && s ? std::max(0, int(s[5])) : 0;
    std::vector<Image> out;
    for (int mx = 0; mx <= (fx ? 1 : 0); ++mx)
        for (int my = 0; my <= (fy ? 1 : 0); ++my)
            for (int mz = 0; mz <= (fz ? 1 : 0); ++mz)
                for (int k = 0; k <= *copies; ++k) out.push_back({mx, my, mz, k});
    return out;
}

// Mirrors first, then turns by k parts of a full circle divided into copies + 1. With 3 copies and
// axis 3, step 1 is a quarter turn about z that takes (1, 0, 0) to (0, -1, 0).
void transform(const Image &im, int axis, int copies, double p[3]) {
    if (im.mx) p[0] = -p[0];
    if (im.my) p[1] = -p[1];
    if (im.mz) p[2] = -p[2];
    if (im.k == 0) return;
    const double th = im.k * 2.0 * M_PI / (copies + 1);
    // a and b are the two coordinates that turn: axis 1 gives y and z, axis 2 z and x, axis 3 x
    // and y. The second modulo keeps the index in range for a negative axis.
    const int a = ((axis % 3) + 3) % 3, b = (a + 1) % 3;
    // Both old values are kept, as p[a] is overwritten before p[b] is worked out from it.
    const double pa = p[a], pb = p[b];
    p[a] = pa * std::cos(th) + pb * std::sin(th);
    p[b] = pb * std::cos(th) - pa * std::sin(th);
}

// The coordinate format " %W.Pf" with P = places + 2 and W = P + 5.
void coordinate(kxi::ReportWriter &w, double v, int places) {
    // A model with 3 places gets 5 decimals in a field of 10. The space in front is written
    // separately, so neighbouring values stay apart even when one fills its field.
    const int P = places + 2;
    w.text(" ").fixed(v, P, P + 5);
}

void release(TrimSurfTriangulation &t) {
    kx_RedimSDAF(&t.vertices, 0);
    kx_RedimSDAI(&t.triangles, 0);
    kx_RedimSDAI(&t.boundary, 0);
    kx_RedimSDAI(&t.corners, 0);
}

} // namespace

extern "C" {

// Returns the number of point lines written, 0 when the surface is refused or has no table, and -1
// for a value that is not finite. These checks all come before the first write, so a refused
// surface adds nothing to the file.
int kx_WritePATForObject(kx_MODEL model, kx_OBJ surface, int withImages, int index, int withNormals, FILE *file) {
    if (!surface || !file || kx_GetObjectClass(surface) != KX_CLASS_SURFACE) return 0;
    if (kx_HasSyntaxError(surface) || !kx_ForceValidTable(surface)) return 0;
    int ud = 0, us = 0, vd = 0, vs = 0, orient = 0;
    kx_SurfDivn(surface, 0, &ud, &us, &vd, &vs, &orient);
    int nu = 0, nv = 0;
    kx::ScopedArray points(kx_ARRAY_REAL), normals(kx_ARRAY_REAL);
    // The normals turn with the surface's orientation, as its rows do.
    if (!kx_TabulateNormals(surface, orient ? 1 : 0, &nu, &nv, &points, &normals)) {
        kx_Assert("pSurfTable", "kxpat", __LINE__);
        return 0;
    }
    // A value that overflowed (a surface near the largest double) would be
    // written as text no reader takes: the surface is refused whole.
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i)
            for (int c = 0; c < 3; ++c)
                if (!std::isfinite(kx::A3(&points, i, j, c + 1)) ||
                    (withNormals && !std::isfinite(kx::A3(&normals, i, j, c + 1))))
                    return -1;
    int axis = 3, copies = 0;
    const std::vector<Image> images = imagesOf(model, withImages != 0, &axis, &copies);
    // Colour 0 is replaced by 16 because a 0 in the first column marks the start of a row; a
    // surface of colour 0 would otherwise have every point read as one.
    const int places = kx_GetModelPlaces(model), colour = kx_GetObjectColor(surface) ? kx_GetObjectColor(surface) : 16;
    kxi::ReportWriter w(file);
    int lines = 0;
    for (size_t m = 0; m < images.size(); ++m) {
        const Image &im = images[m];
        // A line of zeros separates one patch from the next. It is left out only before the first
        // image of an object with index 1 or less; a higher index puts it before the first image
        // too. These lines are not counted in the result.
        if (!(m == 0 && index <= 1)) {
            w.integer(0, 2);
            for (int c = 0; c < 3; ++c) coordinate(w, 0.0, places);
            if (withNormals)
                for (int c = 0; c < 3; ++c) w.text(" ").fixed(0.0, 4, 7);
            w.endLine();
        }
        // Each mirroring flips the handedness of the grid, and so does a reversed orientation; an
        // odd total is made up for by writing the rows backwards. Two mirrors cancel out, as does
        // one mirror on a reversed surface, and rotation does not count.
        const bool reverse = ((im.mx + im.my + im.mz + (orient ? 1 : 0)) % 2) == 1;
        for (int r = 0; r <= nv; ++r) {
            const int j = reverse ? nv - r : r;
            for (int i = 0; i <= nu; ++i) {
                double p[3], n[3];
                for (int c = 0; c < 3; ++c) {
                    p[c] = kx::A3(&points, i, j, c + 1);
                    n[c] = kx::A3(&normals, i, j, c + 1);
                }
                transform(im, axis, copies, p);
                // The same transform serves for directions, since it only mirrors and turns about
                // the origin: nothing is shifted and a unit normal keeps its length.
                transform(im, axis, copies, n);
                w.integer(i == 0 ? 0 : colour, 2);
                for (int c = 0; c < 3; ++c) coordinate(w, p[c], places);
                if (withNormals)
                    for (int c = 0; c < 3; ++c) w.text(" ").fixed(n[c], 4, 7);
                w.endLine();
                ++lines;
            }
        }
    }
    w.flush();
    return lines;
}

// Returns 0 on success or the triangulation's own error code, not a line count as the other two
// writers do. The triangulation is released on both ways out.
int kx_WriteUTPForObject(kx_OBJ obj, FILE *file) {
    TrimSurfTriangulation t;
    kx_InitTrimSurfTriangulation(&t);
    const int rc = kx_GetObjectTrimSurfTriangulation(obj, &t);
    if (rc != 0) {
        release(t);
        return rc;
    }
    const int32_t *s = kx_GetModelSymmetry(kx_GetObjectModel(obj));
    char name[128];
    kx_GetObjectFullName(obj, name);
    kxi::ReportWriter w(file);
    // A vertex takes 8 numbers in the array, of which entries 2 to 4 are written as its
    // coordinates; a triangle takes 3 vertex indices, written as they are stored.
    const int nv = t.vertices.count / 8, nt = t.triangles.count / 3;
    w.text(name).endLine();
    w.integer(nv, 5).text(" ").integer(nt, 5).text(" ").integer(s ? s[1] : 0, 5).text(" ");
    // The mirror flags go into the header and the mesh is written once; no image is expanded here.
    w.integer(s ? s[2] : 0, 5).text(" ").integer(s ? s[3] : 0, 5).endLine();
    for (int v = 0; v < nv; ++v) {
        for (int c = 0; c < 3; ++c) w.text(" ").fixed(t.vertices.data[8 * v + 2 + c], 3, 8);
        w.endLine();
    }
    for (int k = 0; k < nt; ++k) {
        for (int c = 0; c < 3; ++c) w.text(" ").integer(t.triangles.data[3 * k + c], 4);
        w.endLine();
    }
    w.flush();
    release(t);
    return 0;
}

int kx_WriteGRForObject(kx_MODEL model, kx_OBJ solid, int withImages, int /*reserved*/, FILE *file) {
    if (!solid || !file || kx_HasSyntaxError(solid)) return 0;
    // The table is divided by the model's division multiplier, and so are
    // the divisions it is checked against.
    int d[7] = {0, 0, 0, 0, 0, 0, 0};
    kx_SolidDivn(solid, 1, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6]);
    if (!kx_ForceValidTable(solid)) return 0;
    int nu = 0, nv = 0, nw = 0;
    const s_Array *T = kx_GetSolidTable(solid, &nu, &nv, &nw);
    if (!T) return 0;
    // The counts are compared with divisions times subdivisions in each direction. The loops below
    // run on the counts that came with the table, not on these products.
    if (nu != d[0] * d[1]) kx_Assert("nu == nud * nus", "kxgr", __LINE__);
    if (nv != d[2] * d[3]) kx_Assert("nv == nvd * nvs", "kxgr", __LINE__);
    if (nw != d[4] * d[5]) kx_Assert("nw == nwd * nws", "kxgr", __LINE__);
    int axis = 3, copies = 0;
    const std::vector<Image> images = imagesOf(model, withImages != 0, &axis, &copies);
    const int places = kx_GetModelPlaces(model);
    kxi::ReportWriter w(file);
    int lines = 0;
    for (const Image &im : images) {
        // Each image has its own two header lines: the name with the image's mirror flags and
        // rotation step, then the divisions and colour. They are not part of the returned count,
        // which covers points only.
        w.text(kx_GetObjectName(solid)).text(" ").integer(im.mx).text(" ").integer(im.my).text(" ").integer(im.mz);
        w.text(" ").integer(im.k).endLine();
        w.integer(nu).text(" ").integer(nv).text(" ").integer(nw).text(" ").integer(kx_GetObjectColor(solid)).endLine();
        const bool reverse = ((im.mx + im.my + im.mz + (d[6] ? 1 : 0)) % 2) == 1;
        for (int r = 0; r <= nw; ++r) {
            // The reversal works as for the patch rows, but on the third direction: with nw 4 the
            // layers are written 4, 3, 2, 1, 0, and the order within a layer stays the same.
            const int k = reverse ? nw - r : r;
            // The bounds are inclusive, since n divisions have n + 1 points: a solid of 2 x 3 x 4
            // divisions gives 3 x 4 x 5 = 60 lines an image.
            for (int j = 0; j <= nv; ++j)
                for (int i = 0; i <= nu; ++i) {
                    double p[3];
                    for (int c = 0; c < 3; ++c) p[c] = kx::A4(T, i, j, k, c + 1);
                    transform(im, axis, copies, p);
                    for (int c = 0; c < 3; ++c) coordinate(w, p[c], places);
                    w.endLine();
                    ++lines;
                }
        }
    }
    w.flush();
    return lines;
}

} // extern "C"
