// The symmetry images of the model that the drawing routines repeat every
// vertex for: mirror images across the coordinate planes first, then the
// rotational copies about an axis.
#pragma once

#include <cmath>
#include <cstdint>

namespace kxgl {

struct Images {
    int mx = 0, my = 0, mz = 0, axis = 3, copies = 0;
    // sym: the model's symmetry record (six integers); on: the symmetry
    // switch. Without either there is one image, the object itself.
    Images(const int32_t *sym, int on) {
        if (on && sym) {
            mx = sym[1] ? 1 : 0;
            my = sym[2] ? 1 : 0;
            mz = sym[3] ? 1 : 0;
            axis = sym[4];
            copies = sym[5] > 0 ? sym[5] : 0;
        }
    }
    int Count() const { return (mx + 1) * (my + 1) * (mz + 1) * (copies + 1); }
    // Calls f(transform) once per image; transform(p, q) maps a point.
    template <class F> void forEach(F f) const {
        const int a = ((axis % 3) + 3) % 3, b = (a + 1) % 3;
        for (int sx = 0; sx <= mx; ++sx)
            for (int sy = 0; sy <= my; ++sy)
                for (int sz = 0; sz <= mz; ++sz)
                    for (int m = 0; m <= copies; ++m) {
                        const double ang = m * 2.0 * M_PI / (copies + 1);
                        const double c = std::cos(ang), s = std::sin(ang);
                        auto tf = [=](const double *p, double *q) {
                            q[0] = sx ? -p[0] : p[0];
                            q[1] = sy ? -p[1] : p[1];
                            q[2] = sz ? -p[2] : p[2];
                            if (m > 0) {
                                const double pa = q[a], pb = q[b];
                                q[a] = pa * c + pb * s;
                                q[b] = pb * c - pa * s;
                            }
                        };
                        f(tf);
                    }
    }
};

} // namespace kxgl
