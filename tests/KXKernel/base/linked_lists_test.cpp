// Linked lists: BasicLL, LLP, the typed families and the integer queue/stack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kxkernel/lists.h"

namespace {

// Collects the data from head to tail. A null position starts the walk at the head, and the
// position turns null again at the end, so the loop tests the position and not the returned data,
// which may be null for a node that is still in the list.
std::vector<void *> forward(const LLP *l) {
    std::vector<void *> v;
    BasicLLNode *pos = nullptr;
    for (void *d = GetNextLLP(l, &pos); pos; d = GetNextLLP(l, &pos)) v.push_back(d);
    return v;
}

// The mirror of forward: a null position starts this walk at the tail.
std::vector<void *> backward(const LLP *l) {
    std::vector<void *> v;
    BasicLLNode *pos = nullptr;
    for (void *d = GetPrevLLP(l, &pos); pos; d = GetPrevLLP(l, &pos)) v.push_back(d);
    return v;
}

// Head/tail, links and count agree with each other in both directions.
void expectConsistent(const BasicLL *l) {
    // After the loop prev is the last node reached, or null for an empty list, so the single
    // comparison with tail covers both cases. The prev links are checked against the node just
    // left, which catches an insert or removal that repaired only one direction.
    int32_t n = 0;
    const BasicLLNode *prev = nullptr;
    for (const BasicLLNode *p = l->head; p; p = p->next, ++n) {
        EXPECT_EQ(p->prev, prev);
        prev = p;
    }
    EXPECT_EQ(l->tail, prev);
    EXPECT_EQ(l->count, n);
}

// Only the addresses of these members matter: they serve as distinct data pointers, and their
// values are not read.
struct Items {
    int a = 0, b = 0, c = 0, d = 0, x = 0;
};

TEST(LinkedListLLP, IterationOrderAndEnd) {
    Items it;
    LLP l;
    InitLLP(&l);
    AddTailLLP(&l, &it.a);
    AddTailLLP(&l, &it.b);
    AddHeadLLP(&l, &it.c);
    BasicLLNode *pos = nullptr;
    EXPECT_EQ(GetNextLLP(&l, &pos), &it.c);
    EXPECT_EQ(GetNextLLP(&l, &pos), &it.a);
    EXPECT_EQ(GetNextLLP(&l, &pos), &it.b);
    // The null data alone would not prove the end of the list, so the position is checked as well.
    EXPECT_EQ(GetNextLLP(&l, &pos), nullptr);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(backward(&l), (std::vector<void *>{&it.b, &it.a, &it.c}));
    EXPECT_EQ(GetHeadLLP(&l), &it.c);
    EXPECT_EQ(GetTailLLP(&l), &it.b);
    expectConsistent(&l);
    RemoveAllLLP(&l);
    EXPECT_EQ(IsEmptyLLP(&l), 1);
    expectConsistent(&l);
}

TEST(LinkedListLLP, InsertWithNullPositionAndAroundEnds) {
    Items it;
    LLP l;
    InitLLP(&l);
    // On an empty list both inserts make the only node.
    BasicLLNode *na = InsertBeforeLLP(&l, nullptr, &it.a);
    ASSERT_NE(na, nullptr);
    // A null position stands for the gap beyond either end: inserting before it appends and
    // inserting after it prepends. The list goes from a to a b and then to c a b.
    InsertBeforeLLP(&l, nullptr, &it.b); // tail
    InsertAfterLLP(&l, nullptr, &it.c);  // head
    EXPECT_EQ(forward(&l), (std::vector<void *>{&it.c, &it.a, &it.b}));
    InsertBeforeLLP(&l, GetHeadPositionLLP(&l), &it.d); // becomes head
    InsertAfterLLP(&l, GetTailPositionLLP(&l), &it.x);  // becomes tail
    // The same data pointer now sits in two nodes, which the list allows; nodes are told apart by
    // position and not by data.
    InsertAfterLLP(&l, na, &it.x);
    EXPECT_EQ(forward(&l), (std::vector<void *>{&it.d, &it.c, &it.a, &it.x, &it.b, &it.x}));
    expectConsistent(&l);
    RemoveAllLLP(&l);
}

TEST(LinkedListLLP, RemoveAndSetAt) {
    Items it;
    LLP l;
    InitLLP(&l);
    // Removing from an empty list must also leave the count at 0 and not take it below, which
    // expectConsistent checks.
    EXPECT_EQ(RemoveHeadLLP(&l), nullptr);
    EXPECT_EQ(RemoveTailLLP(&l), nullptr);
    EXPECT_EQ(IsEmptyLLP(&l), 1);
    expectConsistent(&l);
    AddTailLLP(&l, &it.a);
    BasicLLNode *nb = AddTailLLP(&l, &it.b);
    AddTailLLP(&l, &it.c);
    // SetAt hands back the data it replaces and leaves the node in its place, so nb stays valid
    // for the calls that follow.
    EXPECT_EQ(SetAtLLP(&l, nb, &it.d), &it.b);
    EXPECT_EQ(GetAtLLP(&l, nb), &it.d);
    EXPECT_EQ(GetAtLLP(&l, nullptr), nullptr);
    EXPECT_EQ(SetAtLLP(&l, nullptr, &it.x), nullptr);
    EXPECT_EQ(RemoveAtLLP(&l, nb), &it.d);
    EXPECT_EQ(RemoveAtLLP(&l, nullptr), nullptr);
    expectConsistent(&l);
    // The list is now a c. Taking c and then a makes the last removal empty the list, where head
    // and tail must both become null.
    EXPECT_EQ(RemoveTailLLP(&l), &it.c);
    EXPECT_EQ(RemoveHeadLLP(&l), &it.a);
    EXPECT_EQ(l.head, nullptr);
    EXPECT_EQ(l.tail, nullptr);
    expectConsistent(&l);
}

TEST(LinkedListLLP, CircularFindWrapsOnce) {
    Items it;
    LLP l;
    InitLLP(&l);
    BasicLLNode *na = AddTailLLP(&l, &it.a);
    BasicLLNode *nb = AddTailLLP(&l, &it.b);
    BasicLLNode *nc = AddTailLLP(&l, &it.c);
    // A search with a start node begins at the node after it and looks at the start last; a null
    // start gives a plain walk from head to tail. A value that is not in the list ends the search
    // after one lap.
    EXPECT_EQ(FindLLP(&l, &it.a, nb), na); // c, then wraps to a
    EXPECT_EQ(FindLLP(&l, &it.b, nb), nb); // ends with the start itself
    EXPECT_EQ(FindLLP(&l, &it.c, nullptr), nc);
    EXPECT_EQ(FindLLP(&l, &it.a, nc), na); // start is the tail: head to tail
    EXPECT_EQ(FindLLP(&l, &it.x, na), nullptr);

    // The match callback sees every non-null data exactly once.
    struct Seen {
        std::vector<void *> v;
    } seen;
    // The callback captures nothing and reaches its record through the user pointer. A non-zero
    // result ends the search at that node.
    auto match = [](const void *key, void *data, void *user) {
        static_cast<Seen *>(user)->v.push_back(data);
        return data == key ? 1 : 0;
    };
    // Starting from a, the order is b, c and then a itself, which shows both the wrap and that the
    // start comes last.
    EXPECT_EQ(FindDataLLP(&l, &it.x, match, &seen, na), nullptr);
    EXPECT_EQ(seen.v, (std::vector<void *>{&it.b, &it.c, &it.a}));
    seen.v.clear();
    // With its data set to null, b is passed over without a call, so the record holds only a and
    // c.
    SetAtLLP(&l, nb, nullptr);
    EXPECT_EQ(FindDataLLP(&l, &it.c, match, &seen, nullptr), nc);
    EXPECT_EQ(seen.v, (std::vector<void *>{&it.a, &it.c}));

    // Indexes count from 0 at the head; the count itself (3) and negative values give null.
    EXPECT_EQ(FindIndexLLP(&l, 0), na);
    EXPECT_EQ(FindIndexLLP(&l, 2), nc);
    EXPECT_EQ(FindIndexLLP(&l, 3), nullptr);
    EXPECT_EQ(FindIndexLLP(&l, -1), nullptr);
    RemoveAllLLP(&l);
    EXPECT_EQ(FindIndexLLP(&l, 0), nullptr);
}

// Shared by the tests that pass countingFree, so each sets it to 0 before it counts.
int g_freed = 0;
// Really frees the block as well as counting it, so it may only be given data that came from
// malloc.
void countingFree(void *p) {
    ++g_freed;
    std::free(p);
}

TEST(LinkedListLLP, FreeWithAndWithoutData) {
    LLP l;
    InitLLP(&l);
    for (int i = 0; i < 3; ++i) AddTailLLP(&l, std::malloc(8));
    g_freed = 0;
    // The second argument decides whether the data is released along with the nodes. The list can
    // be filled again afterwards without another InitLLP.
    EXPECT_EQ(FreeLLP(&l, 1, countingFree), 1);
    EXPECT_EQ(g_freed, 3);
    EXPECT_EQ(IsEmptyLLP(&l), 1);
    for (int i = 0; i < 2; ++i) AddTailLLP(&l, std::malloc(8));
    EXPECT_EQ(FreeLLP(&l, 1, nullptr), 1); // heap free
    int keep = 0;
    AddTailLLP(&l, &keep);
    // The data here is a local variable, so a zero flag must keep the callback from being called
    // even though one is given; the count stays at 3.
    EXPECT_EQ(FreeLLP(&l, 0, countingFree), 1);
    EXPECT_EQ(g_freed, 3);
}

TEST(LinkedListBasic, NodeOperationsAndSplices) {
    // These nodes live on the test's stack. The kx_BasicLL calls link nodes that the caller
    // supplies, so unlike the LLP tests there is nothing to free at the end.
    BasicLLNode n[6];
    for (auto &x : n) kx_BasicLLNodeInit(&x);
    int v = 0;
    EXPECT_EQ(kx_BasicLLNodeSetData(&n[0], &v), 1);
    EXPECT_EQ(kx_BasicLLNodeSetData(nullptr, &v), 0);
    EXPECT_EQ(kx_BasicLLNodeGetData(&n[0]), &v);
    EXPECT_EQ(kx_BasicLLNodeGetData(nullptr), nullptr);

    BasicLL a, b;
    kx_BasicLLInit(&a);
    kx_BasicLLInit(&b);
    EXPECT_EQ(kx_BasicLLAddNodeToTail(&a, &n[0]), &n[0]);
    EXPECT_EQ(kx_BasicLLAddNodeToTail(nullptr, &n[1]), nullptr);
    EXPECT_EQ(kx_BasicLLAddNodeToTail(&a, nullptr), nullptr);
    kx_BasicLLAddNodeToTail(&b, &n[1]);
    kx_BasicLLAddNodeToTail(&b, &n[2]);
    // A two-node list onto a one-node list.
    EXPECT_EQ(kx_BasicLLAddListToTail(&a, &b), &n[1]);
    // The splice returns the first node it brought in and adds the counts: 1 + 2 = 3, in the order
    // n0 n1 n2.
    EXPECT_EQ(kx_BasicLLGetCount(&a), 3);
    EXPECT_EQ(kx_BasicLLFindIndex(&a, 0), &n[0]);
    EXPECT_EQ(kx_BasicLLFindIndex(&a, 2), &n[2]);
    EXPECT_EQ(kx_BasicLLFindIndex(&a, 3), nullptr);
    expectConsistent(&a);

    BasicLL c;
    kx_BasicLLInit(&c);
    // Adding n4 and then n3 at the head makes c read n3 n4. The splice keeps that order in front
    // of a, giving n3 n4 n0 n1 n2.
    kx_BasicLLAddNodeToHead(&c, &n[4]);
    kx_BasicLLAddNodeToHead(&c, &n[3]);
    EXPECT_EQ(kx_BasicLLAddListToHead(&a, &c), &n[3]);
    // This resets only c's header; the nodes it held are now linked into a and must stay intact
    // there.
    kx_BasicLLInit(&c);
    EXPECT_EQ(kx_BasicLLAddListToHead(&a, &c), &n[3]); // empty: the head
    // The two splices differ for an empty source: at the head the result is the current head, at
    // the tail it is null.
    EXPECT_EQ(kx_BasicLLAddListToTail(&a, &c), nullptr);
    expectConsistent(&a);
    std::vector<BasicLLNode *> order;
    // A null node asks for the first one, and the result after the last node is null, which ends
    // the loop.
    for (BasicLLNode *p = kx_BasicLLGetNext(&a, nullptr); p; p = kx_BasicLLGetNext(&a, p)) order.push_back(p);
    EXPECT_EQ(order, (std::vector<BasicLLNode *>{&n[3], &n[4], &n[0], &n[1], &n[2]}));
    EXPECT_EQ(kx_BasicLLGetPrev(&a, nullptr), &n[2]);

    // Circular find from a start node, and a bounded walk for a stranger.
    EXPECT_EQ(kx_BasicLLFind(&a, &n[3], &n[0]), &n[3]);
    // The start node is compared last, so searching for it from itself succeeds after a full lap.
    // The stranger n5 ends the same lap with null.
    EXPECT_EQ(kx_BasicLLFind(&a, &n[0], &n[0]), &n[0]);
    EXPECT_EQ(kx_BasicLLFind(&a, &n[5], &n[1]), nullptr);
    EXPECT_EQ(kx_BasicLLFind(&a, &n[2], nullptr), &n[2]);

    // Removing the middle, head and tail nodes clears their links.
    EXPECT_EQ(kx_BasicLLRemoveNode(&a, &n[0]), &n[0]);
    EXPECT_EQ(n[0].next, nullptr);
    EXPECT_EQ(n[0].prev, nullptr);
    // With n0 gone the list is n3 n4 n1 n2. Taking the head and the tail leaves n4 n1, hence the
    // count of 2 below.
    EXPECT_EQ(kx_BasicLLRemoveHead(&a), &n[3]);
    EXPECT_EQ(n[3].next, nullptr);
    EXPECT_EQ(kx_BasicLLRemoveTail(&a), &n[2]);
    EXPECT_EQ(n[2].prev, nullptr);
    expectConsistent(&a);
    EXPECT_EQ(kx_BasicLLGetCount(&a), 2);
    while (kx_BasicLLRemoveHead(&a)) {
    }
    EXPECT_EQ(kx_BasicLLIsEmpty(&a), 1);
    // The node was unlinked by the loop above, so removing it again from the empty list is refused
    // and the count stays at 0.
    EXPECT_EQ(kx_BasicLLRemoveNode(&a, &n[1]), nullptr);
    expectConsistent(&a);
}

TEST(LinkedListBasic, NullArgumentsGiveNullOrZero) {
    EXPECT_EQ(kx_BasicLLInit(nullptr), nullptr);
    EXPECT_EQ(kx_BasicLLGetCount(nullptr), 0);
    EXPECT_EQ(kx_BasicLLGetHead(nullptr), nullptr);
    EXPECT_EQ(kx_BasicLLGetTail(nullptr), nullptr);
    EXPECT_EQ(kx_BasicLLNodeGetNext(nullptr), nullptr);
    EXPECT_EQ(kx_BasicLLNodeGetPrev(nullptr), nullptr);
    EXPECT_EQ(kx_BasicLLIsEmpty(nullptr), 1);
    EXPECT_EQ(kx_BasicLLRemoveHead(nullptr), nullptr);
    EXPECT_EQ(kx_BasicLLInsertBefore(nullptr, nullptr, nullptr), nullptr);
    // One argument missing beside valid ones: nothing is linked.
    BasicLL list, other;
    BasicLLNode node;
    kx_BasicLLInit(&list);
    kx_BasicLLInit(&other);
    kx_BasicLLNodeInit(&node);
    BasicLLNode at;
    kx_BasicLLNodeInit(&at);
    EXPECT_EQ(kx_BasicLLInsertBefore(nullptr, &at, &node), nullptr);
    // A null position by itself is valid and means the tail; it is the missing node that makes
    // this call fail.
    EXPECT_EQ(kx_BasicLLInsertBefore(&list, nullptr, nullptr), nullptr);
    EXPECT_EQ(kx_BasicLLGetCount(&list), 0);
    kx_BasicLLAddNodeToTail(&other, &node);
    // A refused splice must leave the source list as it was, so other still holds its node.
    EXPECT_EQ(kx_BasicLLAddListToTail(nullptr, &other), nullptr);
    EXPECT_EQ(kx_BasicLLGetCount(&other), 1);
    EXPECT_EQ(kx_BasicLLAddListToTail(&list, nullptr), nullptr);
    EXPECT_EQ(kx_InsertIntQueue(nullptr, 1), 0);
    EXPECT_EQ(kx_BasicLLFind(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetHeadLLP(nullptr), nullptr);
    EXPECT_EQ(AddTailLLP(nullptr, nullptr), nullptr);
    EXPECT_EQ(IsEmptyLLP(nullptr), 1);
}

// One table of operations, run over every typed family: each forwards to LLP
// on the header its handle points to.
template <class Handle, class Elem, class Ops>
void exerciseFamily(const Ops &ops) {
    // Supplies four distinct, 8-byte aligned addresses to pass as elements. They are only compared
    // and never read through here, so the element type does not matter.
    alignas(8) static char storage[32];
    Elem a = reinterpret_cast<Elem>(&storage[0]);
    Elem b = reinterpret_cast<Elem>(&storage[8]);
    Elem c = reinterpret_cast<Elem>(&storage[16]);
    Elem d = reinterpret_cast<Elem>(&storage[24]);
    // The calls take the address of the handle, because init points it at a list header and free
    // sets it back to null.
    Handle h = nullptr;
    ASSERT_NE(ops.init(&h), nullptr);
    EXPECT_EQ(ops.isEmpty(&h), 1);
    ops.addTail(&h, a);
    BasicLLNode *nb = ops.addTail(&h, b);
    ops.addHead(&h, c);
    ops.insertBefore(&h, nb, d); // c a d b
    EXPECT_EQ(ops.getHead(&h), c);
    EXPECT_EQ(ops.getTail(&h), b);
    EXPECT_EQ(ops.getHeadPosition(&h), h->head);
    EXPECT_EQ(ops.getTailPosition(&h), h->tail);
    BasicLLNode *pos = nullptr;
    std::vector<Elem> seen;
    for (Elem e = ops.getNext(&h, &pos); pos; e = ops.getNext(&h, &pos)) seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<Elem>{c, a, d, b}));
    pos = nullptr;
    EXPECT_EQ(ops.getPrev(&h, &pos), b);
    EXPECT_EQ(ops.getAt(&h, nb), b);
    // Makes the data c a d a, so that the searches below must choose between two nodes with the
    // same data.
    EXPECT_EQ(ops.setAt(&h, nb, a), b);
    // Without a start the first match wins, at index 1. Starting from that very node, the search
    // moves on and finds the second one, nb.
    EXPECT_EQ(ops.find(&h, a, nullptr), ops.findIndex(&h, 1));
    EXPECT_EQ(ops.find(&h, a, h->head->next), nb); // the walk starts after the start
    // c a d a: from the last a the walk wraps to the head and finds c, and
    // finds the start's own data only after every other node.
    EXPECT_EQ(ops.find(&h, c, nb), h->head);
    EXPECT_EQ(ops.find(&h, d, nb), h->head->next->next);
    ops.insertAfter(&h, nullptr, b);                // b c a d a
    // From b c a d a, taking the head and the tail leaves c a d, and removing index 1 leaves c d,
    // hence the count of 2.
    EXPECT_EQ(ops.removeHead(&h), b);
    EXPECT_EQ(ops.removeTail(&h), a);
    EXPECT_EQ(ops.removeAt(&h, ops.findIndex(&h, 1)), a);
    EXPECT_EQ(h->count, 2);
    EXPECT_EQ(ops.removeAll(&h), 1);
    EXPECT_EQ(ops.isEmpty(&h), 1);
    // removeAll keeps the header, so the same handle takes another element. The zero flag in free
    // is needed because the elements are static storage and not heap blocks.
    ops.addTail(&h, a);
    EXPECT_EQ(ops.free(&h, 0, nullptr), 1);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(ops.isEmpty(&h), 1);
}

