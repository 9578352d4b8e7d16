// Procedural curves, snakes and surfaces: the trace of another object of
// the model while driving beads, rings or magnets slide and graphs drive
// the moving object's reals. The drivers are really moved, the objects
// between them and the moving object re-evaluated, the moving object read,
// and everything put back afterwards. A scope guard keeps the undo journal
// suspended and the host callbacks off for the whole trace and restores
// the model on every path, also when a step fails.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/report_writer.h"
#include "core/evaluators.h"
#include "core/object_stream.h"
#include "core/work_counts.h"
#include "derived/derived_evaluators.h"
#include "derived/offset_chain.h"
#include "eval/blend_common.h"
#include "eval/curve_evaluators.h"
#include "eval/point_evaluators.h"
#include "eval/snake_evaluators.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/fitted.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/undo.h"

using namespace kxi;

namespace {

constexpr double kStep = 1e-6; // parameter step of the difference derivatives

using kxi::blend::unrealSupport;

bool isDefault(kx_OBJ o) { return !o || o == kx_DEFAULTOBJECT; }

// The driver record: who moves, who drives, what lies between.
struct Drivers {
    kx_OBJ moving = nullptr;
    std::vector<kx_OBJ> slots; // graphs, or null for a slot that keeps its real
    std::vector<kx_OBJ> beads; // AbsBeads, AbsRings or (surfaces) AbsMagnets
    std::vector<double> savedReals;
    std::vector<double> savedT; // beads: t; magnets: u and v in turn
    SDAH between{0, nullptr};
    kx_OBJ host = nullptr;
    std::string hostName;
    int error = 0;
    bool valid = false;
    dv::ChainMemo memo; // points of an offset chain worked out before
    Drivers() = default;
    ~Drivers() { kx_RedimSDAH(&between, 0); }
    Drivers(const Drivers &) = delete;
    Drivers &operator=(const Drivers &) = delete;
};

void freeDrivers(void *p) { delete static_cast<Drivers *>(p); }

// Saves the moving object's reals: 0 or the reading error.
int saveReals(Drivers &d) {
    const int n = kx_NRealsAndRealSups(d.moving);
    d.savedReals.assign(size_t(std::max(n, 0)), 0.0);
    for (int i = 0; i < n; ++i)
        if (const int rc = kx_GetObjectReal(d.moving, i, &d.savedReals[size_t(i)])) return rc;
    return 0;
}

// The objects that depend on a driver and support the moving object, with
// both ends included.
void collectBetween(Drivers &d) {
    SDAH from{0, nullptr}, to{0, nullptr};
    for (kx_OBJ b : d.beads)
        kx_AppendToSDAH(&from, b);
    kx_AppendToSDAH(&to, d.moving);
    kx_RedimSDAH(&d.between, 0);
    kx_GetIntermediateObjects(&from, &to, 1, &d.between);
    kx_RedimSDAH(&from, 0);
    kx_RedimSDAH(&to, 0);
}

// Reads the entries of the bead/ring/graph list from support `first` on:
// 0 or an error code.
int readDriverList(kx_OBJ o, int first, Drivers &d) {
    const int n = kx_NUnrealSupports(o);
    for (int k = first; k < n; ++k) {
        kx_OBJ e = unrealSupport(o, k);
        const char sub = isDefault(e) ? 0 : kx_GetObjectSubClass(e);
        if (isDefault(e) || sub == 'h') {
            d.slots.push_back(isDefault(e) ? nullptr : e);
            if (d.slots.size() > d.savedReals.size()) return KX_ERR_PROC_TOO_MANY_GRAPHS;
        } else if (sub == 'e' || sub == 'r') {
            const int type = kx_GetObjectType(e);
            if (type != KX_TYPE_ABSBEAD && type != KX_TYPE_ABSRING) return KX_ERR_PROC_CONTROL_NOT_ABSOLUTE;
            kx_OBJ host = nullptr;
            double t = 0;
            if (!kx_EvalBead(e, &host, &t)) return kx_ReportSupportError(o, e);
            d.beads.push_back(e);
            d.savedT.push_back(t);
        } else {
            return KX_ERR_PROGRAM_MATH;
        }
    }
    return 0;
}

// Whether the n-th real of the object is held by a Variable, a Formula or
// another Real object: the setter refuses to move such a real.
bool heldByRealObject(kx_OBJ o, int n) {
    kx_OBJ holder = nullptr;
    double v = 0;
    kx_GetObjectRealOrRealSupport(o, n, &holder, &v);
    return holder != nullptr;
}

// Whether every real the trace moves can be set: the driving beads' or
// rings' t (magnets: u and v) and the moving object's reals under graph
// slots. A real held by a Variable cannot be moved from here, and a trace
// that left it where it is would draw one point for every parameter.
bool driversMovable(const Drivers &d, bool magnets) {
    for (kx_OBJ b : d.beads) {
        if (heldByRealObject(b, 0)) return false;
        if (magnets && heldByRealObject(b, 1)) return false;
    }
    for (size_t s = 0; s < d.slots.size(); ++s)
        if (d.slots[s] && heldByRealObject(d.moving, int(s))) return false;
    return true;
}

// Sets a real the trace moves: false when the setter refuses.
bool setDriven(kx_OBJ o, int n, double v) { return kx_SetObjectReal(o, n, v) == 0; }

// Keeps the journal suspended and the callbacks off while it lives, and
// puts the drivers and the moving object back when it ends. Only reals
// that the trace can move are put back; the others were never touched.
class TraceScope {
public:
    TraceScope(Drivers &d, bool magnets) : d_(d), magnets_(magnets) {
        undo_ = kx_UndoSuspend(1);
        callbacks_ = kx_SetCallbacksEnabled(0);
    }
    ~TraceScope() {
        auto restore = [](kx_OBJ o, int n, double v) {
            if (!heldByRealObject(o, n)) setDriven(o, n, v);
        };
        if (magnets_) {
            for (size_t k = 0; k < d_.beads.size(); ++k) {
                restore(d_.beads[k], 0, d_.savedT[2 * k]);
                restore(d_.beads[k], 1, d_.savedT[2 * k + 1]);
            }
        } else {
            for (size_t k = 0; k < d_.beads.size(); ++k)
                restore(d_.beads[k], 0, d_.savedT[k]);
        }
        for (size_t i = 0; i < d_.slots.size() && i < d_.savedReals.size(); ++i)
            if (d_.slots[i]) restore(d_.moving, int(i), d_.savedReals[i]);
        kx_InvalidateObjects(&d_.between);
        kx_ForceValidTable(d_.moving);
        for (kx_OBJ b : d_.beads)
            kx_ForceValidTable(b);
        kx_SetCallbacksEnabled(callbacks_);
        kx_UndoSuspend(undo_);
    }
    TraceScope(const TraceScope &) = delete;
    TraceScope &operator=(const TraceScope &) = delete;

private:
    Drivers &d_;
    bool magnets_;
    int undo_ = 0, callbacks_ = 0;
};

// Graph values of every slot at the list: values[slot][i - lo]. 0 or the
// support error of a failing graph.
int slotValues(kx_OBJ o, const Drivers &d, const s_Array *params, std::vector<std::vector<double>> &values) {
    const int lo = params->lower[0], hi = params->upper[0];
    values.assign(d.slots.size(), {});
    for (size_t s = 0; s < d.slots.size(); ++s) {
        if (!d.slots[s]) continue;
        KArray g;
        kx_Redim(&g, 2, lo, hi, 0, 0);
        if (!kx_Graph(d.slots[s], params, 0, &g)) return kx_ReportSupportError(o, d.slots[s]);
        values[s].resize(size_t(hi - lo + 1));
        for (int i = lo; i <= hi; ++i)
            values[s][size_t(i - lo)] = kx::A2(&g, i, 0);
    }
    return 0;
}

// Moves the beads so that the first sits at t and the reals under graphs
// to their slot values at index k (a default slot keeps its real), then
// clears what lies between. False when a setter refuses a value.
bool placeDrivers(Drivers &d, double t, const std::vector<std::vector<double>> &values, size_t k) {
    bool ok = true;
    for (size_t b = 0; b < d.beads.size(); ++b)
        ok = setDriven(d.beads[b], 0, d.savedT[b] + t - d.savedT[0]) && ok;
    for (size_t s = 0; s < d.slots.size(); ++s)
        if (d.slots[s]) ok = setDriven(d.moving, int(s), values[s][k]) && ok;
    kx_InvalidateObjects(&d.between);
    return ok;
}

// Builds the driver record of a ProcCurve or ProcSnake: 0 or an error.
int buildDrivers(kx_OBJ o, Drivers &d) {
    d.moving = unrealSupport(o, 1);
    if (isDefault(d.moving)) return kx_ReportSupportError(o, d.moving);
    if (const int rc = saveReals(d)) return rc;
    if (kx_GetObjectType(o) == KX_TYPE_PROCSNAKE) {
        double uv[2];
        if (!kx_EvalMagnet(d.moving, &d.host, uv) || !d.host) return kx_ReportSupportError(o, d.moving);
        const char *name = kx_GetObjectName(d.host);
        d.hostName = name ? name : "";
    }
    if (const int rc = readDriverList(o, 2, d)) return rc;
    collectBetween(d);
    return 0;
}

Drivers *driversOf(kx_OBJ o) {
    CurveExt *c = curveExt(o);
    if (!c) return nullptr;
    if (!c->chain) {
        c->chain = new Drivers();
        c->freeChain = freeDrivers;
    }
    return static_cast<Drivers *>(c->chain);
}

// The driver record in an object stream: the moving object, the graph
// slots, the beads, what lies between, the saved reals and parameters, the
// host surface, the error and the valid flag. Reading makes the record when
// there is none; the host's name follows the host.
bool streamDrivers(StreamIO &io, kx_OBJ o) {
    Drivers none;
    CurveExt *c = curveExt(o);
    Drivers *d = io.reading() ? driversOf(o) : c->chain ? static_cast<Drivers *>(c->chain) : &none;
    if (!d) return false;
    int32_t error = d->error, valid = d->valid ? 1 : 0;
    if (!io.objRef(d->moving) || !streamHandles(io, d->slots) || !streamHandles(io, d->beads) ||
        !streamHandles(io, d->between) || !streamReals(io, d->savedReals) || !streamReals(io, d->savedT) ||
        !io.objRef(d->host) || !io.i32(error) || !io.i32(valid))
        return false;
    if (io.reading()) {
        const char *name = d->host ? kx_GetObjectName(d->host) : nullptr;
        d->hostName = name ? name : "";
        d->error = error;
        // A record whose moving object is gone is built again when it is used.
        d->valid = valid != 0 && d->moving != nullptr;
    }
    return true;
}

// The class's own step before the table: the driver record.
int prepareProc(kx_OBJ o) {
    Drivers *d = driversOf(o);
    if (!d) return 0;
    d->memo.clear();
    d->error = buildDrivers(o, *d);
    d->valid = d->error == 0;
    if (d->error) errorIfEvaluating(o, d->error);
    return d->valid ? 1 : 0;
}

Drivers *readyDrivers(kx_OBJ o, int *rc) {
    Drivers *d = driversOf(o);
    *rc = 0;
    if (!d) {
        *rc = KX_ERR_PROGRAM_MATH;
        return nullptr;
    }
    if (!d->valid) {
        d->error = buildDrivers(o, *d);
        d->valid = d->error == 0;
        *rc = d->error;
    }
    return d;
}

void formatDetails(kx_OBJ o, const char *text) {
    if (evaluating(o)) kx_SetObjectErrorDetails(o, text);
}

// The details of a failed construction: the kind, then each parameter as
// "%8.3f", in the C locale whatever the process's.
std::string details(int kind, std::initializer_list<double> params) {
    kxi::ReportWriter w;
    w.integer(kind);
    for (double p : params)
        w.text(" ").fixed(p, 3, 8);
    return w.str();
}

// One reading of the moving object: c coordinates.
bool readMoving(const Drivers &d, int c, double *v) {
    if (c == 3) return kx_EvalPoint(d.moving, v) != 0;
    kx_OBJ host = nullptr;
    return kx_EvalMagnet(d.moving, &host, v) != 0;
}

} // namespace

