// Resampling of a traced table by its monotonic first column, shared by
// the traced snakes.
#ifndef KXKERNEL_DERIVED_INT_SNAKE_H
#define KXKERNEL_DERIVED_INT_SNAKE_H

#include "kxkernel/sda.h"

extern "C" {
// Resamples a table [1..N][0..m] stored row by row (column 0 monotonic) at
// the parameter list [lo..hi] into out [lo..hi][0][1..m]: piecewise linear
// in the normalised column 0, extrapolating along the end segments; with
// e = 1 the first and last rows are then extrapolated quadratically from
// their neighbours (linearly when there is one interval). 1 when column 0
// has zero range (every row gets the first table row), else 0.
int kx_ResampleTable(int N, int m, int e, const double *table, const s_Array *params, s_Array *out);
}

#endif
