// The intersection-snake set-up shared by the marched and the contoured
// evaluators.
#ifndef KXKERNEL_DERIVED_INT_SNAKE_H
#define KXKERNEL_DERIVED_INT_SNAKE_H

#include <cstdio>

#include "core/trace_files.h"
#include "kxkernel/intersection_snakes.h"

namespace kxi::dv {

// The intersection trace (diagnostic number 2): "%intsnake.txt" in the
// diagnostic folder, replaced by each evaluation and closed on every path.
// Formats are always literals of this code; names go in through "%s".
class IntTrace {
public:
    // Opens the file when `open` and the diagnostic list holds 2; the
    // object's title line and name follow the version line.
    IntTrace(bool open, kx_OBJ o);
    IntTrace(const IntTrace &) = delete;
    IntTrace &operator=(const IntTrace &) = delete;
    bool on() const { return f != nullptr; }
    void put(const char *format, ...) const __attribute__((format(printf, 2, 3)));

private:
    kxi::WholeTrace file;
    FILE *f = nullptr;
};

// The intersection-snake set-up shared by both evaluators.
struct IntCut {
    kx_OBJ host = nullptr, cutter = nullptr;
    ImplicitSurface imp{};
    kx_OBJ B = nullptr; // the cutting surface when the cut is surface to surface
    double level = 0;   // the cut level d
    double tolD = 1e-6; // distance tolerance, 1e-6 of the host's size
    const IntTrace *trace = nullptr;
};

// IntSnake2's table: contours the cut over the whole host, keeps the piece
// with the end (or, when closed, the node) nearest the magnet at uvm and
// resamples it by (u, v) chord length into row 0 of out. 0 or an error
// code.
int contourCut(kx_OBJ o, const IntCut &c, const double uvm[2], const s_Array *params, s_Array *out);

} // namespace kxi::dv

#endif
