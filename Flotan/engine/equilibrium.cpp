// Free-floating equilibrium: Newton steps on sink and trim for the required
// volume and longitudinal balance, and a search of the heel at which the
// transverse righting arm vanishes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "flotan/equilibrium.h"
#include "flotan/integration.h"
#include "flotan/number_text.h"
#include "flotan/position.h"

namespace flotan {

namespace {

int Sgn(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

float RequiredVolume(const Hull &h) { return std::fabs(h.SpecWt) > 1e-8f ? h.Displ / h.SpecWt : 0.0f; }

// The transverse arm at the current position.
float TransverseArm(const Hull &h) { return h.CG[1][1] - h.CB[1][1]; }

void Transform(Hull &h) { Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel); }

// The immersed volume at a sink, the trim and heel kept.
float VolumeAtSink(Hull &h, float sink) {
    h.Sink = sink;
    Transform(h);
    Module1::ComputeHydrostatics(h);
    return h.Integrals[0];
}

// A hull wholly out of the water (or wholly under it) has no waterplane to
// steer a Newton step by. The sink is searched alone instead: steps growing
// from 3 % of the length towards the water until the required volume lies
// between two sinks, then halving that interval until the waterplane is cut
// near the required volume. 0 when no sink gives the volume.
bool BracketSink(Hull &h, float vreq) {
    const float length = std::max(h.XMax - h.XMin, 1e-6f);
    float s0 = h.Sink;
    float v0 = VolumeAtSink(h, s0);
    const int dir = v0 < vreq ? 1 : -1; // deeper when short of volume
    float step = 0.03f * length;
    float s1 = s0;
    bool bracketed = false;
    for (int k = 0; k < 60 && !bracketed; ++k) {
        s1 = s0 + static_cast<float>(dir) * step;
        const float v1 = VolumeAtSink(h, s1);
        if ((v1 - vreq) * static_cast<float>(dir) >= 0.0f) {
            bracketed = true;
        } else {
            s0 = s1;
            v0 = v1;
            step *= 2.0f;
        }
    }
    if (!bracketed) {
        VolumeAtSink(h, s0);
        return false;
    }
    // s0 short of the volume on its side, s1 past it.
    for (int k = 0; k < 60; ++k) {
        const float mid = s0 + (s1 - s0) / 2.0f;
        const float v = VolumeAtSink(h, mid);
        if (std::fabs(h.Integrals[4]) >= 1e-8f && std::fabs(v - vreq) <= 0.1f * vreq) return true;
        if ((v - vreq) * static_cast<float>(dir) >= 0.0f)
            s1 = mid;
        else
            s0 = mid;
    }
    return std::fabs(h.Integrals[4]) >= 1e-8f;
}

} // namespace

int16_t EquilibriumStep(Hull &h) {
    const float vreq = RequiredVolume(h);
    h.Trim = std::fmod(h.Trim, 360.0f);
    bool searched = false;
    for (;;) {
        for (int round = 0; round < 10; ++round) {
            Module1::ComputeHydrostatics(h);
            const float *I = h.Integrals;
            h.Volume = I[0];
            h.TrimMoment = h.Volume * h.CB[0][1] - vreq * h.CG[0][1];
            const float dV = h.Volume - vreq;
            const float length = h.XMax - h.XMin;
            bool converged = static_cast<float>(h.Tolerance * vreq) >= std::fabs(dV);
            if (converged && h.TrimFree)
                converged = static_cast<float>(length * h.Tolerance * vreq) >= std::fabs(h.TrimMoment);
            if (converged) return 0;

            // No waterplane (out of the water or under it): find the water
            // first, once, then go on with Newton steps from there.
            if (std::fabs(I[4]) < 1e-8f && !searched && vreq > 0.0f) {
                searched = true;
                if (!BracketSink(h, vreq)) return 1;
                continue;
            }
            double ds, dt;
            if (h.TrimFree) {
                const double degToRad = kDegToRad, radToDeg = kRadToDeg;
                const double det =
                    (static_cast<double>(I[13]) * I[4] - static_cast<double>(I[12]) * I[12]) * degToRad;
                // I4 I13 >= I12^2, equal when all the waterplane stands at
                // one x: judged against its own size, so that a model hull of
                // a few decimetres steps as its ship does.
                const double scale = std::fabs(static_cast<double>(I[13]) * I[4]) * degToRad;
                if (!(std::fabs(det) > 1e-6 * scale)) return 1;
                ds = (static_cast<double>(dV) * I[13] - static_cast<double>(h.TrimMoment) * I[12]) / det /
                     radToDeg;
                dt = -(static_cast<double>(dV) * I[12] - static_cast<double>(h.TrimMoment) * I[4]) / det;
            } else {
                if (std::fabs(I[4]) < 1e-8f) return 1;
                ds = static_cast<double>(dV) / I[4];
                dt = 0.0;
            }
            const double limit = 0.03 * length;
            if (std::fabs(ds) > limit) ds = Sgn(ds) * limit;
            if (std::fabs(dt) > 5.0) dt = Sgn(dt) * 5.0;
            h.Sink = static_cast<float>(h.Sink - ds);
            h.Trim = static_cast<float>(h.Trim + dt);
            Transform(h);
        }
        h.Tolerance *= 10.0;
        if (!(h.Tolerance <= 0.0001)) return 1;
    }
}

namespace Module1 {

std::string FloatingInputProblem(const Hull &h) {
    return FloatingInputProblem(h.Displ, h.SpecWt, h.WeightUnit, h.LengthUnit);
}

std::string FloatingInputProblem(float displ, float specWt, const std::string &W, const std::string &L) {
    struct {
        float Displ, SpecWt;
    } h{displ, specWt};
    const std::string specWtUnit = W + "/" + L + "^3";
    if (std::isinf(h.SpecWt) && h.SpecWt > 0.0f)
        return "The specific weight is larger than Flotan can hold (" + SettingsNumberText(3.402823e38f) +
               " " + specWtUnit +
               " at most). Please choose the specific weight of the water in the Units dialog.";
    if (!std::isfinite(h.SpecWt) || !(std::fabs(h.SpecWt) > 1e-8f) || h.SpecWt < 0.0f)
        return "The specific weight " + SettingsNumberText(h.SpecWt) + " " + specWtUnit +
               " cannot float a hull: no water weighs nothing or less. Please choose a specific weight "
               "greater "
               "than 0 in the Units dialog.";
    if (!std::isfinite(h.Displ))
        return "The displacement is larger than Flotan can hold (" + SettingsNumberText(3.402823e38f) + " " +
               W + " at most): no hull floats at it. Please enter the weight of the hull.";
    if (!(h.Displ > 0.0f))
        return "The displacement " + SettingsNumberText(h.Displ) + " " + W +
               " cannot float a hull: a floating hull weighs more than nothing. Please enter a displacement "
               "greater than 0.";
    if (!std::isfinite(h.Displ / h.SpecWt))
        return "The displacement " + SettingsNumberText(h.Displ) + " " + W + " in water of " +
               SettingsNumberText(h.SpecWt) + " " + specWtUnit +
               " needs a volume larger than Flotan can hold: no hull floats at it. Please enter the weight "
               "of "
               "the hull.";
    return {};
}

namespace {

// The weight the hull displaces wholly under water at its trim and heel;
// the position is put back afterwards.
float WhollyImmersedDispl(Hull &h) {
    const float sink = h.Sink;
    // Heights are above the waterplane: from sink 0 (a failed search may
    // have left the hull far off), sinking by ZMax and a margin puts every
    // point of the hull under water.
    h.Sink = 0.0f;
    Transform(h);
    h.Sink = h.ZMax + std::max(h.ZMax - h.ZMin, 1.0f);
    Transform(h);
    Module1::ComputeHydrostatics(h);
    const float full = h.Integrals[0] * h.SpecWt;
    h.Sink = sink;
    Transform(h);
    return full;
}

// Back to the last good position after a failure, with the message.
void Fail(Hull &h, FlotanHost &host, const std::string &message = texts::Equilibrium) {
    host.ShowMessage(message, MessageKind::Exclamation);
    h.Sink = h.LastGoodSink;
    h.Trim = h.LastGoodTrim;
    h.Heel = h.LastGoodHeel;
    for (int i = 0; i < 3; ++i)
        h.CG[i][0] = h.LastGoodCG[i];
    TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    ComputeHydrostatics(h);
    host.SetBusyCursor(false);
}

} // namespace

bool Capsized(float heel) {
    const double a = std::remainder(static_cast<double>(heel), 360.0); // -180..180
    return std::fabs(a) > 90.0;
}

std::string CapsizedText(const Hull &h) {
    char heel[32];
    std::snprintf(heel, sizeof heel, "%.1f", static_cast<double>(h.Heel));
    return std::string("The hull has capsized: with the heel free, the only balance Flotan finds is at a heel "
                       "of ") +
           heel +
           " degrees, upside down. The values shown are for that position. The centre of gravity may be "
           "too high or too far off the centre line for the hull to float upright.";
}

bool SolveEquilibrium(Hull &h, FlotanHost &host) {
    h.Tolerance = 1e-7;
    host.SetBusyCursor(true);
    // Weights no hull can float at are refused before any step.
    if (const std::string problem = FloatingInputProblem(h); !problem.empty())
        return Fail(h, host, problem), false;
    // The weight to float; each integration overwrites Displ with the
    // displacement it finds, so every step of the heel search starts again
    // from this target.
    const float target = h.Displ;
    auto step = [&] {
        h.Displ = target;
        return EquilibriumStep(h);
    };
    if (step() != 0) {
        // A weight more than the hull displaces wholly under water sinks it:
        // say so, with both weights, rather than ask for smaller steps.
        const float full = WhollyImmersedDispl(h);
        if (target > full * (1.0f + 1e-5f)) {
            const std::string W = " " + h.WeightUnit;
            return Fail(h, host,
                        "The displacement " + SettingsNumberText(target) + W +
                            " is more than the hull displaces wholly under water (" +
                            SettingsNumberText(full) + W +
                            "): it cannot float. Please enter a smaller displacement."),
                   false;
        }
        return Fail(h, host), false;
    }

    if (h.HeelFree) {
        const float h0 = h.Heel;
        const float f0 = TransverseArm(h);
        // An arm within the rounding of the section sums (a millionth of
        // the beam) balances the hull at its present heel: a search would
        // only end a bisection step beside it (5 / 2^14 = 0.000305 deg).
        const float noise = 1e-6f * std::max(1.0f, h.YMax - h.YMin);
        if (!(std::fabs(f0) <= noise)) {
            // The search goes the way the arm turns the hull: a positive
            // arm rights a positive heel, so the heel falls, and a negative
            // one makes it rise. The first change of sign met that way is a
            // balance the hull comes to rest in (the arm grows with the heel
            // there). Choosing the way in which the arm shrinks instead
            // would, for a hull unstable where it starts (a negative GM),
            // walk against the heeling moment to the balance it falls away
            // from: a tender barge with a weight a millimetre off the centre
            // line would be said to heel 0.18 degrees one way when it lolls
            // 26 degrees the other.
            const int dir = Sgn(f0);

            float searchHeel = h0;
            float f = f0;
            float prevHeel = h0;
            float prevF = f0;
            int steps = 0;
            bool bracketed = false;
            for (;;) {
                prevHeel = searchHeel;
                prevF = f;
                searchHeel = searchHeel - 5.0f * dir;
                h.Heel = searchHeel;
                Transform(h);
                if (step() != 0) return Fail(h, host), false;
                f = TransverseArm(h);
                ++steps;
                if (Sgn(f) != Sgn(prevF)) {
                    bracketed = true;
                    break;
                }
                if (steps > 36) break;
            }
            // Without a change of sign no heel between the last two balances
            // the hull: report it rather than return an unbalanced heel.
            if (!bracketed) return Fail(h, host), false;

            float lo = prevF < f ? prevHeel : searchHeel;
            float hi = prevF < f ? searchHeel : prevHeel;
            for (;;) {
                const float remembered = h.Heel;
                h.Heel = lo + (hi - lo) / 2.0f;
                Transform(h);
                if (step() != 0) return Fail(h, host), false;
                const float fm = TransverseArm(h);
                if (fm > 0.0f) hi = h.Heel;
                if (fm < 0.0f) lo = h.Heel;
                if (std::fabs(h.Heel - remembered) < 0.0005f) break;
            }
        }
        Transform(h);
        h.EquilibriumHeel = h.Heel;
        // A hull that balances only upside down is said to have capsized,
        // once, when it goes over: the position is an equilibrium, but not
        // the one a user who moved a weight expects.
        if (Capsized(h.Heel) && !Capsized(h.LastGoodHeel)) host.ShowMessage(CapsizedText(h), MessageKind::Exclamation);
    }
    h.LastGoodSink = h.Sink;
    h.LastGoodTrim = h.Trim;
    h.LastGoodHeel = h.Heel;
    for (int i = 0; i < 3; ++i)
        h.LastGoodCG[i] = h.CG[i][0];
    host.SetBusyCursor(false);
    return true;
}

} // namespace Module1

} // namespace flotan
