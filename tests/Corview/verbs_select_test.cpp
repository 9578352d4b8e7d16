// Selection verbs called directly: names and patterns, intermediate
// objects, objects for a component, a random order and a block solid.
#include "document/selection_set.h"
#include "support/verb_fixture_b.h"

#include <cmath>

namespace {

using verbtest::VerbTest;

const char kModel[] = "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                      "AbsPoint d 12 1 / 0 4 2 ;\nRelPoint r 12 1 / a 1 1 1 ;\n"
                      "BCurve k 10 1 8x2 / * 3 { a b c d } ;\nLine ln 10 1 8x1 / * a b ;\n"
                      "Line lr 10 1 8x1 / * r b ;\n"
                      "AbsPoint p1 12 1 / 0.5 0.5 0.5 ;\nAbsPoint p2 12 1 / 5 5 5 ;\n"
                      "ObjectList sup / { a } ;\nObjectList prod / { ln } ;\n";

class SelectVerbs : public VerbTest {
protected:
    void SetUp() override { Open(kModel); }
    kx_OBJ Block(const char *name, double x0, double x1)
    {
        const kx_OBJ d = kx_DEFAULTOBJECT;
        kx_OBJ lo = Build((std::string(name) + "0").c_str(), "AbsPoint", {x0, 0.0, 0.0});
        kx_OBJ hi = Build((std::string(name) + "1").c_str(), "AbsPoint", {x1, 2.0, 3.0});
        return Build(name, "BlockSolid", {d, d, d, d, lo, hi}, {3, 1, 3, 1, 3, 1, 0});
    }
};

TEST_F(SelectVerbs, WordsAndSelectionsGiveTheirTextsAndSelections)
{
    struct Case {
        int verb;
        const char *before; // selection before the line
        const char *line;
        const char *after;    // selection after it
        const char *reported; // "<none>" when nothing is reported
    };
    const Case cases[] = {
        {12, "c", "Select a b", "a b", "<none>"},
        {12, "a b", "Select", "", "<none>"},
        {12, "", "Select p? nosuch", "p1 p2", "<none>"},
        {12, "", "Select l*", "ln lr", "<none>"},
        {26, "a", "Select+ c b", "a c b", "<none>"},
        {26, "a", "Select+", "a", "<none>"},
        {35, "a b", "Select- a", "b", "<none>"},
        {35, "a", "Select- b zz", "a", "<none>"},
        {35, "a p1 p2", "Select- p*", "a", "<none>"},
        // The supports a and r lead to lr; strictly between a and lr lies r.
        {159, "a lr", "SelectIntermedObjs 1 0", "r", "\nSelected 1 objects."},
        {159, "a lr", "SelectIntermedObjs 1 1", "r a", "\nSelected 2 objects."},
        // Unless told, the dependents stay in and the supports do not.
        {159, "a lr", "SelectIntermedObjs 1", "r lr", "\nSelected 2 objects."},
        {159, "a", "SelectIntermedObjs 1", "a",
         "\nAt least one support and one dependent must be selected.\nand nsupports must be specified."},
        {159, "a lr", "SelectIntermedObjs", "a lr",
         "\nAt least one support and one dependent must be selected.\nand nsupports must be specified."},
        {159, "a lr", "SelectIntermedObjs 2", "a lr",
         "\nSelection set must contain at least 1 support and 1 dependent."},
        {165, "sup", "SelectForComponent", "sup", "\nRequires 2 ObjectLists selected"},
        {165, "sup k", "SelectForComponent", "sup k", "\nRequires 2 ObjectLists selected"},
        {178, "a b", "~ScrambleSS 3", "a b", "<none>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Select(c.before);
        view.hints.clear();
        CommandContext ctx = Run(SelectionVerbs(), c.verb, c.line);
        EXPECT_EQ(ctx.result, 0);
        EXPECT_EQ(Selection(), c.after);
        const std::string expected = c.reported[0] == '\n' ? "Command: " + std::string(c.line) + c.reported
                                                           : std::string(c.reported);
        EXPECT_EQ(Reported(), expected);
    }
    // A count that is not a number is no count (the interpreter refuses
    // the line whole); the selection stays.
    Select("a lr");
    EXPECT_THROW(Run(SelectionVerbs(), 159, "SelectIntermedObjs x"), MalformedNumber);
    EXPECT_EQ(Selection(), "a lr");
}

TEST_F(SelectVerbs, EveryVerbButWildcardNeedsAModel)
{
    for (int verb : {12, 26, 35, 159, 165, 178, 179}) {
        CommandContext ctx = Run(SelectionVerbs(), verb, "Select a", true, false);
        EXPECT_EQ(ctx.result, 2) << verb;
    }
    CommandContext ctx = Run(SelectionVerbs(), 25, "Wildcard a* abc", true, false);
    EXPECT_EQ(ctx.result, 0);
    EXPECT_EQ(Reported(), "a* abc 1");
    Run(SelectionVerbs(), 25, "Wildcard a?", true, false);
    EXPECT_EQ(Reported(), "a?  0") << "an empty test text";
    Run(SelectionVerbs(), 25, "Wildcard", true, false);
    EXPECT_EQ(Reported().substr(0, 2), "* ");
}

TEST_F(SelectVerbs, PatternsPassTheFiltersAndExactNamesDoNot)
{
    doc->SetCurrentFilterWord(doc->CurrentFilterWord() & ~uint32_t(FILTER_POINTS));
    Run(SelectionVerbs(), 12, "Select p? ln");
    EXPECT_EQ(Selection(), "ln") << "the filtered points are left out of the pattern";
    Run(SelectionVerbs(), 12, "Select p1");
    EXPECT_EQ(Selection(), "p1");
    EXPECT_EQ(view.hints.back(), HINT_SELECTION);
}

TEST_F(SelectVerbs, ScrambleIsARepeatablePermutation)
{
    Select("a b c d p1");
    Run(SelectionVerbs(), 178, "~ScrambleSS 11");
    const std::string first = Selection();
    Select("a b c d p1");
    Run(SelectionVerbs(), 178, "~ScrambleSS 11");
    EXPECT_EQ(Selection(), first) << "the same seed gives the same order";
    std::vector<std::string> names;
    std::istringstream in(first);
    for (std::string w; in >> w;)
        names.push_back(w);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "p1"}));
    EXPECT_EQ(Reported(), "<none>");
    // The order is the kernel's permutation of 1..5 for the seed, applied
    // to the selection as it stood.
    SDAI perm{0, nullptr};
    kx_RandomPermutation(11, 1, 5, &perm);
    const char *const before[] = {"a", "b", "c", "d", "p1"};
    std::string expected;
    for (int i = 0; i < perm.count; ++i)
        expected += (i ? " " : "") + std::string(before[perm.data[i] - 1]);
    kx_RedimSDAI(&perm, 0);
    EXPECT_EQ(first, expected);
    EXPECT_NE(first, "a b c d p1") << "the seed gives an order of its own";
}

