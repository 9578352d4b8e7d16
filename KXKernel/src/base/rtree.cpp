// R-tree over single-precision 3-D boxes: Guttman's insertion, linear split
// and condensing removal, with fixed-size nodes of 16 entry slots.
#include "kxkernel/rtree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMax = KX_RTREE_MAXFILL;
constexpr int kMin = KX_RTREE_MINFILL;
// Deepest path a tree can have: every inner node below the root holds at
// least kMin entries, so 32 levels are far beyond any 32-bit item count.
constexpr int kMaxDepth = 64;

struct Box {
    float v[6];
};

// A box whose minimum x exceeds its maximum x.
constexpr Box kUndefined{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};

bool undefined(const float *b) { return b[0] > b[3]; }

float volume(const float *b) {
    if (undefined(b)) return 0.0f;
    return (b[3] - b[0]) * (b[4] - b[1]) * (b[5] - b[2]);
}

Box unite(const float *a, const float *b) {
    Box r;
    if (undefined(a)) {
        std::memcpy(r.v, b, sizeof r.v);
    } else if (undefined(b)) {
        std::memcpy(r.v, a, sizeof r.v);
    } else {
        for (int i = 0; i < 3; ++i) {
            r.v[i] = a[i] < b[i] ? a[i] : b[i];
            r.v[i + 3] = a[i + 3] > b[i + 3] ? a[i + 3] : b[i + 3];
        }
    }
    return r;
}

void setBox(float *dst, const Box &b) { std::memcpy(dst, b.v, sizeof b.v); }

// Touching boxes overlap.
bool overlap(const float *a, const float *b) {
    for (int i = 0; i < 3; ++i)
        if (a[i] > b[i + 3] || b[i] > a[i + 3]) return false;
    return true;
}

RTreeNode *child(const RTreeEntry &e) { return static_cast<RTreeNode *>(e.item); }

// The union of the node's entry boxes.
Box cover(const RTreeNode *n) {
    Box r = kUndefined;
    for (const RTreeEntry &e : n->entries)
        if (e.item) r = unite(r.v, e.box);
    return r;
}

RTreeNode *allocNode(int level) {
    auto *n = static_cast<RTreeNode *>(std::calloc(1, sizeof(RTreeNode)));
    if (n) n->level = int16_t(level);
    return n;
}

void freeSubtree(RTreeNode *n) {
    if (n->level > 0)
        for (RTreeEntry &e : n->entries)
            if (e.item) freeSubtree(child(e));
    std::free(n);
}

// Nodes set aside before an insertion changes anything, so that the
// insertion either completes or leaves the tree as it was.
struct NodePool {
    RTreeNode *nodes[kMaxDepth + 1];
    int n = 0;
    RTreeNode *take(int level) {
        RTreeNode *p = nodes[--n];
        std::memset(p, 0, sizeof *p);
        p->level = int16_t(level);
        return p;
    }
    void release() {
        while (n > 0) std::free(nodes[--n]);
    }
};

// The child entry needing the least volume enlargement to take the box; on
// equal enlargement the one of smaller volume, else the earlier one.
int chooseSubtree(const RTreeNode *n, const float *box) {
    int best = -1;
    float bestGrowth = 0.0f, bestVolume = 0.0f;
    for (int i = 0; i < kMax; ++i) {
        const RTreeEntry &e = n->entries[i];
        if (!e.item) continue;
        const float vol = volume(e.box);
        const float growth = volume(unite(e.box, box).v) - vol;
        if (best < 0 || growth < bestGrowth || (growth == bestGrowth && vol < bestVolume)) {
            best = i;
            bestGrowth = growth;
            bestVolume = vol;
        }
    }
    return best;
}

