/* Doubly linked lists: the intrusive BasicLL, the pointer list LLP that
 * allocates its own nodes, the eight typed list families built on LLP, and
 * the integer stack and queue.
 *
 * Return conventions: positions are node handles, null past either end;
 * finds return the position or null; "Is" functions answer 1 or 0;
 * removals of one node return its data pointer. */
#ifndef KXKERNEL_LISTS_H
#define KXKERNEL_LISTS_H

#include "kxbase.h"

KX_BEGIN_DECLS

/* A node: next, prev, then the element pointer. */
typedef struct BasicLLNode {
    struct BasicLLNode *next;
    struct BasicLLNode *prev;
    void *data;
} BasicLLNode;

/* A list header: head, tail, then the number of linked nodes. An empty list
 * has head = tail = NULL and count 0. */
typedef struct BasicLL {
    BasicLLNode *head;
    BasicLLNode *tail;
    int32_t count;
} BasicLL;

/* ---- BasicLL: links caller-owned nodes; never allocates or frees. ---- */
KXAPI BasicLL *kx_BasicLLInit(BasicLL *list);
/* next, prev and data to null; returns the node */
KXAPI BasicLLNode *kx_BasicLLNodeInit(BasicLLNode *node);
/* sets the data; 1, or 0 for a null node */
KXAPI int kx_BasicLLNodeSetData(BasicLLNode *node, void *data);
/* the third field (data of a node, count of a list); null/0 for a null argument (one operation under two
 * names) */
KXAPI void *kx_BasicLLNodeGetData(const BasicLLNode *node);
/* the third field (data of a node, count of a list); null/0 for a null argument (one operation under two
 * names) */
KXAPI int32_t kx_BasicLLGetCount(const BasicLL *list);
/* the first field; null for a null argument (one operation) */
KXAPI BasicLLNode *kx_BasicLLNodeGetNext(const BasicLLNode *node);
/* the first field; null for a null argument (one operation) */
KXAPI BasicLLNode *kx_BasicLLGetHead(const BasicLL *list);
/* the second field; null for a null argument (one operation) */
KXAPI BasicLLNode *kx_BasicLLNodeGetPrev(const BasicLLNode *node);
/* the second field; null for a null argument (one operation) */
KXAPI BasicLLNode *kx_BasicLLGetTail(const BasicLL *list);
/* 1 when the list is null or its count is 0, else 0 */
KXAPI int kx_BasicLLIsEmpty(const BasicLL *list);
/* links the node at the head or the tail, count + 1; returns the node, or null when either argument is null */
KXAPI BasicLLNode *kx_BasicLLAddNodeToHead(BasicLL *list, BasicLLNode *node);
/* links the node at the head or the tail, count + 1; returns the node, or null when either argument is null */
KXAPI BasicLLNode *kx_BasicLLAddNodeToTail(BasicLL *list, BasicLLNode *node);
/* unlinks the head or tail node, clears its link toward the list, count − 1 (head and tail both null when
 * the count reaches 0); returns the node, or null for an empty list */
KXAPI BasicLLNode *kx_BasicLLRemoveHead(BasicLL *list);
/* unlinks the head or tail node, clears its link toward the list, count − 1 (head and tail both null when
 * the count reaches 0); returns the node, or null for an empty list */
KXAPI BasicLLNode *kx_BasicLLRemoveTail(BasicLL *list);
/* The node must be linked in this list. */
KXAPI BasicLLNode *kx_BasicLLRemoveNode(BasicLL *list, BasicLLNode *node);
/* A NULL position inserts at the tail (InsertBefore) or the head (InsertAfter). */
KXAPI BasicLLNode *kx_BasicLLInsertBefore(BasicLL *list, BasicLLNode *position, BasicLLNode *node);
/* as InsertBefore mirrored: after the position (becoming the tail when the position was the tail); position
 * null puts the node at the head */
KXAPI BasicLLNode *kx_BasicLLInsertAfter(BasicLL *list, BasicLLNode *position, BasicLLNode *node);
/* Splice all of other's nodes in; other's header is left as it was. */
KXAPI BasicLLNode *kx_BasicLLAddListToHead(BasicLL *list, BasicLL *other);
/* splices other's nodes after the list's tail and adds other's count; returns the first spliced node (null
 * when other is empty). Other's header is left as it was. */
