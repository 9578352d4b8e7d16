// A model of every type the registry installs here (corner fillets,
// geodesic, procedural, fitted, embedded and poly objects) written as a
// model file and read back evaluates to the same tables.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/roundtrip.h"
#include "support/surface_builders.h"
#include "support/table_values.h"

namespace {

using kxtest::build;
using kxtest::point;

// Flattens an object's table into numbers, choosing the reader by subclass first ('n' snake, 'c'
// curve) and by surface class after that. A failed object returns early with its status and no
// values; a point, bead or graph stays ok with v empty.
kxtest::Evaluated tablesOf(kx_OBJ o) {
    kxtest::Evaluated e = kxtest::TableStatus(o);
    if (!e.ok) return e;
    const char sub = kx_GetObjectSubClass(o);
    if (sub == 'n')
        kxtest::AppendSnakeTable(e.v, o);
    else if (sub == 'c')
        kxtest::AppendCurveTable(e.v, o);
    else if (kx_GetObjectClass(o) == KX_CLASS_SURFACE)
        kxtest::AppendSurfaceTable(e.v, o, 0);
    return e;
}

// Builds the parents in dependency order, records each object's values, then writes, reads back
// and compares. The checks are EXPECTs, so a failure still reaches the clean-up at the end.
TEST(SurfaceRegistry, EveryTypeWrittenAndReadBackEvaluatesTheSame) {
    kx_SetCallbacksEnabled(1);
    // There is no fixture here, so the test pairs this with kx_AccessDone itself.
    kx_AccessInit(nullptr);
    kx_MODEL model = kx_CreateModel("Vesmar", nullptr);
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ floor = sb.bsurf({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}, 2, 1, 1, 4);
    kx_OBJ wall = sb.bsurf({{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {2, 0, 2}}, 2, 1, 1, 4);
    auto mag = [&](const char *name, kx_OBJ s, double u, double v) {
        return build(model, name, "AbsMagnet", {s, u, v});
    };
    auto snake = [&](const char *name, kx_OBJ a, kx_OBJ b) {
        return build(model, name, "LineSnake", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    };
    // S1 and S4 run along v = 0.25 on floor and wall, S2 and S3 along v = 0; the two surfaces
    // share the side from (0,0,0) to (2,0,0).
    kx_OBJ s1 = snake("S1", mag("a1", floor, 0, 0.25), mag("b1", floor, 1, 0.25));
    kx_OBJ s2 = snake("S2", mag("a2", floor, 0, 0), mag("b2", floor, 1, 0));
    kx_OBJ s3 = snake("S3", mag("a3", wall, 0, 0), mag("b3", wall, 1, 0));
    kx_OBJ s4 = snake("S4", mag("a4", wall, 0, 0.25), mag("b4", wall, 1, 0.25));
    build(model, "Fil", "Fillet", {kx_DEFAULTOBJECT, s1, s2, s3, s4}, {6, 1, 6, 1, 0, 2});
    kx_OBJ cyl = sb.cylinderQuarter(2, 3, 16);
    // The end magnets differ in both u and v, so the path is neither a straight ruling nor a level
    // arc of the cylinder.
    build(model, "Geo", "GeoSnake",
          {kx_DEFAULTOBJECT, 0.0, kx_DEFAULTOBJECT, -6.0, mag("g1", cyl, 0.1, 0.1), mag("g2", cyl, 0.9, 0.8)},
          {8, 1}, {2});
    kx_OBJ l = build(model, "L", "Line", {kx_DEFAULTOBJECT, point(model, "L0"), point(model, "L1", 4, 1, 0)},
                     {8, 1});
    kx_OBJ bead = build(model, "Bd", "AbsBead", {l, 0.2});
    // Rp hangs on the bead, so moving Bd along L moves the point that PC takes as its parent.
    kx_OBJ rel = build(model, "Rp", "RelPoint", {bead, 0.0, 0.5, 0.5});
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 1.0}, {1}, {2});
    build(model, "PC", "ProcCurve", {kx_DEFAULTOBJECT, rel, bead, g}, {8, 1}, {2});
    kx_OBJ m = mag("Pm", floor, 0.3, 0.3);
    build(model, "PS", "ProcSnake", {kx_DEFAULTOBJECT, m, kx_DEFAULTOBJECT, g}, {8, 1}, {2});
    // Up is offset from Pm, the same magnet that is passed as the second parent.
    build(model, "PP", "ProcPtSurf", {build(model, "Up", "RelPoint", {m, 0.0, 0.0, 1.0}), m}, {4, 1, 4, 1, 0},
          {1});
    // Ray ends on Bd, which ties PV to the bead through the line.
    kx_OBJ ray = build(model, "Ray", "Line", {kx_DEFAULTOBJECT, point(model, "Top", 0, 0, 3), bead}, {4, 1});
    build(model, "PV", "ProcCvSurf", {ray, bead}, {4, 1, 4, 1, 0}, {1});
    kx_OBJ arc = build(model, "Arc", "Arc",
                       {kx_DEFAULTOBJECT, point(model, "r1", 2, 0, 0), point(model, "r2", 0, 2, 0),
                        point(model, "r3", -2, 0, 0)},
                       {16, 1, 1});
    build(model, "BF", "BFitCurve", {kx_DEFAULTOBJECT, -4.0, arc}, {16, 1, 3, 0});
    // The NUB forms take extra object parents ahead of the number: one for a curve or snake, two
    // for a surface.
    build(model, "NF", "NUBFitCurve", {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, -4.0, arc}, {16, 1, 3, 0});
    build(model, "BFS", "BFitSnake", {kx_DEFAULTOBJECT, -5.0, s1}, {8, 1, 1, 2});
    build(model, "NFS", "NUBFitSnake", {kx_DEFAULTOBJECT, kx_UNIFORM_OBJECT, -5.0, s2}, {8, 1, 1, 0});
    kx_OBJ sph = sb.sphereOctant(2.0, 8);
    build(model, "BFU", "BFitSurf", {-3.0, sph}, {4, 1, 4, 1, 0, 3, 0, 3, 0});
    build(model, "NFU", "NUBFitSurf", {kx_UNIFORM_OBJECT, kx_UNIFORM_OBJECT, -2.0, sph},
          {4, 1, 4, 1, 0, 2, 0, 2, 0});
    // From the common corner lo, Tg is 2, 1.5 and 2.5 times as long as Bx in x, y and z, so the
    // embedding is not a plain scaling.
    const double lo[3] = {0, 0, 0}, hi[3] = {2, 2, 2}, far[3] = {4, 3, 5};
    auto box = [&](const char *name, const double *a, const double *b) {
        // The name is a prefix for the box's own corner points (Bx0, Bx1), which keeps the two
        // boxes' names distinct.
        const std::string n(name);
        return build(model, name, "BlockSolid",
                     {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                      point(model, (n + "0").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "1").c_str(), b[0], b[1], b[2])},
                     {2, 1, 2, 1, 2, 1, 0});
    };
    build(model, "Emb", "EmbedSurf", {sph, box("Bx", lo, hi), box("Tg", lo, far)}, {4, 1, 4, 1, 0});
    // S5 starts at u = 1, v = 0, where S2 ends, so the pieces joined below meet.
    kx_OBJ s5 = snake("S5", mag("a5", floor, 1, 0), mag("b5", floor, 1, 1));
    build(model, "Ply", "PolySnake", {kx_DEFAULTOBJECT, s2, 0.4, s5, 1.0}, {8, 1}, {2});
    build(model, "Ply2", "PolySnake2", {kx_DEFAULTOBJECT, s2, s5}, {8, 1}, {2});

