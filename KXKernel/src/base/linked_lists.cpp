// Doubly linked lists: BasicLL links caller-owned nodes, LLP allocates a
// node per element, and the typed families forward to LLP on a heap header.
#include "kxkernel/lists.h"

#include <cstdlib>

namespace {

// Joins the node's neighbours, moves head/tail off it and clears its links.
BasicLLNode *unlink(BasicLL *list, BasicLLNode *node) {
    // A null prev marks the head and a null next marks the tail, so a missing neighbour means the
    // list's own end pointer has to move instead. The node must belong to this list: for a
    // detached node both tests fail, and head and tail would be overwritten with null.
    if (node->prev)
        node->prev->next = node->next;
    else
        list->head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        list->tail = node->prev;
    // Cleared only after both neighbours have been joined, since the joins read these links. The
    // data pointer stays, so the caller can still collect it.
    node->next = nullptr;
    node->prev = nullptr;
    --list->count;
    return node;
}

// Makes a detached node on the heap, which takeNode later releases with std::free. On allocation
// failure it returns null, and the LLP callers then return null with the list unchanged.
BasicLLNode *newNode(void *data) {
    auto *n = static_cast<BasicLLNode *>(std::malloc(sizeof(BasicLLNode)));
    if (!n) return nullptr;
    n->next = nullptr;
    n->prev = nullptr;
    n->data = data;
    return n;
}

// Unlinks the node (when there is one), frees it and returns its data.
void *takeNode(BasicLLNode *node) {
    // The node arrives already detached by unlink or one of the kx_BasicLLRemove functions, so
    // freeing it leaves no link to it in the list. Null comes from a removal that found nothing
    // and is passed on as null data.
    if (!node) return nullptr;
    // Read before the free, because the node's memory is gone afterwards.
    void *d = node->data;
    std::free(node);
    return d;
}

// The node to begin a circular walk with, and how many nodes it may test.
// A walk starts at `first` and wraps from the tail to the head.
template <class Pred>
BasicLLNode *circularWalk(const BasicLL *list, const BasicLLNode *first, Pred pred) {
    if (!list || list->count <= 0) return nullptr;
    // A null first means the head. The const_cast lets a search on a const list hand back a node
    // the caller may change.
    BasicLLNode *n = const_cast<BasicLLNode *>(first ? first : list->head);
    // The count bounds the walk, so each node is tested at most once and an unsuccessful search
    // ends. With nodes A, B, C and first = B, the order is B, C, A.
    for (int32_t tested = 0; tested < list->count; ++tested) {
        // Stepping past the tail gives null, which wraps to the head here.
        if (!n) n = list->head;
        if (!n) return nullptr;
        if (pred(n)) return n;
        n = n->next;
    }
    return nullptr;
}

} // namespace

// ---- BasicLL ----
BasicLL *kx_BasicLLInit(BasicLL *list) {
    // Only resets the header. Nodes that were linked before are neither freed nor detached, so a
    // list in use has to be emptied first.
    if (!list) return nullptr;
    list->head = list->tail = nullptr;
    list->count = 0;
    return list;
}

BasicLLNode *kx_BasicLLNodeInit(BasicLLNode *node) {
    if (!node) return nullptr;
    node->next = node->prev = nullptr;
    node->data = nullptr;
    return node;
}

// Returns 1 when the data was stored and 0 for a null node. The previous pointer is overwritten
// without being freed or returned.
int kx_BasicLLNodeSetData(BasicLLNode *node, void *data) {
    if (!node) return 0;
    node->data = data;
    return 1;
}

