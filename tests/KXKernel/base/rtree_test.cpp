// R-tree: structure after splits and removals, and every query checked
// against a brute-force scan of the live boxes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kxkernel/rtree.h"
#include "support/child_process.h"

// The sanitizer pass instruments the kernel, not the test files: whether
// AddressSanitizer's run time is in the process tells.
extern "C" void __asan_init() __attribute__((weak));

namespace {

using Box = std::array<float, 6>;

RTreeEntry entry(const Box &b, void *item) {
    RTreeEntry e;
    std::copy(b.begin(), b.end(), e.box);
    e.item = item;
    return e;
}

int collect(void *user, const RTreeEntry *, void *item) {
    static_cast<std::vector<void *> *>(user)->push_back(item);
    return 1;
}

std::vector<void *> queryBox(RTree *t, const Box &q) {
    std::vector<void *> v;
    RTreeVisitor vis{collect, &v};
    EXPECT_EQ(kx_QueryRTree(t, q.data(), &vis), 1);
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<void *> querySegment(RTree *t, const std::array<double, 6> &s, int containment) {
    std::vector<void *> v;
    RTreeVisitor vis{collect, &v};
    EXPECT_EQ(kx_RayQueryRTree(t, containment, s.data(), &vis), 1);
    std::sort(v.begin(), v.end());
    return v;
}

// Walks the tree checking levels, counts, minimum fill below the root and
// that every inner entry's box holds its child's boxes; returns the items.
void checkNode(const RTreeNode *n, bool isRoot, float *cover, int &items) {
    int occupied = 0;
    for (int i = 0; i < 3; ++i) {
        cover[i] = INFINITY;
        cover[i + 3] = -INFINITY;
    }
    for (const RTreeEntry &e : n->entries) {
        if (!e.item) continue;
        ++occupied;
        for (int i = 0; i < 3; ++i) {
            cover[i] = std::min(cover[i], e.box[i]);
            cover[i + 3] = std::max(cover[i + 3], e.box[i + 3]);
        }
        if (n->level == 0) {
            ++items;
            continue;
        }
        const auto *c = static_cast<const RTreeNode *>(e.item);
        ASSERT_EQ(c->level, n->level - 1);
        float inner[6];
        checkNode(c, false, inner, items);
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(e.box[i], inner[i]);
            EXPECT_GE(e.box[i + 3], inner[i + 3]);
        }
    }
    EXPECT_EQ(n->count, occupied);
    if (!isRoot) {
        EXPECT_GE(occupied, KX_RTREE_MINFILL);
    }
    if (isRoot && n->level > 0) {
        EXPECT_GE(occupied, 2);
    }
}

int checkTree(const RTree *t) {
    int items = 0;
    float cover[6];
    checkNode(t->root, true, cover, items);
    return items;
}

// Segment against a closed box by separating axes: the three box axes and
// the three cross products of the segment direction with them.
bool segmentMeetsBox(const std::array<double, 6> &s, const Box &b) {
    double c[3], h[3], m[3], w[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = (double(b[i]) + double(b[i + 3])) / 2;
        h[i] = (double(b[i + 3]) - double(b[i])) / 2;
        w[i] = (s[i + 3] - s[i]) / 2;
        m[i] = (s[i] + s[i + 3]) / 2 - c[i];
        if (std::fabs(m[i]) > h[i] + std::fabs(w[i])) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        if (std::fabs(m[j] * w[k] - m[k] * w[j]) > h[j] * std::fabs(w[k]) + h[k] * std::fabs(w[j])) return false;
    }
    return true;
}

bool boxHoldsSegment(const std::array<double, 6> &s, const Box &b) {
    for (int i = 0; i < 3; ++i)
        for (int p = 0; p < 2; ++p)
            if (s[i + 3 * p] < b[i] || s[i + 3 * p] > b[i + 3]) return false;
    return true;
}

bool boxesOverlap(const Box &a, const Box &b) {
    for (int i = 0; i < 3; ++i)
        if (a[i] > b[i + 3] || b[i] > a[i + 3]) return false;
    return true;
}

struct Tree {
    RTree *t = kx_ConstructRTree();
    ~Tree() { kx_DestroyRTree(t); }
};

TEST(RTree, SeventeenthEntrySplitsTheRootLeaf) {
    Tree tree;
    static int items[17];
    for (int i = 0; i < 16; ++i) {
        RTreeEntry e = entry({float(i), 0, 0, float(i) + 0.5f, 1, 1}, &items[i]);
        ASSERT_EQ(kx_InsertInRTree(tree.t, &e), 0);
    }
    EXPECT_EQ(tree.t->root->level, 0);
    EXPECT_EQ(tree.t->root->count, 16);
    RTreeEntry e = entry({16, 0, 0, 16.5f, 1, 1}, &items[16]);
    ASSERT_EQ(kx_InsertInRTree(tree.t, &e), 0);
    const RTreeNode *root = tree.t->root;
    ASSERT_EQ(root->level, 1);
    ASSERT_EQ(root->count, 2);
    const auto *l0 = static_cast<const RTreeNode *>(root->entries[0].item);
    const auto *l1 = static_cast<const RTreeNode *>(root->entries[1].item);
    EXPECT_EQ(l0->level, 0);
    // Boxes strung along x: the lowest maximum (box 0) seeds group 0 and the
    // highest minimum (box 16) group 1; boxes 1.. need less growth of group 0
    // until it holds 9, and the rest must go to group 1.
    EXPECT_EQ(l0->count, 9);
    EXPECT_EQ(l1->count, 8);
    const float low[6] = {0, 0, 0, 8.5f, 1, 1}, high[6] = {9, 0, 0, 16.5f, 1, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(root->entries[0].box[i], low[i]);
        EXPECT_EQ(root->entries[1].box[i], high[i]);
    }
    EXPECT_EQ(l0->entries[0].item, &items[0]);
    EXPECT_EQ(l1->entries[0].item, &items[9]);
    EXPECT_EQ(checkTree(tree.t), 17);
    EXPECT_EQ(kx_GetRTreeOccupancy(tree.t), 17);

    // Between the two leaves the new box grows either by the same volume
    // (0.375); the leaf of smaller volume (the high one, 7.5 < 8.5) takes it.
    static int between;
    RTreeEntry m = entry({8.625f, 0, 0, 8.875f, 1, 1}, &between);
    ASSERT_EQ(kx_InsertInRTree(tree.t, &m), 0);
    EXPECT_EQ(l0->count, 9);
    EXPECT_EQ(l1->count, 9);
    EXPECT_EQ(root->entries[1].box[0], 8.625f);
    EXPECT_EQ(root->entries[0].box[3], 8.5f);
}

// The split seeds on the axis of greatest separation, whichever it is:
// the same string of boxes laid along y and along z (x spans of equal width
// that all overlap) splits into the same two runs as along x.
TEST(RTree, SplitSeedsOnTheAxisOfGreatestSeparation) {
    for (int axis : {1, 2}) {
        SCOPED_TRACE(axis);
        Tree tree;
        static int items[17];
        auto strung = [&](float lo, float hi) {
            float b[6] = {0, 0, 0, 1, 1, 1};
            b[axis] = lo;
            b[axis + 3] = hi;
            return std::array<float, 6>{b[0], b[1], b[2], b[3], b[4], b[5]};
        };
        for (int i = 0; i < 17; ++i) {
            const std::array<float, 6> b = strung(float(i), float(i) + 0.5f);
            RTreeEntry e = entry({b[0], b[1], b[2], b[3], b[4], b[5]}, &items[i]);
            ASSERT_EQ(kx_InsertInRTree(tree.t, &e), 0);
        }
        const RTreeNode *root = tree.t->root;
        ASSERT_EQ(root->level, 1);
        ASSERT_EQ(root->count, 2);
        const std::array<float, 6> low = strung(0, 8.5f), high = strung(9, 16.5f);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(root->entries[0].box[i], low[size_t(i)]) << i;
            EXPECT_EQ(root->entries[1].box[i], high[size_t(i)]) << i;
        }
        EXPECT_EQ(checkTree(tree.t), 17);
    }
}

