// Freezing fitted objects and resampled curves into plain editable objects:
// the records of new points (or existing points found at their places), a
// knot list when one is needed and the curve or snake over them, in the
// order the caller creates them. Nothing in the model changes here.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/naming.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/sda.h"
#include "kxkernel/shaping.h"
#include "kxkernel/surfaces.h"

namespace {

// Formats without regard to the locale, so the decimal separator in a record stays a point. The
// buffer has room for the 309 digits a double can need before the point plus an ordinary number of
// places; if the text still does not fit, to_chars reports an error and "0" is returned.
std::string fixedText(double v, int places) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
    if (res.ec != std::errc()) return "0";
    return std::string(buf, res.ptr);
}

// The trailing space belongs to the field, so callers put "/" straight after it: layer 7 gives
// "L:7 /", and a layer outside 0 to 255 drops the field and leaves just "/".
std::string layerField(int layer) {
    return layer >= 0 && layer <= 255 ? "L:" + std::to_string(layer) + " " : "";
}

// The first point-like object of one of the subclasses (and on the host,
// when one is given) whose place is within tol of p; null when none.
kx_OBJ pointAt(kx_MODEL model, const double p[3], double tol, const char *subclasses, kx_OBJ host) {
    // Starts empty, is filled by the listing call and is emptied again by the kx_RedimSDAH call at
    // the end. The loop therefore stops through found or skips with continue; a return inside it
    // would bypass that cleanup.
    SDAH list{0, nullptr};
    kx_ListObjectsOfClass(model, KX_CLASS_POINT, 0, &list);
    kx_OBJ found = nullptr;
    for (int i = 0; i < list.count && !found; ++i) {
        kx_OBJ o = list.data[i];
        const char s = kx_GetObjectSubClass(o);
        bool wanted = false;
        for (const char *c = subclasses; *c; ++c)
            wanted |= *c == s;
        // The subclass and host tests come before the evaluation, so objects that cannot match are
        // not evaluated. An object that fails to evaluate is passed over and does not end the
        // search.
        if (!wanted || (host && kx_GetObjectHost(o, 2) != host)) continue;
        double q[3];
        if (!kx_EvalPoint(o, q)) continue;
        // The distance is measured in space and the limit is inclusive: a tol of 0 accepts an
        // exact match, a negative tol accepts nothing.
        if (std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]) <= tol) found = o;
    }
    kx_RedimSDAH(&list, 0);
    return found;
}

std::string absPoint(const std::string &name, int color, int layer, const double p[3], int places) {
    return "AbsPoint " + name + " " + std::to_string(color) + " 1 " + layerField(layer) + "/ " +
           fixedText(p[0], places) + " " + fixedText(p[1], places) + " " + fixedText(p[2], places) + " ;";
}

// The place is the parameter pair on the host, written with six decimals whatever number of places
// the model uses for coordinates.
std::string absMagnet(const std::string &name, int color, int layer, kx_OBJ host, const double uv[2]) {
    const char *h = host ? kx_GetObjectName(host) : nullptr;
    return "AbsMagnet " + name + " " + std::to_string(color) + " 1 " + layerField(layer) + "/ " +
           (h ? h : "") + " " + fixedText(uv[0], 6) + " " + fixedText(uv[1], 6) + " ;";
}

// The root to name with: a made one for an empty root, else the given one
// when it and the numbered names first .. last are free; false when not.
bool rootName(kx_MODEL model, const char *root, int first, int last, std::string &out) {
    // A null root counts as empty. The made root is tested for the same number range as a given
    // one, so callers must pass the full range they are going to write, including a knot list's
    // number.
    if (!root || !*root) {
        char made[64] = {0};
        if (!kx_MakeUniqueNameSet(model, "", first, last, nullptr, made)) return false;
        out = made;
        return true;
    }
    if (!kx_IsNameSetUnique(model, root, first, last, nullptr, 3)) return false;
    out = root;
    return true;
}

} // namespace

