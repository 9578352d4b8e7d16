// Object and layer verbs called directly: values, creation, deletion,
// visibility, layers, replacement, sorting, renaming, components and copies.
#include "support/verb_fixture_b.h"

#include "document/replace_support.h"

#include <QThread>

#include <algorithm>

namespace {

using verbtest::VerbTest;

const char kModel[] = "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                      "RelPoint r 12 1 / a 1 1 1 ;\nLine ln 10 1 8x1 / * a b ;\n"
                      "AbsPoint p1 12 1 / 0.5 0.5 0.5 ;\nAbsPoint p2 12 1 / 5 5 5 ;\n"
                      "Variable v / 2.5 L ;\n";

class ObjectVerbs : public VerbTest {
protected:
    void SetUp() override { Open(kModel); }
    double X(const char *name)
    {
        double p[3] = {0, 0, 0};
        EXPECT_EQ(kx_EvalPoint(O(name), p), 1) << name;
        return p[0];
    }
    std::string Msg(const CommandContext &ctx) { return ctx.message.Text().toStdString(); }
};

TEST_F(ObjectVerbs, EveryVerbNeedsAModel)
{
    for (int verb : {13, 14, 29, 30, 31, 32, 33, 34, 60, 74, 88, 94, 126, 131, 144})
        EXPECT_EQ(Run(ObjectLayerVerbs(), verb, "Verb 1 2 3", true, false).result, 2) << verb;
}

TEST_F(ObjectVerbs, SetFloatAndSetInteger)
{
    struct Case {
        int verb;
        const char *line;
        double x;             // a's x afterwards
        const char *reported; // after the line; "<none>" for nothing
        int undo;             // undo images added
    };
    const Case cases[] = {
        {14, "SetFloat a 1 3.5", 3.5, "<none>", 1},
        {14, "SetFloat a 1 -1 0", -1.0, "<none>", 0},
        {14, "SetFloat a 9 4", -1.0, "<none>", 0},
        {14, "SetFloat a 1", -1.0, "<none>", 0},
        {14, "SetFloat zz 1 4", -1.0, "SetFloat failed; no such object.", 0},
        {14, "SetFloat a 1 b", -1.0, "<none>", 1}, // not a real: nothing set, still redrawn
        {14, "SetFloat a 1 v", 2.5, "<none>", 1},  // a real object becomes the support
        // Numbers no object can hold are refused; the support stays.
        {14, "SetFloat a 1 nan", 2.5, "SetFloat failed; not a finite number.", 0},
        {14, "SetFloat a 1 -inf", 2.5, "SetFloat failed; not a finite number.", 0},
        {14, "SetFloat a 1 1e999", 2.5, "SetFloat failed; not a finite number.", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const int before = doc->ChangeCounter();
        CommandContext ctx = Run(ObjectLayerVerbs(), c.verb, c.line);
        EXPECT_EQ(ctx.result, 0);
        EXPECT_DOUBLE_EQ(X("a"), c.x);
        EXPECT_EQ(Reported(), c.reported);
        EXPECT_EQ(doc->ChangeCounter() - before, c.undo);
    }
    EXPECT_EQ(doc->CurrentObject(), O("a"));
    kx_OBJ ln = O("ln");
    ASSERT_GE(kx_NIntegers(ln), 1);
    int32_t before = 0;
    kx_GetObjectInt(ln, 0, &before);
    Run(ObjectLayerVerbs(), 13, "SetInteger ln 1 " + std::to_string(before + 3) + " 0");
    int32_t after = 0;
    kx_GetObjectInt(ln, 0, &after);
    EXPECT_EQ(after, before + 3);
    EXPECT_TRUE(doc->IsModified()) << "a change without an undo image is still a change";
    Run(ObjectLayerVerbs(), 13, "SetInteger ln 99 1");
    kx_GetObjectInt(ln, 0, &after);
    EXPECT_EQ(after, before + 3);
}

TEST_F(ObjectVerbs, CreateFromModelTextMarksTheModelModified)
{
    doc->SetModifiedFlag(false);
    CommandContext ok = Run(ObjectLayerVerbs(), 29, "Create AbsPoint q 12 1 / 1 2 3");
    EXPECT_EQ(ok.result, 0);
    EXPECT_EQ(Reported(), "<none>");
    ASSERT_NE(kx_GetObjectFromName(model, "q"), nullptr);
    EXPECT_DOUBLE_EQ(X("q"), 1.0);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->CurrentObject(), O("q"));
    // The verb by number: the text after the verb word, whatever its length.
    Run(ObjectLayerVerbs(), 29, "#29 AbsPoint q2 12 1 / 4 5 6 ;");
    ASSERT_NE(kx_GetObjectFromName(model, "q2"), nullptr);
    EXPECT_DOUBLE_EQ(X("q2"), 4.0);

    struct Case {
        const char *line;
        const char *reported;
    };
    const Case bad[] = {
        {"Create Nonsense x 1 / 0 ;", "'Nonsense'\nis not a recognized entity name."},
        {"Create AbsPoint a 12 1 / 0 0 0", "Object name:\n'a'\n is already in use."},
        {"Create AbsPoint abcdefghijklmnopq 12 1 / 0 0 0", "Object name:\n'abcdefghijklmnopq'\n is too long."},
        {"Create Line l2 10 1 8x1 / * a zz ;", "Object referenced 1 nonexistent support.\nCommand aborted"},
        {"Create Line l3 10 1 8x1 / * yy zz ;", "Object referenced 2 nonexistent supports.\nCommand aborted"},
        {"Create", "<none>"},
        // Names the model text reads back as something else, or not at all.
        {"Create AbsPoint 5 12 1 / 0 0 0", "Invalid object name: 5\n error 29"},
        {"Create AbsPoint 1e2 12 1 / 0 0 0", "Invalid object name: 1e2\n error 29"},
        {"Create AbsPoint ABS 12 1 / 0 0 0", "Invalid object name: ABS\n error 29"},
        {"Create AbsPoint a.b 12 1 / 0 0 0", "Invalid object name: a.b\n error 29"},
    };
    for (const Case &c : bad) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(ObjectLayerVerbs(), 29, c.line).result, 0);
        EXPECT_EQ(Reported(), c.reported);
    }
    for (const char *name : {"5", "1e2", "ABS", "a.b"}) EXPECT_EQ(kx_GetObjectFromName(model, name), nullptr) << name;
    EXPECT_EQ(kx_GetObjectFromName(model, "l2"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(model, "zz"), nullptr) << "the placeholder goes with the refused object";
    EXPECT_EQ(kx_GetObjectFromName(model, "yy"), nullptr);
    // Objects that the missing support leaves in error go the same way,
    // their placeholders with them.
    const int objects = kx_NObjects(model);
    for (const char *line : {"Create Line lz 10 1 8x1 / * zz ;", "Create Line ly 10 1 8x1 / * a zz b ;"}) {
        SCOPED_TRACE(line);
        Run(ObjectLayerVerbs(), 29, line);
        EXPECT_EQ(Reported(), "Object referenced 1 nonexistent support.\nCommand aborted");
        EXPECT_EQ(kx_GetObjectFromName(model, "zz"), nullptr);
        EXPECT_EQ(kx_NObjects(model), objects);
    }

    // A line whose object comes out in error fails and leaves nothing:
    // "Object had error %d." with the number users see, no object, no
    // placeholder, no redraw of the model, no undo image, the model
    // unchanged and the current object kept. Limits the wrong way round,
    // units that do not match, a record short of its values, an arc
    // through points in a line (in error only once it is evaluated).
    const struct {
        const char *line, *name;
        int number; // the error number users see; 0: any
    } inError[] = {{"Create Variable lim / 5 ( 10, 1 ) ;", "lim", 191},
                   {"Create Formula fm / { v + 1 } M ;", "fm", 0},
                   {"Create RelPoint bad 9 1 / a 1 2 ;", "bad", 104},
                   {"Create AbsPoint zz 1 1 / 1 2 ;", "zz", 104},
                   {"Create Arc arc 10 1 8x1 / * 4 k1 k2 k3 ;", "arc", 0}};
    for (const char *line : {"Create AbsPoint k1 12 1 / 1 2 3 ;", "Create AbsPoint k2 12 1 / 4 -1 0.5 ;",
                             "Create AbsPoint k3 12 1 / -2 5 5.5 ;"})
        Run(ObjectLayerVerbs(), 29, line);
    const int withPoints = kx_NObjects(model);
    for (const auto &c : inError) {
        SCOPED_TRACE(c.line);
        Select("a");
        doc->SetCurrentObject(O("a"));
        const int images = doc->ChangeCounter();
        view.hints.clear();
        doc->SetModifiedFlag(false);
        Run(ObjectLayerVerbs(), 29, c.line);
        EXPECT_EQ(kx_GetObjectFromName(model, c.name), nullptr);
        EXPECT_EQ(kx_NObjects(model), withPoints);
        EXPECT_FALSE(doc->IsModified());
        const std::string said = Reported();
        EXPECT_EQ(said.rfind("Object had error ", 0), 0u) << said;
        EXPECT_NE(said.find(".\nNo object was created."), std::string::npos) << said;
        if (c.number)
            EXPECT_EQ(said, "Object had error " + std::to_string(c.number) + ".\nNo object was created.");
        EXPECT_EQ(doc->ChangeCounter(), images);
        EXPECT_EQ(std::count(view.hints.begin(), view.hints.end(), int(HINT_MODEL_CHANGED)), 0);
        EXPECT_EQ(doc->CurrentObject(), O("a"));
    }
    // The next save holds none of them.
    const QString saved = dir.filePath(QStringLiteral("kept.vz2"));
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    for (const char *record : {"Variable lim ", "Formula fm ", "RelPoint bad ", "AbsPoint zz ", "Arc arc "})
        EXPECT_FALSE(text.contains(record)) << record;
}