TEST(RTree, RemovalBelowMinimumFillReinsertsAndShortensTheTree) {
    Tree tree;
    static int items[18];
    std::vector<Box> boxes;
    for (int i = 0; i < 18; ++i) {
        boxes.push_back({float(i), 0, 0, float(i) + 0.5f, 1, 1});
        RTreeEntry e = entry(boxes.back(), &items[i]);
        ASSERT_EQ(kx_InsertInRTree(tree.t, &e), 0);
    }
    ASSERT_EQ(tree.t->root->level, 1);
    const auto *low = static_cast<const RTreeNode *>(tree.t->root->entries[0].item);
    const auto *high = static_cast<const RTreeNode *>(tree.t->root->entries[1].item);
    ASSERT_EQ(low->count, 9);
    ASSERT_EQ(high->count, 9);
    // 8 left in the high leaf: it stays, and its box shrinks to its entries.
    RTreeEntry e17 = entry(boxes[17], &items[17]);
    ASSERT_EQ(kx_RemoveFromRTree(tree.t, &e17), 1);
    EXPECT_EQ(tree.t->root->level, 1);
    EXPECT_EQ(tree.t->root->entries[1].box[3], 16.5f);
    // 7 left: the leaf is dissolved, its entries go back into the other leaf,
    // and the root with a single child gives way to it.
    RTreeEntry e16 = entry(boxes[16], &items[16]);
    ASSERT_EQ(kx_RemoveFromRTree(tree.t, &e16), 1);
    EXPECT_EQ(tree.t->root->level, 0);
    EXPECT_EQ(tree.t->root->count, 16);
    EXPECT_EQ(checkTree(tree.t), 16);
    std::vector<void *> want;
    for (int i = 0; i < 16; ++i) want.push_back(&items[i]);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(queryBox(tree.t, {-100, -100, -100, 100, 100, 100}), want);
}

