// The budget of the tables objects keep from their evaluation (see
// table_budget.h).
#include "core/table_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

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
struct Books {
    std::mutex lock;
    std::unordered_map<const s_Array *, Entry> counted;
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

void uncountLocked(Books &k, const s_Array *a) {
    auto it = k.counted.find(a);
    if (it == k.counted.end()) return;
    k.held -= it->second.bytes;
    if (it->second.made) k.made -= it->second.bytes;
    k.counted.erase(it);
}

// Counts the bytes of a table of the given bounds for a, its old block
// freed; false, a left uncounted, when they would pass the budget.
bool countLocked(Books &k, s_Array *a, size_t need, bool made) {
    uncountLocked(k, a);
    kx_Redim(a, 0);
    const size_t budget = kxt_GetTableBudget();
    if (need == SIZE_MAX || need > budget || k.held > budget - need) return false;
    k.held += need;
    if (made) k.made += need;
    k.counted[a] = Entry{need, made};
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
        auto it = k.counted.find(a);
        const Entry owed = it != k.counted.end() && !it->second.made ? it->second : Entry{};
        // The table's old block goes whatever happens.
        if (!countLocked(k, a, need, true)) {
            if (owed.bytes) {
                k.held += owed.bytes;
                k.counted[a] = owed;
            }
            return KX_ERR_OUT_OF_MEMORY;
        }
    }
    const int *b = bounds.begin();
    int rc = KX_ERR_OUT_OF_MEMORY;
    switch (dims) {
    case 1: rc = kx_Redim(a, 1, b[0], b[1]); break;
    case 2: rc = kx_Redim(a, 2, b[0], b[1], b[2], b[3]); break;
    case 3: rc = kx_Redim(a, 3, b[0], b[1], b[2], b[3], b[4], b[5]); break;
    case 4: rc = kx_Redim(a, 4, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]); break;
    default: break;
    }
    if (rc == 0) return 0;
    releaseKeptTable(a);
    return KX_ERR_OUT_OF_MEMORY;
}

int reserveKeptTable(s_Array *a, std::initializer_list<int> bounds) {
    Books &k = books();
    std::lock_guard<std::mutex> g(k.lock);
    return countLocked(k, a, boundsBytes(a->kind, bounds), false) ? 0 : KX_ERR_OUT_OF_MEMORY;
}

void dropKeptBlock(s_Array *a) {
    {
        Books &k = books();
        std::lock_guard<std::mutex> g(k.lock);
        auto it = k.counted.find(a);
        if (it != k.counted.end() && it->second.made) {
            k.made -= it->second.bytes;
            it->second.made = false;
        }
    }
    kx_Redim(a, 0);
}

void releaseKeptTable(s_Array *a) {
    {
        Books &k = books();
        std::lock_guard<std::mutex> g(k.lock);
        uncountLocked(k, a);
    }
    kx_Redim(a, 0);
}

namespace {

// Counts need bytes for a whatever the budget.
void forceCount(s_Array *a, size_t need, bool made) {
    Books &k = books();
    std::lock_guard<std::mutex> g(k.lock);
    uncountLocked(k, a);
    if (need == 0 || need == SIZE_MAX) return;
    k.held += need;
    if (made) k.made += need;
    k.counted[a] = Entry{need, made};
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
    kx_Redim(a, 0);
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
