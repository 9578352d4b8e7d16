// Model records: creation, properties and their error codes, layers and their
// names, post lines, titles, caches, symmetry and significant figures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kxkernel/mass_properties.h"
#include "kxkernel/undo.h"
#include "kxkernel/units.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/roundtrip.h"

using kxtest::KernelTest;
using Models = KernelTest;

namespace {

TEST_F(Models, CreateModelChecksTheNameAndKeepsTheList) {
    const std::string n63(63, 'a'), n64(64, 'a');
    kx_MODEL a = kx_CreateModel(n63.c_str(), reinterpret_cast<void *>(0x1234));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(kx_GetModelUpRef(a), reinterpret_cast<void *>(0x1234));
    EXPECT_EQ(kx_CreateModel(n64.c_str(), nullptr), nullptr);
    EXPECT_EQ(kx_CreateModel("", nullptr), nullptr);
    EXPECT_EQ(kx_CreateModel(nullptr, nullptr), nullptr);
    EXPECT_EQ(kx_NModels(), 2);
    EXPECT_EQ(kx_GetModelAtIndex(0), model);
    EXPECT_EQ(kx_GetModelAtIndex(1), a);
    EXPECT_EQ(kx_GetModelAtIndex(2), nullptr);
    kx_DestroyModel(a);
    EXPECT_EQ(kx_NModels(), 1);
    kx_DestroyModel(nullptr);
}

TEST_F(Models, NewModelDefaults) {
    EXPECT_STREQ(kx_GetModelApplication(model), "Vesmar");
    EXPECT_EQ(kx_GetModelPlaces(model), 3);
    EXPECT_EQ(kx_GetModelDivMult(model), 1);
    EXPECT_EQ(kx_GetUseEvalTable(model, 0), 63);
    EXPECT_EQ(kx_GetModelUnits(model), KXU_NONE);
    EXPECT_EQ(kx_GetModelTolerance(model, 0), 0.0);
    for (int l = 0; l < 256; ++l) EXPECT_EQ(kx_GetLayerState(model, l), 0);
    BBox b;
    EXPECT_EQ(kx_GetModelBBox(model, 0, &b), 0);
    EXPECT_EQ(kx_GetModelSignificantFigures(model, nullptr), 10);
    EXPECT_EQ(kx_GetModelSize(model), 0.0);
}

struct SetterCase {
    const char *what;
    int (*set)(kx_MODEL, int);
    int value;
    int expected;
};

TEST_F(Models, SetterRangesAndCodes) {
    const SetterCase cases[] = {
        {"places -1", kx_SetModelPlaces, -1, 62},  {"places 16", kx_SetModelPlaces, 16, 62},
        {"places 15", kx_SetModelPlaces, 15, 0},   {"divmult 0", kx_SetModelDivMult, 0, 64},
        {"divmult 11", kx_SetModelDivMult, 11, 65}, {"divmult -1", kx_SetModelDivMult, -1, 65},
        {"divmult 10", kx_SetModelDivMult, 10, 0}, {"units 9", kx_SetModelUnits, 9, 57},
        {"units -1", kx_SetModelUnits, -1, 57},    {"units 8", kx_SetModelUnits, 8, 0},
    };
    for (const SetterCase &c : cases) EXPECT_EQ(c.set(model, c.value), c.expected) << c.what;
    EXPECT_EQ(kx_GetModelPlaces(model), 15);
    EXPECT_EQ(kx_GetModelDivMult(model), 10);
    EXPECT_EQ(kx_GetModelUnits(model), KXU_CM_G);
    EXPECT_EQ(kx_SetModelApplication(model, std::string(64, 'x').c_str()), 44);
    EXPECT_STREQ(kx_GetModelApplication(model), "Vesmar");
    // The model's own text, whole or a tail of it, sets like any other.
    ASSERT_EQ(kx_SetModelApplication(model, "MyYard"), 0);
    EXPECT_EQ(kx_SetModelApplication(model, kx_GetModelApplication(model)), 0);
    EXPECT_STREQ(kx_GetModelApplication(model), "MyYard");
    EXPECT_EQ(kx_SetModelApplication(model, kx_GetModelApplication(model) + 2), 0);
    EXPECT_STREQ(kx_GetModelApplication(model), "Yard");
    ASSERT_EQ(kx_SetModelApplication(model, "Vesmar"), 0);
    kx_SetModelTolerance(model, 0, -1.0);
    kx_SetModelTolerance(model, 1, 2.0);
    EXPECT_EQ(kx_GetModelTolerance(model, 0), 0.0);
    kx_SetModelTolerance(model, 0, 0.01);
    EXPECT_EQ(kx_GetModelTolerance(model, 0), 0.01);
    EXPECT_EQ(kx_GetModelTolerance(model, 1), 0.0);
    EXPECT_EQ(kx_SetModelFilename(model, std::string(259, 'f').c_str()), 87);
    EXPECT_EQ(kx_SetModelHomeView(model, 30.0, 45.0, 1), 0);
    double lat = 0, lon = 0;
    int ortho = 0;
    EXPECT_EQ(kx_GetModelHomeView(model, &lat, &lon, &ortho), 1);
    EXPECT_EQ(lat, 30.0);
    EXPECT_EQ(lon, 45.0);
}

TEST_F(Models, LayersAndLayerNames) {
    EXPECT_EQ(kx_SetLayerState(model, 256, 1), 86);
    EXPECT_EQ(kx_SetLayerState(model, -1, 1), 86);
    EXPECT_EQ(kx_GetLayerState(model, 256), 0);
    EXPECT_EQ(kx_SetLayerState(model, 40, 1), 0);
    EXPECT_EQ(kx_GetLayerState(model, 40), 1);
    EXPECT_EQ(kx_GetLayerState(model, 41), 0);
    kx_SetAllLayers(model, 1);
    EXPECT_EQ(kx_GetLayerState(model, 255), 1);

    EXPECT_EQ(kx_SetLayerName(model, 3, "  Deck\t"), 1);
    char buf[kx_LAYERNAME_SIZE];
    EXPECT_EQ(kx_GetLayerName(model, 3, buf), 1);
    EXPECT_STREQ(buf, "Deck");
    EXPECT_EQ(kx_SetLayerName(model, 4, "Deck"), 0);
    EXPECT_EQ(kx_GetLayerNumber(model, "Deck"), 3);
    // A layer that has a name cannot be renamed to another layer's name
    // either; renaming a layer to its own name is no conflict.
    EXPECT_EQ(kx_SetLayerName(model, 4, "Hold"), 1);
    EXPECT_EQ(kx_SetLayerName(model, 4, "Deck"), 0);
    EXPECT_EQ(kx_GetLayerName(model, 4, buf), 1);
    EXPECT_STREQ(buf, "Hold");
    EXPECT_EQ(kx_SetLayerName(model, 3, "Deck"), 1);
    EXPECT_EQ(kx_SetLayerName(model, 4, nullptr), 1);
    EXPECT_EQ(kx_GetLayerNumber(model, "Hull"), -1);
    EXPECT_EQ(kx_GetLayerNumber(model, ""), 0);
    // Names are cut to 31 characters.
    EXPECT_EQ(kx_SetLayerName(model, 5, std::string(40, 'n').c_str()), 1);
    kx_GetLayerName(model, 5, buf);
    EXPECT_EQ(std::strlen(buf), 31u);
    EXPECT_EQ(kx_SetLayerName(model, 3, nullptr), 1);
    kx_GetLayerName(model, 3, buf);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(kx_GetLayerNumber(model, "Deck"), -1);
}

TEST_F(Models, OverlongStoredLayerNameNeverOverrunsTheBuffer) {
    s_AttributeDef *def = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "__layer9", KX_ATTR_STRING, KX_ATTR_SYSTEM, &def), 0);
    ASSERT_EQ(kx_SetStringAttribute(nullptr, def, std::string(100, 'z').c_str()), 0);
    static int asserts;
    asserts = 0;
    kx_SetCallback(KXCB_ASSERTION, [](void *) { ++asserts; });
    struct {
        char buf[kx_LAYERNAME_SIZE];
        char guard[16];
    } space;
    std::memset(space.guard, 'G', sizeof space.guard);
    kx_GetLayerName(model, 9, space.buf);
    EXPECT_EQ(std::strlen(space.buf), 31u);
    EXPECT_EQ(space.guard[0], 'G');
    EXPECT_EQ(asserts, 1);
}