TEST(RTree, TouchingBoxesOverlapAndVisitorCanStop) {
    Tree tree;
    int a = 0, b = 0;
    RTreeEntry ea = entry({0, 0, 0, 1, 1, 1}, &a), eb = entry({2, 2, 2, 3, 3, 3}, &b);
    kx_InsertInRTree(tree.t, &ea);
    kx_InsertInRTree(tree.t, &eb);
    EXPECT_EQ(queryBox(tree.t, {1, 1, 1, 2, 2, 2}), (std::vector<void *>{std::min<void *>(&a, &b), std::max<void *>(&a, &b)}));
    EXPECT_EQ(queryBox(tree.t, {1.0001f, 0, 0, 1.9f, 5, 5}), std::vector<void *>{});

    int calls = 0;
    RTreeVisitor stop{[](void *u, const RTreeEntry *, void *) {
                          ++*static_cast<int *>(u);
                          return 0;
                      },
                      &calls};
    const float all[6] = {-10, -10, -10, 10, 10, 10};
    EXPECT_EQ(kx_QueryRTree(tree.t, all, &stop), 0);
    EXPECT_EQ(calls, 1);
    const double seg[6] = {0.5, 0.5, 0.5, 0.6, 0.6, 0.6};
    calls = 0;
    EXPECT_EQ(kx_RayQueryRTree(tree.t, 0, seg, &stop), 0);
    EXPECT_EQ(calls, 1);
}

