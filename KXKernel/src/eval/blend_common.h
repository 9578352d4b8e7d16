// Shared pieces of the surfaces filled between boundary curves (the Coons
// blends, SuperBlend, Blister, the translation, degenerate and rolling-ball
// surfaces): scoped arrays, error reporting while evaluating, the boundary
// slots with their directions and corners, tangency conditions along a
// boundary and blending graphs.
//
// Slots: slot 1 is the v = 0 edge and slot 3 the v = 1 edge (tabulated over
// the u list); slot 2 is u = 1 and slot 4 u = 0 (over the v list). Corner
// K1 joins slots 4 and 1 (u = v = 0), K2 slots 1 and 2, K3 slots 2 and 3,
// K4 slots 3 and 4. Edge curve Ck runs in the surface's parameter
// direction: C1 K1 to K2, C2 K2 to K3, C3 K4 to K3, C4 K1 to K4.
#ifndef KXKERNEL_BLEND_COMMON_H
#define KXKERNEL_BLEND_COMMON_H

#include "core/class_records.h"
#include "kxkernel/array.h"

namespace kxi {

// Fills the evaluator entries of the blend, SuperBlend, Blister,
// translation, degenerate and rolling-ball surfaces.
void installBlendSurfaceEvaluators();
// Fills the evaluator entry of BlockSolid (solid_points.cpp).
void installSolidPointEvaluators();

namespace blend {

// A kernel array of doubles released with its scope.
struct Buf {
    s_Array a;
    Buf() { kx_InitializeArray(&a, 1); }
    ~Buf() { kx_Redim(&a, 0); }
    Buf(const Buf &) = delete;
    Buf &operator=(const Buf &) = delete;
    s_Array *operator&() { return &a; }
    const s_Array *operator&() const { return &a; }
};

bool beingEvaluated(kx_OBJ o);
// Sets code on o while it is being evaluated; returns code.
int failWith(kx_OBJ o, int code);
// The support error of sup on o (192 or 347, sup named in o's details),
// recorded while o is being evaluated; returns the code.
int supportFailure(kx_OBJ o, kx_OBJ sup);
// Real n of o as a length: 0, 324 for a real object of other units, or
// the reading error.
int lengthReal(kx_OBJ o, int n, double *value);
int intParam(kx_OBJ o, int n);
kx_OBJ unrealSupport(kx_OBJ o, int n);
double sizeOfModel(kx_OBJ o);

// A copy of a parameter list with two entries, 0 and then 1, after its
// last index: the edges evaluated with the grid.
void extendedList(const s_Array *in, s_Array *out);

// The four boundary curves with their chosen directions and the corners.
struct Boundary {
    kx_OBJ curve[4] = {nullptr, nullptr, nullptr, nullptr};
    int reversed[4] = {0, 0, 0, 0}; // 1 when the chain runs the curve backwards
    double K[4][3] = {};            // corners K1..K4
};

// Evaluates the curve ends, chooses directions, stores them in the
// surface's master-curve reversal list (when storeReversals) and forms the
// corners: 0 or the support error of a failing curve (recorded on o).
int chooseDirections(kx_OBJ o, Boundary *b, bool storeReversals);
// Whether slot k (1..4) is evaluated at 1 - s.
inline bool slotFlipped(const Boundary &b, int k) {
    return k <= 2 ? b.reversed[k - 1] != 0 : b.reversed[k - 1] == 0;
}
// Edge curve Ck over the list with derivatives 0..nd into
// out [lo..hi][0..nd][1..3] (sized here): 0 or the support error.
int tabulateSlot(kx_OBJ o, const Boundary &b, int k, const s_Array *list, int nd, s_Array *out);
// Graph values and derivatives 0..nd over the list into out [lo..hi][0..nd]
// (sized here); the default object is the identity: 0 or the support error.
int graphTable(kx_OBJ o, kx_OBJ graph, const s_Array *list, int nd, s_Array *out);

// The condition a flagged boundary imposes.
enum class SideKind { None, Surface, Plane, Collapsed };
struct Side {
    SideKind kind = SideKind::None;
    double planeNormal[3] = {0, 0, 0};
};
// Classifies the support of a flagged boundary: 0, 250 or 109 (not
// recorded), or a support error (recorded).
int classifySide(kx_OBJ o, kx_OBJ sup, Side *side);

// Unit normals of the host surface of a side of the surface kind (a snake,
// magnet or ring evaluated as a snake at the list's parameters, flipped
// like the slot), N [lo..hi][1..3]: 0, a support error (recorded), or 251
// (not recorded).
int sideSurfaceNormals(kx_OBJ o, kx_OBJ sup, const s_Array *list, bool flipped, s_Array *N);

double dot(const double *a, const double *b);
void cross(const double *a, const double *b, double *c);
// Scales a to unit length; false when it has no length.
bool unit(double *a);

// Point (d = 0) or first derivative (d = 1) of row i of a [i][d][1..3] table.
void tableRow(const s_Array *t, int i, int d, double *out);

// The normal a tangent side prescribes at row s of its boundary: the support
// surface's (normals [s][1..3]), the plane normal crossed with the
// boundary's tangent (slot table [s][d][1..3]), or the fan direction of a
// collapsed side. False when the plane side's normal has no direction.
bool sideNormalAt(const Side &side, const s_Array *normals, const s_Array *slot, int s, const double fan[3],
                  double N[3]);

} // namespace blend
} // namespace kxi

#endif
