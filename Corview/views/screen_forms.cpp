/*
 * Records the points, segments and polygons that objects cover on the screen and finds the objects
 * that meet a rectangle. BeginObject opens an object, the Add calls append to the latest one, and
 * Query picks candidates from a grid of cells before Hits tests their shapes. Finish an object's
 * shapes before querying, since BeginObject and Clear mark the grid as out of date, not the Add
 * calls. Query changes the grid and its marks although const, so two threads must not query one
 * instance at once.
 */
#include "views/screen_forms.h"

#include <algorithm>
#include <cmath>

namespace {
bool Inside(double x, double y, const ScreenForms::Rect &r) {
    return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
}
} // namespace

bool SegmentMeetsRect(double x0, double y0, double x1, double y1, const ScreenForms::Rect &r) {
    if (Inside(x0, y0, r) || Inside(x1, y1, r)) return true;
    // The part of the segment's parameter range [0, 1] inside each slab.
    double t0 = 0, t1 = 1;
    const double d[2] = {x1 - x0, y1 - y0}, p[2] = {x0, y0}, lo[2] = {r.x0, r.y0}, hi[2] = {r.x1, r.y1};
    for (int k = 0; k < 2; ++k) {
        // Parallel to the slab: the segment lies between its sides or misses for good, and a
        // division by 0 is avoided.
        if (d[k] == 0) {
            if (p[k] < lo[k] || p[k] > hi[k]) return false;
            continue;
        }
        double a = (lo[k] - p[k]) / d[k], b = (hi[k] - p[k]) / d[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

bool PolygonMeetsRect(const double *xy, int n, const ScreenForms::Rect &r) {
    if (n <= 0) return false;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        if (SegmentMeetsRect(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1], r)) return true;
    }
    // No edge meets it: the rectangle is wholly inside the polygon or wholly
    // outside; its centre tells which (crossing count).
    const double cx = 0.5 * (r.x0 + r.x1), cy = 0.5 * (r.y0 + r.y1);
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        // An edge counts when its ends lie on different sides of the centre's height, which also
        // rules out yj == yi in the division.
        if ((yi > cy) != (yj > cy) && cx < (xj - xi) * (cy - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

void ScreenForms::Clear() {
    m_xy.clear();
    m_prims.clear();
    m_firstPrim.clear();
    m_box.clear();
    m_gridValid = false;
}

int ScreenForms::BeginObject() {
    m_firstPrim.push_back(uint32_t(m_prims.size()));
    // Low above high marks an empty box; Grow replaces it at the first point, and Box, Hits and
    // BuildGrid pass such objects over.
    m_box.insert(m_box.end(), {1.0, 1.0, -1.0, -1.0});
    m_gridValid = false;
    return Count() - 1;
}

void ScreenForms::Grow(double x, double y) {
    double *b = m_box.data() + m_box.size() - 4;
    if (b[0] > b[2]) {
        b[0] = b[2] = x;
        b[1] = b[3] = y;
        return;
    }
    b[0] = std::min(b[0], x);
    b[1] = std::min(b[1], y);
    b[2] = std::max(b[2], x);
    b[3] = std::max(b[3], y);
}

void ScreenForms::AddPoint(double x, double y) {
    if (m_firstPrim.empty()) return;
    m_prims.push_back({uint32_t(m_xy.size() / 2), 1, kPoint});
    m_xy.insert(m_xy.end(), {x, y});
    Grow(x, y);
}

void ScreenForms::AddSegment(double x0, double y0, double x1, double y1) {
    if (m_firstPrim.empty()) return;
    m_prims.push_back({uint32_t(m_xy.size() / 2), 2, kSegment});
    m_xy.insert(m_xy.end(), {x0, y0, x1, y1});
    Grow(x0, y0);
    Grow(x1, y1);
}

void ScreenForms::AddPolygon(const double *xy, int n) {
    if (m_firstPrim.empty() || n <= 0) return;
    m_prims.push_back({uint32_t(m_xy.size() / 2), uint32_t(n), kPolygon});
    m_xy.insert(m_xy.end(), xy, xy + 2 * n);
    for (int i = 0; i < n; ++i)
        Grow(xy[2 * i], xy[2 * i + 1]);
}

// With first shapes {0, 3, 3} and five shapes in all, the objects end at 3, 3 and 5, so the middle
// one is empty.
uint32_t ScreenForms::PrimEnd(int object) const {
    return size_t(object) + 1 < m_firstPrim.size() ? m_firstPrim[size_t(object) + 1] : uint32_t(m_prims.size());
}

bool ScreenForms::Box(int object, Rect &r) const {
    if (object < 0 || object >= Count()) return false;
    const double *b = &m_box[size_t(object) * 4];
    if (b[0] > b[2]) return false;
    r = {b[0], b[1], b[2], b[3]};
    return true;
}

bool ScreenForms::Hits(int object, const Rect &r) const {
    if (object < 0 || object >= Count()) return false;
    const double *b = m_box.data() + 4 * size_t(object);
    if (b[0] > b[2] || b[2] < r.x0 || b[0] > r.x1 || b[3] < r.y0 || b[1] > r.y1) return false;
    // A box wholly inside needs no look at the shapes, as their points are inside too.
    if (b[0] >= r.x0 && b[2] <= r.x1 && b[1] >= r.y0 && b[3] <= r.y1) return true;
    for (uint32_t i = m_firstPrim[size_t(object)], end = PrimEnd(object); i < end; ++i) {
        const Prim &p = m_prims[i];
        const double *v = m_xy.data() + 2 * size_t(p.start);
        switch (p.kind) {
        case kPoint:
            if (Inside(v[0], v[1], r)) return true;
            break;
        case kSegment:
            if (SegmentMeetsRect(v[0], v[1], v[2], v[3], r)) return true;
            break;
        case kPolygon:
            if (PolygonMeetsRect(v, int(p.n), r)) return true;
            break;
        }
    }
    return false;
}

// Lists the objects of each cell back to back in m_cellObjects, in two passes: count, then fill.
// An object stands in every cell its box touches.
void ScreenForms::BuildGrid() const {
    m_gridValid = true;
    m_cellStart.clear();
    m_cellObjects.clear();
    m_seen.assign(size_t(Count()), 0);
    m_stamp = 0;
    double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    for (int i = 0; i < Count(); ++i) {
        const double *b = m_box.data() + 4 * size_t(i);
        if (b[0] > b[2]) continue;
        if (x0 > x1) {
            x0 = b[0], y0 = b[1], x1 = b[2], y1 = b[3];
            continue;
        }
        x0 = std::min(x0, b[0]), y0 = std::min(y0, b[1]);
        x1 = std::max(x1, b[2]), y1 = std::max(y1, b[3]);
    }
    m_nx = m_ny = 0;
    if (x0 > x1) return;
    // About one cell per object, at most 256 on a side.
    const double w = std::max(x1 - x0, 1.0), h = std::max(y1 - y0, 1.0);
    // 100 objects over 1000 x 400 give a cell of about 63.2, so 16 by 7 cells.
    m_cell = std::max(std::sqrt(w * h / std::max(1, Count())), std::max(w, h) / 256);
    m_gx0 = x0;
    m_gy0 = y0;
    m_nx = std::max(1, std::min(256, int(w / m_cell) + 1));
    m_ny = std::max(1, std::min(256, int(h / m_cell) + 1));
    auto cells = [&](const double *b, int &cx0, int &cy0, int &cx1, int &cy1) {
        cx0 = std::clamp(int((b[0] - m_gx0) / m_cell), 0, m_nx - 1);
        cx1 = std::clamp(int((b[2] - m_gx0) / m_cell), 0, m_nx - 1);
        cy0 = std::clamp(int((b[1] - m_gy0) / m_cell), 0, m_ny - 1);
        cy1 = std::clamp(int((b[3] - m_gy0) / m_cell), 0, m_ny - 1);
    };
    // Counts go one place up so that the running sum turns them into starts: cells holding 2, 0
    // and 3 give 0, 2, 2, 5.
    std::vector<uint32_t> count(size_t(m_nx) * size_t(m_ny) + 1, 0);
    for (int i = 0; i < Count(); ++i) {
        const double *b = m_box.data() + 4 * size_t(i);
        if (b[0] > b[2]) continue;
        int cx0, cy0, cx1, cy1;
        cells(b, cx0, cy0, cx1, cy1);
        for (int y = cy0; y <= cy1; ++y)
            for (int x = cx0; x <= cx1; ++x)
                ++count[size_t(y) * size_t(m_nx) + size_t(x) + 1];
    }
    for (size_t c = 1; c < count.size(); ++c)
        count[c] += count[c - 1];
    // Copied before the fill below, which moves the starts in count along as write positions.
    m_cellStart = count;
    m_cellObjects.resize(count.back());
    for (int i = 0; i < Count(); ++i) {
        const double *b = m_box.data() + 4 * size_t(i);
        if (b[0] > b[2]) continue;
        int cx0, cy0, cx1, cy1;
        cells(b, cx0, cy0, cx1, cy1);
        for (int y = cy0; y <= cy1; ++y)
            for (int x = cx0; x <= cx1; ++x)
                m_cellObjects[count[size_t(y) * size_t(m_nx) + size_t(x)]++] = uint32_t(i);
    }
}

void ScreenForms::Query(const Rect &r, std::vector<int> &objects) const {
    objects.clear();
    if (!m_gridValid) BuildGrid();
    // Written with ! so that a NaN side is turned away along with a reversed rectangle.
    if (m_nx == 0 || !(r.x0 <= r.x1 && r.y0 <= r.y1)) return;
    auto cell = [&](double v, double origin, int n) {
        // Clamped as a double, because converting a far-off value to int first could overflow.
        const double c = std::floor((v - origin) / m_cell);
        return int(std::clamp(c, 0.0, double(n - 1)));
    };
    const double gx1 = m_gx0 + m_nx * m_cell, gy1 = m_gy0 + m_ny * m_cell;
    if (r.x1 < m_gx0 || r.y1 < m_gy0 || r.x0 > gx1 || r.y0 > gy1) return;
    const int cx0 = cell(r.x0, m_gx0, m_nx), cx1 = cell(r.x1, m_gx0, m_nx);
    const int cy0 = cell(r.y0, m_gy0, m_ny), cy1 = cell(r.y1, m_gy0, m_ny);
    // An object in several cells is tested once per query. When the stamp wraps to 0 the old marks
    // are wiped, or they could pass for new ones.
    if (++m_stamp == 0) {
        std::fill(m_seen.begin(), m_seen.end(), 0);
        m_stamp = 1;
    }
    for (int y = cy0; y <= cy1; ++y)
        for (int x = cx0; x <= cx1; ++x) {
            const size_t c = size_t(y) * size_t(m_nx) + size_t(x);
            for (uint32_t k = m_cellStart[c]; k < m_cellStart[c + 1]; ++k) {
                const uint32_t i = m_cellObjects[k];
                if (m_seen[i] == m_stamp) continue;
                m_seen[i] = m_stamp;
                if (Hits(int(i), r)) objects.push_back(int(i));
            }
        }
    // Cells are visited row by row, so the object numbers can come out of order.
    std::sort(objects.begin(), objects.end());
}
