// Station wireframe files of analytic hulls for the hydrostatics tests:
// each station a closed counter-clockwise loop in (y, z) from the centre
// plane at the bottom, written to an unnamed temporary file.
#ifndef KXKERNEL_TESTS_ANALYSIS_STATION_FIXTURE_H
#define KXKERNEL_TESTS_ANALYSIS_STATION_FIXTURE_H

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kxkernel/hydrostatics.h"
#include "kxkernel/kxkernel.h"

namespace stest {

struct YZ {
    double y, z;
};

class StationFile {
public:
    StationFile() : file_(std::tmpfile()) {}
    ~StationFile() {
        if (file_) std::fclose(file_);
        kx_RedimSDAI(&ends_, 0);
    }
    StationFile(const StationFile &) = delete;
    StationFile &operator=(const StationFile &) = delete;

    // One polyline at x (its first line pen 0); station: close the station.
    void polyline(double x, const std::vector<YZ> &pts, bool closeStation = true) {
        for (size_t i = 0; i < pts.size(); ++i) {
            std::fprintf(file_, "%d %.9g %.9g %.9g\n", i == 0 ? 0 : 1, x, pts[i].y, pts[i].z);
            ++lines_;
        }
        if (closeStation) kx_AppendToSDAI(&ends_, lines_);
    }
    void raw(const char *text, int countLines) {
        std::fputs(text, file_);
        lines_ += countLines;
    }
    void end(int lastLine) { kx_AppendToSDAI(&ends_, lastLine); }
    FILE *file() {
        std::fflush(file_);
        std::rewind(file_);
        return file_;
    }
    SDAI *ends() { return &ends_; }
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string s;
        int c;
        while ((c = std::getc(file_)) != EOF)
            s.push_back(char(c));
        std::rewind(file_);
        return s;
    }

private:
    FILE *file_;
    SDAI ends_{0, nullptr};
    int lines_ = 0;
};

// Closes a half section given from the centre plane at the bottom up to the
// centre plane at the top (y >= 0) into the full counter-clockwise loop.
inline std::vector<YZ> mirrored(const std::vector<YZ> &half) {
    std::vector<YZ> loop = half;
    for (size_t i = half.size() - 1; i-- > 0;)
        loop.push_back({-half[i].y, half[i].z});
    return loop;
}

// Rectangle section of beam b and depth d, keel at z = 0.
inline std::vector<YZ> box(double b, double d) { return mirrored({{0, 0}, {b / 2, 0}, {b / 2, d}, {0, d}}); }

// Circle of radius r centred at height zc, n points on each side.
inline std::vector<YZ> circle(double r, double zc, int n) {
    std::vector<YZ> half;
    for (int i = 0; i <= n; ++i) {
        const double a = -M_PI / 2 + M_PI * i / n;
        half.push_back({i == 0 || i == n ? 0.0 : r * std::cos(a), zc + r * std::sin(a)});
    }
    return mirrored(half);
}

inline s_HydrostaticsInput input(double sink, double trim = 0, double heel = 0, double zcg = 0,
                                 double sw = 1) {
    s_HydrostaticsInput in{};
    in.specificWeight = float(sw);
    in.zcg = float(zcg);
    in.sink = float(sink);
    in.trim = float(trim);
    in.heel = float(heel);
    return in;
}

} // namespace stest

#endif
