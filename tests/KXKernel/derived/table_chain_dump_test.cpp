// The table-chain dump read back: the waterlines of a sphere octant (one
// contour line a level, each with its surface and index and its records of
// point, (u, v), parameter and tangent) and a curve's single line of plain
// points; the counts in the headers match the lines of records that follow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/analysis.h"
#include "kxkernel/contours.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class TableChainDump : public kxtest::KernelTest {
protected:
    std::string dump(kx_OBJ o)
    {
        FILE *f = std::tmpfile();
        EXPECT_NE(f, nullptr);
        kx_DumpTableChain(kx_GetObjectTableChain(o), f);
        std::string text;
        std::rewind(f);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
        return text;
    }
    struct Node {
        int lines, points, index;
        std::string surf;
        std::vector<std::vector<double>> records;
        std::vector<int> colours; // per line, as printed (stored colour less one)
    };
    // Parses the dump back into nodes; fails the test on a line it does
    // not expect.
    static std::vector<Node> parse(const std::string &text)
    {
        std::vector<Node> nodes;
        std::istringstream in(text);
        std::string line;
        const std::regex node(R"(node (\d+): (\d+) lines, (\d+) points  index (-?\d+) surf= (.*))");
        const std::regex head(R"(line (\d+): j1 = (\d+) j9 = (\d+)  color = (-?\d+))");
        int expectJ = 0;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_match(line, m, node)) {
                EXPECT_EQ(std::stoi(m[1]), int(nodes.size()));
                nodes.push_back({std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), m[5], {}, {}});
            } else if (std::regex_match(line, m, head)) {
                expectJ = std::stoi(m[2]);
                EXPECT_FALSE(nodes.empty());
                if (!nodes.empty())
                    nodes.back().colours.push_back(std::stoi(m[4]));
            } else if (line.rfind(" j     X", 0) == 0) {
                EXPECT_EQ(line, " j     X       Y       Z       u       v       t      Xt      Yt      Zt");
            } else {
                std::istringstream row(line);
                int j = 0;
                row >> j;
                EXPECT_EQ(j, expectJ++) << line;
                std::vector<double> r;
                double v;
                while (row >> v)
                    r.push_back(v);
                EXPECT_FALSE(nodes.empty());
                if (!nodes.empty())
                    nodes.back().records.push_back(r);
            }
        }
        return nodes;
    }
};

TEST_F(TableChainDump, WaterlinesOfASphereAndACurve)
{
    kxtest::SurfaceBuilder sb(model);
    const double R = 2;
    kx_OBJ sphere = sb.sphereOctant(R, 8);
    kx_OBJ z = build(model, "Z", "ZContours", {0.0, 0.5, sphere}, {1, 3}, {1});
    ASSERT_NE(kx_GetObjectTableChain(z), nullptr);
    const std::vector<Node> nodes = parse(dump(z));
    ASSERT_EQ(nodes.size(), 3u);
    for (size_t k = 0; k < nodes.size(); ++k) {
        const Node &n = nodes[k];
        EXPECT_EQ(n.index, int(k) + 1);
        EXPECT_EQ(n.lines, 1);
        EXPECT_EQ(n.colours, std::vector<int>{kx_GetObjectColor(z)});
        EXPECT_EQ(n.surf, std::string("NURBSurf ") + kx_GetObjectName(sphere));
        int count = 0, stride = 0;
        ASSERT_NE(kx_GetTableChainNodeLine(z, int(k), 0, &count, &stride), nullptr);
        EXPECT_EQ(n.points, count);
        ASSERT_EQ(int(n.records.size()), count);
        const double h = 0.5 * (int(k) + 1);
        for (const auto &r : n.records) {
            ASSERT_EQ(r.size(), size_t(KX_CONTOUR_STRIDE));
            EXPECT_NEAR(r[2], h, 1e-3);
            EXPECT_NEAR(std::hypot(r[0], r[1]), std::sqrt(R * R - h * h), 2e-3);
            EXPECT_NEAR(r[8], 0.0, 1e-3) << "a horizontal tangent";
        }
        // The line parameter runs from 0 to 1.
        EXPECT_EQ(n.records.front()[5], 0.0);
        EXPECT_EQ(n.records.back()[5], 1.0);
    }
    // A curve: its on-request line of nine plain points (the complement of
    // its colour is stored, printed less one), then its control polygon.
    kx_OBJ a = point(model, "a", 0, 0, 0), b = point(model, "b", 10, 0, 0), c = point(model, "c", 10, 4, 0);
    kx_OBJ pl = build(model, "pl", "BCurve", {kx_DEFAULTOBJECT, a, b, c}, {8, 1, 1}, {3});
    const std::vector<Node> curve = parse(dump(pl));
    ASSERT_EQ(curve.size(), 2u);
    EXPECT_EQ(curve[0].surf, "NULL");
    EXPECT_EQ(curve[0].points, 9);
    ASSERT_EQ(curve[0].records.size(), 9u);
    EXPECT_EQ(curve[0].records[0].size(), 3u);
    EXPECT_EQ(curve[0].colours, std::vector<int>{~kx_GetObjectColor(pl) - 1});
    EXPECT_EQ(curve[1].points, 3);
    EXPECT_EQ(curve[1].colours, std::vector<int>{7});
    ASSERT_EQ(curve[1].records.size(), 3u);
    EXPECT_EQ(curve[1].records.back(), (std::vector<double>{10, 4, 0}));
    // No file: nothing happens.
    kx_DumpTableChain(kx_GetObjectTableChain(pl), nullptr);
}

} // namespace
