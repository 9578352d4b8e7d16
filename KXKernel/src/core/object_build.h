// Shortcuts for building objects in bulk (the model reader): each does what
// the general calls it stands for do, without repeating their work.
#ifndef KXKERNEL_OBJECT_BUILD_H
#define KXKERNEL_OBJECT_BUILD_H

#include <cstdint>

#include "core/kx_internal.h"

namespace kxi {

// The hash the model's name index gives a name (hashtable.cpp), and lookup
// and insertion with that hash worked out beforehand. On a table with
// another hash function they hash the key again.
uint32_t objectNameHash(const char *name);
void *findNameHashed(const s_HashTable *t, const char *name, uint32_t hash);
int insertNameHashed(s_HashTable *t, void *item, uint32_t hash);

// The list-size values of an object just made with `n` lists: what
// storeListSizeAttrs gives for lists 0 to n-1 in turn (attributes.cpp).
int storeNewListSizeAttrs(kx_OBJ o, const int32_t *sizes, int n);

// allocObject for a type whose record (typeRec) is known.
kx_OBJ allocObjectOf(int typeNo, const TypeRec *tr);

// kx_ObjectConstructEx with the hash of the name worked out beforehand
// (objectNameHash; objects.cpp).
kx_OBJ constructNamed(kx_MODEL model, const char *name, uint32_t nameHash, int type, int colour, int vis,
                      int layer, double unitWt, char *remark, int locked, SDAI *ints, SDARS *sups, SDAS *strs,
                      int32_t *listSizes);

} // namespace kxi

#endif
