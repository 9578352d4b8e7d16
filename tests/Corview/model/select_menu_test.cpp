// The Select menu's commands on the document: supports and dependents added
// after a confirmation, object lists expanded, the visibility and class
// filter commands and their marks, and the support-pick window driven
// through the document's requests.
#include "document/selection_set.h"

#include "support/model_fixture.h"

#include <kxkernel/kxkernel.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

// Readable QString failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class SelectMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        tmpl.Env().host = &host;
        const QString path = dir.filePath(QStringLiteral("sel.vz2"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n"
                "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                "AbsPoint d 12 1 / 0 4 2 ;\n"
                "RelPoint r 12 1 / a 1 1 1 ;\n"
                "BCurve k 10 1 8x2 / * 3\n    { a b c d } ;\n"
                "Line ln 10 1 8x1 / * a b ;\n"
                "AbsPoint h 12 -1 / 5 5 5 ;\n"
                "ObjectList ol / { a ln } ;\n"
                "ObjectList outer / { ol c } ;\n"
                "EndModel;\n");
        f.close();
        doc = tmpl.OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        doc->AddView(&view);
        model = doc->Model();
    }
    void TearDown() override {
        SetPickDialogUi(nullptr);
        if (doc) {
            doc->RemoveView(&view);
            doc->OnCloseDocument();
            delete doc;
        }
    }
    kx_OBJ O(const char *name) {
        kx_OBJ o = kx_GetObjectFromName(model, name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    void Select(const std::vector<const char *> &names) {
        doc->OnUseGeneralSet();
        doc->ClearSelection();
        for (const char *n : names)
            doc->AppendToSelection(O(n));
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (kx_OBJ o : *doc->GetCurrentSelectionSet())
            out.push_back(kx_IsSystemObject(o) ? kx_SystemObjectName(o) : kx_GetObjectName(o));
        return out;
    }
    const SelectCommand &Command(int id) {
        const auto &all = SelectCommands();
        auto it = std::find_if(all.begin(), all.end(), [id](const SelectCommand &c) { return c.id == id; });
        EXPECT_NE(it, all.end()) << id;
        return *it;
    }

    QTemporaryDir dir;
    QuietHost host;
    CVzfDocTemplate tmpl;
    CVzfDoc *doc = nullptr;
    kx_MODEL model = nullptr;
    HintRecorder view;
};

using Strings = std::vector<std::string>;

TEST_F(SelectMenuTest, SupportsAndDependentsAreConfirmedThenAdded) {
    struct Case {
        const char *what;
        std::vector<const char *> selected;
        void (*command)(CVzfDoc &);
        Strings added; // in the order of the box
    };
    const Case cases[] = {
        // The default relabel of the curve is a system object: never listed.
        {"supports of a curve", {"k"}, SelectSupports1stGeneration, {"a", "b", "c", "d"}},
        // Only the supports not selected already.
        {"supports, some selected", {"k", "b"}, SelectSupports1stGeneration, {"a", "c", "d"}},
        {"supports of a list, all generations",
         {"outer"},
         SelectSupportsAllGenerations,
         {"ol", "a", "ln", "b", "c"}},
        {"dependents of a point", {"b"}, SelectDependents1stGeneration, {"k", "ln"}},
        {"dependents, all generations", {"b"}, SelectDependentsAllGenerations, {"k", "ln", "ol", "outer"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.selected);
        const Strings before = Names();
        // Cancel: the box is shown, nothing is added.
        host.told.clear();
        host.answers = {kAnswerCancel};
        c.command(*doc);
        ASSERT_EQ(host.told.size(), 1);
        EXPECT_EQ(Names(), before);
        QString expected = QString::asprintf("%d object%s will be added to Selection Set:\n",
                                             int(c.added.size()), c.added.size() == 1 ? "" : "s");
        QStringList lines;
        for (const std::string &n : c.added)
            lines << CVzfDoc::ObjectTypeAndName(O(n.c_str()));
        // The dependents' order is the kernel's: compare the lines as sets
        // and the heading exactly.
        const QString told = host.told.front();
        EXPECT_TRUE(told.startsWith(expected)) << told.toStdString();
        QStringList toldLines = told.mid(expected.size()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        std::sort(toldLines.begin(), toldLines.end());
        lines.sort();
        EXPECT_EQ(toldLines, lines);
        // OK: appended after the selection, with hint 1.
        view.hints.clear();
        host.answers = {kAnswerOk};
        c.command(*doc);
        Strings now = Names();
        ASSERT_EQ(now.size(), before.size() + c.added.size());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), now.begin()));
        std::set<std::string> tail(now.begin() + long(before.size()), now.end());
        EXPECT_EQ(tail, std::set<std::string>(c.added.begin(), c.added.end()));
        EXPECT_NE(std::find(view.hints.begin(), view.hints.end(), int(HINT_SELECTION)), view.hints.end());
    }
}

