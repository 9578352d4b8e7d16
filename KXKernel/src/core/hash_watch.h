// A watcher that a hash table tells of every key leaving it. Indexes built
// over a table's keys (such as the model's memo of taken letter codes) keep
// themselves right this way without each removal site knowing of them.
#ifndef KXKERNEL_CORE_HASH_WATCH_H
#define KXKERNEL_CORE_HASH_WATCH_H

#include "kxkernel/hashtable.h"

namespace kxi {

class HashWatch {
public:
    virtual ~HashWatch() = default;
    // The key of an item just removed (still the item's key when called).
    virtual void keyRemoved(const void *key) noexcept = 0;
};

// The table's watcher, or null.
HashWatch *hashWatch(const s_HashTable *t);
// The table owns the watcher from now on and deletes it with itself; a
// watcher it had before is deleted.
void setHashWatch(s_HashTable *t, HashWatch *w);

} // namespace kxi

#endif
