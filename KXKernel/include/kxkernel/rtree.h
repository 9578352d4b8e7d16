/* RTree: a spatial index of items by axis-aligned 3-D boxes (Guttman's
 * R-tree with the linear split, 16 entries a node, minimum fill 8). The
 * caller owns the items; the tree owns its nodes and handle.
 *
 * Return conventions: each line states its result: kx_InsertInRTree 0 or
 * a failure code, the removals, finds and walks 1 (done) or 0, the
 * occupancy a count; the tree handle is null when it cannot be made. */
#ifndef KXKERNEL_RTREE_H
#define KXKERNEL_RTREE_H

#include "kxbase.h"

KX_BEGIN_DECLS

#define KX_RTREE_MAXFILL 16
#define KX_RTREE_MINFILL 8

/* An entry: a box of six floats (minimum x, y, z, then maximum x, y, z), then
 * the caller's item (in a leaf) or the child node (inside the tree). A box
 * whose minimum x exceeds its maximum x is undefined. */
typedef struct RTreeEntry {
    float box[6];
    void *item;
} RTreeEntry;

/* A node: level (0 for a leaf, parents one more than their children), the
 * number of occupied slots, and 16 slots; an empty slot has a NULL item and
 * occupied slots may sit anywhere among the 16. */
typedef struct RTreeNode {
    int16_t level;
    int16_t count;
    RTreeEntry entries[KX_RTREE_MAXFILL];
} RTreeNode;

/* The handle: the root node. */
struct RTree {
    struct RTreeNode *root;
};
typedef struct RTree RTree;

/* Called for each leaf entry a query accepts; returns nonzero to go on, 0 to
 * stop the walk. */
typedef struct RTreeVisitor {
    int (*callback)(void *userData, const RTreeEntry *entry, void *item);
    void *userData;
} RTreeVisitor;

/* A new tree whose root is an empty leaf; NULL when out of memory. */
KXAPI RTree *kx_ConstructRTree(void);
/* Frees every node and the handle (not the items). */
KXAPI void kx_DestroyRTree(RTree *tree);
/* 0; 2 when a node cannot be allocated (the tree is then unchanged); 4 for a
 * NULL tree or root, a NULL entry or a NULL item. */
KXAPI int kx_InsertInRTree(RTree *tree, const RTreeEntry *entry);
/* Removes the leaf entry whose item equals entry->item, searching subtrees
 * whose boxes overlap entry->box; 1 when removed, else 0. */
KXAPI int kx_RemoveFromRTree(RTree *tree, const RTreeEntry *entry);
/* Visits every leaf entry whose box overlaps (or touches) the query box, in
 * slot order, depth first. 1 when all were visited, 0 when the visitor
 * stopped the walk or the tree or visitor is NULL. */
KXAPI int kx_QueryRTree(RTree *tree, const float box[6], const RTreeVisitor *visitor);
/* Visits every leaf entry whose box the segment (start x, y, z, end x, y, z)
 * meets; with the containment flag set, only boxes that hold both ends.
 * Results as kx_QueryRTree. */
KXAPI int kx_RayQueryRTree(RTree *tree, int containment, const double segment[6], const RTreeVisitor *visitor);
/* Copies the box of the first leaf entry (depth first) holding item; 1 when
 * found, else 0. */
KXAPI int kx_FindBoxInRTree(RTree *tree, const void *item, float box[6]);
/* The union of every box in the tree; 1, or 0 with a zeroed box when empty. */
KXAPI int kx_SizeOfRTree(RTree *tree, float box[6]);
/* The number of items in the tree. */
KXAPI int kx_GetRTreeOccupancy(RTree *tree);

/* Whether the segments p1-p2 and q1-q2 cross in the plane with both
 * parameters strictly between 0.00001 and 0.99999; never when the
 * determinant of their directions is within 1e-12 of 0. */
KXAPI int kx_SegmentsCross2D(const double p1[2], const double p2[2], const double q1[2], const double q2[2]);

KX_END_DECLS

#endif
