// Services of the evaluation core that the object model calls: the value of
// a Real object and the model's R-tree of object boxes.
#include "kx_internal.h"

namespace kxi {

// Real objects evaluate through the formula engine; until an object's class
// can evaluate, its value cannot be had (the evaluation error).
int evalReal(kx_OBJ o, double *value, int32_t *dims) {
    (void)o;
    (void)value;
    (void)dims;
    return 192;
}

RTree *rtreeCreate() { return nullptr; }
void rtreeDestroy(RTree *) {}
bool rtreeOverallBox(RTree *, BBox *) { return false; }
void rtreeRemoveObject(kx_OBJ o) {
    if (o) o->flags &= ~uint32_t(KXOF_IN_RTREE);
}

} // namespace kxi
