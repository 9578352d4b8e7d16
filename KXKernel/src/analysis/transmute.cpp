// Converts objects of the older entity types in place into the general
// types that replaced them (the object keeps its handle, name, place and
// dependents), and turns absolute and relative points into frame points of
// a chosen frame where they stand.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/dependency.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/replace.h"
#include "kxkernel/undo.h"

#include <cstdlib>
#include <vector>

#include "core/kx_internal.h"
#include "core/retype.h"

namespace {

// The journal's change kind for a whole-object conversion.
constexpr int kUndoTransmute = 15;

// Reads the first n real-valued arguments in pattern order; a Real object
// among them drops the object as a dependent until it is put back.
int takeReals(kx_OBJ obj, int n, std::vector<s_RealSupItem> &out) {
    // Clearing first matters on failure too: the give-back loop below must see just the links
    // dropped in this call, not items left from an earlier use of the vector.
    out.clear();
    for (int k = 0; k < n; ++k) {
        s_RealSupItem item{};
        const int rc = kx_GetObjectRealSupUsingPattern(obj, k, &item);
        if (rc != 0) {
            // Nothing was changed yet: give back the links already dropped.
            for (const s_RealSupItem &r : out)
                if (r.kind == 3) kx_AddDependent(r.value.obj, obj);
            return rc;
        }
        // The link goes while the object's old list is still whole, because rebuild frees that
        // list and then links the Real object again. Without this step the Real object would be
        // linked twice.
        if (item.kind == 3) kx_RemoveDependent(item.value.obj, obj);
        out.push_back(item);
    }
    return 0;
}

// Changes the type, sets the integers, and rebuilds the supports-and-reals
// list from the new leading supports, the kept reals (in pattern order,
// which links Real objects again) and the trailing supports. Supports kept
// from before keep their dependent links; system objects need none.
void rebuild(kx_OBJ obj, int type, const std::vector<int32_t> &ints, const std::vector<kx_OBJ> &lead,
             const std::vector<s_RealSupItem> &reals, const std::vector<kx_OBJ> &trail) {
    // The caller must have read every support, real and integer it wants to keep before this
    // point, since the integers and the list are emptied below. The append order then fixes the
    // layout: leading supports, reals, trailing supports.
    kxi::retypeObject(obj, type);
    kx_RedimSDAI(&obj->ints, 0);
    for (size_t k = 0; k < ints.size(); ++k) kx_SetObjectInt(obj, int(k), ints[k]);
    kx_FreeSDARS(&obj->sups);
    for (kx_OBJ s : lead) kx_AppendSuppToSDARS(&obj->sups, s);
    for (size_t k = 0; k < reals.size(); ++k) kx_SetObjectRealSupUsingPattern(obj, int(k), &reals[k]);
    for (kx_OBJ s : trail) kx_AppendSuppToSDARS(&obj->sups, s);
    kx_InvalidateObjectAndDependencies(obj);
}

// The handle starts as null and the return code is dropped, so a lookup that leaves it unset comes
// back as null.
kx_OBJ sup(kx_OBJ obj, int n) {
    kx_OBJ s = nullptr;
    kx_GetObjectUnrealSup(obj, n, &s);
    return s;
}

// Shared by the four point conversions. The new point gets the single integer 0, then frame and
// base as supports, then its three old reals in their old order. The type is not checked here, so
// the caller must pass a point with three real arguments. If the reals can't be read, the object
// keeps its old type and links.
int toFramePoint(kx_OBJ obj, kx_OBJ frame, kx_OBJ base) {
    std::vector<s_RealSupItem> reals;
    if (const int rc = takeReals(obj, 3, reals)) return rc;
    rebuild(obj, KX_TYPE_FRAMEPOINT, {0}, {frame, base}, reals, {});
    return 0;
}

// Converts without rebuild, since the supports and reals stay where they are and so do their
// dependent links. Only integer 2, the type and the list sizes change.
int subListForm(kx_OBJ obj, int type) {
    kx_SetObjectInt(obj, 2, 1);
    kxi::retypeObject(obj, type);
    // The one-entry size array is handed to the object, and must be in place before the next line
    // sets entry 0 to 2.
    kxi::setObjListSizes(obj, static_cast<int32_t *>(std::calloc(1, sizeof(int32_t))));
    kx_SetObjectVLListSize(obj, 0, 2);
    kx_InvalidateObjectAndDependencies(obj);
    return 0;
}

using Operation = int (*)(kx_OBJ);

// Pairs an old type with its conversion; several types may share one, as the X, Y and Z variants
// do, because the function looks at the type again.
struct Row {
    int oldType;
    Operation op;
};

} // namespace