void *kx_BasicLLNodeGetData(const BasicLLNode *node) { return node ? node->data : nullptr; }
int32_t kx_BasicLLGetCount(const BasicLL *list) { return list ? list->count : 0; }
BasicLLNode *kx_BasicLLNodeGetNext(const BasicLLNode *node) { return node ? node->next : nullptr; }
BasicLLNode *kx_BasicLLGetHead(const BasicLL *list) { return list ? list->head : nullptr; }
BasicLLNode *kx_BasicLLNodeGetPrev(const BasicLLNode *node) { return node ? node->prev : nullptr; }
BasicLLNode *kx_BasicLLGetTail(const BasicLL *list) { return list ? list->tail : nullptr; }
// A null list counts as empty, which lets callers use this one test for both cases.
int kx_BasicLLIsEmpty(const BasicLL *list) { return (!list || list->count == 0) ? 1 : 0; }

// The caller keeps ownership of the node, which must not be in a list already, because its old
// links are overwritten without repairing former neighbours.
BasicLLNode *kx_BasicLLAddNodeToHead(BasicLL *list, BasicLLNode *node) {
    if (!list || !node) return nullptr;
    node->prev = nullptr;
    node->next = list->head;
    // In an empty list the new node becomes the tail as well as the head.
    if (list->head)
        list->head->prev = node;
    else
        list->tail = node;
    list->head = node;
    ++list->count;
    return node;
}

// Mirror of the head insertion: the old tail gets the new node as its successor, or, in an empty
// list, the node becomes the head too.
BasicLLNode *kx_BasicLLAddNodeToTail(BasicLL *list, BasicLLNode *node) {
    if (!list || !node) return nullptr;
    node->next = nullptr;
    node->prev = list->tail;
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    ++list->count;
    return node;
}

// Returns the detached node, not its data, and frees nothing. Null means the list was null or
// empty.
BasicLLNode *kx_BasicLLRemoveHead(BasicLL *list) {
    if (!list || !list->head) return nullptr;
    return unlink(list, list->head);
}

BasicLLNode *kx_BasicLLRemoveTail(BasicLL *list) {
    if (!list || !list->tail) return nullptr;
    return unlink(list, list->tail);
}

// Membership is not checked beyond the count, so the node must really be in this list.
// kx_BasicLLFind can establish that first, at the cost of a walk.
BasicLLNode *kx_BasicLLRemoveNode(BasicLL *list, BasicLLNode *node) {
    if (!list || !node || list->count == 0) return nullptr;
    return unlink(list, node);
}

// A null position stands for the place past the end, so the node is appended. An empty list takes
// the same path whatever the position is. Otherwise position must be a node of this list.
BasicLLNode *kx_BasicLLInsertBefore(BasicLL *list, BasicLLNode *position, BasicLLNode *node) {
    if (!list || !node) return nullptr;
    if (!list->head || !position) return kx_BasicLLAddNodeToTail(list, node);
    node->next = position;
    // Has to be read before position->prev is redirected to the new node below, or the link to the
    // earlier neighbour would be lost.
    node->prev = position->prev;
    if (position->prev)
        position->prev->next = node;
    else
        list->head = node;
    position->prev = node;
    ++list->count;
    return node;
}

// Here a null position stands for the place before the head, so the node goes to the front, the
// opposite of the insert before.
BasicLLNode *kx_BasicLLInsertAfter(BasicLL *list, BasicLLNode *position, BasicLLNode *node) {
    if (!list || !node) return nullptr;
    if (!list->head || !position) return kx_BasicLLAddNodeToHead(list, node);
    node->prev = position;
    node->next = position->next;
    if (position->next)
        position->next->prev = node;
    else
        list->tail = node;
    position->next = node;
    ++list->count;
    return node;
}

// Splices the whole chain of other in front without copying or visiting nodes, so the cost does
// not depend on length. The header of other is left as it was and still points at the shared
// nodes. The result is the head of list, even when other was empty.
BasicLLNode *kx_BasicLLAddListToHead(BasicLL *list, BasicLL *other) {
    if (!list) return nullptr;
    if (!other || !other->head) return list->head;
    other->tail->next = list->head;
    if (list->head)
        list->head->prev = other->tail;
    else
        list->tail = other->tail;
    list->head = other->head;
    // For example, a list of 3 nodes joined with one of 2 ends up with a count of 5.
    list->count += other->count;
    return list->head;
}