namespace {

// The trace at the list: values in row 0 and, asked for, first
// derivatives by a forward step in row 1; rows above 1 are 0. 0 or an
// error code with the failing parameter in *current.
int trace(kx_OBJ o, Drivers &d, const s_Array *params, int nd, int c, s_Array *out, double *current,
          dv::ChainMemo *memo) {
    const int lo = params->lower[0], hi = params->upper[0];
    if (!driversMovable(d, false)) {
        *current = lo <= hi ? kx::A1(params, lo) : 0.0;
        return KX_ERR_PROC_CONSTRUCTION_FAILED;
    }
    // An offset chain is traced in one pass, with the same bits, without
    // moving anything; where that pass cannot answer, the steps below do.
    dv::OffsetChain chain;
    if (c == 3 && dv::offsetChainOf(d.moving, d.beads, !d.slots.empty(), d.between, &chain) &&
        dv::traceOffsetChain(chain, d.savedT[0], params, nd, kStep, out, memo))
        return 0;
    TraceScope scope(d, false);
    // Ends before the scope puts the model back.
    DriverTrace stepping;
    for (int pass = 0; pass <= (nd >= 1 ? 1 : 0); ++pass) {
        KArray list;
        kx::CopyReals(&list, params);
        if (pass == 1)
            for (int i = lo; i <= hi; ++i)
                kx::A1(&list, i) += kStep;
        std::vector<std::vector<double>> values;
        if (const int rc = slotValues(o, d, &list, values)) return rc;
        for (int i = lo; i <= hi; ++i) {
            const double t = kx::A1(&list, i);
            countWork(KXW_PROC_POINTS, 1);
            double v[3];
            if (!placeDrivers(d, t, values, size_t(i - lo)) || !readMoving(d, c, v)) {
                *current = t;
                return KX_ERR_PROC_CONSTRUCTION_FAILED;
            }
            for (int k = 1; k <= c; ++k) {
                if (pass == 0)
                    kx::A3(out, i, 0, k) = v[k - 1];
                else
                    kx::A3(out, i, 1, k) = (v[k - 1] - kx::A3(out, i, 0, k)) / kStep;
            }
        }
    }
    for (int i = lo; i <= hi; ++i)
        for (int r = 2; r <= nd; ++r)
            for (int k = 1; k <= c; ++k)
                kx::A3(out, i, r, k) = 0.0;
    return 0;
}

// Breaks of the drivers moved to the trace's parameter, and the graphs'.
void collectBreaks(const Drivers &d, dv::BreakList &b) {
    for (size_t i = 0; i < d.beads.size(); ++i) {
        kx_OBJ host = nullptr;
        double t = 0;
        if (!kx_EvalBead(d.beads[i], &host, &t) || !host) continue;
        const bool snake = kx_GetObjectSubClass(host) == 'n';
        const int nb = snake ? kx_NumSnakeBreaks(host, -1) : kx_NumCurveBreaks(host, -1);
        for (int k = 1; k <= nb; ++k) {
            const s_Break *br = snake ? kx_GetSnakeBreak(host, -1, k) : kx_GetCurveBreak(host, -1, k);
            if (br) kx_InsertBreakParam(&b.t, &b.level, br->t - (d.savedT[i] - d.savedT[0]), br->order, 1e-8);
        }
    }
    for (kx_OBJ g : d.slots) {
        if (!g) continue;
        SDAF t{0, nullptr};
        SDAI l{0, nullptr};
        kx_GetGraphBreaks(g, &t, &l);
        for (int k = 0; k < t.count; ++k)
            kx_InsertBreakParam(&b.t, &b.level, t.data[k], l.count > k ? l.data[k] : 1, 1e-8);
        kx_RedimSDAF(&t, 0);
        kx_RedimSDAI(&l, 0);
    }
}

int procCurveCore(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    int rc = 0;
    Drivers *d = readyDrivers(o, &rc);
    if (rc || !d) return rc ? rc : KX_ERR_PROGRAM_MATH;
    const bool snake = kx_GetObjectType(o) == KX_TYPE_PROCSNAKE;
    const int c = snake ? 2 : 3;
    if (host) *host = snake ? d->host : nullptr;
    double current = 0;
    rc = trace(o, *d, params, nd, c, out, &current, &d->memo);
    if (rc == KX_ERR_PROC_CONSTRUCTION_FAILED) formatDetails(o, details(2, {current}).c_str());
    if (rc || !evaluating(o)) return rc;
    dv::BreakList b;
    collectBreaks(*d, b);
    if (b.t.count > 0) {
        KArray bp, table;
        kx_MakeBreakSampleParams(&b.t, 1e-6, c, &bp, &table);
        rc = trace(o, *d, &bp, 1, c, &table, &current, &d->memo);
        if (rc) return rc;
        kx_StoreBreaksFromTable(o, &b.t, &b.level, &table);
    }
    if (snake && host) {
        // The host found again by its name after the break pass.
        kx_OBJ again = kx_GetObjectFromName(kx_GetObjectModel(o), d->hostName.c_str());
        if (again) *host = again;
    }
    return 0;
}

// The moving object of a procedural surface, its first support: 0, or the
// support error when it is missing.
int readMoving(kx_OBJ o, Drivers &d) {
    d.moving = unrealSupport(o, 0);
    return isDefault(d.moving) ? kx_ReportSupportError(o, d.moving) : 0;
}

int procSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    return procCurveCore(o, params, nd, host, out);
}