// Gathers the functions of family T under common member names so that exerciseFamily can call them
// without knowing the family. The element type is taken from the return type of GetHeadLL##T; that
// call sits inside decltype and is never run. A family that lacks one of these functions fails to
// compile.
#define KX_FAMILY_OPS(T)                                                                  \
    struct Ops##T {                                                                       \
        decltype(&InitLL##T) init = InitLL##T;                                            \
        decltype(&FreeLL##T) free = FreeLL##T;                                            \
        decltype(&AddHeadLL##T) addHead = AddHeadLL##T;                                   \
        decltype(&AddTailLL##T) addTail = AddTailLL##T;                                   \
        decltype(&InsertBeforeLL##T) insertBefore = InsertBeforeLL##T;                    \
        decltype(&InsertAfterLL##T) insertAfter = InsertAfterLL##T;                       \
        decltype(&GetHeadLL##T) getHead = GetHeadLL##T;                                   \
        decltype(&GetTailLL##T) getTail = GetTailLL##T;                                   \
        decltype(&GetHeadPositionLL##T) getHeadPosition = GetHeadPositionLL##T;           \
        decltype(&GetTailPositionLL##T) getTailPosition = GetTailPositionLL##T;           \
        decltype(&GetNextLL##T) getNext = GetNextLL##T;                                   \
        decltype(&GetPrevLL##T) getPrev = GetPrevLL##T;                                   \
        decltype(&GetAtLL##T) getAt = GetAtLL##T;                                         \
        decltype(&SetAtLL##T) setAt = SetAtLL##T;                                         \
        decltype(&RemoveHeadLL##T) removeHead = RemoveHeadLL##T;                          \
        decltype(&RemoveTailLL##T) removeTail = RemoveTailLL##T;                          \
        decltype(&RemoveAtLL##T) removeAt = RemoveAtLL##T;                                \
        decltype(&RemoveAllLL##T) removeAll = RemoveAllLL##T;                             \
        decltype(&FindLL##T) find = FindLL##T;                                            \
        decltype(&FindIndexLL##T) findIndex = FindIndexLL##T;                             \
        decltype(&IsEmptyLL##T) isEmpty = IsEmptyLL##T;                                   \
    };                                                                                    \
    TEST(LinkedListFamilies, T) {                                                         \
        exerciseFamily<LL##T, decltype(GetHeadLL##T(nullptr))>(Ops##T{});                 \
    }

// Each line defines one Ops struct and one test named after the family; a new family needs only
// another line here.
KX_FAMILY_OPS(BFSNode)
KX_FAMILY_OPS(EdgeTessellation)
KX_FAMILY_OPS(FaceTessellation)
KX_FAMILY_OPS(Int)
KX_FAMILY_OPS(IntTessellation)
KX_FAMILY_OPS(LoopTessellation)
KX_FAMILY_OPS(MergePointInfo)
KX_FAMILY_OPS(TessellationPoint)

TEST(LinkedListFamilies, FreeReleasesDataThroughCallback) {
    // exerciseFamily frees with a zero flag, so this test covers the other path, in which a typed
    // family hands its data to the callback.
    LLTessellationPoint h = nullptr;
    InitLLTessellationPoint(&h);
    for (int i = 0; i < 4; ++i)
        AddTailLLTessellationPoint(&h, static_cast<TessellationPoint *>(std::malloc(16)));
    g_freed = 0;
    EXPECT_EQ(FreeLLTessellationPoint(&h, 1, countingFree), 1);
    EXPECT_EQ(g_freed, 4);
    EXPECT_EQ(h, nullptr);
}

TEST(LinkedListIntQueue, QueueIsFifoStackIsLifo) {
    LLInt q = nullptr;
    ASSERT_NE(kx_InitIntQueue(&q), nullptr);
    // The values include 0, a negative number and the largest int32_t, so a stored zero must not
    // be taken for an empty queue.
    for (int v : {5, -7, 0, 2147483647}) EXPECT_EQ(kx_InsertIntQueue(&q, v), 1);
    std::vector<int32_t> out;
    while (!kx_IsEmptyIntQueue(&q)) {
        // 99 is not among the queued values, so a removal that reported success without storing
        // anything would show up in the output.
        int32_t v = 99;
        EXPECT_EQ(kx_RemoveIntQueue(&q, &v), 1);
        out.push_back(v);
    }
    EXPECT_EQ(out, (std::vector<int32_t>{5, -7, 0, 2147483647}));
    // Removing from an empty queue is refused and stores nothing.
    int32_t untouched = 42;
    EXPECT_EQ(kx_RemoveIntQueue(&q, &untouched), 0);
    EXPECT_EQ(untouched, 42);
    // Two values are left in the queue so that destroying it has integers to release.
    kx_InsertIntQueue(&q, 1);
    kx_InsertIntQueue(&q, 2);
    EXPECT_EQ(kx_DestroyIntQueue(&q), 1); // frees the integers too
    EXPECT_EQ(q, nullptr);

    LLInt s = nullptr;
    kx_InitIntStack(&s);
    for (int v : {1, -2, 3}) EXPECT_EQ(kx_PushIntStack(&s, v), 1);
    out.clear();
    while (!IsEmptyLLInt(&s)) {
        // Pop returns only a status, so the value has to be read from the head first. It is
        // decoded from the element pointer itself and not loaded from memory.
        out.push_back(kx_IntStackValue(GetHeadLLInt(&s)));
        EXPECT_EQ(kx_PopIntStack(&s), 1);
    }
    EXPECT_EQ(out, (std::vector<int32_t>{3, -2, 1}));
    // A value is left on the stack on purpose: destroying it must drop the 8 without passing it to
    // free, since it is not the address of a block.
    kx_PushIntStack(&s, 8);
    EXPECT_EQ(kx_DestroyIntStack(&s), 1); // values are not heap blocks
    EXPECT_EQ(s, nullptr);
}

} // namespace