// Appends the chain of other in its existing order, again leaving the header of other untouched.
// Unlike the splice at the head, it returns the first node that was added, and null when there was
// nothing to add.
BasicLLNode *kx_BasicLLAddListToTail(BasicLL *list, BasicLL *other) {
    if (!list || !other || !other->head) return nullptr;
    other->head->prev = list->tail;
    if (list->tail)
        list->tail->next = other->head;
    else
        list->head = other->head;
    list->tail = other->tail;
    list->count += other->count;
    return other->head;
}

// A null position begins the iteration at the head. Since the tail's successor is also null,
// passing that result back in starts over, so a loop has to stop on null itself.
BasicLLNode *kx_BasicLLGetNext(const BasicLL *list, const BasicLLNode *position) {
    if (position) return position->next;
    return list ? list->head : nullptr;
}

BasicLLNode *kx_BasicLLGetPrev(const BasicLL *list, const BasicLLNode *position) {
    if (position) return position->prev;
    return list ? list->tail : nullptr;
}

// Looks for the node by address, and so tells whether it is in the list. The walk tests start
// itself first, whereas the LLP searches test it last.
BasicLLNode *kx_BasicLLFind(const BasicLL *list, const BasicLLNode *node, const BasicLLNode *start) {
    if (!node) return nullptr;
    return circularWalk(list, start, [node](const BasicLLNode *n) { return n == node; });
}

// Indexes are zero-based from the head, and anything outside 0 to count - 1 gives null. Index 2
// follows two next links, so the cost grows with the index.
BasicLLNode *kx_BasicLLFindIndex(const BasicLL *list, int index) {
    if (!list || index < 0 || index >= list->count) return nullptr;
    BasicLLNode *n = list->head;
    for (int i = 0; i < index && n; ++i) n = n->next;
    return n;
}

// ---- LLP ----
LLP *InitLLP(LLP *list) { return kx_BasicLLInit(list); }

// The list owns the node it allocates here but only stores the data pointer. Nodes in an LLP must
// come from malloc, because the removal functions free them.
BasicLLNode *AddHeadLLP(LLP *list, void *data) {
    if (!list) return nullptr;
    BasicLLNode *n = newNode(data);
    return n ? kx_BasicLLAddNodeToHead(list, n) : nullptr;
}

BasicLLNode *AddTailLLP(LLP *list, void *data) {
    if (!list) return nullptr;
    BasicLLNode *n = newNode(data);
    return n ? kx_BasicLLAddNodeToTail(list, n) : nullptr;
}

// Position rules are those of kx_BasicLLInsertBefore, so a null position appends.
BasicLLNode *InsertBeforeLLP(LLP *list, BasicLLNode *position, void *data) {
    if (!list) return nullptr;
    BasicLLNode *n = newNode(data);
    return n ? kx_BasicLLInsertBefore(list, position, n) : nullptr;
}

BasicLLNode *InsertAfterLLP(LLP *list, BasicLLNode *position, void *data) {
    if (!list) return nullptr;
    BasicLLNode *n = newNode(data);
    return n ? kx_BasicLLInsertAfter(list, position, n) : nullptr;
}

// Null is returned both for an empty list and for an element whose data is null. Use the count or
// the head position to tell them apart.
void *GetHeadLLP(const LLP *list) { return (list && list->head) ? list->head->data : nullptr; }
void *GetTailLLP(const LLP *list) { return (list && list->tail) ? list->tail->data : nullptr; }
BasicLLNode *GetHeadPositionLLP(const LLP *list) { return list ? list->head : nullptr; }
BasicLLNode *GetTailPositionLLP(const LLP *list) { return list ? list->tail : nullptr; }

