// Long edit sessions through the undo journal: many transactions of mixed
// edits (creation, destruction, replacement, renames, values, supports) undone
// one by one back to the opened model and redone to the end, each step giving
// the model text it had, with supports and dependents agreeing throughout.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kxkernel/attributes.h"
#include "kxkernel/curves.h"
#include "kxkernel/naming.h"
#include "kxkernel/points.h"
#include "kxkernel/replace.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/undo.h"
#include "support/consistency.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

namespace {

const char *kModel = R"(Vesmar 1.34 
Units: m kg
BeginModel;
AbsPoint p1 1 1 / 0 0 0 ;
AbsPoint p2 1 1 / 1 2 3 ;
AbsPoint p3 1 1 / 4 5 6 ;
AbsPoint p4 1 1 / 2 0 1 ;
Variable len / 2.5 L ( 0.5, 10 ) ;
RelPoint rp 1 1 / p1 len 0 1 ;
Line l1 1 1 10x1 / * p1 p2 ;
Line l2 1 1 10x1 / * p3 rp ;
BCurve bc 3 1 8x2 / * 2 { p1 p2 p3 p4 } ;
AbsBead bd 1 1 / l1 0.5 ;
RuledSurf rs 5 1 4x1 4x1 0 / * l1 l2 ;
AbsMagnet m1 1 1 / rs 0.2 0.3 ;
AbsMagnet m2 1 1 / rs 0.7 0.6 ;
LineSnake sn 1 1 8x1 / * m1 m2 ;
BSnake bs 1 1 8x1 / * 2 { m1 m2 m1 } ;
EndModel;
)";

// The model text without its extents, which only grow as objects are
// evaluated and so may differ from those of the model read back or
// of the same model after an undo.
std::string withoutExtents(std::string text) {
    const size_t at = text.find("\nExtents:");
    if (at != std::string::npos) text.erase(at, text.find('\n', at + 1) - at);
    return text;
}

class UndoSequences : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        ASSERT_EQ(kx_UndoEnable(1), 0);
        kx_DestroyModel(model);
        model = kxtest::readText(kModel);
        ASSERT_NE(model, nullptr);
    }
    void TearDown() override {
        kx_UndoEnable(0);
        KernelTest::TearDown();
    }
    // The model text with every object's id in model order, and where each
    // point and each curve's middle lie as evaluated.
    std::string state() {
        std::string s = withoutExtents(kxtest::writeText(model));
        char buf[160];
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
            s += std::string(kx_GetObjectName(o)) + "#" + std::to_string(kx_GetObjectId(o));
            double p[3] = {0, 0, 0};
            const double t = 0.5;
            int ok = -1;
            if (kx_GetObjectClass(o) == 1) ok = kx_EvalPoint(o, p);
            if (kx_GetObjectClass(o) == 2) ok = kx_EvalCurve(o, &t, 1, 0, 0, p);
            if (kx_GetObjectClass(o) == 3) {
                const double uv[2] = {0.5, 0.5};
                ok = kx_EvalSurface(o, uv, 1, p);
            }
            std::snprintf(buf, sizeof buf, " %d (%.12g %.12g %.12g)\n", ok, p[0], p[1], p[2]);
            s += buf;
        }
        return s;
    }
    std::vector<kx_OBJ> objects(int type = -1) {
        std::vector<kx_OBJ> v;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (type < 0 || kx_GetObjectType(o) == type) v.push_back(o);
        return v;
    }
    // One random edit of the model; names stay unique by a running count.
    void edit(std::mt19937 &rng) {
        auto pick = [&](const std::vector<kx_OBJ> &v) {
            return v.empty() ? nullptr : v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
        };
        const std::string fresh = "n" + std::to_string(++count);
        const std::vector<kx_OBJ> points = objects(KX_TYPE_ABSPOINT);
        switch (std::uniform_int_distribution<int>(0, 13)(rng)) {
        case 0:
            kx_SetObjectFormatted(kxtest::point(model, fresh.c_str(), count, -count, 0.5), 1);
            break;
        case 1: {
            std::vector<kx_OBJ> leaves;
            for (kx_OBJ o : objects())
                if (kx_NDependents(o) == 0) leaves.push_back(o);
            if (kx_OBJ o = pick(leaves)) kx_ObjectDestroy(o);
            break;
        }
        case 2:
            if (kx_OBJ o = pick(objects())) kx_SetObjectName(o, fresh.c_str());
            break;
        case 3:
            // Changed as a host changes it: the value, then what follows from it.
            if (kx_OBJ p = pick(points)) {
                kx_SetObjectRealConstant(p, count % 3, 0.25 * count);
                kx_InvalidateObjectAndDependencies(p);
            }
            break;
        case 4:
            if (kx_OBJ o = pick(objects())) kx_SetObjectColor(o, count % 7 + 1);
            break;
        case 5: {
            // A line moved onto another end point.
            const std::vector<kx_OBJ> lines = objects(KX_TYPE_LINE);
            kx_OBJ l = pick(lines), p = pick(points);
            if (l && p && kx_SetObjectUnreal(l, 1 + count % 2, p) == 0) kx_InvalidateObjectAndDependencies(l);
            break;
        }
        case 6: {
            // A point replaced by a fresh one that takes its name and place.
            kx_OBJ old = pick(points);
            if (!old) break;
            kx_OBJ p = kxtest::point(model, fresh.c_str(), 0.5 * count, 1, 2);
            kx_SetObjectFormatted(p, 1);
            kx_ReplaceObject(old, p, 1 | 2);
            break;
        }
        case 7: {
            kx_OBJ o = pick(objects());
            if (o) kx_SetObjectRemark(o, fresh.c_str());
            break;
        }
        case 8: {
            // Replaced by a point defined after the objects that use it: the
            // text then refers to it before its definition.
            kx_OBJ old = pick(points);
            if (!old) break;
            kx_OBJ p = kxtest::point(model, fresh.c_str(), -0.5 * count, 3, 1);
            kx_SetObjectFormatted(p, 1);
            kx_ReplaceObject(old, p, 1);
            break;
        }
        case 9:
            if (kx_OBJ o = pick(objects())) kx_CopyObject(o, fresh.c_str());
            break;
        case 10: {
            // An attribute value on an object, its definition made when missing.
            s_AttributeDef *def = nullptr;
            if (kx_FindAttribute(model, "Owner", &def) != 0 || !def)
                kx_RegisterAttribute(model, "Owner", KX_ATTR_STRING, 0, &def);
            if (kx_OBJ o = pick(objects()); o && def) kx_SetStringAttribute(o, def, fresh.c_str());
            break;
        }
        case 11: {
            s_AttributeDef *def = nullptr;
            if (kx_FindAttribute(model, "Owner", &def) == 0 && def)
                if (kx_OBJ o = pick(objects())) kx_DeleteAttribute(o, def);
            break;
        }
        case 13:
            // Destroyed although objects stand on it: they lose it.
            if (kx_OBJ o = pick(objects())) kx_ObjectDestroy(o);
            break;
        case 12: {
            // The definition goes with every value it holds.
            s_AttributeDef *def = nullptr;
            if (kx_FindAttribute(model, "Owner", &def) == 0 && def) kx_UnregisterAttribute(def);
            break;
        }
        }
    }
    int count = 0;
};

