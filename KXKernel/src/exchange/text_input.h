// Shared pieces of the text importers: a bounded line reader that treats
// LF, CRLF and CR alike and keeps a last line without a line end, word
// splitting, locale-free number prefixes (what atof and atoi read), a
// spatial hash for merging points within a tolerance, and the light
// triangle-mesh object every mesh importer makes.
#ifndef KXKERNEL_EXCHANGE_TEXT_INPUT_H
#define KXKERNEL_EXCHANGE_TEXT_INPUT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/mixed_hash.h"
#include "kxkernel/kxkernel_core.h"

namespace kxx {

// Lines of a file opened for reading. Characters past maxLen on a line are
// dropped (the line is still one line). A NUL byte counts as a blank.
class LineReader {
public:
    LineReader(FILE *f, size_t maxLen) : f_(f), max_(maxLen) {}
    bool next(std::string &line);
    void rewind();
    uint64_t lineNumber() const { return lines_; }

private:
    FILE *f_;
    size_t max_;
    uint64_t lines_ = 0;
};

// Words of a line separated by blanks (tabs, CR and other control blanks count as blanks).
std::vector<std::string_view> splitWords(std::string_view line);

// The real number at the start of text as atof reads it (leading blanks
// skipped, C locale); ok is false when no number starts there (the value
// is then 0). A value that overflows is refused the same way.
double leadingReal(std::string_view text, bool *ok = nullptr, size_t *used = nullptr);
// True when text starts with a number too large for a double ("1e999"),
// which leadingReal refuses like a word that is no number.
bool realOverflows(std::string_view text);
// The integer at the start of text as atoi reads it, clamped to int.
int leadingInt(std::string_view text, bool *ok = nullptr);
// Reals read one after another from the start of text as "%f %f ..." does:
// stops at the first word that is not a number or at max values.
int scanReals(std::string_view text, double *out, int max);

// "%.*f" (and friends) in the C locale whatever the process locale.
std::string fixedText(double v, int places);

// Points merged within a tolerance: find() gives the smallest id whose
// point meets the query by the caller's test, among the stored points whose
// every coordinate lies within reach of the query's. The grid's cells are
// many times the reach, so a query looks into one cell unless it lies near
// a cell's side. A reach of 0 merges equal points only.
class PointHash {
public:
    explicit PointHash(double reach) : reach_(reach > 0 && reach < 1e300 ? reach : 0), cell_(reach_ * 32) {}
    void insert(int id, const double *p);
    // Calls accept(id) for each candidate and returns the smallest accepted id, or 0.
    template <class F> int find(const double *p, F accept) const {
        int best = 0;
        long long lo[3], hi[3];
        if (!range(p, lo, hi)) return 0;
        for (long long a = lo[0]; a <= hi[0]; ++a)
            for (long long b = lo[1]; b <= hi[1]; ++b)
                for (long long d = lo[2]; d <= hi[2]; ++d) {
                    auto it = map_.find(Key{a, b, d});
                    if (it == map_.end()) continue;
                    for (int id : it->second)
                        if ((best == 0 || id < best) && accept(id)) best = id;
                }
        return best;
    }

private:
    struct Key {
        long long x, y, z;
        bool operator==(const Key &o) const { return x == o.x && y == o.y && z == o.z; }
    };
    // Cells are the file's choice: mixed and seeded.
    struct KeyHash {
        size_t operator()(const Key &k) const {
            return kxb::MixedHash()(std::array<long long, 3>{k.x, k.y, k.z});
        }
    };
    bool cellOf(double v, long long *c) const;
    bool range(const double *p, long long *lo, long long *hi) const;
    double reach_, cell_;
    std::unordered_map<Key, std::vector<int>, KeyHash> map_;
};

// A light triangle mesh: nodes x, y, z one after another, triangles three
// 1-based node numbers one after another. The name is the first free name
// of base and a letter code. Null when the kernel refuses the object.
kx_OBJ makeLtTriMesh(kx_MODEL model, const char *base, int colour, int visibility, int layer, kx_OBJ frame,
                     int type, int degree, const std::vector<double> &nodes,
                     const std::vector<int32_t> &tris);
// The same under a name the caller found free.
kx_OBJ makeNamedLtTriMesh(kx_MODEL model, const char *name, int colour, int visibility, int layer,
                          kx_OBJ frame, int type, int degree, const std::vector<double> &nodes,
                          const std::vector<int32_t> &tris);

// Merges the vertices of a triangle soup (nine reals a triangle) into
// nodes within 0.001 times the shortest edge; fills nodes and the
// triangles' node numbers.
void mergeSoup(const std::vector<double> &soup, std::vector<double> &nodes, std::vector<int32_t> &tris);

} // namespace kxx

#endif
