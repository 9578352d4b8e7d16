// Layer tools: moving every object of one layer to another, the first empty
// or enabled layer, and the number of objects on each layer.
#include <cstring>

#include "kxkernel/kxkernel_core.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/shaping.h"

namespace {

constexpr unsigned kLayers = 256;

void census(kx_MODEL model, int counts[256]) {
    std::memset(counts, 0, sizeof(int) * kLayers);
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        const unsigned layer = static_cast<unsigned>(kx_GetObjectLayer(o));
        if (layer < kLayers) ++counts[layer];
    }
}

} // namespace

KX_EXTERN_C KXAPI int kx_MoveLayer(kx_MODEL model, unsigned from, unsigned to, int moveName, int moveState,
                                   int *moved) {
    if (moved) *moved = 0;
    if (!model || from >= kLayers || to >= kLayers || from == to) return 0;
    int count = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (static_cast<unsigned>(kx_GetObjectLayer(o)) == from && kx_SetObjectLayer(o, int(to)) == 0)
            ++count; // an object kept for its record's text stays where its text puts it
    if (moveName) {
        // The source's name is removed first so that it passes the check
        // that one name belongs to one layer.
        char name[kx_LAYERNAME_SIZE] = {0};
        kx_GetLayerName(model, int(from), name);
        kx_SetLayerName(model, int(from), "");
        kx_SetLayerName(model, int(to), name);
    }
    if (moveState) {
        kx_SetLayerState(model, int(to), kx_GetLayerState(model, int(from)));
        kx_SetLayerState(model, int(from), 1);
    }
    if (moved) *moved = count;
    return 1;
}

KX_EXTERN_C KXAPI int kx_FirstEmptyLayer(kx_MODEL model, unsigned start) {
    if (!model || start >= kLayers) return -1;
    int counts[256];
    census(model, counts);
    for (unsigned l = start; l < kLayers; ++l)
        if (counts[l] == 0) return int(l);
    return -1;
}

KX_EXTERN_C KXAPI int kx_FirstEnabledLayer(kx_MODEL model, unsigned start) {
    if (!model) return -1;
    for (unsigned l = start; l < kLayers; ++l)
        if (kx_GetLayerState(model, int(l))) return int(l);
    return -1;
}

KX_EXTERN_C KXAPI int kx_LayerCensus(kx_MODEL model, int counts[256]) {
    if (!counts) return 0;
    if (!model) {
        std::memset(counts, 0, sizeof(int) * kLayers);
        return 0;
    }
    census(model, counts);
    int used = 0;
    for (unsigned l = 0; l < kLayers; ++l)
        used += counts[l] > 0;
    return used;
}
