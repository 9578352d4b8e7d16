// Conversions between the two node forms of a mesh: an LtTriMesh holding
// the evaluated nodes in the world frame, and a TriMesh with one FramePoint
// object per node.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

// Facets, then each break line followed by 0 (a lone 0 without any).
void facetAndBreakInts(const TriMeshData *m, SDAI *ints) {
    for (int f = 1; f <= m->ntris; ++f)
        for (int k = 0; k < 3; ++k)
            kx_AppendToSDAI(ints, corner(m, f, k));
    // Break lines (4, 7) and (9) become 4 7 0 9 0; a null list adds just its 0.
    for (int b = 0; b < m->breaks.count; ++b) {
        const SDAI *l = static_cast<const SDAI *>(m->breaks.data[b]);
        for (int i = 0; l && i < l->count; ++i)
            kx_AppendToSDAI(ints, l->data[i]);
        kx_AppendToSDAI(ints, 0);
    }
    // The evaluator accepts a single 0 after the facets as the form for a mesh without break
    // lines.
    if (m->breaks.count == 0) kx_AppendToSDAI(ints, 0);
}

// The sizes of the object's variable lists in the order the evaluator asks for them: list 0 counts
// nodes, list 1 facets. Null when memory runs out.
int32_t *listSizes(int a, int b, int c) {
    auto *s = static_cast<int32_t *>(std::malloc(3 * sizeof(int32_t)));
    if (s) {
        s[0] = a;
        s[1] = b;
        s[2] = c;
    }
    return s;
}

// On failure the integer and support lists are released here, so callers must not free them again
// after this call.
kx_OBJ construct(kx_MODEL model, const char *name, int type, int colour, int vis, int layer, SDAI *ints,
                 SDARS *sups, int32_t *sizes) {
    SDAS strs{0, nullptr};
    kx_OBJ o =
        kx_ObjectConstruct(model, name, type, colour, vis, layer, 0.0, nullptr, 0, ints, sups, &strs, sizes);
    if (!o) {
        kx_RedimSDAI(ints, 0);
        kx_FreeSDARS(sups);
    }
    return o;
}

std::string fixed(double v, int places) {
    char buf[64];
    // to_chars ignores the locale, so the decimal mark is a point as the object syntax text needs,
    // and fixed format never yields an exponent.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
    return std::string(buf, r.ptr);
}

// The source's orientation: the facets are copied in their stored order, so
// the copy keeps the side the source shows only with the same integer 0.
int orientationOf(kx_OBJ obj) {
    int32_t orient = 0;
    kx_GetObjectOrient(obj, &orient);
    return orient ? 1 : 0;
}

} // namespace

// Accepts a mesh of any evaluated type, since it reads only the record. A given name is used as it
// is when free in the model; otherwise a unique one is made from it, or from "TM" when none is
// given.
KXAPI int kx_MakeLtTriMeshFromTriMesh(kx_OBJ obj, const char *name, int colour, int visibility, int layer,
                                      int, int, kx_OBJ *out) {
    if (out) *out = nullptr;
    TriMeshData *m = kx_GetTriMeshData(obj);
    if (!m || m->ntris < 1) return 0;
    kx_MODEL model = kx_GetObjectModel(obj);
    char made[64] = "";
    const char *use = name;
    if (!name || !*name || kx_GetObjectFromName(model, name)) {
        if (!kx_MakeUniqueName(model, name && *name ? name : "TM", made)) return 0;
        use = made;
    }
    SDAI ints{0, nullptr};
    kx_AppendToSDAI(&ints, orientationOf(obj));
    // Integer 2 is the subdivision degree and must be 0: the record's facets are already
    // subdivided, and copying the degree would divide them again. Integer 1, the subdivision
    // switch, is 0 too.
    for (int i = 1; i < 3; ++i)
        kx_AppendToSDAI(&ints, 0);
    facetAndBreakInts(m, &ints);
    SDARS sups{0, 0, 0, nullptr};
    // The default object stands as the frame and the three scales are 1, so the world coordinates
    // that follow are stored unchanged.
    kx_AppendSuppToSDARS(&sups, kx_DEFAULTOBJECT);
    for (int k = 0; k < 3; ++k)
        kx_AppendRealToSDARS(&sups, 1.0);
    for (int n = 1; n <= m->nnodes; ++n)
        for (int k = 0; k < 3; ++k)
            kx_AppendRealToSDARS(&sups, node(m, n)[k]);
    // What remains after the 3 leading integers and the facets: two facets without breaks give 10
    // integers, hence 1 for the lone 0.
    const int nbreakInts = ints.count - 3 - 3 * m->ntris;
    kx_OBJ o = construct(model, use, KX_TYPE_LTTRIMESH, colour, visibility, layer, &ints, &sups,
                         listSizes(m->nnodes, m->ntris, nbreakInts));
    if (out) *out = o;
    return o ? 1 : 0;
}

