// The node of a surface's evaluated table nearest to a point, as a start
// for searches and for the automation query of the same name.
#include <kxkernel/surfaces.h>

extern "C" {

int kx_ClosestPtInSurfTable(const double point[3], kx_OBJ surface, double uv[2], double xyz[3]) {
    if (!point || !surface) return 0;
    double at[2] = {0, 0};
    if (!kx_SurfClearStart(surface, point, at)) return 0;
    if (uv) {
        uv[0] = at[0];
        uv[1] = at[1];
    }
    if (xyz && !kx_SurfacePt(surface, at, xyz)) return 0;
    return 1;
}

} // extern "C"