TEST_F(Models, CommentsAndPostLines) {
    kx_AddModelComment(model, "first");
    kx_AddModelComment(model, "second");
    EXPECT_EQ(kx_NModelComments(model), 2);
    EXPECT_STREQ(kx_GetModelComment(model, 1), "second");
    EXPECT_EQ(kx_GetModelComment(model, 2), nullptr);
    kx_AddModelComment(model, nullptr);
    EXPECT_EQ(kx_NModelComments(model), 0);

    kx_AddModelPostLine(model, "Animate 1 2 3");
    kx_AddModelPostLine(model, "Other x");
    EXPECT_EQ(kx_SetPostLine(model, "Animate", "Animate 4 5 6"), 1);
    EXPECT_STREQ(kx_GetPostLine(model, "Animate"), "Animate 4 5 6");
    EXPECT_EQ(kx_NModelPostLines(model), 2);
    EXPECT_EQ(kx_SetPostLine(model, "Spin", "Spin 1"), 0);
    EXPECT_EQ(kx_NModelPostLines(model), 3);
    EXPECT_EQ(kx_SetPostLine(model, "", "x"), 0);
    EXPECT_EQ(kx_SetPostLine(model, "Spin", nullptr), 0);
    EXPECT_EQ(kx_NModelPostLines(model), 3);
    // Comments and post lines are one line each in the file.
    EXPECT_EQ(kx_AddModelPostLine(model, "Two\nlines"), KX_ATTR_BADTEXT);
    EXPECT_EQ(kx_SetPostLine(model, "Spin", "Spin\r2"), KX_ATTR_BADTEXT);
    EXPECT_EQ(kx_AddModelComment(model, "a\nb"), KX_ATTR_BADTEXT);
    EXPECT_EQ(kx_NModelComments(model), 0);
    EXPECT_STREQ(kx_GetPostLine(model, "Spin"), "Spin 1");
    EXPECT_EQ(kx_ClearModelPostLines(model), 3);
    EXPECT_EQ(kx_NModelPostLines(model), 0);
}

