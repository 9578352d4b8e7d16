// The NBS text writer: one object's records (point, line, curve, surface or
// plane, with the beads, rings, snakes and magnets on it) in every image
// of the model's symmetry. Curves and surfaces are written in their exact
// NURB form where they have one and as an approximation within the export
// tolerance otherwise. An object's records are composed in memory and
// written in one checked step, so a failure leaves nothing of it behind.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/nbs.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"

namespace {

// printf's "%W.Pf" without the process locale.
std::string fx(int width, int prec, double v) {
    // The longest finite double has 309 digits before the point; with sign and point that leaves
    // room for 89 decimals.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, prec);
    std::string s(buf, r.ptr);
    // The width is a minimum, as in printf: 1.5 with width 9 and 3 decimals gets four leading
    // blanks, while a longer number is written whole and widens its column.
    if (int(s.size()) < width) s.insert(0, size_t(width - int(s.size())), ' ');
    return s;
}

// printf's "%Wi".
std::string pad(int width, int v) {
    std::string s = std::to_string(v);
    if (int(s.size()) < width) s.insert(0, size_t(width - int(s.size())), ' ');
    return s;
}

// Owns the curve's arrays and frees them on every way out, including the early returns and
// exceptions in the writer. Pass it by reference, because a copy would free the same arrays again.
struct CurveRec {
    NURBCurve c;
    CurveRec() { kx_InitializeNURBCurve(&c); }
    ~CurveRec() { kx_DeallocateNURBCurve(&c); }
};

// Same ownership rule as CurveRec, for the surface arrays.
struct SurfRec {
    NURBSurface s;
    SurfRec() { kx_InitializeNURBSurface(&s); }
    ~SurfRec() { kx_DeallocateNURBSurface(&s); }
};

// One symmetry image: mirror flags and the rotation.
struct Image {
    // ix, iy and iz are 0 or 1; ir counts the turns from 0 to copies. The loops in writeObject use
    // these members directly as counters, so head and map see the current image.
    int ix = 0, iy = 0, iz = 0, ir = 0;
    int axis = 3, copies = 0;
    void map(const double *p, double *q) const {
        // Mirroring comes before the turn. The order matters, since a mirror and a rotation
        // generally do not commute.
        q[0] = ix ? -p[0] : p[0];
        q[1] = iy ? -p[1] : p[1];
        q[2] = iz ? -p[2] : p[2];
        if (ir) {
            // The two coordinates that turn: axis 3 gives x and y, axis 1 gives y and z, axis 2
            // gives z and x.
            const int i = axis % 3, j = (axis + 1) % 3;
            // The copies share the full circle with the original: with copies = 3, turn 1 is 90
            // degrees.
            const double a = 2 * 3.141592653589793 * ir / (copies + 1), s = std::sin(a), c = std::cos(a);
            // Both old values are saved first, because q[i] is overwritten before q[j] is
            // computed. Around axis 3, 90 degrees takes (1, 0, 0) to (0, -1, 0).
            const double ci = q[i], cj = q[j];
            q[i] = cj * s + ci * c;
            q[j] = cj * c - ci * s;
        }
    }
    std::string head(const char *kind, kx_OBJ o) const {
        // Opens a record: the kind on its own line, then type name, object name, three mirror
        // flags and the turn number. These numbers tell the images of one object apart.
        std::string h = kind;
        h.append("\n").append(kx_GetTypeName(kx_GetObjectType(o))).append(" ").append(kx_GetObjectName(o));
        h.append(" ").append(pad(2, ix)).append(" ").append(pad(2, iy)).append(" ").append(pad(2, iz));
        h.append(" ").append(pad(2, ir)).append("\n");
        return h;
    }
};

std::string triple(const Image &im, const double *p, int prec) {
    double q[3];
    im.map(p, q);
    return fx(9, prec, q[0]) + " " + fx(9, prec, q[1]) + " " + fx(9, prec, q[2]);
}

// The records of the visible beads (and rings, on snakes) on a host.
std::string beads(kx_OBJ host, const Image &im, bool rings) {
    std::string out;
    SDAH guests{0, nullptr};
    kx_GetAllGuests(host, &guests);
    for (int g = 0; g < guests.count; ++g) {
        kx_OBJ b = guests.data[g];
        const char sc = kx_GetObjectSubClass(b);
        // Subclass 'e' is written as a bead and 'r' as a ring, the latter only if the caller asks
        // for rings.
        if (!kx_GetObjectVis(b) || !(sc == 'e' || (rings && sc == 'r'))) continue;
        kx_OBJ h = nullptr;
        double t = 0;
        // A bead that cannot be evaluated is left out and the rest of the list still gets written.
        if (!kx_EvalBead(b, &h, &t)) continue;
        out.append(im.head(sc == 'r' ? "ring" : "bead", b));
        out.append(pad(3, kx_GetObjectColor(b))).append(" ").append(fx(9, 6, t)).append("\n\n");
    }
    // Resizing to zero gives the guest list back; snakeSection ends the same way.
    kx_RedimSDAH(&guests, 0);
    return out;
}

void curveBlock(std::string &out, const NURBCurve &c, const Image &im, int prec, int uv) {
    // A curve has order + nv knots, so order 4 with 6 control points writes 10 lines.
    for (int i = 1; i <= c.order + c.nv; ++i)
        out.append(fx(8, 6, kx::A1(&c.knots, i))).append("\n");
    out.append("\n");
    for (int i = 1; i <= c.nv; ++i) {
        // With uniform weights the weight array is not read and 1 is written.
        const double w = c.unif_wts ? 1.0 : kx::A1(&c.weights, i);
        out.append(fx(8, 6, w));
        // Parameter curves have two coordinates, which are no positions in space, so neither the
        // image nor prec applies to them.
        if (uv) {
            out.append(" ").append(fx(9, 7, kx::A2(&c.ctrlPts, i, 1)));
            out.append(" ").append(fx(9, 7, kx::A2(&c.ctrlPts, i, 2)));
        } else {
            const double p[3] = {kx::A2(&c.ctrlPts, i, 1), kx::A2(&c.ctrlPts, i, 2),
                                 kx::A2(&c.ctrlPts, i, 3)};
            out.append(" ").append(triple(im, p, prec));
        }
        out.append("\n");
    }
    out.append("\n");
}

// The snake-and-magnet section of a surface, in (u, v). A snake whose
// (u, v) form cannot be had is left out rather than written with stale
// data.
std::string snakeSection(kx_OBJ surf, double tol) {
    std::string out;
    SDAH guests{0, nullptr};
    kx_GetAllGuests(surf, &guests);
    // An image without mirror or turn. Everything in this section is in the surface's own
    // parameters, the same in every symmetry image, so writeObject can build the text once and
    // repeat it.
    const Image none;
    for (int g = 0; g < guests.count; ++g) {
        kx_OBJ o = guests.data[g];
        const char sc = kx_GetObjectSubClass(o);
        if (!kx_GetObjectVis(o)) continue;
        if (sc == 'n') {
            CurveRec f;
            double rms = 0, dev[2];
            // The exact form is preferred. An approximation that misses the tolerance is still
            // used; any other error skips the snake.
            if (!kx_IsSnakeNURBExact(o, -1.0, &f.c)) {
                const int rc = kx_MakeCurveNURBApprox(o, tol, 1, &f.c, &rms, dev);
                if (rc != 0 && rc != KX_ERR_SPECIFIED_TOLERANCE_NOT_MET) continue;
            }
            int n = 0;
            kx_CurvDivn(o, 0, &n);
            out.append("snake\n")
                .append(kx_GetTypeName(kx_GetObjectType(o)))
                .append(" ")
                .append(kx_GetObjectName(o));
            out.append("\n")
                .append(pad(2, f.c.nv))
                .append(" ")
                .append(pad(1, f.c.order))
                .append(" ")
                .append(pad(3, n));
            out.append(" ").append(pad(3, 1)).append(" ").append(pad(2, kx_GetObjectColor(o))).append("\n\n");
            curveBlock(out, f.c, none, 7, 1);
            out.append(beads(o, none, true)).append("\n");
        } else if (sc == 'm') {
            double uv[2];
            kx_OBJ host = nullptr;
            if (!kx_EvalMagnet(o, &host, uv)) continue;
            out.append("magnet\n")
                .append(kx_GetTypeName(kx_GetObjectType(o)))
                .append(" ")
                .append(kx_GetObjectName(o));
            out.append("\n ")
                .append(pad(2, kx_GetObjectColor(o)))
                .append(" ")
                .append(fx(8, 6, uv[0]))
                .append(" ");
            out.append(fx(8, 6, uv[1])).append("\n\n");
        }
    }
    kx_RedimSDAH(&guests, 0);
    return out;
}

// Gathers everything about the object first, then composes the text for each image and writes it.
// Returns 0, an error with nothing written, KX_ERR_DISK_WRITE, or
// KX_ERR_SPECIFIED_TOLERANCE_NOT_MET, which comes with complete records.
int writeObject(std::FILE *fp, kx_OBJ o, int sym, double tol, int edgeFix, double *deviation) {
    if (!kx_ForceValidTable(o)) return KX_ERR_SUPPORT_IN_ERROR;
    kx_MODEL m = kx_GetObjectModel(o);
    // One decimal more than the model's own setting.
    const int prec = kx_GetModelPlaces(m) + 1;
    char kind = kx_GetObjectSubClass(o);
    kx_OBJ relabel = nullptr;
    kx_GetObjectRelabel(o, &relabel);
    // A line with a relabel object other than the default is written as a curve, because a line
    // record holds just its two ends.
    if (kind == 'l' && relabel && relabel != kx_DEFAULTOBJECT) kind = 'c';
    if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) {
        kx_Assert("FALSE", "kxnurbs", __LINE__);
        return 0;
    }
    // Other kinds write nothing and count as success.
    if (kind != 'a' && kind != 'p' && kind != 'l' && kind != 'c' && kind != 's') return 0;
    // Keeps the tolerance warning until after the write, so the caller gets both the records and
    // the warning.
    int code = 0;
    double pt[3] = {0, 0, 0}, nrm[3] = {0, 0, 0}, ends[2][3] = {{0, 0, 0}, {0, 0, 0}};
    CurveRec cv;
    SurfRec sf;
    std::string snakes;
    int divs[5] = {0, 0, 0, 0, 0};
    if (kind == 'a') {
        if (!kx_EvalPlane(o, pt, nrm)) return KX_ERR_SUPPORT_IN_ERROR;
    } else if (kind == 'p') {
        if (!kx_EvalPoint(o, pt)) return KX_ERR_SUPPORT_IN_ERROR;
    } else if (kind == 'l') {
        for (int e = 0; e < 2; ++e) {
            kx_OBJ s = nullptr;
            kx_GetObjectUnrealSup(o, e + 1, &s);
            if (!kx_EvalPoint(s, ends[e])) kx_Assert("FALSE", "kxnurbs", __LINE__);
        }
    } else if (kind == 'c') {
        if (!kx_IsCurveNURBExact(o, -1.0, &cv.c)) {
            double rms = 0, dev[2];
            code = kx_MakeCurveNURBApprox(o, tol, 0, &cv.c, &rms, dev);
            if (code != 0 && code != KX_ERR_SPECIFIED_TOLERANCE_NOT_MET) return code;
            // Set only when an approximation was made, here to its RMS error. For an exact form
            // the deviation stays at the 0 stored by kx_WriteNBSForObject.
            if (deviation) *deviation = rms;
        }
    } else {
        kx_SurfDivn(o, 1, &divs[0], &divs[1], &divs[2], &divs[3], &divs[4]);
        if (!kx_IsSurfNURBExact(o, tol, &sf.s)) {
            double dev = 0, dn, dt, big[3];
            code = kx_MakeSurfNURBApprox(o, 1, tol, -4, -4, 128, 128, 0, &sf.s, &dev, &dn, &dt, big);
            if (code != 0 && code != KX_ERR_SPECIFIED_TOLERANCE_NOT_MET) return code;
            if (deviation) *deviation = dev;
        }
        const double size = kx_GetObjectSize(o);
        // Applies to exact and approximated surfaces alike, and has to come before the control net
        // is written out below.
        kx_NURBSurfFixupEdges(&sf.s, size, edgeFix);
        // Snakes are fitted in (u, v), so the length tolerance is divided by the surface size:
        // 0.001 on a surface of size 10 becomes 0.0001. A size of zero gives tolerance 0 and
        // avoids the division.
        snakes = snakeSection(o, size > 0 ? tol / size : 0.0);
    }
    const int colour = kx_GetObjectColor(o);
    const int32_t *symRec = kx_GetModelSymmetry(m);
    Image im;
    int mx = 0, my = 0, mz = 0;
    // Without symmetry the limits stay 0 and the loops below run once, for the object itself.
    if (sym && symRec) {
        mx = symRec[1] ? 1 : 0;
        my = symRec[2] ? 1 : 0;
        mz = symRec[3] ? 1 : 0;
        // An axis outside 1 to 3 falls back to 3, which keeps the indices in Image::map valid.
        im.axis = symRec[4] >= 1 && symRec[4] <= 3 ? symRec[4] : 3;
        im.copies = symRec[5] > 0 ? symRec[5] : 0;
    }
    int32_t orient = 0;
    kx_GetObjectOrient(o, &orient);
    std::string out;
    // Every combination of mirrors and turns gives an image: one mirror with 3 copies makes 2 x 4
    // = 8. The first has all flags zero and is the object itself.
    for (im.ix = 0; im.ix <= mx; ++im.ix)
        for (im.iy = 0; im.iy <= my; ++im.iy)
            for (im.iz = 0; im.iz <= mz; ++im.iz)
                for (im.ir = 0; im.ir <= im.copies; ++im.ir) {
                    if (kind == 'p') {
                        out.append(im.head("point", o)).append(pad(3, colour)).append("  ");
                        out.append(triple(im, pt, prec)).append("\n\n");
                    } else if (kind == 'a') {
                        // The normal is a direction: mirrored and turned, never moved.
                        out.append(im.head("plane", o)).append(pad(3, colour)).append(" ");
                        out.append(triple(im, pt, prec))
                            .append("    ")
                            .append(triple(im, nrm, prec))
                            .append("\n\n");
                    } else if (kind == 'l') {
                        out.append(im.head("line", o)).append(std::to_string(colour)).append(" ");
                        out.append(triple(im, ends[0], prec))
                            .append("    ")
                            .append(triple(im, ends[1], prec));
                        // The beads are repeated for each image. Their parameter stays the same
                        // and only the header changes.
                        out.append("\n\n").append(beads(o, im, false));
                    } else if (kind == 'c') {
                        int n = 0;
                        kx_CurvDivn(o, 1, &n);
                        out.append(im.head("curve", o))
                            .append(pad(2, cv.c.nv))
                            .append(" ")
                            .append(pad(1, cv.c.order));
                        out.append(" ").append(pad(3, n)).append(" ").append(pad(3, 1)).append(" ").append(
                            pad(2, colour));
                        out.append("\n\n");
                        curveBlock(out, cv.c, im, prec, 0);
                        out.append(beads(o, im, false));
                    } else {
                        // Each mirror and a set orientation flag contribute a factor of -1. An odd
                        // number gives (1 + 1) / 2 = 1 and an even number gives 0. The turn is
                        // left out because a rotation does not reverse a surface's sides.
                        const int parity = (1 - (1 - 2 * im.iz) * (1 - 2 * im.iy) * (1 - 2 * im.ix) *
                                                    (1 - 2 * (orient ? 1 : 0))) /
                                           2;
                        out.append(im.head("surface", o))
                            .append(pad(2, sf.s.nvu))
                            .append(" ")
                            .append(pad(2, sf.s.uOrder));
                        out.append(" ").append(pad(2, sf.s.nvv)).append(" ").append(pad(2, sf.s.vOrder));
                        // kx_SurfDivn fills five values, of which the record takes the first four.
                        for (int k = 0; k < 4; ++k)
                            out.append(" ").append(pad(3, divs[k]));
                        out.append(" ")
                            .append(pad(3, parity))
                            .append(" ")
                            .append(pad(3, colour))
                            .append("\n\n");
                        for (int i = 1; i <= sf.s.uOrder + sf.s.nvu; ++i)
                            out.append(fx(8, 6, kx::A1(&sf.s.uKnots, i))).append("\n");
                        out.append("\n");
                        for (int i = 1; i <= sf.s.vOrder + sf.s.nvv; ++i)
                            out.append(fx(8, 6, kx::A1(&sf.s.vKnots, i))).append("\n");
                        // The v index is the outer loop and u the inner one, with a blank line
                        // before each row of nvu points.
                        for (int j = 1; j <= sf.s.nvv; ++j) {
                            out.append("\n");
                            for (int i = 1; i <= sf.s.nvu; ++i) {
                                // Component 0 of the net is the weight, 1 to 3 are the
                                // coordinates; with uniform weights component 0 is not read.
                                const double w = sf.s.unif_wts ? 1.0 : kx::A3(&sf.s.ctrlNet, i, j, 0);
                                const double p[3] = {kx::A3(&sf.s.ctrlNet, i, j, 1),
                                                     kx::A3(&sf.s.ctrlNet, i, j, 2),
                                                     kx::A3(&sf.s.ctrlNet, i, j, 3)};
                                out.append(" ")
                                    .append(fx(8, 6, w))
                                    .append(" ")
                                    .append(triple(im, p, prec))
                                    .append("\n");
                            }
                        }
                        out.append("\n").append(snakes);
                    }
                }
    // A short write is the only failure after composing, and it replaces a pending tolerance
    // warning.
    if (std::fwrite(out.data(), 1, out.size(), fp) != out.size()) return KX_ERR_DISK_WRITE;
    return code;
}

} // namespace

extern "C" {

int kx_WriteNBSForObject(std::FILE *fp, kx_OBJ o, int symmetry, double tolerance, int edgeFix,
                         double *deviation) {
    // Cleared before any check, so the caller never reads an old value after a failure.
    if (deviation) *deviation = 0.0;
    if (!fp || !o || kx_IsSystemObject(o)) return KX_ERR_SUPPORT_IN_ERROR;
    // Composing the text allocates memory and can throw. Exceptions must not leave a function
    // called through the C interface, so each one is reported as a write error.
    try {
        return writeObject(fp, o, symmetry, tolerance, edgeFix, deviation);
    } catch (...) {
        return KX_ERR_DISK_WRITE;
    }
}

} // extern "C"
