// The drag dimensions of the draggable entity types: which leading reals and
// integers a drag rewrites and how many location values describe the drag.
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"

extern "C" void kx_GetDragDimensions(int type, int *reals, int *integers, int *sumOfDims) {
    // The reals and the sum start from the caller's values, so a subclass without a case below
    // leaves them as they were; the integers start at 0 and are then reported as 0.
    int r = reals ? *reals : 0, sum = sumOfDims ? *sumOfDims : 0, ints = 0;
    if (!kx_IsDraggableType(type)) kx_Assert("kx_IsDraggableType( EntType )", "kxdrag", __LINE__);
    switch (kx_GetTypeSubClass(type)) {
    case 'p':
        switch (type) {
        case KX_TYPE_ABSPOINT:
        case KX_TYPE_RELPOINT:
        case KX_TYPE_POLARRELPT:
        case KX_TYPE_FRAMEABSPT:
        case KX_TYPE_FRAMERELPT:
        case KX_TYPE_FRAMEPOINT:
        case KX_TYPE_POLARPOINT:
            r = 3;
            break;
        case KX_TYPE_ROTATPOINT:
        case KX_TYPE_OFFSETPT:
        case KX_TYPE_TANPOINT:
            r = 1;
            break;
        default:
            kx_Assert("FALSE", "kxdrag", __LINE__);
            break;
        }
        // The sum belongs to the subclass, not to the number of reals: a KX_TYPE_ROTATPOINT
        // rewrites 1 real and still reports 3, the same as a KX_TYPE_ABSPOINT with its 3 reals.
        sum = 3;
        break;
    case 'e':
        r = 1;
        sum = 4;
        break;
    case 'r':
        r = 1;
        sum = 6;
        break;
    case 'm':
        switch (type) {
        case KX_TYPE_ABSMAGNET:
        case KX_TYPE_RELMAGNET:
        case KX_TYPE_XYZMAGNET:
            r = 2;
            break;
        case KX_TYPE_TANMAGNET:
            r = 1;
            break;
        default:
            kx_Assert("FALSE", "kxdrag", __LINE__);
            break;
        }
        sum = 5;
        break;
    case 'G':
        r = 2;
        ints = 1;
        sum = 5;
        break;
    case 'W':
        r = 1;
        // Within this subclass only KX_TYPE_TMABSRING has an integer rewritten by the drag; the
        // others report 0.
        ints = type == KX_TYPE_TMABSRING ? 1 : 0;
        sum = 6;
        break;
    default:
        break;
    }
    // Each output is optional, and a null pointer is simply passed over.
    if (reals) *reals = r;
    if (integers) *integers = ints;
    if (sumOfDims) *sumOfDims = sum;
}
