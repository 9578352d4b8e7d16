/* Small linear algebra in three dimensions: ranged vectors, 3-vectors, 3x3
 * matrices stored by rows (M v acts on column vectors), rotations, frames
 * and point transforms. No function allocates. */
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
KXAPI double *kx_MakeVector(unsigned lo, unsigned hi, const double *a, const double *b, double *out);
KXAPI double *kx_AddVectors(unsigned lo, unsigned hi, double s, const double *a, double t,
                            const double *b, double *out);
KXAPI void kx_ScaleVector(unsigned lo, unsigned hi, double s, double *v);
KXAPI void kx_CopyVector(unsigned lo, unsigned hi, double *dst, const double *src);
KXAPI double kx_DotProduct(unsigned lo, unsigned hi, const double *a, const double *b);
KXAPI double kx_Length(unsigned lo, unsigned hi, const double *v);
KXAPI double kx_Distance(unsigned lo, unsigned hi, const double *a, const double *b);
KXAPI double kx_SqDistPt2Pt(unsigned lo, unsigned hi, const double *a, const double *b);
KXAPI int kx_Normalize(unsigned lo, unsigned hi, double *v, double *length);

/* 3-vectors (elements 0..2). */
KXAPI int kx_ZeroVector3(double *v);
KXAPI double *kx_MakeVector3(const double *a, const double *b, double *out);
KXAPI double *kx_MakeVector2(const double *a, const double *b, double *out);
KXAPI double *kx_AddVectors3(double s, const double *a, double t, const double *b, double *out);
KXAPI double *kx_ScaleVector3(const double *v, double s, double *out);
KXAPI void kx_CopyVector3(double *dst, const double *src);
KXAPI double kx_Length3(const double *v);
KXAPI double kx_Distance3(const double *a, const double *b);
KXAPI double kx_DistPtPt2(const double *a, const double *b);
KXAPI int kx_Normalize3(double *v, double *length);
KXAPI int kx_IsNullVector(const double *v);
KXAPI double *kx_CrossProd(int dim, const double *a, const double *b, double *out);
KXAPI double kx_TripleProd(const double *a, const double *b, const double *c);
KXAPI int kx_AnyNormalDirection(int dim, const double *v, double *out);
KXAPI int kx_AnyFrameFromUVector(const double *u, double *axes);
KXAPI int kx_AngleVectorToVector2(const double *a, const double *b, double *angle);
KXAPI int kx_AngleVectorToVector3(const double *a, const double *b, double *angle);
KXAPI double *kx_Polar2Cartesian(double latitude, double longitude, double r, double *out);
KXAPI int kx_Cartesian2Polar(const double *v, double *latitude, double *longitude, double *length);
KXAPI double *kx_PrjPtOnLn(const double *p, const double *a, const double *u, double *out);
KXAPI double *kx_PrjPtNormalToPl(const double *p, const double *a, const double *n, double *out);
KXAPI double kx_DistPt2LineSqr1(const double *p, const double *a, const double *b);
KXAPI double kx_DistPt2LineSqr2(const double *p, const double *a, const double *d);
KXAPI double kx_DistPt2LineSqr3(const double *p, const double *a, const double *u);

/* 3x3 matrices by rows; results may overlap inputs. */
KXAPI double *kx_IdentityMx(double *M);
KXAPI double *kx_AddMx(const double *A, const double *B, double *C);
KXAPI double *kx_MultMx(const double *A, const double *B, double *C);
KXAPI double *kx_MultVectByMx(const double *M, const double *v, double *out);
KXAPI double *kx_MatrixByRows(const double *r0, const double *r1, const double *r2, double *M);
KXAPI double *kx_ScalingMx(double s, double *M);
KXAPI double *kx_CrossProdMx(const double *v, double *M);
KXAPI double *kx_TensorProdMx(const double *a, const double *b, double *M);
KXAPI double *kx_LnProjMx(const double *d, double *M);
KXAPI double *kx_LnMirrMx(const double *d, double *M);
KXAPI double *kx_PlProjMx(const double *d, double *M);
KXAPI double *kx_PlMirrMx(const double *d, double *M);
KXAPI double *kx_RotMx(const double *axis, double angle, double *M);
KXAPI double *kx_RotMxXYZ(char letter, double angle, double *M);
KXAPI double *kx_InvRotMx(double *M);
KXAPI int kx_InvMx3x3(const double *M, double *out);
KXAPI void kx_RotMx2AngleAxis(const double *M, double *angle, double *axis);

/* Frames: axes are a 3x3 matrix whose rows are the unit axes; a frame array
 * is 4x4 by rows with the origin in row 0 and the axes in rows 1..3
 * (columns 1..3; column 0 unused). 1-based points use elements 1..3. */
KXAPI int kx_FrameBy3Pts(const double *origin, const double *px, const double *pxy, double *axes);
KXAPI int kx_Frame3Pts(const double *origin, const double *px, const double *pxy, double *frame);
KXAPI double *kx_FrameToWorld(const double *c, const double *axes, const double *origin, double *out);
KXAPI double *kx_WorldToFrame(const double *p, const double *axes, const double *origin, double *out);
KXAPI double *kx_TransformPt(const double *p, const double *M, const double *centre, double *out);
KXAPI double *kx_XformPt(const KXTransform *t, const double *p, double *out);
KXAPI void kx_MapPointFrameToFrame(double *p, const double *A, const double *B, const double *scale);

KX_END_DECLS

#endif
