// The triangle count of a trimmed surface raised until its triangulation
// succeeds: used on trimmed surfaces read from exchange files, whose
// boundaries may need finer triangulations than the default count gives.
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/iges.h"
#include "kxkernel/object.h"
#include "kxkernel/trimmed.h"

namespace {

constexpr int kCountIndex = 6; // integer 6: the triangles wanted
constexpr int kCountLimit = 10000;
constexpr int kCountStep = 100;

// 0 when the surface triangulates, else its error (244 when none is set).
int triangulate(kx_OBJ o) {
    if (kx_GetTrimSurfTriangulation(o)) return 0;
    const int err = kx_GetObjectError(o);
    return err ? err : KX_ERR_TRIMSURF_TRIANGULATION_FAILED;
}

} // namespace

extern "C" {

int kx_GuessNbOfTriangles(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o) || kx_GetObjectType(o) != KX_TYPE_TRIMSURF) return KX_ERR_INVALID_INPUT;
    // The failed tries are not the host's business: its error callback stays
    // quiet until the count is settled.
    const kx_CallbackFn saved = kx_GetCallback(KXCB_OBJECT_ERROR);
    kx_SetCallback(KXCB_OBJECT_ERROR, nullptr);
    int32_t first = 0;
    kx_GetObjectInt(o, kCountIndex, &first);
    int result = triangulate(o);
    int32_t count = first;
    while (result == KX_ERR_TRIMSURF_TRIANGULATION_FAILED && count <= kCountLimit) {
        count += kCountStep;
        kx_SetObjectInt(o, kCountIndex, count);
        kx_InvalidateObject(o);
        result = triangulate(o);
    }
    if (result != 0 && count != first) {
        kx_SetObjectInt(o, kCountIndex, first);
        kx_InvalidateObject(o);
    }
    kx_SetCallback(KXCB_OBJECT_ERROR, saved);
    return result;
}

} // extern "C"