// The driver record to and from its public form.
void toRecord(const Drivers &d, KXProcDrivers *r) {
    r->moving = d.moving;
    kx_RedimSDAH(&r->graphSlots, 0);
    for (kx_OBJ g : d.slots)
        kx_AppendToSDAH(&r->graphSlots, g ? g : kx_DEFAULTOBJECT);
    kx_RedimSDAH(&r->beads, 0);
    for (kx_OBJ b : d.beads)
        kx_AppendToSDAH(&r->beads, b);
    kx_CopySDAH(&r->between, &d.between);
    kx_RedimSDAF(&r->savedReals, 0);
    for (double v : d.savedReals)
        kx_AppendToSDAF(&r->savedReals, v);
    kx_RedimSDAF(&r->savedT, 0);
    for (double v : d.savedT)
        kx_AppendToSDAF(&r->savedT, v);
    r->host = d.host;
    r->error = d.error;
    r->valid = d.valid ? 1 : 0;
}

void fromRecord(const KXProcDrivers *r, Drivers &d) {
    d.moving = r->moving;
    d.slots.clear();
    for (int i = 0; i < r->graphSlots.count; ++i)
        d.slots.push_back(isDefault(r->graphSlots.data[i]) ? nullptr : r->graphSlots.data[i]);
    d.beads.assign(r->beads.data, r->beads.data + r->beads.count);
    kx_CopySDAH(&d.between, &r->between);
    d.savedReals.assign(r->savedReals.data, r->savedReals.data + r->savedReals.count);
    d.savedT.assign(r->savedT.data, r->savedT.data + r->savedT.count);
    d.host = r->host;
    d.error = r->error;
    d.valid = r->valid != 0;
}

} // namespace