extern "C" {

int kx_TransmuteSubCurveToBSubCurve(kx_OBJ obj) { return subListForm(obj, KX_TYPE_BSUBCURVE); }
int kx_TransmuteSubSnakeToBSubSnake(kx_OBJ obj) { return subListForm(obj, KX_TYPE_BSUBSNAKE); }

// Also used by kx_TransmuteToFramePoints for relative points, which then overwrites the two
// default supports with the real frame and base.
int kx_TransmuteAbsPointToFramePoint(kx_OBJ obj) { return toFramePoint(obj, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT); }
// The base is read while the arguments are evaluated, so before toFramePoint frees the old support
// list. The next two functions rely on the same order.
int kx_TransmuteRelPointToFramePoint(kx_OBJ obj) { return toFramePoint(obj, kx_DEFAULTOBJECT, sup(obj, 0)); }
int kx_TransmuteFrameAbsPtToFramePoint(kx_OBJ obj) { return toFramePoint(obj, sup(obj, 0), kx_DEFAULTOBJECT); }
int kx_TransmuteFrameRelPtToFramePoint(kx_OBJ obj) { return toFramePoint(obj, sup(obj, 0), sup(obj, 1)); }

// The old type implied the cutting direction; the new one names it as a leading support. Y
// contours of surfaces S1 and S2 with reals a and b become the list Y0 plane, a, b, S1, S2. The
// integers are carried over unchanged.
int kx_TransmuteXYZContoursToContours(kx_OBJ obj) {
    const int type = kx_GetObjectType(obj);
    // Code 4 means the object has another type; it is returned before anything is touched.
    if (type != KX_TYPE_XCONTOURS && type != KX_TYPE_YCONTOURS && type != KX_TYPE_ZCONTOURS) return 4;
    kx_OBJ plane = type == KX_TYPE_XCONTOURS   ? kx_PLANEX0OBJECT
                   : type == KX_TYPE_YCONTOURS ? kx_PLANEY0OBJECT
                                               : kx_PLANEZ0OBJECT;
    std::vector<s_RealSupItem> reals;
    if (const int rc = takeReals(obj, 2, reals)) return rc;
    std::vector<kx_OBJ> surfaces;
    // Surfaces and integers are copied out here because rebuild empties both lists before
    // refilling them.
    for (int k = 0; k < kx_NUnrealSupports(obj); ++k) surfaces.push_back(sup(obj, k));
    std::vector<int32_t> ints;
    for (int k = 0; k < kx_NIntegers(obj); ++k) {
        int32_t v = 0;
        kx_GetObjectInt(obj, k, &v);
        ints.push_back(v);
    }
    rebuild(obj, KX_TYPE_CONTOURS, ints, {plane}, reals, surfaces);
    return 0;
}

int kx_TransmuteXYZPlaneToOffsetPlane(kx_OBJ obj) {
    const int type = kx_GetObjectType(obj);
    if (type != KX_TYPE_XPLANE && type != KX_TYPE_YPLANE && type != KX_TYPE_ZPLANE) return 4;
    kx_OBJ plane = type == KX_TYPE_XPLANE   ? kx_PLANEX0OBJECT
                   : type == KX_TYPE_YPLANE ? kx_PLANEY0OBJECT
                                            : kx_PLANEZ0OBJECT;
    std::vector<s_RealSupItem> reals;
    if (const int rc = takeReals(obj, 1, reals)) return rc;
    rebuild(obj, KX_TYPE_OFFSETPLANE, {}, {plane}, reals, {});
    return 0;
}

int kx_TransmutePolarRelPtToPolarPoint(kx_OBJ obj) {
    if (kx_GetObjectType(obj) != KX_TYPE_POLARRELPT) return 4;
    // Must be read before rebuild, which frees the list that holds it. The base was a support
    // before, so its dependent link still stands.
    kx_OBJ base = sup(obj, 0);
    std::vector<s_RealSupItem> reals;
    if (const int rc = takeReals(obj, 3, reals)) return rc;
    rebuild(obj, KX_TYPE_POLARPOINT, {0}, {kx_DEFAULTOBJECT, base}, reals, {});
    return 0;
}

int kx_TransmuteBlendSurfToSuperBlend(kx_OBJ obj) {
    if (kx_GetObjectType(obj) != KX_TYPE_BLENDSURF) return 4;
    // Checked before the type changes, so a surface with another number of supports is left as it
    // was.
    if (kx_NUnrealSupports(obj) != 6) return KX_ERR_BLENDSURF_CURVE_COUNT;
    kxi::retypeObject(obj, KX_TYPE_SUPERBLEND);
    const int32_t more[8] = {0, 0, 0, 0, 3, 7, 3, 7};
    // Taken once, because the count grows as integers are set. With 3 integers already there, the
    // eight new ones go to positions 3 to 10.
    const int at = kx_NIntegers(obj);
    for (int k = 0; k < 8; ++k) kx_SetObjectInt(obj, at + k, more[k]);
    for (int k = 0; k < 25; ++k) kx_AppendRealToSDARS(&obj->sups, 0.0);
    // The list size must match the 25 zeros just appended to the end of the reals.
    kx_SetObjectVLListSize(obj, 0, 25);
    kx_InvalidateObjectAndDependencies(obj);
    return 0;
}

// Returns 1 if at least one object was converted, else 0. A null list counts as empty, and null
// entries and types not in the table are passed over.
int kx_TransmuteDeprecatedObjectSet(const SDAH *list) {
    static const Row rows[] = {
        {KX_TYPE_SUBCURVE, kx_TransmuteSubCurveToBSubCurve},
        {KX_TYPE_SUBSNAKE, kx_TransmuteSubSnakeToBSubSnake},
        {KX_TYPE_ABSPOINT, kx_TransmuteAbsPointToFramePoint},
        {KX_TYPE_RELPOINT, kx_TransmuteRelPointToFramePoint},
        {KX_TYPE_FRAMEABSPT, kx_TransmuteFrameAbsPtToFramePoint},
        {KX_TYPE_FRAMERELPT, kx_TransmuteFrameRelPtToFramePoint},
        {KX_TYPE_XCONTOURS, kx_TransmuteXYZContoursToContours},
        {KX_TYPE_YCONTOURS, kx_TransmuteXYZContoursToContours},
        {KX_TYPE_ZCONTOURS, kx_TransmuteXYZContoursToContours},
        {KX_TYPE_XPLANE, kx_TransmuteXYZPlaneToOffsetPlane},
        {KX_TYPE_YPLANE, kx_TransmuteXYZPlaneToOffsetPlane},
        {KX_TYPE_ZPLANE, kx_TransmuteXYZPlaneToOffsetPlane},
        {KX_TYPE_POLARRELPT, kx_TransmutePolarRelPtToPolarPoint},
        {KX_TYPE_BLENDSURF, kx_TransmuteBlendSurfToSuperBlend},
    };
    int any = 0;
    for (int i = 0; list && i < list->count; ++i) {
        kx_OBJ o = list->data[i];
        if (!o) continue;
        const int type = kx_GetObjectType(o);
        for (const Row &r : rows) {
            if (r.oldType != type) continue;
            // The whole object is logged once, before it changes. Logging is then suspended so
            // that the setters called inside the conversion add no entries of their own, and the
            // earlier state is restored even if the conversion fails.
            kx_UndoLogObjectChange(o, kUndoTransmute, nullptr);
            const int was = kx_UndoSuspend(1);
            if (r.op(o) == 0) any = 1;
            kx_UndoSuspend(was);
            break;
        }
    }
    return any;
}

int kx_TransmuteDeprecatedObjects(kx_MODEL model) {
    SDAH all{0, nullptr};
    // The handles are gathered first, so the walk through the model is finished before any object
    // changes.
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) kx_AppendToSDAH(&all, o);
    const int any = kx_TransmuteDeprecatedObjectSet(&all);
    kx_RedimSDAH(&all, 0);
    return any;
}

