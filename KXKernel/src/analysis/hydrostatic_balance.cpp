// The floating equilibrium of a station-wireframe hull: Newton steps on
// sink, trim and heel against the residuals of displacement and of the
// longitudinal and transverse moments, with a forward-difference Jacobian.
// A run that does not converge says so (result 1); its state is no balance.
#include <cmath>
#include <cstdio>

#include "analysis/real_array.h"
#include "kxkernel/array.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/hydrostatics.h"
#include "kxkernel/solvers.h"

namespace {

constexpr double kRadian = 0.017453292519943295;
constexpr int kRounds = 100;

int residual(double size, FILE *stations, SDAI *ends, double specificWeight, const double weight[4],
             const double state[3], double r[3]) {
    s_HydrostaticsInput in{};
    in.specificWeight = float(specificWeight);
    in.sink = float(state[0]);
    in.trim = float(state[1]);
    in.heel = float(state[2]);
    const double h = state[2] * kRadian;
    std::rewind(stations);
    s_HydrostaticsResult res;
    if (const int rc = kx_FlotanCalc(size, stations, ends, &in, nullptr, nullptr, nullptr, &res)) return rc;
    const double disp = res.slot[KX_HYD_DISPLACEMENT];
    r[0] = disp - weight[0];
    r[1] = disp * res.slot[KX_HYD_LCB] - weight[1];
    r[2] = disp * res.slot[KX_HYD_TCB] - (weight[2] * std::cos(h) - weight[3] * std::sin(h));
    return KX_ERR_NONE;
}

int sign(double v) { return (v > 0) - (v < 0); }

} // namespace

int kx_FlotanBalance(FILE *stations, SDAI *stationEnds, double specificWeight, const double weight[4],
                     const double offset[3], const int freeFlags[3], double state[3], double residualOut[3]) {
    if (!stations || !stationEnds || !weight || !offset || !freeFlags || !state) return KX_ERR_OUT_OF_RANGE;
    BBox box;
    const double size = kx_FlotanExtents(stations, stationEnds, &box);
    // The residuals are weights and weight moments: the tolerances, set for a
    // volume of 1e-5 x size^3 and its moments, scale with the specific
    // weight. Taken unscaled, a hull in kilograms (1025 per cubic metre)
    // would need its displacement to a few parts in 10^8, below what the
    // single-precision stations can give, and never balance.
    const double unitWeight = specificWeight > 0 ? specificWeight : 1.0;
    const double tol[3] = {1e-5 * unitWeight * size * size * size, 1e-5 * unitWeight * std::pow(size, 4),
                           1e-5 * unitWeight * std::pow(size, 4)};
    const double step[3] = {0.0001 * size, 0.01, 0.01};
    const double limit[3] = {0.02 * size, 2.0, 2.0};

    kxi::RealArray system;
    if (kx_Redim(system.get(), 2, 1, 3, 1, 4) != 0) return KX_ERR_OUT_OF_MEMORY;
    double s[3] = {state[0], state[1], state[2]};
    double r[3] = {0, 0, 0};
    int result = 1;
    for (int round = 1; round <= kRounds; ++round) {
        if (const int rc = residual(size, stations, stationEnds, specificWeight, weight, s, r)) {
            std::rewind(stations);
            return rc;
        }
        for (int i = 0; i < 3; ++i)
            r[i] -= offset[i];
        bool done = true;
        for (int i = 0; i < 3; ++i)
            if (freeFlags[i] && std::fabs(r[i]) > tol[i]) done = false;
        if (done) {
            result = 0;
            break;
        }
        kx_ZeroArray(system.get());
        for (int i = 1; i <= 3; ++i)
            kx::A2(system.get(), i, i) = 1;
        for (int j = 0; j < 3; ++j) {
            if (!freeFlags[j]) continue;
            double moved[3] = {s[0], s[1], s[2]}, rp[3];
            moved[j] += step[j];
            if (const int rc = residual(size, stations, stationEnds, specificWeight, weight, moved, rp)) {
                std::rewind(stations);
                return rc;
            }
            for (int i = 0; i < 3; ++i)
                if (freeFlags[i]) kx::A2(system.get(), i + 1, j + 1) = (rp[i] - offset[i] - r[i]) / step[j];
        }
        for (int i = 0; i < 3; ++i)
            kx::A2(system.get(), i + 1, 4) = freeFlags[i] ? -r[i] : 0.0;
        if (kx_GAUSS1(3, 1, system.get()) == 0) {
            for (int j = 0; j < 3; ++j) {
                const double dj = kx::A2(system.get(), j + 1, 4);
                s[j] += std::fmax(-limit[j], std::fmin(limit[j], dj));
            }
        } else {
            s[0] -= sign(r[0]) * 0.05 * size;
        }
    }
    std::rewind(stations);
    for (int i = 0; i < 3; ++i)
        state[i] = s[i];
    if (residualOut)
        for (int i = 0; i < 3; ++i)
            residualOut[i] = r[i];
    return result;
}