TEST(RTree, NullArgumentsAndEmptyTree) {
    int a = 0;
    RTreeEntry e = entry({0, 0, 0, 1, 1, 1}, &a);
    EXPECT_EQ(kx_InsertInRTree(nullptr, &e), 4);
    EXPECT_EQ(kx_RemoveFromRTree(nullptr, &e), 0);
    EXPECT_EQ(kx_GetRTreeOccupancy(nullptr), 0);
    std::vector<void *> v;
    RTreeVisitor vis{collect, &v};
    const float q[6] = {0, 0, 0, 1, 1, 1};
    EXPECT_EQ(kx_QueryRTree(nullptr, q, &vis), 0);
    kx_DestroyRTree(nullptr);

    Tree tree;
    RTreeEntry nullItem = entry({0, 0, 0, 1, 1, 1}, nullptr);
    EXPECT_EQ(kx_InsertInRTree(tree.t, &nullItem), 4); // a null item would read as an empty slot
    EXPECT_EQ(kx_InsertInRTree(tree.t, nullptr), 4);
    float box[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(kx_SizeOfRTree(tree.t, box), 0);
    for (float f : box) EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(kx_RemoveFromRTree(tree.t, &e), 0);
    EXPECT_EQ(kx_FindBoxInRTree(tree.t, &a, box), 0);
    EXPECT_EQ(kx_QueryRTree(tree.t, q, &vis), 1);
    EXPECT_TRUE(v.empty());
}

TEST(RTree, SegmentFilterCases) {
    Tree tree;
    int a = 0;
    RTreeEntry e = entry({0, 0, 0, 2, 2, 2}, &a);
    kx_InsertInRTree(tree.t, &e);
    const std::vector<void *> hit{&a}, miss{};
    struct Case {
        std::array<double, 6> seg;
        int containment;
        bool accepted;
        const char *what;
    };
    const Case cases[] = {
        {{0.5, 0.5, 0.5, 1.5, 1.5, 1.5}, 0, true, "wholly inside"},
        {{0.5, 0.5, 0.5, 1.5, 1.5, 1.5}, 1, true, "wholly inside, containment"},
        {{0, 0, 0, 2, 2, 2}, 1, true, "corner to corner, on the box"},
        {{3, 0, 0, 4, 2, 2}, 0, false, "both ends beyond the same face"},
        {{3, -1, 0, 4, 5, 2}, 0, false, "beyond max x, different outcodes"},
        {{1, 1, 1, 5, 1, 1}, 1, false, "leaving the box, containment"},
        {{1, 1, 1, 5, 1, 1}, 0, true, "leaving the box"},
        {{-1, 1, 1, 5, 1, 1}, 0, true, "passing through in x"},
        {{1, 1, -5, 1, 1, 5}, 0, true, "passing through along z"},
        {{-1, -1, 5, 3, 3, 5}, 0, false, "crossing above the box"},
        {{-1, 3, 1, 3, -1, 1}, 0, true, "crossing a corner region"},
        {{-1, 5.5, 1, 5.5, -1, 1}, 0, false, "passing beside a corner"},
        {{2, 2, 2, 3, 3, 3}, 0, true, "touching a corner from outside"},
        {{-0.5, 3, 1, 0.5, -1, 1}, 0, true, "a step of exactly one in x, crossing in y"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(querySegment(tree.t, c.seg, c.containment), c.accepted ? hit : miss) << c.what;
}

TEST(RTree, SegmentsCross2D) {
    struct Case {
        double p1[2], p2[2], q1[2], q2[2];
        int result;
    };
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1},        // an X
        {{0, 0}, {2, 0}, {1, 0}, {1, 2}, 0},        // T: one parameter 0
        {{0, 0}, {2, 0}, {2, 0}, {3, 5}, 0},        // shared endpoint
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}, 0},        // parallel
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 1},
        {{0, 0}, {1, 0}, {0.999995, -1}, {0.999995, 1}, 0}, // beyond 0.99999
        {{0, 0}, {1, 0}, {0.99998, -1}, {0.99998, 1}, 1},
        {{0, 0}, {1e-7, 0}, {0, -1e-7}, {1e-7, 1e-7}, 0}, // determinant under 1e-12
        {{0, 0}, {2, 2}, {3, 0}, {5, -2}, 0},       // lines cross outside both
    };
    for (const Case &c : cases) EXPECT_EQ(kx_SegmentsCross2D(c.p1, c.p2, c.q1, c.q2), c.result);
}

