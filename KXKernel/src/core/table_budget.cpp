// The budget of the tables objects keep from their evaluation (see
// table_budget.h).
#include "core/table_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/array_blocks.h"
#include "kxkernel/error_codes.h"

namespace kxi {

namespace {

// The bytes each kept table was counted with, by its address, whether its
// block is made, and the sums. Never destroyed: objects may still be freed
// while the process ends.
struct Entry {
    size_t bytes = 0;
    bool made = false;
};

// The counted tables by address: an open-addressed table of 8-byte slots
// (linear probing, removal by shifting the run back), no block per entry.
// A slot holds the table's address (an s_Array is pointer-aligned, and user
// addresses lie below 2^48), the made flag in its low bit and the bytes in
// 4-byte units in the top 16 bits; bytes that do not fit there (a table of
// 256 KiB or more) are kept beside, by address. A slot of key 0 is free.
class Ledger {
public:
    struct Slot {
        uint64_t v = 0;
        bool made() const { return v & 1u; }
    };
    // The slot of a, null when a is not counted.
    Slot *find(const s_Array *a) {
        if (!used()) return nullptr;
        const uint64_t k = uint64_t(uintptr_t(a));
        for (size_t i = home(k);; i = (i + 1) & mask_) {
            Slot &s = slots_[i];
            if (!s.v) return nullptr;
            if ((s.v & kAddress) == k) return &s;
        }
    }
    size_t bytes(const Slot *s) const {
        const uint64_t units = s->v >> kUnitsShift;
        if (units != kLarge) return size_t(units) * 4;
        const auto it = large_.find(s->v & kAddress);
        return it == large_.end() ? 0 : it->second;
    }
    Entry entry(const Slot *s) const { return Entry{bytes(s), s->made()}; }
    // Whether no table is counted, asked without the books' lock: a table
    // counted by this thread, or before it was handed to this thread, keeps
    // the count above 0 until it is released.
    bool empty() const { return used_.load(std::memory_order_acquire) == 0; }
    // Counts a with e (a must not be counted); false when no room can be
    // made for it.
    bool insert(const s_Array *a, Entry e) {
        const uint64_t k = uint64_t(uintptr_t(a));
        if ((k & ~kAddress) != 0) return false;
        if ((used() + 1) * 4 > slots_.size() * 3 && !grow()) return false;
        size_t i = home(k);
        while (slots_[i].v)
            i = (i + 1) & mask_;
        slots_[i].v = k;
        if (!set(&slots_[i], e)) {
            slots_[i].v = 0;
            return false;
        }
        used_.store(used() + 1, std::memory_order_release);
        return true;
    }
    // Gives the slot s the entry e; false (the slot as it was) when bytes
    // that must be kept beside cannot be.
    bool set(Slot *s, Entry e) {
        const uint64_t k = s->v & kAddress;
        uint64_t units = kLarge;
        if (e.bytes % 4 == 0 && e.bytes / 4 < kLarge) units = e.bytes / 4;
        const bool wasLarge = (s->v >> kUnitsShift) == kLarge;
        if (units == kLarge) {
            try {
                large_[k] = e.bytes;
            } catch (...) {
                return false;
            }
        } else if (wasLarge) {
            large_.erase(k);
        }
        s->v = k | (units << kUnitsShift) | (e.made ? 1u : 0u);
        return true;
    }
    void erase(Slot *s) {
        if ((s->v >> kUnitsShift) == kLarge) large_.erase(s->v & kAddress);
        size_t i = size_t(s - slots_.data());
        for (size_t j = (i + 1) & mask_; slots_[j].v; j = (j + 1) & mask_) {
            // The entry at j may move back to i when its home does not lie
            // cyclically in (i, j].
            const size_t h = home(slots_[j].v & kAddress);
            const bool stays = i < j ? (h > i && h <= j) : (h > i || h <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = Slot{};
        used_.store(used() - 1, std::memory_order_release);
    }

private:
    static constexpr int kUnitsShift = 48;
    static constexpr uint64_t kLarge = 0xFFFF;
    static constexpr uint64_t kAddress = ((uint64_t(1) << kUnitsShift) - 1) & ~uint64_t(1);
    // Tables that lie near each other (those of objects made one after the
    // other) take slots near each other, so that a pass over the objects in
    // their order walks the ledger in order too; each 2 MiB of addresses
    // starts from its own place, so that blocks far apart do not pile up.
    size_t home(uint64_t k) const {
        const uint64_t region = k >> 21;
        return size_t(((k >> 3) + ((region * 0x9E3779B97F4A7C15ull) >> 32)) & mask_);
    }
    bool grow() {
        const size_t n = slots_.empty() ? 64 : slots_.size() * 2;
        std::vector<Slot> old;
        try {
            old.swap(slots_);
            slots_.assign(n, Slot{});
        } catch (...) {
            slots_.swap(old);
            return false;
        }
        mask_ = n - 1;
        for (const Slot &s : old)
            if (s.v) {
                size_t i = home(s.v & kAddress);
                while (slots_[i].v)
                    i = (i + 1) & mask_;
                slots_[i] = s;
            }
        return true;
    }
    std::vector<Slot> slots_;
    std::unordered_map<uint64_t, size_t> large_; // bytes of the tables too large for their slot
    size_t used() const { return used_.load(std::memory_order_relaxed); }
    // Changed only under the books' lock; read without it by empty().
    std::atomic<size_t> used_{0};
    size_t mask_ = 0;
};

struct Books {
    std::mutex lock;
    Ledger counted;
    size_t held = 0; // every counted table, made or owed
    size_t made = 0; // those whose block stands
};
Books &books() {
    static Books *b = new Books;
    return *b;
}
std::atomic<size_t> budgetSet{0};

size_t elementBytes(int kind) { return kind == kx_ARRAY_INT || kind == kx_ARRAY_INT2 ? 4 : 8; }

// The bytes of a table of the given bounds; SIZE_MAX past what size_t holds.
size_t boundsBytes(int kind, std::initializer_list<int> bounds) {
    size_t n = elementBytes(kind);
    for (auto b = bounds.begin(); b != bounds.end() && b + 1 != bounds.end(); b += 2) {
        const int64_t ext = int64_t(b[1]) - b[0] + 1;
        if (ext <= 0) return 0;
        if (n > SIZE_MAX / size_t(ext)) return SIZE_MAX;
        n *= size_t(ext);
    }
    return n;
}

// Takes a counted entry out of the sums.
void unsum(Books &k, const Ledger::Slot *s) {
    const size_t bytes = k.counted.bytes(s);
    k.held -= bytes;
    if (s->made()) k.made -= bytes;
}

void uncountLocked(Books &k, const s_Array *a) {
    if (Ledger::Slot *s = k.counted.find(a)) {
        unsum(k, s);
        k.counted.erase(s);
    }
}

// Counts the bytes of a table of the given bounds for a (whose entry, when
// it has one, is s), its old block freed; false, a left uncounted, when
// they would pass the budget.
bool countLocked(Books &k, s_Array *a, Ledger::Slot *s, size_t need, bool made) {
    if (s) unsum(k, s);
    kxb::releaseArrayBlock(a);
    const size_t budget = kxt_GetTableBudget();
    if (need == SIZE_MAX || need > budget || k.held > budget - need) {
        if (s) k.counted.erase(s);
        return false;
    }
    if (s ? !k.counted.set(s, Entry{need, made}) : !k.counted.insert(a, Entry{need, made})) {
        if (s) k.counted.erase(s);
        return false;
    }
    k.held += need;
    if (made) k.made += need;
    return true;
}

} // namespace

size_t machineTableBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    size_t machine = pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) : SIZE_MAX;
    rlimit as{};
    if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY && as.rlim_cur < machine)
        machine = size_t(as.rlim_cur);
    return machine / 4;
}

