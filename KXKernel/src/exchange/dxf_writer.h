// The DXF writer's internal primitives and its process-wide state (kernel
// internal; the exported primitives are in kxkernel/dxf.h).
#ifndef KXKERNEL_EXCHANGE_DXF_WRITER_H
#define KXKERNEL_EXCHANGE_DXF_WRITER_H

#include <cstdio>

namespace kxi {

struct DxfWriterState {
    int version = 3;
    int entityComments = 1;
    int threeD = 1;
    char layer[512] = {0};
    int colour = 0;
    int colourGroup = 0;
    int colourMapping = 0;
    int textHandle = 0;
    int places = 0;
};

DxfWriterState &dxfState();

// DXF colour of model colour 0..15.
extern const int kDxfColourTable[16];

int dxfCodeReal(FILE *f, int code, double value);
int dxfCodeHandle(FILE *f, int code, int handle);
int dxfCodeSingle(FILE *f, int code, float value);
int dxfPolylineHead(FILE *f, int flags);
int dxfLine(FILE *f, float x1, float y1, float z1, float x2, float y2, float z2);
int dxfArc(FILE *f, float x, float y, float z, float r, float a0, float a1);
int dxfColourGroup(FILE *f);
// kind 0 3-D polyline vertex, 1 polygon mesh vertex, 2 polyface vertex,
// 3 face record.
int dxfVertexRecord(FILE *f, int colour, const char *layer, const double *p, const int *face, int kind,
                    int *handle);
int dxfStandardBlocks(FILE *f);
int dxfStandardObjects(FILE *f);
int dxfSetColourMapping(int on);

// Locale-free number texts of the writer.
int formatFixed(char *buf, int size, double value, int decimals);
int formatSingle(char *buf, int size, float value);

} // namespace kxi

#endif
