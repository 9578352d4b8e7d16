// Offset file reader: the values it maps, the title line, free layout of
// the numbers, and the files it refuses with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "flotan/derived_values.h"
#include "flotan/integration.h"
#include "flotan/offsets.h"
#include "flotan_test_support.h"

using namespace flotan;
using namespace flotan::testing;

TEST(OffsetReader, ReadsStationsPointsAndTitle)
{
    ScratchDir dir;
    WriteText(dir.File("b.ofe"), "     7 Made by test\n"
                                 "2 0\n"
                                 "  850.00   2\n"
                                 "  -35.00   410.00\n"
                                 "    0.00     0.00\n"
                                 " 1000.00   3\n"
                                 "    0.00     0.00, 100.00 50.00\n" // two pairs on one line
                                 "  200.00\n"
                                 "    0.00\n"); // a pair split over two lines
    Hull h;
    RecordingHost host;
    ASSERT_TRUE(ReadOffsetFile(h, host, dir.File("b.ofe")));
    // Station 1 begins off the centre plane: opened with a warning.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, OffCentreEndsText({1}, 2));
    EXPECT_EQ(h.TitleMessage, "Made by test");
    ASSERT_EQ(h.StationCount, 2);
    EXPECT_FLOAT_EQ(h.StationX[1], 8.5f);
    EXPECT_EQ(h.StationPointCount[1], 2);
    EXPECT_FLOAT_EQ(h.Height(1, 1), -0.35f);
    EXPECT_FLOAT_EQ(h.HalfBreadth(1, 1), 4.1f);
    EXPECT_EQ(h.MaxPoints(), 3);
    EXPECT_FLOAT_EQ(h.Height(1, 3), 0.0f); // unused entry of the shorter station
    EXPECT_FLOAT_EQ(h.Height(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(h.HalfBreadth(2, 2), 0.5f);
    EXPECT_FLOAT_EQ(h.Height(2, 3), 2.0f);
    EXPECT_FLOAT_EQ(h.HalfBreadth(2, 3), 0.0f);
}

// A box 10 long, 2 wide and 1 deep written by hand: stations at uneven
// spacing, CR LF and CR line ends, blank lines, commas and tabs between
// numbers, exponents and plus signs. Read as written, it floats 1/2 deep
// as a box: volume L B T, KB T/2, BMt B^2 / 12T.
TEST(OffsetReader, HandWrittenFileReadsAsItsBox)
{
    ScratchDir dir;
    WriteText(dir.File("h.ofe"), "  12   Hand written   barge\r\n\r\n"
                                 "4,0\r\n\r\n"
                                 "0 4\r\n0 0\r\n0 100\r\n100 100\r\n100 0\r\n"
                                 "\r\n150.0,4, 0,0, 0.0,1.0E+02\r 1e2  100 , 100 0\r"
                                 "400\t4\n0 0\n0 +100\n100 100\n100\n0\n"
                                 "1000. 4 .0 0 0 100 100 100 100 0\r\n\r\n\r\n");
    Hull h;
    RecordingHost host;
    ASSERT_TRUE(ReadOffsetFile(h, host, dir.File("h.ofe")));
    EXPECT_EQ(h.TitleMessage, "Hand written   barge");
    ASSERT_EQ(h.StationCount, 4);
    EXPECT_FLOAT_EQ(h.StationX[2], 1.5f);
    EXPECT_FLOAT_EQ(h.StationX[3], 4.0f);
    PlaceAt(h, 0.5f, 0, 0);
    EXPECT_NEAR(h.Volume, 10 * 2 * 0.5, 1e-5);
    EXPECT_NEAR(h.CB[2][0], 0.25, 1e-6);
    EXPECT_NEAR(h.InertiaMomT / h.Volume, 4.0 / 12 / 0.5, 1e-5);
}

TEST(OffsetReader, TitleLineRules)
{
    ScratchDir dir;
    struct Case {
        const char* line;
        const char* title;
    } cases[] = {
        {"     9 Made by VEZRA from model hull", "Made by VEZRA from model hull"},
        {"123456 Made by VEZRA", "Made by VEZRA"},
        {"NoBlankHere", "NoBlankHere"},
        {"first     second", "second"},
    };
    for (const Case& c : cases) {
        WriteText(dir.File("t.ofe"), std::string(c.line) + "\r\n1 0\r\n0 2\r\n0 0\r\n100 0\r\n");
        Hull h;
        RecordingHost host;
        ASSERT_TRUE(ReadOffsetFile(h, host, dir.File("t.ofe"))) << c.line;
        EXPECT_EQ(h.TitleMessage, c.title);
    }
}

TEST(OffsetReader, PointArraysSizedByTheLargestStation)
{
    ScratchDir dir;
    std::vector<TestStation> st = BoxStations(10, 2, 2, 3);
    st[1].points.clear();
    for (int k = 0; k < 9; ++k) st[1].points.emplace_back(k == 0 || k == 8 ? 0.0 : 1.0, k * 0.25);
    Hull h = LoadHull(WriteOffsetFile(dir.File("m.ofe"), st));
    EXPECT_EQ(h.MaxPoints(), 9);
    EXPECT_EQ(h.StationPointCount[1], 4);
    EXPECT_EQ(h.StationPointCount[2], 9);
    EXPECT_FLOAT_EQ(h.HalfBreadth(1, 9), 0.0f);
}

TEST(OffsetReader, RefusedFilesSayWhy)
{
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"no stations", "    1 t\n0 0\n", "Offset file contains no stations. File will not be opened."},
        {"one point each", "    1 t\n3 0\n0 1\n0 0\n100 1\n0 0\n200 1\n0 0\n",
         "Each station in the offset file contains only one point. File will not be opened."},
        {"no points", "    1 t\n2 0\n0 0\n100 0\n", "Offset file contains no points. File will not be opened."},
        {"too many stations", "    1 t\n40000 0\n",
         "Offset file has 40000 stations, more than 32767, at line 2. File will not be opened."},
        {"unreadable number", "    1 t\n1 0\n0 2\n0 0\n1x0 0\n",
         "Offset file has an unreadable number \"1x0\" at line 5. File will not be opened."},
        {"early end", "    1 t\n2 0\n0 2\n0 0\n100 0\n100 2\n0 0\n",
         "Offset file ends at line 8 before station 2 of 2 is complete. File will not be opened."},
        {"negative count", "    1 t\n1 0\n0 -3\n",
         "Offset file has the point count -3 for station 1 at line 3. File will not be opened."},
        {"count beyond 16 bits", "    1 t\n1 0\n0 40000\n",
         "Offset file has the point count 40000 for station 1 at line 3. File will not be opened."},
        {"too large to hold", [] {
             std::string t = "    1 t\n600 0\n0 30000\n";
             for (int i = 0; i < 30000; ++i) t += "0 0\n";
             for (int s = 2; s <= 600; ++s) t += "100 1\n0 0\n";
             return t;
         }(),
         "Offset file has 600 stations of up to 30000 points, more than can be held. File will not be opened."},
        {"empty file", "", "Offset file ends at line 2 before the station count. File will not be opened."},
        // 135 KB that would ask for half a gigabyte of rectangular arrays.
        {"one station far wider than the rest", [] {
             std::string t = "    1 t\n32767 0\n0 512\n";
             for (int i = 0; i < 512; ++i) t += "0 0\n";
             for (int s = 2; s <= 32767; ++s) t += "100 1\n0 0\n";
             return t;
         }(),
         "Offset file has 512 points at station 1, too many beside the 33278 points of all 32767 stations. "
         "File will not be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(dir.File("bad.ofe"), c.text);
        // A hull already open keeps its offsets when a file is refused.
        Hull h = LoadHull(WriteOffsetFile(dir.File("good.ofe"), BoxStations(10, 2, 2, 3)));
        RecordingHost host;
        EXPECT_FALSE(ReadOffsetFile(h, host, dir.File("bad.ofe")));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].kind, MessageKind::Exclamation);
        EXPECT_EQ(h.StationCount, 3);
        EXPECT_FLOAT_EQ(h.StationX[3], 10.0f);
    }
}