// Advances the caller's position first, then returns the data found there. Starting with a null
// position, a list of A, B yields A, B, then null with the position null again; one more call
// would return A.
void *GetNextLLP(const LLP *list, BasicLLNode **position) {
    if (!position) return nullptr;
    *position = kx_BasicLLGetNext(list, *position);
    // When elements may hold null data, the position rather than the result shows whether the end
    // was reached.
    return *position ? (*position)->data : nullptr;
}

// The same protocol backwards: a null position starts at the tail, and stepping before the head
// leaves it null.
void *GetPrevLLP(const LLP *list, BasicLLNode **position) {
    if (!position) return nullptr;
    *position = kx_BasicLLGetPrev(list, *position);
    return *position ? (*position)->data : nullptr;
}

void *GetAtLLP(const LLP *, const BasicLLNode *position) { return position ? position->data : nullptr; }

// Swaps the pointer in place and hands back the old one, which the caller is now responsible for.
void *SetAtLLP(LLP *, BasicLLNode *position, void *data) {
    if (!position) return nullptr;
    void *old = position->data;
    position->data = data;
    return old;
}

// The inner call detaches the node, then takeNode frees it and returns the data. Ownership of the
// data is not changed by the list.
void *RemoveHeadLLP(LLP *list) { return takeNode(kx_BasicLLRemoveHead(list)); }
void *RemoveTailLLP(LLP *list) { return takeNode(kx_BasicLLRemoveTail(list)); }

// The position is invalid after this call. A loop that removes while iterating must fetch the next
// position beforehand.
void *RemoveAtLLP(LLP *list, BasicLLNode *position) {
    if (!position) return nullptr;
    return takeNode(kx_BasicLLRemoveNode(list, position));
}

// Frees the nodes but not the data they point to. Each unlink moves the head on, so the loop ends
// with head and tail null and a count of 0. The header can be used again.
int RemoveAllLLP(LLP *list) {
    if (!list) return 1;
    while (list->head) takeNode(unlink(list, list->head));
    return 1;
}

// Empties the list and, if freeData is set, releases each element through freeFunc, or through
// std::free when none is given. The list header itself is not freed here; the typed families do
// that for their own.
int FreeLLP(LLP *list, int freeData, kx_LLFreeFunc freeFunc) {
    if (!list) return 1;
    if (!freeData) return RemoveAllLLP(list);
    while (list->head) {
        // The element has left the list before its data is released, so the list is consistent
        // while freeFunc runs. The data may be null, and freeFunc is called with it all the same.
        void *d = takeNode(unlink(list, list->head));
        if (freeFunc)
            freeFunc(d);
        else
            std::free(d);
    }
    return 1;
}

// The walk begins after the start position and ends with the start itself;
// a NULL start, or the tail, gives one pass from the head to the tail.
static const BasicLLNode *firstAfter(const BasicLLNode *start) {
    // Null for the tail makes circularWalk begin at the head. With A, B, C, a start of B gives the
    // order C, A, B, while a start of C gives A, B, C.
    return (start && start->next) ? start->next : nullptr;
}

// Compares pointers, not what they point to. Passing each result back as start finds the next
// equal element, but the search wraps, so a single match is returned again and again.
BasicLLNode *FindLLP(const LLP *list, const void *data, const BasicLLNode *start) {
    return circularWalk(list, firstAfter(start), [data](const BasicLLNode *n) { return n->data == data; });
}

BasicLLNode *FindDataLLP(const LLP *list, const void *key, kx_LLMatchFunc match, void *user,
                         const BasicLLNode *start) {
    // Without a match function there is nothing to compare with, so the search finds nothing.
    if (!match) return nullptr;
    return circularWalk(list, firstAfter(start), [&](const BasicLLNode *n) {
        // Elements with null data are skipped, so match is not called with a null element. A
        // nonzero result ends the walk.
        return n->data != nullptr && match(key, n->data, user) != 0;
    });
}

