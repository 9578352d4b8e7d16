// The arbitrary-axis transform of the DXF readers and writers (kernel
// internal).
#ifndef KXKERNEL_DXF_ARBAXIS_H
#define KXKERNEL_DXF_ARBAXIS_H

namespace kxi {

// 4x4 matrix by rows whose first three columns are Ax, Ay and N (N as
// given, unnormalised); the fourth row and column are the identity's.
void dxfArbAxisMatrix(const double *normal, double *m16);
// World point of the object coordinates p: Ax p0 + Ay p1 + N p2.
void dxfArbAxisToWorld(double *out, const double *p, const double *normal);

} // namespace kxi

// The names the DXF code calls.
inline void kx_DXFArbAxisMatrix(const double *normal, double *m16) { kxi::dxfArbAxisMatrix(normal, m16); }
inline void kx_DXFArbAxisToWorld(double *out, const double *p, const double *normal) {
    kxi::dxfArbAxisToWorld(out, p, normal);
}

#endif
