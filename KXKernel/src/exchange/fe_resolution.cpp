// Finite-element resolution: surfaces (grid or triangulated), composite
// surfaces and triangle meshes, with the model's symmetry images, become
// one list of shared nodes and one list of triangles and quadrilaterals.
// Nodes within the tolerance of an earlier node take the earliest such
// node; a spatial hash finds the candidates, so the lookup costs the same
// whatever the number of nodes made so far.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "exchange/fe_internal.h"
#include "exchange/text_input.h"
#include "kxkernel/array.h"
#include "kxkernel/brep.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/exchange.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/trimmed.h"

namespace kxx {

// Turns a list of kernel objects into parts, nodes and elements and hands them out as arrays. The
// objects that pass a check are kept first; each is then taken once for every symmetry image, and
// one such pairing is one part. A point goes through the image's mirrors and rotation, then into a
// node table that answers with a 1-based id. Elements hold these ids, not coordinates, so a part's
// nodes are looked up before its elements are added. The exported function at the end empties and
// fills the caller's arrays and turns a failed allocation into an empty result.
void FeImage::apply(const double *in, double *out) const {
    double v[3] = {ix ? -in[0] : in[0], iy ? -in[1] : in[1], iz ? -in[2] : in[2]};
    if (k > 0) {
        const double a = v[p], b = v[q];
        v[p] = b * s + a * c;
        v[q] = b * c - a * s;
    }
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}

// The count is 2 for each mirror flag set, multiplied together, times the copies plus one: the x
// flag alone with 3 copies gives 2 * 4 = 8. The identity comes first, since all four loops start
// at 0. Without symmetry the list still holds the identity, so callers loop over images with no
// special case.
std::vector<FeImage> feImages(kx_MODEL model, bool symmetry) {
    std::vector<FeImage> out;
    const int32_t *r = symmetry && model ? kx_GetModelSymmetry(model) : nullptr;
    if (!r) {
        out.emplace_back();
        return out;
    }
    const int axis = r[4];
    // A negative count is taken as 0, which keeps the divisor copies + 1 below at 1 or more.
    const int copies = r[5] > 0 ? r[5] : 0;
    for (int ix = 0; ix <= (r[1] ? 1 : 0); ++ix)
        for (int iy = 0; iy <= (r[2] ? 1 : 0); ++iy)
            for (int iz = 0; iz <= (r[3] ? 1 : 0); ++iz)
                for (int k = 0; k <= copies; ++k) {
                    FeImage im;
                    im.ix = ix;
                    im.iy = iy;
                    im.iz = iz;
                    im.k = k;
                    // The rotation acts on the two coordinates that follow the axis: axis 1 gives
                    // p = 1 and q = 2 (y and z), axis 3 gives p = 0 and q = 1 (x and y). Adding 3
                    // and taking the remainder again keeps a negative axis a valid index; -1
                    // becomes 2.
                    im.p = ((axis % 3) + 3) % 3;
                    im.q = (im.p + 1) % 3;
                    // The images share the full turn evenly: 3 copies stand at 0, 90, 180 and 270
                    // degrees.
                    const double phi = k * 2 * M_PI / (copies + 1);
                    im.c = std::cos(phi);
                    im.s = std::sin(phi);
                    out.push_back(im);
                }
    return out;
}

namespace {

// Gives out 1-based node ids and appends to a list it refers to but does not own. The list must
// grow through lookUp alone, or the ids and the hash stop agreeing. A tolerance of 0 joins points
// with equal coordinates; a negative one turns joining off, so each lookup makes a node.
class NodeTable {
public:
    NodeTable(std::vector<double> &nodes, double tol) : nodes_(nodes), tol_(tol), hash_(tol > 0 ? tol : 0) {}
    int lookUp(const double *p) {
        if (tol_ >= 0) {
            // The distance is taken to the stored node, not to points merged into it earlier, so
            // joining does not chain. With a tolerance of 0.1, x = 0 makes a node and 0.08 joins
            // it, but 0.15 makes a new node although it lies 0.07 from the second point.
            const double t2 = tol_ * tol_;
            const int id = hash_.find(p, [&](int n) {
                const double *q = &nodes_[size_t(n - 1) * 3];
                const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
                return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= t2;
            });
            if (id) return id;
        }
        // p must not point into the list itself, since a vector cannot insert a range of its own
        // elements.
        nodes_.insert(nodes_.end(), p, p + 3);
        const int id = int(nodes_.size() / 3);
        if (tol_ >= 0) hash_.insert(id, p);
        return id;
    }
    // The pointer holds until lookUp next appends a node, which may move the list.
    const double *at(int id) const { return &nodes_[size_t(id - 1) * 3]; }

private:
    std::vector<double> &nodes_;
    double tol_;
    PointHash hash_;
};

bool accepted(kx_OBJ o) {
    if (!o) return false;
    const int cls = kx_GetObjectClass(o);
    if (cls != KX_CLASS_SURFACE && cls != KX_CLASS_TRIMESH && kx_GetObjectType(o) != KX_TYPE_COMPSURF)
        return false;
    if (kx_HasSyntaxError(o) || !kx_ForceValidTable(o)) return false;
    // A surface resolved from its point grid is taken only when the grid
    // can be had: a table owed may fail to be made (the table budget), and
    // an object taken without its points would count as a part of no
    // elements.
    const int type = kx_GetObjectType(o);
    // These kinds are read from their triangles later on, so no grid is asked of them.
    if (cls == KX_CLASS_TRIMESH || type == KX_TYPE_TRIMSURF || type == KX_TYPE_COMPSURF) return true;
    kx::ScopedArray grid;
    int nu = 0, nv = 0;
    return kx_GetFromTable(o, &nu, &nv, 0, 3, grid.get()) && nu >= 0 && nv >= 0;
}

// Whether the triangle has a height over its longest side above tol (a
// length): three points in a line, exactly or to a rounding, make none.
bool nonZeroCross(const double *a, const double *b, const double *c, double tol) {
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double w[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    const double x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2], z = u[0] * v[1] - u[1] * v[0];
    // The cross product's length is a side times the height over it, so comparing with tol times
    // the longest side tests the height without dividing. Corners (0,0,0), (4,0,0) and (1,0.001,0)
    // give 0.004 against a side of 4, a height of 0.001. Three equal points compare 0 > 0 and are
    // refused.
    const double side = std::sqrt(std::max({u[0] * u[0] + u[1] * u[1] + u[2] * u[2],
                                            v[0] * v[0] + v[1] * v[1] + v[2] * v[2],
                                            w[0] * w[0] + w[1] * w[1] + w[2] * w[2]}));
    return std::sqrt(x * x + y * y + z * z) > tol * side;
}

// Flipping reverses the corner order and so the side the element faces. Ids start at 1, which
// leaves d = 0 free to mark a triangle; its 0 has to stay in the last place, hence the separate
// case.
void addElement(FeResult &r, int part, bool flip, int a, int b, int c, int d) {
    if (flip) {
        if (d) r.elements.push_back({part, d, c, b, a});
        else r.elements.push_back({part, c, b, a, 0});
    } else {
        r.elements.push_back({part, a, b, c, d});
    }
}

} // namespace

void resolveFiniteElements(const SDAP *objects, bool symmetry, bool triangulate, double tolerance,
                           FeResult &r) {
    r = FeResult();
    for (int i = 0; objects && i < objects->count; ++i) {
        kx_OBJ o = static_cast<kx_OBJ>(objects->data[i]);
        if (accepted(o)) r.accepted.push_back(o);
    }
    // The first accepted object's model supplies the images and the size for the whole list.
    r.images = feImages(r.accepted.empty() ? nullptr : kx_GetObjectModel(r.accepted[0]), symmetry);
    NodeTable table(r.nodes, tolerance);
    // A sliver's height is judged against 1e-12 of the model's size,
    // whatever its unit.
    const double size = r.accepted.empty() ? 0.0 : kx_GetModelSize(kx_GetObjectModel(r.accepted[0]));
    const double flat = 1e-12 * (size > 0 && std::isfinite(size) ? size : 1.0);
    int part = 0;
    for (kx_OBJ o : r.accepted) {
        const int type = kx_GetObjectType(o);
        int32_t orient = 0;
        kx_GetObjectOrient(o, &orient);
        const bool mesh = kx_GetObjectClass(o) == KX_CLASS_TRIMESH;
        const TrimSurfTriangulation *tri = nullptr;
        if (type == KX_TYPE_TRIMSURF) tri = kx_GetTrimSurfTriangulation(o);
        else if (type == KX_TYPE_COMPSURF) tri = kx_GetCompSurfTriangulation(o);
        const TriMeshData *m = mesh ? kx_GetTriMeshData(o) : nullptr;
        kx::ScopedArray grid;
        int nu = 0, nv = 0;
        const bool isGrid = !mesh && type != KX_TYPE_TRIMSURF && type != KX_TYPE_COMPSURF &&
                            kx_GetFromTable(o, &nu, &nv, 0, 3, grid.get()) && nu >= 0 && nv >= 0;
        for (const FeImage &im : r.images) {
            // Counted even when the image yields no elements, so the numbers agree with parts().
            // With 4 images, the third image of the second object is part 1 * 4 + 3 = 7.
            ++part;
            const bool oddMirrors = im.mirrors() % 2 == 1;
            // One or three mirrors turn the winding round, while two cancel out and a rotation
            // leaves it alone. For the other kinds the object's own orientation counts as one more
            // reversal, so a reversed surface under a single mirror is not flipped.
            const bool flip = (type == KX_TYPE_TRIMSURF || type == KX_TYPE_COMPSURF)
                                  ? oddMirrors
                                  : ((orient ? -1 : 1) * (oddMirrors ? -1 : 1)) < 0;
            double p[3];
            if (isGrid) {
                // Ids are kept row by row with nv + 1 to a row: for nu = 2 and nv = 3 there are
                // 12, and point (1, 2) is at 1 * 4 + 2 = 6.
                std::vector<int> id(size_t(nu + 1) * size_t(nv + 1));
                for (int i = 0; i <= nu; ++i)
                    for (int j = 0; j <= nv; ++j) {
                        const double q[3] = {kx::A3(grid.get(), i, j, 1), kx::A3(grid.get(), i, j, 2),
                                             kx::A3(grid.get(), i, j, 3)};
                        im.apply(q, p);
                        id[size_t(i) * size_t(nv + 1) + size_t(j)] = table.lookUp(p);
                    }
                auto at = [&](int i, int j) { return id[size_t(i) * size_t(nv + 1) + size_t(j)]; };
                for (int i = 1; i <= nu; ++i)
                    for (int j = 1; j <= nv; ++j) {
                        // The corners go round the cell as a, b, e, c; listing them a, b, c, e
                        // would make a crossed quadrilateral. The triangles split the cell along
                        // a-e and keep the same sense.
                        const int a = at(i - 1, j - 1), b = at(i, j - 1), c = at(i - 1, j), e = at(i, j);
                        if (!triangulate) {
                            addElement(r, part, flip, a, b, e, c);
                            continue;
                        }
                        const int tris[2][3] = {{a, b, e}, {e, c, a}};
                        // Where an edge has shrunk to a point, say a equal to b, the first
                        // triangle is dropped and the second still covers the cell. The height is
                        // measured on the shared nodes, after merging.
                        for (const auto &t : tris)
                            if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2] &&
                                nonZeroCross(table.at(t[0]), table.at(t[1]), table.at(t[2]), flat))
                                addElement(r, part, flip, t[0], t[1], t[2], 0);
                    }
            } else if (tri) {
                // A vertex record is 8 numbers with x, y and z at offsets 2 to 4. Triangles name
                // vertices from 1, so slot 0 of the id list stays unused.
                const int n = tri->vertices.count / 8;
                std::vector<int> id(size_t(n) + 1, 0);
                for (int v = 1; v <= n; ++v) {
                    im.apply(tri->vertices.data + size_t(v - 1) * 8 + 2, p);
                    id[size_t(v)] = table.lookUp(p);
                }
                for (int k = 0; k + 2 < tri->triangles.count; k += 3) {
                    const int *t = tri->triangles.data + k;
                    // Checked before the numbers are used as indices; a triangle naming a vertex
                    // outside 1 to n is left out.
                    if (t[0] < 1 || t[0] > n || t[1] < 1 || t[1] > n || t[2] < 1 || t[2] > n) continue;
                    addElement(r, part, flip, id[size_t(t[0])], id[size_t(t[1])], id[size_t(t[2])], 0);
                }
            } else if (m) {
                std::vector<int> id(size_t(m->nnodes) + 1, 0);
                const double *xyz = static_cast<const double *>(m->xyz.data);
                for (int v = 1; v <= m->nnodes; ++v) {
                    im.apply(xyz + size_t(v - 1) * 3, p);
                    id[size_t(v)] = table.lookUp(p);
                }
                const int32_t *t = static_cast<const int32_t *>(m->tri.data);
                const int32_t *orientation =
                    m->orient.nDim == 1 ? static_cast<const int32_t *>(m->orient.data) : nullptr;
                for (int f = 1; f <= m->ntris; ++f) {
                    const int32_t *c = t + size_t(f - 1) * 3;
                    if (c[0] < 1 || c[0] > m->nnodes || c[1] < 1 || c[1] > m->nnodes || c[2] < 1 ||
                        c[2] > m->nnodes)
                        continue;
                    bool reverse = flip;
                    // The first triangle is the reference: one whose orientation differs from it
                    // is turned relative to the part's own flip. With orientations 1, 1, 0 and no
                    // flip, the third alone is reversed; with flip, the first two are.
                    if (f > 1 && orientation) reverse = (orientation[f - 1] != orientation[0]) != flip;
                    addElement(r, part, reverse, id[size_t(c[0])], id[size_t(c[1])], id[size_t(c[2])], 0);
                }
            }
        }
    }
}

} // namespace kxx