// Stations listed against x (a box barge from x = 20 down to 0, or one
// station out of place) would integrate to a negative volume: the file is
// refused, naming the stations that step back, and the hull open before
// keeps its offsets.
TEST(OffsetReader, StationsOutOfOrderAreRefusedByNumber)
{
    ScratchDir dir;
    std::vector<TestStation> reversed = BoxStations(20, 6, 3, 11);
    std::reverse(reversed.begin(), reversed.end());
    std::vector<TestStation> swapped = BoxStations(20, 6, 3, 11);
    std::swap(swapped[4], swapped[5]);
    const struct {
        std::vector<TestStation> stations;
        std::string which;
    } cases[] = {
        {reversed, "stations 2 to 11 of 11 lie"},
        {swapped, "station 6 of 11 lies"},
    };
    for (const auto& c : cases) {
        Hull h = LoadHull(WriteOffsetFile(dir.File("good.ofe"), BoxStations(10, 2, 2, 3)));
        RecordingHost host;
        EXPECT_FALSE(ReadOffsetFile(h, host, WriteOffsetFile(dir.File("back.ofe"), c.stations)));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "Offset file lists its stations out of order: " + c.which +
                                             " at a smaller x than the station before. The stations must be "
                                             "listed with x increasing. File will not be opened.");
        EXPECT_EQ(h.StationCount, 3);
    }
}