KXAPI int kx_MakeTriMeshFromLtTriMesh(kx_OBJ obj, const char *prefix, int point_colour, int colour,
                                      int visibility, int layer, int, int, kx_OBJ *out) {
    if (out) *out = nullptr;
    TriMeshData *m = kx_GetTriMeshData(obj);
    if (!m || m->ntris < 1) return 0;
    kx_MODEL model = kx_GetObjectModel(obj);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int n = 1; n <= m->nnodes; ++n)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::fmin(lo[k], node(m, n)[k]);
            hi[k] = std::fmax(hi[k], node(m, n)[k]);
        }
    // The mean side of the bounding box sets the decimals written. It is 0 only when all nodes
    // coincide, and the logarithm below needs a positive number.
    double s = ((hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2])) / 3;
    if (s == 0) s = 3;
    // A mean size of 250 gives 4 decimals and one of 0.01 gives 8; very large meshes stop at 0.
    // Node positions are thus rounded in the new points.
    const int places = std::max(0, 6 - (int)std::floor(std::log10(s) + 0.5));
    char base[64] = "";
    // Reserves one base for the whole set before anything is created: points are named base1,
    // base2 and so on, and the mesh takes the bare base.
    if (!kx_MakeUniqueNameSet(model, prefix ? prefix : "", 1, m->nnodes, nullptr, base)) return 0;
    const std::string layerTag = layer > 0 ? " L:" + std::to_string(layer) : "";
    SDARS sups{0, 0, 0, nullptr};
    for (int n = 1; n <= m->nnodes; ++n) {
        // With base P, colour 4, layer 2 and 4 decimals, node 1 at (1, 2, 3) reads "FramePoint P1
        // 4 1 L:2 / 0 * * 1.0000 2.0000 3.0000 ;".
        const std::string text = std::string("FramePoint ") + base + std::to_string(n) + " " +
                                 std::to_string(point_colour) + " 1" + layerTag + " / 0 * * " +
                                 fixed(node(m, n)[0], places) + " " + fixed(node(m, n)[1], places) + " " +
                                 fixed(node(m, n)[2], places) + " ;";
        kx_OBJ p = kx_CreateObjectFromSyntax(model, text.c_str(), nullptr);
        if (!p) {
            kx_FreeSDARS(&sups);
            return 0;
        }
        // Supports must be added in node order, because the facet integers refer to them by
        // position.
        kx_AppendSuppToSDARS(&sups, p);
    }
    SDAI ints{0, nullptr};
    kx_AppendToSDAI(&ints, orientationOf(obj));
    for (int i = 1; i < 3; ++i)
        kx_AppendToSDAI(&ints, 0);
    facetAndBreakInts(m, &ints);
    const int nbreakInts = ints.count - 3 - 3 * m->ntris;
    kx_OBJ o = construct(model, base, KX_TYPE_TRIMESH, colour, visibility, layer, &ints, &sups,
                         listSizes(m->nnodes, m->ntris, nbreakInts));
    if (out) *out = o;
    return o ? 1 : 0;
}

KXAPI int kx_TriMeshDataLimitPoint(void) { return 0; }