TEST_F(ObjectVerbs, DeleteShowHideAndTopoSort)
{
    Select("p2");
    Run(ObjectLayerVerbs(), 30, "Delete");
    EXPECT_EQ(kx_GetObjectFromName(model, "p2"), nullptr);
    EXPECT_EQ(Reported().rfind("Command: Delete\n1 objects, ", 0), 0u) << Reported();
    Select("a");
    const int changes = doc->ChangeCounter();
    Run(ObjectLayerVerbs(), 30, "Delete");
    EXPECT_NE(kx_GetObjectFromName(model, "a"), nullptr) << "a has dependents";
    EXPECT_EQ(Reported(), "Command: Delete\n1 objects,    0.000 sec.");
    EXPECT_EQ(doc->ChangeCounter(), changes);

    Select("p1");
    Run(ObjectLayerVerbs(), 32, "Hide");
    EXPECT_LE(kx_GetObjectVis(O("p1")), 0);
    Run(ObjectLayerVerbs(), 31, "Show xyz");
    EXPECT_LE(kx_GetObjectVis(O("p1")), 0) << "another word does nothing";
    Run(ObjectLayerVerbs(), 32, "Hide all");
    EXPECT_LE(kx_GetObjectVis(O("b")), 0);
    Run(ObjectLayerVerbs(), 31, "Show ALL");
    EXPECT_GT(kx_GetObjectVis(O("p1")), 0);
    EXPECT_GT(kx_GetObjectVis(O("b")), 0);

    view.hints.clear();
    const int before = doc->ChangeCounter();
    Run(ObjectLayerVerbs(), 74, "TopoSort");
    EXPECT_EQ(doc->ChangeCounter(), before + 1);
    EXPECT_EQ(view.hints, std::vector<int>{HINT_MODEL_CHANGED});
}

