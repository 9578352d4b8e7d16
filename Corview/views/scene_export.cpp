/*
 * Writes surfaces as POV-Ray smooth triangles and turns a PAT point grid into a VRML 1.0 scene.
 * kx_gl_WritePOVObject gathers vertices and triangle numbers once, then writes them for each image
 * that ImagesOf lists, moved by Transform. On the VRML side the materials go out first because
 * surfaces refer to them by name, and WriteVRMLSurface counts the grid that WriteVRMLFaces then
 * joins up. A failed conversion can leave part of a scene in the stream, so the return code
 * decides whether WriteVRMLFile commits it.
 */
#include "views/scene_export.h"

#include "document/export_stream.h"
#include "views/kx_gl_draw.h"

#include <kxkernel/array.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/mesh.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/trimmed.h>

#include <QString>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Indexed by palette number 0 to 15. WriteVRMLMaterials defines these names and WriteVRMLSurface
// uses them, so both must take them from here.
const char *const kMaterialNames[16] = {"Black",     "Blue",          "Green",        "Cyan",
                                        "Red",       "Magenta",       "Brown",        "White",
                                        "Gray",      "Light_Blue",    "Light_Green",  "Light_Cyan",
                                        "Light_Red", "Light_Magenta", "Light_Yellow", "Bright_White"};

// One symmetry image: mirrors in x, y, z, then a rotation of m copies.
struct Image {
    int sx, sy, sz, m;
};

// The unchanged image comes first, and it is the sole one without symmetry. A mirror in x with two
// rotated copies gives 2 * 3 = 6 images.
std::vector<Image> ImagesOf(const int32_t *sym, int include) {
    std::vector<Image> images;
    int mx = 0, my = 0, mz = 0, copies = 0;
    if (include && sym && sym[0]) {
        mx = sym[1] ? 1 : 0;
        my = sym[2] ? 1 : 0;
        mz = sym[3] ? 1 : 0;
        copies = sym[4] ? std::max(0, int(sym[5])) : 0;
    }
    for (int x = 0; x <= mx; ++x)
        for (int y = 0; y <= my; ++y)
            for (int z = 0; z <= mz; ++z)
                for (int m = 0; m <= copies; ++m)
                    images.push_back({x, y, z, m});
    return images;
}

// Mirrors first, then turns by m steps of a full circle divided by copies + 1, so two copies stand
// at 120 and 240 degrees. Axis 3 gives a = 0, b = 1, a turn in the x-y plane. Nothing is shifted,
// which is why the same routine serves points and normals.
void Transform(const Image &im, int axis, int copies, const double *p, double *q) {
    q[0] = im.sx ? -p[0] : p[0];
    q[1] = im.sy ? -p[1] : p[1];
    q[2] = im.sz ? -p[2] : p[2];
    if (im.m > 0) {
        const double ang = im.m * 2.0 * M_PI / (copies + 1);
        const double c = std::cos(ang), s = std::sin(ang);
        const int a = ((axis % 3) + 3) % 3, b = (a + 1) % 3;
        const double pa = q[a], pb = q[b];
        q[a] = pa * c + pb * s;
        q[b] = pb * c - pa * s;
    }
}

} // namespace

// Three places give "< %8.3f, %8.3f, %8.3f>".
std::string PovVectorFormat(int places) {
    char number[32];
    std::snprintf(number, sizeof number, " %%%d.%df", places + 5, places);
    return std::string("<") + number + "," + number + "," + number + ">";
}