TEST_F(Models, TitleAndPath) {
    struct {
        const char *file, *title, *path;
        int pathResult;
    } cases[] = {
        {"/home/ship/Boat.vz2", "BOAT", "/home/ship/", 1},
        {"C:\\ships\\Boat.vz2", "BOAT", "C:\\ships\\", 1},
        {"Boat.vz2", "BOAT", "", 1},
        {"/home/ship/Boat", "BOAT", "/home/ship/", 1},
        // A file name may hold line breaks; the title is written into one line.
        {"/home/ship/Bo\nat\r\t.vz2", "BO_AT__", "/home/ship/", 1},
        {"", "", "", 0},
    };
    for (auto &c : cases) {
        kx_SetModelFilename(model, c.file);
        char buf[260];
        const int n = kx_GetModelTitle(model, buf);
        EXPECT_STREQ(buf, c.title) << c.file;
        EXPECT_EQ(n, int(std::strlen(c.title)));
        EXPECT_EQ(kx_GetModelPath(model, buf), c.pathResult) << c.file;
        EXPECT_STREQ(buf, c.path) << c.file;
    }
}

TEST_F(Models, SymmetryWidensBoxes) {
    BBox box{{0, -1, 0}, {1, 3, 2}, 1};
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    BBox b = box;
    kx_ApplySymmetryToBBox(model, &b);
    EXPECT_EQ(b.min[1], -3);
    EXPECT_EQ(b.max[1], 3);
    EXPECT_EQ(b.min[0], 0);
    kx_SetModelSymmetry(model, 1, 0, 0, 0, 1, 1); // two copies about x: unchanged
    b = box;
    kx_ApplySymmetryToBBox(model, &b);
    EXPECT_EQ(b.min[1], -1);
    EXPECT_EQ(b.max[2], 2);
    kx_SetModelSymmetry(model, 1, 0, 0, 0, 1, 2); // three copies about x
    b = box;
    kx_ApplySymmetryToBBox(model, &b);
    for (int a : {1, 2}) {
        EXPECT_EQ(b.min[a], -3);
        EXPECT_EQ(b.max[a], 3);
    }
    EXPECT_EQ(b.min[0], 0);
    // About y the rotation widens z and x (to the largest of their four
    // ends, 2), about z it widens x and y (to 3); the axis itself stays.
    struct Turn {
        int axis;
        double lo[3], hi[3];
    } turns[] = {{2, {-2, -1, -2}, {2, 3, 2}}, {3, {-3, -3, 0}, {3, 3, 2}}};
    for (const Turn &t : turns) {
        kx_SetModelSymmetry(model, 1, 0, 0, 0, t.axis, 2);
        b = box;
        kx_ApplySymmetryToBBox(model, &b);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(b.min[a], t.lo[a]) << t.axis << " " << a;
            EXPECT_EQ(b.max[a], t.hi[a]) << t.axis << " " << a;
        }
    }
    // Mirrors in x and z together: each axis about its own larger end.
    kx_SetModelSymmetry(model, 1, 1, 0, 1, 0, 0);
    b = box;
    kx_ApplySymmetryToBBox(model, &b);
    EXPECT_EQ(b.min[0], -1);
    EXPECT_EQ(b.max[0], 1);
    EXPECT_EQ(b.min[1], -1);
    EXPECT_EQ(b.min[2], -2);
    EXPECT_EQ(b.max[2], 2);
    BBox invalid{{0, 0, 0}, {0, 0, 0}, 0};
    EXPECT_EQ(kx_ApplySymmetryToBBox(model, &invalid), 0);

    kx_SetModelSymmetry(model, 0, 0, 0, 0, 0, 0);
    BBox small{{-0.5, 0, 0}, {0.25, 0.1, 0.1}, 1};
    kx_SetModelBBox(model, &small);
    double largest = 0;
    EXPECT_EQ(kx_GetModelSignificantFigures(model, &largest), 3);
    EXPECT_EQ(largest, 1.0);
    BBox big{{-250, 0, 0}, {10, 1, 1}, 1};
    kx_SetModelBBox(model, &big);
    EXPECT_EQ(kx_GetModelSignificantFigures(model, &largest), 3 + 3);
    EXPECT_EQ(largest, 260.0);
    EXPECT_NEAR(kx_GetModelSize(model), (260.0 + 1 + 1) / 3, 1e-12);
    // A range wider than either end: the range sets the digits (1100, four).
    BBox wide{{-600, 0, 0}, {500, 1, 1}, 1};
    kx_SetModelBBox(model, &wide);
    EXPECT_EQ(kx_GetModelSignificantFigures(model, &largest), 4 + 3);
    EXPECT_EQ(largest, 1100.0);
    // The digits follow the model's own box, not the box its mirror adds:
    // 0..600 mirrored in x would span 1200 and need one digit more.
    BBox half{{0, 0, 0}, {600, 1, 1}, 1};
    kx_SetModelBBox(model, &half);
    kx_SetModelSymmetry(model, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(kx_GetModelSignificantFigures(model, &largest), 3 + 3);
    EXPECT_EQ(largest, 600.0);
    kx_SetModelSymmetry(model, 0, 0, 0, 0, 0, 0);
}

