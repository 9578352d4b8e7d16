/* Object naming and point transmutation: free numbered names for new
 * objects, repair of names the name rule forbids, objects listed by
 * sub-class letter, point-like objects turned between their absolute and
 * relative types in place, and the entity types the companion add-in
 * cannot take. */
#ifndef KXKERNEL_OBJECT_NAMING_H
#define KXKERNEL_OBJECT_NAMING_H

#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

/* (model, previous name or null, name base, sub-class letter, output of at
 * least 17 characters): a free name from the base and the previous name,
 * counting up from the previous name's trailing number (from 0 when it has
 * none), then the base, the letter and a number, then the letter and a
 * number; the length of the name written, 0 (and an empty name) when none
 * was found. */
KXAPI int kx_MakeNumberedName(kx_MODEL model, const char *previous, const char *base, char letter, char *out);
/* (model, name): 1 when an object of the model has exactly that name
 * (case-sensitive), else 0. */
KXAPI int kx_IsObjectNameUsed(kx_MODEL model, const char *name);
/* (model, count out): every object of type above 0 whose name holds a double
 * quote or one of . , ; : / * ? ( ) { } + - ^ gets the name with each such
 * character replaced by the first of _ ~ ! @ # $ % & = < > that makes a name
 * no object carries; the number renamed goes to the count; the result is
 * the number left with an illegal name. */
KXAPI int kx_RenameIllegalObjectNames(kx_MODEL model, int *renamed);
/* (model, letters, filter, list out): empties the list, then appends in
 * model order every object of type above 0 whose sub-class letter is among
 * the letters; filter 1 takes only visible objects (visibility above 0 on a
 * layer that is on), -1 only the others, 0 all. The number listed. */
KXAPI int kx_ListObjectsBySubClass(kx_MODEL model, const char *letters, int filter, SDAH *out);
/* (type, list out): 1 with the types an object of the type can be
 * transmuted into (AbsPoint, RelPoint and PolarRelPt into each other;
 * AbsBead and RelBead, AbsRing and RelRing, AbsMagnet and RelMagnet), or 0
 * with the list emptied. */
KXAPI int kx_GetTransmuteTypes(int type, SDAI *out);
/* (type, new type): 1 when the new type is among the type's targets. */
KXAPI int kx_IsTransmutablePair(int type, int newType);
/* (object, support or null, new type, new object out): replaces the object
 * by one of the new type at the same place (support: the point, bead, ring
 * or magnet a relative type is measured from), written in full precision;
 * the new object takes the old one's name, id, list position and
 * dependents and keeps its colour, layer, visibility, remark and unit
 * weight. 0 on success; 1 when the object cannot be evaluated (or the pair
 * is not transmutable); 2 when the support cannot be used (it depends on
 * the object, is of the wrong kind, cannot be evaluated or lies on another
 * host). The model is unchanged on 1 and 2. */
KXAPI int kx_TransmutePoint(kx_OBJ object, kx_OBJ support, int newType, kx_OBJ *newObject);
/* (model, types out, counts out): empties both lists, then lists each
 * entity type of the model's objects that the companion add-in cannot take,
 * in order of first appearance, with the number of objects of it; the
 * number of entries. */
KXAPI int kx_ListUnsupportedTypes(kx_MODEL model, SDAI *types, SDAI *counts);

KX_END_DECLS

#endif
