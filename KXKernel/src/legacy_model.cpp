// Older model text (format versions below 1.0).
#include "model_reader_internal.h"

extern "C" {

int kx_ReadRep(kx_MODEL *model, const char *, int *lineCount, void *) {
    if (model) *model = nullptr;
    if (lineCount) *lineCount = 0;
    return 8;
}

int kx_IsFileKXK(const char *, int, double *) { return 0; }

} // extern "C"
