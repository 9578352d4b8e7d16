// Projection of the three hull views: the box that holds the hull at its
// upright and its trial heeled and trimmed positions, and each view's
// orthographic box for the shape of its picture.
#pragma once

namespace flotan {

struct Hull;

enum class ViewCode : int { Profile = 1, Plan = 2, Body = 3 };

// The hull box in view coordinates: x longitudinal, y transverse (the
// hull's y), z vertical (the hull's z), with transverse and vertical
// ranges of equal size.
struct HullBox {
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    bool Valid = false;
};

struct OrthoBox {
    double Left = -1, Right = 1, Bottom = -1, Top = 1, Near = -1, Far = 1;
};

// Moves the hull to three trial positions to find its box, then back to
// its current Sink, Trim and Heel.
HullBox ComputeHullBox(Hull &hull);

// The orthographic box of a view whose picture has the ratio
// R = height / width. Degenerate boxes and pictures are given a usable
// extent instead of dividing by zero.
OrthoBox ViewOrthoBox(const HullBox &box, ViewCode view, float R);

} // namespace flotan