TEST_F(SelectMenuTest, NothingToAddStillAsksWithThePlural) {
    Select({"k", "a", "b", "c", "d"});
    host.told.clear();
    host.answers = {kAnswerOk};
    view.hints.clear();
    SelectSupports1stGeneration(*doc);
    ASSERT_EQ(host.told.size(), 1);
    EXPECT_EQ(host.told.front(), QStringLiteral("0 objects will be added to Selection Set:\n"));
    EXPECT_EQ(Names(), (Strings{"k", "a", "b", "c", "d"}));
    EXPECT_TRUE(view.hints.empty());
    // One object: no plural.
    Select({"r"});
    host.told.clear();
    host.answers = {kAnswerOk};
    SelectSupports1stGeneration(*doc);
    EXPECT_EQ(host.told.front(), QStringLiteral("1 object will be added to Selection Set:\nAbsPoint a"));
}

TEST_F(SelectMenuTest, SupportsWorkOnTheGeneralSetDuringAPick) {
    Select({"k"});
    HandleList picked;
    doc->PushSupportRequest(nullptr, O("r"), O("r"), 0, 'p', 1, 0, &picked, nullptr, QStringLiteral("Point"));
    ASSERT_TRUE(doc->SupportsSetIsCurrent());
    // The rule keeps the item off while the supports set is current.
    EXPECT_FALSE(Command(33061).enabled(*doc));
    host.answers = {kAnswerOk};
    SelectSupports1stGeneration(*doc);
    // The general set got them; the supports set is current again.
    EXPECT_TRUE(doc->SupportsSetIsCurrent());
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(doc->Selection().size(), 5u);
    doc->OnCancelSupportsSet();
}

TEST_F(SelectMenuTest, ExpandObjectListsByGeneration) {
    Select({"outer", "k"});
    EXPECT_TRUE(Command(33266).enabled(*doc));
    ExpandSelectedObjectLists(*doc, 0);
    EXPECT_EQ(Names(), (Strings{"ol", "c", "k"}));
    ExpandSelectedObjectLists(*doc, 0);
    EXPECT_EQ(Names(), (Strings{"a", "ln", "c", "k"}));
    EXPECT_FALSE(Command(33266).enabled(*doc));
    Select({"outer"});
    ExpandSelectedObjectLists(*doc, 1);
    EXPECT_EQ(Names(), (Strings{"a", "ln", "c"}));
}

TEST_F(SelectMenuTest, VisibilityCommandsSetTheBitsAndMarks) {
    struct Case {
        int id;
        uint32_t bits;
    };
    const Case cases[] = {
        {32962, FILTER_VISIBLE}, {32963, FILTER_HIDDEN}, {33010, FILTER_VISIBLE | FILTER_HIDDEN}};
    const uint32_t both = FILTER_VISIBLE | FILTER_HIDDEN;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // From another state: the bits change, hint 7.
        doc->SetCurrentFilterWord((doc->CurrentFilterWord() & ~both) |
                                  (c.bits == both ? FILTER_VISIBLE : both));
        view.hints.clear();
        Command(c.id).run(*doc);
        EXPECT_EQ(doc->CurrentFilterWord() & both, c.bits);
        EXPECT_EQ(view.hints, std::vector<int>{7});
        for (const Case &other : cases)
            EXPECT_EQ(Command(other.id).checked(*doc), other.id == c.id) << other.id;
        // Again: already so, no refresh.
        view.hints.clear();
        Command(c.id).run(*doc);
        EXPECT_TRUE(view.hints.empty());
    }
    // Hidden only: the visible points fail, the hidden one passes.
    Command(32963).run(*doc);
    EXPECT_EQ(doc->PassesFilters(O("a"), 1), 0);
    EXPECT_EQ(doc->PassesFilters(O("h"), 1), 1);
}

