/*
 * Builds half-section point lists for analytic shapes, writes them as offset text files and reads
 * them back through the engine, so that tests get a hull whose geometry is known by formula. The
 * shape functions return metres-style model units, and WriteOffsetFile turns them into the file's
 * hundredths. LoadHull reads such a file and PlaceAt then moves and integrates the hull.
 * ReferenceIntegration runs a separate script on the same file, and MoveToPosition works out moved
 * points by hand, for comparison with the engine.
 */
#include "flotan_test_support.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "flotan/derived_values.h"
#include "flotan/integration.h"
#include "flotan/offsets.h"
#include "flotan/position.h"

namespace flotan::testing {

namespace {

// std::to_chars ignores the locale, so the decimal sign is a point on every machine. Text longer
// than the width is kept whole.
std::string Fixed(double v, int decimals, int width)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    // The size test must come first: the unsigned subtraction would wrap if the text were already
    // wider.
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

std::string Int(long v, int width)
{
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

} // namespace

std::string WriteOffsetFile(const std::string& path, const std::vector<TestStation>& stations,
                            const std::string& banner, int decimals)
{
    std::string body = std::to_string(stations.size()) + " 0\n";
    // Counts the lines after the banner line, starting with the station count line. Five box
    // stations of four points give 1 + 5 * (1 + 4) = 26. The body is built first because this
    // total stands ahead of it.
    long lines = 1;
    for (const TestStation& st : stations) {
        body += Fixed(st.x * 100.0, decimals, 8) + " " + Int(static_cast<long>(st.points.size()), 3) + "\n";
        for (const auto& [y, z] : st.points) body += Fixed(z * 100.0, decimals, 8) + " " + Fixed(y * 100.0, decimals, 8) + "\n";
        lines += 1 + static_cast<long>(st.points.size());
    }
    const std::string text = Int(lines, 6) + " " + banner + "\n" + body;
    WriteText(path, text);
    return path;
}

// Needs at least two stations, since the spacing divides by stations - 1. With L = 20, five
// stations stand at 0, 5, 10, 15 and 20.
std::vector<TestStation> BoxStations(double L, double B, double D, int stations, double keel, double rise)
{
    std::vector<TestStation> out;
    for (int i = 0; i < stations; ++i) {
        TestStation st;
        st.x = L * i / (stations - 1);
        const double k = keel + rise * st.x / L;
        st.points = {{0, k}, {B / 2, k}, {B / 2, k + D}, {0, k + D}};
        out.push_back(st);
    }
    return out;
}

std::vector<TestStation> CylinderStations(double R, double L, int stations, int points)
{
    std::vector<TestStation> out;
    for (int i = 0; i < stations; ++i) {
        TestStation st;
        st.x = L * i / (stations - 1);
        for (int k = 0; k < points; ++k) {
            // The angle runs from the bottom (0) to the top (pi), so the height goes from 0 to 2R;
            // with five points, k = 2 lies at y = R, z = R.
            const double th = M_PI * k / (points - 1);
            double y = R * std::sin(th);
            // The sine of M_PI is not exactly zero, so the end points are put on the centre line
            // explicitly.
            if (k == 0 || k == points - 1) y = 0;
            st.points.emplace_back(y, R - R * std::cos(th));
        }
        out.push_back(st);
    }
    return out;
}

std::vector<TestStation> WigleyStations(double L, double B, double T, int stations, int points)
{
    std::vector<TestStation> out;
    for (int i = 0; i < stations; ++i) {
        TestStation st;
        const double xi = -1.0 + 2.0 * i / (stations - 1);
        st.x = xi * L / 2;
        const double wx = 1 - xi * xi;
        // Gives points - 1 points from keel to deck; the centre point added after the loop makes
        // up the total. With points = 6 the heights are 0, T/4, T/2, 3T/4, T and T again.
        for (int k = 0; k <= points - 2; ++k) {
            const double z = T * k / (points - 2);
            const double zeta = (z - T) / T;
            double y = B / 2 * wx * (1 - zeta * zeta);
            if (std::fabs(y) < 1e-12) y = 0;
            st.points.emplace_back(y, z);
        }
        st.points.emplace_back(0.0, T);
        out.push_back(st);
    }
    return out;
}

std::vector<TestStation> FlaredHullStations(double L, double B, double D, int stations)
{
    std::vector<TestStation> out;
    for (int i = 0; i < stations; ++i) {
        TestStation st;
        // Closer at the ends, where the hull changes fastest.
        const double u = (1 - std::cos(M_PI * i / (stations - 1))) / 2;
        st.x = L * u;
        // Fuller aft (low x) than forward; zero at both ends.
        const double f = i == 0 || i == stations - 1 ? 0.0 : std::pow(std::sin(M_PI * u), 0.6) * (1.15 - 0.3 * u);
        const double keel = 0.25 * D * std::pow(2 * u - 1, 4);
        const int m = 6 + i % 4; // points up the side besides the keel and the deck centre
        st.points.emplace_back(0.0, keel);
        for (int k = 1; k <= m; ++k) {
            // The power 1.5 crowds points towards the keel. At k = m, s is 1 and the 1.35 factors
            // below cancel, so the deck half-breadth is f * B / 2.
            const double s = std::pow(static_cast<double>(k) / m, 1.5);
            const double z = keel + (D - keel) * s;
            // Round bilge at the keel, sides flaring out towards the deck.
            const double y = f * B / 2 * std::sqrt(s) * (1 + 0.35 * s) / 1.35;
            st.points.emplace_back(y, z);
        }
        st.points.emplace_back(0.0, D);
        out.push_back(st);
    }
    return out;
}

std::map<std::string, double> ReferenceIntegration(const std::string& offsetFile, double sink, double trim,
                                                   double heel)
{
    std::map<std::string, double> values;
    char args[128];
    // Nine significant digits carry a single-precision value through text unchanged.
    std::snprintf(args, sizeof args, " %.9g %.9g %.9g", sink, trim, heel);
    const std::string cmd =
        "/usr/bin/python3 " FLOTAN_TEST_SUPPORT_DIR "/section_reference.py '" + offsetFile + "'" + args;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << cmd;
        return values;
    }
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        const char* eq = std::strchr(line, '=');
        if (eq) values[std::string(line, static_cast<size_t>(eq - line))] = std::strtod(eq + 1, nullptr);
    }
    const int status = pclose(p);
    // popen succeeds once the shell starts, so a script that failed shows only here. Partial
    // results are dropped, and as ADD_FAILURE does not stop the test, callers must expect an empty
    // map.
    if (status != 0 || values.size() < 30) {
        ADD_FAILURE() << cmd << " failed (python3 is needed)";
        values.clear();
    }
    return values;
}

