// Shared helpers of the exact NURB forms (see nurb_forms_util.h).
#include "services/nurb_forms_util.h"

#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/vecmath.h"

namespace kxi::nf {

namespace {
// Indexed by object type code. Static storage starts every slot null, so a type nobody registered
// reads as null and mappedSurf answers 0 for it.
TransformMapFn gMaps[256] = {};
} // namespace

kx_OBJ support(kx_OBJ o, int n) {
    kx_OBJ s = nullptr;
    return kx_GetObjectUnrealSup(o, n, &s) == 0 ? s : nullptr;
}

bool realObject(kx_OBJ o) {
    return o && o != kx_DEFAULTOBJECT && o != kx_INVALIDOBJECT && !kx_IsSystemObject(o);
}

// r starts null, so a lookup that sets nothing counts as no relabel; the tolerance test runs only
// on a real relabel object.
bool relabelIsIdentity(kx_OBJ o) {
    kx_OBJ r = nullptr;
    kx_GetObjectRelabel(o, &r);
    if (!realObject(r)) return true;
    return kx_IsRelabelIdentity(r, 1e-6) != 0;
}

// A failed read looks the same as a stored 0, so orderOf then gives order 1.
int intOf(kx_OBJ o, int n) {
    int32_t v = 0;
    return kx_GetObjectInt(o, n, &v) == 0 ? v : 0;
}

// A later registration for the same type replaces the earlier one; codes outside 0..255 are
// ignored.
void registerTransformMap(int type, TransformMapFn fn) {
    if (type >= 0 && type < 256) gMaps[type] = fn;
}

TransformMapFn transformMapOf(int type) { return type >= 0 && type < 256 ? gMaps[type] : nullptr; }

void transformCurvePoints(NURBCurve *f, const double origin[3], const double M[9]) {
    for (int i = 1; i <= f->nv; ++i) {
        double p[3], q[3];
        for (int c = 0; c < 3; ++c)
            p[c] = kx::A2(&f->ctrlPts, i, c + 1);
        // Each mapped coordinate can depend on all three inputs, so the point is copied out whole
        // before any is overwritten.
        kx_TransformPt(p, M, origin, q);
        for (int c = 0; c < 3; ++c)
            kx::A2(&f->ctrlPts, i, c + 1) = q[c];
    }
}

// Index 0 of the net holds the weights and stays untouched, since an affine map moves only the
// points. With origin (0,0,2) and M = diag(1,1,-1), (5,1,3) becomes (5,1,1).
void transformNetPoints(NURBSurface *s, const double origin[3], const double M[9]) {
    for (int i = 1; i <= s->nvu; ++i)
        for (int j = 1; j <= s->nvv; ++j) {
            double p[3], q[3];
            for (int c = 0; c < 3; ++c)
                p[c] = kx::A3(&s->ctrlNet, i, j, c + 1);
            kx_TransformPt(p, M, origin, q);
            for (int c = 0; c < 3; ++c)
                kx::A3(&s->ctrlNet, i, j, c + 1) = q[c];
        }
}

} // namespace kxi::nf
