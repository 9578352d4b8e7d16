// Reading IGES and STEP files with OpenCASCADE (the outside reader the
// export verbs are checked against). Built only where OpenCASCADE is
// installed; the tests skip otherwise.
#pragma once

#include <string>

struct OcctCounts {
    bool read = false;      // the reader accepted the file
    bool clean = false;     // no fail in the model check
    int faces = 0;          // faces of the transferred shapes
    int edges = 0;          // edges of the transferred shapes
    // The bounding box of the transferred shapes in the reader's own unit
    // (millimetres, whatever unit the file declares): x, y, z min, then max.
    double box[6] = {0, 0, 0, 0, 0, 0};
};

OcctCounts OcctReadIges(const std::string &path);
OcctCounts OcctReadStep(const std::string &path);
