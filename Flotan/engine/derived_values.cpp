// Values derived from the integrals of the last integration: centre of
// flotation, waterline length, LCB and LCF, second moments, metacentric
// heights, righting arms and moments, coefficients, draft and the
// displacement-length ratio.
#include <cmath>
#include <limits>
#include <string>

#include "flotan/derived_values.h"

namespace flotan::Module1 {

namespace {

// A divisor whose magnitude, in single precision, is not above 1e-8 gives 0.
bool Usable(double divisor) { return std::fabs(static_cast<float>(divisor)) > 1e-8f; }

constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

// A ratio whose divisor is not usable has no value.
float Div(double a, double b) { return Usable(b) ? static_cast<float>(a / b) : kNoValue; }

// Below this cosine of the trim the waterplane runs along the stations
// (trim within about 0.06 degrees of 90): the stations no longer measure
// its width, and the division by the cosine makes numbers of any size.
constexpr double kLeastTrimCosine = 1e-3;

// Feet per length unit; 0 for a unit name not known.
double FeetPerUnit(const std::string &unit) {
    if (unit == "ft") return 1.0;
    if (unit == "m") return 1.0 / 0.3048;
    if (unit == "in") return 1.0 / 12.0;
    if (unit == "mm") return 1.0 / 304.8;
    if (unit == "cm") return 1.0 / 30.48;
    return 0.0;
}

// Long tons per weight unit; 0 for a unit name not known.
double LongTonsPerUnit(const std::string &unit) {
    constexpr double kgPerLT = 1016.0469088;
    if (unit == "LT") return 1.0;
    if (unit == "lb") return 1.0 / 2240.0;
    if (unit == "ST") return 2000.0 / 2240.0;
    if (unit == "kg") return 1.0 / kgPerLT;
    if (unit == "MT") return 1000.0 / kgPerLT;
    if (unit == "g") return 0.001 / kgPerLT;
    return 0.0;
}

} // namespace

void ComputeCentroids(Hull &h) {
    const float *I = h.Integrals;
    const double cosTrim = std::cos(static_cast<double>(h.Trim) * kDegToRad);
    // What has no answer here, and why: no displaced volume leaves no
    // centre of buoyancy, no metacentre and no coefficients; no waterplane
    // leaves no centre of flotation; a waterplane along the stations cannot
    // be measured at all.
    const bool edgeOn = std::fabs(cosTrim) < kLeastTrimCosine;
    const bool noVolume = !Usable(I[0]);
    const bool noWaterplane = edgeOn || !Usable(I[4]);
    const bool noWaterline = !Usable(std::fabs(h.WLAftX - h.WLFwdX));
    if (edgeOn)
        h.NoValueReason = "At a trim of 90 degrees the waterplane runs along the stations: its area, "
                          "moments and centre, the metacentric heights and the coefficients cannot be "
                          "measured from them.";
    else if (noVolume)
        h.NoValueReason = "The hull displaces no water at this position: it has no centre of buoyancy, "
                          "no metacentric heights and no form coefficients.";
    else if (noWaterplane)
        h.NoValueReason = "The hull does not cut the waterplane at this position: it has no centre of "
                          "flotation and no waterplane coefficient.";
    else
        h.NoValueReason.clear();

    if (!noWaterplane) {
        // Integral 12 measures x along the trimmed waterplane (x / cos t);
        // the centre is given in hull axes, like the centre of buoyancy.
        h.CF[0] = static_cast<float>(I[12] / I[4] * cosTrim);
        h.CF[1] = I[5] / I[4];
        h.CF[2] = I[6] / I[4];
    } else {
        h.CF[0] = h.CF[1] = h.CF[2] = kNoValue;
    }
    h.WLLength = std::fabs(h.WLAftX - h.WLFwdX);
    if (!noWaterline) {
        if (h.BowAtLowerX) {
            h.LCB = (h.CB[0][0] - h.WLFwdX) * 100.0f / h.WLLength;
            h.LCF = (h.CF[0] - h.WLFwdX) * 100.0f / h.WLLength;
        } else {
            h.LCB = (h.WLFwdX - h.CB[0][0]) * 100.0f / h.WLLength;
            h.LCF = (h.WLFwdX - h.CF[0]) * 100.0f / h.WLLength;
        }
    } else {
        h.LCB = h.LCF = kNoValue;
    }
    if (noVolume) h.LCB = kNoValue;
    h.WPArea = edgeOn ? kNoValue : I[4];
    h.WSArea = I[8];
    h.InertiaMomL = edgeOn ? kNoValue : (Usable(I[4]) ? I[13] - I[12] * I[12] / I[4] : 0.0f);
    // The transverse second moment is taken, like the longitudinal one,
    // about the centre of flotation: a heeled waterplane no longer centres
    // on y' = 0, and the hull inclines about the axis through its centre.
    // Only then is GMT the slope of the righting arm at the position, and
    // RMPDT the moment that one more degree of heel brings.
    // Integrals 5 and 6 are the waterplane's moments in hull axes; its
    // centre lies at y' = (y ch - z sh) across the heeled waterplane.
    if (edgeOn) {
        h.InertiaMomT = kNoValue;
    } else if (Usable(I[4])) {
        const double heel = static_cast<double>(h.Heel) * kDegToRad;
        const double yc = (I[5] * std::cos(heel) - I[6] * std::sin(heel)) / I[4];
        h.InertiaMomT = static_cast<float>(I[7] - I[4] * yc * yc);
    } else {
        h.InertiaMomT = 0.0f;
    }
    if (!noVolume && !edgeOn) {
        h.GMT = h.InertiaMomT / I[0] + h.CB[2][1] - h.CG[2][1];
        h.GML = h.InertiaMomL / I[0] + h.CB[2][1] - h.CG[2][1];
    } else {
        h.GMT = h.GML = kNoValue;
    }
    const float delta = h.Volume * h.SpecWt;
    h.RMPDT = delta * h.GMT * kDegToRad;
    h.RMPDL = delta * h.GML * kDegToRad;
    h.RAT = noVolume ? kNoValue : h.CG[1][1] - h.CB[1][1];
    h.RMT = delta * h.RAT;
    h.RAL = Div(h.TrimMoment, h.Volume);
    h.RML = h.TrimMoment * h.SpecWt;
    // WLLength and the section areas are measured along the hull's axes,
    // while WPArea lies in the (horizontal) waterplane and Draft is
    // vertical: at a trim t the waterline is WLLength / cos t long and a
    // section of depth Draft reaches Draft / cos t down its own plane. The
    // coefficients compare like with like, so a box gives 1 at any trim.
    h.WaterplaneCoeff = edgeOn ? kNoValue : Div(h.WPArea * cosTrim, static_cast<double>(h.WLBeam) * h.WLLength);
    h.PrismaticCoeff = Div(h.Volume, static_cast<double>(h.MaxSectionArea) * h.WLLength);
    h.Draft = h.ZMin < 0.0f ? -h.ZMin : 0.0f;
    h.BlockCoeff = Div(h.Volume, static_cast<double>(h.WLBeam) * h.WLLength * h.Draft);
    h.MidsectionCoeff = Div(h.MaxSectionArea * cosTrim, static_cast<double>(h.Draft) * h.WLBeam);
    if (noVolume) h.PrismaticCoeff = h.BlockCoeff = h.MidsectionCoeff = kNoValue;

    // Displacement-length ratio: displacement in long tons over the cube of
    // a hundredth of the waterline length in feet, whatever the hull's units
    // and water. A unit name that is not one of the known ones (a text the
    // user typed) gives the plain ratio Volume x 28571 / WLLength^3, which
    // is the same number for a hull measured in metres in sea water.
    const double ft = FeetPerUnit(h.LengthUnit);
    const double lt = LongTonsPerUnit(h.WeightUnit);
    const double lengthFt = static_cast<double>(h.WLLength) * ft / 100.0;
    if (!Usable(h.WLLength))
        h.DisplLength = kNoValue;
    else if (ft > 0.0 && lt > 0.0 && lengthFt > 0.0)
        h.DisplLength =
            static_cast<float>(static_cast<double>(delta) * lt / (lengthFt * lengthFt * lengthFt));
    else
        h.DisplLength = static_cast<float>(static_cast<double>(h.Volume) * 28571.0 /
                                           (static_cast<double>(h.WLLength) * h.WLLength * h.WLLength));
}

} // namespace flotan::Module1