// Returns 0 with the records filled, 1 for a wrong object type or no record list, 2 when the fit
// has no usable NURBS form and 3 when the names are taken or the object has no model. The record
// list is emptied only after these checks, so a failed call leaves its old contents alone.
KX_EXTERN_C KXAPI int kx_FreezeBFitCurve(kx_OBJ obj, const char *root, int first, int useExisting,
                                         int pointColor, int curveColor, int layer, double tol,
                                         SDAS *records) {
    // A null object gets type -1, which matches none of the four fit types and so leaves through
    // the type test below.
    const int type = obj ? kx_GetObjectType(obj) : -1;
    const bool snake = type == KX_TYPE_BFITSNAKE || type == KX_TYPE_NUBFITSNAKE;
    const bool nonUniform = type == KX_TYPE_NUBFITCURVE || type == KX_TYPE_NUBFITSNAKE;
    if (type != KX_TYPE_BFITCURVE && type != KX_TYPE_BFITSNAKE && !nonUniform) return 1;
    if (!records) return 1;
    kx_OBJ fitKnots = nullptr;
    if (nonUniform) kx_GetObjectUnrealSup(obj, 1, &fitKnots);
    if (!kx_ForceValidTable(obj) || kx_GetObjectError(obj) != 0) return 2;
    const NURBSRepCurve *rep = snake ? kx_GetSnakeNURBSRep(obj) : kx_GetCurveNURBSRep(obj);
    if (!rep || !rep->valid) return 2;
    const NURBCurve &nc = rep->nurb;
    const int k = nc.order, n = nc.nv;
    if (n < 1 || k < 1) return 2;
    // A knot list is written only if the fit was left on the default knots and its result is not
    // uniform. In the other non-uniform cases the new curve refers to knots by a name that exists
    // already.
    const bool newKnots = nonUniform && !nc.unif_knots && fitKnots == kx_DEFAULTOBJECT;
    kx_MODEL model = kx_GetObjectModel(obj);
    std::string base;
    // Reserves one number per control point and one more for a knot list: with first 1 and 6
    // points the range is 1 to 6, or 1 to 7 when a list is written.
    if (!model || !rootName(model, root, first, first + n + (newKnots ? 1 : 0) - 1, base)) return 3;
    kx_RedimSDAS(records, 0);

    kx_OBJ host = snake ? kx_GetObjectHost(obj, 2) : nullptr;
    const int places = kx_GetModelPlaces(model);
    std::string list;
    for (int i = 1; i <= n; ++i) {
        // A snake's control points have two parameters, u and v, and a curve's have three
        // coordinates; for a snake the third entry stays 0.
        double p[3] = {0, 0, 0};
        for (int c = 1; c <= (snake ? 2 : 3); ++c)
            p[c - 1] = kx::A2(&nc.ctrlPts, i, c);
        kx_OBJ existing = nullptr;
        if (useExisting) {
            if (snake) {
                // The control point is a parameter pair, so it is first carried to space through
                // the host. Only objects on that same host are accepted, as the snake's control
                // points are parameters of that surface.
                double xyz[3];
                if (host && kx_SurfacePt(host, p, xyz)) existing = pointAt(model, xyz, tol, "mr", host);
            } else {
                existing = pointAt(model, p, tol, "pmer", nullptr);
            }
        }
        std::string name;
        if (existing)
            name = kx_GetObjectName(existing);
        else {
            // The number follows the control point's index, not the count of records written. If
            // point 2 of 4 is reused and first is 1, the new points are numbered 1, 3 and 4.
            name = base + std::to_string(first + i - 1);
            kx_AppendToSDAS(records, snake ? absMagnet(name, pointColor, layer, host, p).c_str()
                                           : absPoint(name, pointColor, layer, p, places).c_str());
        }
        list += name + " ";
        if (nonUniform) {
            // Without a weight array the weights are written as 1. A non-uniform record expects a
            // weight after each name, so this field cannot be left out.
            const double w = nc.weights.data ? kx::A1(&nc.weights, i) : 1.0;
            list += fixedText(w, 6) + " ";
        }
    }
    std::string knotName;
    if (newKnots) {
        // Takes the number just after the last control point, the extra one reserved in the name
        // test above.
        knotName = base + std::to_string(first + n);
        std::string rec = "KnotList " + knotName + " " + layerField(layer) + "/ { ";
        // Writes the knots from index k to n + 1, leaving out k - 1 at each end of the full vector
        // of n + k. With order 4 and 6 points that is knots 4 to 7 out of 10, so an end knot
        // repeated four times appears once.
        for (int j = k; j <= n + 1; ++j) {
            rec += ' ';
            rec += fixedText(kx::A1(&nc.knots, j), 6);
        }
        rec += " } ;";
        kx_AppendToSDAS(records, rec.c_str());
    } else if (nonUniform) {
        // The fit's own knot object is named when it has a name; a missing object or an empty name
        // falls back to the default object's name.
        const char *own = fitKnots ? kx_GetObjectName(fitKnots) : nullptr;
        knotName = own && *own ? own : kx_DEFAULTOBJECT_NAME;
    }
    std::string rec;
    // The records carry the degree, which is the order less one: order 4 is written as 3. Only the
    // NURBS forms have a field for the knots. The curve itself takes the bare root as its name.
    if (nonUniform)
        rec = std::string(snake ? "NURBSnake " : "NURBCurve ") + base + " " + std::to_string(curveColor) +
              " 5 8x4 " + layerField(layer) + "/ * " + std::to_string(k - 1) + " " + knotName + " { ";
    else
        rec = std::string(snake ? "BSnake " : "BCurve ") + base + " " + std::to_string(curveColor) +
              " 5 8x4 " + layerField(layer) + "/ * " + std::to_string(k - 1) + " { ";
    rec += list + "} ;";
    // Goes last because it refers by name to the points and the knot list in the records before
    // it.
    kx_AppendToSDAS(records, rec.c_str());
    return 0;
}

