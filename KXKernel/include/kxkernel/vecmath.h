/* Small linear algebra in three dimensions: ranged vectors, 3-vectors, 3x3
 * matrices stored by rows (M v acts on column vectors), rotations, frames
 * and point transforms. No function allocates.
 *
 * Return conventions: vector and matrix results are written to "out"
 * parameters; functions that can fail (zero vectors, singular matrices)
 * state on their line what they return then; the others return the value
 * or nothing. */
#ifndef KXKERNEL_VECMATH_H
#define KXKERNEL_VECMATH_H

#include "kxbase.h"

KX_BEGIN_DECLS

/* Result of kx_FrameBy3Pts and kx_Frame3Pts on success. */
enum { kx_FrameBy3Pts_Success = 0 };

/* Transform kinds of the transform record. */
enum { kx_XFORM_SCALING = 1, kx_XFORM_TRANSLATION = 2, kx_XFORM_ROTATION = 3 };

/* Transform record read by kx_XformPt: the kind, an identity flag (nonzero
 * leaves points unchanged) and the fields of the kind. */
typedef struct KXTransform {
    int32_t kind;
    int32_t identity;
    union {
        struct {
            double offset[3];
        } translation;
        struct {
            int32_t uniform;
            double factor[3];
            double mean;
        } scaling;
        struct {
            double centre[3];
            double M[9];
        } rotation;
    } u;
} KXTransform;

/* Ranged vectors: elements lo..hi of the arrays; nothing happens (sums are
 * 0) when hi < lo. */
KXAPI int kx_ZeroVector(unsigned lo, unsigned hi, double *v);
/* (a, b, out): out = b - a; returns out */
KXAPI double *kx_MakeVector(unsigned lo, unsigned hi, const double *a, const double *b, double *out);
/* (s, a, t, b, out): out = s a + t b; returns out */
KXAPI double *kx_AddVectors(unsigned lo, unsigned hi, double s, const double *a, double t,
                            const double *b, double *out);
/* (s, v): v = s v in place */
KXAPI void kx_ScaleVector(unsigned lo, unsigned hi, double s, double *v);
/* (dst, src): copies src into dst (destination first) */
KXAPI void kx_CopyVector(unsigned lo, unsigned hi, double *dst, const double *src);
/* (a, b): sum of a_i b_i (0 when hi < lo) */
KXAPI double kx_DotProduct(unsigned lo, unsigned hi, const double *a, const double *b);
/* (v): square root of v.v when v.v > 0, else 0 */
KXAPI double kx_Length(unsigned lo, unsigned hi, const double *v);
/* (a, b): Euclidean distance (0 when hi < lo) */
KXAPI double kx_Distance(unsigned lo, unsigned hi, const double *a, const double *b);
/* (a, b): squared distance */
KXAPI double kx_SqDistPt2Pt(unsigned lo, unsigned hi, const double *a, const double *b);
/* (v, length out (may be null)): scales v to unit length and gives the old length; returns 0, or 1 for a
 * zero vector (v set to zeros, length 0) */
KXAPI int kx_Normalize(unsigned lo, unsigned hi, double *v, double *length);

/* 3-vectors (elements 0..2). */
/* (v): sets v to zero; returns 0 */
KXAPI int kx_ZeroVector3(double *v);
/* (a, b, out): out = b - a; returns out */
KXAPI double *kx_MakeVector3(const double *a, const double *b, double *out);
/* (a, b, out): the same on two elements */
KXAPI double *kx_MakeVector2(const double *a, const double *b, double *out);
/* (s, a, t, b, out): out = s a + t b; returns out */
KXAPI double *kx_AddVectors3(double s, const double *a, double t, const double *b, double *out);
/* (v, s, out): out = s v; returns out */
KXAPI double *kx_ScaleVector3(const double *v, double s, double *out);
/* (dst, src): copies src into dst (destination first) */
KXAPI void kx_CopyVector3(double *dst, const double *src);
/* (v): length */
KXAPI double kx_Length3(const double *v);
/* (a, b): distance */
KXAPI double kx_Distance3(const double *a, const double *b);
/* (a, b): squared distance */
KXAPI double kx_DistPtPt2(const double *a, const double *b);
/* (v, length out (may be null)): as kx_Normalize on three elements; the zero test is on the squared length
 * being exactly 0 */
KXAPI int kx_Normalize3(double *v, double *length);
/* (v): 1 when all three components are exactly 0, else 0 */
KXAPI int kx_IsNullVector(const double *v);
/* (dim, a, b, out): dim 3: out = a x b; any other dim: a and b are planar, out = (0, 0, a_x b_y - a_y b_x);
 * out must not overlap a or b; returns out */
KXAPI double *kx_CrossProd(int dim, const double *a, const double *b, double *out);
/* (a, b, c): (a x b) . c */
KXAPI double kx_TripleProd(const double *a, const double *b, const double *c);
/* (dim (2 or 3), v, out): a unit vector perpendicular to v; returns 1, or 0 for a zero vector or another dim */
KXAPI int kx_AnyNormalDirection(int dim, const double *v, double *out);
/* (u, axes out): orthonormal axes with u as the x axis; returns 1, or 0 when u is zero */
KXAPI int kx_AnyFrameFromUVector(const double *u, double *axes);
/* (a, b (2-D), angle out): signed angle from a to b in -pi..pi; returns 0, or 1 with angle 0 when either
 * vector is exactly zero */
KXAPI int kx_AngleVectorToVector2(const double *a, const double *b, double *angle);
/* (a, b, angle out): unsigned angle between a and b in 0..pi; returns 0, or 1 with angle 0 when either
 * vector is zero */
