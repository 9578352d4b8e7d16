// Composite surfaces (CompSurf): the B-rep of the support surfaces, required
// to be a connected manifold composite surface and oriented, its triangle
// mesh cached (made by comp_tessellation.cpp), and the queries on it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "core/class_records.h"
#include "core/evaluators.h"
#include "core/kx_internal.h"
#include "core/object_stream.h"
#include "core/trace_files.h"
#include "kxkernel/access.h"
#include "kxkernel/brep.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/strutil.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/trimmed.h"
#include "topology/brep_internal.h"
#include "topology/topology_install.h"

using namespace kxi;

namespace {

// Keeps one heap record per object, hung on its mesh extension as an untyped pointer beside the
// function that frees it. Evaluation or a stream read makes a fresh record and attaches it only
// once it is complete, so the two paths share the same replace-and-own steps. The queries at the
// end all reach the record through kx_EvalCompSurf, which first forces the object valid, and then
// hand the B-rep to a general B-rep routine. The triangulation is made on first request and lives
// and dies with the B-rep it was made from.
struct CompSurfData {
    BRep brep{nullptr, 0, 0};
    TrimSurfTriangulation *tri = nullptr;
};

// Takes a void pointer because it is also stored as the extension's freeData callback. The failure
// paths call it directly on records not yet attached.
void freeData(void *p) {
    auto *d = static_cast<CompSurfData *>(p);
    kx_FreeBRep(&d->brep);
    kx_FreeTrimSurfTriangulation(&d->tri);
    delete d;
}

CompSurfData *dataOf(kx_OBJ o) { return static_cast<CompSurfData *>(meshExt(o)->data); }

// The evaluation trace (diagnostic 5): "%CompSurf.txt" in the diagnostic
// folder, replaced by each evaluation and written step by step.
struct CompSurfTrace {
    kxi::WholeTrace file;
    explicit CompSurfTrace(kx_OBJ o)
        : file(kx_IsDiagnosticObject(5) ? kxi::diagnosticFilePath("%CompSurf.txt") : std::string()) {
        FILE *f = file.file();
        if (!f) return;
        char name[96], stamp[32];
        kx_GetObjectFullName(o, name);
        kx_DateTime(22, stamp);
        std::fprintf(f, "%s   %s\n", name, stamp);
        std::fprintf(f, "---------------------------------------------\n");
    }
    // The callback runs only when a trace file is open, so name lookups and dumps inside it cost
    // nothing otherwise.
    template <class Fn> void append(Fn write) const {
        if (FILE *f = file.file()) write(f);
    }
};

// Lends the trace's stream to the B-rep builder for one build.
struct TraceDuringBuild {
    explicit TraceDuringBuild(const CompSurfTrace &t) { kxtopo::setBRepTraceStream(t.file.file()); }
    // Clearing the stream here keeps the builder from holding a FILE pointer past the life of the
    // trace that owns it.
    ~TraceDuringBuild() { kxtopo::setBRepTraceStream(nullptr); }
    TraceDuringBuild(const TraceDuringBuild &) = delete;
    TraceDuringBuild &operator=(const TraceDuringBuild &) = delete;
};

int evalCompSurf(kx_OBJ o) {
    MeshExt *m = meshExt(o);
    const int n = kx_NUnrealSupports(o);
    const CompSurfTrace trace(o);
    if (n > 0) trace.append([](FILE *f) { std::fprintf(f, "     Surfaces:\n"); });
    std::vector<kx_OBJ> surfaces;
    for (int i = 0; i < n; ++i) {
        kx_OBJ s = nullptr;
        kx_GetObjectUnrealSup(o, i, &s);
        s = kxi::pickedObject(s); // a pick is the surface it picks
        // Written before the support is checked, so the last line of a failed trace shows which
        // index stopped it, with an empty name for a null support.
        trace.append([&](FILE *f) {
            char name[96] = "";
            if (s) kx_GetObjectFullName(s, name);
            std::fprintf(f, "%3d %s\n", i, name);
        });
        if (!s || !kx_ForceValidTable(s)) {
            kx_SetObjectError(o, KX_ERR_SUPPORT_IN_ERROR);
            return 0;
        }
        surfaces.push_back(s);
    }
    // With no supports there is nothing to rebuild from: a record already held, such as one read
    // from a stream, stays in use, and without one the evaluation fails.
    if (surfaces.empty()) return m->data ? 1 : 0;
    trace.append([](FILE *f) { std::fprintf(f, "---------------------------------------------\n"); });
    // The tolerance is given as a power of ten: -6 stands unless the read replaces it and yields
    // 0.000001, while -3 would yield 0.001.
    double e = -6;
    kx_GetObjectReal(o, 0, &e);
    auto *d = new (std::nothrow) CompSurfData;
    if (!d) {
        kx_SetObjectError(o, KX_ERR_OUT_OF_MEMORY);
        return 0;
    }
    // Zero means success through the steps below, and each runs only while rc is still zero, so
    // the first error code is the one reported.
    int rc = 0;
    {
        // The builder's own lines (faces added, face pairs compared, contacts
        // found) go into this trace while it builds, and nowhere after.
        const TraceDuringBuild during(trace);
        rc = kxtopo::brepOfSurfaces(surfaces.data(), int(surfaces.size()), std::pow(10.0, e), &d->brep);
    }
    // Dumped before the manifold and orientation checks, so a B-rep they reject can still be read
    // in the trace.
    if (!rc) trace.append([&](FILE *f) { kx_DumpBRep("BRep", &d->brep, f); });
    if (!rc) kx_IsBRepACompSurf(&d->brep, &rc);
    if (!rc)
        rc = kx_IsBRepClosed(&d->brep) ? kx_OrientShell(&d->brep, 1)
                                       : kx_OrientCompSurf(&d->brep, d->brep.firstFace, 0);
    if (rc) {
        freeData(d);
        kx_SetObjectError(o, rc);
        return 0;
    }
    // The old record is released only now, so a failed evaluation leaves it attached. Its
    // triangulation goes with it, and the new record starts with none.
    if (m->data && m->freeData) m->freeData(m->data);
    m->data = d;
    m->freeData = freeData;
    // The box of the faces' surfaces.
    o->box.valid = 0;
    // The box starts inside out so that the first surface box replaces both limits: min(1e300, 2)
    // gives 2. If no surface has a box, valid stays 0.
    for (int c = 0; c < 3; ++c) {
        o->box.min[c] = 1e300;
        o->box.max[c] = -1e300;
    }
    for (kx_OBJ s : surfaces) {
        BBox b;
        if (!kx_GetObjectBBox(s, &b)) continue;
        for (int c = 0; c < 3; ++c) {
            o->box.min[c] = std::min(o->box.min[c], b.min[c]);
            o->box.max[c] = std::max(o->box.max[c], b.max[c]);
        }
        o->box.valid = 1;
    }
    return 1;
}

// The evaluated state in an object stream: the B-rep, then the cached
// triangulation. An object never evaluated writes an empty B-rep.
bool streamCompSurf(StreamIO &io, kx_OBJ o) {
    MeshExt *m = meshExt(o);
    if (!io.reading()) {
        CompSurfData empty;
        CompSurfData *d = m->data ? dataOf(o) : &empty;
        return kxtopo::streamBRep(io, d->brep) && kxtopo::streamTriangulation(io, d->tri);
    }
    auto *d = new (std::nothrow) CompSurfData;
    if (!d) return false;
    if (!kxtopo::streamBRep(io, d->brep) || !kxtopo::streamTriangulation(io, d->tri)) {
        freeData(d);
        return false;
    }
    if (!d->brep.firstFace && !d->tri) {
        freeData(d); // never evaluated: nothing to hold
        return true;
    }
    // The stream itself was read correctly, so the result is still true; only the record is
    // dropped and the object marked as not valid.
    if (!kxtopo::brepReferencesResolved(d->brep)) {
        freeData(d);
        o->flags &= ~uint32_t(KXOF_VALID);
        return true;
    }
    if (m->data && m->freeData) m->freeData(m->data);
    m->data = d;
    m->freeData = freeData;
    return true;
}

} // namespace

