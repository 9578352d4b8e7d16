// Shared pieces of the surfaces and curves built from other objects, and
// the one install function of the group.
#include "derived/surface_derived.h"
#include "base/report_writer.h"

#include <cstdio>
#include <cstring>

#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"

namespace kxi::sd {

void installSurfaceDerived() {
    installLofts();
    installTransformed();
    installRelative();
    installSubObjects();
    installOffsetSurface();
    installRevolvedSwept();
}

// A support picked from an object list is the object it picks (as every
// evaluator reads it): its type, orientation and size are the picked
// object's, not the pick's.
kx_OBJ sup(kx_OBJ o, int n) { return kxi::supportOf(o, n); }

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
    // "%d %8.3f" in the C locale.
    kxi::ReportWriter w;
    w.integer(tag).text(" ").fixed(value, 3, 8);
    kx_SetObjectErrorDetails(o, w.str().c_str());
}

} // namespace kxi::sd

namespace kxi::sd {

int orientSupports(kx_OBJ o, const std::vector<kx_OBJ> &curves, int snakeFlag, std::vector<int> *flags) {
    flags->assign(curves.size(), 0);
    SDAH list{0, nullptr};
    for (kx_OBJ c : curves) {
        // The orientation measures curves and snakes themselves, not the
        // list picks that stand for them.
        kx_OBJ item = c;
        if (kx_ResolveLSObject(&item, snakeFlag ? 'n' : 'c') != 0) {
            kx_RedimSDAH(&list, 0);
            return supportFailure(o, c);
        }
        kx_AppendToSDAH(&list, item);
    }
    SDAI got{0, nullptr};
    kx_OBJ failing = nullptr;
    const int ok = kx_OrientCurveList(&list, snakeFlag, &got, &failing);
    for (size_t i = 0; ok && i < curves.size() && int(i) < got.count; ++i)
        (*flags)[i] = got.data[i] ? 1 : 0;
    // A failure names the support itself, not the item it picked.
    for (size_t i = 0; !ok && i < curves.size(); ++i)
        if (list.data[i] == failing) failing = curves[i];
    kx_RedimSDAH(&list, 0);
    kx_RedimSDAI(&got, 0);
    return ok ? 0 : supportFailure(o, failing);
}

} // namespace kxi::sd