// A name that names nothing fails the line of Select and Select+; Select-
// passes it over.
TEST_F(SelectVerbs, AMissingNameFailsTheLineOfSelectOnly)
{
    Select("a b");
    Run(SelectionVerbs(), 35, "Select- zz");
    EXPECT_EQ(interp.LastOutcome().failure, QString());
    EXPECT_EQ(Selection(), "a b");
    Run(SelectionVerbs(), 12, "Select a nosuch");
    EXPECT_EQ(interp.LastOutcome().failure, QStringLiteral("No object of this name: 'nosuch'"));
    EXPECT_EQ(Selection(), "a");
}

// The gathering on fixtures whose findings a wrong rule would change: the
// line lr rests on b and on r, which rests on a, so supports a, b and c
// carry it with r gathered between and c unused; the line ln needs b,
// which the supports {a} lack, so b is gathered with it.
TEST_F(SelectVerbs, ComponentGatheringWritesItsFindings)
{
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "ObjectList sup3 / { a b c } ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "ObjectList prodr / { lr } ;", nullptr), nullptr);
    const QString file = CmdFile("%Select.txt");
    Select("sup3 prodr");
    Run(SelectionVerbs(), 165, "SelectForComponent");
    std::string rep = Reported();
    EXPECT_NE(rep.find("\nSuccess.\n2 objects are selected.\nThere was 1 unused support.\nFile saved: " +
                       file.toStdString()),
              std::string::npos)
        << rep;
    std::string chosen = Selection();
    EXPECT_TRUE(chosen == "r lr" || chosen == "lr r") << chosen;
    EXPECT_TRUE(QFile::exists(file));

    // The products' supports that are not allowed are gathered with them,
    // pass after pass: ln brings b; a, allowed, is used.
    QFile::remove(file);
    Select("sup prod");
    Run(SelectionVerbs(), 165, "SelectForComponent");
    rep = Reported();
    EXPECT_NE(rep.find("\nSuccess.\n2 objects are selected.\nThere were 0 unused supports.\nFile saved: " +
                       file.toStdString()),
              std::string::npos)
        << rep;
    EXPECT_EQ(Selection(), "ln b");
    EXPECT_TRUE(QFile::exists(file));
    // A command path that cannot take the file is said so, never "saved".
    interp.SetCommandPath(QDir(cmdDir.path()).filePath(QStringLiteral("missing")));
    Select("sup prod");
    CommandContext ctx = Run(SelectionVerbs(), 165, "SelectForComponent");
    EXPECT_EQ(ctx.message.Text().contains(QStringLiteral("File saved")), false);
    EXPECT_TRUE(ctx.message.Text().contains(QStringLiteral("File could not be written: ")));
}