TEST_F(Models, CountsAndLastObjectCaches) {
    kx_OBJ p1 = kxtest::point(model, "p1");
    kx_OBJ p2 = kxtest::point(model, "p2");
    kx_OBJ l = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, p1, p2}, {1, 2});
    kx_OBJ p3 = kxtest::point(model, "p3");
    ASSERT_TRUE(p1 && p2 && l && p3);
    const int abs = kx_GetTypeNo("AbsPoint");
    EXPECT_EQ(kx_NObjects(model), 4);
    EXPECT_EQ(kx_NObjectsOfType(model, abs), 3);
    EXPECT_EQ(kx_NObjectsOfClass(model, 1, 0), 3);
    EXPECT_EQ(kx_NObjectsOfSubClass(model, 'p'), 3);
    EXPECT_EQ(kx_NObjectsOfSubClass(model, 'l'), 1);
    EXPECT_EQ(kx_NObjectsOfSubClass(model, '?'), 0);
    EXPECT_EQ(kx_GetModelLastObjOfType(model, abs), p3);
    EXPECT_EQ(kx_GetModelLastObjOfClass(model, 2), l);
    EXPECT_EQ(kx_GetModelLastObjOfClass(model, 15), nullptr);
    EXPECT_EQ(kx_GetModelLastObjOfSubClass(model, 'p'), p3);
    kx_ObjectDestroy(p3);
    EXPECT_EQ(kx_GetModelLastObjOfType(model, abs), p2);
    EXPECT_EQ(kx_GetModelLastObjOfClass(model, 1), p2);
    EXPECT_EQ(kx_NObjectsOfType(model, abs), 2);

    // Shown objects: visible, on a layer that is on, formatted.
    EXPECT_EQ(kx_NObjectsOfClass(model, 1, 1), 0);
    kx_SetAllLayers(model, 1);
    kx_SetObjectFormatted(p1, 1);
    EXPECT_EQ(kx_NObjectsOfClass(model, 1, 1), 1);
    SDAH list{0, nullptr};
    EXPECT_EQ(kx_ListObjectsOfClass(model, 1, 0, &list), 2);
    EXPECT_EQ(kx_ListObjectsOfClass(model, 1, 1, &list), 1);
    EXPECT_EQ(list.count, 3); // appended, not replaced
    EXPECT_EQ(kx_ListVisibleEntities(model, nullptr, &list), 1);
    EXPECT_EQ(list.data[0], p1);
    SDAI layers{0, nullptr};
    kx_AppendToSDAI(&layers, 7);
    EXPECT_EQ(kx_ListVisibleEntities(model, &layers, &list), 0);
    kx_RedimSDAI(&layers, 0);
    kx_RedimSDAH(&list, 0);

    // Suspending the caches keeps the last objects.
    kx_SetModelSuspendLastObj(model, 1);
    kx_OBJ p4 = kxtest::point(model, "p4");
    EXPECT_EQ(kx_GetModelLastObjOfType(model, abs), p2);
    EXPECT_EQ(kx_NObjectsOfType(model, abs), 3);
    kx_SetModelSuspendLastObj(model, 0);

    // An object that leaves while another holds the cache changes nothing;
    // the cache holder leaving falls back past objects of other types.
    kx_OBJ p5 = kxtest::point(model, "p5");
    kx_OBJ l2 = kxtest::build(model, "l2", "Line", {kx_DEFAULTOBJECT, p1, p5}, {1, 2});
    kx_OBJ p6 = kxtest::point(model, "p6");
    ASSERT_EQ(kx_GetModelLastObjOfType(model, abs), p6);
    kx_ObjectDestroy(p4);
    EXPECT_EQ(kx_GetModelLastObjOfType(model, abs), p6);
    EXPECT_EQ(kx_GetModelLastObjOfClass(model, 2), l2);
    kx_ObjectDestroy(l2);
    EXPECT_EQ(kx_GetModelLastObjOfClass(model, 2), l);
    EXPECT_EQ(kx_GetModelLastObjOfSubClass(model, 'p'), p6);
    kx_ObjectDestroy(p6);
    EXPECT_EQ(kx_GetModelLastObjOfType(model, abs), p5);
}

// Model setters journal their change only when they make one and have a
// record for it; a refused value, and the settings kept outside the model
// file's undoable state, record nothing.
TEST(ModelsUndo, WhatEachModelSetterRecords) {
    kx_AccessInit(nullptr);
    ASSERT_EQ(kx_UndoEnable(1), 0);
    kx_MODEL m = kx_CreateModel("App", nullptr);
    int building = 0;
    ASSERT_EQ(kx_UndoStartTransaction(m, "b", 1, 0, &building), 1);
    kx_OBJ p = kxtest::point(m, "p");
    ASSERT_EQ(kx_UndoEndTransaction(m, building), 1);
    SDAH acc{0, nullptr};
    kx_AppendToSDAH(&acc, p);
    const std::string longName(64, 'a'), longPath(259, 'f');
    struct Case {
        const char *what;
        std::function<int()> set;
        int result;
        bool records;
    } cases[] = {
        {"application too long", [&] { return kx_SetModelApplication(m, longName.c_str()); }, 44, false},
        {"units 9", [&] { return kx_SetModelUnits(m, 9); }, 57, false},
        {"places -1", [&] { return kx_SetModelPlaces(m, -1); }, 62, false},
        {"multiplier 0", [&] { return kx_SetModelDivMult(m, 0); }, 64, false},
        {"multiplier 11", [&] { return kx_SetModelDivMult(m, 11); }, 65, false},
        {"layer 256", [&] { return kx_SetLayerState(m, 256, 1); }, 86, false},
        {"path too long", [&] { return kx_SetModelFilename(m, longPath.c_str()); }, 87, false},
        // The tolerance is written with the model: a change is journalled.
        {"tolerance", [&] { return kx_SetModelTolerance(m, 0, 0.01), 0; }, 0, true},
        {"file name", [&] { return kx_SetModelFilename(m, "/tmp/Boat.vz2"); }, 0, false},
        {"host reference", [&] { return kx_SetModelUpRef(m, &acc), 0; }, 0, false},
        {"accurate list", [&] { return kx_SetModelAccObjs(m, &acc), 0; }, 0, false},
        {"suspend flag", [&] { return kx_SetModelSuspendLastObj(m, 1), 0; }, 0, false},
        {"units 2", [&] { return kx_SetModelUnits(m, 2); }, 0, true},
        {"layer 7", [&] { return kx_SetLayerState(m, 7, 1); }, 0, true},
        {"post line", [&] { return kx_SetPostLine(m, "Animate", "Animate 1"); }, 0, true},
    };
    for (const Case &c : cases) {
        int id = 0, has = -1;
        ASSERT_EQ(kx_UndoStartTransaction(m, "t", 1, 0, &id), 1) << c.what;
        EXPECT_EQ(c.set(), c.result) << c.what;
        kx_UndoGetStatus(m, nullptr, &has);
        EXPECT_EQ(has, c.records ? 1 : 0) << c.what;
        ASSERT_EQ(kx_UndoEndTransaction(m, id), 1) << c.what;
    }
    EXPECT_EQ(kx_GetModelUnits(m), 2);
    EXPECT_EQ(kx_GetModelPlaces(m), 3);
    EXPECT_EQ(kx_GetModelDivMult(m), 1);
    EXPECT_EQ(kx_GetModelTolerance(m, 0), 0.01);
    kx_RedimSDAH(&acc, 0);
    kx_DestroyModel(m);
    kx_UndoEnable(0);
    kx_AccessDone();
}