// Many items with one box: every split finds its seeds in the same entry,
// so the groups fill by the tie rules alone; the tree keeps its minimum fill
// and depth, reports every item to a query of that box and none to a query
// beside it, and gives each item up by its pointer.
TEST(RTree, ManyEqualBoxes) {
    for (const Box &b : {Box{1, 2, 3, 4, 5, 6}, Box{1, 2, 3, 1, 2, 3}, Box{1, 2, 3, 4, 5, 3}}) {
        Tree tree;
        std::vector<int> ids(1000);
        std::vector<void *> all;
        for (int &id : ids) {
            RTreeEntry e = entry(b, &id);
            ASSERT_EQ(kx_InsertInRTree(tree.t, &e), 0);
            all.push_back(&id);
        }
        std::sort(all.begin(), all.end());
        EXPECT_EQ(checkTree(tree.t), 1000);
        // At least 8 entries a node below the root: 1000 items need at most
        // 125 leaves, 15 nodes above them, then 1 root.
        EXPECT_LE(tree.t->root->level, 3);
        EXPECT_EQ(queryBox(tree.t, b), all);
        EXPECT_EQ(queryBox(tree.t, {b[3] + 0.5f, 0, 0, b[3] + 1, 10, 10}), std::vector<void *>{});
        float size[6];
        ASSERT_EQ(kx_SizeOfRTree(tree.t, size), 1);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(size[i], b[size_t(i)]);
        std::mt19937 rng(7);
        std::vector<size_t> order(ids.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::shuffle(order.begin(), order.end(), rng);
        int left = 1000;
        for (size_t k : order) {
            RTreeEntry e = entry(b, &ids[k]);
            ASSERT_EQ(kx_RemoveFromRTree(tree.t, &e), 1);
            EXPECT_EQ(kx_GetRTreeOccupancy(tree.t), --left);
            if (left % 111 == 0) EXPECT_EQ(checkTree(tree.t), left);
        }
        EXPECT_EQ(tree.t->root->level, 0);
    }
}

// Leaf entries a box query looks at: those of every leaf reached through
// inner entries whose boxes overlap the query.
int entriesExamined(const RTreeNode *n, const Box &q) {
    int seen = 0;
    for (const RTreeEntry &e : n->entries) {
        if (!e.item) continue;
        if (n->level == 0)
            ++seen;
        else if (boxesOverlap({e.box[0], e.box[1], e.box[2], e.box[3], e.box[4], e.box[5]}, q))
            seen += entriesExamined(static_cast<const RTreeNode *>(e.item), q);
    }
    return seen;
}

// Boxes on a grid in shuffled order: a query of one cell looks at a few
// leaves, and sixty-four times the items cost at most four times the work.
TEST(RTree, AQueryOfOneCellLooksAtAFewLeaves) {
    auto work = [](int side) {
        Tree tree;
        std::vector<int> ids(size_t(side * side));
        std::vector<Box> boxes;
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j)
                boxes.push_back({float(i), float(j), 0, float(i) + 0.8f, float(j) + 0.8f, 1});
        std::vector<size_t> order(boxes.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::shuffle(order.begin(), order.end(), std::mt19937(3));
        for (size_t k : order) {
            RTreeEntry e = entry(boxes[k], &ids[k]);
            EXPECT_EQ(kx_InsertInRTree(tree.t, &e), 0);
        }
        int most = 0;
        for (int c = 0; c < 50; ++c) {
            const Box &b = boxes[size_t(c * 7919) % boxes.size()];
            const Box q{b[0] + 0.1f, b[1] + 0.1f, 0.5f, b[0] + 0.2f, b[1] + 0.2f, 0.5f};
            EXPECT_EQ(queryBox(tree.t, q).size(), 1u);
            most = std::max(most, entriesExamined(tree.t->root, q));
        }
        return most;
    };
    // 256 and 16384 items.
    const int small = work(16), large = work(128);
    EXPECT_LE(small, 128) << small;
    EXPECT_LE(large, 4 * small) << small << " " << large;
}

// An item with an undefined box (minimum x above maximum x) can be taken
// out again like any other, wherever the splits have put it.
TEST(RTree, ItemsWithUndefinedBoxesCanBeRemoved) {
    Tree tree;
    static int items[60], odd[5];
    for (int i = 0; i < 60; ++i) {
        RTreeEntry e = entry({float(i), 0, 0, float(i) + 0.5f, 1, 1}, &items[i]);
        ASSERT_EQ(kx_InsertInRTree(tree.t, &e), 0);
        if (i % 12 == 5) {
            RTreeEntry u = entry({float(i), 0, 0, float(i) - 1, 1, 1}, &odd[i / 12]);
            ASSERT_EQ(kx_InsertInRTree(tree.t, &u), 0);
        }
    }
    ASSERT_GT(tree.t->root->level, 0);
    EXPECT_EQ(kx_GetRTreeOccupancy(tree.t), 65);
    for (int k = 0; k < 5; ++k) {
        const float x = float(k * 12 + 5);
        RTreeEntry u = entry({x, 0, 0, x - 1, 1, 1}, &odd[k]);
        EXPECT_EQ(kx_RemoveFromRTree(tree.t, &u), 1) << k;
        float b[6];
        EXPECT_EQ(kx_FindBoxInRTree(tree.t, &odd[k], b), 0) << k;
    }
    EXPECT_EQ(kx_GetRTreeOccupancy(tree.t), 60);
    EXPECT_EQ(checkTree(tree.t), 60);
    EXPECT_EQ(queryBox(tree.t, {-100, -100, -100, 100, 100, 100}).size(), 60u);
}

// Out of memory in an insertion gives 2 and leaves the tree whole: every
// item inserted before is still found, and the tree can be destroyed.
TEST(RTree, InsertionOutOfMemoryLeavesTheTreeWhole) {
    if (__asan_init != nullptr) GTEST_SKIP() << "an address-space limit cannot hold with AddressSanitizer";
    const std::string failed = kxtest::runInChild([] {
        long pages = 0;
        if (FILE *f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(24) << 20);
        rlimit rl{limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &rl) != 0) return false;
        RTree *t = kx_ConstructRTree();
        if (!t) return false;
        int rc = 0;
        uintptr_t n = 0;
        while (rc == 0 && n < 50000000) {
            const float x = float(n % 1000), y = float(n / 1000 % 1000), z = float(n / 1000000);
            RTreeEntry e = entry({x, y, z, x + 0.5f, y + 0.5f, z + 0.5f}, reinterpret_cast<void *>(n + 1));
            rc = kx_InsertInRTree(t, &e);
            if (rc == 0) ++n;
        }
        if (rc != 2) return false;
        if (kx_GetRTreeOccupancy(t) != int(n)) return false;
        int found = 0;
        RTreeVisitor count{[](void *u, const RTreeEntry *, void *) { return ++*static_cast<int *>(u), 1; },
                           &found};
        const float all[6] = {-1, -1, -1, 2000, 2000, 2000};
        if (kx_QueryRTree(t, all, &count) != 1 || found != int(n)) return false;
        float b[6];
        if (kx_FindBoxInRTree(t, reinterpret_cast<void *>(n), b) != 1) return false;
        kx_DestroyRTree(t);
        return true;
    });
    EXPECT_EQ(failed, "");
}