namespace kxi {

void installCompSurfEvaluator() {
    evaluatorsOf(KX_TYPE_COMPSURF).chain = evalCompSurf;
    evaluatorsOf(KX_TYPE_COMPSURF).stream = streamCompSurf;
}

} // namespace kxi

extern "C" {

// The B-rep handed out still belongs to the object, and the pointer dies when a later evaluation
// or stream read replaces the record. On failure the caller's pointer is null. The data test is
// needed because a stream read can succeed without attaching a record.
int kx_EvalCompSurf(kx_OBJ o, BRep **out) {
    if (out) *out = nullptr;
    if (!o || kx_IsSystemObject(o) || kx_GetObjectType(o) != KX_TYPE_COMPSURF || !kx_ForceValidTable(o))
        return 0;
    CompSurfData *d = dataOf(o);
    if (!d) return 0;
    if (out) *out = &d->brep;
    return 1;
}

TrimSurfTriangulation *kx_GetCompSurfTriangulation(kx_OBJ o) {
    BRep *b = nullptr;
    if (!kx_EvalCompSurf(o, &b)) return nullptr;
    CompSurfData *d = dataOf(o);
    // A failed tessellation leaves tri null, so the next call tries again. The caller must not
    // free the result, which the record owns.
    if (!d->tri) d->tri = kxtopo::tessellateCompSurf(o, d->brep);
    return d->tri;
}

} // extern "C"