TEST_F(ObjectVerbs, LayersOnOffCurrentAndMove)
{
    ASSERT_EQ(doc->SetCurrentLayer(7), 1);
    Run(ObjectLayerVerbs(), 34, "LayerOff 7, 16-18");
    for (int l : {16, 17, 18})
        EXPECT_EQ(kx_GetLayerState(model, l), 0) << l;
    EXPECT_EQ(kx_GetLayerState(model, 7), 1) << "the current layer keeps its state";
    EXPECT_EQ(kx_GetLayerState(model, 19), 1);
    Run(ObjectLayerVerbs(), 33, "LayerOn 18-17");
    EXPECT_EQ(kx_GetLayerState(model, 17), 1);
    EXPECT_EQ(kx_GetLayerState(model, 16), 0);
    Run(ObjectLayerVerbs(), 34, "LayerOff all");
    EXPECT_EQ(kx_GetLayerState(model, 7), 0) << "all takes the current layer too";
    view.hints.clear();
    const int before = doc->ChangeCounter();
    Run(ObjectLayerVerbs(), 33, "LayerOn 300");
    EXPECT_EQ(kx_GetLayerState(model, 44), 0);
    EXPECT_EQ(doc->ChangeCounter(), before + 1) << "still an undo image";
    EXPECT_EQ(view.hints, std::vector<int>{HINT_LAYERS});
    Run(ObjectLayerVerbs(), 33, "LayerOn");
    EXPECT_EQ(doc->ChangeCounter(), before + 1) << "no argument: nothing";

    Run(ObjectLayerVerbs(), 88, "CurrentLayer 12");
    EXPECT_EQ(doc->CurrentLayer(), 12);
    Run(ObjectLayerVerbs(), 88, "CurrentLayer 300", false);
    EXPECT_EQ(Reported(), "300 is out of range for layer number (0-255)");
    Run(ObjectLayerVerbs(), 88, "CurrentLayer 300", true);
    EXPECT_EQ(Reported(), "<none>") << "quiet: nothing";
    EXPECT_EQ(doc->CurrentLayer(), 12);

    struct Case {
        const char *line;
        const char *reported;
    };
    const Case cases[] = {
        {"MoveLayer 3 256", "Destination layer out of range."},
        {"MoveLayer -1 4", "Source layer out of range."},
        {"MoveLayer 3 4 2", "Parameter 3 is invalid."},
        {"MoveLayer 3 4 1 x", "Parameter 4 is invalid."},
        {"MoveLayer 3", "<none>"},
        {"MoveLayer 0 4", "8 objects were moved\n from layer 0 to layer 4"},
        {"MoveLayer 4 5 1 0", "8 objects were moved\n from layer 4 to layer 5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Run(ObjectLayerVerbs(), 131, c.line);
        EXPECT_EQ(Reported(), c.reported);
    }
    EXPECT_EQ(kx_GetObjectLayer(O("a")), 5);
}

TEST_F(ObjectVerbs, ReplaceMovesDependentsAndDeletesOnlyWhenItMay)
{
    Select("a");
    Run(ObjectLayerVerbs(), 60, "Replace");
    EXPECT_EQ(Reported(), " 2 selected objects required to:\nReplace old with new");

    // p1 has no dependents: told in a box (not reported) unless quiet.
    Select("p1 p2");
    Run(ObjectLayerVerbs(), 60, "Replace", false);
    EXPECT_EQ(Reported(), "<none>");
    ASSERT_FALSE(host.told.isEmpty());
    EXPECT_EQ(host.told.last(), QStringLiteral("'p1' has no dependents."));
    host.told.clear();
    Run(ObjectLayerVerbs(), 60, "Replace 1", true);
    EXPECT_TRUE(host.told.isEmpty());
    EXPECT_EQ(kx_GetObjectFromName(model, "p1"), nullptr) << "deleted with 1";

    // r depends on a: it keeps a, which cannot then be deleted.
    Select("a r");
    Run(ObjectLayerVerbs(), 60, "Replace 1");
    EXPECT_EQ(Reported(), "Cannot delete a,\nit still has dependents.");
    EXPECT_NE(kx_GetObjectFromName(model, "a"), nullptr);
    EXPECT_TRUE(kx_IsSupport(O("ln"), O("r"))) << "the line moved to r";

    Select("b c");
    Run(ObjectLayerVerbs(), 60, "Replace 1");
    EXPECT_EQ(kx_GetObjectFromName(model, "b"), nullptr);
    EXPECT_TRUE(kx_IsSupport(O("ln"), O("c")));
}

// A replacement the kernel refuses changes nothing, deletes nothing and says
// why: the two Variables (reals are never replaced), the line
// failing in a script, a box otherwise.
TEST_F(ObjectVerbs, RefusedReplaceKeepsTheOldObjectAndItsDependents)
{
    Close();
    Open("Variable ratio / 2.5 ;\nFormula g / { ratio * 1.5 } ;\nVariable ratio2 / 3.0 ;\n");
    doc->SetModifiedFlag(false);
    const int changes = doc->ChangeCounter();
    const QString why = QStringLiteral("'ratio2' does not qualify as a replacement for 'ratio'");
    Select("ratio ratio2");
    Run(ObjectLayerVerbs(), 60, "Replace 1");
    EXPECT_EQ(interp.LastOutcome().failure, why);
    Select("ratio ratio2");
    Run(ObjectLayerVerbs(), 60, "Replace 1", false);
    ASSERT_FALSE(host.told.isEmpty());
    EXPECT_EQ(host.told.last(), why);
    ASSERT_NE(kx_GetObjectFromName(model, "ratio"), nullptr);
    kx_OBJ sup = nullptr;
    ASSERT_EQ(kx_GetObjectSup(O("g"), 0, &sup), 0);
    EXPECT_EQ(sup, O("ratio"));
    double g = 0;
    ASSERT_EQ(kx_GetRealValue(O("g"), &g), 1);
    EXPECT_DOUBLE_EQ(g, 3.75);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->ChangeCounter(), changes);
}

