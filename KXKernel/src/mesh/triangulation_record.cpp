// The triangulation record handed out for surfaces: four lists created
// zeroed, copied into fresh blocks and freed together.
#include <cstdlib>

#include "kxkernel/mesh.h"

extern "C" {

void kx_InitTrimSurfTriangulation(TrimSurfTriangulation *t) {
    if (!t) return;
    t->vertices = SDAF{0, nullptr};
    t->triangles = SDAI{0, nullptr};
    t->boundary = SDAI{0, nullptr};
    t->corners = SDAI{0, nullptr};
}

TrimSurfTriangulation *kx_NewTrimSurfTriangulation(void) {
    auto *t = static_cast<TrimSurfTriangulation *>(std::calloc(1, sizeof(TrimSurfTriangulation)));
    return t;
}

int kx_CopyTrimSurfTriangulation(TrimSurfTriangulation *dst, const TrimSurfTriangulation *src) {
    if (!dst || !src) return 0;
    // Fresh blocks: the destination's own lists are replaced, never shared.
    TrimSurfTriangulation t;
    kx_InitTrimSurfTriangulation(&t);
    // The list copy returns the bytes copied: 0 means an empty source or no memory.
    auto copied = [](int bytes, int count) { return count <= 0 || bytes > 0; };
    const bool ok = copied(kx_CopySDAF(&t.vertices, &src->vertices), src->vertices.count) &&
                    copied(kx_CopySDAI(&t.triangles, &src->triangles), src->triangles.count) &&
                    copied(kx_CopySDAI(&t.boundary, &src->boundary), src->boundary.count) &&
                    copied(kx_CopySDAI(&t.corners, &src->corners), src->corners.count);
    kx_RedimSDAF(&dst->vertices, 0);
    kx_RedimSDAI(&dst->triangles, 0);
    kx_RedimSDAI(&dst->boundary, 0);
    kx_RedimSDAI(&dst->corners, 0);
    *dst = t;
    return ok ? 1 : 0;
}

void kx_FreeTrimSurfTriangulation(TrimSurfTriangulation **pt) {
    if (!pt || !*pt) return;
    TrimSurfTriangulation *t = *pt;
    kx_RedimSDAF(&t->vertices, 0);
    kx_RedimSDAI(&t->triangles, 0);
    kx_RedimSDAI(&t->boundary, 0);
    kx_RedimSDAI(&t->corners, 0);
    std::free(t);
    *pt = nullptr;
}

} // extern "C"