// Sections whose outlines run the other way round (points from the deck
// down, or half-breadths on the other side) would give the box barge a
// volume of -180: refused by station; one station turned is named alone.
TEST(OffsetReader, SectionsTurnedTheOtherWayAreRefusedByNumber)
{
    ScratchDir dir;
    std::vector<TestStation> downwards = BoxStations(20, 6, 3, 11);
    for (TestStation& st : downwards) std::reverse(st.points.begin(), st.points.end());
    std::vector<TestStation> otherSide = BoxStations(20, 6, 3, 11);
    for (TestStation& st : otherSide)
        for (auto& p : st.points) p.first = -p.first;
    std::vector<TestStation> oneTurned = BoxStations(20, 6, 3, 11);
    std::reverse(oneTurned[3].points.begin(), oneTurned[3].points.end());
    const struct {
        std::vector<TestStation> stations;
        std::string which;
    } cases[] = {
        {downwards, "stations whose outlines run the other way round (stations 1 to 11 of 11)"},
        {otherSide, "stations whose outlines run the other way round (stations 1 to 11 of 11)"},
        {oneTurned, "a station whose outline runs the other way round (station 4 of 11)"},
    };
    for (const auto& c : cases) {
        Hull h = LoadHull(WriteOffsetFile(dir.File("good.ofe"), BoxStations(10, 2, 2, 3)));
        RecordingHost host;
        EXPECT_FALSE(ReadOffsetFile(h, host, WriteOffsetFile(dir.File("turned.ofe"), c.stations)));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "Offset file has " + c.which +
                                             ": from the deck down to the keel, or on the other side of the "
                                             "centre plane. The areas and the volume would come out negative. "
                                             "File will not be opened.");
        EXPECT_EQ(h.StationCount, 3);
    }
}

TEST(OffsetReader, MissingFileGivesTheSystemError)
{
    ScratchDir dir;
    Hull h;
    RecordingHost host;
    EXPECT_FALSE(ReadOffsetFile(h, host, dir.File("none.ofe")));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Error: No such file or directory");
    EXPECT_EQ(host.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(h.StationCount, 0);
}

// Devices, FIFOs and folders are refused before anything is read from them
// (an alarm ends the run should a read block or run on).
TEST(OffsetReader, SpecialFilesRefusedAtOnce)
{
    ScratchDir dir;
    const std::string fifo = dir.File("pipe.ofe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    alarm(120);
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/urandom"), fifo}) {
        SCOPED_TRACE(path);
        Hull h;
        RecordingHost host;
        EXPECT_FALSE(ReadOffsetFile(h, host, path));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "Error: " + path + " is not a regular file");
        EXPECT_EQ(host.messages[0].kind, MessageKind::Error);
    }
    Hull h;
    RecordingHost host;
    EXPECT_FALSE(ReadOffsetFile(h, host, dir.Path()));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Error: Is a directory");
    alarm(0);
}