int redimKeptTable(s_Array *a, std::initializer_list<int> bounds) {
    const int dims = int(bounds.size() / 2);
    const size_t need = boundsBytes(a->kind, bounds);
    {
        Books &k = books();
        std::lock_guard<std::mutex> g(k.lock);
        // A table owed keeps its bytes counted when it cannot be made now:
        // it is owed still, and is made on them when there is room.
        Ledger::Slot *s = k.counted.find(a);
        const Entry owed = s && !s->made() ? k.counted.entry(s) : Entry{};
        // The table's old block goes whatever happens.
        if (!countLocked(k, a, s, need, true)) {
            if (owed.bytes && k.counted.insert(a, owed)) k.held += owed.bytes;
            return KX_ERR_OUT_OF_MEMORY;
        }
    }
    // The bounds come as lo, hi pairs; the block is made as kx_Redim makes
    // it, without the argument list.
    int rc = KX_ERR_OUT_OF_MEMORY;
    if (dims >= 1 && dims <= 4) {
        int32_t lo[4], hi[4];
        const int *b = bounds.begin();
        for (int j = 0; j < dims; ++j) {
            lo[j] = b[2 * j];
            hi[j] = b[2 * j + 1];
        }
        rc = kxb::redimArray(a, dims, lo, hi);
    }
    if (rc == 0) return 0;
    releaseKeptTable(a);
    return KX_ERR_OUT_OF_MEMORY;
}

