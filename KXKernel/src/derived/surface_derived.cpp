// Shared pieces of the surfaces and curves built from other objects, and
// the one install function of the group.
#include "derived/surface_derived.h"

#include <cstdio>
#include <cstring>

#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/object.h"

namespace kxi::sd {

void installSurfaceDerived() {
    installLofts();
    installTransformed();
    installRelative();
    installSubObjects();
    installOffsetSurface();
    installRevolvedSwept();
}

kx_OBJ sup(kx_OBJ o, int n) {
    kx_OBJ s = nullptr;
    kx_GetObjectUnrealSup(o, n, &s);
    return s;
}

bool given(kx_OBJ s) { return s && s != kx_DEFAULTOBJECT; }

int finish(kx_OBJ o, int code) {
    if (code) errorIfEvaluating(o, code);
    return code == 0 ? 1 : 0;
}

void listOf(s_Array *a, int lo, const double *values, int n) {
    kx_Redim(a, 1, lo, lo + n - 1);
    for (int i = 0; i < n; ++i)
        kx::A1(a, lo + i) = values[i];
}

void flippedCopy(const s_Array *in, bool flip, s_Array *out) {
    kx::CopyReals(out, in);
    if (flip)
        for (int i = in->lower[0]; i <= in->upper[0]; ++i)
            kx::A1(out, i) = 1.0 - kx::A1(in, i);
}

int relabelList(kx_OBJ o, kx_OBJ relabel, const s_Array *v, s_Array *mapped) {
    kx::CopyReals(mapped, v);
    if (!given(relabel) || kx_IsSystemObject(relabel)) return 0;
    if (!kx_EvalRelabel(relabel, 0, mapped, nullptr)) return supportFailure(o, relabel);
    return 0;
}

void detailAt(kx_OBJ o, int tag, double value) {
    if (!evaluating(o)) return;
    char text[64];
    std::snprintf(text, sizeof text, "%d %8.3f", tag, value);
    kx_SetObjectErrorDetails(o, text);
}

} // namespace kxi::sd