// A point replaced by a new one that takes its name and place: undone, the
// old point stands where it stood, with its id, before the objects using it.
TEST_F(UndoSequences, AReplacedObjectComesBackToItsPlace) {
    const std::string before = state();
    const int id0 = kx_GetObjectId(kx_GetObjectFromName(model, "p1"));
    int id = 0;
    ASSERT_EQ(kx_UndoStartTransaction(model, "replace", 7, 0, &id), 1);
    kx_OBJ fresh = kxtest::point(model, "fresh", 7, 8, 9);
    kx_SetObjectFormatted(fresh, 1);
    ASSERT_EQ(kx_ReplaceObject(kx_GetObjectFromName(model, "p1"), fresh, 1 | 2), 1);
    ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
    EXPECT_EQ(kx_GetModelFirstObj(model), fresh);
    EXPECT_EQ(kx_GetObjectId(fresh), id0);
    const std::string after = state();
    ASSERT_EQ(kx_Undo(model), 1);
    EXPECT_EQ(state(), before);
    EXPECT_STREQ(kx_GetObjectName(kx_GetModelFirstObj(model)), "p1");
    ASSERT_EQ(kx_Redo(model), 1);
    EXPECT_EQ(state(), after);
    kxtest::expectLinksConsistent(model);
}

TEST_F(UndoSequences, EveryStepComesBackInBothDirections) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::vector<std::string> texts{state()};
        for (int step = 0; step < 30; ++step) {
            int id = 0;
            ASSERT_EQ(kx_UndoStartTransaction(model, "edit", 4, 0, &id), 1);
            const int edits = std::uniform_int_distribution<int>(1, 3)(rng);
            for (int e = 0; e < edits; ++e)
                edit(rng);
            // A transaction that recorded nothing leaves the journal as it was.
            int current = 0, recorded = 0;
            kx_UndoGetStatus(model, &current, &recorded);
            ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
            if (recorded)
                texts.push_back(state());
            else
                EXPECT_EQ(state(), texts.back());
            kxtest::expectLinksConsistent(model);
        }
        for (size_t k = texts.size() - 1; k > 0; --k) {
            ASSERT_EQ(kx_Undo(model), 1) << k;
            ASSERT_EQ(state(), texts[k - 1]) << "undo to step " << k - 1;
            kxtest::expectLinksConsistent(model);
        }
        for (size_t k = 1; k < texts.size(); ++k) {
            ASSERT_EQ(kx_Redo(model), 1) << k;
            ASSERT_EQ(state(), texts[k]) << "redo to step " << k;
            kxtest::expectLinksConsistent(model);
        }
    }
}

} // namespace

namespace {

// The models an edit session leaves behind are written and read back to the
// same text, with every object evaluating as before.
TEST_F(UndoSequences, EditedModelsReadBackAsWritten) {
    std::mt19937 rng(7);
    for (int step = 0; step < 40; ++step) {
        int id = 0;
        ASSERT_EQ(kx_UndoStartTransaction(model, "edit", 4, 0, &id), 1);
        edit(rng);
        ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
        const std::string text = kxtest::writeText(model);
        int ok = 0;
        kx_MODEL back = kxtest::readText(text, &ok);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ok, 1) << text;
        EXPECT_EQ(withoutExtents(kxtest::writeText(back)), withoutExtents(text));
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
            kx_OBJ b = kx_GetObjectFromName(back, kx_GetObjectName(o));
            ASSERT_NE(b, nullptr) << kx_GetObjectName(o);
            EXPECT_EQ(kx_ForceValidTable(b), kx_ForceValidTable(o)) << kx_GetObjectName(o);
        }
        kx_DestroyModel(back);
    }
}

} // namespace
