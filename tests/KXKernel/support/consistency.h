// Checks that supports and dependents of a model agree.
#ifndef KXKERNEL_TESTS_CONSISTENCY_H
#define KXKERNEL_TESTS_CONSISTENCY_H

#include <gtest/gtest.h>

#include "kxkernel/kxkernel.h"

namespace kxtest {

// Every support lists the object among its dependents exactly as often as
// the object uses it.
inline void expectLinksConsistent(kx_MODEL m) {
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        for (int i = 0; i < kx_NSupports(o); ++i) {
            kx_OBJ s = nullptr;
            kx_GetObjectSup(o, i, &s);
            // Unset supports and system objects are left out, so the counts below cover only
            // supports whose dependents are expected to match.
            if (!s || kx_IsSystemObject(s)) continue;
            int uses = 0, links = 0;
            // An object may hold the same support in several slots, so slots are counted rather
            // than tested. With supports P, Q, P the count for P is 2, and P must then list the
            // object twice.
            for (int k = 0; k < kx_NSupports(o); ++k) {
                kx_OBJ t = nullptr;
                kx_GetObjectSup(o, k, &t);
                uses += t == s;
            }
            for (int k = 0; k < kx_NDependents(s); ++k) {
                kx_OBJ d = nullptr;
                kx_GetObjectDep(s, k, &d);
                links += d == o;
            }
            EXPECT_EQ(uses, links) << kx_GetObjectName(o) << " on " << kx_GetObjectName(s);
        }
        // The reverse direction finds a dependent that no longer uses this object, which the loop
        // above cannot see because it starts from supports.
        for (int k = 0; k < kx_NDependents(o); ++k) {
            kx_OBJ d = nullptr;
            kx_GetObjectDep(o, k, &d);
            bool uses = false;
            for (int i = 0; i < kx_NSupports(d); ++i) {
                kx_OBJ s = nullptr;
                kx_GetObjectSup(d, i, &s);
                uses = uses || s == o;
            }
            EXPECT_TRUE(uses) << kx_GetObjectName(d) << " listed as dependent of " << kx_GetObjectName(o);
        }
    }
}

} // namespace kxtest

#endif