extern "C" {

int kx_GetProcCurveDrivers(kx_OBJ o, KXProcDrivers *record) {
    const int type = o ? kx_GetObjectType(o) : 0;
    if (!record || (type != KX_TYPE_PROCCURVE && type != KX_TYPE_PROCSNAKE)) return 0;
    Drivers d;
    d.error = buildDrivers(o, d);
    d.valid = d.error == 0;
    if (d.error) errorIfEvaluating(o, d.error);
    toRecord(d, record);
    return d.valid ? 1 : 0;
}

int kx_TraceProcDrivers(kx_OBJ o, const KXProcDrivers *record, const s_Array *params, int nd, s_Array *out,
                        double *current) {
    if (current) *current = 0.0;
    const int type = o ? kx_GetObjectType(o) : 0;
    if (!record || !params || !out || (type != KX_TYPE_PROCCURVE && type != KX_TYPE_PROCSNAKE) ||
        !record->valid || !record->moving || record->savedT.count != record->beads.count ||
        record->graphSlots.count > record->savedReals.count)
        return KX_ERR_PROGRAM_MATH;
    const int c = type == KX_TYPE_PROCSNAKE ? 2 : 3;
    if (params->nDim != 1 || out->nDim != 3 || out->lower[0] > params->lower[0] ||
        out->upper[0] < params->upper[0] || out->lower[1] > 0 || out->upper[1] < nd || out->lower[2] > 1 ||
        out->upper[2] < c)
        return KX_ERR_PROGRAM_MATH;
    Drivers d;
    fromRecord(record, d);
    double t = 0;
    const int rc = trace(o, d, params, nd, c, out, &t, nullptr);
    if (current) *current = t;
    return rc;
}

int kx_EvalProcCurve(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    const int rc = procCurveCore(o, params, nd, host, out);
    if (rc) errorIfEvaluating(o, rc);
    return rc == 0;
}

int kx_EvalProcCvSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    Drivers d;
    auto fail = [&](int rc) {
        errorIfEvaluating(o, rc);
        return 0;
    };
    if (const int rc = readMoving(o, d)) return fail(rc);
    if (const int rc = saveReals(d)) return fail(rc);
    if (const int rc = readDriverList(o, 1, d)) return fail(rc);
    collectBetween(d);
    const int ulo = U->lower[0], uhi = U->upper[0], vlo = V->lower[0], vhi = V->upper[0];
    auto construction = [&](double u) {
        formatDetails(o, details(3, {u}).c_str());
        return fail(KX_ERR_PROC_CONSTRUCTION_FAILED);
    };
    if (!driversMovable(d, false)) return construction(ulo <= uhi ? kx::A1(U, ulo) : 0.0);
    TraceScope scope(d, false);
    std::vector<std::vector<double>> values;
    if (const int rc = slotValues(o, d, U, values)) return fail(rc);
    KArray row;
    kx_Redim(&row, 3, vlo, vhi, 0, 0, 1, 3);
    for (int i = ulo; i <= uhi; ++i) {
        const double u = kx::A1(U, i);
        countWork(KXW_PROC_POINTS, 1);
        if (!placeDrivers(d, u, values, size_t(i - ulo)) || !kx_Curve(d.moving, V, 0, 0, &row))
            return construction(u);
        for (int j = vlo; j <= vhi; ++j)
            for (int c = 1; c <= 3; ++c)
                kx::A3(out, i, j, c) = kx::A3(&row, j, 0, c);
    }
    return 1;
}

