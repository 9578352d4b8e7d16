// Services of the evaluation core that the object model calls: the value of
// a Real object and the model's R-tree of object boxes.
#include "kx_internal.h"

namespace kxi {


} // namespace kxi
