// Model query verbs called directly: hosts and guests, names, counts,
// error details, reals, extents, sizes and dependency chains.
#include "support/verb_fixture_b.h"

namespace {

using verbtest::VerbTest;

// The model that each test opens. r rests on a, and lr rests on r and b, so a, r, lr form the
// chain that the Relationship test follows. The two Variables also stand in the list vl, in the
// same order. Changing a name or coordinate here changes texts expected below.
std::string ModelText()
{
    std::string t = "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 2 ;\n"
                    "RelPoint r 12 1 / a 1 1 1 ;\nLine ln 10 1 8x1 / * a b ;\nLine lr 10 1 8x1 / * r b ;\n"
                    "Variable v / 2.5 L ;\nVariable w / 3 ;\nObjectList vl / { v w } ;\n";
    // Twelve beads on ln, at 0.05 up to 0.05 + 0.07 * 11 = 0.82. There must be more than ten,
    // since the Guests message stops at ten, and e11 must exist for the UniqueName case that finds
    // it taken.
    for (int i = 0; i < 12; ++i)
        t += "AbsBead e" + std::to_string(i) + " 1 1 / ln " + std::to_string(0.05 + 0.07 * i) + " ;\n";
    return t;
}

class QueryVerbs : public VerbTest {
protected:
    void SetUp() override { Open(ModelText().c_str()); }
};

// The last argument, false, runs the verb without a model; each verb must then return 2, while the
// cases of the next test return 0.
TEST_F(QueryVerbs, EveryVerbNeedsAModel)
{
    for (int verb : {38, 39, 54, 57, 102, 109, 123, 142, 166, 184})
        EXPECT_EQ(Run(ModelQueryVerbs(), verb, "Verb a 1 2", true, false).result, 2) << verb;
}

TEST_F(QueryVerbs, AnswersInTheMessage)
{
    const std::string one = "\n\nCommand requires exactly one object in selection set.";
    struct Case {
        int verb;
        const char *select;
        const char *line;
        std::string reported; // after "Command: line" when it starts with a line end
    };
    // The cases run in order on one model, each setting its own selection first. The size 3.333 of
    // ln is a third of the sum of its extents: (10 + 0 + 0) / 3.
    const Case cases[] = {
        {38, "", "Host", one},
        {38, "a b", "Host", one},
        {38, "a", "Host", "AbsPoint a is hosted by:\n(per tables:)\n(object has no host)\n\n(per digraph:)\n"
                              "(object has no host)\n"},
        {38, "e3", "Host", "AbsBead e3 is hosted by:\n(per tables:)\nLine ln\n\n(per digraph:)\nLine ln\n"},
        {39, "", "Guests", one},
        {39, "a", "Guests", "Guests of AbsPoint a\n  -- none --"},
        {54, "", "UniqueName pt 5 1", "'pt5' base-1 is available."},
        {54, "", "UniqueName e 11 0", "'e11' base-0 is NOT available."},
        {54, "", "UniqueName", "<none>"},
        {57, "", "CountClass 9", "class 9  vis 0  count 2"},
        {57, "", "CountClass", "<none>"},
        {102, "a", "~ErrorDetails", "AbsPoint a\nerror 0\n"},
        {102, "a b", "~ErrorDetails", "<none>"},
        {109, "", "GetFloats a", "AbsPoint a\n       0.000000\n       0.000000\n       0.000000\n"},
        {109, "ln", "GetFloats", "Line ln\nNo Floats!"},
        {109, "", "GetFloats", "<none>"},
        {109, "", "GetFloats nosuch", "<none>"},
        {142, "", "Size", "\nSize of model = "},
        {142, "ln a", "Size", "\nSize of Line ln =    3.333 "},
        {166, "a", "Relationship", "\nRequires 2 objects selected"},
        {166, "b r", "Relationship",
         "\n\nAbsPoint b\nRelPoint r\nNeither object is a descendant of the other."},
        {184, "a", "RealValues", "\nNo real objects were selected."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Select(c.select);
        EXPECT_EQ(Run(ModelQueryVerbs(), c.verb, c.line).result, 0);
        const std::string expected =
            c.reported[0] == '\n' ? "Command: " + std::string(c.line) + c.reported : c.reported;
        // The size of the whole model is not pinned to a number, so only the start of the text is
        // compared; rfind(expected, 0) == 0 means "starts with".
        if (c.verb == 142 && c.select[0] == '\0')
            EXPECT_EQ(Reported().rfind(expected, 0), 0u) << Reported();
        else
            EXPECT_EQ(Reported(), expected);
    }
    EXPECT_FALSE(QFile::exists(CmdFile("%Relation.TXT"))) << "no chain, no file";
}

// The message names e0 to e9 and then says there are more, while the file goes on to e11, so the
// limit of ten holds for the message only.
TEST_F(QueryVerbs, GuestsListTenAndWriteAll)
{
    Select("ln");
    Run(ModelQueryVerbs(), 39, "Guests");
    std::string expected = "Guests of Line ln\n";
    for (int i = 0; i < 10; ++i)
        expected += "AbsBead e" + std::to_string(i) + "\n";
    expected += "  -- more --\n\nFile saved: " + CmdFile("%guests.txt").toStdString();
    EXPECT_EQ(Reported(), expected);
    const std::string file = ReadFile(CmdFile("%guests.txt"));
    EXPECT_NE(file.find("AbsBead e11\n"), std::string::npos) << file;
    EXPECT_EQ(file.rfind("Guests of Line ln\nAbsBead e0\n", 0), 0u);
}

// The heading depends on how many objects are selected: several, one, or none, which stands for
// the whole model. The model's upper limits 10, 4 and 2 are the coordinates of c. Only the
// beginnings are compared.
TEST_F(QueryVerbs, ExtentsOfSelectionAndModel)
{
    Select("a b");
    Run(ModelQueryVerbs(), 123, "Extents");
    EXPECT_EQ(Reported().rfind("Extents for 2 selected objects:\nX   0.0000 10.0000\nY   0.0000  0.0000\n"
                               "Z   0.0000  0.0000\n\nSize:  3.3333\n\nLow X:  AbsPoint a\n",
                               0),
              0u)
        << Reported();
    EXPECT_NE(Reported().find("High X:  AbsPoint b\n"), std::string::npos);
    Select("c");
    Run(ModelQueryVerbs(), 123, "Extents");
    EXPECT_EQ(Reported().rfind("Object extents for AbsPoint c:\nX  10.0000 10.0000\n", 0), 0u) << Reported();
    Select("");
    Run(ModelQueryVerbs(), 123, "Extents");
    EXPECT_EQ(Reported().rfind("Model extents:\nX   0.0000 10.0000\nY   0.0000  4.0000\nZ   0.0000  2.0000\n", 0),
              0u)
        << Reported();
}

// lr is two steps from a, by way of r, hence "2nd generation". Both orders of selection must give
// the same text, with the ancestor listed first.
TEST_F(QueryVerbs, RelationshipTracesTheChainEitherWay)
{
    const std::string path = CmdFile("%Relation.TXT").toStdString();
    for (const char *sel : {"a lr", "lr a"}) {
        SCOPED_TRACE(sel);
        Select(sel);
        Run(ModelQueryVerbs(), 166, "Relationship");
        EXPECT_EQ(Reported(), "Command: Relationship\n\nLine lr is a 2nd generation descendant of AbsPoint a\n"
                              "AbsPoint a\nRelPoint r\nLine lr\nFile saved: " + path + "\n");
    }
    const std::string file = ReadFile(QString::fromStdString(path));
    EXPECT_NE(file.find("color vis layer  name\n  12    1    0  AbsPoint a\n  12    1    0  RelPoint r\n"
                        "  10    1    0  Line lr\n"),
              std::string::npos)
        << file;
}

// With nothing selected the verb reports the Variables of the model. vl holds the same two in the
// same order, so its report must match that text exactly; a heading for the list or another order
// would fail.
TEST_F(QueryVerbs, RealValuesOfModelAndLists)
{
    Select("");
    Run(ModelQueryVerbs(), 184, "RealValues");
    const std::string all = Reported();
    EXPECT_NE(all.find("\nVariable v    2.5000 "), std::string::npos) << all;
    EXPECT_NE(all.find("\nVariable w    3.0000 "), std::string::npos) << all;
    Select("vl");
    Run(ModelQueryVerbs(), 184, "RealValues");
    EXPECT_EQ(Reported(), all) << "the list's Variables, in order";
}

} // namespace