TEST(OffsetReader, DeckEdgeIsThePointFarthestUpAndOut)
{
    // Per station the point whose height plus half-breadth is largest; of
    // equal sums the first. A flared section, a section whose deck corner
    // ties with a point of its cambered deck, and a plain box.
    ScratchDir dir;
    std::vector<TestStation> st(3);
    st[0].x = 0;
    st[0].points = {{0, 0}, {1, 0.5}, {2, 2}, {1.9, 2.3}, {0, 2.4}};
    st[1].x = 1;
    st[1].points = {{0, 0}, {1, 0}, {1, 2}, {0.5, 2.5}, {0, 2.5}};
    st[2].x = 2;
    st[2].points = {{0, 0}, {3, 0}, {3, 2}, {0, 2}};
    Hull h = LoadHull(WriteOffsetFile(dir.File("d.ofe"), st));
    Module1::FindDeckEdgePoints(h);
    ASSERT_EQ(h.DeckEdgePoint.size(), 4u);
    EXPECT_EQ(h.DeckEdgePoint[1], 4);
    EXPECT_EQ(h.DeckEdgePoint[2], 3);
    EXPECT_EQ(h.DeckEdgePoint[3], 3);
}

TEST(OffsetReader, DeckEdgeOfOpenAndEmptyStations)
{
    // A station without points takes the deck edge of the station before
    // it (0 for the first); a section without a deck line has its deck
    // edge at its last point.
    ScratchDir dir;
    std::vector<TestStation> st(4);
    for (int i = 0; i < 4; ++i) st[i].x = i;
    st[1].points = {{0, 0}, {1, 0.2}, {1.5, 2}};
    st[2].points = {};
    st[3].points = {{0, 0}, {1, 0}, {1, 2}, {0, 2}};
    Hull h = LoadHull(WriteOffsetFile(dir.File("e.ofe"), st));
    Module1::FindDeckEdgePoints(h);
    ASSERT_EQ(h.DeckEdgePoint.size(), 5u);
    EXPECT_EQ(h.DeckEdgePoint[1], 0);
    EXPECT_EQ(h.DeckEdgePoint[2], 3);
    EXPECT_EQ(h.DeckEdgePoint[3], 3);
    EXPECT_EQ(h.DeckEdgePoint[4], 3);
}

TEST(OffsetReader, ScalingReachesEveryStationAndPoint)
{
    ScratchDir dir;
    std::vector<TestStation> st(3);
    st[0].x = 1;
    st[0].points = {{0, 0}, {1, 0.5}, {0, 2}};
    st[1].x = 2;
    st[1].points = {{0, 0.1}, {1, 0.2}, {1.2, 1.9}, {0.6, 2.1}, {0, 2.2}};
    st[2].x = 3.5;
    st[2].points = {{0, 0.3}, {0.8, 0.4}, {0.7, 2.4}, {0, 2.5}};
    const Hull before = LoadHull(WriteOffsetFile(dir.File("s.ofe"), st));
    Hull h = before;
    float factor = 25.4f;
    Module1::ScaleOffsets(h, factor);
    for (int s = 1; s <= 3; ++s) {
        EXPECT_FLOAT_EQ(h.StationX[s], before.StationX[s] * 25.4f) << s;
        for (int p = 1; p <= h.StationPointCount[s]; ++p) {
            EXPECT_FLOAT_EQ(h.HalfBreadth(s, p), before.HalfBreadth(s, p) * 25.4f) << s << " " << p;
            EXPECT_FLOAT_EQ(h.Height(s, p), before.Height(s, p) * 25.4f) << s << " " << p;
        }
    }
    EXPECT_FLOAT_EQ(h.Height(3, 4), 63.5f);
}