// Random trees checked against brute force through inserts and removals.
struct RandomCase {
    unsigned seed;
    int items;
    float maxSize; // box extents drawn from [0, maxSize]
    bool flat;     // every box and segment at z = 0, as in (u, v) use
};

class RTreeRandom : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RTreeRandom, QueriesAgreeWithBruteForce) {
    const RandomCase rc = GetParam();
    std::mt19937 rng(rc.seed);
    std::uniform_real_distribution<float> pos(0.0f, 100.0f), ext(0.0f, rc.maxSize);
    std::uniform_real_distribution<double> far(-20.0, 120.0), len(-15.0, 15.0), unit(0.0, 1.0);

    std::vector<int> ids(size_t(rc.items));
    std::vector<Box> boxes(ids.size());
    std::vector<bool> live(ids.size(), false);
    Tree tree;
    auto randomBox = [&] {
        Box b;
        for (int i = 0; i < 3; ++i) {
            b[i] = pos(rng);
            b[i + 3] = b[i] + ext(rng);
        }
        if (rc.flat) b[2] = b[5] = 0.0f;
        return b;
    };
    auto randomSegment = [&] {
        std::array<double, 6> s;
        const bool shortOne = unit(rng) < 0.5;
        for (int i = 0; i < 3; ++i) {
            s[i] = far(rng);
            s[i + 3] = shortOne ? s[i] + len(rng) : far(rng);
        }
        if (rc.flat) s[2] = s[5] = 0.0;
        return s;
    };
    auto expectAgreement = [&](int queries) {
        for (int q = 0; q < queries; ++q) {
            Box qb = randomBox();
            for (int i = 0; i < 3; ++i) qb[i + 3] += ext(rng) * 2; // a little larger than an item
            std::vector<void *> want;
            for (size_t k = 0; k < ids.size(); ++k)
                if (live[k] && boxesOverlap(boxes[k], qb)) want.push_back(&ids[k]);
            std::sort(want.begin(), want.end());
            ASSERT_EQ(queryBox(tree.t, qb), want) << "box query " << q;

            const std::array<double, 6> s = randomSegment();
            for (int containment : {0, 1}) {
                want.clear();
                for (size_t k = 0; k < ids.size(); ++k)
                    if (live[k] && (containment ? boxHoldsSegment(s, boxes[k]) : segmentMeetsBox(s, boxes[k])))
                        want.push_back(&ids[k]);
                std::sort(want.begin(), want.end());
                ASSERT_EQ(querySegment(tree.t, s, containment), want)
                    << "segment query " << q << " containment " << containment;
            }
        }
    };
    int liveCount = 0;
    auto expectWhole = [&] {
        EXPECT_EQ(checkTree(tree.t), liveCount);
        EXPECT_EQ(kx_GetRTreeOccupancy(tree.t), liveCount);
        Box u{INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
        for (size_t k = 0; k < ids.size(); ++k)
            if (live[k])
                for (int i = 0; i < 3; ++i) {
                    u[i] = std::min(u[i], boxes[k][i]);
                    u[i + 3] = std::max(u[i + 3], boxes[k][i + 3]);
                }
        float size[6];
        ASSERT_EQ(kx_SizeOfRTree(tree.t, size), liveCount > 0 ? 1 : 0);
        if (liveCount > 0) {
            for (int i = 0; i < 6; ++i) EXPECT_EQ(size[i], u[size_t(i)]);
        }
    };

    for (size_t k = 0; k < ids.size(); ++k) {
        boxes[k] = randomBox();
        RTreeEntry e = entry(boxes[k], &ids[k]);
        ASSERT_EQ(kx_InsertInRTree(tree.t, &e), 0);
        live[k] = true;
        ++liveCount;
    }
    expectWhole();
    expectAgreement(150);

    // Every item's box can be found again.
    for (size_t k = 0; k < ids.size(); k += 7) {
        float b[6];
        ASSERT_EQ(kx_FindBoxInRTree(tree.t, &ids[k], b), 1);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], boxes[k][size_t(i)]);
    }

    // Remove in random order, checking along the way; a second removal of the
    // same item, or one with a box that misses it, finds nothing.
    std::vector<size_t> order(ids.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), rng);
    bool reinserted = false;
    for (size_t n = 0; n < order.size(); ++n) {
        const size_t k = order[n];
        if (tree.t->root->level > 0) { // a root leaf has no boxes to steer by
            const Box away{1000, 1000, 1000, 1001, 1001, 1001};
            RTreeEntry miss = entry(away, &ids[k]);
            ASSERT_EQ(kx_RemoveFromRTree(tree.t, &miss), 0);
        }
        RTreeEntry e = entry(boxes[k], &ids[k]);
        ASSERT_EQ(kx_RemoveFromRTree(tree.t, &e), 1);
        ASSERT_EQ(kx_RemoveFromRTree(tree.t, &e), 0);
        live[k] = false;
        --liveCount;
        if (!reinserted && n == order.size() / 2) {
            reinserted = true;
            expectWhole();
            expectAgreement(100);
            // Reinsert some of the removed items, then carry on removing.
            for (size_t r = 0; r < n; r += 3) {
                const size_t j = order[r];
                RTreeEntry back = entry(boxes[j], &ids[j]);
                ASSERT_EQ(kx_InsertInRTree(tree.t, &back), 0);
                live[j] = true;
                ++liveCount;
                order.push_back(j);
            }
            expectWhole();
            expectAgreement(50);
        } else if (n % 97 == 0) {
            expectWhole();
        }
    }
    EXPECT_EQ(tree.t->root->level, 0);
    EXPECT_EQ(liveCount, 0);
    expectWhole();
}

INSTANTIATE_TEST_SUITE_P(Cases, RTreeRandom,
                         ::testing::Values(RandomCase{1, 3000, 10.0f, false}, RandomCase{2, 3000, 40.0f, false},
                                           RandomCase{3, 2000, 3.0f, true}, RandomCase{4, 500, 0.0f, false},
                                           RandomCase{5, 5000, 5.0f, true}));

} // namespace
