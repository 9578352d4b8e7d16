// Check and count verbs called directly: panels and cells, interpolation
// error, breakpoints, and binary STL files checked and repaired.
#include "support/verb_fixture_b.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using verbtest::VerbTest;

// Drives the check and count verbs through one fixture. SetUp opens the small model below, a test
// picks objects with Select, Run calls a verb by number from CheckCountVerbs, and Reported gives
// back the text it left. Refusals still return 0 here, so the tests tell success from failure by
// that text or, in the last test, by the interpreter's last outcome. The expected counts and
// breaks follow from the divisions and control points in this model text, so changing it changes
// the results in several tests.
const char kModel[] = "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                      "AbsPoint d 12 1 / 0 4 2 ;\nLine ln 10 1 8x1 / * a b ;\n"
                      "BCurve pl 10 1 8x1 / * 1 { a b c } ;\n"
                      "BSurf s 1 1 6x1 4x1 0 / 1 1 2 { a b d c } ;\n";

// The model is opened anew for each test, so objects one test adds do not reach the next. The STL
// verbs work on files in the command directory, which WriteCube fills.
class CheckVerbs : public VerbTest {
protected:
    void SetUp() override { Open(kModel); }
    // A closed unit cube as a binary STL file of 12 triangles.
    QString WriteCube(const char *name)
    {
        const float v[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        // Corners run counterclockwise seen from outside, so the cross product below points
        // outward. The first triangle, 0 2 1, has edges (1,1,0) and (1,0,0), whose product is
        // (0,0,-1), straight down from the bottom face.
        const int t[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
        // Binary STL layout: an 80-byte header, a 4-byte triangle count, then 50 bytes per
        // triangle (normal 12, corners 36, attribute 2). Twelve triangles give 84 + 600 = 684
        // bytes. The numbers are copied in the host's byte order, which matches the format on a
        // little-endian machine.
        QByteArray bytes(80, ' ');
        const uint32_t n = 12;
        bytes.append(reinterpret_cast<const char *>(&n), 4);
        for (const auto &tri : t) {
            // The outward unit normal (the check weighs by the file's normals).
            const float *p0 = v[tri[0]], *p1 = v[tri[1]], *p2 = v[tri[2]];
            const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            float normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const float len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            for (float &x : normal)
                x /= len;
            bytes.append(reinterpret_cast<const char *>(normal), 12);
            for (int k = 0; k < 3; ++k)
                bytes.append(reinterpret_cast<const char *>(v[tri[k]]), 12);
            bytes.append(2, '\0');
        }
        const QString path = CmdFile(name);
        // The file is closed when f goes out of scope on return, so its bytes are on disk before a
        // verb reads it.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

TEST_F(CheckVerbs, ModelVerbsNeedAModelAndFileVerbsDoNot)
{
    // These four verbs work on model objects and must return 2 in this call, while the two STL
    // verbs below return 0 under the same arguments, even when RepairSTL is given no file names.
    for (int verb : {75, 91, 132, 163})
        EXPECT_EQ(Run(CheckCountVerbs(), verb, "Verb 1", true, false).result, 2) << verb;
    WriteCube("cube.stl");
    EXPECT_EQ(Run(CheckCountVerbs(), 161, "CheckSTL cube.stl", true, false).result, 0);
    EXPECT_NE(Reported(), "<none>");
    EXPECT_EQ(Run(CheckCountVerbs(), 162, "~RepairSTL", true, false).result, 0);
}

TEST_F(CheckVerbs, CountsInterpolationErrorAndBreakpoints)
{
    const std::string brk = CmdFile("%brkpts.txt").toStdString();
    struct Case {
        int verb;
        const char *select;
        const char *line;
        std::string reported; // after "Command: line" when it starts with a line end
    };
    // The surface has 6 x 4 divisions, hence 24 panels, and naming it twice counts it twice,
    // giving 48. The curve bends at the middle of its three points, so its break is at 0.5. The
    // surface has only two control points each way and so no inner break, yet its file is still
    // saved; the line saves none.
    const Case cases[] = {
        {75, "", "CountPanels", "1 patch\n 24 panels x 1 image\n24 total"},
        {75, "s s", "CountPanels", "2 patches\n 48 panels x 1 image\n48 total"},
        {163, "", "CountCells", "0 block\n 0 cells x 1 images\n0 total"},
        {91, "", "InterpError", "\n\nCommand requires 1 curve, snake or surface\nin selection set."},
        {91, "a", "InterpError", "\n\nCommand operates only on curve, snake or surface."},
        {132, "a b", "Breakpoints", "\n\nCommand requires exactly one object in selection set."},
        {132, "a", "Breakpoints", "\n\nSelected object must be a curve, snake or surface."},
        {132, "ln", "Breakpoints", "Line ln\nhas no recognized breakpoints."},
        {132, "pl", "Breakpoints", "BCurve pl\nCurve breaks:\n 1.  1  0.500000\nFile saved: " + brk + "\n"},
        {132, "s", "Breakpoints", "BSurf s\nuBreaks:\nvBreaks:\nFile saved: " + brk + "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Select(c.select);
        EXPECT_EQ(Run(CheckCountVerbs(), c.verb, c.line).result, 0);
        // Refusals echo the typed line first. For InterpError, the expected text becomes "Command:
        // InterpError" followed by the two line ends and the message.
        const std::string expected = c.reported[0] == '\n' ? "Command: " + std::string(c.line) + c.reported : c.reported;
        EXPECT_EQ(Reported(), expected);
    }
    // The curve and the surface save under the same name, and the surface comes last in the table.
    // Its heading must be in the file after that last run, so keep this order.
    const std::string file = ReadFile(CmdFile("%brkpts.txt"));
    EXPECT_NE(file.find("Breaklines of BSurf s"), std::string::npos);
}

// A snake of degree 1 through three magnets turns at the middle one: its
// parameter-space break is listed under the snake's breaks.
TEST_F(CheckVerbs, BreakpointsOfASnakeListItsOwnBreaks)
{
    // SetUp has already opened the plain model, so it is closed before the longer one, with
    // magnets on s, is opened. The joined string is a temporary that lives until the Open call
    // ends, which keeps its c_str valid.
    Close();
    Open((std::string(kModel) + "AbsMagnet m1 9 1 / s 0.1 0.1 ;\nAbsMagnet m2 9 1 / s 0.5 0.9 ;\n"
                                "AbsMagnet m3 9 1 / s 0.9 0.1 ;\nBSnake sn 10 1 8x1 / * 1 { m1 m2 m3 } ;\n")
             .c_str());
    Select("sn");
    Run(CheckCountVerbs(), 132, "Breakpoints");
    EXPECT_NE(Reported().find("\nSnake breaks:\n 1.  1  0.500000\n"), std::string::npos) << Reported();
}

TEST_F(CheckVerbs, CellsOfTheVisibleSolids)
{
    const kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ lo = Build("b0", "AbsPoint", {0.0, 0.0, 0.0}), hi = Build("b1", "AbsPoint", {1.0, 2.0, 3.0});
    // The points lo and hi are opposite corners. The divisions are 3x1 in each of three
    // directions, so 3 x 3 x 3 = 27 cells.
    Build("box", "BlockSolid", {d, d, d, d, lo, hi}, {3, 1, 3, 1, 3, 1, 0});
    Select("");
    Run(CheckCountVerbs(), 163, "CountCells");
    EXPECT_EQ(Reported(), "1 block\n 27 cells x 1 images\n27 total");
    // Unlike CountPanels, where "s s" doubles the total, a repeated solid must not be counted
    // again.
    Select("box box");
    Run(CheckCountVerbs(), 163, "CountCells");
    EXPECT_EQ(Reported(), "1 block\n 27 cells x 1 images\n27 total") << "each selected solid once";
}

TEST_F(CheckVerbs, InterpolationErrorClampsItsKind)
{
    // A straight line is interpolated exactly: an error of 0 shows a log of 0.
    Select("ln");
    Run(CheckCountVerbs(), 91, "InterpError 1");
    EXPECT_NE(Reported().find("\nrms:   0.0000  (log:   0.00)\nworst: 0.0000  (log:   0.00)\n"), std::string::npos)
        << Reported();

    // A kind of 0 is still reported as linear and a kind of 5 as Hermite, so neither number is
    // refused. Searching with rfind from position 0 checks that the report starts with the text,
    // which leaves the measured values open.
    Select("pl");
    Run(CheckCountVerbs(), 91, "InterpError 0");
    EXPECT_EQ(Reported().rfind("Interpolation errors (linear)\nfor BCurve pl\nrms:   ", 0), 0u) << Reported();
    EXPECT_NE(Reported().find("\nsubdivisions: 8"), std::string::npos) << Reported();
    Run(CheckCountVerbs(), 91, "InterpError 5");
    EXPECT_EQ(Reported().rfind("Interpolation errors (Hermite)\nfor BCurve pl\n", 0), 0u) << Reported();
    Select("s");
    Run(CheckCountVerbs(), 91, "InterpError");
    EXPECT_NE(Reported().find("\nsubdivisions: 6x4"), std::string::npos) << Reported();
}

TEST_F(CheckVerbs, StlFilesCheckedAndRepaired)
{
    // A unit cube has volume 1 whichever axis it is computed along, and six faces of area 1. The
    // leak figure is not pinned.
    const QString cube = WriteCube("cube.stl");
    Run(CheckCountVerbs(), 161, "CheckSTL cube.stl");
    EXPECT_EQ(Reported().rfind("Command: CheckSTL cube.stl\nVolX   1.000\nVolY   1.000\nVolZ   1.000\nArea   6.000\n"
                               "leak = ",
                               0),
              0u)
        << Reported();
    const std::string dir = cmdDir.path().toStdString();
    // A name without an extension gets ".STL", as the path in the message shows; names that
    // already end in ".stl" are kept as typed.
    Run(CheckCountVerbs(), 161, "CheckSTL nofile");
    EXPECT_EQ(Reported(), "Command: CheckSTL nofileCould not open input file: " + dir + "/nofile.STL");
    QFile text(CmdFile("text.stl"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // These 19 bytes are shorter than the 80-byte header alone, so the file cannot be a binary
    // STL. Closing it flushes the text before the verb reads it.
    text.write("solid x\nendsolid x\n");
    text.close();
    // The quotes stay in the echoed command but are stripped from the file name.
    Run(CheckCountVerbs(), 161, "CheckSTL \"text.stl\"");
    EXPECT_EQ(Reported(), "Command: CheckSTL \"text.stl\"\nInput file: " + dir + "/text.stl\nis not a binary STL file.");
    Run(CheckCountVerbs(), 161, "CheckSTL");
    EXPECT_EQ(Reported(), "<none>");

    // The output name follows the same extension rule, so "fixed" is written as fixed.STL.
    Run(CheckCountVerbs(), 162, "~RepairSTL cube.stl fixed");
    EXPECT_EQ(Reported().rfind("Command: ~RepairSTL cube.stl fixed\nFile saved: " + dir + "/fixed.STL\n", 0), 0u)
        << Reported();
    EXPECT_NE(Reported().find(" total vertices\n"), std::string::npos);
    EXPECT_TRUE(QFile::exists(CmdFile("fixed.STL")));
    Run(CheckCountVerbs(), 162, "~RepairSTL none.stl fixed2");
    EXPECT_EQ(Reported(), "Command: ~RepairSTL none.stl fixed2\nCould not open input file: " + dir + "/none.stl");
    Run(CheckCountVerbs(), 162, "~RepairSTL cube.stl cube.stl");
    EXPECT_EQ(Reported(), "Command: ~RepairSTL cube.stl cube.stl\nCould not open output file: " + dir + "/cube.stl")
        << "the input is never written over";
    // With the output name left out, nothing is reported, just as for CheckSTL without a name.
    Run(CheckCountVerbs(), 162, "~RepairSTL cube.stl");
    EXPECT_EQ(Reported(), "<none>");
}

} // namespace

namespace {

// A selection the check verbs cannot use, or a file they cannot open, read
// or write, fails the script's line with the words of the message; what
// they can measure does not.
TEST_F(CheckVerbs, RefusalsFailTheLineWithTheirWords)
{
    WriteCube("cube.stl");
    QFile text(CmdFile("text.stl"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("solid x\nendsolid x\n");
    text.close();
    const QString dir = cmdDir.path();
    struct Case {
        const char *select;
        int verb;
        const char *line;
        // An empty string means the line must not fail. The words match the reported ones, but
        // without the echoed command and with line ends turned into spaces, as in "text.stl is not
        // a binary STL file."
        QString failure;
    };
    const Case cases[] = {
        {"pl", 91, "InterpError", QString()},
        {"pl s", 91, "InterpError", "Command requires 1 curve, snake or surface in selection set."},
        {"a", 91, "InterpError 2", "Command operates only on curve, snake or surface."},
        {"s", 132, "Breakpoints", QString()},
        {"", 132, "Breakpoints", "Command requires exactly one object in selection set."},
        {"a", 132, "Breakpoints", "Selected object must be a curve, snake or surface."},
        {"", 161, "CheckSTL cube.stl", QString()},
        {"", 161, "CheckSTL nofile", "Could not open input file: " + dir + "/nofile.STL"},
        {"", 161, "CheckSTL text.stl", "Input file: " + dir + "/text.stl is not a binary STL file."},
        {"", 162, "RepairSTL none.stl fixed2", "Could not open input file: " + dir + "/none.stl"},
        {"", 162, "RepairSTL cube.stl cube.stl", "Could not open output file: " + dir + "/cube.stl"},
        {"", 206, "DumpRUL none", "Could not open input file: " + dir + "/none.RUL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The outcome belongs to the interpreter's last line, so a harmless comment line is run
        // first; otherwise a refusal from one case could still be standing when the next one is
        // checked.
        interp.ExecuteCommand(QStringLiteral("// a fresh line"), true);
        Select(c.select);
        // The verb returns 0 even when it refuses, so the failure text is what tells the cases
        // apart.
        EXPECT_EQ(Run(CheckCountVerbs(), c.verb, c.line).result, 0);
        EXPECT_EQ(interp.LastOutcome().failure, c.failure);
    }
}

} // namespace