// Linear split of a full node and one more entry: the node keeps group 0 and
// `sibling` (empty, same level) receives group 1.
void splitNode(RTreeNode *node, const RTreeEntry &extra, RTreeNode *sibling) {
    constexpr int kAll = kMax + 1;
    RTreeEntry all[kAll];
    int m = 0;
    for (const RTreeEntry &e : node->entries)
        if (e.item) all[m++] = e;
    all[m++] = extra;

    // Seeds: on the axis of greatest normalised separation, the entry with the
    // lowest maximum seeds group 0 and the one with the highest minimum group 1.
    Box u = kUndefined;
    for (int k = 0; k < m; ++k) u = unite(u.v, all[k].box);
    int seed0 = -1, seed1 = -1;
    float bestSep = 0.0f;
    for (int a = 0; a < 3; ++a) {
        int hiMin = 0, loMax = 0;
        for (int k = 1; k < m; ++k) {
            if (all[k].box[a] > all[hiMin].box[a]) hiMin = k;
            if (all[k].box[a + 3] < all[loMax].box[a + 3]) loMax = k;
        }
        float width = u.v[a + 3] - u.v[a];
        if (width == 0.0f) width = 1.0f;
        const float sep = (all[hiMin].box[a] - all[loMax].box[a + 3]) / width;
        if (a == 0 || sep > bestSep) {
            bestSep = sep;
            seed0 = loMax;
            seed1 = hiMin;
        }
    }
    if (seed0 == seed1) seed0 = seed1 = -1;

    int group[kAll];
    Box gbox[2] = {kUndefined, kUndefined};
    int gcount[2] = {0, 0};
    auto assign = [&](int k, int g) {
        group[k] = g;
        gbox[g] = unite(gbox[g].v, all[k].box);
        ++gcount[g];
    };
    if (seed0 >= 0) {
        assign(seed0, 0);
        assign(seed1, 1);
    }
    const int cap = kAll - kMin; // a group this full takes no more
    for (int k = 0; k < m; ++k) {
        if (k == seed0 || k == seed1) continue;
        int g;
        if (gcount[0] >= cap) {
            g = 1;
        } else if (gcount[1] >= cap) {
            g = 0;
        } else {
            const float v0 = volume(gbox[0].v), v1 = volume(gbox[1].v);
            const float e0 = volume(unite(gbox[0].v, all[k].box).v) - v0;
            const float e1 = volume(unite(gbox[1].v, all[k].box).v) - v1;
            if (e0 != e1)
                g = e0 < e1 ? 0 : 1;
            else if (v0 != v1)
                g = v0 < v1 ? 0 : 1;
            else
                g = gcount[0] < gcount[1] ? 0 : 1;
        }
        assign(k, g);
    }

    std::memset(node->entries, 0, sizeof node->entries);
    std::memset(sibling->entries, 0, sizeof sibling->entries);
    node->count = sibling->count = 0;
    sibling->level = node->level;
    for (int k = 0; k < m; ++k) {
        RTreeNode *dst = group[k] == 0 ? node : sibling;
        dst->entries[dst->count++] = all[k];
    }
}

// Puts the entry into the first empty slot, or splits a full node; returns
// the new sibling of a split.
RTreeNode *addEntry(RTreeNode *n, const RTreeEntry &e, NodePool &pool) {
    if (n->count < kMax) {
        for (RTreeEntry &slot : n->entries)
            if (!slot.item) {
                slot = e;
                ++n->count;
                return nullptr;
            }
    }
    RTreeNode *sibling = pool.take(n->level);
    splitNode(n, e, sibling);
    return sibling;
}

RTreeNode *insertRec(RTreeNode *n, const RTreeEntry &e, int level, NodePool &pool) {
    if (n->level > level) {
        RTreeEntry &chosen = n->entries[chooseSubtree(n, e.box)];
        RTreeNode *sibling = insertRec(child(chosen), e, level, pool);
        if (!sibling) {
            setBox(chosen.box, unite(chosen.box, e.box));
            return nullptr;
        }
        setBox(chosen.box, cover(child(chosen)));
        RTreeEntry branch;
        setBox(branch.box, cover(sibling));
        branch.item = sibling;
        return addEntry(n, branch, pool);
    }
    return addEntry(n, e, pool);
}

// Inserts an entry into a node of the given level, first setting aside every
// node the insertion will need (taken from `spare` before allocating).
// Returns 0, 2 out of memory (tree unchanged) or 4 for a level the tree has
// no node of.
int insertAt(RTree *tree, const RTreeEntry &e, int level, NodePool *spare) {
    RTreeNode *n = tree->root;
    if (level < 0 || level > n->level) return 4;
    // Walk the path the insertion will take; the nodes that split are the
    // full ones at its bottom, plus a new root when every one of them is full.
    bool full[kMaxDepth];
    int depth = 0;
    for (;;) {
        if (depth >= kMaxDepth) return 4;
        full[depth++] = n->count >= kMax;
        if (n->level == level) break;
        const int i = chooseSubtree(n, e.box);
        if (i < 0) return 4;
        n = child(n->entries[i]);
    }
    int need = 0;
    while (need < depth && full[depth - 1 - need]) ++need;
    if (need == depth) ++need;

    NodePool pool;
    while (pool.n < need) {
        RTreeNode *p = (spare && spare->n > 0) ? spare->nodes[--spare->n] : allocNode(0);
        if (!p) {
            pool.release();
            return 2;
        }
        pool.nodes[pool.n++] = p;
    }

    RTreeNode *root = tree->root;
    if (RTreeNode *sibling = insertRec(root, e, level, pool)) {
        RTreeNode *r = pool.take(root->level + 1);
        setBox(r->entries[0].box, cover(root));
        r->entries[0].item = root;
        setBox(r->entries[1].box, cover(sibling));
        r->entries[1].item = sibling;
        r->count = 2;
        tree->root = r;
    }
    pool.release();
    return 0;
}

