// List selection: an LSObject stands for the item of an object list that
// its index selects; chains of LSObjects are followed to their end.
#include <cmath>

#include "eval/point_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"

namespace kxi {

namespace {

bool isLSObject(kx_OBJ o) { return o && !kx_IsSystemObject(o) && o->type == KX_TYPE_LSOBJECT; }

// An LSObject draws nothing of its own: it makes its target valid and
// takes the target's box.
int lsObjectChain(kx_OBJ o) {
    kx_OBJ item = nullptr;
    const int rc = kx_ResolveLSObjectStep(o, 0, &item);
    if (rc) {
        kx_SetObjectError(o, rc);
        return 0;
    }
    if (!kx_ForceValidTable(item)) {
        kx_SetObjectError(o, kx_ReportSupportError(o, item));
        return 0;
    }
    if (!kx_IsSystemObject(item)) o->box = item->box;
    return 1;
}

} // namespace

void installLSObjectEvaluator() { evaluatorsOf(KX_TYPE_LSOBJECT).chain = lsObjectChain; }

} // namespace kxi

using namespace kxi;

extern "C" {

int kx_ResolveLSObjectStep(kx_OBJ ls, char letter, kx_OBJ *item) {
    *item = ls;
    CycleGuard guard(ls, CycleChannel::ListSelection);
    if (guard.cycle()) return KX_ERR_SUPPORT_IN_ERROR;
    kx_OBJ list = supportOf(ls, 0);
    SDAH members{0, nullptr};
    // The item as the list holds it: one step goes one link of a chain.
    if (!list || !evalObjectListMembers(list, &members, true)) {
        kx_RedimSDAH(&members, 0);
        return kx_ReportSupportError(ls, list);
    }
    int rc = 0;
    double index = 0;
    if ((rc = readPlainReal(ls, 0, &index)) == 0) {
        const double k = std::floor(index + 0.5);
        if (!(k > 0.0))
            rc = KX_ERR_LIST_INDEX_NOT_POSITIVE;
        else if (k > double(members.count))
            rc = KX_ERR_LIST_INDEX_PAST_END;
        else {
            kx_OBJ it = members.data[int(k) - 1];
            if (letter && !isLSObject(it) && !kx_CanServeAs(it, letter, 0))
                rc = KX_ERR_LIST_SELECTION_WRONG_CLASS;
            else
                *item = it;
        }
    }
    kx_RedimSDAH(&members, 0);
    return rc;
}

int kx_ResolveLSObject(kx_OBJ *obj, char letter) {
    if (!obj || !isLSObject(*obj)) return 0;
    // A chain longer than the model can only be a cycle of LSObjects.
    const int limit = (*obj)->model ? (*obj)->model->nObjects + 1 : 4096;
    for (int steps = 0; isLSObject(*obj); ++steps) {
        if (steps > limit) return KX_ERR_SUPPORT_IN_ERROR;
        kx_OBJ next = nullptr;
        const int rc = kx_ResolveLSObjectStep(*obj, letter, &next);
        *obj = next;
        if (rc) return rc;
    }
    return 0;
}

} // extern "C"
