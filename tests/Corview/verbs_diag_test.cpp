// Diagnostic verbs called directly: dumps, self-tests, timings, memory,
// the digraph check, the bounded developer verbs, and their refusal to a
// line that came from automation.
#include "support/verb_fixture_b.h"

namespace {

using verbtest::VerbTest;

// Points a, b and m lie on the x axis at 0, 10 and 5, so "a b m" is the collinear trio, while c at
// y = 4 makes "a b c" fail the same test. ln runs from a to b, and s is the one surface here.
const char kModel[] = "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                      "AbsPoint m 12 1 / 5 0 0 ;\nAbsPoint d 12 1 / 0 4 2 ;\nLine ln 10 1 8x1 / * a b ;\n"
                      "BSurf s 1 1 6x1 4x1 0 / 1 1 2 { a b d c } ;\n";

// Two tests walk this list. A number added here must be refused under automation and must want a
// model, unless it also goes into the free list of the second test.
const int kAllVerbs[] = {5, 19, 41, 70, 71, 72, 73, 90, 92, 93, 99, 106, 111, 115, 124, 138, 141, 145, 147, 175, 180, 204};

// Each test works with two folders: the current folder, which is work, and the command path,
// cmdDir. Verbs differ in which one they write to, so a bare name such as %table.txt is looked for
// in the first and CmdFile(...) in the second.
class DiagVerbs : public VerbTest {
protected:
    void SetUp() override
    {
        Open(kModel);
        // A fatal failure here leaves SetUp and skips the test body, so no verb writes into the
        // folder the program was started from.
        ASSERT_TRUE(work.isValid());
        // Must be read before the switch below, or TearDown would have no folder to go back to.
        oldCwd = QDir::currentPath();
        // Some verbs write into the current folder.
        QDir::setCurrent(work.path());
    }
    void TearDown() override
    {
        // The current folder belongs to the whole process, so later tests would inherit it. It is
        // put back before the member work is destroyed, which deletes that folder.
        QDir::setCurrent(oldCwd);
        VerbTest::TearDown();
    }
    // The name is used as given, so a file meant for a bare word must carry the extension the verb
    // adds: "~TestSortSDAF sort" looks for sort.TXT. The file closes when f goes out of scope, so
    // the text is on disk before a verb reads it.
    void WriteCmdFile(const char *name, const char *text)
    {
        QFile f(CmdFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir work;
    QString oldCwd;
};

TEST_F(DiagVerbs, AutomationIsRefusedEveryDeveloperVerb)
{
    // The fixture object is made anew for each test, so the flag needs no resetting.
    fromAutomation = true;
    for (int verb : kAllVerbs) {
        SCOPED_TRACE(verb);
        CommandContext ctx = Run(DiagnosticVerbs(), verb, "~Verb 1 2 3 4");
        // A refusal still answers 0; only the reported text tells it from a run.
        EXPECT_EQ(ctx.result, 0);
        EXPECT_EQ(Reported(), "~Verb is a developer command; it is not run through automation.");
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("vzferror.txt"))) << "no assertion raised";
}

TEST_F(DiagVerbs, ModelNeededExceptByTheFreeStandingTests)
{
    // These must answer 0 without a model and the rest 2: 19 is listed and wants 0, 41 is not and
    // wants 2.
    const std::vector<int> free = {19, 70, 71, 72, 73, 99, 106, 124, 138};
    for (int verb : kAllVerbs) {
        const bool needs = std::find(free.begin(), free.end(), verb) == free.end();
        // The word 0 reaches every verb as its first argument, so one that reads an amount, such
        // as the megabytes of 70, is given nothing to do.
        EXPECT_EQ(Run(DiagnosticVerbs(), verb, "~Verb 0", true, false).result, needs ? 2 : 0) << verb;
    }
    // FailAssert's assertion reaches the host; the kernel's log is kept only
    // in a diagnostic folder the host names, never in the working folder.
    EXPECT_FALSE(QFile::exists(QStringLiteral("vzferror.txt")));
}

TEST_F(DiagVerbs, MessagesOfTheTests)
{
    WriteCmdFile("sort.TXT", "3 1 2");
    // The empty line ends the list a, b; then come the position 1 and the text X. Counting from 0,
    // X lands between them, giving a, X, b. The mixed line ends check that no carriage return
    // stays in the text.
    WriteCmdFile("ins.txt", "a\r\nb\n\n1\nX\n");
    // After the description and the sizes, a row is a constant followed by coefficients: maximise
    // x + y with x + 2y <= 4 and 3x + y <= 6. The best point is x = 1.6, y = 1.2, which gives the
    // zopt of 2.8 looked for after the loop.
    WriteCmdFile("lp.txt", "two constraints\n\n2 2 2 0 0\n0 1 1\n4 -1 -2\n6 -3 -1\n");
    // No empty line before the sizes: the whole file is description.
    WriteCmdFile("nolp.txt", "2 2 2 0 0\n0 1 1\n4 -1 -2\n6 -3 -1\n");
    const std::string dir = cmdDir.path().toStdString();
    struct Case {
        int verb;
        const char *select;
        const char *line;
        std::string reported;
        bool prefix = false; // the report starts with the text
    };
    // The order of the simplex rows matters: nolp.txt runs after lp.txt, so the check of
    // %simplex.txt below also shows that the failed problem left the earlier result alone. Cubic
    // coefficients start with the constant, and missing ones count as 0.
    const Case cases[] = {
        {106, "", "~TestCubic 1 -3", "1  -3  0.  0.  \n", true},
        {106, "", "~TestCubic", "0.  0.  0.  0.  \n"},
        // (x - 1)(x - 2)(x - 3): its three roots.
        {106, "", "~TestCubic -6 11 -6 1", "-6  11  -6  1  \n     1.000     2.000     3.000"},
        {145, "a b m", "~TestCollinear", "Command: ~TestCollinear\nCollinear = TRUE"},
        {145, "a b c", "~TestCollinear", "Command: ~TestCollinear\nCollinear = FALSE"},
        {145, "a b", "~TestCollinear", "<none>"},
        {92, "", "~CheckDigraph", "The model digraph is clean."},
        {111, "", "~TestAdjacency", "Command: ~TestAdjacency\nFunction no longer exists"},
        {124, "", "~DynStr", "<none>"},
        {115, "", "~TestSortSDAF", "Command: ~TestSortSDAF\nFilename is required."},
        {115, "", "~TestSortSDAF sort",
         "Command: ~TestSortSDAF sort\nOriginal: 3.000 1.000 2.000 \n\nkx_SortSDAF: 1.000 2.000 3.000 \n\n"
         "kx_HeapSortSDAFIndex: 1.000 2.000 3.000 \n"},
        {115, "", "~TestSortSDAF none",
         "Command: ~TestSortSDAF none\nCannot open file: " + dir + "/none.TXT"},
        {175, "", "TestInsertAtSDAS ins.txt", "Command: TestInsertAtSDAS ins.txt\na\nX\nb\n"},
        {175, "", "TestInsertAtSDAS none",
         "Command: TestInsertAtSDAS none\nUnable to open file: " + dir + "/none.TXT"},
        {175, "", "TestInsertAtSDAS", "<none>"},
        {99, "", "~TestBandLU none", "Unable to open file: " + dir + "/none.TXT"},
        {99, "", "~TestBandLU", "<none>"},
        {73, "", "~TestBSDerivs 4 6", "<none>"},
        {180, "a", "~DumpBRep", "Command: ~DumpBRep"},
        {147, "a", "~PrintTable", "Command: ~PrintTable\nSelected object is in wrong class."},
        {147, "a b", "~PrintTable", "<none>"},
        {93, "a", "~SuperNormals", "<none>"},
        {141, "a", "~TimeSurfEval", "<none>"},
        {70, "", "~EatMemory 2", "2 Mb. allocated and freed."},
        {71, "", "~InfiniteLoop -5", "Busy for ", true}, // the time is what the clock saw
        {72, "", "~Memory", "Memory load ", true},
        {5, "a", "~TestDerivative", "You must have a curve or snake selected"},
        {5, "ln a", "~TestDerivative", "You must have a curve or snake selected"},
        {5, "ln", "~TestDerivative 4 0 2", "File saved: " + dir + "/TestDerv.TXT"},
        {138, "", "~TestSimplex none", "Unable to open file: " + dir + "/none"},
        {138, "", "~TestSimplex \"lp.txt\"", "File saved: %simplex.txt\nerr = 0"},
        {138, "", "~TestSimplex", "<none>"},
        // A problem that cannot be read writes no file, and is not said to.
        {138, "", "~TestSimplex nolp.txt",
         "The problem in " + dir + "/nolp.txt could not be read; %simplex.txt was not written.\nerr = -3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Every row sets its own selection, the empty one included, so none depends on the row
        // before.
        Select(c.select);
        EXPECT_EQ(Run(DiagnosticVerbs(), c.verb, c.line).result, 0);
        // rfind with position 0 can match only at the start, so it is a starts-with test.
        if (c.prefix)
            EXPECT_EQ(Reported().rfind(c.reported, 0), 0u) << Reported();
        else
            EXPECT_EQ(Reported(), c.reported);
    }
    // The ~PrintTable rows had a point or two objects selected, and neither may leave a table
    // behind.
    EXPECT_FALSE(QFile::exists(QStringLiteral("%table.txt")));
    EXPECT_NE(ReadFile(CmdFile("TestDerv.TXT")).find("Testing 2nd derivative of Line ln (forward)"), std::string::npos);
    EXPECT_NE(ReadFile(QStringLiteral("%simplex.txt")).find("zopt =   2.8000"), std::string::npos)
        << "written in the current folder";
    EXPECT_FALSE(QFile::exists(CmdFile("%BandLU.txt")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("testbs.txt"))) << "too few arguments: nothing";
    // The third number is what the row in the table lacked. This run must follow the check above,
    // since it creates the very file that had to be absent.
    Run(DiagnosticVerbs(), 73, "~TestBSDerivs 4 6 2");
    EXPECT_TRUE(QFile::exists(QStringLiteral("testbs.txt")));
    EXPECT_EQ(Reported(), "<none>");
}

// A selection the test cannot use shows nothing but fails the line of a
// script's report, saying what it needs.
TEST_F(DiagVerbs, AWrongSelectionFailsTheLine)
{
    Select("a");
    Run(DiagnosticVerbs(), 93, "~SuperNormals");
    EXPECT_EQ(Reported(), "<none>");
    // The count in the text is of all selected objects, whatever their class: one point is
    // selected, so it says 1 although no SuperBlend is among them.
    EXPECT_EQ(interp.LastOutcome().failure,
              QStringLiteral("~SuperNormals needs exactly 1 SuperBlend selected; 1 are selected. Nothing was done."));
}

TEST_F(DiagVerbs, DumpFilesAtTheCommandPathOrTheCurrentFolder)
{
    const std::string dir = cmdDir.path().toStdString();
    // No word gives the default name, a bare word gains .TXT, and a word with its own extension
    // keeps it.
    const struct {
        const char *line;
        std::string file;
    } cases[] = {
        {"~DumpObjects", dir + "/DUMPOBJS.TXT"},
        {"~DumpObjects dump", dir + "/dump.TXT"},
        {"~DumpObjects dump.lst", dir + "/dump.lst"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        Run(DiagnosticVerbs(), 41, c.line);
        EXPECT_EQ(Reported(), "File saved: " + c.file);
        EXPECT_NE(ReadFile(QString::fromStdString(c.file)).find("AbsPoint a"), std::string::npos);
    }
    Run(DiagnosticVerbs(), 204, "~DumpAttributes");
    EXPECT_EQ(Reported(), "File saved: " + dir + "/DUMPATTR.TXT");
    EXPECT_EQ(ReadFile(CmdFile("DUMPATTR.TXT")).rfind("Dump Attributes -- ", 0), 0u);
    // Without a command path the dump goes to the current folder, never to
    // the root folder.
    interp.SetCommandPath(QString());
    CommandContext ctx = Run(DiagnosticVerbs(), 41, "~DumpObjects");
    const QString here = QDir(work.path()).filePath(QStringLiteral("DUMPOBJS.TXT"));
    EXPECT_EQ(ctx.message.Text(), QStringLiteral("File saved: ") + here);
    EXPECT_TRUE(QFile::exists(here));
    // Joining an empty command path and the name with a slash would give this path.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/DUMPOBJS.TXT")));
    Run(DiagnosticVerbs(), 41, "~DumpObjects dump");
    EXPECT_TRUE(QFile::exists(QDir(work.path()).filePath(QStringLiteral("dump.TXT"))));
    // A dump that cannot be written says so.
    interp.SetCommandPath(QDir(cmdDir.path()).filePath(QStringLiteral("missing")));
    // The folder "missing" is never made, so opening a file in it must fail.
    ctx = Run(DiagnosticVerbs(), 41, "~DumpObjects");
    EXPECT_TRUE(ctx.message.Text().startsWith(QStringLiteral("Could not open file: "))) << ctx.message.Text().toStdString();
}

TEST_F(DiagVerbs, TablesTimingsAndEvaluationCounts)
{
    Select("ln");
    Run(DiagnosticVerbs(), 147, "~PrintTable");
    EXPECT_EQ(Reported(), "Command: ~PrintTable\nFile saved: %table.txt");
    EXPECT_TRUE(QFile::exists(QStringLiteral("%table.txt")));
    // The default table went to the current folder; a named one goes to the command path and gains
    // .TXT.
    Run(DiagnosticVerbs(), 147, "~PrintTable tab");
    EXPECT_EQ(Reported(), "Command: ~PrintTable tab\nFile saved: " + CmdFile("tab.TXT").toStdString());

    Select("s");
    Run(DiagnosticVerbs(), 141, "~TimeSurfEval");
    const std::string t = Reported();
    // Only the fixed words are compared, as the times change from run to run.
    EXPECT_NE(t.find("\nBSurf s\n40401 single evaluations in "), std::string::npos) << t;
    EXPECT_NE(t.find("table evaluation in "), std::string::npos) << t;

    Select("");
    Run(DiagnosticVerbs(), 90, "~TestEval 3", false);
    EXPECT_EQ(Reported().rfind("3 evaluations of entire model took:\n\n\t", 0), 0u) << Reported();
    // A given 0 is kept as 0 and not taken for a missing count, which means 1 as in the next call.
    Run(DiagnosticVerbs(), 90, "~TestEval 0", false);
    EXPECT_EQ(Reported().rfind("0 evaluations of entire model took:\n\n\t", 0), 0u) << Reported();
    Select("a");
    Run(DiagnosticVerbs(), 90, "~TestEval", false);
    EXPECT_EQ(Reported().rfind("1 evaluation of AbsPoint a took:", 0), 0u) << Reported();
    Select("a b");
    Run(DiagnosticVerbs(), 90, "~TestEval 2", false);
    EXPECT_EQ(Reported().rfind("2 evaluations of 2 objects took:", 0), 0u) << Reported();
    // The selection and the line are those of the run before, so the silence can come only from
    // the quiet flag.
    Run(DiagnosticVerbs(), 90, "~TestEval 2", true);
    EXPECT_EQ(Reported(), "<none>") << "quiet runs report nothing";
}

} // namespace