TEST_F(Models, AccurateEvaluationListAndTolerances) {
    kx_OBJ p = kxtest::point(model, "p");
    kx_OBJ q = kxtest::point(model, "q");
    SDAH l{0, nullptr};
    kx_AppendToSDAH(&l, p);
    kx_AppendToSDAH(&l, p);
    EXPECT_EQ(kx_AddModelAccObjs(model, &l), 2);
    EXPECT_EQ(kx_NeedsAccurateEval(p), 1);
    EXPECT_EQ(kx_NeedsAccurateEval(q), 0);
    EXPECT_EQ(kx_RemoveModelAccObjs(model, &l), 0);
    kx_RedimSDAH(&l, 0);

    kx_SetModelTolerance(model, 0, 0.001);
    EXPECT_EQ(kx_GetObjectTolerance(p), 0.001);
    EXPECT_EQ(kx_SetObjectTolerance(p, 0.5), 0);
    EXPECT_EQ(kx_GetObjectTolerance(p), 0.5);
    EXPECT_EQ(kx_GetObjectTolerance(q), 0.001);
    s_AttributeDef *def = nullptr;
    EXPECT_EQ(kx_FindAttribute(model, "DistTol", &def), 0);
}

} // namespace

namespace {

// Values that model text cannot carry (NaN, infinity) never reach a model:
// the object record, its unit weight and the home view refuse them, so a
// saved model always opens again with what it held.
TEST_F(Models, NonFiniteValuesAreRefusedBeforeTheyReachTheFile) {
    const double bad[] = {std::nan(""), HUGE_VAL, -HUGE_VAL};
    for (double v : bad) {
        SCOPED_TRACE(v);
        EXPECT_EQ(kxtest::build(model, "n", "AbsPoint", {1.0, v, 3.0}), nullptr);
        EXPECT_EQ(kx_GetObjectFromName(model, "n"), nullptr);
    }
    kx_OBJ p = kxtest::point(model, "p", 1, 2, 3);
    kx_OBJ q = kxtest::point(model, "q", 4, 6, 3);
    kx_OBJ c = kxtest::build(model, "c", "Line", {kx_DEFAULTOBJECT, p, q}, {1, 2});
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(kx_SetObjectUnitWt(c, 2.5), 0);
    ASSERT_EQ(kx_SetModelHomeView(model, 30, 45, 0), 0);
    kx_SetModelTolerance(model, 0, 0.002);
    ASSERT_EQ(kx_SetObjectTolerance(q, 0.004), 0);
    for (double v : bad) {
        SCOPED_TRACE(v);
        EXPECT_EQ(kx_SetObjectUnitWt(c, v), KX_ERR_BAD_REAL_NUMBER);
        EXPECT_EQ(kx_SetModelLat(model, v), KX_ERR_BAD_REAL_NUMBER);
        EXPECT_EQ(kx_SetModelLon(model, v), KX_ERR_BAD_REAL_NUMBER);
        EXPECT_EQ(kx_SetModelHomeView(model, v, 0, 1), KX_ERR_BAD_REAL_NUMBER);
        const BBox box{{0, 0, v}, {1, 1, 1}, 1};
        EXPECT_EQ(kx_SetModelBBox(model, &box), KX_ERR_BAD_REAL_NUMBER);
        // The distance tolerances are written too: the model's in the
        // header, an object's in its record.
        kx_SetModelTolerance(model, 0, v);
        EXPECT_EQ(kx_SetObjectTolerance(q, v), KX_ERR_BAD_REAL_NUMBER);
    }
    EXPECT_EQ(kx_GetModelTolerance(model, 0), 0.002);
    EXPECT_EQ(kx_GetObjectTolerance(q), 0.004);
    BBox extents{};
    kx_GetModelBBox(model, 0, &extents);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isfinite(extents.min[k]));
        EXPECT_TRUE(std::isfinite(extents.max[k]));
    }
    EXPECT_EQ(kx_GetObjectUnitWt(c), 2.5);
    double lat = 0, lon = 0;
    EXPECT_EQ(kx_GetModelHomeView(model, &lat, &lon, nullptr), 0);
    EXPECT_EQ(lat, 30.0);
    EXPECT_EQ(lon, 45.0);

    for (kx_OBJ o : {p, q, c})
        kx_SetObjectFormatted(o, 1);
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(model, "finite.vzf", &back);
    ASSERT_NE(back, nullptr);
    kx_OBJ c2 = kx_GetObjectFromName(back, "c");
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(kx_GetObjectError(c2), 0);
    EXPECT_EQ(kx_GetObjectUnitWt(c2), 2.5);
    EXPECT_EQ(kx_GetModelLat(back), 30.0);
    EXPECT_EQ(kx_GetModelLon(back), 45.0);
    kx_OBJ q2 = kx_GetObjectFromName(back, "q");
    ASSERT_NE(q2, nullptr);
    EXPECT_EQ(kx_GetObjectError(q2), 0);
    EXPECT_EQ(kx_GetObjectTolerance(q2), 0.004);
    EXPECT_EQ(kx_GetModelTolerance(back, 0), 0.002);
}

} // namespace

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The model written in one writer mode (1 places, 0 full precision) and read
// back; the read's answer goes to ok.
kx_MODEL reopened(kx_MODEL m, int formatReals, int *ok = nullptr) {
    int rc = 0;
    kx_MODEL back = kxtest::readText(kxtest::writeText(m, formatReals), &rc);
    if (ok) *ok = rc;
    return back;
}

