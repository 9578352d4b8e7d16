// The screen-space forms of a wireframe view's objects, kept for picking:
// the points, segments and polygons each object put on the screen (window
// coordinates, y up), with the box of each object and a grid of the boxes,
// so that a click or a window selection is answered by geometry alone
// instead of drawing the model again in GL selection mode.
#pragma once

#include <cstdint>
#include <vector>

class ScreenForms {
public:
    // A closed rectangle of window coordinates.
    struct Rect {
        double x0, y0, x1, y1;
    };

    void Clear();
    // Starts the next object's form (objects are numbered from 0 in the
    // order they are begun); the primitives that follow belong to it.
    int BeginObject();
    void AddPoint(double x, double y);
    void AddSegment(double x0, double y0, double x1, double y1);
    void AddPolygon(const double *xy, int n);
    int Count() const { return int(m_firstPrim.size()); }
    // Whether the object's form meets the rectangle (a point on its border
    // counts; an object that drew nothing never does).
    bool Hits(int object, const Rect &r) const;
    // The box of the object's form; false when it drew nothing.
    bool Box(int object, Rect &r) const;
    // The objects whose forms meet the rectangle, in ascending order.
    void Query(const Rect &r, std::vector<int> &objects) const;

private:
    enum Kind : uint8_t { kPoint, kSegment, kPolygon };
    struct Prim {
        uint32_t start; // into m_xy, in coordinate pairs
        uint32_t n;     // vertices
        Kind kind;
    };
    std::vector<double> m_xy;
    std::vector<Prim> m_prims;
    std::vector<uint32_t> m_firstPrim; // per object; its end is the next one's start
    std::vector<double> m_box;         // per object: x0, y0, x1, y1 (x0 > x1 when empty)
    // A uniform grid over the boxes, built on the first query after a change.
    mutable std::vector<uint32_t> m_cellStart, m_cellObjects;
    mutable std::vector<uint32_t> m_seen;
    mutable uint32_t m_stamp = 0;
    mutable double m_gx0 = 0, m_gy0 = 0, m_cell = 1;
    mutable int m_nx = 0, m_ny = 0;
    mutable bool m_gridValid = false;
    void Grow(double x, double y);
    void BuildGrid() const;
    uint32_t PrimEnd(int object) const;
};

// Whether the segment from (x0, y0) to (x1, y1) meets the closed rectangle.
bool SegmentMeetsRect(double x0, double y0, double x1, double y1, const ScreenForms::Rect &r);
// Whether the polygon of n vertices (x, y pairs) meets the closed rectangle.
bool PolygonMeetsRect(const double *xy, int n, const ScreenForms::Rect &r);