struct Orphans {
    RTreeNode *nodes[kMaxDepth];
    int n = 0;
};

// Clears the leaf slot holding the item; on the way back up, children left
// under the minimum fill are cut out and remembered, others get their box
// recomputed.
bool removeRec(RTreeNode *n, const RTreeEntry &e, Orphans &orphans) {
    if (n->level == 0) {
        for (RTreeEntry &slot : n->entries)
            if (slot.item && slot.item == e.item) {
                slot = RTreeEntry{};
                --n->count;
                return true;
            }
        return false;
    }
    // No inner box covers an undefined box: such an entry is looked for
    // everywhere, so that every item inserted can be taken out again.
    const bool anywhere = undefined(e.box);
    for (RTreeEntry &slot : n->entries) {
        if (!slot.item || (!anywhere && !overlap(slot.box, e.box))) continue;
        RTreeNode *c = child(slot);
        if (!removeRec(c, e, orphans)) continue;
        if (c->count >= kMin) {
            setBox(slot.box, cover(c));
        } else {
            if (orphans.n < kMaxDepth) orphans.nodes[orphans.n++] = c;
            slot = RTreeEntry{};
            --n->count;
        }
        return true;
    }
    return false;
}

// Segment filter: the outcode of a point against a box, bit i when below the
// minimum on axis i, bit i + 3 when above the maximum.
int outcode(const double *p, const float *b) {
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (p[i] < double(b[i])) code |= 1 << i;
        if (p[i] > double(b[i + 3])) code |= 1 << (i + 3);
    }
    return code;
}

// Whether the segment meets the closed box: the part of it inside every slab.
bool clipMeets(const double *s, const double *e, const float *b) {
    double t0 = 0.0, t1 = 1.0;
    for (int i = 0; i < 3; ++i) {
        const double lo = b[i], hi = b[i + 3], d = e[i] - s[i];
        if (d == 0.0) {
            if (s[i] < lo || s[i] > hi) return false;
            continue;
        }
        double ta = (lo - s[i]) / d, tb = (hi - s[i]) / d;
        if (ta > tb) std::swap(ta, tb);
        if (ta > t0) t0 = ta;
        if (tb < t1) t1 = tb;
        if (t0 > t1) return false;
    }
    return true;
}

bool segmentAccepts(const float *b, const double *seg, bool containment) {
    const int cs = outcode(seg, b), ce = outcode(seg + 3, b);
    if (cs == ce) return cs == 0;
    if (containment) return false;
    if (cs & ce) return false; // both ends beyond the same face
    return clipMeets(seg, seg + 3, b);
}

template <class Accept>
bool walk(const RTreeNode *n, const Accept &accept, const RTreeVisitor &v) {
    for (const RTreeEntry &e : n->entries) {
        if (!e.item || !accept(e.box)) continue;
        if (n->level > 0) {
            if (!walk(child(e), accept, v)) return false;
        } else if (v.callback(v.userData, &e, e.item) == 0) {
            return false;
        }
    }
    return true;
}

const RTreeEntry *findItem(const RTreeNode *n, const void *item) {
    for (const RTreeEntry &e : n->entries) {
        if (!e.item) continue;
        if (n->level == 0) {
            if (e.item == item) return &e;
        } else if (const RTreeEntry *f = findItem(child(e), item)) {
            return f;
        }
    }
    return nullptr;
}

int countItems(const RTreeNode *n) {
    if (n->level == 0) return n->count;
    int k = 0;
    for (const RTreeEntry &e : n->entries)
        if (e.item) k += countItems(child(e));
    return k;
}