MovedPoint MoveToPosition(double x, double y, double z, double sink, double trim, double heel)
{
    const double t = trim * M_PI / 180, h = heel * M_PI / 180;
    // Heel comes first because the trim uses the heeled height z1. At heel 90, trim 0 and sink
    // 0.5, the point (0, 1, 0) ends at height 0.5.
    const double y1 = std::cos(h) * y - std::sin(h) * z, z1 = std::sin(h) * y + std::cos(h) * z;
    return {std::cos(t) * x - std::sin(t) * z1, y1, std::sin(t) * x + std::cos(t) * z1 - sink};
}

ScratchDir::ScratchDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/flotan_test_XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = name.data();
}

ScratchDir::~ScratchDir()
{
    // With an error code, a failed removal is ignored instead of throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only then is still caught by the check.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

Hull LoadHull(const std::string& path)
{
    Hull hull;
    RecordingHost host;
    // A refusal is reported with the host's first message but does not end the function, which
    // still returns the hull.
    EXPECT_TRUE(ReadOffsetFile(hull, host, path)) << (host.messages.empty() ? "" : host.messages[0].text);
    Module1::FindDeckEdgePoints(hull);
    return hull;
}

Hull LoadBox(const ScratchDir& dir, double L, double B, double D, int stations, double keel, double rise)
{
    // The file name is fixed, so a second box in the same folder overwrites the first file.
    return LoadHull(WriteOffsetFile(dir.File("box.ofe"), BoxStations(L, B, D, stations, keel, rise)));
}

void PlaceAt(Hull& hull, float sink, float trim, float heel)
{
    // Only the sink is marked as not free; the heel and trim flags stay as the caller left them.
    hull.SinkFree = false;
    hull.Sink = sink;
    hull.Trim = trim;
    hull.Heel = heel;
    Module1::TransformOffsets(hull, hull.Sink, hull.Trim, hull.Heel);
    Module1::ComputeHydrostatics(hull);
    Module1::ComputeCentroids(hull);
}

} // namespace flotan::testing