// Stations that do not begin and end on the centre plane are closed by the
// straight line between their ends (the help's old barge, written "from
// the keel up" to its deck edge, loses half its area): the file opens with
// a warning that names them, and keeps the closing rule. Either end off the
// plane is enough; stations closed on it are not named. The warning must be
// true: under water, each named station measures twice its half section
// closed by that line (the shoelace area of its points, by hand here), the
// area a closing along the centre plane would take in less the trapezoid
// between the line and the plane; an unnamed one loses nothing. A station
// that comes back to its first point, or whose closing line runs level, has
// its ends off the plane and loses nothing: it is not named.
TEST(OffsetReader, StationsClosedOffTheCentrePlaneAreNamedInAWarning)
{
    ScratchDir dir;
    // The help's barge as it read before: keel on the centre plane, out to
    // 4 m at 1 m, up to 2 m, and no point back on the centre plane.
    std::vector<TestStation> keelUp(2);
    for (int i = 0; i < 2; ++i) {
        keelUp[size_t(i)].x = 10.0 * i;
        keelUp[size_t(i)].points = {{0, 0}, {4, 1}, {4, 2}};
    }
    // Flat-bottomed stations that start at the chine and end at the deck
    // edge: both ends off; one of eleven box stations changed so.
    std::vector<TestStation> oneOff = BoxStations(20, 6, 3, 11);
    oneOff[3].points = {{3, 0}, {3, 3}};
    std::vector<TestStation> threeOff = BoxStations(20, 6, 3, 11);
    for (int s : {0, 1, 9}) threeOff[size_t(s)].points = {{2, 0}, {3, 0.5}, {3, 3}};
    // Only the first end off (a station from the chine up to the deck
    // centre), or only the last: named.
    std::vector<TestStation> oneEnd = BoxStations(20, 6, 3, 3);
    oneEnd[0].points = {{0, 0}, {3, 0}, {3, 3}};
    oneEnd[2].points = {{3, 0}, {3, 3}, {0, 3}};
    // Ends within the hull's centre-plane tolerance (a ten-thousandth of
    // its size), and a pointed end lying wholly in the plane: no warning.
    std::vector<TestStation> nearly = BoxStations(20, 6, 3, 3);
    nearly[1].points = {{2e-6, 0}, {3, 0}, {3, 3}, {-2e-6, 3}};
    nearly[2].points = {{0, 0.5}, {0, 3}};
    // Ends off the plane that leave nothing out: a side hull that comes
    // back to its first point, and a closing line along the bottom.
    std::vector<TestStation> nothingLost = BoxStations(20, 6, 3, 3);
    nothingLost[1].points = {{1, 0}, {3, 0}, {3, 3}, {1, 3}, {1, 0}};
    nothingLost[2].points = {{1, 0}, {3, 0}, {3, 3}, {2, 0}};
    const struct {
        const char* name;
        std::vector<TestStation> stations;
        std::string named; // empty: no warning
    } cases[] = {
        {"help barge", keelUp, "stations 1, 2 of 2"},
        {"one of eleven", oneOff, "station 4 of 11"},
        {"three", threeOff, "stations 1, 2 and 10 of 11"},
        {"one end off", oneEnd, "stations 1 and 3 of 3"},
        {"nearly on the plane", nearly, ""},
        {"nothing left out", nothingLost, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hull h;
        RecordingHost host;
        EXPECT_TRUE(ReadOffsetFile(h, host, WriteOffsetFile(dir.File("ends.ofe"), c.stations)));
        EXPECT_EQ(h.StationCount, static_cast<int>(c.stations.size()));
        // Wholly under water, each station measures its half section closed
        // by the line from its last point to its first, twice; what that
        // leaves out beside a closing along the centre plane is the
        // trapezoid between the line and the plane.
        PlaceAt(h, 10, 0, 0);
        bool lost = false;
        for (size_t s = 0; s < c.stations.size(); ++s) {
            const auto& pts = c.stations[s].points;
            double chord = 0; // twice the area closed by the straight line
            for (size_t k = 0; k < pts.size(); ++k) {
                const auto& p0 = pts[(k + pts.size() - 1) % pts.size()];
                const auto& p1 = pts[k];
                chord += p0.first * p1.second - p1.first * p0.second;
            }
            const double trapezoid =
                (pts.front().first + pts.back().first) / 2 * (pts.back().second - pts.front().second);
            SCOPED_TRACE(::testing::Message() << "station " << s + 1);
            EXPECT_NEAR(h.SectionArea[s + 1], chord, 1e-5);
            EXPECT_NEAR(h.SectionYCenter[s + 1], 0.0, 1e-6);
            if (std::fabs(trapezoid) > 1e-4) lost = true;
            if (c.named.empty()) EXPECT_NEAR(trapezoid, 0.0, 1e-4);
        }
        EXPECT_EQ(lost, !c.named.empty());
        if (c.named.empty()) {
            EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
            continue;
        }
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].kind, MessageKind::Exclamation);
        const bool one = c.named.rfind("station ", 0) == 0;
        EXPECT_EQ(host.messages[0].text,
                  "Offset file has " + std::string(one ? "a station that does" : "stations that do") +
                      " not begin and end on the centre plane (" + c.named + "). " + (one ? "It is" : "Each is") +
                      " closed by a straight line from its last point back to its first, not along the centre "
                      "plane, so the area between that line and the centre plane is left out of the section, "
                      "and out of the volume and every value computed from it. A station should begin and end "
                      "on the centre plane (half-breadth 0), at the keel and at the middle of the deck.");
    }
    // The closing rule stays: the old barge at 1 m draws 20 m3, the
    // stations closed over the centre plane the full 40 m3 (each side a
    // triangle of 4 m by 1 m, 10 m long).
    Hull old = LoadHull(WriteOffsetFile(dir.File("old.ofe"), keelUp));
    PlaceAt(old, 1, 0, 0);
    EXPECT_NEAR(old.Volume, 20.0f, 1e-4f);
    for (TestStation& st : keelUp) st.points.push_back({0, 2});
    RecordingHost host;
    Hull closed;
    ASSERT_TRUE(ReadOffsetFile(closed, host, WriteOffsetFile(dir.File("closed.ofe"), keelUp)));
    EXPECT_TRUE(host.messages.empty());
    Hull mended = LoadHull(dir.File("closed.ofe"));
    PlaceAt(mended, 1, 0, 0);
    EXPECT_NEAR(mended.Volume, 40.0f, 1e-4f);
}