BasicLLNode *FindIndexLLP(const LLP *list, int index) { return kx_BasicLLFindIndex(list, index); }
int IsEmptyLLP(const LLP *list) { return kx_BasicLLIsEmpty(list); }

// ---- Typed families ----
#define KX_DEFINE_LL_FAMILY(T, ELEM)                                                                     \
    LL##T InitLL##T(LL##T *h) {                                                                          \
        if (!h) return nullptr;                                                                          \
        auto *l = static_cast<BasicLL *>(std::malloc(sizeof(BasicLL)));                                  \
        *h = l ? kx_BasicLLInit(l) : nullptr;                                                            \
        return *h;                                                                                       \
    }                                                                                                    \
    int FreeLL##T(LL##T *h, int freeData, kx_LLFreeFunc freeFunc) {                                      \
        if (!h || !*h) return 1;                                                                         \
        FreeLLP(*h, freeData, freeFunc);                                                                 \
        std::free(*h);                                                                                   \
        *h = nullptr;                                                                                    \
        return 1;                                                                                        \
    }                                                                                                    \
    BasicLLNode *AddHeadLL##T(LL##T *h, ELEM data) { return h ? AddHeadLLP(*h, (void *)data) : nullptr; } \
    BasicLLNode *AddTailLL##T(LL##T *h, ELEM data) { return h ? AddTailLLP(*h, (void *)data) : nullptr; } \
    BasicLLNode *InsertBeforeLL##T(LL##T *h, BasicLLNode *position, ELEM data) {                        \
        return h ? InsertBeforeLLP(*h, position, (void *)data) : nullptr;                                \
    }                                                                                                    \
    BasicLLNode *InsertAfterLL##T(LL##T *h, BasicLLNode *position, ELEM data) {                         \
        return h ? InsertAfterLLP(*h, position, (void *)data) : nullptr;                                 \
    }                                                                                                    \
    ELEM GetHeadLL##T(LL##T *h) { return h ? static_cast<ELEM>(GetHeadLLP(*h)) : nullptr; }              \
    ELEM GetTailLL##T(LL##T *h) { return h ? static_cast<ELEM>(GetTailLLP(*h)) : nullptr; }              \
    BasicLLNode *GetHeadPositionLL##T(LL##T *h) { return h ? GetHeadPositionLLP(*h) : nullptr; }         \
    BasicLLNode *GetTailPositionLL##T(LL##T *h) { return h ? GetTailPositionLLP(*h) : nullptr; }         \
    ELEM GetNextLL##T(LL##T *h, BasicLLNode **position) {                                                \
        return h ? static_cast<ELEM>(GetNextLLP(*h, position)) : nullptr;                                \
    }                                                                                                    \
    ELEM GetPrevLL##T(LL##T *h, BasicLLNode **position) {                                                \
        return h ? static_cast<ELEM>(GetPrevLLP(*h, position)) : nullptr;                                \
    }                                                                                                    \
    ELEM GetAtLL##T(LL##T *h, BasicLLNode *position) {                                                   \
        return h ? static_cast<ELEM>(GetAtLLP(*h, position)) : nullptr;                                  \
    }                                                                                                    \
    ELEM SetAtLL##T(LL##T *h, BasicLLNode *position, ELEM data) {                                        \
        return h ? static_cast<ELEM>(SetAtLLP(*h, position, (void *)data)) : nullptr;                    \
    }                                                                                                    \
    ELEM RemoveHeadLL##T(LL##T *h) { return h ? static_cast<ELEM>(RemoveHeadLLP(*h)) : nullptr; }        \
    ELEM RemoveTailLL##T(LL##T *h) { return h ? static_cast<ELEM>(RemoveTailLLP(*h)) : nullptr; }        \
    ELEM RemoveAtLL##T(LL##T *h, BasicLLNode *position) {                                                \
        return h ? static_cast<ELEM>(RemoveAtLLP(*h, position)) : nullptr;                               \
    }                                                                                                    \
    int RemoveAllLL##T(LL##T *h) { return h ? RemoveAllLLP(*h) : 1; }                                    \
    BasicLLNode *FindLL##T(LL##T *h, ELEM data, BasicLLNode *start) {                                    \
        return h ? FindLLP(*h, (const void *)data, start) : nullptr;                                     \
    }                                                                                                    \
    BasicLLNode *FindIndexLL##T(LL##T *h, int index) { return h ? FindIndexLLP(*h, index) : nullptr; }   \
    int IsEmptyLL##T(LL##T *h) { return h ? IsEmptyLLP(*h) : 1; }

