// The hydrostatics report of a station wireframe: the per-station table,
// then the two-column summary of inputs, dimensions, displacement,
// waterplane, wetted surface, lateral plane, initial stability and form
// coefficients. Numbers come from kx_FlotanCalc; the text is written
// through the C-locale report writer.
#include <cmath>
#include <string>

#include "analysis/real_array.h"
#include "analysis/report_writer.h"
#include "core/kx_internal.h"
#include "kxkernel/array.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/hydrostatics.h"
#include "kxkernel/model.h"
#include "kxkernel/strutil.h"

namespace {

// Decimals that show about `digits` significant digits of v (at least 1).
int significantDecimals(double v, int digits) {
    if (v == 0) return digits;
    // Rounding the logarithm moves the step between decades to about 3.16 times a power of ten.
    // With digits = 4, 1025 has log 3.01 and gets 1 decimal, 64 has log 1.81, rounded to 2, and
    // gets 2 decimals, and 0.03704 has log -1.43, rounded to -1, and gets 5. Zero is dealt with
    // before this line because its logarithm is not finite.
    const int d = digits - int(std::floor(std::log10(std::fabs(v)) + 0.5));
    return d < 1 ? 1 : d;
}

std::string unitLabel(kx_MODEL model, int lengthFirst, int wpow, int lpow) {
    char buf[32];
    kx_FormatUnitLabel(model, lengthFirst, wpow, lpow, buf);
    return buf;
}

} // namespace