KXAPI int kx_AngleVectorToVector3(const double *a, const double *b, double *angle);
/* (latitude, longitude (degrees), r, out): see Algorithms; returns out */
KXAPI double *kx_Polar2Cartesian(double latitude, double longitude, double r, double *out);
/* (v, latitude out, longitude out, length out): inverse of the above; returns 1, or 0 for a zero vector */
KXAPI int kx_Cartesian2Polar(const double *v, double *latitude, double *longitude, double *length);
/* (p, a, u (unit), out): foot of the perpendicular from p on the line a + t u */
KXAPI double *kx_PrjPtOnLn(const double *p, const double *a, const double *u, double *out);
/* (p, a, n (unit), out): projection of p on the plane through a with normal n */
KXAPI double *kx_PrjPtNormalToPl(const double *p, const double *a, const double *n, double *out);
/* (p, a, b): squared distance from p to the line through a and b; when a and b coincide, the squared
 * distance to a */
KXAPI double kx_DistPt2LineSqr1(const double *p, const double *a, const double *b);
/* (p, a, d): squared distance to the line a + t d, d of any length; a zero d gives the squared distance to a */
KXAPI double kx_DistPt2LineSqr2(const double *p, const double *a, const double *d);
/* (p, a, u (unit)): squared distance to the line a + t u */
KXAPI double kx_DistPt2LineSqr3(const double *p, const double *a, const double *u);

/* 3x3 matrices by rows; results may overlap inputs. */
/* (M): identity; returns M */
KXAPI double *kx_IdentityMx(double *M);
/* (A, B, C): C = A + B */
KXAPI double *kx_AddMx(const double *A, const double *B, double *C);
/* (A, B, C): C = A B (through a temporary) */
KXAPI double *kx_MultMx(const double *A, const double *B, double *C);
/* (M, v, out): out = M v (through a temporary) */
KXAPI double *kx_MultVectByMx(const double *M, const double *v, double *out);
/* (r0, r1, r2, M): M with the three vectors as rows */
KXAPI double *kx_MatrixByRows(const double *r0, const double *r1, const double *r2, double *M);
/* (s, M): M = s I */
KXAPI double *kx_ScalingMx(double s, double *M);
/* (v, M): the skew matrix with M w = v x w: rows (0, -v_z, v_y), (v_z, 0, -v_x), (-v_y, v_x, 0) */
KXAPI double *kx_CrossProdMx(const double *v, double *M);
/* (a, b, M): M_ij = a_i b_j */
KXAPI double *kx_TensorProdMx(const double *a, const double *b, double *M);
/* (d, M): projection onto the direction d: n n^T with n = d normalised; all zeros for a zero d */
KXAPI double *kx_LnProjMx(const double *d, double *M);
/* (d, M): reflection through the line: 2 n n^T - I (for a zero d: -I) */
KXAPI double *kx_LnMirrMx(const double *d, double *M);
/* (d, M): projection onto the plane normal to d: I - n n^T */
KXAPI double *kx_PlProjMx(const double *d, double *M);
/* (d, M): reflection in that plane: I - 2 n n^T */
KXAPI double *kx_PlMirrMx(const double *d, double *M);
/* (axis, angle, M): rotation about the axis; returns M, or null for a zero axis (M untouched) */
KXAPI double *kx_RotMx(const double *axis, double angle, double *M);
/* (letter, angle, M): rotation in a coordinate plane, see Algorithms; returns M */
KXAPI double *kx_RotMxXYZ(char letter, double angle, double *M);
/* (M): transposes M in place (the inverse of a rotation) */
KXAPI double *kx_InvRotMx(double *M);
/* (M, out): inverse; returns 1, or 0 when the determinant is exactly 0 */
KXAPI int kx_InvMx3x3(const double *M, double *out);
/* (M, angle out, axis out): angle and unit axis of a rotation matrix */
KXAPI void kx_RotMx2AngleAxis(const double *M, double *angle, double *axis);

/* Frames: axes are a 3x3 matrix whose rows are the unit axes; a frame array
 * is 4x4 by rows with the origin in row 0 and the axes in rows 1..3
 * (columns 1..3; column 0 unused). 1-based points use elements 1..3. */
KXAPI int kx_FrameBy3Pts(const double *origin, const double *px, const double *pxy, double *axes);
/* (origin, px, pxy (1-based points), frame array out): kx_FrameBy3Pts on the 1-based points; the origin goes
 * to row 0 and the axes to rows 1 to 3 of the frame array; returns the same code */
KXAPI int kx_Frame3Pts(const double *origin, const double *px, const double *pxy, double *frame);
/* (c, axes, origin (null means zero), out): out = origin + c0 x-axis + c1 y-axis + c2 z-axis */
KXAPI double *kx_FrameToWorld(const double *c, const double *axes, const double *origin, double *out);
/* (p, axes, origin (null means zero), out): out_i = axis_i . (p - origin) */
KXAPI double *kx_WorldToFrame(const double *p, const double *axes, const double *origin, double *out);
/* (p, M, centre (null means zero), out): out = centre + M (p - centre) */
KXAPI double *kx_TransformPt(const double *p, const double *M, const double *centre, double *out);
/* (transform record (may be null), p, out): applies the record: null record or identity flag: out = p; kind
 * 1: out_i = p_i times factor i; kind 2: out = p + offset; kind 3: out = centre + M (p - centre); any other
 * kind leaves out unchanged; returns out */
KXAPI double *kx_XformPt(const KXTransform *t, const double *p, double *out);
/* (p (1-based), frame array A, frame array B, scale (1-based)): replaces p by its image: the coordinates of
 * p in frame A, each multiplied by the scale factor of its axis, taken as coordinates in frame B */
KXAPI void kx_MapPointFrameToFrame(double *p, const double *A, const double *B, const double *scale);

KX_END_DECLS

#endif