// The home view is refused where the file's reader refuses it (59 latitude,
// 60 longitude), so that a saved model never loses its view; an accepted
// angle, however finely set, comes back from both writer modes as it was
// set, and the orthographic flag as the 0 or 1 the file keeps.
TEST_F(Models, HomeViewIsRefusedWithTheReadersCodeOrComesBackAsSet) {
    kx_OBJ p = kxtest::point(model, "p", 1, 2, 3);
    kx_SetObjectFormatted(p, 1);
    ASSERT_EQ(kx_SetModelHomeView(model, 30, 45, 1), 0);
    const double big = 1.7976931348623157e308;
    struct Refused {
        double lat, lon;
        int code;
    } refused[] = {
        {95, 0, 59},    {90.006, 0, 59}, {-90.004, 0, 59}, {1e22, 0, 59}, {-big, 0, 59},
        {0, 400, 60},   {0, -360.5, 60}, {0, 360.004, 60}, {0, 1e22, 60},  {0, big, 60},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon);
        EXPECT_EQ(kx_SetModelHomeView(model, c.lat, c.lon, 0), c.code);
        if (c.lon == 0) EXPECT_EQ(kx_SetModelLat(model, c.lat), c.code);
        if (c.lat == 0) EXPECT_EQ(kx_SetModelLon(model, c.lon), c.code);
        double lat = 0, lon = 0;
        int ortho = 0;
        kx_GetModelHomeView(model, &lat, &lon, &ortho);
        EXPECT_EQ(lat, 30.0);
        EXPECT_EQ(lon, 45.0);
        EXPECT_EQ(ortho, 1);
    }
    struct Kept {
        double lat, lon;
        int ortho, stored;
    } kept[] = {
        {90, 360, 7, 1},           {-90, -360, 0, 0},          {-0.0, -0.0, -1, 1},
        {1e-320, -5e-324, 1, 1},   {12.345, 359.999, INT_MIN, 1}, {89.99999999999999, 0.1 + 0.2, INT_MAX, 1},
    };
    for (const Kept &c : kept) {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon << " " << c.ortho);
        ASSERT_EQ(kx_SetModelHomeView(model, c.lat, c.lon, c.ortho), 0);
        EXPECT_EQ(kx_GetModelOrtho(model), c.stored);
        for (int mode : {1, 0}) {
            int ok = 0;
            kx_MODEL back = reopened(model, mode, &ok);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(ok, 1) << mode;
            EXPECT_TRUE(sameBits(kx_GetModelLat(back), c.lat)) << mode << " " << kx_GetModelLat(back);
            EXPECT_TRUE(sameBits(kx_GetModelLon(back), c.lon)) << mode << " " << kx_GetModelLon(back);
            EXPECT_EQ(kx_GetModelOrtho(back), c.stored) << mode;
            EXPECT_NE(kx_GetObjectFromName(back, "p"), nullptr);
            kx_DestroyModel(back);
        }
    }
}

