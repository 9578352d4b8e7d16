// Curves of form: the hull's hydrostatic properties over a series of sinks
// at one trim and heel, the Bonjean table, and the scaled curves of the
// curves-of-form graph.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "flotan/derived_values.h"
#include "flotan/integration.h"
#include "flotan/number_text.h"
#include "flotan/position.h"
#include "flotan/series.h"
#include "series_common.h"

namespace flotan::Module1 {

// Counts the sinks of a series, both ends included, or gives -1 for a range or increment that
// cannot be used. The direction does not matter, since only the distance between the ends counts.
int SeriesSteps(float first, float last, float increment) {
    // Written as !(a >= b) so that a NaN increment is refused as well.
    if (!(increment >= 1e-8f) || !std::isfinite(increment) || !std::isfinite(first) || !std::isfinite(last))
        return -1;
    // In single precision, as the range and increment are held: 0.3 by 0.1
    // is 3 steps, not 3.0000001.
    const float r = std::fabs(first - last) / increment;
    if (!(r < 32766.0f)) return -1; // the count of steps is a 16-bit integer
    const float whole = std::floor(r);
    // A range of whole increments has one sink more than increments: r = 10 gives 11. Otherwise
    // the last sink is added after a shorter final step: r = 3.3 gives 0, 1, 2 and 3 increments
    // and then the end, 5 in all. The largest r allowed gives 32765 + 2 = 32767, which still fits
    // 16 bits.
    return static_cast<int>(whole) + (r > whole ? 2 : 1);
}

// Adds the limit on table size to SeriesSteps. least is set on success and on refusal alike, so
// the caller can name it in its message; it stays at 1e-8 when the increment itself is unusable or
// the range is not finite.
int SeriesStepsWithin(float first, float last, float increment, int columns, float &least) {
    least = 1e-8f;
    if (!(increment >= 1e-8f) || !std::isfinite(increment)) return -1;
    // One row of the table goes to the headers, hence the - 1.
    const long long maxSteps = kMaxSeriesCells / std::max(columns, 1) - 1;
    const float range = std::fabs(first - last);
    if (std::isfinite(range)) {
        // The 16-bit count allows r < 32766; a table of many columns fewer
        // steps, n <= maxSteps, which r <= maxSteps - 1 gives.
        const float bound =
            maxSteps > 32766 ? range / 32766.0f : range / static_cast<float>(std::max(maxSteps - 1, 1LL));
        // Only a first estimate. With maxSteps = 101 and a range of 50 it is 0.5, where r = 100
        // gives exactly 101 steps.
        least = std::max(least, bound);
        // least is named to the user in seven digits as the value to exceed:
        // take the smallest increment the series accepts, then one whose
        // seven-digit text is not below it, so that every increment typed
        // above that text passes.
        auto accepted = [&](float inc) {
            const int n = SeriesSteps(first, last, inc);
            return n >= 0 && n <= maxSteps;
        };
        const float inf = std::numeric_limits<float>::infinity();
        // Moves up one float at a time. The estimate range / 32766 can itself be refused, since r
        // must stay below 32766; the cap on rounds bounds the search.
        for (int i = 0; i < 4096 && !accepted(least) && std::isfinite(least); ++i)
            least = std::nextafter(least, inf);
        const float smallest = least;
        auto written = [](float v) {
            const std::string text = SettingsNumberText(v);
            double d = 0;
            std::from_chars(text.data(), text.data() + text.size(), d);
            return d;
        };
        // Rounding to text can go down and name a value below the smallest accepted one, so least
        // climbs until its text no longer does.
        for (int i = 0; i < 4096 && std::isfinite(least) && written(least) < static_cast<double>(smallest); ++i)
            least = std::nextafter(least, inf);
    }
    const int n = SeriesSteps(first, last, increment);
    if (n < 0 || n > maxSteps) return -1;
    return n;
}

namespace {

using detail::RefuseIncrement;
using detail::Unpadded;

// Indexed by table column minus 2, so the order must match columns 2 to 13 of the form table.
constexpr const char *kShort[12] = {"Displ't", "XCB", "ZCB", "W.S.", "WPA", "XCF",
                                    "GMT",     "GML", "CWP", "CP",   "CB",  "CM"};

// Draws every value column against draft on one shared bottom axis, by dividing each curve by its
// own round scale U and shifting it by O when it has negative values. The numbers are read back
// from the text of FormTable, so that table, Steps, RowValid and LengthUnit must be filled first.
void BuildGraph(FormCurvesResult &res) {
    const ResultTable &t = res.FormTable;
    const int n = res.Steps;
    GraphData &g = res.Graph;
    g = GraphData{};
    // The vertical range spans the drafts of the rows drawn.
    double d1 = 0, dn = 0;
    bool anyValid = false;
    for (int p = 1; p <= n; ++p) {
        // Rows that are not valid stay in the tables but take no part in the ranges or the curves.
        if (!res.RowValid[static_cast<size_t>(p - 1)]) continue;
        const double d = TextToNumber(CleanNumberText(t.Cell(p, FcDraft)));
        if (!anyValid) d1 = dn = d;
        d1 = std::min(d1, d);
        dn = std::max(dn, d);
        anyValid = true;
    }
    // Axis titles: the drafts up the side; along the bottom each curve in
    // units of its own scale (the labels under the graph give them).
    g.LeftTitle = "Draft (" + res.LengthUnit + ")";
    g.BottomTitle = "Units of each curve's scale";
    g.FixedYRange = true;
    g.YMin = d1;
    g.YMax = dn;
    // Up to 16 sinks give one tick each; an even count up to 32 gives half, so 20 gives 10; all
    // others get 10.
    g.YTicks = n <= 16 ? n : ((n % 2 == 0 && n <= 32) ? n / 2 : 10);

    for (int c = 2; c <= 13; ++c) {
        std::vector<double> vals(static_cast<size_t>(n));
        double a = 0, b = 0;
        bool first = true;
        for (int p = 1; p <= n; ++p) {
            const double v = TextToNumber(CleanNumberText(t.Cell(p, c)));
            vals[static_cast<size_t>(p - 1)] = v;
            if (!res.RowValid[static_cast<size_t>(p - 1)]) continue;
            if (first || v > a) a = v;
            if (first || v < b) b = v;
            first = false;
        }
        const int sa = a > 0 ? 1 : (a < 0 ? -1 : 0);
        const int sb = b > 0 ? 1 : (b < 0 ? -1 : 0);
        enum { Plain, Negative, Mixed } kind;
        double M;
        // With values on both sides of 0 the scale must cover the whole span from b to a, not just
        // the larger magnitude.
        if (sa * sb == -1) {
            M = a - b;
            kind = Mixed;
        } else if (std::fabs(a) >= std::fabs(b)) {
            M = std::fabs(a);
            kind = Plain;
        } else {
            M = std::fabs(b);
            kind = Negative;
        }
        // Brings M / P to between 10 and 100: M = 3450 gives P = 100 and a ratio of 34.5. M = 0
        // has no logarithm and takes P = 1.
        const double P = M != 0 ? std::pow(10.0, std::floor(std::log10(M) - 1.0)) : 1.0;
        const double ratio = M / P;
        // Guards against the ratio landing a hair above a whole number.
        double q = std::floor(ratio + 1e-9);
        if (ratio - q > 1e-9) q += 1;
        // Picks the multiplier that keeps M within 10 units of the axis. A ratio of 34.5 is
        // rounded up to 35 and takes 4, so U = 400 and M is 8.625 units long.
        const double m = q < 10 ? 1 : (q <= 20 ? 2 : (q <= 40 ? 4 : (q <= 50 ? 5 : 10)));
        const double U = P * m;
        double O = 0;
        if (kind == Negative) {
            const double tt = M / U;
            // Shifts the curve right by an even number of units no smaller than its lowest value
            // needs: b = -3450 with U = 400 gives tt = 8.625 and O = 10, so the lowest point lies
            // at 1.375.
            O = tt <= 2 ? 2 : (tt <= 4 ? 4 : (tt <= 6 ? 6 : (tt <= 8 ? 8 : 10)));
        } else if (kind == Mixed) {
            const double ap = std::fabs(b) / U;
            const double s = a / U + ap;
            // s is the curve's length in units and ap the part below 0. Up to 8 units there is
            // room to round ap up to an even number: a = 100 and b = -50 give U = 20, s = 7.5, ap
            // = 2.5 and O = 4, so the curve runs from 1.5 to 9.
            if (s <= 8) {
                O = ap <= 2 ? 2 : (ap <= 4 ? 4 : (ap <= 6 ? 6 : 8));
            } else if (s <= 9.5) {
                const double whole = std::floor(ap);
                const double frac = ap - whole;
                // With at most 9.5 units only rounding up to the next half still keeps the top
                // within 10. Beyond that O is ap itself, which puts the lowest value at X = 0.
                O = frac == 0 ? ap : (frac <= 0.5 ? whole + 0.5 : whole + 1);
            } else {
                O = ap;
            }
        }
        GraphSet set;
        set.Legend = kShort[c - 2];
        for (int p = 1; p <= n; ++p) {
            if (!res.RowValid[static_cast<size_t>(p - 1)]) continue;
            const double draft = TextToNumber(CleanNumberText(t.Cell(p, FcDraft)));
            set.Points.push_back({vals[static_cast<size_t>(p - 1)] / U + O, draft});
        }
        g.Sets.push_back(std::move(set));

        const std::string &header = t.Cell(0, c);
        const std::string withBlank = " " + header;
        std::string name, unit;
        const size_t open = withBlank.find('(');
        if (open == std::string::npos) {
            name = withBlank;
        } else {
            name = withBlank.substr(0, open);
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            // Takes the text between the parentheses by dropping the last character: "W.S. (m^2)"
            // gives the unit "m^2". A header without parentheses, such as "CWP", has an empty
            // unit.
            if (withBlank.size() >= open + 2) unit = withBlank.substr(open + 1, withBlank.size() - open - 2);
        }
        // A U of 1 or more is a whole number, being a power of ten times 1, 2, 4, 5 or 10, so only
        // smaller ones need decimals.
        std::string label = name + ": 1 unit = " +
                            Unpadded(static_cast<float>(U), U >= 1 ? "########0" : "########0.######") + " " +
                            unit;
        // A shifted curve no longer has its zero at X = 0, so the label says where it lies.
        if (O > 0) {
            label += " (" + name + " = 0 @ X = " +
                     Unpadded(static_cast<float>(O), O == std::floor(O) ? "#0" : "#0.######") + ")";
        }
        res.GraphLabel[static_cast<size_t>(c - 2)] = label;
    }
}

// True when every station of two or more points has a point at or above
// the waterplane: a waterline above a station's top cuts the waterplane
// short there and the values of that sink do not describe the hull.
bool EveryStationReachesAbove(const Hull &h) {
    // Reads the heights TransformOffsets left, in which the waterplane is at 0, so it holds only
    // for the sink transformed last.
    for (int s = 1; s <= h.StationCount; ++s) {
        const int n = h.StationPointCount[static_cast<size_t>(s)];
        if (n < 2) continue;
        float top = h.TransformedZ(s, 1);
        for (int j = 2; j <= 2 * n - 1; ++j)
            top = std::max(top, h.TransformedZ(s, j));
        // The tolerance lets a top lying on the waterplane pass despite rounding: a depth of 12
        // allows 0.00012 below it.
        if (top < -1e-5f * std::max(1.0f, h.ZMax - h.ZMin)) return false;
    }
    return true;
}

} // namespace

// Runs from the top of the hull down in ten increments. ZMax and ZMin are those of the last
// TransformOffsets, with its sink already taken off. A hull without height gets an increment of 0,
// which the series refuses.
void SetDefaultSinkRange(Hull &h) {
    h.FirstSink = h.ZMax;
    h.LastSink = h.ZMin;
    h.SinkIncrement = (h.ZMax - h.ZMin) / 10.0f;
}

// Steps the hull through the sinks, then builds both tables and the graph from the collected rows.
// It works on h itself, which is left at the last sink. A refused increment returns before out is
// touched.
static bool FormCurvesSeries(Hull &h, FlotanHost &host, FormCurvesResult *out) {
    float least = 0.0f;
    // The two extra columns are the sink and the draft of the Bonjean table, the wider of the two
    // limits on a hull of many stations.
    const int n = SeriesStepsWithin(h.FirstSink, h.LastSink, h.SinkIncrement, h.StationCount + 2, least);
    if (n < 0) {
        RefuseIncrement(host, least);
        return false;
    }
    FormCurvesResult local;
    // The host is shown the result even when the caller passes no out, so a local one stands in.
    FormCurvesResult &res = out ? *out : local;
    res = FormCurvesResult{};
    res.Steps = n;
    const float d = h.FirstSink < h.LastSink ? 1.0f : -1.0f;

    host.ShowProgress("Calculating curves of form", n);
    for (int k = 1; k <= n; ++k) {
        host.SetProgress(k);
        // Each sink is computed from the first, so rounding does not add up, and the final one is
        // LastSink exactly: 0 to 1 by 0.3 gives 0, 0.3, 0.6, 0.9 and 1.
        h.Sink = k == n ? h.LastSink : static_cast<float>(k - 1) * h.SinkIncrement * d + h.FirstSink;
        TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        ComputeHydrostatics(h);
        ComputeCentroids(h);
        // A waterline below the hull has no centre of buoyancy.
        const float none = std::numeric_limits<float>::quiet_NaN();
        const bool buoyant = std::fabs(h.Volume) > 1e-8f;
        // The order is that of the Fc column constants and of the headers below; a value moved
        // here must move there too.
        res.Rows.push_back({h.Sink, h.Draft, h.Displ, buoyant ? h.CB[0][0] : none, buoyant ? h.CB[2][0] : none,
                            h.WSArea, h.WPArea, h.CF[0],
                            h.GMT, h.GML, h.WaterplaneCoeff, h.PrismaticCoeff, h.BlockCoeff,
                            h.MidsectionCoeff});
        // Element 0 is left out because stations count from 1; station j is at j - 1 in the copy.
        res.SectionAreas.emplace_back(h.SectionArea.begin() + 1, h.SectionArea.end());
        res.RowValid.push_back(h.Volume > 0.0f && h.WPArea > 0.0f && EveryStationReachesAbove(h));
    }
    host.HideProgress();

    const std::string &L = h.LengthUnit;
    const std::string &W = h.WeightUnit;
    const std::string narrow = "#####0.000";
    const std::string wide = "########0.000";
    const int textH = host.TextHeight("Ag");
    // The height grows with the rows, header included, up to 20 of them.
    const int tableHeight = std::min(n + 1, 20) * (textH + 45) + 270;
    const int narrowW = host.TextWidth("000000.000") + 60;
    const int wideW = host.TextWidth("000000000.000") + 60;

    ResultTable &bj = res.Bonjean;
    bj.Resize(n + 1, h.StationCount + 2);
    bj.Height = tableHeight;
    bj.Cell(0, 0) = "ZWL (" + L + ")";
    bj.Cell(0, 1) = "Draft (" + L + ")";
    bj.ColWidth[0] = bj.ColWidth[1] = narrowW;
    for (int j = 1; j <= h.StationCount; ++j) {
        bj.Cell(0, j + 1) = "Sta." + std::to_string(j); // the section area of station j
        bj.ColWidth[static_cast<size_t>(j + 1)] = wideW;
    }
    for (int k = 1; k <= n; ++k) {
        const auto &row = res.Rows[static_cast<size_t>(k - 1)];
        bj.Cell(k, 0) = FormatPadded(row[FcSink], narrow);
        bj.Cell(k, 1) = FormatPadded(row[FcDraft], narrow);
        for (int j = 1; j <= h.StationCount; ++j)
            bj.Cell(k, j + 1) =
                FormatPadded(res.SectionAreas[static_cast<size_t>(k - 1)][static_cast<size_t>(j - 1)], wide);
    }

    ResultTable &ft = res.FormTable;
    ft.Resize(n + 1, FcColumnCount);
    ft.Height = tableHeight;
    // BuildGraph splits these at the parenthesis into curve name and unit, so that form must be
    // kept.
    const std::string headers[FcColumnCount] = {"ZWL (" + L + ")",
                                                "Draft (" + L + ")",
                                                "Displ't (" + W + ")",
                                                "XCB (" + L + ")",
                                                "ZCB (" + L + ")",
                                                "W.S. (" + L + "^2)",
                                                "WPA (" + L + "^2)",
                                                "XCF (" + L + ")",
                                                "GMT (" + L + ")",
                                                "GML (" + L + ")",
                                                "CWP",
                                                "CP",
                                                "CB",
                                                "CM"};
    for (int c = 0; c < FcColumnCount; ++c) {
        const bool isWide = c == FcDispl || c == FcWSArea || c == FcWPArea;
        ft.Cell(0, c) = headers[c];
        ft.ColWidth[static_cast<size_t>(c)] = isWide ? wideW : narrowW;
        for (int k = 1; k <= n; ++k)
            ft.Cell(k, c) = FormatPadded(res.Rows[static_cast<size_t>(k - 1)][static_cast<size_t>(c)],
                                         isWide ? wide : narrow);
    }

    // Must come before BuildGraph, which puts the unit in the title of the draft axis.
    res.LengthUnit = L;
    BuildGraph(res);
    host.ShowFormCurves(res);
    return true;
}

bool ComputeFormCurves(Hull &h, FlotanHost &host, FormCurvesResult *out) {
    // A series the machine cannot hold ends with a message, never the
    // process.
    try {
        return FormCurvesSeries(h, host, out);
    } catch (const std::bad_alloc &) {
        // The exception may have left the series while its progress display was still up.
        host.HideProgress();
        host.ShowMessage("Error: Out of memory", MessageKind::Error);
        return false;
    }
}

} // namespace flotan::Module1
