// One degenerate input as callers meet it: exactly, a few ulps off, turned
// and moved into an oblique frame, in metres and in millimetres. A verdict
// on a degeneracy must not change from one placement to another.
#ifndef KXKERNEL_TESTS_DEGENERATE_FRAMES_H
#define KXKERNEL_TESTS_DEGENERATE_FRAMES_H

#include <cmath>
#include <limits>
#include <vector>

namespace kxtest {

struct Placement {
    const char *name;
    double scale; // model units per metre: 1 or 1000
    bool oblique; // turned about three axes and moved off the origin
    int ulps;     // each coordinate moved by this many ulps
};

inline const std::vector<Placement> &placements() {
    static const std::vector<Placement> all = {
        {"exact m", 1, false, 0},    {"ulps m", 1, false, 3},     {"oblique m", 1, true, 0},
        {"oblique ulps m", 1, true, 3}, {"exact mm", 1000, false, 0}, {"ulps mm", 1000, false, 3},
        {"oblique mm", 1000, true, 0}, {"oblique ulps mm", 1000, true, 3},
    };
    return all;
}

// The oblique frame's rotation (about x by 0.3, y by -0.7, z by 1.1).
inline void obliqueTurn(const double v[3], double out[3]) {
    const double a = 0.3, b = -0.7, c = 1.1;
    double x = v[0], y = v[1] * std::cos(a) - v[2] * std::sin(a), z = v[1] * std::sin(a) + v[2] * std::cos(a);
    const double x2 = x * std::cos(b) + z * std::sin(b), z2 = -x * std::sin(b) + z * std::cos(b);
    out[0] = x2 * std::cos(c) - y * std::sin(c);
    out[1] = x2 * std::sin(c) + y * std::cos(c);
    out[2] = z2;
}

// A direction in the placement (turned, not scaled nor moved).
inline void placeDirection(const Placement &p, const double v[3], double out[3]) {
    if (p.oblique) obliqueTurn(v, out);
    else
        for (int k = 0; k < 3; ++k) out[k] = v[k];
}

// A point in the placement: turned, moved by (42.3, -17.6, 8.15) m, scaled,
// then each coordinate moved by the placement's ulps, up and down by turns
// (ulps of the coordinate, or of one metre for a coordinate nearer 0).
inline void placePoint(const Placement &p, const double v[3], double out[3]) {
    static const double shift[3] = {42.3, -17.6, 8.15};
    double w[3];
    placeDirection(p, v, w);
    for (int k = 0; k < 3; ++k) {
        out[k] = ((p.oblique ? shift[k] : 0.0) + w[k]) * p.scale;
        const double big = std::fmax(std::fabs(out[k]), p.scale);
        const double ulp = std::nextafter(big, 2 * big) - big;
        out[k] += (k % 2 ? 1 : -1) * p.ulps * ulp;
    }
}

// The two ends of a segment that starts at (60, 5, 3) m in a model of f
// units a metre, oblique: the far end is the start itself, the start moved
// by a few ulps in every coordinate, or a micrometre along (1, 1, 1). The
// first three have no length in any unit (at 60 m in millimetres four ulps
// are 3e-11 long, which an absolute 1e-12 takes for a length); the last is a
// length in every unit.
struct EndTwin {
    const char *what;
    int ulps;
    double micro;
};

inline const std::vector<EndTwin> &endTwins() {
    static const std::vector<EndTwin> all = {
        {"coincident", 0, 0}, {"one ulp", 1, 0}, {"four ulps", 4, 0}, {"a micrometre", 0, 1}};
    return all;
}

inline void endTwinPoints(const EndTwin &c, double f, double a[3], double b[3]) {
    const double start[3] = {60 * f, 5 * f, 3 * f};
    for (int j = 0; j < 3; ++j) {
        a[j] = start[j];
        b[j] = a[j] + c.micro * 1e-6 * f / std::sqrt(3.0);
        for (int u = 0; u < c.ulps; ++u)
            b[j] = std::nextafter(b[j], 1e300);
    }
}

} // namespace kxtest

#endif