// The modelling program's help teaches the offset file with a barge: its
// example, taken from the help page as it stands, opens without a warning
// and floating 1 m deep gives the barge's closed forms (V sections out to
// 4 m at 1 m: each side a triangle of 4 by 1, stations 10 m apart).
TEST(OffsetReader, TheHelpPagesBargeGivesItsClosedForms)
{
    const std::string page = ReadText(VESMAR_SOURCE_DIR "/Corview/help/vezrawin.html");
    const size_t section = page.find("id=\"offsets-file\"");
    ASSERT_NE(section, std::string::npos);
    const size_t pre = page.find("<pre>", section);
    ASSERT_NE(pre, std::string::npos);
    const size_t end = page.find("</pre>", pre);
    ASSERT_NE(end, std::string::npos);
    const std::string example = page.substr(pre + 5, end - pre - 5) + "\n";
    ASSERT_NE(example.find("Barge"), std::string::npos) << example;
    // The line count at its head counts the lines below it.
    EXPECT_EQ(std::stoi(example), static_cast<int>(std::count(example.begin(), example.end(), '\n')) - 1);

    ScratchDir dir;
    WriteText(dir.File("barge.ofe"), example);
    Hull h;
    RecordingHost host;
    ASSERT_TRUE(ReadOffsetFile(h, host, dir.File("barge.ofe")));
    EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
    EXPECT_EQ(h.TitleMessage, "Barge");
    Module1::FindDeckEdgePoints(h);
    PlaceAt(h, 1, 0, 0);
    Module1::ComputeCentroids(h);
    EXPECT_NEAR(h.Volume, 40.0f, 1e-4f);
    EXPECT_NEAR(h.WPArea, 80.0f, 1e-4f);
    EXPECT_NEAR(h.CF[1], 0.0f, 1e-6f);
    EXPECT_NEAR(h.CB[1][0], 0.0f, 1e-6f);
    EXPECT_NEAR(h.CB[2][0], 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(h.BlockCoeff, 0.5f, 1e-6f);
    EXPECT_NEAR(h.WSArea, 20 * std::sqrt(17.0f), 1e-4f);
    EXPECT_NEAR(h.InertiaMomT, 10 * 8.0f * 8.0f * 8.0f / 12, 1e-3f);
}
