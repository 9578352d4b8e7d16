// The DXF reader's input layer (kernel internal): groups of an ASCII or
// binary DXF text held in memory, and the entity record that collects the
// groups of one entity with the defaults of its type.
#ifndef KXKERNEL_EXCHANGE_DXF_READER_H
#define KXKERNEL_EXCHANGE_DXF_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kxi {

// Longest text value kept; longer ones are cut there.
constexpr size_t kDxfTextMax = 255;
// Largest file the reader takes.
constexpr uint64_t kDxfFileMax = uint64_t(1) << 31;

struct DxfGroup {
    int code = 0;
    int ival = 0;
    double rval = 0.0;
    std::string text;
};

// The groups of one file. The bytes stay owned by the caller.
class DxfInput {
public:
    DxfInput(const char *data, size_t size);
    bool binary() const { return binary_; }
    // 1 when a group was read; 0 at the end of the input (error untouched)
    // or on a bad group (error set to 1).
    int readGroup(DxfGroup &g, int &error);
    // Whether a group could not be read: its code, or its value a number
    // that is no number or is not finite ("nan", "inf", "1e999").
    bool badValue() const { return badValue_; }

private:
    bool nextLine(const char *&s, size_t &n);
    int readAscii(DxfGroup &g, int &error);
    int readBinary(DxfGroup &g, int &error);
    const char *p_;
    const char *end_;
    bool binary_ = false;
    bool wideCodes_ = false;
    bool badValue_ = false;
};

struct DxfEntity {
    std::string type;
    std::string text[10];
    double real[60] = {};
    int integer[100] = {};
    double extrusion[3] = {};
    std::vector<double> knots, weights, x, y, z;
    // The slots of real and integer the entity set: only those go back to
    // zero for the next entity.
    uint64_t realSet = 0;
    uint64_t integerSet[2] = {0, 0};
};

// Reader state of one file that outlives an entity.
struct DxfReadState {
    int colour = 0;               // model colour of the last group 62
    double polyWidth[2] = {0, 0}; // default vertex widths of the open POLYLINE
};

// 1 when an entity was read (the next group 0 is then current); 0 at ENDSEC
// or when the current group is not a group 0 (error set).
int readDxfEntity(DxfInput &in, DxfGroup &g, DxfEntity &e, int &error, DxfReadState &st);

// Model colour 0..15 nearest to a DXF colour number.
int dxfColourToModelColour(int n);

// Reads a whole regular file into memory, at most kDxfFileMax bytes: 0, or
// 3 when it cannot be opened, is not a regular file, is too large or cannot
// be read.
int readRegularFile(const char *path, std::vector<char> &out);

} // namespace kxi

#endif