int kx_EvalProcPtSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    Drivers d;
    auto fail = [&](int rc) {
        errorIfEvaluating(o, rc);
        return 0;
    };
    if (const int rc = readMoving(o, d)) return fail(rc);
    const int n = kx_NUnrealSupports(o);
    for (int k = 1; k < n; ++k) {
        kx_OBJ m = unrealSupport(o, k);
        if (isDefault(m) || kx_GetObjectType(m) != KX_TYPE_ABSMAGNET)
            return fail(KX_ERR_PROCPTSURF_MAGNET_NOT_ABSOLUTE);
        kx_OBJ host = nullptr;
        double uv[2];
        if (!kx_EvalMagnet(m, &host, uv)) return fail(kx_ReportSupportError(o, m));
        d.beads.push_back(m);
        d.savedT.push_back(uv[0]);
        d.savedT.push_back(uv[1]);
    }
    collectBetween(d);
    const int ulo = U->lower[0], uhi = U->upper[0], vlo = V->lower[0], vhi = V->upper[0];
    auto construction = [&](double u, double v) {
        formatDetails(o, details(4, {u, v}).c_str());
        return fail(KX_ERR_PROC_CONSTRUCTION_FAILED);
    };
    if (!driversMovable(d, true))
        return construction(ulo <= uhi ? kx::A1(U, ulo) : 0.0, vlo <= vhi ? kx::A1(V, vlo) : 0.0);
    TraceScope scope(d, true);
    for (int i = ulo; i <= uhi; ++i)
        for (int j = vlo; j <= vhi; ++j) {
            const double u = kx::A1(U, i), v = kx::A1(V, j);
            countWork(KXW_PROC_POINTS, 1);
            // The magnets move rigidly in (u, v), the first to (u, v).
            bool placed = true;
            for (size_t k = 0; k < d.beads.size(); ++k) {
                placed = setDriven(d.beads[k], 0, d.savedT[2 * k] + u - d.savedT[0]) && placed;
                placed = setDriven(d.beads[k], 1, d.savedT[2 * k + 1] + v - d.savedT[1]) && placed;
            }
            kx_InvalidateObjects(&d.between);
            double p[3];
            if (!placed || !kx_EvalPoint(d.moving, p)) return construction(u, v);
            for (int c = 0; c < 3; ++c)
                kx::A3(out, i, j, c + 1) = p[c];
        }
    return 1;
}

} // extern "C"

namespace {

int procCurveEntry(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    return kx_EvalProcCurve(o, params, nd, nullptr, out);
}

} // namespace

namespace kxi::dv {

void installProceduralObjects() {
    cv::registerCurveEvaluator(KX_TYPE_PROCCURVE, procCurveEntry);
    evaluatorsOf(KX_TYPE_PROCCURVE).prepare = prepareProc;
    evaluatorsOf(KX_TYPE_PROCCURVE).stream = streamDrivers;
    registerSnakeEvaluator(KX_TYPE_PROCSNAKE, procSnake);
    evaluatorsOf(KX_TYPE_PROCSNAKE).prepare = prepareProc;
    evaluatorsOf(KX_TYPE_PROCSNAKE).stream = streamDrivers;
    registerSurfaceEvaluator(KX_TYPE_PROCCVSURF, kx_EvalProcCvSurf);
    registerSurfaceEvaluator(KX_TYPE_PROCPTSURF, kx_EvalProcPtSurf);
}

} // namespace kxi::dv