int kx_Hydrostatics(const char *modelFile, FILE *out, FILE *stations, SDAI *stationEnds,
                    const s_HydrostaticsInput *in, kx_MODEL model) {
    // modelFile is the one pointer that may be null; the heading then shows an empty file name.
    if (!out || !stations || !stationEnds || !in || !model) return KX_ERR_OUT_OF_RANGE;
    // d is the number of decimals for lengths throughout the report; areas keep two decimals
    // whatever the units.
    const int d = kx_GetModelUnits(model) == 2 ? 3 : 2;
    BBox box;
    const double size = kx_FlotanExtents(stations, stationEnds, &box);
    // The tolerance follows the size of the wireframe, so the symmetry test below does not depend
    // on the length unit: a size of 10 allows a station centre 0.01 off the centreline.
    const double tol = 0.001 * size;

    kxi::RealArray table;
    s_HydrostaticsResult res;
    int nStations = 0, nPoints = 0;
    // A failed calculation returns its own code before the writer exists, so no half-written
    // report is left in out.
    if (const int rc =
            kx_FlotanCalc(size, stations, stationEnds, in, &nStations, &nPoints, table.get(), &res))
        return rc;
    const double *r = res.slot;

    char stamp[32];
    // The stamp is taken once, so the headings of both parts show the same time.
    kx_DateTime(22, stamp);
    const std::string file = modelFile ? modelFile : "";
    const std::string L = unitLabel(model, 0, 0, 1), L2 = unitLabel(model, 0, 0, 2),
                      L3 = unitLabel(model, 0, 0, 3), W = unitLabel(model, 0, 1, 0),
                      WL3 = unitLabel(model, 0, 1, -3), WL = unitLabel(model, 1, 1, 1);

    kxi::ReportWriter w(out);
    auto title = [&] {
        w.text("Hydrostatics     ").text(stamp).endLine();
        w.text("Model file: ").text(file).endLine().endLine();
    };
    title();
    w.text(" Sta.     X        Area      Y-ctr.    Z-ctr.   Girth     Width").endLine();
    w.text("         ").text(L, -9);
    for (const std::string *u : {&L2, &L, &L, &L, &L})
        w.text(" ").text(*u, -9);
    w.endLine();
    // One station whose Y-centre lies further than tol from zero clears the flag for good, and the
    // Initial Stability block is then left out.
    bool symmetric = true;
    for (int i = 1; i <= nStations; ++i) {
        // The table counts stations and columns from 1: X, area, Y-centre, Z-centre, girth, width.
        // The printed order must stay in step with the heading above.
        const double yc = kx::A2(table.get(), i, 3);
        if (std::fabs(yc) > tol) symmetric = false;
        w.text("  ").integer(i, 3).text(" ").fixed(kx::A2(table.get(), i, 1), d, 8);
        w.text(" ").fixed(kx::A2(table.get(), i, 2), 2, 9);
        w.text(" ").fixed(yc, d, 9).text(" ").fixed(kx::A2(table.get(), i, 4), d, 9);
        w.text(" ").fixed(kx::A2(table.get(), i, 5), d, 8).text(" ").fixed(kx::A2(table.get(), i, 6), d, 8);
        w.endLine();
    }
    w.endLine();
    title();
    w.text(" ").integer(nStations).text(" stations,  ").integer(nPoints).text(" points").endLine();

    // A left-column entry "Label  %8.*f %-8s" and its right-column partner.
    auto left = [&](const char *label, double v, int places, const std::string &unit) {
        // The line is left open for a right-hand partner. An entry without a partner needs its own
        // endLine, as after "W.L. Aft  X".
        w.text(label).fixed(v, places, 8).text(" ").text(unit, -8);
    };
    auto right = [&](const char *label, double v, int places, const std::string &unit) {
        w.text(label).fixed(v, places, 8).text(" ").text(unit, -8).endLine();
    };
    const double sw = in->specificWeight;
    w.text("      Inputs").endLine();
    left("Sink         ", in->sink, d, L);
    // Specific weight differs by orders of magnitude between unit systems, so its decimals follow
    // its value instead of d.
    right("      Spec. Wt.      ", sw, significantDecimals(sw, 4), WL3);
    // The nine blanks stand for the separator and the eight-character unit that left() would
    // write, which keeps the right column aligned.
    w.text("Trim, deg.   ").fixed(in->trim, 2, 8).text("         ");
    right("      Z c.g.         ", in->zcg, d, L);
    w.text("Heel, deg.   ").fixed(in->heel, 2, 8).endLine();
    w.text("      Dimensions").endLine();
    left("W.L. Length  ", r[KX_HYD_LWL], d, L);
    right("      W.L. Beam      ", r[KX_HYD_BWL], d, L);
    left("W.L. Fwd. X  ", r[KX_HYD_FWD_X], d, L);
    right("      Draft          ", r[KX_HYD_DRAFT], d, L);
    left("W.L. Aft  X  ", r[KX_HYD_AFT_X], d, L);
    w.endLine();
    w.text("      Displacement").endLine();
    // Volume and displacement grow with the cube of the length, so fixed decimals would give too
    // many or too few digits; about four significant ones are shown, with at least one decimal.
    left("Volume       ", r[KX_HYD_VOLUME], significantDecimals(r[KX_HYD_VOLUME], 4), L3);
    right("      Ctr.Buoy. X    ", r[KX_HYD_LCB], d, L);
    left("Displ't.     ", r[KX_HYD_DISPLACEMENT], significantDecimals(r[KX_HYD_DISPLACEMENT], 4), W);
    right("      Ctr.Buoy. Y    ", r[KX_HYD_TCB], d, L);
    w.text("LCB (% w.l.) ").fixed(r[KX_HYD_LCB_PCT], 1, 8).text("         ");
    right("      Ctr.Buoy. Z    ", r[KX_HYD_VCB], d, L);
    w.text("      Waterplane").endLine();
    left("W.P. Area    ", r[KX_HYD_WP_AREA], 2, L2);
    right("      Ctr.Flotn. X   ", r[KX_HYD_LCF], d, L);
    w.text("LCF (% w.l.) ").fixed(r[KX_HYD_LCF_PCT], 1, 8).endLine();
    w.text("      Wetted Surface").endLine();
    left("Wetd.Area    ", r[KX_HYD_WETTED], 2, L2);
    right("      Ctr. W.S. X    ", r[KX_HYD_WS_X], d, L);
    left("Ctr. W.S. Z  ", r[KX_HYD_WS_Z], d, L);
    w.endLine();
    w.text("      Lateral Plane ").endLine();
    left("L.P. Area    ", r[KX_HYD_LP_AREA], 2, L2);
    right("      Ctr. L.P. X    ", r[KX_HYD_LP_X], d, L);
    left("Ctr. L.P. Z  ", r[KX_HYD_LP_Z], d, L);
    w.endLine();
    if (symmetric && std::sin(double(in->heel) / 57.3) < 0.00001) {
        // Both righting moments take their decimals from the larger one, so they line up and
        // compare directly: with 12.5 and 850 the larger has log 2.93, rounded to 3, and both get
        // one decimal.
        const int rp =
            significantDecimals(std::fmax(std::fabs(r[KX_HYD_RMPD_T]), std::fabs(r[KX_HYD_RMPD_L])), 4);
        w.text("      Initial Stability").endLine();
        left("Trans. GM    ", r[KX_HYD_GMT], d, L);
        right("      Trans.RMPD     ", r[KX_HYD_RMPD_T], rp, WL);
        left("Longl. GM    ", r[KX_HYD_GML], d, L);
        right("      Longl.RMPD     ", r[KX_HYD_RMPD_L], rp, WL);
    }
    w.text("      Coefficients").endLine();
    w.text("Waterplane   ").fixed(r[KX_HYD_CWP], 3, 8).endLine();
    w.text("Prismatic    ").fixed(r[KX_HYD_CP], 3, 8).endLine();
    w.text("Block        ").fixed(r[KX_HYD_CB], 3, 8).endLine();
    w.text("Midsection   ").fixed(r[KX_HYD_CM], 3, 8).endLine();
    w.text("Disp/length  ").fixed(r[KX_HYD_DISP_LENGTH], 1, 8).endLine();
    // The separate writes are not checked; a failure is reported here, at the flush.
    return w.flush() ? KX_ERR_NONE : KX_ERR_DISK_WRITE;
}