// One rule for what a symmetry is, whoever sets it: an axis 0 to 3, no
// copies without an axis, 1 to kx_SYMMETRY_COPIES_MAX copies with one (the
// record keeps copies less one); anything else is refused with the reader's
// code 58 and leaves the record as it was. Mirror flags and the
// any-symmetry flag are stored as the file gives them back, so that what is
// set comes back from both writer modes as it stands.
TEST_F(Models, SymmetryHasOneRuleAndComesBackAsStored) {
    kxtest::ReportLog::install();
    auto record = [](kx_MODEL m) {
        const int32_t *s = kx_GetModelSymmetry(m);
        return std::vector<int>(s, s + 6);
    };
    ASSERT_EQ(kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0), 0);
    const std::vector<int> mirrorY{1, 0, 1, 0, 0, 0};
    struct Case {
        int any, mx, my, mz, axis, copiesLessOne;
        int code;
        std::vector<int> stored; // when accepted
    } cases[] = {
        {1, 0, 0, 0, 1, -1, 58, {}},                // the X axis with copies 0
        {1, 0, 0, 0, 2, -3, 58, {}},
        {1, 0, 0, 0, 0, 3, 58, {}},                 // copies without an axis
        {1, 0, 0, 0, 4, 0, 58, {}},
        {1, 0, 0, 0, -1, 0, 58, {}},
        {1, 0, 0, 0, 3, kx_SYMMETRY_COPIES_MAX, 58, {}},
        {1, 0, 0, 0, 3, INT_MAX, 58, {}},
        {1, 0, 0, 0, 3, INT_MIN, 58, {}},
        {1, 0, 0, 0, 1, 0, 0, {1, 0, 0, 0, 1, 0}},  // one copy: the model alone
        {0, 0, 0, 5, 3, kx_SYMMETRY_COPIES_MAX - 1, 0, {1, 0, 0, 1, 3, kx_SYMMETRY_COPIES_MAX - 1}},
        {7, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0}},
        {0, -1, INT_MIN, INT_MAX, 0, 0, 0, {1, 1, 1, 1, 0, 0}},
        {1, 1, 0, 1, 2, 3, 0, {1, 1, 0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis << " " << c.copiesLessOne);
        ASSERT_EQ(kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0), 0);
        EXPECT_EQ(kx_SetModelSymmetry(model, c.any, c.mx, c.my, c.mz, c.axis, c.copiesLessOne), c.code);
        const std::vector<int> want = c.code ? mirrorY : c.stored;
        EXPECT_EQ(record(model), want);
        for (int mode : {1, 0}) {
            kxtest::ReportLog::all().clear();
            int ok = 0;
            kx_MODEL back = reopened(model, mode, &ok);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(kxtest::ReportLog::codes(), std::vector<int>{}) << kxtest::ReportLog::dump();
            EXPECT_EQ(record(back), want) << mode;
            // Every reader of the record counts the same images.
            int images = 1;
            for (int k = 1; k <= 3; ++k) images *= want[k] ? 2 : 1;
            if (want[4]) images *= want[5] + 1;
            EXPECT_EQ(kx_CountSymmetryImages(back), images);
            kx_DestroyModel(back);
        }
    }
}

// The application name is the file's first word: a name the header cannot
// carry (blanks, an empty text) is refused with the reader's code 71, and
// any other comes back whole, with every object, unit and comment after it.
TEST_F(Models, ApplicationNamesComeBackWholeOrAreRefused) {
    kxtest::ReportLog::install();
    EXPECT_EQ(kx_CreateModel("MyCAD 2.1", nullptr), nullptr);
    EXPECT_EQ(kx_CreateModel("tab\tname", nullptr), nullptr);
    for (const char *bad : {"My Yard", "", "two\nlines", " lead", "trail\r"})
        EXPECT_EQ(kx_SetModelApplication(model, bad), KX_ERR_UNKNOWN_APP_NAME) << bad;
    EXPECT_STREQ(kx_GetModelApplication(model), "Vesmar");

    kx_SetModelUnits(model, KXU_M_KG);
    kx_AddModelComment(model, "fin study");
    kx_OBJ p = kxtest::point(model, "p", 1.25, -2, 3);
    kx_SetObjectFormatted(p, 1);
    const std::string n63(63, 'q');
    for (const char *name : {"v2.1", "Hull-Designer", "MyCAD_2.1", "//x", "1.34", "\"quoted\"", "a;b{c}",
                             "BeginModel", "Units:", n63.c_str()}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(kx_SetModelApplication(model, name), 0);
        kx_MODEL made = kx_CreateModel(name, nullptr);
        EXPECT_NE(made, nullptr);
        kx_DestroyModel(made);
        for (int mode : {1, 0}) {
            kxtest::ReportLog::all().clear();
            int ok = 0;
            kx_MODEL back = reopened(model, mode, &ok);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(kxtest::ReportLog::codes(), std::vector<int>{}) << kxtest::ReportLog::dump();
            EXPECT_STREQ(kx_GetModelApplication(back), name);
            EXPECT_EQ(kx_NObjects(back), 1);
            EXPECT_EQ(kx_GetModelUnits(back), KXU_M_KG);
            ASSERT_EQ(kx_NModelComments(back), 1);
            EXPECT_STREQ(kx_GetModelComment(back, 0), "fin study");
            kx_DestroyModel(back);
        }
    }
}

// The remaining settings at their edges: refused with the reader's code, or
// back from both writer modes as set; and undo and redo give back what was
// stored, as the file does.
TEST_F(Models, SettingsAtTheirEdgesComeBackOrAreRefused) {
    const double big = 1.7976931348623157e308;
    for (double tol : {-0.0, 0.0, 1e-320, 5e-324, big, 0.1 + 0.2}) {
        SCOPED_TRACE(tol);
        kx_SetModelTolerance(model, 0, tol);
        EXPECT_TRUE(sameBits(kx_GetModelTolerance(model, 0), tol == 0 ? 0.0 : tol));
        for (int mode : {1, 0}) {
            kx_MODEL back = reopened(model, mode);
            ASSERT_NE(back, nullptr);
            EXPECT_TRUE(sameBits(kx_GetModelTolerance(back, 0), kx_GetModelTolerance(model, 0)))
                << mode << " " << kx_GetModelTolerance(back, 0);
            kx_DestroyModel(back);
        }
    }
    kx_SetModelTolerance(model, 0, 0.0);
    const BBox inverted{{0, 0, 2}, {1, 1, 1}, 1};
    EXPECT_EQ(kx_SetModelBBox(model, &inverted), KX_ERR_EXTENTS_INVERTED);
    BBox box{};
    EXPECT_EQ(kx_GetModelBBox(model, 0, &box), 0);
    for (int v : {0, -1, INT_MIN, INT_MAX, 16}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(kx_SetModelPlaces(model, v), (v >= 0 && v <= 15) ? 0 : 62);
        EXPECT_EQ(kx_SetModelDivMult(model, v), v == 0 ? 64 : 65);
        EXPECT_EQ(kx_SetModelUnits(model, v), v == 0 ? 0 : 57);
        EXPECT_EQ(kx_SetLayerState(model, v, 1), (v >= 0 && v <= 255) ? 0 : 86);
    }
}

