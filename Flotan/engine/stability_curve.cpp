// Stability curve: the hull brought into equilibrium over a series of heels
// at a given displacement and centre of gravity, tabulated with righting
// arm, righting moment, dynamic stability, waterline and critical points;
// and the graphs drawn from that table and from the section areas.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "flotan/derived_values.h"
#include "flotan/equilibrium.h"
#include "flotan/number_text.h"
#include "flotan/position.h"
#include "flotan/series.h"
#include "series_common.h"

namespace flotan::Module1 {

// Solves one heel after another, each starting from the sink and trim the previous one left in h,
// collects the rows, then formats them as table text, from which the graph is drawn. Both refusals
// return before out is cleared, so an earlier result survives them. A completed run leaves h at
// the last heel, not at the position it started from.
static bool StabilitySeries(Hull &h, FlotanHost &host, StabilityCurveResult *out) {
    float least = 0.0f;
    // Sized for the widest table, 11 fixed columns plus six critical points, however many of them
    // are named. A negative count means refusal, with the least accepted increment in least.
    const int n = SeriesStepsWithin(h.FirstHeel, h.LastHeel, h.HeelIncrement, 11 + 6, least);
    if (n < 0) {
        detail::RefuseIncrement(host, least);
        return false;
    }
    // A weight no hull floats at has no curve.
    if (const std::string problem = FloatingInputProblem(h); !problem.empty()) {
        host.ShowMessage(problem, MessageKind::Exclamation);
        return false;
    }
    StabilityCurveResult local;
    StabilityCurveResult &res = out ? *out : local;
    // Rows and CritPoints are appended to below, so anything left from an earlier run must go
    // first.
    res = StabilityCurveResult{};
    for (int i = 0; i < 6; ++i) {
        // A name of blanks and tabs alone gives no column. The indices kept here fix the order of
        // CritHeights and of the columns from 11 on.
        const std::string &name = h.CritPtName[static_cast<size_t>(i)];
        if (name.find_first_not_of(" \t") != std::string::npos) res.CritPoints.push_back(i);
    }

    host.ShowProgress("Calculating stability curve", n);
    h.Tolerance = 1e-7;
    bool haveFirst = false;
    float s1 = 0.0f;
    // Until a heel balances, a failed one falls back to the position the caller passed in.
    float goodSink = h.Sink, goodTrim = h.Trim;
    // Every integration sets Displ to the displacement found; the series
    // keeps solving for the weight it was given, also after a failed heel.
    const float target = h.Displ;
    for (int k = 1; k <= n; ++k) {
        host.SetProgress(k);
        // Each heel is computed from k, so rounding does not add up, and the last is LastHeel
        // itself even if the final step is shorter: from 0 to 25 by 10 with n = 4 gives 0, 10, 20,
        // 25.
        h.Heel = k == n ? h.LastHeel : static_cast<float>(k - 1) * h.HeelIncrement + h.FirstHeel;
        TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        h.Displ = target;
        const bool balanced = EquilibriumStep(h) == 0;
        ComputeCentroids(h);
        StabilityRow row;
        row.Balanced = balanced;
        row.Heel = h.Heel;
        row.Sink = h.Sink;
        // The table shows trim with the opposite sign to h.Trim, as the settings file does.
        row.Trim = -h.Trim;
        row.YCB = h.CB[1][0];
        row.ZCB = h.CB[2][0];
        row.Arm = h.RAT;
        row.RM = h.RMT;
        row.WLBeam = h.WLBeam;
        row.WPArea = h.WPArea;
        row.WSArea = h.WSArea;
        for (int i : res.CritPoints)
            row.CritHeights.push_back(h.CritPtMoved[i][2]);
        const float s = h.CG[2][1] - h.CB[2][1];
        if (balanced) {
            if (!haveFirst) {
                // The dynamic stability counts from the first balanced heel.
                haveFirst = true;
                s1 = s;
            }
            // Weight times the growth of s since the first balanced heel, which itself gets 0.
            // With s1 = 1.5, s = 1.75 and a weight of 400 the result is 100.
            row.Dynamic = (s - s1) * h.SpecWt * h.Volume;
            goodSink = h.Sink;
            goodTrim = h.Trim;
        } else {
            // No equilibrium at this heel: the row is marked, and the next
            // heel starts again from the last balanced position.
            h.Sink = goodSink;
            h.Trim = goodTrim;
        }
        // A failed row still carries the numbers of its last attempt; only Balanced tells them
        // from a solution.
        res.Rows.push_back(std::move(row));
    }
    host.HideProgress();

    const std::string &L = h.LengthUnit;
    const std::string mu = MomentUnit(h);
    ResultTable &t = res.Table;
    const int cols = 11 + static_cast<int>(res.CritPoints.size());
    t.Resize(n + 1, cols);
    const std::string headers[11] = {
        "Heel (deg)",          "Sink (" + L + ")",      "Trim (deg)",           "YCB (" + L + ")",
        "ZCB (" + L + ")",     "Arm (" + L + ")",       "R.M. (" + mu + ")",    "Dynamic(" + mu + ")",
        "WL Beam (" + L + ")", "WP Area (" + L + "^2)", "WS Area (" + L + "^2)"};
    const std::string masks[11] = {"##0.000",    "#####0.000",   "#####0.000",    "#####0.000",
                                   "#####0.000", "#####0.000",   "########0.000", "########0.000",
                                   "#####0.000", "#######0.000", "#######0.000"};
    for (int c = 0; c < 11; ++c)
        t.Cell(0, c) = headers[c];
    for (size_t i = 0; i < res.CritPoints.size(); ++i)
        t.Cell(0, 11 + static_cast<int>(i)) =
            h.CritPtName[static_cast<size_t>(res.CritPoints[i])] + ": Height (" + L + ")";
    for (int k = 1; k <= n; ++k) {
        const StabilityRow &r = res.Rows[static_cast<size_t>(k - 1)];
        const float v[11] = {r.Heel, r.Sink,    r.Trim,   r.YCB,    r.ZCB,   r.Arm,
                             r.RM,   r.Dynamic, r.WLBeam, r.WPArea, r.WSArea};
        // The heel is written for failed rows too; their other cells read "failed", which holds no
        // digit, and DrawStabilityGraph relies on that to skip them.
        t.Cell(k, 0) = FormatPadded(v[0], masks[0]);
        for (int c = 1; c < cols; ++c) {
            const std::string &mask = c < 11 ? masks[c] : masks[1];
            if (!r.Balanced) {
                std::string text = "failed";
                // Right-aligned to the mask's width: the 10 characters of "#####0.000" put four
                // blanks before "failed".
                if (text.size() < mask.size()) text.insert(0, mask.size() - text.size(), ' ');
                t.Cell(k, c) = text;
            } else if (c < 11) {
                t.Cell(k, c) = FormatPadded(v[c], mask);
            } else {
                const float z = r.CritHeights[static_cast<size_t>(c - 11)];
                std::string text = detail::Unpadded(z, "#####0.000");
                // A small negative height keeps its sign even if rounding leaves only zeros:
                // -0.0002 reads -0.000.
                if (z < 0.0f && (text.empty() || text[0] != '-')) text.insert(text.begin(), '-');
                if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
                t.Cell(k, c) = text;
            }
        }
    }
    // The height stops growing at 20 lines, header included.
    t.Height = std::min(n + 1, 20) * (host.TextHeight("Ag") + 45) + 270;
    t.ColWidth[0] = host.TextWidth("Heel (deg)") + 60;
    for (int c = 1; c <= 5; ++c)
        t.ColWidth[static_cast<size_t>(c)] = host.TextWidth("000000.000") + 60;
    for (int c = 6; c <= 7; ++c)
        t.ColWidth[static_cast<size_t>(c)] = host.TextWidth("000000000.000") + 120;
    for (int c = 8; c <= 10; ++c)
        t.ColWidth[static_cast<size_t>(c)] = host.TextWidth("0000000000.000") + 60;
    // Point names have free length, so these columns widen to fit their header.
    for (int c = 11; c < cols; ++c)
        t.ColWidth[static_cast<size_t>(c)] =
            std::max(host.TextWidth("000000.000"), host.TextWidth(t.Cell(0, c))) + 60;
    t.Width = 390;
    // Only the first eight columns count towards the width; later ones do not enlarge it.
    for (int c = 0; c <= 7; ++c)
        t.Width += t.ColWidth[static_cast<size_t>(c)];

    host.FillStabilityTable(t);
    // Must follow the filling of the cells, since the graph is read from them.
    res.Graph = DrawStabilityGraph(h, host, t);
    return true;
}

// Reads the numbers back from the table's text, so the points carry its rounding to three decimals
// and no rows are needed.
GraphData DrawStabilityGraph(const Hull &h, FlotanHost &host, const ResultTable &table) {
    GraphData g;
    const bool moment = host.StabilityGraphOption() == 0;
    // These indices must match the header order in StabilitySeries: 5 is the arm, 6 the righting
    // moment.
    const int col = moment ? 6 : 5;
    g.LeftTitle = moment ? "Righting Moment (" + MomentUnit(h) + ")" : "Righting Arm (" + h.LengthUnit + ")";
    GraphSet set;
    double a = 0, b = 0;
    bool any = false;
    for (int k = 1; k < table.Rows; ++k) {
        const std::string &cell = table.Cell(k, col);
        // Rows without a number (no equilibrium at that heel) are left out.
        if (cell.find_first_of("0123456789") == std::string::npos) continue;
        const double v = TextToNumber(CleanNumberText(cell));
        const double heel = TextToNumber(CleanNumberText(table.Cell(k, 0)));
        set.Points.push_back({heel, v});
        // The first point sets both extremes, so a curve wholly below zero gets its true maximum.
        if (!any || v > a) a = v;
        if (!any || v < b) b = v;
        any = true;
    }
    if (b > 0) b = 0;
    g.FixedYRange = true;
    // Zero always lies on the axis, and RoundedUp, which takes a logarithm, sees only positive
    // values. Extremes of 37 and -3.2 give an axis from -5 to 50.
    g.YMax = a > 0 ? detail::RoundedUp(a) : 0.0;
    g.YMin = b < 0 ? -detail::RoundedUp(-b) : 0.0;
    g.Sets.push_back(std::move(set));
    host.DrawGraph(GraphWindow::StabilityCurve, g);
    return g;
}

// Stations count from 1, so StationX must reach index StationCount. A station without a computed
// area is plotted as 0.
GraphData DrawSectionAreaGraph(const Hull &h, FlotanHost &host) {
    GraphData g;
    g.LeftTitle = "Section Area (" + h.LengthUnit + "^2)";
    g.BottomTitle = "X-Position (" + h.LengthUnit + ")";
    double a = 0;
    GraphSet set;
    for (int s = 1; s <= h.StationCount; ++s) {
        const double area =
            h.SectionArea.size() > static_cast<size_t>(s) ? h.SectionArea[static_cast<size_t>(s)] : 0.0;
        if (s == 1 || area > a) a = area;
        set.Points.push_back({h.StationX[static_cast<size_t>(s)], area});
    }
    g.FixedYRange = true;
    g.YMin = 0;
    // With no positive area the axis still runs from 0 to 1 rather than having no height.
    g.YMax = a > 0 ? detail::RoundedUp(a) : 1.0;
    g.Sets.push_back(std::move(set));
    host.DrawGraph(GraphWindow::SectionAreaCurve, g);
    return g;
}

// After running out of memory, h and out may hold part of a series, so a false result means
// neither should be read as a finished curve.
bool ComputeStabilityCurve(Hull &h, FlotanHost &host, StabilityCurveResult *out) {
    // A series the machine cannot hold ends with a message, never the
    // process.
    try {
        return StabilitySeries(h, host, out);
    } catch (const std::bad_alloc &) {
        // The exception may have skipped the HideProgress call at the end of the loop.
        host.HideProgress();
        host.ShowMessage("Error: Out of memory", MessageKind::Error);
        return false;
    }
}

} // namespace flotan::Module1
