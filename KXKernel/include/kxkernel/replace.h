/* Whole-object operations over the support graph: copying an object under a
 * new name, replacing an object by another in its dependents, changing an
 * object's type in place, checked replacement, the topological sort of a
 * handle list and the non-point ancestors of an object. */
#ifndef KXKERNEL_REPLACE_H
#define KXKERNEL_REPLACE_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* Flags of kx_ReplaceObject. */
enum {
    KX_REPLACE_TAKE_NAME = 1,   /* the new object takes the old one's name after it is destroyed */
    KX_REPLACE_SWAP_PLACE = 2,  /* the two objects exchange ids and places in the model's order */
    KX_REPLACE_NO_CALLBACK = 4  /* no host callback 6 */
};

/* (object, new name): a copy in the same model (integers, supports and reals, strings, list sizes, remark,
 * locked mark, unit weight, layer, visibility, colour, error, attributes), unevaluated; null when it cannot
 * be constructed */
KXAPI kx_OBJ kx_CopyObject(kx_OBJ obj, const char *name);
/* (old, new, flags): every dependent of the old object uses the new one instead and is invalidated with its
 * dependents; the old object's attributes are copied; the old object is destroyed. 1, or 0 when the name is
 * not passed on (flag 1 and the rename refused) */
KXAPI int kx_ReplaceObject(kx_OBJ oldObj, kx_OBJ newObj, int flags);
/* (object, type number): 0, or 9 when the number names no type. The record stays; only the type and the
 * model's counts change */
KXAPI int kx_SetObjectType(kx_OBJ obj, int type);

/* (replacee, replacer, can-delete out): 1 when every slot of the replacee's dependents accepts the replacer;
 * can-delete 1 when the replacee would have no dependents left, and 0 whenever the answer is 0 */
KXAPI int kx_CanReplace(kx_OBJ replacee, kx_OBJ replacer, int *canDelete);
/* (replacee, replacer, can-delete out): the replacement checked by kx_CanReplace; dependents that are the
 * replacer or its ancestors keep the replacee. 1 when a dependent changed, else 0. Nothing is evaluated and
 * the replacee is not deleted. Every object still follows its supports in the model's order: a replacer
 * that stood after a new dependent moves, with those of its ancestors that stood after it too, to just
 * before the first new dependent */
KXAPI int kx_ReplaceObject2(kx_OBJ replacee, kx_OBJ replacer, int *canDelete);
/* (list): reorders the list so that each object comes after those of its direct supports that are in the
 * list (depth-first post-order from the list's own order). 1, or 0 with the list unchanged when its supports
 * form a cycle */
KXAPI int kx_TopologicalSort(SDAH *list);
/* (object, list out): every ancestor (system objects excluded) that is not of the point class; the count */
KXAPI int kx_GetNonPtAncestors(kx_OBJ obj, SDAH *ancestors);

KX_END_DECLS

#endif
