/* Transforms of objects and models: scaling, translation and rotation records
 * and their application to one object, a list of objects, a whole model, and
 * the placing of objects given in a frame's coordinates.
 *
 * A transform rewrites the literal defining numbers of an object in place by
 * the rule of its entity type (coordinates, offsets, distances, tolerances,
 * the length-valued Variables); a number supplied by a Real support is never
 * written. Nothing here invalidates an object: after a result of 1 the caller
 * marks the model's objects for re-evaluation (kx_InvalidateAllObjects); a
 * result of 0 means nothing changed. */
#ifndef KXKERNEL_TRANSFORMS_H
#define KXKERNEL_TRANSFORMS_H

#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

/* Kinds of s_XForm. */
enum { KX_XFORM_SCALING = 1, KX_XFORM_TRANSLATION = 2, KX_XFORM_ROTATION = 3 };

/* The transform record, filled by the three constructors. */
typedef struct s_XForm {
    int32_t kind;     /* KX_XFORM_SCALING, KX_XFORM_TRANSLATION or KX_XFORM_ROTATION */
    int32_t identity; /* 1 when the transform changes nothing: appliers then do nothing */
    union {
        struct {
            int32_t uniform;   /* 1 when the three factors are exactly equal */
            double factor[3];  /* fx, fy, fz */
            double sizeScale;  /* the common factor when uniform, else cbrt(|fx fy fz|) */
        } scaling;
        struct {
            double offset[3];
        } translation;
        struct {
            double centre[3];
            double M[9]; /* by rows, as made by kx_RotMx */
        } rotation;
    } u;
} s_XForm;

/* (offset[3], xform out): a translation; returns the identity flag (1 when all three are exactly 0) */
KXAPI int kx_TranslationXForm(const double *offset, s_XForm *xform);
/* (factors[3], xform out): a scaling; returns 1 when the size scale is non-zero, else 0 */
KXAPI int kx_ScalingXForm(const double *factors, s_XForm *xform);
/* (centre[3], axis[3], angle (radians), xform out): a rotation about the axis through the centre; identity
 * for a whole number of turns; returns 1, or 0 for a zero axis */
KXAPI int kx_RotationXForm(const double *centre, const double *axis, double angle, s_XForm *xform);
/* (xform, object): applies the transform by the object's entity type; 1 when the type's rule was applied
 * and its numbers rewritten, else 0. The identity flag is not tested. */
KXAPI int kx_TransformObject(const s_XForm *xform, kx_OBJ object);
/* (xform, list): 0 at once for an identity; otherwise applies kx_TransformObject to each object of a copy
 * of the list in order; 1 when any object changed */
KXAPI int kx_TransformObjects(const s_XForm *xform, const SDAH *list);
/* (xform, model): scales the model's distance tolerance (scaling only), transforms every object in model
 * order and, when objects changed, maps the model's stored box; 1 when any object changed */
KXAPI int kx_TransformModel(const s_XForm *xform, kx_MODEL model);
/* (list, factors[3], frame): places objects given in the frame's coordinates into the world: rotation by
 * the transpose of the frame's axes, scaling by the factors, translation to the frame's origin; 1 when any
 * pass changed an object, 0 otherwise (also when the frame cannot be evaluated) */
KXAPI int kx_FrameXformObjects(const SDAH *list, const double *factors, kx_OBJ frame);

KX_END_DECLS

#endif