KXAPI int kx_ResolveFiniteElements(const SDAP *objects, int symmetry, int triangulate, double tolerance,
                                   SDAP *accepted, int *parts, s_Array *nodes, s_Array *elements) {
    kxx::FeResult r;
    try {
        kxx::resolveFiniteElements(objects, symmetry != 0, triangulate != 0, tolerance, r);
    } catch (const std::bad_alloc &) {
        r = kxx::FeResult();
    }
    if (accepted) {
        kx_RedimSDAP(accepted, 0);
        for (kx_OBJ o : r.accepted)
            kx_AppendToSDAP(accepted, o);
    }
    if (parts) *parts = r.parts();
    const int n = int(r.nodes.size() / 3), m = int(r.elements.size());
    if (nodes) {
        kx_Redim(nodes, 0);
        // Set after emptying and before sizing, so an empty result carries its element type too.
        // Rows then run from 1 and columns from 0.
        nodes->kind = kx_ARRAY_DOUBLE;
        if (n > 0 && kx_Redim(nodes, 2, 1, n, 0, 2) == 0)
            std::copy(r.nodes.begin(), r.nodes.end(), static_cast<double *>(nodes->data));
    }
    if (elements) {
        kx_Redim(elements, 0);
        elements->kind = kx_ARRAY_INT;
        if (m > 0 && kx_Redim(elements, 2, 1, m, 0, 4) == 0) {
            auto *e = static_cast<int32_t *>(elements->data);
            for (int i = 0; i < m; ++i)
                for (int k = 0; k < 5; ++k)
                    e[size_t(i) * 5 + size_t(k)] = r.elements[size_t(i)][size_t(k)];
        }
    }
    return 0;
}
