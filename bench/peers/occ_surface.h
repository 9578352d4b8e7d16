// The exact form of a kernel surface as an OpenCASCADE B-spline surface, for
// the rows that set the kernel beside OpenCASCADE on the same surface.
#pragma once

#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>

#include <vector>

#include "kxkernel/kxkernel.h"

namespace peers {

// Distinct knots and their multiplicities of a knot array.
inline void knotsOf(const s_Array &a, std::vector<double> &kv, std::vector<int> &km) {
    for (int i = a.lower[0]; i <= a.upper[0]; ++i) {
        const double t = kx::A1(&a, i);
        if (!kv.empty() && kv.back() == t)
            ++km.back();
        else {
            kv.push_back(t);
            km.push_back(1);
        }
    }
}

// The surface's exact NURB form (its table made valid first) as an
// OpenCASCADE surface, with the form's parameter ranges {u0, u1, v0, v1};
// null when the surface has no exact form.
inline Handle(Geom_BSplineSurface) exactOccSurface(kx_OBJ surface, double range[4]) {
    NURBSurface form;
    kx_InitializeNURBSurface(&form);
    if (!surface || !kx_ForceValidTable(surface) || !kx_IsSurfNURBExact(surface, -1.0, &form)) return nullptr;
    TColgp_Array2OfPnt P(1, form.nvu, 1, form.nvv);
    for (int i = 1; i <= form.nvu; ++i)
        for (int j = 1; j <= form.nvv; ++j)
            P(i, j) = gp_Pnt(kx::A3(&form.ctrlNet, i, j, 1), kx::A3(&form.ctrlNet, i, j, 2),
                             kx::A3(&form.ctrlNet, i, j, 3));
    std::vector<double> uk, vk;
    std::vector<int> um, vm;
    knotsOf(form.uKnots, uk, um);
    knotsOf(form.vKnots, vk, vm);
    TColStd_Array1OfReal UK(1, int(uk.size())), VK(1, int(vk.size()));
    TColStd_Array1OfInteger UM(1, int(um.size())), VM(1, int(vm.size()));
    for (size_t q = 0; q < uk.size(); ++q) {
        UK(int(q) + 1) = uk[q];
        UM(int(q) + 1) = um[q];
    }
    for (size_t q = 0; q < vk.size(); ++q) {
        VK(int(q) + 1) = vk[q];
        VM(int(q) + 1) = vm[q];
    }
    Handle(Geom_BSplineSurface) occ = new Geom_BSplineSurface(P, UK, VK, UM, VM, form.uOrder - 1, form.vOrder - 1);
    range[0] = uk.front();
    range[1] = uk.back();
    range[2] = vk.front();
    range[3] = vk.back();
    kx_DeallocateNURBSurface(&form);
    return occ;
}

} // namespace peers