bool usable(const RTree *tree) { return tree && tree->root; }

} // namespace

RTree *kx_ConstructRTree(void) {
    auto *t = static_cast<RTree *>(std::malloc(sizeof(RTree)));
    if (!t) return nullptr;
    t->root = allocNode(0);
    if (!t->root) {
        std::free(t);
        return nullptr;
    }
    return t;
}

void kx_DestroyRTree(RTree *tree) {
    if (!tree) return;
    if (tree->root) freeSubtree(tree->root);
    std::free(tree);
}

int kx_InsertInRTree(RTree *tree, const RTreeEntry *entry) {
    if (!usable(tree) || !entry || !entry->item) return 4;
    return insertAt(tree, *entry, 0, nullptr);
}

int kx_RemoveFromRTree(RTree *tree, const RTreeEntry *entry) {
    if (!usable(tree) || !entry || !entry->item) return 0;
    Orphans orphans;
    if (!removeRec(tree->root, *entry, orphans)) return 0;

    // Put the entries of the cut-out nodes back at their nodes' levels,
    // highest level first; each emptied node serves as a spare for splits.
    NodePool spare;
    for (int k = orphans.n - 1; k >= 0; --k) {
        RTreeNode *o = orphans.nodes[k];
        RTreeEntry held[kMax];
        int m = 0;
        for (const RTreeEntry &e : o->entries)
            if (e.item) held[m++] = e;
        const int level = o->level;
        spare.nodes[spare.n++] = o;
        for (int i = 0; i < m; ++i) {
            if (insertAt(tree, held[i], level, &spare) != 0) {
                // Out of memory: the entry cannot go back. Drop its subtree
                // rather than leave a dangling branch.
                if (level > 0) freeSubtree(child(held[i]));
            }
        }
    }
    spare.release();

    // A root with a single child hands the root over to it.
    RTreeNode *r = tree->root;
    while (r->level > 0 && r->count <= 1) {
        RTreeNode *only = nullptr;
        for (const RTreeEntry &e : r->entries)
            if (e.item) only = child(e);
        if (!only) {
            r->level = 0;
            break;
        }
        std::free(r);
        r = only;
    }
    tree->root = r;
    return 1;
}

int kx_QueryRTree(RTree *tree, const float box[6], const RTreeVisitor *visitor) {
    if (!usable(tree) || !box || !visitor || !visitor->callback) return 0;
    return walk(tree->root, [box](const float *b) { return overlap(b, box); }, *visitor) ? 1 : 0;
}

int kx_RayQueryRTree(RTree *tree, int containment, const double segment[6], const RTreeVisitor *visitor) {
    if (!usable(tree) || !segment || !visitor || !visitor->callback) return 0;
    const bool contain = containment != 0;
    return walk(tree->root, [segment, contain](const float *b) { return segmentAccepts(b, segment, contain); },
                *visitor)
               ? 1
               : 0;
}

int kx_FindBoxInRTree(RTree *tree, const void *item, float box[6]) {
    if (!usable(tree) || !item) return 0;
    const RTreeEntry *e = findItem(tree->root, item);
    if (!e) return 0;
    if (box) std::memcpy(box, e->box, sizeof e->box);
    return 1;
}

int kx_SizeOfRTree(RTree *tree, float box[6]) {
    if (!usable(tree) || tree->root->count == 0) {
        if (box) std::memset(box, 0, 6 * sizeof(float));
        return 0;
    }
    const Box u = cover(tree->root);
    if (box) std::memcpy(box, u.v, sizeof u.v);
    return 1;
}

int kx_GetRTreeOccupancy(RTree *tree) { return usable(tree) ? countItems(tree->root) : 0; }

int kx_SegmentsCross2D(const double p1[2], const double p2[2], const double q1[2], const double q2[2]) {
    const double d1x = p2[0] - p1[0], d1y = p2[1] - p1[1];
    const double d2x = q2[0] - q1[0], d2y = q2[1] - q1[1];
    const double det = d1x * d2y - d1y * d2x;
    if (std::fabs(det) <= 1e-12) return 0;
    const double rx = q1[0] - p1[0], ry = q1[1] - p1[1];
    const double t = (rx * d2y - ry * d2x) / det;
    const double u = (rx * d1y - ry * d1x) / det;
    const double lo = 0.00001, hi = 0.99999;
    return (t > lo && t < hi && u > lo && u < hi) ? 1 : 0;
}