int reserveKeptTable(s_Array *a, std::initializer_list<int> bounds) {
    Books &k = books();
    std::lock_guard<std::mutex> g(k.lock);
    return countLocked(k, a, k.counted.find(a), boundsBytes(a->kind, bounds), false) ? 0 : KX_ERR_OUT_OF_MEMORY;
}

void dropKeptBlock(s_Array *a) {
    {
        Books &k = books();
        std::lock_guard<std::mutex> g(k.lock);
        Ledger::Slot *s = k.counted.find(a);
        if (s && s->made()) {
            // The same bytes: a slot keeps what it has beside.
            const size_t bytes = k.counted.bytes(s);
            k.made -= bytes;
            k.counted.set(s, Entry{bytes, false});
        }
    }
    kxb::releaseArrayBlock(a);
}

void releaseKeptTable(s_Array *a) {
    // With no table counted (a model read and never evaluated) there is
    // nothing to take out of the books.
    if (Books &k = books(); !k.counted.empty()) {
        std::lock_guard<std::mutex> g(k.lock);
        uncountLocked(k, a);
    }
    kxb::releaseArrayBlock(a);
}

namespace {

// Counts need bytes for a whatever the budget.
void forceCount(s_Array *a, size_t need, bool made) {
    Books &k = books();
    std::lock_guard<std::mutex> g(k.lock);
    Ledger::Slot *s = k.counted.find(a);
    if (s) unsum(k, s);
    if (need == 0 || need == SIZE_MAX) {
        if (s) k.counted.erase(s);
        return;
    }
    if (s ? !k.counted.set(s, Entry{need, made}) : !k.counted.insert(a, Entry{need, made})) {
        if (s) k.counted.erase(s);
        return;
    }
    k.held += need;
    if (made) k.made += need;
}

} // namespace

void adoptKeptTable(s_Array *a) {
    if (!a || a->nDim <= 0 || !a->data) return;
    size_t need = elementBytes(a->kind);
    for (int d = 0; d < a->nDim; ++d) {
        const int64_t ext = int64_t(a->upper[d]) - a->lower[d] + 1;
        if (ext <= 0) return;
        need *= size_t(ext);
    }
    forceCount(a, need, true);
}

void oweKeptTable(s_Array *a, std::initializer_list<int> bounds) {
    kxb::releaseArrayBlock(a);
    forceCount(a, boundsBytes(a->kind, bounds), false);
}

} // namespace kxi

extern "C" {

void kxt_SetTableBudget(size_t bytes) { kxi::budgetSet = bytes; }

size_t kxt_GetTableBudget(void) {
    const size_t set = kxi::budgetSet;
    if (set) return set;
    static const size_t machine = kxi::machineTableBudget();
    return machine;
}

size_t kxt_GetTableBytes(void) {
    kxi::Books &k = kxi::books();
    std::lock_guard<std::mutex> g(k.lock);
    return k.held;
}

size_t kxt_GetTableBytesMade(void) {
    kxi::Books &k = kxi::books();
    std::lock_guard<std::mutex> g(k.lock);
    return k.made;
}

} // extern "C"
