// Helpers of the DXF tests: a private scratch folder, DXF texts built from
// groups, and curve sampling.
#ifndef KXKERNEL_TESTS_DXF_SUPPORT_H
#define KXKERNEL_TESTS_DXF_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace kxtest {

// A private folder removed with its files when the object dies.
class ScratchDir {
public:
    // mkdtemp overwrites the six X's in place, so it gets a writable copy ended by a null byte. If
    // it fails, path_ stays empty.
    ScratchDir() {
        std::string t = (std::filesystem::temp_directory_path() / "kxdxfXXXXXX").string();
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    // An empty path_ means no folder was made and nothing is removed. The error_code overload
    // keeps a failed removal from throwing out of the destructor.
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    std::string write(const std::string &name, const std::string &bytes) const {
        const std::string p = file(name);
        // The temporary stream is closed at the end of this statement, so the bytes are written
        // out before the path is returned and a reader can open it at once.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using Groups = std::vector<std::pair<int, std::string>>;

// ASCII DXF of the groups.
inline std::string dxfText(const Groups &g) {
    std::string s;
    // Codes are not padded: {0, "EOF"} becomes "0\nEOF\n".
    for (const auto &p : g)
        s += std::to_string(p.first) + "\n" + p.second + "\n";
    return s;
}

// A file of one ENTITIES section holding the given entity groups.
inline std::string entitiesFile(const Groups &entities, const Groups &header = {}) {
    Groups g;
    if (!header.empty()) {
        g.push_back({0, "SECTION"});
        g.push_back({2, "HEADER"});
        g.insert(g.end(), header.begin(), header.end());
        g.push_back({0, "ENDSEC"});
    }
    g.push_back({0, "SECTION"});
    g.push_back({2, "ENTITIES"});
    g.insert(g.end(), entities.begin(), entities.end());
    g.push_back({0, "ENDSEC"});
    g.push_back({0, "EOF"});
    return dxfText(g);
}

// Points of a curve at n + 1 even parameters, flattened x y z.
inline std::vector<double> sampleCurve(kx_OBJ c, int n) {
    // n is the divisor and must be at least 1; n = 4 gives 0, 0.25, 0.5, 0.75 and 1.
    std::vector<double> ts;
    for (int i = 0; i <= n; ++i)
        ts.push_back(double(i) / n);
    std::vector<double> out(ts.size() * 3, 0.0);
    // A zero return counts as failure and is passed on as an empty vector.
    if (!kx_EvalCurve(c, ts.data(), int(ts.size()), 0, 0, out.data())) out.clear();
    return out;
}

// Largest distance from the points to the polyline.
inline double maxDistanceToPolyline(const std::vector<double> &pts, const std::vector<double> &poly) {
    // Measured one way only: parts of the polyline far from every point do not count. No points
    // give 0; points against an empty polyline give HUGE_VAL.
    double worst = 0;
    const size_t np = poly.size() / 3;
    for (size_t i = 0; i + 2 < pts.size() + 0; i += 3) {
        const double *p = &pts[i];
        double best = HUGE_VAL;
        // The second condition lets a polyline of one point through once, as a segment of zero
        // length.
        for (size_t k = 0; k + 1 < np || (np == 1 && k == 0); ++k) {
            const double *a = &poly[k * 3];
            const double *b = np == 1 ? a : &poly[(k + 1) * 3];
            double ab[3], ap[3];
            for (int d = 0; d < 3; ++d) {
                ab[d] = b[d] - a[d];
                ap[d] = p[d] - a[d];
            }
            const double l2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
            // s is where the point projects on the segment, clamped to its ends; a zero length
            // takes s = 0 instead of dividing by zero. For a = (0,0,0), b = (2,0,0), p = (3,1,0),
            // s = 6/4 is cut to 1 and the distance is sqrt(2).
            double s = l2 > 0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / l2 : 0;
            s = s < 0 ? 0 : (s > 1 ? 1 : s);
            double d2 = 0;
            for (int d = 0; d < 3; ++d)
                d2 += (ap[d] - s * ab[d]) * (ap[d] - s * ab[d]);
            best = std::min(best, std::sqrt(d2));
            if (np == 1) break;
        }
        worst = std::max(worst, best);
    }
    return worst;
}

// Keeps the model's own object order; no match gives an empty vector.
inline std::vector<kx_OBJ> objectsOfClass(kx_MODEL m, int cls) {
    std::vector<kx_OBJ> out;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectClass(o) == cls) out.push_back(o);
    return out;
}

} // namespace kxtest

#endif
