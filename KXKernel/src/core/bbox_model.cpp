// Boxes of a model and of a list of objects.
#include "kxkernel/bbox.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"

extern "C" {

// Only objects that report a box of their own enlarge the result. The return value is the united
// box's valid flag, read after the symmetry step.
int kx_CalculateModelBBox(kx_MODEL model, int applySymmetry, BBox *box) {
    kx_InitBBox(box);
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        kx_ForceValidTable(o);
        const int cls = kx_GetObjectClass(o);
        if (cls == KX_CLASS_PLANE || cls == KX_CLASS_FRAME) continue; // planes and frames have no extent
        BBox ob;
        if (kx_GetObjectBBox(o, &ob)) kx_UniteBBoxes(box, &ob, box);
    }
    // Symmetry is applied once to the united box, so it has to follow the loop.
    if (applySymmetry) kx_ApplySymmetryToBBox(model, box);
    return box->valid;
}

// Slots 0 to 2 of extremes name the objects reaching lowest on each axis, slots 3 to 5 those
// reaching highest. The strict comparisons keep the earlier object on a tie.
int kx_BBoxOfObjects(const SDAH *objects, BBox *box, kx_OBJ *extremes) {
    BBox run;
    kx_InitBBox(&run);
    kx_OBJ ext[6] = {};
    int count = 0;
    for (int i = 0; objects && i < objects->count; ++i) {
        kx_OBJ o = objects->data[i];
        if (!o || !kx_ForceValidTable(o)) continue;
        BBox ob;
        if (!kx_GetObjectBBox(o, &ob)) continue;
        for (int k = 0; k < 3; ++k) {
            if (count == 0 || ob.min[k] < run.min[k]) ext[k] = o;
            if (count == 0 || ob.max[k] > run.max[k]) ext[3 + k] = o;
        }
        // run must change only after the comparisons above, which need the box of the earlier
        // objects.
        if (count == 0) run = ob;
        else kx_UniteBBoxes(&run, &ob, &run);
        ++count;
    }
    if (box) *box = run;
    if (extremes)
        for (int k = 0; k < 6; ++k) extremes[k] = ext[k];
    return count;
}

} // extern "C"
