// Error 109 means a fault in the kernel itself ("should not occur"). One
// object of every type, its supports taken from a pool of evaluated objects
// that the pattern's letters accept, is evaluated: whatever else goes wrong
// with such an object, no type may answer 109 (the code of a type without an
// evaluator).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;
using kxtest::point;

class ErrorAudit : public kxtest::KernelTest {
protected:
    // One object of the type: divisions for the "b" integers (the surface and
    // solid orientation 0), 1 for the other integers, 0.25 and 0.75 for the
    // reals, and for each object letter the first (or, in a list's second
    // item, the second) pool object that may fill it; two items a list.
    kx_OBJ sample(int type, const std::vector<kx_OBJ> &pool) {
        char pat[32];
        kx_GetTypePattern(type, pat);
        const int cls = kx_GetTypeClass(type);
        std::vector<Arg> args;
        std::vector<int32_t> ints, sizes;
        int nb = 0;
        auto letter = [&](char c, int rep) {
            if (c == 'b') {
                const bool orientation = (cls == KX_CLASS_SURFACE && nb == 4) || nb == 6;
                ints.push_back(orientation ? 0 : nb % 2 == 0 ? 2 : 1);
                ++nb;
            } else if (c == 'i' || c == 'T') {
                ints.push_back(1);
            } else if (std::strchr("dtfK", c)) {
                args.emplace_back(0.25 + 0.5 * rep);
            } else if (c != 'g') {
                kx_OBJ pick = kx_DEFAULTOBJECT;
                int seen = 0;
                for (kx_OBJ o : pool)
                    if (kx_CanServeAs(o, c, 0)) {
                        pick = o;
                        if (seen++ == rep) break;
                    }
                args.emplace_back(pick);
            }
        };
        for (const char *q = pat; *q; ++q) {
            if (*q == '(') {
                const char *e = std::strchr(q, ')');
                for (int rep = 0; rep < 2; ++rep)
                    for (const char *r = q + 1; r < e; ++r) letter(*r, rep);
                sizes.push_back(2);
                q = e;
            } else {
                letter(*q, 0);
            }
        }
        return build(model, ("T" + std::to_string(type)).c_str(), kx_GetTypeName(type), args, ints, sizes);
    }
};

TEST_F(ErrorAudit, NoTypeAnswersTheInternalFaultCode) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ p0 = point(model, "Q0", 0.1, 0.2, 0.3), p1 = point(model, "Q1", 1, 0.5, 0.2),
           p2 = point(model, "Q2", 0.3, 1.2, 0.9);
    kx_OBJ arc = build(model, "AR", "Arc", {d, p0, p2, p1}, {4, 1, 1});
    kx_OBJ sphere = sb.sphereOctant(2);
    kx_OBJ mag = build(model, "MG", "AbsMagnet", {sphere, 0.3, 0.4});
    kx_OBJ snake = build(model, "SN", "UVSnake", {d, mag}, {4, 1, 1});
    kx_OBJ mesh = build(model, "TM", "SurfTriMesh", {sphere}, {0, 0, 0, 4, 4, 0});
    const std::vector<kx_OBJ> pool = {
        p0, p1, p2, build(model, "BD", "AbsBead", {arc, 0.4}), mag, build(model, "MG2", "AbsMagnet", {sphere, 0.7, 0.6}),
        build(model, "RG", "AbsRing", {snake, 0.5}), build(model, "LN", "Line", {d, p0, p1}, {4, 1}), arc, snake, sphere,
        build(model, "FR", "Frame3", {p0, p1, p2}), build(model, "XP", "XPlane", {0.5}),
        build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4}),
        build(model, "GR", "BGraph", {0.1, 0.8, 0.3}, {1}, {3}),
        build(model, "KL", "KnotList", {0.0, 0.25, 0.5, 1.0}, {}, {4}),
        build(model, "BOX", "BlockSolid", {d, d, d, d, p0, p2}, {2, 1, 2, 1, 2, 1, 0}),
        build(model, "V", "Variable", {0.5, 0.0, 1.0}), build(model, "ZC", "ZContours", {0.0, 0.5, sphere}, {1, 2}, {1}), mesh,
        build(model, "TMM", "TMAbsMagnet", {mesh, 0.2, 0.3}, {2})};
    for (kx_OBJ o : pool) {
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(kx_ForceValidTable(o), 1) << kx_GetObjectName(o) << ": " << kx_GetObjectError(o);
    }
    for (int t = 1; t < 256; ++t) {
        const char *name = kx_GetTypeName(t);
        if (!name) continue;
        kx_OBJ o = std::strcmp(name, "Formula") == 0
                       ? kx_CreateObjectFromSyntax(model, "Formula f / { 2 * 0.5 + 1 } ;", nullptr)
                       : sample(t, pool);
        ASSERT_NE(o, nullptr) << name;
        kx_ForceValidTable(o);
        EXPECT_NE(kx_GetObjectError(o), KX_ERR_PROGRAM_MATH) << name;
    }
    // An axis outside 1 to 3 is the wrong kind for the type: error 18, not
    // the internal fault code. Creation and the setter refuse it alike; the
    // object keeps its axis.
    for (const char *name : {"XYZBead", "XYZRing", "XYZMagnet", "TMXYZRing"}) {
        SCOPED_TRACE(name);
        kx_OBJ o = kx_GetObjectFromName(model, ("T" + std::to_string(kx_GetTypeNo(name))).c_str());
        ASSERT_NE(o, nullptr);
        int32_t axis = 0;
        ASSERT_EQ(kx_GetObjectInt(o, 0, &axis), 0);
        EXPECT_EQ(kx_SetObjectInt(o, 0, 0), int(KX_ERR_BAD_TYPE_INDEX));
        int32_t back = -1;
        kx_GetObjectInt(o, 0, &back);
        EXPECT_EQ(back, axis);
    }
}

} // namespace