KXAPI BasicLLNode *kx_BasicLLAddListToTail(BasicLL *list, BasicLL *other);
/* next of the position, or the head when the position is null */
KXAPI BasicLLNode *kx_BasicLLGetNext(const BasicLL *list, const BasicLLNode *position);
/* prev of the position, or the tail when the position is null */
KXAPI BasicLLNode *kx_BasicLLGetPrev(const BasicLL *list, const BasicLLNode *position);
/* Circular search for a node, starting with start itself (NULL: head to tail).
 * At most count nodes are tested. */
KXAPI BasicLLNode *kx_BasicLLFind(const BasicLL *list, const BasicLLNode *node, const BasicLLNode *start);
/* node at the 0-based index; null when the index is not below the count or the list is empty */
KXAPI BasicLLNode *kx_BasicLLFindIndex(const BasicLL *list, int index);

/* ---- LLP: list of untyped pointers; positions are node pointers. ---- */
typedef BasicLL LLP;
typedef void (*kx_LLFreeFunc)(void *data);
typedef int (*kx_LLMatchFunc)(const void *key, void *data, void *user);

/* Empties the header (no nodes are freed); returns the list. */
KXAPI LLP *InitLLP(LLP *list);
/* Add a node holding data at the head, the tail, or before or after a
 * position; return the new node, or NULL for a NULL list or when the node
 * cannot be allocated. */
KXAPI BasicLLNode *AddHeadLLP(LLP *list, void *data);
KXAPI BasicLLNode *AddTailLLP(LLP *list, void *data);
KXAPI BasicLLNode *InsertBeforeLLP(LLP *list, BasicLLNode *position, void *data);
KXAPI BasicLLNode *InsertAfterLLP(LLP *list, BasicLLNode *position, void *data);
/* The data (or the node) at the head or tail; NULL for an empty or NULL list. */
KXAPI void *GetHeadLLP(const LLP *list);
KXAPI void *GetTailLLP(const LLP *list);
KXAPI BasicLLNode *GetHeadPositionLLP(const LLP *list);
KXAPI BasicLLNode *GetTailPositionLLP(const LLP *list);
/* Move *position to the next (previous) node, or to the head (tail) when it
 * is NULL, and return that node's data; at the end *position becomes NULL. */
KXAPI void *GetNextLLP(const LLP *list, BasicLLNode **position);
KXAPI void *GetPrevLLP(const LLP *list, BasicLLNode **position);
/* The data at a position (NULL for a NULL position). */
KXAPI void *GetAtLLP(const LLP *list, const BasicLLNode *position);
/* Replaces the data at a position; returns the old data (NULL for a NULL
 * position). */
KXAPI void *SetAtLLP(LLP *list, BasicLLNode *position, void *data);
/* Unlink and free one node; return its data (NULL when there is no node). */
KXAPI void *RemoveHeadLLP(LLP *list);
KXAPI void *RemoveTailLLP(LLP *list);
KXAPI void *RemoveAtLLP(LLP *list, BasicLLNode *position);
/* Frees every node (not the data); returns 1. */
KXAPI int RemoveAllLLP(LLP *list);
/* freeData 0: as RemoveAllLLP; else frees each node and then its data, with
 * freeFunc when given, else with free(); returns 1. */
KXAPI int FreeLLP(LLP *list, int freeData, kx_LLFreeFunc freeFunc);
/* The first node after start (from the head when start is NULL), going round
 * the list once, whose data is the pointer (FindLLP) or for which match
 * answers nonzero (FindDataLLP); NULL when none. */
KXAPI BasicLLNode *FindLLP(const LLP *list, const void *data, const BasicLLNode *start);
KXAPI BasicLLNode *FindDataLLP(const LLP *list, const void *key, kx_LLMatchFunc match, void *user,
                               const BasicLLNode *start);
/* The node at the 0-based index; NULL when out of range. */
KXAPI BasicLLNode *FindIndexLLP(const LLP *list, int index);
/* 1 when the list has no node, else 0. */
KXAPI int IsEmptyLLP(const LLP *list);

/* ---- Typed list families. A handle is a pointer to a heap-allocated list
 * header; every operation takes the address of the handle and forwards to the
 * LLP operation on that header, with the same result (NULL, or 1 for
 * RemoveAll and IsEmpty, when the handle is NULL). Init returns the new
 * header (NULL when it cannot be allocated); Free also frees the header,
 * clears the handle and returns 1. ---- */
struct BFSNode;
struct EdgeTessellation;
struct FaceTessellation;
struct IntTessellation;
struct LoopTessellation;
struct MergePointInfo;
struct TessellationPoint;

