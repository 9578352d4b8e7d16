// Balancing the break parameters of a PolyCurve or PolySnake: each
// component's span of the poly parameter is chosen so that the parametric
// speed of adjacent components matches at every join. The orientation and
// the speed balance are the poly chain's own (the balanced poly types use
// them when they build their chain).
#include <vector>

#include "kxkernel/derived.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/sda.h"
#include "kxkernel/shaping.h"

KX_EXTERN_C KXAPI int kx_BalancePolyCurve(kx_OBJ obj) {
    const int type = obj ? kx_GetObjectType(obj) : -1;
    if (type != KX_TYPE_POLYCURVE && type != KX_TYPE_POLYSNAKE) return 1;
    const int snake = type == KX_TYPE_POLYSNAKE ? 1 : 0;
    std::vector<kx_OBJ> comps;
    for (int k = 1; k < kx_NUnrealSupports(obj); ++k) {
        kx_OBJ c = nullptr;
        if (kx_GetObjectUnrealSup(obj, k, &c) == 0 && c) comps.push_back(c);
    }
    const int n = int(comps.size());
    if (n <= 1) return 0;
    const SDAH components{n, comps.data()};
    SDAI reversed{0, nullptr}, live{0, nullptr};
    SDAF breaks{0, nullptr};
    int failing = 0;
    kx_OrientPolyCurveComponents(snake, &components, &reversed, &failing);
    int rc = failing ? 2 : 0;
    if (!rc && kx_RedimSDAI(&live, n) != 0) rc = 3;
    if (!rc) {
        for (int i = 0; i < n; ++i)
            live.data[i] = 1;
        rc = kx_BalancePolyCurveBreaks(snake, &components, &reversed, &live, &breaks, &failing);
    }
    if (!rc) {
        for (int i = 1; i <= n && i < breaks.count; ++i)
            kx_SetObjectReal(obj, i - 1, breaks.data[i]);
        kx_InvalidateObjectAndDependencies(obj);
    }
    kx_RedimSDAI(&reversed, 0);
    kx_RedimSDAI(&live, 0);
    kx_RedimSDAF(&breaks, 0);
    return rc;
}