void kx_gl_WritePOVObject(FILE *file, kx_MODEL model, kx_OBJ surface, int includeSymmetry) {
    if (!file || !surface) return;
    float rgb[3] = {0, 0, 0};
    kx_gl_PaletteColor(kx_GetObjectColor(surface) & 15, &rgb[0], &rgb[1], &rgb[2]);
    const int P = kx_GetModelPlaces(model);
    const std::string vec = PovVectorFormat(P);
    // Unit normals at no fewer than three places, whatever the model's:
    // at one place they are off by several percent and the shading shows it.
    const std::string unit = PovVectorFormat(std::max(P, 3));
    int32_t orient = 0;
    kx_GetObjectOrient(surface, &orient);

    // Triangles as (point, normal) triples.
    std::vector<std::array<double, 6>> verts;
    std::vector<int> tris; // vertex numbers from 0
    if (kx_GetObjectType(surface) == KX_TYPE_TRIMSURF) {
        const TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(surface);
        if (!t) return;
        // Each vertex takes eight numbers: the first two are passed over, then come the point and
        // its normal. An incomplete record at the end is left out.
        for (int i = 0; i + 8 <= t->vertices.count; i += 8) {
            const double *v = t->vertices.data + i;
            verts.push_back({v[2], v[3], v[4], v[5], v[6], v[7]});
        }
        for (int i = 0; i + 3 <= t->triangles.count; ++i) {
            for (int k = 0; k < 3; ++k) {
                // Stored numbers count from 1. One outside the vertex list gives up the whole
                // object, before anything has been written to the scene.
                const int n = t->triangles.data[i + k] - 1;
                if (n < 0 || n >= int(verts.size())) return;
                tris.push_back(n);
            }
            i += 2;
        }
    } else {
        kx::ScopedArray pts, normals;
        int nu = 0, nv = 0;
        if (!kx_TabulateNormals(surface, orient ? 1 : 0, &nu, &nv, pts.get(), normals.get())) return;
        for (int i = 0; i <= nu; ++i)
            for (int j = 0; j <= nv; ++j)
                verts.push_back({kx::A3(pts.get(), i, j, 1), kx::A3(pts.get(), i, j, 2),
                                 kx::A3(pts.get(), i, j, 3), kx::A3(normals.get(), i, j, 1),
                                 kx::A3(normals.get(), i, j, 2), kx::A3(normals.get(), i, j, 3)});
        auto at = [&](int i, int j) { return i * (nv + 1) + j; };
        for (int i = 1; i <= nu; ++i)
            for (int j = 1; j <= nv; ++j) {
                // Splits the cell along one diagonal into two triangles of the same winding. With
                // nv = 3 the first cell gives 0, 4, 5 and 5, 1, 0.
                const int a[6] = {at(i - 1, j - 1), at(i, j - 1), at(i, j),
                                  at(i, j),         at(i - 1, j), at(i - 1, j - 1)};
                tris.insert(tris.end(), a, a + 6);
            }
    }

    const int32_t *sym = kx_GetModelSymmetry(model);
    // The copies must be clamped as in ImagesOf, or the angle step in Transform would not fit the
    // images listed.
    const int axis = sym ? sym[4] : 0, copies = sym ? std::max(0, int(sym[5])) : 0;
    const char *typeName = kx_GetTypeName(kx_GetObjectType(surface));
    const char *name = kx_GetObjectName(surface);
    for (const Image &im : ImagesOf(sym, includeSymmetry)) {
        std::fprintf(file, "// %s %s %d %d %d %d\n", typeName ? typeName : "", name ? name : "", im.sx, im.sy,
                     im.sz, im.m);
        std::fputs("object {\n  union {\n", file);
        for (size_t t = 0; t + 3 <= tris.size(); t += 3) {
            std::fputs("    smooth_triangle {\n", file);
            for (int k = 0; k < 3; ++k) {
                const auto &v = verts[size_t(tris[t + k])];
                double p[3], n[3];
                Transform(im, axis, copies, v.data(), p);
                Transform(im, axis, copies, v.data() + 3, n);
                std::fputs("      ", file);
                // The model's z goes second, the coordinate that by custom points up in POV-Ray.
                // The normal must be swapped the same way.
                std::fprintf(file, vec.c_str(), p[0], p[2], p[1]);
                std::fputs(", ", file);
                std::fprintf(file, unit.c_str(), n[0], n[2], n[1]);
                std::fputs(k < 2 ? ",\n" : " }\n", file);
            }
        }
        std::fputs("  texture {\n     pigment { color", file);
        std::fprintf(file, " %s %2.3f", "red", rgb[0]);
        std::fprintf(file, " %s %2.3f", "green", rgb[1]);
        std::fprintf(file, " %s %2.3f", "blue", rgb[2]);
        std::fputs(" }\n     finish { phong 1 }\n     }\n  }\n}\n", file);
    }
}

void WriteVRMLMaterials(FILE *out) {
    for (int i = 0; i < 16; ++i) {
        float r = 0, g = 0, b = 0;
        kx_gl_PaletteColor(i, &r, &g, &b);
        std::fprintf(out, "  DEF Mat_%s Material { diffuseColor %f %f %f }\n", kMaterialNames[i], r, g, b);
    }
}