TEST_F(SelectMenuTest, ClassFiltersInvertAndTheDialogKeepsTheBRepBit) {
    const uint32_t start = doc->CurrentFilterWord();
    ASSERT_EQ(start & FILTER_ALL_CLASSES, uint32_t(FILTER_ALL_CLASSES));
    OnInvertClassFilters(*doc);
    EXPECT_EQ(doc->CurrentFilterWord(), start & ~uint32_t(FILTER_ALL_CLASSES));
    EXPECT_EQ(doc->PassesFilters(O("a"), 1), 0);
    OnInvertClassFilters(*doc);
    EXPECT_EQ(doc->CurrentFilterWord(), start);
    // The dialog's fifteen boxes, without the b-rep bit.
    uint32_t boxes = 0;
    for (const ClassFilterBox &b : ClassFilterBoxes())
        boxes |= b.bit;
    EXPECT_EQ(ClassFilterBoxes().size(), 15u);
    EXPECT_EQ(boxes, uint32_t(FILTER_ALL_CLASSES) & ~uint32_t(FILTER_BREPS));
    view.hints.clear();
    ApplyClassFilters(*doc, true, FILTER_CURVES);
    EXPECT_EQ(doc->CurrentFilterWord() & FILTER_ALL_CLASSES, uint32_t(FILTER_CURVES | FILTER_BREPS));
    EXPECT_EQ(doc->PassesFilters(O("a"), 1), 0);
    EXPECT_EQ(doc->PassesFilters(O("k"), 1), 1);
    // Cancel changes nothing but still refreshes.
    ApplyClassFilters(*doc, false, 0);
    EXPECT_EQ(doc->CurrentFilterWord() & FILTER_ALL_CLASSES, uint32_t(FILTER_CURVES | FILTER_BREPS));
    EXPECT_EQ(view.hints, (std::vector<int>{7, 7}));
    // Each toolbar toggle flips its own bit and is checked with it.
    for (const SelectCommand &c : SelectCommands()) {
        if (std::strncmp(c.name, "Select/Filter/", 14) != 0) continue;
        const uint32_t w = doc->CurrentFilterWord();
        const bool was = c.checked(*doc);
        c.run(*doc);
        EXPECT_NE(c.checked(*doc), was) << c.name;
        EXPECT_EQ(__builtin_popcount(w ^ doc->CurrentFilterWord()), 1) << c.name;
    }
}

TEST_F(SelectMenuTest, EnablingRules) {
    Select({});
    EXPECT_TRUE(Command(32781).enabled(*doc));  // All: the model has objects
    EXPECT_FALSE(Command(32803).enabled(*doc)); // Clear: nothing selected
    EXPECT_FALSE(Command(33061).enabled(*doc)); // Supports: nothing selected
    EXPECT_FALSE(Command(32942).enabled(*doc)); // Use Support Set: no pick
    EXPECT_TRUE(Command(32941).checked(*doc));
    Select({"a"});
    EXPECT_TRUE(Command(32803).enabled(*doc));
    EXPECT_TRUE(Command(32785).enabled(*doc));
    EXPECT_FALSE(Command(32956).enabled(*doc)); // Legal Supports: no pick
    HandleList picked;
    doc->PushSupportRequest(nullptr, O("r"), O("r"), 0, 'p', 0, 0, &picked, nullptr, QString());
    EXPECT_TRUE(Command(32942).enabled(*doc));
    EXPECT_TRUE(Command(32942).checked(*doc));
    EXPECT_FALSE(Command(32943).enabled(*doc)); // Invert: a pick waits
    EXPECT_FALSE(Command(32956).enabled(*doc)); // the supports set is current
    EXPECT_TRUE(Command(32956).checked(*doc));  // its word has the bit
    doc->OnUseGeneralSet();
    EXPECT_TRUE(Command(32956).enabled(*doc));
    EXPECT_FALSE(Command(32942).checked(*doc));
    doc->OnCancelSupportsSet();
}

