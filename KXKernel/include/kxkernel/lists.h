/* Doubly linked lists: the intrusive BasicLL, the pointer list LLP that
 * allocates its own nodes, the eight typed list families built on LLP, and
 * the integer stack and queue. */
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
KXAPI BasicLLNode *kx_BasicLLNodeInit(BasicLLNode *node);
KXAPI int kx_BasicLLNodeSetData(BasicLLNode *node, void *data);
KXAPI void *kx_BasicLLNodeGetData(const BasicLLNode *node);
KXAPI int32_t kx_BasicLLGetCount(const BasicLL *list);
KXAPI BasicLLNode *kx_BasicLLNodeGetNext(const BasicLLNode *node);
KXAPI BasicLLNode *kx_BasicLLGetHead(const BasicLL *list);
KXAPI BasicLLNode *kx_BasicLLNodeGetPrev(const BasicLLNode *node);
KXAPI BasicLLNode *kx_BasicLLGetTail(const BasicLL *list);
KXAPI int kx_BasicLLIsEmpty(const BasicLL *list);
KXAPI BasicLLNode *kx_BasicLLAddNodeToHead(BasicLL *list, BasicLLNode *node);
KXAPI BasicLLNode *kx_BasicLLAddNodeToTail(BasicLL *list, BasicLLNode *node);
KXAPI BasicLLNode *kx_BasicLLRemoveHead(BasicLL *list);
KXAPI BasicLLNode *kx_BasicLLRemoveTail(BasicLL *list);
/* The node must be linked in this list. */
KXAPI BasicLLNode *kx_BasicLLRemoveNode(BasicLL *list, BasicLLNode *node);
/* A NULL position inserts at the tail (InsertBefore) or the head (InsertAfter). */
KXAPI BasicLLNode *kx_BasicLLInsertBefore(BasicLL *list, BasicLLNode *position, BasicLLNode *node);
KXAPI BasicLLNode *kx_BasicLLInsertAfter(BasicLL *list, BasicLLNode *position, BasicLLNode *node);
/* Splice all of other's nodes in; other's header is left as it was. */
KXAPI BasicLLNode *kx_BasicLLAddListToHead(BasicLL *list, BasicLL *other);
KXAPI BasicLLNode *kx_BasicLLAddListToTail(BasicLL *list, BasicLL *other);
KXAPI BasicLLNode *kx_BasicLLGetNext(const BasicLL *list, const BasicLLNode *position);
KXAPI BasicLLNode *kx_BasicLLGetPrev(const BasicLL *list, const BasicLLNode *position);
/* Circular search for a node, starting with start itself (NULL: head to tail).
 * At most count nodes are tested. */
KXAPI BasicLLNode *kx_BasicLLFind(const BasicLL *list, const BasicLLNode *node, const BasicLLNode *start);
KXAPI BasicLLNode *kx_BasicLLFindIndex(const BasicLL *list, int index);

/* ---- LLP: list of untyped pointers; positions are node pointers. ---- */
typedef BasicLL LLP;
typedef void (*kx_LLFreeFunc)(void *data);
typedef int (*kx_LLMatchFunc)(const void *key, void *data, void *user);

KXAPI LLP *InitLLP(LLP *list);
KXAPI BasicLLNode *AddHeadLLP(LLP *list, void *data);
KXAPI BasicLLNode *AddTailLLP(LLP *list, void *data);
KXAPI BasicLLNode *InsertBeforeLLP(LLP *list, BasicLLNode *position, void *data);
KXAPI BasicLLNode *InsertAfterLLP(LLP *list, BasicLLNode *position, void *data);
KXAPI void *GetHeadLLP(const LLP *list);
KXAPI void *GetTailLLP(const LLP *list);
KXAPI BasicLLNode *GetHeadPositionLLP(const LLP *list);
KXAPI BasicLLNode *GetTailPositionLLP(const LLP *list);
/* Move *position to the next (previous) node, or to the head (tail) when it
 * is NULL, and return that node's data; at the end *position becomes NULL. */
KXAPI void *GetNextLLP(const LLP *list, BasicLLNode **position);
KXAPI void *GetPrevLLP(const LLP *list, BasicLLNode **position);
KXAPI void *GetAtLLP(const LLP *list, const BasicLLNode *position);
KXAPI void *SetAtLLP(LLP *list, BasicLLNode *position, void *data);
KXAPI void *RemoveHeadLLP(LLP *list);
KXAPI void *RemoveTailLLP(LLP *list);
KXAPI void *RemoveAtLLP(LLP *list, BasicLLNode *position);
KXAPI int RemoveAllLLP(LLP *list);
/* freeData 0: as RemoveAllLLP; else frees each node and then its data, with
 * freeFunc when given, else with free(). */
KXAPI int FreeLLP(LLP *list, int freeData, kx_LLFreeFunc freeFunc);
KXAPI BasicLLNode *FindLLP(const LLP *list, const void *data, const BasicLLNode *start);
KXAPI BasicLLNode *FindDataLLP(const LLP *list, const void *key, kx_LLMatchFunc match, void *user,
                               const BasicLLNode *start);
KXAPI BasicLLNode *FindIndexLLP(const LLP *list, int index);
KXAPI int IsEmptyLLP(const LLP *list);

/* ---- Typed list families. A handle is a pointer to a heap-allocated list
 * header; every operation takes the address of the handle and forwards to the
 * LLP operation on that header. Free also frees the header and clears the
 * handle. ---- */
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
KXAPI LLInt kx_InitIntStack(LLInt *stack);
KXAPI LLInt kx_InitIntQueue(LLInt *queue);
KXAPI int kx_PushIntStack(LLInt *stack, int32_t value);
KXAPI int kx_PopIntStack(LLInt *stack);
/* 1, or 0 when the integer cannot be allocated. */
KXAPI int kx_InsertIntQueue(LLInt *queue, int32_t value);
/* 1 with the head value in *value; 0 (nothing stored) for an empty queue. */
KXAPI int kx_RemoveIntQueue(LLInt *queue, int32_t *value);
KXAPI int kx_IsEmptyIntQueue(LLInt *queue);
/* Free the nodes and the header and clear the handle; the queue form also
 * frees its integers. */
KXAPI int kx_DestroyIntQueue(LLInt *queue);
KXAPI int kx_DestroyIntStack(LLInt *stack);

KX_END_DECLS

#endif