#define KX_DECLARE_LL_FAMILY(T, ELEM)                                                    \
    typedef BasicLL *LL##T;                                                              \
    KXAPI LL##T InitLL##T(LL##T *h);                                                     \
    KXAPI int FreeLL##T(LL##T *h, int freeData, kx_LLFreeFunc freeFunc);                \
    KXAPI BasicLLNode *AddHeadLL##T(LL##T *h, ELEM data);                                \
    KXAPI BasicLLNode *AddTailLL##T(LL##T *h, ELEM data);                                \
    KXAPI BasicLLNode *InsertBeforeLL##T(LL##T *h, BasicLLNode *position, ELEM data);    \
    KXAPI BasicLLNode *InsertAfterLL##T(LL##T *h, BasicLLNode *position, ELEM data);     \
    KXAPI ELEM GetHeadLL##T(LL##T *h);                                                   \
    KXAPI ELEM GetTailLL##T(LL##T *h);                                                   \
    KXAPI BasicLLNode *GetHeadPositionLL##T(LL##T *h);                                   \
    KXAPI BasicLLNode *GetTailPositionLL##T(LL##T *h);                                   \
    KXAPI ELEM GetNextLL##T(LL##T *h, BasicLLNode **position);                           \
    KXAPI ELEM GetPrevLL##T(LL##T *h, BasicLLNode **position);                           \
    KXAPI ELEM GetAtLL##T(LL##T *h, BasicLLNode *position);                              \
    KXAPI ELEM SetAtLL##T(LL##T *h, BasicLLNode *position, ELEM data);                   \
    KXAPI ELEM RemoveHeadLL##T(LL##T *h);                                                \
    KXAPI ELEM RemoveTailLL##T(LL##T *h);                                                \
    KXAPI ELEM RemoveAtLL##T(LL##T *h, BasicLLNode *position);                           \
    KXAPI int RemoveAllLL##T(LL##T *h);                                                  \
    KXAPI BasicLLNode *FindLL##T(LL##T *h, ELEM data, BasicLLNode *start);              \
    KXAPI BasicLLNode *FindIndexLL##T(LL##T *h, int index);                              \
    KXAPI int IsEmptyLL##T(LL##T *h);

KX_DECLARE_LL_FAMILY(BFSNode, struct BFSNode *)
KX_DECLARE_LL_FAMILY(EdgeTessellation, struct EdgeTessellation *)
KX_DECLARE_LL_FAMILY(FaceTessellation, struct FaceTessellation *)
KX_DECLARE_LL_FAMILY(Int, int32_t *)
KX_DECLARE_LL_FAMILY(IntTessellation, struct IntTessellation *)
KX_DECLARE_LL_FAMILY(LoopTessellation, struct LoopTessellation *)
KX_DECLARE_LL_FAMILY(MergePointInfo, struct MergePointInfo *)
KX_DECLARE_LL_FAMILY(TessellationPoint, struct TessellationPoint *)

/* ---- Integer stack and queue (LLInt lists). A queue node's data points to a
 * heap integer; a stack node's data field holds the value itself, read with
 * kx_IntStackValue(GetHeadLLInt(&stack)). ---- */
#define kx_IntStackValue(data) ((int32_t)(intptr_t)(data))
/* as InitLLInt (one operation under two names) */
KXAPI LLInt kx_InitIntStack(LLInt *stack);
/* as InitLLInt (one operation under two names) */
KXAPI LLInt kx_InitIntQueue(LLInt *queue);
/* adds a node at the head whose data field holds the integer value itself; returns 1 */
KXAPI int kx_PushIntStack(LLInt *stack, int32_t value);
/* removes the head node and discards its value; returns 1. The top value is read beforehand with
 * GetHeadLLInt. */
KXAPI int kx_PopIntStack(LLInt *stack);
/* 1, or 0 when the integer cannot be allocated. */
KXAPI int kx_InsertIntQueue(LLInt *queue, int32_t value);
/* 1 with the head value in *value; 0 (nothing stored) for an empty queue. */
KXAPI int kx_RemoveIntQueue(LLInt *queue, int32_t *value);
/* 1 when the queue is empty */
KXAPI int kx_IsEmptyIntQueue(LLInt *queue);
/* Free the nodes and the header and clear the handle; the queue form also
 * frees its integers. */
KXAPI int kx_DestroyIntQueue(LLInt *queue);
/* frees the nodes and the header (one operation under two names). For the queue it also frees the integers.
 * A stack's values are not heap blocks and are not freed. */
KXAPI int kx_DestroyIntStack(LLInt *stack);

KX_END_DECLS

#endif
