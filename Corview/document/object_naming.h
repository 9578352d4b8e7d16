// Object naming and point transmutation: free default names for new
// objects, repair of names the name rule forbids, objects listed by
// sub-class letter, a point-like object turned between its absolute and
// relative types in place, and the entity types the companion add-in cannot
// take.
#pragma once

#include <kxkernel/kxbase.h>

#include <vector>

// The next free name from a base, a previous name and the type's letter,
// written to out (at least 17 characters); its length, 0 when none.
int kx_MakeNumberedName(kx_MODEL model, const char *previous, const char *base, char letter, char *out);
// 1 when an object of the model has exactly this name.
int kx_IsObjectNameUsed(kx_MODEL model, const char *name);
// Renames objects whose names hold characters the rule forbids; the number
// renamed in *renamed, the number left with an illegal name as result.
int kx_RenameIllegalObjectNames(kx_MODEL model, int *renamed);
// The objects (type above 0, model order) whose sub-class letter is among
// letters; filter 1 visible only, -1 not visible only, 0 all.
int kx_ListObjectsBySubClass(kx_MODEL model, const char *letters, int filter, std::vector<kx_OBJ> &out);
// The types a point-like type can become: 1 and the list, or 0 and none.
int kx_GetTransmuteTypes(int type, std::vector<int> &out);
int kx_IsTransmutablePair(int type, int newType);
// Rebuilds the object as newType in place (support: the reference of a
// relative type, or null): 0 with *newObject; 1 the object cannot be
// evaluated; 2 the support cannot be used. The model is unchanged on 1 and 2.
int kx_TransmutePoint(kx_OBJ object, kx_OBJ support, int newType, kx_OBJ *newObject);
// The distinct entity types of the model that the add-in cannot take, with
// their counts, in order of first appearance; the number of entries.
int kx_ListUnsupportedTypes(kx_MODEL model, std::vector<int> &types, std::vector<int> &counts);