    // Keyed by name because handles do not carry over to the model read back, and the language
    // leaves open which magnet argument of a snake call is built first.
    std::map<std::string, kxtest::Evaluated> before;
    for (auto &[name, o] : kxtest::ObjectsByName(model)) {
        before[name] = tablesOf(o);
        kx_SetObjectFormatted(o, 1);
    }
    // Without these checks an object that fails or yields no values on both sides could compare as
    // equal. A name absent from the map gets a default entry, whose empty v fails the second
    // check.
    for (const char *name : {"Fil", "Geo", "PC", "PS", "PP", "PV", "BF", "NF", "BFS", "NFS", "BFU", "NFU",
                             "Emb", "Ply", "Ply2"}) {
        EXPECT_EQ(before[name].ok, 1) << name << " error " << before[name].error;
        EXPECT_FALSE(before[name].v.empty()) << name;
    }
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(model, "derived_surfaces.vz2", &back);
    // The same tablesOf reads both models, so the values line up one to one.
    if (back) kxtest::ExpectSameEvaluation(before, back, tablesOf, 1e-12);
    // Index 0 each time, since the list shrinks with every model destroyed; this takes both the
    // built model and the one read back.
    while (kx_NModels() > 0)
        kx_DestroyModel(kx_GetModelAtIndex(0));
    kx_AccessDone();
}

} // namespace
