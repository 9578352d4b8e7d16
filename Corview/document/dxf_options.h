// The DXF options a document keeps for its DXF exports (set by the
// DXFversion command): the version kind (0 R12, 3 R2000) and the splines
// switch; both 0 for a new document.
#pragma once

class CVzfDoc;

struct DxfOptions {
    int kind = 0;
    int splines = 0;
};

DxfOptions &DxfOptionsOf(CVzfDoc *doc);
