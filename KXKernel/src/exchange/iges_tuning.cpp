// IGES reader, objects tuned as they are made: an intersection ring whose
// intersection does not converge is given a looser tolerance, a trimmed
// surface whose loops do not close or cross searches for the tolerance
// between the two, and its polyline trimming snakes are first cut at their
// corners and cleared of repeated points.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/class_records.h"
#include "core/quiet_errors.h"
#include "exchange/iges_reader.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/kxkernel_core.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"

namespace kxi {

namespace {

bool evaluates(kx_OBJ o) { return kx_ForceValidTable(o) && !kx_GetObjectError(o); }

void retry(kx_OBJ o, double tol) {
    kx_SetObjectTolerance(o, tol);
    kx_InvalidateObject(o);
}

// Positions of a polyline's points closer than this in (u, v) are one.
constexpr double kSamePoint = 0.00001;
// A polyline turning by more than this many degrees at a point has a corner.
constexpr double kCornerDegrees = 10;

} // namespace

// A new object is evaluated once: one that evaluates gets divisions fitted
// to its chord height; one that does not stays in the model, on the layer
// for objects in error, with its own supports on the layer for their
// supports, so that both can be found and mended after the import. A
// B-spline patch then keeps its exact form alone: its tables are made again
// when they are first asked for (a file of many patches is read without
// holding a table for each).
void Reader::settle(kx_OBJ o) {
    if (evaluates(o)) {
        kx_FineTuneChordHeight(o);
        dropFormTables(o);
        return;
    }
    if (!opt_ || trying_) return;
    kx_SetObjectLayer(o, opt_->layers[2]);
    const int n = kx_NSupports(o);
    for (int i = 0; i < n; ++i) {
        kx_OBJ s = nullptr;
        if (kx_GetObjectSup(o, i, &s) == 0 && s && !kx_IsSystemObject(s))
            kx_SetObjectLayer(s, opt_->layers[3]);
    }
}

void Reader::tune(kx_OBJ o) {
    const int type = kx_GetObjectType(o);
    if (type == KX_TYPE_INTRING2)
        tuneIntRing(o);
    else if (type == KX_TYPE_TRIMSURF)
        tuneTrimSurf(o);
}

// Ten times the tolerance while the intersection fails to converge, up to
// 0.001; a ring still in error falls back to the model's tolerance.
void Reader::tuneIntRing(kx_OBJ ring) {
    QuietObjectErrors quiet;
    double t = kx_GetObjectTolerance(ring);
    while (t > 0 && !evaluates(ring) && kx_GetObjectError(ring) == KX_ERR_INTBEAD_NO_CONVERGENCE) {
        t *= 10;
        if (t > 0.001) break;
        retry(ring, t);
    }
    if (!evaluates(ring)) retry(ring, 0);
}

// Loops that do not join need a larger tolerance, loops that cross or lie
// outside the outer one a smaller: ten times up or down until both kinds
// were seen, then halving between the nearest of each; at most 20 changes.
void Reader::tuneTrimSurf(kx_OBJ surf) {
    splitPolylineSnakes(surf);
    QuietObjectErrors quiet;
    double t = kx_GetObjectTolerance(surf), L = 0, U = 0;
    bool haveL = false, haveU = false;
    int small = 0, large = 0;
    for (int changes = 0; changes < 20 && t > 0 && !evaluates(surf); ++changes) {
        const int err = kx_GetObjectError(surf);
        double next;
        if (err == KX_ERR_TRIMSURF_LOOPS_NOT_CLOSED) {
            if (large == 0) {
                next = 10 * t;
                U = next, haveU = true;
                if (!haveL) L = t, haveL = true;
            } else {
                L = t, haveL = true;
                next = (t + U) / 2;
            }
            ++small;
        } else if (err == KX_ERR_TRIMSURF_LOOPS_CROSS || err == KX_ERR_TRIMSURF_LOOP_OUTSIDE_OUTER) {
            if (small == 0) {
                next = t / 10;
                L = next, haveL = true;
                if (!haveU) U = t, haveU = true;
            } else {
                U = t, haveU = true;
                next = (t + L) / 2;
            }
            ++large;
        } else {
            break;
        }
        t = next;
        retry(surf, t);
    }
    if (!evaluates(surf)) retry(surf, 0);
}

// Each degree-1 trimming snake of the surface is cut into pieces at its
// corners, and points that repeat their neighbour are left out; a snake
// that needs neither stays as it is. The pieces take the snake's place
// among the surface's trimming snakes, in order, and become the results of
// the entities that had made the snake.
void Reader::splitPolylineSnakes(kx_OBJ surf) {
    std::vector<kx_OBJ> sups;
    kx_OBJ o = nullptr;
    for (int i = 0; kx_GetObjectUnrealSup(surf, i, &o) == 0 && o; ++i)
        sups.push_back(o);
    for (size_t k = 1; k < sups.size(); ++k) {
        kx_OBJ s = sups[k];
        const int type = kx_GetObjectType(s);
        int32_t degree = 0;
        if ((type != KX_TYPE_BSNAKE && type != KX_TYPE_NURBSNAKE) || kx_GetObjectInt(s, 2, &degree) != 0 ||
            degree != 1)
            continue;
        std::vector<kx_OBJ> mags;
        std::vector<std::array<double, 2>> uv;
        bool ok = true;
        for (int i = type == KX_TYPE_BSNAKE ? 1 : 2; kx_GetObjectUnrealSup(s, i, &o) == 0 && o; ++i) {
            kx_OBJ host = nullptr;
            std::array<double, 2> p{};
            if (!kx_EvalMagnet(o, &host, p.data())) {
                ok = false;
                break;
            }
            mags.push_back(o);
            uv.push_back(p);
        }
        if (!ok || mags.size() < 2) continue;
        const size_t n = mags.size();
        auto same = [&](size_t a, size_t b) {
            return std::hypot(uv[a][0] - uv[b][0], uv[a][1] - uv[b][1]) < kSamePoint;
        };
        bool changed = false;
        std::vector<std::vector<size_t>> pieces;
        for (size_t a = 0; a + 1 < n;) {
            size_t b = a + 1;
            while (b < n && same(b, a))
                ++b, changed = true;
            if (b >= n) break;
            std::vector<size_t> piece = {a, b};
            bool corner = false;
            for (size_t c = b + 1; c < n; ++c) {
                if (same(c, b)) {
                    changed = true;
                    continue;
                }
                const double d1u = uv[b][0] - uv[a][0], d1v = uv[b][1] - uv[a][1];
                const double d2u = uv[c][0] - uv[b][0], d2v = uv[c][1] - uv[b][1];
                const double l1 = std::hypot(d1u, d1v), l2 = std::hypot(d2u, d2v);
                const double cross = (d1u * d2v - d1v * d2u) / (l1 * l2),
                             dot = (d1u * d2u + d1v * d2v) / (l1 * l2);
                if (std::fabs(std::atan2(cross, dot) * 180 / M_PI) > kCornerDegrees) {
                    corner = changed = true;
                    break;
                }
                piece.push_back(c);
                a = b, b = c;
            }
            pieces.push_back(std::move(piece));
            if (!corner || b == n - 1) break;
            a = b;
        }
        if (!changed) continue;
        std::vector<kx_OBJ> made;
        for (const auto &piece : pieces) {
            std::string text = "BSnake " + name("Ls") + " 1 1 8x4 / * 1 { ";
            for (size_t i : piece)
                text += std::string(kx_GetObjectName(mags[i])) + " ";
            kx_OBJ p = nullptr;
            if (create(text + "} ;", &p) == 0 && p) made.push_back(p);
        }
        // The surface's trimming snakes from s on: the pieces, then those
        // that followed s.
        kx_InvalidateObjectAndDependencies(surf);
        if (made.empty()) {
            kx_RemoveSupport(surf, s, 0);
        } else {
            kx_RemoveDependent(s, surf);
            std::vector<kx_OBJ> tail(made);
            tail.insert(tail.end(), sups.begin() + std::ptrdiff_t(k) + 1, sups.end());
            for (size_t i = 0; i < tail.size(); ++i) {
                const bool piece = i < made.size();
                if (k + i < sups.size()) {
                    kx_SetObjectUnrealSup(surf, int(k + i), tail[i]);
                    if (piece) kx_AddDependent(tail[i], surf);
                } else {
                    kx_AddSupport(surf, tail[i]);
                    if (!piece) kx_RemoveDependent(tail[i], surf);
                }
            }
        }
        for (Entity &e : ents_) {
            std::vector<kx_OBJ> results;
            for (kx_OBJ r : e.results)
                if (r == s)
                    results.insert(results.end(), made.begin(), made.end());
                else
                    results.push_back(r);
            e.results = std::move(results);
        }
        if (kx_NDependents(s) == 0) kx_ObjectDestroy(s);
        sups.erase(sups.begin() + std::ptrdiff_t(k));
        sups.insert(sups.begin() + std::ptrdiff_t(k), made.begin(), made.end());
        k = k + made.size() - 1;
    }
}

} // namespace kxi