// A pick window that records what the document asks of it.
class RecordingPickUi : public PickDialogUi {
public:
    void Create(CVzfDoc &, int k, const QString &l) override {
        kind = k;
        label = l;
        visible = false;
        ++created;
    }
    void Destroy(CVzfDoc &) override { kind = 0; }
    int Kind(const CVzfDoc &) const override { return kind; }
    void Fill(CVzfDoc &, const QStringList &l, bool ok) override {
        lines = l;
        okEnabled = ok;
    }
    void Show(CVzfDoc &, bool s) override { visible = s; }
    bool Visible(const CVzfDoc &) const override { return kind && visible; }
    bool SelectionSetViewActive(const CVzfDoc &) const override { return selectionView; }
    int kind = 0, created = 0;
    QString label;
    QStringList lines;
    bool okEnabled = false, visible = false, selectionView = false;
};

TEST_F(SelectMenuTest, PickWindowFollowsNestedRequests) {
    RecordingPickUi ui;
    SetPickDialogUi(&ui);
    static int results[2];
    results[0] = results[1] = 0;
    HandleList outer, inner;
    doc->PushSupportRequest(
        [](CVzfDoc *, kx_OBJ, int r, kx_OBJ, int, int, HandleList *, const double *) { results[0] = r; },
        O("k"), O("k"), 0, 'p', 1, 0, &outer, nullptr, QStringLiteral("Points"));
    EXPECT_EQ(ui.kind, 2);
    EXPECT_EQ(ui.label, QStringLiteral("Points"));
    EXPECT_TRUE(ui.visible);
    EXPECT_FALSE(ui.okEnabled);
    doc->SelectObject(O("a"), 0);
    doc->SelectObject(O("b"), 0);
    FillPickDialogList(*doc);
    EXPECT_EQ(ui.lines, (QStringList{QStringLiteral("AbsPoint a"), QStringLiteral("AbsPoint b")}));
    EXPECT_TRUE(ui.okEnabled);
    // An inner request of one support: its own window, hidden while the
    // selection-set view is active.
    ui.selectionView = true;
    doc->PushSupportRequest(
        [](CVzfDoc *, kx_OBJ, int r, kx_OBJ, int, int, HandleList *, const double *) { results[1] = r; },
        O("r"), O("r"), 0, 'p', 0, 0, &inner, nullptr, QStringLiteral("Base"));
    EXPECT_EQ(ui.kind, 1);
    EXPECT_EQ(ui.label, QStringLiteral("Base"));
    EXPECT_FALSE(ui.visible);
    EXPECT_TRUE(ui.lines.isEmpty());
    // Clear Selection Set refills the list.
    doc->SelectObject(O("c"), 0);
    FillPickDialogList(*doc);
    EXPECT_EQ(ui.lines, QStringList{QStringLiteral("AbsPoint c")});
    doc->OnClearSelection();
    EXPECT_TRUE(ui.lines.isEmpty());
    EXPECT_FALSE(ui.okEnabled);
    // Cancel the inner one: the outer window comes back with its picks, as
    // hidden as the inner one was.
    doc->OnCancelSupportsSet();
    EXPECT_EQ(results[1], 2);
    EXPECT_EQ(ui.kind, 2);
    EXPECT_EQ(ui.label, QStringLiteral("Points"));
    EXPECT_EQ(ui.lines, (QStringList{QStringLiteral("AbsPoint a"), QStringLiteral("AbsPoint b")}));
    EXPECT_FALSE(ui.visible);
    // Accept the outer one: no window any more.
    doc->OnAcceptSupportsSet();
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(ui.kind, 0);
    EXPECT_EQ(outer.size(), 2u);
}

TEST_F(SelectMenuTest, ClosingTheDocumentDestroysThePickWindow) {
    RecordingPickUi ui;
    SetPickDialogUi(&ui);
    HandleList picked;
    doc->PushSupportRequest(nullptr, O("k"), O("k"), 0, 'p', 1, 0, &picked, nullptr, QString());
    ASSERT_EQ(ui.kind, 2);
    doc->DeleteContents();
    EXPECT_EQ(ui.kind, 0);
}

} // namespace