extern "C" {

int kx_ClearancePointCompSurf(kx_OBJ point, const double p[3], kx_OBJ cs, BRepClearance **records,
                              int *count) {
    BRep *b = nullptr;
    double at[3] = {0, 0, 0};
    if (p) std::copy(p, p + 3, at);
    // A point object takes precedence over the coordinates in p; if both are null, the origin is
    // measured.
    if (point && !kx_EvalPoint(point, at)) return 0;
    if (!kx_EvalCompSurf(cs, &b)) return 0;
    return kx_ClearancePointBRep(at, b, records, count);
}

int kx_IntegralPropertiesOfCompSurf(kx_OBJ cs, int closed, double props[13]) {
    BRep *b = nullptr;
    if (!kx_EvalCompSurf(cs, &b)) return 0;
    // The caller chooses between the shell and the plain B-rep integrals; closedness is not tested
    // here.
    return closed ? kx_IntegralPropertiesOfShell(b, props) : kx_IntegralPropertiesOfBRep(b, props);
}

int kx_IntegralPropertiesOfBRepSolid(kx_OBJ solid, double props[13]) {
    BRepSolid *s = nullptr;
    if (!kx_EvalBRepSolid(solid, &s)) return 0;
    return kx_IntegralPropertiesOfSolid(s, props);
}

int kx_ProjectPointOnCompSurf(kx_OBJ cs, const double p[3], BRepPointClass *record) {
    BRep *b = nullptr;
    if (!kx_EvalCompSurf(cs, &b)) return 0;
    return kx_ProjectPointOnBRep(b, p, record);
}

int kx_ClassifyPointWrtClosedCompSurf(kx_OBJ cs, const double p[3], BRepPointClass *record) {
    BRep *b = nullptr;
    // Inside and outside need a closed boundary, so an open surface returns 0 with the record
    // untouched, whereas projection accepts either.
    if (!kx_EvalCompSurf(cs, &b) || !kx_IsBRepClosed(b)) return 0;
    return kx_ClassifyPointWrtShell(b, p, record);
}

} // extern "C"