// Returns 1 for a wrong subclass or no record list, 2 for an object in error, 3 for names taken or
// no model and 4 for too few samples or a failed evaluation. Unlike the fit freezers it has no
// switch for reuse: points found in place are used whenever they exist.
KX_EXTERN_C KXAPI int kx_CFreezeCurve(kx_OBJ obj, const char *root, int layer, double tol, int count,
                                      SDAS *records) {
    const char sub = obj ? kx_GetObjectSubClass(obj) : '0';
    if ((sub != 'c' && sub != 'l' && sub != 'n') || !records) return 1;
    if (kx_GetObjectError(obj) != 0) return 2;
    // Samples at the Greville abscissae of a uniform quadratic knot vector;
    // fewer than three samples have no such vector.
    if (count < 3) return 4;
    const bool snake = sub == 'n';
    std::vector<double> ts(static_cast<size_t>(count));
    ts[0] = 0.0;
    // Both ends are set apart, since the formula serves only the inner samples. With count 5 the
    // parameters are 0, 0.1667, 0.5, 0.8333 and 1; with count 3 they are 0, 0.5 and 1.
    for (int i = 2; i < count; ++i)
        ts[static_cast<size_t>(i - 1)] = (i - 1.5) / (count - 2);
    ts[static_cast<size_t>(count - 1)] = 1.0;
    // Sized for three values a sample, which a curve fills; a snake's samples are read back below
    // as two values each, packed from the start.
    std::vector<double> out(static_cast<size_t>(count) * 3);
    kx_OBJ host = nullptr;
    if (snake ? !kx_EvalSnake(obj, ts.data(), count, 0, 0, &host, out.data())
              : !kx_EvalCurve(obj, ts.data(), count, 0, 0, out.data()))
        return 4;
    kx_MODEL model = kx_GetObjectModel(obj);
    std::string base;
    if (!model || !rootName(model, root, 1, count, base)) return 3;
    kx_RedimSDAS(records, 0);

    const int places = kx_GetModelPlaces(model);
    std::string list;
    for (int i = 0; i < count; ++i) {
        const std::string name = base + std::to_string(i + 1);
        kx_OBJ existing = nullptr;
        std::string rec;
        if (snake) {
            // Snake samples are u, v pairs, hence the stride of 2 here against 3 for curves.
            const double uv[2] = {out[static_cast<size_t>(i) * 2], out[static_cast<size_t>(i) * 2 + 1]};
            double xyz[3];
            if (host && kx_SurfacePt(host, uv, xyz)) existing = pointAt(model, xyz, tol, "m", host);
            if (!existing) rec = absMagnet(name, 12, layer, host, uv);
        } else {
            const double *p = &out[static_cast<size_t>(i) * 3];
            // The search covers the model, not the records being built. On a closed curve whose
            // end point is not in the model yet, the first and last samples therefore give two
            // separate point records at one place.
            existing = pointAt(model, p, tol, "p", nullptr);
            if (!existing) rec = absPoint(name, 14, layer, p, places);
        }
        if (existing)
            list += std::string(kx_GetObjectName(existing)) + " ";
        else {
            kx_AppendToSDAS(records, rec.c_str());
            list += name + " ";
        }
    }
    const std::string rec = std::string(snake ? "CSnake " : "CCurve ") + base + " " + (snake ? "14" : "10") +
                            " 1 8x4 " + layerField(layer) + "/ * 3 { " + list + "} ;";
    kx_AppendToSDAS(records, rec.c_str());
    return 0;
}

