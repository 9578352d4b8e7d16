// The hull box of the views and their orthographic boxes. The box is not
// rebuilt when the position changes, only when a hull is opened or its
// units change; each view derives its own box from it and the shape of its
// picture whenever it is drawn.
#include "view_projection.h"

#include <algorithm>
#include <cmath>

#include "flotan/hull.h"
#include "flotan/position.h"

namespace flotan {

namespace {

void Widen(HullBox &b, const Hull &h) {
    b.x0 = std::min(b.x0, h.XMin);
    b.x1 = std::max(b.x1, h.XMax);
    b.y0 = std::min(b.y0, h.YMin);
    b.y1 = std::max(b.y1, h.YMax);
    b.z0 = std::min(b.z0, h.ZMin);
    b.z1 = std::max(b.z1, h.ZMax);
}

} // namespace

HullBox ComputeHullBox(Hull &h) {
    HullBox b;
    float zero = 0.0f, trim = 0.0f, heel = 0.0f;
    Module1::TransformOffsets(h, zero, trim, heel);
    const float rx = h.XMax - h.XMin, ry = h.YMax - h.YMin, rz = h.ZMax - h.ZMin;
    b.x0 = h.XMin - 0.05f * rx;
    b.x1 = h.XMax + 0.05f * rx;
    b.y0 = h.YMin - 0.05f * ry;
    b.y1 = h.YMax + 0.05f * ry;
    b.z0 = h.ZMin - 0.05f * rz;
    b.z1 = h.ZMax + 0.05f * rz;

    zero = 0.0f, trim = 10.0f, heel = 45.0f;
    Module1::TransformOffsets(h, zero, trim, heel);
    Widen(b, h);

    zero = 0.0f, trim = -10.0f, heel = 45.0f;
    Module1::TransformOffsets(h, zero, trim, heel);
    if (std::fabs(h.YMin) > std::fabs(h.YMax))
        h.YMax = -h.YMin;
    else
        h.YMin = -h.YMax;
    Widen(b, h);

    float dy = b.y1 - b.y0, dz = b.z1 - b.z0;
    if (dy > dz) {
        b.z0 -= (dy - dz) / 2;
        b.z1 += (dy - dz) / 2;
    } else {
        b.y0 -= (dz - dy) / 2;
        b.y1 += (dz - dy) / 2;
    }
    // A hull without extent (every point in one place) still gets a box
    // of one length unit around it, so the views can be set up.
    auto ensure = [](float &lo, float &hi) {
        if (!(hi - lo > 1e-6f)) {
            const float c = (lo + hi) / 2;
            lo = c - 0.5f;
            hi = c + 0.5f;
        }
    };
    ensure(b.x0, b.x1);
    ensure(b.y0, b.y1);
    ensure(b.z0, b.z1);
    b.Valid = true;

    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    return b;
}

OrthoBox ViewOrthoBox(const HullBox &b, ViewCode view, float R) {
    OrthoBox o;
    if (!b.Valid) return o;
    if (!(R > 1e-6f) || !std::isfinite(R)) R = 1.0f; // a picture of no width or height
    const double dx = b.x1 - b.x0, dy = b.y1 - b.y0, dz = b.z1 - b.z0;
    const double xc = (b.x0 + b.x1) / 2.0, yc = (b.y0 + b.y1) / 2.0, zc = (b.z0 + b.z1) / 2.0;
    switch (view) {
    case ViewCode::Profile:
        if (static_cast<float>(dz / dx) > R) {
            o.Left = xc + dz / (2 * R);
            o.Right = xc - dz / (2 * R);
            o.Bottom = b.z0;
            o.Top = b.z1;
        } else {
            o.Left = b.x1;
            o.Right = b.x0;
            o.Bottom = zc - R * dx / 2;
            o.Top = zc + R * dx / 2;
        }
        o.Near = 1.1 * b.y0;
        o.Far = 1.1 * b.y1;
        break;
    case ViewCode::Plan: {
        if (static_cast<float>(dy / dx) > R) {
            o.Left = xc + dy / (2 * R);
            o.Right = xc - dy / (2 * R);
            o.Bottom = -b.y1;
            o.Top = -b.y0;
        } else {
            o.Left = b.x1;
            o.Right = b.x0;
            o.Bottom = -yc - R * dx / 2;
            o.Top = -yc + R * dx / 2;
        }
        const double Mz = std::max(std::fabs(b.z0), std::fabs(b.z1));
        o.Near = -1.1 * Mz;
        o.Far = 1.1 * Mz;
        break;
    }
    case ViewCode::Body: {
        if (static_cast<float>(dz / dy) > R) {
            o.Left = yc + dz / (2 * R);
            o.Right = yc - dz / (2 * R);
            o.Bottom = b.z0;
            o.Top = b.z1;
        } else {
            o.Left = b.y1;
            o.Right = b.y0;
            o.Bottom = zc - R * dy / 2;
            o.Top = zc + R * dy / 2;
        }
        const double Mx = std::max(std::fabs(b.x0), std::fabs(b.x1));
        o.Near = -1.1 * Mx;
        o.Far = 1.1 * Mx;
        break;
    }
    }
    // Near and far planes that coincide would make an empty depth range.
    if (!(std::fabs(o.Far - o.Near) > 1e-9)) {
        o.Near -= 1.0;
        o.Far += 1.0;
    }
    return o;
}

} // namespace flotan