// The same object selected twice never replaces itself: the Replace verb
// asks what Edit/Replace asks, refuses, and the object and its dependents
// stay as they were.
TEST_F(ObjectVerbs, AnObjectSelectedTwiceIsNoReplacementForItself)
{
    const int changes = doc->ChangeCounter();
    doc->SetModifiedFlag(false);
    for (bool quiet : {true, false}) {
        Select("a a");
        ASSERT_EQ(doc->GetCurrentSelectionSetSize(), 2);
        EXPECT_FALSE(CanEditReplace(*doc));
        Run(ObjectLayerVerbs(), 60, "Replace 1", quiet);
        const QString why = QStringLiteral("'a' does not qualify as a replacement for 'a'");
        if (quiet)
            EXPECT_EQ(interp.LastOutcome().failure, why);
        else {
            ASSERT_FALSE(host.told.isEmpty());
            EXPECT_EQ(host.told.last(), why);
        }
        ASSERT_NE(kx_GetObjectFromName(model, "a"), nullptr);
        EXPECT_TRUE(kx_IsSupport(O("ln"), O("a")));
        EXPECT_TRUE(kx_IsSupport(O("r"), O("a")));
    }
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->ChangeCounter(), changes);
}

// Nobody answers the question on a large deletion's time in a quiet run:
// the objects the line asked to delete go, and its report says the
// question was passed over. The user still gets the question.
TEST_F(ObjectVerbs, QuietDeleteOfMoreThan2000ObjectsDeletesThem)
{
    Close();
    std::string text;
    for (int i = 0; i < 2001; ++i)
        text += "AbsPoint q" + std::to_string(i) + " 12 1 / " + std::to_string(i) + " 0 0 ;\n";
    Open(text.c_str());
    auto selectAll = [&] {
        doc->SetCurrentSelectionSet(0);
        doc->ClearSelection();
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            doc->AppendToSelection(o);
    };
    selectAll();
    // The user takes a moment over the question and answers No: nothing was
    // deleted, so the line's time of deletion is none, not the time the
    // question waited.
    struct SlowHost : QuietHost {
        int DoAsk(const QString &text, const QString &caption, int flags) override
        {
            QThread::msleep(20);
            return QuietHost::DoAsk(text, caption, flags);
        }
    } slow;
    tmpl.Env().host = &slow;
    const CommandContext asked = Run(ObjectLayerVerbs(), 30, "Delete", false);
    tmpl.Env().host = &host;
    ASSERT_FALSE(slow.told.isEmpty());
    EXPECT_TRUE(slow.told.first().endsWith(QStringLiteral("Proceed with deletion?")));
    EXPECT_EQ(kx_NObjects(model), 2001) << "the user answered No";
    EXPECT_TRUE(asked.message.Text().endsWith(QStringLiteral("\n2001 objects,    0.000 sec.")))
        << asked.message.Text().toStdString();
    host.told.clear();
    selectAll();
    Run(ObjectLayerVerbs(), 30, "Delete");
    EXPECT_TRUE(host.told.isEmpty()) << host.told.join('|').toStdString();
    EXPECT_EQ(kx_NObjects(model), 0);
    EXPECT_TRUE(interp.LastOutcome().failure.isEmpty()) << interp.LastOutcome().failure.toStdString();
    ASSERT_EQ(interp.LastOutcome().notes.size(), 1);
    EXPECT_TRUE(interp.LastOutcome().notes.first().startsWith(QStringLiteral("2001 objects were deleted")));
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ObjectVerbs, RenameObjects)
{
    struct Case {
        const char *line;
        bool quiet;
        const char *reported;
    };
    const Case cases[] = {
        {"RenameObjects P -1", false, "'base' must be 0 or positive.\nNo objects were renamed."},
        {"RenameObjects a;b 1", false, "Illegal characters in root.\nNo objects were renamed."},
        {"RenameObjects P -1", true, "<none>"},
        // A number past the integer range makes no names; it once wrapped
        // round and renamed to P1215752191 and P1215752192.
        {"RenameObjects P 99999999999", false, "Name conflicts prevented renaming.\nNo objects were renamed."},
        {"RenameObjects P 2147483648", false, "Name conflicts prevented renaming.\nNo objects were renamed."},
        {"RenameObjects P 0", false, "2 selected objects were renamed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Select(kx_GetObjectFromName(model, "p1") ? "p1 p2" : "P0 P1");
        Run(ObjectLayerVerbs(), 94, c.line, c.quiet);
        EXPECT_EQ(Reported(), c.reported);
    }
    EXPECT_NE(kx_GetObjectFromName(model, "P0"), nullptr);
    EXPECT_NE(kx_GetObjectFromName(model, "P1"), nullptr);
    // The quiet refusal (the only line here that fails a script's report)
    // still gives the line as failed, in the words the message would have.
    EXPECT_EQ(interp.LastOutcome().failure,
              QStringLiteral("'base' must be 0 or positive.\nNo objects were renamed."));
    Select("");
    Run(ObjectLayerVerbs(), 94, "RenameObjects Q 0", false);
    EXPECT_EQ(Reported(), "<none>") << "nothing selected";
}

TEST_F(ObjectVerbs, LoadComponentReadsItsScalesStrictly)
{
    const std::string dir = cmdDir.path().toStdString();
    struct Case {
        const char *line;
        std::string reported;
    };
    const Case cases[] = {
        {"LoadComponent nofile", "Can't open file: " + dir + "/nofile.VC2"},
        {"LoadComponent \"no file\" *", "Can't open file: " + dir + "/no file.VC2"},
        {"LoadComponent part * 2x", "Parameter 3 is invalid."},
        {"LoadComponent part * 1 abc", "Parameter 4 is invalid."},
        {"LoadComponent part * 1 1 1e999", "Parameter 5 is invalid."},
        {"LoadComponent", "<none>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Run(ObjectLayerVerbs(), 126, c.line);
        EXPECT_EQ(Reported(), c.reported);
    }
    // A file that is no component.
    QFile f(CmdFile("junk.vc2"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a component\n");
    f.close();
    Run(ObjectLayerVerbs(), 126, "LoadComponent junk.vc2 * 2.5");
    EXPECT_EQ(Reported(), "File does not contain component data.");
}

// The verb loads through the document, as the menu does: the selection is
// matched with the supports in order (an object beyond them would be the
// frame), the names of the supports need not exist in the model, and the
// load is in the history.
TEST_F(ObjectVerbs, LoadComponentMatchesTheSelectionAsTheMenuDoes)
{
    Close();
    Open("AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
         "AbsPoint d 12 1 / 12 2 0 ;\nAbsPoint e 12 1 / 12 -5 0 ;\n"
         "BCurve k 10 1 8x2 / * 3\n    { a b c d } ;\n");
    Select("k");
    host.chosen << CmdFile("part.VC2");
    doc->OnComponentSave();
    ASSERT_TRUE(QFile::exists(CmdFile("part.VC2"))) << host.told.join(QLatin1Char('|')).toStdString();
    const auto end = [](kx_OBJ curve) {
        const double t = 1.0;
        double p[3] = {-99, -99, -99};
        EXPECT_NE(kx_EvalCurve(curve, &t, 1, 0, 0, p), 0);
        return std::vector<double>{p[0], p[1], p[2]};
    };

    Select("a b c e");
    CommandContext ctx = Run(ObjectLayerVerbs(), 126, "LoadComponent part Q");
    EXPECT_EQ(ctx.result, 0);
    EXPECT_EQ(Reported(), "<none>");
    kx_OBJ qk = kx_GetObjectFromName(model, "Qk");
    ASSERT_NE(qk, nullptr);
    EXPECT_TRUE(kx_IsSupport(qk, O("e")));
    EXPECT_FALSE(kx_IsSupport(qk, O("d")));
    EXPECT_EQ(end(qk), (std::vector<double>{12, -5, 0}));
    EXPECT_EQ(Selection(), "Qk");
    QFile history(doc->GetHistoryFileName());
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_TRUE(history.readAll().contains(" Component loaded from: " + CmdFile("part.VC2").toLocal8Bit() +
                                           " (1 objects)"));

    // No object carries the supports' names: the four selected are they.
    Close();
    Open("AbsPoint p 12 1 / 0 0 0 ;\nAbsPoint q 12 1 / 10 0 0 ;\nAbsPoint r 12 1 / 10 4 0 ;\n"
         "AbsPoint s 12 1 / 12 -5 0 ;\n");
    Select("p q r s");
    const int before = UndoImages();
    ctx = Run(ObjectLayerVerbs(), 126, "LoadComponent part *");
    EXPECT_EQ(Reported(), "<none>");
    ASSERT_NE(kx_GetObjectFromName(model, "k"), nullptr);
    EXPECT_TRUE(kx_IsSupport(O("k"), O("s")));
    EXPECT_EQ(end(O("k")), (std::vector<double>{12, -5, 0}));
    EXPECT_EQ(UndoImages(), before + 1);
    // Three selected for four supports is refused, the model unchanged.
    Select("p q r");
    Run(ObjectLayerVerbs(), 126, "LoadComponent part Z");
    EXPECT_EQ(Reported(), "Wrong number of supports selected.");
    EXPECT_EQ(kx_GetObjectFromName(model, "Zk"), nullptr);
}

TEST_F(ObjectVerbs, CreateCopiesOfAPatternObject)
{
    Select("ln");
    Run(ObjectLayerVerbs(), 144, "CreateCopies");
    EXPECT_EQ(Reported(),
              "Command: CreateCopies\nError 1:\nFewer than 2 objects were selected.\n\nNo objects were created.");
    Select("ln p1 p2");
    const int before = doc->ChangeCounter();
    Run(ObjectLayerVerbs(), 144, "CreateCopies");
    EXPECT_EQ(Reported(), "Command: CreateCopies\n2 objects created");
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 2);
    EXPECT_TRUE(kx_IsSupport(doc->GetSelectedObject(0), O("p1")));
    EXPECT_TRUE(kx_IsSupport(doc->GetSelectedObject(1), O("p2")));
    EXPECT_EQ(doc->ChangeCounter(), before + 1);
    Select("ln p1");
    Run(ObjectLayerVerbs(), 144, "CreateCopies 0 9");
    EXPECT_EQ(Reported(), "Command: CreateCopies 0 9\nError 6:\nsup_no too large; there aren't that many "
                          "supports.\n\nNo objects were created.");
}

} // namespace