TEST_F(SelectVerbs, BlockSelectsByInsideOnOrOutside)
{
    kx_OBJ box = Block("box", 0.0, 1.0);
    ASSERT_NE(box, nullptr);
    // The block runs 0..1 x 0..2 x 0..3; its corner points are its supports.
    Select("box");
    Run(SelectionVerbs(), 179, "SelectByBlock");
    EXPECT_EQ(Selection(), "p1");
    EXPECT_EQ(Reported(), "Command: SelectByBlock\n\n1 point was selected.");
    // Nothing selected: the only visible block; code 6 on or outside.
    Select("");
    Run(SelectionVerbs(), 179, "SelectByBlock 6");
    EXPECT_EQ(Selection(), "a b c d r p2");
    EXPECT_EQ(Reported(), "Command: SelectByBlock 6\n\n6 points were selected.");

    const std::string need = "\n Command requires either:\n(1) one BlockSolid (by itself) in the selection set, or\n"
                             "(2) nothing selected, and one visible BlockSolid in the model.";
    Select("a");
    Run(SelectionVerbs(), 179, "SelectByBlock");
    EXPECT_EQ(Reported(), "Command: SelectByBlock" + need);
    Select("a box");
    Run(SelectionVerbs(), 179, "SelectByBlock");
    EXPECT_EQ(Reported(), "<none>") << "two selected: nothing happens";
    EXPECT_EQ(Selection(), "a box");
    Block("box2", 5.0, 6.0);
    Select("");
    Run(SelectionVerbs(), 179, "SelectByBlock");
    EXPECT_EQ(Reported(), "Command: SelectByBlock" + need) << "two visible blocks";
}

// A block in a frame turned 45 degrees about z (origin at its first
// corner, (2, 0, 0)), 2 x 1 x 1 along the frame's axes: the point at
// frame (0.2, 0.9, 0.5) lies inside though it is off the world box of the
// corners, and (2.6, 0.2, 0.5) lies outside though it is within that box.
TEST_F(SelectVerbs, BlockInATurnedFrameSelectsByItsOwnAxes)
{
    const double c = std::sqrt(0.5);
    kx_OBJ lo = Build("tlo", "AbsPoint", {2.0, 0.0, 0.0});
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "RPYFrame tf 1 1 / 0 tlo * 0 0 45 ;", nullptr), nullptr);
    kx_OBJ hi = Build("thi", "AbsPoint", {2 + 2 * c - c, 2 * c + c, 1.0});
    Build("pin", "AbsPoint", {2 + 0.2 * c - 0.9 * c, 0.2 * c + 0.9 * c, 0.5});
    Build("pout", "AbsPoint", {2.6, 0.2, 0.5});
    const kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ box = Build("tbox", "BlockSolid", {d, d, d, O("tf"), lo, hi}, {3, 1, 3, 1, 3, 1, 0});
    ASSERT_NE(box, nullptr);
    Select("tbox");
    Run(SelectionVerbs(), 179, "SelectByBlock");
    EXPECT_EQ(Selection(), "pin");
    EXPECT_EQ(Reported(), "Command: SelectByBlock\n\n1 point was selected.");
    Select("tbox");
    Run(SelectionVerbs(), 179, "SelectByBlock 4");
    EXPECT_EQ(Selection(), "a b c d r p1 p2 pout");
}

} // namespace
