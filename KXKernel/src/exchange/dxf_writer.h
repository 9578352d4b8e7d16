// The DXF writer's internal primitives and its state (kernel internal; the
// exported primitives are in kxkernel/dxf.h).
#ifndef KXKERNEL_EXCHANGE_DXF_WRITER_H
#define KXKERNEL_EXCHANGE_DXF_WRITER_H

#include <cstdio>
#include <string>
#include <vector>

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
    // Symmetry images of an object export (the model's six symmetry integers).
    bool symmetryOn = false;
    int symmetry[6] = {0, 0, 0, 0, 0, 0};
    // Layer names the entities of an object export were put on, in the
    // order of their first use.
    std::vector<std::string> layers;
};

// Notes a layer name an entity of the export is put on (empty: none).
void dxfNoteLayer(const char *layer);

// The record the writer works on: the host's own, which the exported
// primitives set and read between calls, or the record of the file export
// in progress.
DxfWriterState &dxfState();

// One export call on a record of its own: an export neither reads what an
// earlier output left behind nor leaves anything for the next one. A whole
// file starts from the host's switches (version, entity comments, decimal
// places) and otherwise from the state at load; entities written inside
// the host's own frame start from a copy of the host's record. The host's
// record is current again when the scope ends.
class DxfCall {
public:
    enum Start { WholeFile, InHostFrame };
    explicit DxfCall(Start start = WholeFile);
    ~DxfCall();
    DxfCall(const DxfCall &) = delete;
    DxfCall &operator=(const DxfCall &) = delete;

private:
    DxfWriterState state_;
    DxfWriterState *outer_;
};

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
