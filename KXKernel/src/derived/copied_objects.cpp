// CopySurf and CopySolid: a surface or a solid carried from a source frame
// to a target frame, scaled along the source frame's axes (negative factors
// mirror it).
#include "derived/derived_evaluators.h"
#include "eval/blend_common.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/developables.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

using namespace kxi;
using kxi::blend::failWith;
using kxi::blend::supportFailure;
using kxi::blend::unrealSupport;

namespace {

// Source and target frames with the three scale factors.
struct CopyMap {
    double o0[3], a0[9], o1[3], a1[9], f[3];
    void apply(const double p[3], double out[3]) const {
        double c[3];
        kx_WorldToFrame(p, a0, o0, c);
        for (int k = 0; k < 3; ++k)
            c[k] *= f[k];
        kx_FrameToWorld(c, a1, o1, out);
    }
};

// Evaluates the two frames (object supports 1 and 2): 0 or the support
// error, recorded on o while it is being evaluated.
int framesOf(kx_OBJ o, CopyMap *m) {
    kx_OBJ f0 = unrealSupport(o, 1), f1 = unrealSupport(o, 2);
    if (!kx_EvalFrame(f0, m->o0, m->a0)) return supportFailure(o, f0);
    if (!kx_EvalFrame(f1, m->o1, m->a1)) return supportFailure(o, f1);
    return 0;
}

// The three factors as dimensionless reals: 0 or the reading error (324 for
// a factor with units).
int factorsOf(kx_OBJ o, CopyMap *m) {
    for (int k = 0; k < 3; ++k)
        if (const int rc = readDimensionlessReal(o, k, &m->f[k])) return rc;
    return 0;
}

} // namespace

extern "C" {

int kx_EvalCopySurf(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *out) {
    CopyMap m;
    if (framesOf(o, &m)) return 0;
    kx_OBJ s = unrealSupport(o, 0);
    if (!kx_Surface(s, u, v, 0, out)) return supportFailure(o, s), 0;
    if (const int rc = factorsOf(o, &m)) return failWith(o, rc), 0;
    for (int i = u->lower[0]; i <= u->upper[0]; ++i)
        for (int j = v->lower[0]; j <= v->upper[0]; ++j) {
            const double p[3] = {kx::A3(out, i, j, 1), kx::A3(out, i, j, 2), kx::A3(out, i, j, 3)};
            double q[3];
            m.apply(p, q);
            for (int c = 0; c < 3; ++c)
                kx::A3(out, i, j, c + 1) = q[c];
        }
    return 1;
}

int kx_EvalCopySolid(kx_OBJ o, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out) {
    CopyMap m;
    if (framesOf(o, &m)) return 0;
    kx_OBJ s = unrealSupport(o, 0);
    KArray tmp;
    kx_Redim(&tmp, 4, u->lower[0], u->upper[0], v->lower[0], v->upper[0], w->lower[0], w->upper[0], 1, 3);
    if (!kx_Solid(s, u, v, w, &tmp)) return supportFailure(o, s), 0;
    // A factor with units is refused as it is for the copied surface, not
    // read as a plain number.
    if (const int rc = factorsOf(o, &m)) return failWith(o, rc), 0;
    for (int i = u->lower[0]; i <= u->upper[0]; ++i)
        for (int j = v->lower[0]; j <= v->upper[0]; ++j)
            for (int k = w->lower[0]; k <= w->upper[0]; ++k) {
                const double p[3] = {at4(&tmp, i, j, k, 1), at4(&tmp, i, j, k, 2), at4(&tmp, i, j, k, 3)};
                double q[3];
                m.apply(p, q);
                for (int c = 0; c < 3; ++c)
                    at4(out, i, j, k, c + 1) = q[c];
            }
    return 1;
}

} // extern "C"