TEST(ModelsUndo, RefusedAndNormalisedSettingsUndoAsStored) {
    kx_AccessInit(nullptr);
    ASSERT_EQ(kx_UndoEnable(1), 0);
    kx_MODEL m = kx_CreateModel("App", nullptr);
    auto step = [m](const std::function<void()> &change) {
        int id = 0;
        ASSERT_EQ(kx_UndoStartTransaction(m, "t", 1, 0, &id), 1);
        change();
        ASSERT_EQ(kx_UndoEndTransaction(m, id), 1);
    };
    step([m] { EXPECT_EQ(kx_SetModelHomeView(m, 12.345, -0.0, 7), 0); });
    step([m] {
        EXPECT_EQ(kx_SetModelHomeView(m, 95, 400, 0), 59);
        EXPECT_EQ(kx_SetModelSymmetry(m, 0, 0, 0, 0, 1, -1), 58);
        EXPECT_EQ(kx_SetModelSymmetry(m, 0, 0, 3, 0, 2, 5), 0);
    });
    const int32_t *s = kx_GetModelSymmetry(m);
    EXPECT_EQ((std::vector<int>(s, s + 6)), (std::vector<int>{1, 0, 1, 0, 2, 5}));
    ASSERT_EQ(kx_Undo(m), 1);
    EXPECT_EQ((std::vector<int>(s, s + 6)), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(kx_GetModelLat(m), 12.345);
    EXPECT_TRUE(std::signbit(kx_GetModelLon(m)));
    EXPECT_EQ(kx_GetModelOrtho(m), 1);
    ASSERT_EQ(kx_Undo(m), 1);
    EXPECT_EQ(kx_GetModelLat(m), 0.0);
    EXPECT_EQ(kx_GetModelOrtho(m), 0);
    ASSERT_EQ(kx_Redo(m), 1);
    ASSERT_EQ(kx_Redo(m), 1);
    EXPECT_EQ(kx_GetModelLat(m), 12.345);
    EXPECT_EQ(kx_GetModelOrtho(m), 1);
    EXPECT_EQ((std::vector<int>(s, s + 6)), (std::vector<int>{1, 0, 1, 0, 2, 5}));
    kx_DestroyModel(m);
    kx_UndoEnable(0);
    kx_AccessDone();
}

} // namespace

namespace {

// A units conversion undone through the journal gives back every length it
// scaled, the model's distance tolerance among them (the file keeps it), as
// the objects' own tolerances and the places come back; redone, they follow
// again. A tolerance set outside a transaction is kept without a record.
TEST(ModelsUndo, ConversionUndoneGivesTheToleranceBack) {
    kx_AccessInit(nullptr);
    kxtest::UndoJournalScope journal;
    ASSERT_EQ(journal.enabled, 0);
    kx_MODEL m = kx_CreateModel("App", nullptr);
    kx_SetModelTolerance(m, 0, 0.0005);
    int id = 0;
    ASSERT_EQ(kx_UndoStartTransaction(m, "build", 5, 0, &id), 1);
    ASSERT_EQ(kx_SetModelUnits(m, KXU_M_KG), 0);
    ASSERT_EQ(kx_SetModelPlaces(m, 5), 0);
    kx_OBJ p = kxtest::point(m, "p", 1.25, -2, 3);
    ASSERT_EQ(kx_SetObjectTolerance(p, 0.002), 0);
    ASSERT_EQ(kx_UndoEndTransaction(m, id), 1);
    kx_SetObjectFormatted(p, 1);
    const std::string metres = kxtest::writeText(m, 0);
    ASSERT_EQ(kx_UndoStartTransaction(m, "mm", 2, 0, &id), 1);
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_MM_G), 0);
    ASSERT_EQ(kx_UndoEndTransaction(m, id), 1);
    EXPECT_DOUBLE_EQ(kx_GetModelTolerance(m, 0), 0.5);
    const std::string millimetres = kxtest::writeText(m, 0);
    ASSERT_EQ(kx_Undo(m), 1);
    EXPECT_EQ(kx_GetModelTolerance(m, 0), 0.0005);
    EXPECT_EQ(kxtest::writeText(m, 0), metres);
    ASSERT_EQ(kx_Redo(m), 1);
    EXPECT_EQ(kx_GetModelTolerance(m, 0), 0.5);
    EXPECT_EQ(kxtest::writeText(m, 0), millimetres);
    int has = -1;
    kx_UndoGetStatus(m, nullptr, &has);
    EXPECT_EQ(has, 1);
    kx_DestroyModel(m);
    kx_AccessDone();
}

} // namespace