// Returns how many points were converted; kind becomes integer 0 of each. Coordinates are
// recomputed in the frame, so the points stay where they are.
int kx_TransmuteToFramePoints(const SDAH *list, kx_OBJ frame, int kind) {
    double origin[3], axes[9];
    if (!list || !frame || !kx_EvalFrame(frame, origin, axes)) return 0;
    SDAH ancestors{0, nullptr};
    // Points the frame depends on must not be converted, because they would then depend on the
    // frame and close a loop.
    if (!kx_IsSystemObject(frame)) kx_GetAllSupports(frame, &ancestors);
    // Takes the difference from a start point and multiplies it by the rows of the axes. With unit
    // axes and origin (1,2,0), the point (4,6,0) gives (3,4,0); a relative point there with base
    // (3,6,0) gives (1,0,0), since it is measured from its base.
    auto local = [&](const double p[3], const double from[3], double out[3]) {
        for (int r = 0; r < 3; ++r)
            out[r] = axes[3 * r] * (p[0] - from[0]) + axes[3 * r + 1] * (p[1] - from[1]) +
                     axes[3 * r + 2] * (p[2] - from[2]);
    };
    int count = 0;
    for (int i = 0; i < list->count; ++i) {
        kx_OBJ o = list->data[i];
        // The frame itself is left alone too: it would become its own frame.
        if (!o || o == frame || kx_IsInSDAH(&ancestors, o)) continue;
        const int type = kx_GetObjectType(o);
        double p[3], b[3], L[3];
        kx_OBJ base = nullptr;
        if (type == KX_TYPE_ABSPOINT) {
            // Positions are worked out while the object still has its old type; a point that can't
            // be evaluated is skipped unchanged.
            if (!kx_EvalPoint(o, p)) continue;
            local(p, origin, L);
        } else if (type == KX_TYPE_RELPOINT) {
            base = sup(o, 0);
            if (!base || !kx_EvalPoint(o, p) || !kx_EvalPoint(base, b)) continue;
            local(p, b, L);
        } else {
            continue;
        }
        if (kx_TransmuteAbsPointToFramePoint(o) != 0) continue;
        kx_SetObjectInt(o, 0, kind);
        kx_SetObjectUnrealSup(o, 0, frame);
        // The frame is a new support and needs this link. The base needs none, as the point
        // already depended on it.
        kx_AddDependent(frame, o);
        if (base) kx_SetObjectUnrealSup(o, 1, base);
        for (int k = 0; k < 3; ++k) kx_SetObjectReal(o, k, L[k]);
        kx_InvalidateObjectAndDependencies(o);
        ++count;
    }
    kx_RedimSDAH(&ancestors, 0);
    return count;
}

} // extern "C"