// Each family works on a handle that points to a heap header made by its Init function and
// released, then nulled, by its Free function. A null handle or null header is tolerated:
// additions and lookups give null, emptiness gives 1. Init overwrites the handle without looking
// at it, so a live list must be freed first.
KX_DEFINE_LL_FAMILY(BFSNode, struct BFSNode *)
KX_DEFINE_LL_FAMILY(EdgeTessellation, struct EdgeTessellation *)
KX_DEFINE_LL_FAMILY(FaceTessellation, struct FaceTessellation *)
KX_DEFINE_LL_FAMILY(Int, int32_t *)
KX_DEFINE_LL_FAMILY(IntTessellation, struct IntTessellation *)
KX_DEFINE_LL_FAMILY(LoopTessellation, struct LoopTessellation *)
KX_DEFINE_LL_FAMILY(MergePointInfo, struct MergePointInfo *)
KX_DEFINE_LL_FAMILY(TessellationPoint, struct TessellationPoint *)

// ---- Integer stack and queue ----
LLInt kx_InitIntStack(LLInt *stack) { return InitLLInt(stack); }
LLInt kx_InitIntQueue(LLInt *queue) { return InitLLInt(queue); }

// The value itself is stored in the node's data pointer, with no allocation for it. Widening
// through intptr_t keeps the sign, and the data must never be dereferenced or freed.
int kx_PushIntStack(LLInt *stack, int32_t value) {
    if (!stack || !*stack) return 0;
    return AddHeadLLP(*stack, reinterpret_cast<void *>(static_cast<intptr_t>(value))) ? 1 : 0;
}

// Discards the top value without reporting it and returns 1 even when the stack is empty or null.
// The top is at the list's head, so it has to be read before popping.
int kx_PopIntStack(LLInt *stack) {
    if (stack) RemoveHeadLLP(*stack);
    return 1;
}

// Unlike the stack, the queue allocates a separate int32_t for each value and stores its address.
// Adding at the tail and removing at the head gives first in, first out.
int kx_InsertIntQueue(LLInt *queue, int32_t value) {
    if (!queue || !*queue) return 0;
    auto *p = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
    if (!p) return 0;
    *p = value;
    // Until the node is linked, nobody else holds the allocated integer, so it is freed here on
    // failure.
    if (!AddTailLLP(*queue, p)) {
        std::free(p);
        return 0;
    }
    return 1;
}

// Returns 0 for an empty queue and leaves *value alone. A null value pointer drops the front
// entry.
int kx_RemoveIntQueue(LLInt *queue, int32_t *value) {
    if (!queue || kx_BasicLLIsEmpty(*queue)) return 0;
    auto *p = static_cast<int32_t *>(RemoveHeadLLP(*queue));
    if (p && value) *value = *p;
    std::free(p);
    return 1;
}

int kx_IsEmptyIntQueue(LLInt *queue) { return IsEmptyLLInt(queue); }

// The queue's integers are heap blocks, so freeData is 1 and std::free releases them. The stack
// passes 0, because its data pointers are plain numbers.
int kx_DestroyIntQueue(LLInt *queue) { return FreeLLInt(queue, 1, nullptr); }
int kx_DestroyIntStack(LLInt *stack) { return FreeLLInt(stack, 0, nullptr); }