// Mode 0 writes one surface over the control points, mode 1 curves along u lofted in v, mode 2
// curves along v lofted in u. Any other mode stops after the knot lists. Returns 1 for wrong
// input, 2 for no usable surface or model, 3 for names taken, and 4 or 5 when the loft direction
// of mode 1 or 2 is not uniform.
KX_EXTERN_C KXAPI int kx_FreezeBFitSurf(kx_OBJ obj, int mode, const char *root, int first, int useExisting,
                                        int pointColor, int curveColor, int surfColor, int layer, double tol,
                                        SDAS *records) {
    const int type = obj ? kx_GetObjectType(obj) : -1;
    const bool nub = type == KX_TYPE_NUBFITSURF;
    if ((type != KX_TYPE_BFITSURF && !nub) || !records) return 1;
    kx_OBJ fitKnots[2] = {nullptr, nullptr};
    if (nub) {
        kx_GetObjectUnrealSup(obj, 0, &fitKnots[0]);
        kx_GetObjectUnrealSup(obj, 1, &fitKnots[1]);
    }
    if (!kx_ForceValidTable(obj) || kx_GetObjectError(obj) != 0) return 2;
    const NURBSRepSurface *rep = kx_GetSurfNURBSRep(obj);
    if (!rep || !rep->valid) return 2;
    const NURBSurface &ns = rep->nurb;
    const int ku = ns.uOrder, kv = ns.vOrder, nu = ns.nvu, nv = ns.nvv;
    if (ku < 1 || kv < 1 || nu < 1 || nv < 1) return 2;
    // For the non-uniform type the knots themselves are compared, within 1e-6, so a direction that
    // came out evenly spaced counts as uniform by itself. The plain type has one flag for both
    // directions.
    const bool uniform[2] = {nub ? kx_AreKnotsUniform(ku, nu, 1, 1e-6, &ns.uKnots) != 0 : ns.unif_knots != 0,
                             nub ? kx_AreKnotsUniform(kv, nv, 1, 1e-6, &ns.vKnots) != 0 : ns.unif_knots != 0};
    bool newList[2];
    for (int d = 0; d < 2; ++d)
        newList[d] = nub && !uniform[d] && fitKnots[d] == kx_DEFAULTOBJECT;
    // The loft record has no field for knots, so the direction it spans must be uniform: v in mode
    // 1, u in mode 2.
    if (mode == 1 && !uniform[1]) return 4;
    if (mode == 2 && !uniform[0]) return 5;

    kx_MODEL model = kx_GetObjectModel(obj);
    if (!model) return 2;
    // The names tested are those written: the points root + u "_" v, and
    // root + row for the curves of modes 1 (rows along v) and 2 (along u).
    const int rows = mode == 1 ? nv : nu;
    std::string base;
    if (!root || !*root) {
        // The made root is tested over a square as wide as the longer side, which covers the point
        // numbers in both directions: a 4 by 7 net is tested for 7 by 7.
        const int span = std::max(nu, nv);
        char made[64] = {0};
        if (!kx_MakeUnique2DNameSet(model, "", first, first + span - 1, first + span - 1, nullptr, made))
            return 3;
        base = made;
    } else {
        if (!kx_Is2DNameSetUnique(model, root, first, first + nu - 1, first + nv - 1, nullptr, 5) ||
            !kx_IsNameSetUnique(model, root, first, first + rows - 1, nullptr, 2))
            return 3;
        base = root;
    }
    kx_RedimSDAS(records, 0);

    std::string knotName[2];
    const s_Array *knots[2] = {&ns.uKnots, &ns.vKnots};
    const int order[2] = {ku, kv}, count[2] = {nu, nv};
    for (int d = 0; d < 2; ++d) {
        if (newList[d]) {
            knotName[d] = base + "_kl" + std::to_string(d + 1);
            std::string rec = "KnotList " + knotName[d] + " " + layerField(layer) + "/ { ";
            // The same knot range as for a curve, from the order to the count plus one, taken for
            // each direction on its own.
            for (int j = order[d]; j <= count[d] + 1; ++j) {
                rec += fixedText(kx::A1(knots[d], j), 6);
                rec += ' ';
            }
            rec += "} ;";
            kx_AppendToSDAS(records, rec.c_str());
        } else if (uniform[d] || !nub) {
            knotName[d] = "*UNIFORM";
        } else {
            const char *own = fitKnots[d] ? kx_GetObjectName(fitKnots[d]) : nullptr;
            knotName[d] = own && *own ? own : kx_DEFAULTOBJECT_NAME;
        }
    }
    if (mode < 0 || mode > 2) return 0;

    // The control point (u, v), 1-based: reused when asked and found, else
    // written; its name.
    const int places = kx_GetModelPlaces(model);
    // Appends a record whenever it does not reuse a point, so it must be called once per control
    // point and before the record that refers to the name. With root "net" and first 5, point (2,
    // 3) is called "net6_7".
    auto pointName = [&](int u, int v) {
        double p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = kx::A3(&ns.ctrlNet, u, v, c + 1);
        if (useExisting)
            if (kx_OBJ o = pointAt(model, p, tol, "pmer", nullptr)) return std::string(kx_GetObjectName(o));
        const std::string name = base + std::to_string(first + u - 1) + "_" + std::to_string(first + v - 1);
        kx_AppendToSDAS(records, absPoint(name, pointColor, layer, p, places).c_str());
        return name;
    };
    // In the control net, component 0 holds the weight and components 1 to 3 the coordinates.
    auto weight = [&](int u, int v) { return fixedText(kx::A3(&ns.ctrlNet, u, v, 0), 6) + " "; };

    if (mode == 0) {
        std::string list;
        // The names run along u fastest. The record gives only nu, so the number of rows in v
        // follows from the length of the list and this order has to be kept.
        for (int v = 1; v <= nv; ++v) {
            for (int u = 1; u <= nu; ++u) {
                list += pointName(u, v) + " ";
                if (nub) list += weight(u, v);
            }
            if (v < nv) list += "\n  ";
        }
        std::string rec;
        if (nub)
            rec = "NURBSurf " + base + " " + std::to_string(surfColor) + " 19 4x8 4x8 1 " +
                  layerField(layer) + "/ " + std::to_string(ku - 1) + " " + std::to_string(kv - 1) + " " +
                  knotName[0] + " " + knotName[1] + " " + std::to_string(nu) + "\n { ";
        else
            rec = "BSurf " + base + " " + std::to_string(surfColor) + " 19 4x8 4x8 1 " + layerField(layer) +
                  "/ " + std::to_string(ku - 1) + " " + std::to_string(kv - 1) + " " + std::to_string(nu) +
                  "\n { ";
        rec += list + " } ;";
        kx_AppendToSDAS(records, rec.c_str());
        return 0;
    }

    // Modes 1 and 2: one curve per row along the curve direction d, lofted
    // in the other direction.
    const int d = mode == 1 ? 0 : 1;
    // count[d] runs along a curve and count[1 - d] across the curves: a net of 4 by 7 gives 7
    // curves of 4 points in mode 1 and 4 curves of 7 points in mode 2.
    const int nRows = count[1 - d], nAlong = count[d];
    std::string curves;
    for (int r = 1; r <= nRows; ++r) {
        const std::string cname = base + std::to_string(first + r - 1);
        std::string list;
        for (int a = 1; a <= nAlong; ++a) {
            const int u = d == 0 ? a : r, v = d == 0 ? r : a;
            list += pointName(u, v) + " ";
            // Must use the same test as the choice of record type below, because NURBCurve takes a
            // weight after each name and BCurve takes names alone.
            if (!uniform[d]) list += weight(u, v);
        }
        std::string rec = !uniform[d] ? "NURBCurve " + cname + " " + std::to_string(curveColor) + " 5 8x4 " +
                                            layerField(layer) + "/ * " + std::to_string(order[d] - 1) + " " +
                                            knotName[d] + " { "
                                      : "BCurve " + cname + " " + std::to_string(curveColor) + " 5 8x4 " +
                                            layerField(layer) + "/ * " + std::to_string(order[d] - 1) + " { ";
        rec += list + " } ;";
        kx_AppendToSDAS(records, rec.c_str());
        curves += cname + " ";
    }
    // The degree here is that of the loft direction, not of the curves. The surface has the bare
    // root as its name, which the numbered curves extend.
    const std::string loft = "BLoftSurf " + base + " " + std::to_string(surfColor) + " 3 4x8 4x8 0 " +
                             layerField(layer) + "/ * " + std::to_string(order[1 - d] - 1) + " { " + curves +
                             " } ;";
    kx_AppendToSDAS(records, loft.c_str());
    return 0;
}
