// Counts of the panels that surfaces and meshes give and of the cells of
// solids (the sub-divisions multiplied by the model's division multiplier,
// as the exports divide them), with the number of symmetry images; and combined boxes of object
// lists and of the visible objects.
#include <climits>
#include <vector>

#include "kxkernel/bbox.h"
#include "kxkernel/brep.h"
#include "kxkernel/clearance.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mass_properties.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/trimmed.h"

namespace {

std::vector<kx_OBJ> candidates(kx_MODEL model, const SDAH *list) {
    std::vector<kx_OBJ> out;
    if (list && list->count > 0) {
        for (int i = 0; i < list->count; ++i)
            if (list->data[i]) out.push_back(list->data[i]);
    } else {
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            out.push_back(o);
    }
    return out;
}

// The box of an object, evaluated first so that its box is known.
bool objectBox(kx_OBJ o, BBox *b) { return kx_ForceValidTable(o) && kx_GetObjectBBox(o, b); }

bool shown(kx_OBJ o) { return kx_GetObjectVis(o) > 0 && kx_IsOnEnabledLayer(o); }

int triangleCount(const TrimSurfTriangulation *t) { return t ? kx_GetSizeSDAI(&t->triangles) / 3 : 0; }

// An object whose divisions were refused (over the limit, zero or out of
// range) has no table and so gives no panels or cells.
bool divisionsRefused(kx_OBJ o) {
    switch (kx_GetObjectError(o)) {
    case KX_ERR_ZERO_DIVISIONS:
    case KX_ERR_UNREADABLE_DIVISIONS:
    case KX_ERR_DIVISIONS_OUT_OF_RANGE:
    case KX_ERR_SUBDIVISIONS_OUT_OF_RANGE:
    case KX_ERR_SURFACE_DIVISIONS_OVER_LIMIT:
    case KX_ERR_ZERO_SOLID_U_DIVISIONS:
    case KX_ERR_ZERO_SOLID_V_DIVISIONS:
    case KX_ERR_ZERO_SOLID_W_DIVISIONS:
        return true;
    default:
        return false;
    }
}

// Totals are added in 64 bits and given back no larger than an int holds.
int clampedTotal(long long n) { return n > INT_MAX ? INT_MAX : int(n); }

} // namespace

int kx_CountPanels(kx_MODEL model, SDAH *list, int *objectCount, int *imageCount) {
    int objects = 0;
    long long panels = 0;
    if (model)
        for (kx_OBJ o : candidates(model, list)) {
            if (!shown(o) || divisionsRefused(o)) continue;
            const int cls = kx_GetObjectClass(o), type = kx_GetObjectType(o);
            if (type == KX_TYPE_TRIMSURF) {
                ++objects;
                panels += triangleCount(kx_GetTrimSurfTriangulation(o));
            } else if (type == KX_TYPE_COMPSURF) {
                ++objects;
                panels += triangleCount(kx_GetCompSurfTriangulation(o));
            } else if (cls == KX_CLASS_SURFACE) {
                ++objects;
                int a = 0, b = 0, c = 0, d = 0, e = 0;
                if (kx_SurfDivn(o, 1, &a, &b, &c, &d, &e)) panels += 1LL * a * b * c * d;
            } else if (cls == KX_CLASS_TRIMESH) {
                ++objects;
                const TriMeshData *m = kx_GetTriMeshData(o);
                if (m) panels += m->ntris;
            }
        }
    if (objectCount) *objectCount = objects;
    if (imageCount) *imageCount = model ? kx_CountSymmetryImages(model) : 1;
    return clampedTotal(panels);
}

int kx_CountCells(kx_MODEL model, SDAH *list, int *objectCount, int *imageCount) {
    int objects = 0;
    long long cells = 0;
    if (model)
        for (kx_OBJ o : candidates(model, list)) {
            if (!shown(o) || kx_GetObjectClass(o) != KX_CLASS_SOLID || divisionsRefused(o)) continue;
            ++objects;
            int d[7] = {};
            if (kx_SolidDivn(o, 1, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6]))
                cells += 1LL * d[0] * d[1] * d[2] * d[3] * d[4] * d[5];
        }
    if (objectCount) *objectCount = objects;
    if (imageCount) *imageCount = model ? kx_CountSymmetryImages(model) : 1;
    return clampedTotal(cells);
}

void kx_GetCombinedBBox(SDAH *list, BBox *box) {
    if (!box) return;
    kx_InitBBox(box);
    for (int i = 0; list && i < list->count; ++i) {
        BBox b;
        if (list->data[i] && objectBox(list->data[i], &b)) {
            kx_UpdateBBoxFromPoint(box, b.min);
            kx_UpdateBBoxFromPoint(box, b.max);
        }
    }
}

void kx_GetVisibleBBox(kx_MODEL model, BBox *box) {
    if (!box) return;
    kx_InitBBox(box);
    if (!model) return;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        BBox b;
        if (shown(o) && objectBox(o, &b)) {
            kx_UpdateBBoxFromPoint(box, b.min);
            kx_UpdateBBoxFromPoint(box, b.max);
        }
    }
}