// C and R count cells, not points: a row holds C + 1 points. With C = 2 and R = 1 the faces are 0,
// 1, 4, 3 and 1, 2, 5, 4, each ended by -1.
void WriteVRMLFaces(FILE *out, int C, int R) {
    std::fputs("    IndexedFaceSet {\n      coordIndex [\n", out);
    auto v = [&](int j, int i) { return j + i * (C + 1); };
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) {
            std::fprintf(out, "        %d, %d, %d, %d, %d", v(j, i), v(j + 1, i), v(j + 1, i + 1),
                         v(j, i + 1), -1);
            const bool last = i == R - 1 && j == C - 1;
            std::fputs(last ? "\n" : ",\n", out);
        }
    std::fputs("      ]\n    }\n", out);
}

// The next point of the PAT file; false when it cannot be read or does not
// fit the scene's single-precision numbers (it would be written "inf").
static bool ReadPoint(FILE *in, float *x, float *y, float *z) {
    return std::fscanf(in, "%f %f %f", x, y, z) == 3 && std::isfinite(*x) && std::isfinite(*y) &&
           std::isfinite(*z);
}

// Starts at a point whose code has already been read. A code of 0 begins a row and another value
// continues it; two zeros one after the other end the surface, the second being the next surface's
// first code. Codes 0 7 7 0 7 7 0 0 give C = 2 and R = 1, two rows of three points.
int WriteVRMLSurface(FILE *in, FILE *out, const char *nodeName) {
    std::fprintf(out, "  DEF %s Separator {\n    Coordinate3 {\n      point [\n", nodeName);
    float x, y, z;
    if (!ReadPoint(in, &x, &y, &z)) return kVRMLBadPoint;
    // The material starts at 0 (Black) so that a node that ends after its
    // first point still names a material of the table.
    int n = 0, C = 0, R = 0, b = 0, m = 0;
    for (;;) {
        std::fprintf(out, "        %f %f %f,", x, y, z);
        if (n % 10 == 0) std::fprintf(out, " # %d", n);
        std::fputs("\n", out);
        ++n;
        int c = 0;
        if (std::fscanf(in, "%d", &c) != 1) break;
        if (c == 0 && b == 0) {
            // The closing point's own 0 had counted a row that never came.
            --R;
            break;
        }
        if (R == 0) {
            if (c != 0 || b == 0)
                ++C;
            else
                R = 1;
        } else if (c == 0) {
            ++R;
        }
        // m trails b by one code: when two zeros end the surface, b is the 0 of the closing point
        // and m still holds the code before it.
        m = b;
        b = c;
        if (!ReadPoint(in, &x, &y, &z)) return kVRMLBadPoint;
    }
    std::fprintf(out, "        %f %f %f\n", 0.0, 0.0, 0.0);
    std::fputs("      ]\n    }\n", out);
    // The double remainder brings negative codes into range too: -1 gives 15, 17 gives 1.
    std::fprintf(out, "    USE Mat_%s\n", kMaterialNames[((m % 16) + 16) % 16]);
    WriteVRMLFaces(out, C, R);
    std::fputs("  }\n", out);
    return kVRMLOk;
}

int WriteVRMLStream(FILE *in, FILE *out) {
    int first = 0;
    // Takes the code before the first point, as WriteVRMLSurface expects. An empty input then
    // skips the loop and gives a scene of materials alone with kVRMLOk.
    if (std::fscanf(in, "%d", &first) != 1) first = 0;
    std::fputs("#VRML V1.0 ascii\n\nSeparator {\n", out);
    WriteVRMLMaterials(out);
    int rc = kVRMLOk;
    char node[32];
    for (int k = 0; !std::feof(in) && rc == kVRMLOk; ++k) {
        std::snprintf(node, sizeof node, "surf_%d", k);
        rc = WriteVRMLSurface(in, out, node);
    }
    std::fputs("}\n", out);
    return rc;
}

int WriteVRMLFile(const char *inputPath, const char *outputPath) {
    FILE *in = std::fopen(inputPath, "r");
    if (!in) return kVRMLCannotOpenInput;
    ExportStream out;
    FILE *o = out.open();
    if (!o) {
        std::fclose(in);
        return kVRMLCannotCreate;
    }
    const int rc = WriteVRMLStream(in, o);
    std::fclose(in);
    if (rc != kVRMLOk) return rc;
    return out.commit(QString::fromLocal8Bit(outputPath)) ? kVRMLOk : kVRMLCannotCreate;
}
