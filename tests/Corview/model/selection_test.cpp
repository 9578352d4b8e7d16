// The document's selection sets and filters, the ranks of pick candidates,
// the drag set of a selection, pending support picks, Select by Name and
// Layer, the locked-object check, the nudge step and the change texts.
#include "document/measure_commands.h"
#include "document/object_edit.h"
#include "document/pick_candidates.h"
#include "document/selection_set.h"

#include "support/model_fixture.h"

#include <kxkernel/kxkernel.h>

namespace {

class SelectionTest : public ::testing::Test {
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
                "BCurve dot 10 1 8x2 / * 3 { c c c } ;\n"
                "AbsPoint h 12 -1 / 5 5 5 ;\n"
                "AbsPoint L3 12 1 L:3 / 1 2 3 ;\n"
                "AbsPoint L9 12 1 L:9 / 1 2 3 ;\n"
                "ObjectList ol / { a ln } ;\n"
                "// a comment\n"
                "EndModel;\n");
        f.close();
        doc = tmpl.OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        doc->AddView(&view);
        model = doc->Model();
    }
    void TearDown() override {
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
    HandleList L(std::initializer_list<const char *> names) {
        HandleList l;
        for (const char *n : names)
            l.push_back(O(n));
        return l;
    }

    QTemporaryDir dir;
    QuietHost host;
    CVzfDocTemplate tmpl;
    CVzfDoc *doc = nullptr;
    kx_MODEL model = nullptr;
    HintRecorder view;
};

TEST_F(SelectionTest, FilterWordDecidesByClassVisibilityLayerAndInversion) {
    const uint32_t all = FILTER_ALL_CLASSES | FILTER_VISIBLE | FILTER_HIDDEN;
    struct Case {
        uint32_t word;
        const char *name;
        int layers;
        int passes;
    };
    const Case cases[] = {
        {all, "a", 1, 1},
        {all & ~uint32_t(FILTER_POINTS), "a", 1, 0},
        {all & ~uint32_t(FILTER_CURVES), "k", 1, 0},
        {all & ~uint32_t(FILTER_POINTS), "k", 1, 1},
        {all & ~uint32_t(FILTER_HIDDEN), "h", 1, 0}, // hidden needs the hidden bit
        {all & ~uint32_t(FILTER_VISIBLE), "h", 1, 1},
        {all & ~uint32_t(FILTER_VISIBLE), "a", 1, 0},
        {all | FILTER_INVERT, "a", 1, 0},
        {(all & ~uint32_t(FILTER_POINTS)) | FILTER_INVERT, "a", 1, 1},
        {all | FILTER_CURRENT_LAYER, "L3", 1, 0}, // current layer is 0
        {all | FILTER_CURRENT_LAYER, "L3", 0, 1}, // layers not tested
        {all & ~uint32_t(FILTER_OBJECTLISTS), "ol", 1, 0},
    };
    for (const Case &c : cases) {
        doc->SetCurrentFilterWord(c.word);
        EXPECT_EQ(doc->PassesFilters(O(c.name), c.layers), c.passes) << c.name << " " << std::hex << c.word;
    }
    // A comment never passes, inverted or not.
    kx_OBJ comment = kx_GetModelFirstObj(model);
    while (comment && kx_GetObjectType(comment) != KX_TYPE_COMMENT)
        comment = kx_GetObjectNextObj(comment);
    ASSERT_NE(comment, nullptr);
    doc->SetCurrentFilterWord(all | FILTER_INVERT);
    EXPECT_EQ(doc->PassesFilters(comment, 1), 0);
}

// A snake is of the curve class in the kernel but has a filter bit of its
// own: the curves bit does not take it and the snakes bit takes nothing else
// of the curve class. Its magnets are points.
TEST_F(SelectionTest, ASnakeIsJudgedByTheSnakesBit) {
    for (const char *s : {"RuledSurf rs 1 1 8x2 8x2 0 / * k ln ;", "AbsMagnet m1 1 1 / rs 0.2 0.3 ;",
                          "AbsMagnet m2 1 1 / rs 0.8 0.7 ;", "LineSnake sn 1 1 8x1 / * m1 m2 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, s, nullptr), nullptr) << s;
    ASSERT_EQ(kx_GetObjectError(O("sn")), 0);
    const uint32_t vis = FILTER_VISIBLE | FILTER_HIDDEN;
    const struct {
        uint32_t word;
        const char *name;
        int passes;
    } cases[] = {
        {FILTER_CURVES | vis, "sn", 0},
        {FILTER_CURVES | vis, "k", 1},
        {FILTER_SNAKES | vis, "sn", 1},
        {FILTER_SNAKES | vis, "k", 0},
        {FILTER_POINTS | vis, "sn", 0},
        {FILTER_POINTS | vis, "m1", 1},
        {FILTER_SURFACES | vis, "rs", 1},
        {(FILTER_ALL_CLASSES & ~uint32_t(FILTER_SNAKES)) | vis | FILTER_INVERT, "sn", 1},
        {(FILTER_ALL_CLASSES & ~uint32_t(FILTER_SNAKES)) | vis | FILTER_INVERT, "k", 0},
    };
    for (const auto &c : cases) {
        doc->SetCurrentFilterWord(c.word);
        EXPECT_EQ(doc->PassesFilters(O(c.name), 1), c.passes) << c.name << " " << std::hex << c.word;
    }
    doc->SetCurrentFilterWord(FILTER_SNAKES | vis);
    doc->OnSelectAll();
    EXPECT_EQ(doc->Selection(), L({"sn"}));
}

// An LSObject (an item of an object list) is taken whatever the filter
// word says: with every class off, only hidden objects allowed, the current
// layer asked for elsewhere, or the word inverted. Select/All then takes it
// alone when nothing else passes.
TEST_F(SelectionTest, AnItemOfAListPassesEveryFilter) {
    SDAH unresolved{0, nullptr};
    kx_OBJ ls = kx_CreateObjectFromSyntax(model, "LSObject ls 12 1 L:9 / ol 2 ;", &unresolved);
    kx_RedimSDAH(&unresolved, 0);
    ASSERT_NE(ls, nullptr);
    ASSERT_EQ(kx_GetObjectType(ls), KX_TYPE_LSOBJECT);
    const uint32_t all = FILTER_ALL_CLASSES | FILTER_VISIBLE | FILTER_HIDDEN;
    const uint32_t words[] = {all,
                              0u,
                              FILTER_HIDDEN,
                              all | FILTER_CURRENT_LAYER,
                              all | FILTER_INVERT,
                              FILTER_INVERT,
                              all & ~uint32_t(FILTER_OBJECTLISTS | FILTER_POINTS)};
    for (const uint32_t w : words) {
        doc->SetCurrentFilterWord(w);
        EXPECT_EQ(doc->PassesFilters(ls, 1), 1) << std::hex << w;
        EXPECT_EQ(doc->PassesFilters(ls, 0), 1) << std::hex << w;
    }
    // Layer 9 switched off: still taken.
    ASSERT_EQ(kx_SetLayerState(model, 9, 0), 0);
    doc->SetCurrentFilterWord(all);
    EXPECT_EQ(doc->PassesFilters(ls, 1), 1);
    doc->SetCurrentFilterWord(0u);
    doc->OnSelectAll();
    EXPECT_EQ(doc->Selection(), HandleList{ls});
}

// The distance tool's pair: two entries, each a point or the default object
// (repeats allowed), never the invalid object; the Distance item follows it.
TEST_F(SelectionTest, TwoPointSelectionTakesPointsAndTheDefaultObject) {
    kx_OBJ a = O("a"), b = O("b"), r = O("r"), k = O("k"), dflt = kx_DEFAULTOBJECT, bad = kx_INVALIDOBJECT;
    const struct {
        HandleList list;
        int two;
    } cases[] = {
        {{a, b}, 1}, {{a, r}, 1},   {{a, dflt}, 1},   {{dflt, a}, 1},    {{dflt, dflt}, 1},
        {{a, a}, 1}, {{a, bad}, 0}, {{bad, dflt}, 0}, {{a, k}, 0},       {{O("ol"), a}, 0},
        {{a}, 0},    {{}, 0},       {{a, b, r}, 0},   {{a, nullptr}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list.size());
        EXPECT_EQ(IsTwoPointSelection(c.list), c.two);
        doc->Selection() = c.list;
        EXPECT_EQ(DistanceEnabled(*doc), c.two == 1);
    }
}

TEST_F(SelectionTest, PrimitivesSelectAllAndInvert) {
    doc->SetCurrentFilterWord(FILTER_ALL_CLASSES | FILTER_VISIBLE | FILTER_HIDDEN);
    EXPECT_EQ(doc->SelectObject(O("a"), 0), 1);
    EXPECT_EQ(doc->AppendToSelection(O("a")), 2); // duplicates allowed
    HandleList out;
    EXPECT_EQ(doc->GetSelectionArray(out, 0, 0), 1);
    EXPECT_EQ(doc->GetSelectionArray(out, 0, 1), 2);
    EXPECT_EQ(doc->RemoveFromSelection(O("a")), 1);
    EXPECT_EQ(doc->GetSelectedObject(0), O("a"));
    EXPECT_EQ(doc->GetSelectedObject(1), nullptr);
    EXPECT_EQ(doc->GetSelectedObject(-1), nullptr);
    // The existing selection access sees the general set.
    EXPECT_EQ(doc->Selection().size(), 1u);
    doc->OnSelectAll();
    const int everything = doc->GetCurrentSelectionSetSize();
    EXPECT_EQ(everything, 12); // every object but the comment
    doc->ClearSelection();
    doc->AppendToSelection(O("a"));
    doc->AppendToSelection(O("k"));
    doc->OnInvertSelection();
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), everything - 2);
    EXPECT_FALSE(doc->IsSelected(O("a")));
    EXPECT_TRUE(doc->IsSelected(O("b")));
    EXPECT_EQ(view.hints.back(), HINT_SELECTION);
}

TEST_F(SelectionTest, RanksChooseOnePointOrSortTies) {
    // One point among curves wins; two points stay, sorted by full name.
    HandleList l = L({"k", "b", "ln"});
    EXPECT_EQ(RankPickCandidates(l), 1);
    EXPECT_EQ(l, L({"b"}));
    l = L({"k", "c", "ln", "b"});
    EXPECT_EQ(RankPickCandidates(l), 4);
    EXPECT_EQ(l, L({"b", "c", "k", "ln"}));
    // A curve of no size competes with points (as drawn: evaluated).
    ASSERT_TRUE(kx_ForceValidTable(O("dot")));
    l = L({"k", "dot"});
    EXPECT_EQ(RankPickCandidates(l), 1);
    EXPECT_EQ(l, L({"dot"}));
    // An object list holding a hit comes first in the list but never wins.
    l = L({"ln", "k"});
    AddContainingLists(model, l);
    EXPECT_EQ(l, L({"ln", "k", "ol"}));
    EXPECT_EQ(RankPickCandidates(l), 3);
    EXPECT_EQ(l.front(), O("ol"));
    l = L({"ln", "ol"});
    EXPECT_EQ(RankPickCandidates(l), 1);
    EXPECT_EQ(l, L({"ln"}));
    l = L({"ol"});
    EXPECT_EQ(RankPickCandidates(l), 1);
    // A plane ranks with the curves: a point beside it wins.
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "ZPlane zp 1 1 / 0.5 ;", nullptr), nullptr);
    l = L({"zp", "b"});
    EXPECT_EQ(RankPickCandidates(l), 1);
    EXPECT_EQ(l, L({"b"}));
}

TEST_F(SelectionTest, DragSetOfACurveTakesItsUnlockedPoints) {
    kx_SetObjectLocked(O("c"), 1);
    HandleList moved, deps;
    CollectDragSet(L({"k", "r"}), moved, deps);
    // r depends on a, which is dragged: r moves with it and is not dragged itself.
    EXPECT_EQ(moved, L({"a", "b", "d"}));
    EXPECT_NE(std::find(deps.begin(), deps.end(), O("k")), deps.end());
    EXPECT_NE(std::find(deps.begin(), deps.end(), O("r")), deps.end());
}

// A selected surface brings in the curves it is made on, and so their
// unlocked points; the surface and the curves are not dragged themselves.
TEST_F(SelectionTest, DragSetOfASurfaceTakesThePointsOfItsCurves) {
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "RuledSurf rs 1 1 8x2 8x2 0 / * k ln ;", nullptr), nullptr);
    kx_SetObjectLocked(O("d"), 1);
    HandleList moved, deps;
    CollectDragSet(L({"rs"}), moved, deps);
    EXPECT_EQ(moved, L({"a", "b", "c"}));
    EXPECT_EQ(std::find(moved.begin(), moved.end(), O("k")), moved.end());
    EXPECT_NE(std::find(deps.begin(), deps.end(), O("rs")), deps.end());
}

// A surface made on another surface brings in neither that surface nor its
// curves; a procedural curve or snake is never gathered, nor are its
// supports.
TEST_F(SelectionTest, DragSetStopsAtASurfacesSurfaceAndSkipsProceduralCurves) {
    for (const char *text :
         {"RuledSurf rs 1 1 8x2 8x2 0 / * k ln ;", "OffsetSurf os 1 1 8x2 8x2 0 / rs { 0.25 } ;",
          "AbsBead Bd 1 1 / ln 0.2 ;", "RelPoint Rp 1 1 / Bd 0 0.5 0.5 ;", "BGraph G / 1 { 0 1 } ;",
          "ProcCurve PC 1 1 8x1 / * Rp { Bd G } ;", "AbsMagnet Pm 1 1 / rs 0.3 0.3 ;",
          "ProcSnake PS 1 1 8x1 / * Pm { * G } ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, text, nullptr), nullptr) << text;
    HandleList moved, deps;
    CollectDragSet(L({"os"}), moved, deps);
    EXPECT_TRUE(moved.empty());
    CollectDragSet(L({"PC"}), moved, deps);
    EXPECT_TRUE(moved.empty());
    CollectDragSet(L({"PS"}), moved, deps);
    EXPECT_TRUE(moved.empty());
    // The same points are gathered through a curve made on them.
    CollectDragSet(L({"rs"}), moved, deps);
    EXPECT_EQ(moved, L({"a", "b", "c", "d"}));
}

// What the edit's callback received: the result and the picked supports.
std::vector<std::pair<int, HandleList>> g_calls;
void Callback(CVzfDoc *, kx_OBJ, int result, kx_OBJ, int, int, HandleList *picked, const double *) {
    g_calls.emplace_back(result, picked ? *picked : HandleList{});
}

TEST_F(SelectionTest, SupportPickTakesPicksInOrderAcceptAndCancel) {
    g_calls.clear();
    HandleList picked;
    doc->PushSupportRequest(Callback, O("k"), O("k"), 0, 'p', 1, 0, &picked, nullptr, QStringLiteral("Points"));
    EXPECT_TRUE(doc->IsSupportPickPending());
    EXPECT_TRUE(doc->SupportsSetIsCurrent());
    EXPECT_TRUE(doc->PickPrompt().startsWith(QStringLiteral("Editing BCurve 'k': Select ")));
    EXPECT_TRUE(doc->PickPrompt().endsWith(QStringLiteral("s or press Esc to cancel")));
    EXPECT_FALSE(doc->CanAcceptSupports());
    // Accepting an empty set beeps and keeps the request.
    const int beeps = host.beeps;
    doc->OnAcceptSupportsSet();
    EXPECT_EQ(host.beeps, beeps + 1);
    EXPECT_TRUE(doc->IsSupportPickPending());
    // Dependents of the edited object cannot be picked: r depends on a, not k,
    // so it may; a curve is not a point.
    EXPECT_EQ(doc->SelectObject(O("d"), 0), 1);
    EXPECT_EQ(doc->SelectObject(O("b"), 0), 1);
    EXPECT_EQ(doc->SelectObject(O("ln"), 0), 0);
    EXPECT_TRUE(doc->CanAcceptSupports());
    doc->OnAcceptSupportsSet();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].first, 1);
    EXPECT_EQ(g_calls[0].second, L({"d", "b"}));
    EXPECT_FALSE(doc->IsSupportPickPending());
    EXPECT_FALSE(doc->SupportsSetIsCurrent());
    EXPECT_EQ(doc->GeneralFilterWord() & FILTER_LEGAL_SUPPORTS, 0u);

    // A single-support request: each pick replaces the last; Cancel answers 2.
    HandleList one;
    doc->PushSupportRequest(Callback, O("r"), O("r"), 0, 'p', 0, 0, &one, nullptr, QStringLiteral("Point"));
    EXPECT_TRUE(doc->IsIllegalSupportPick(O("r"))); // the object itself
    doc->SelectObject(O("b"), 0);
    doc->SelectObject(O("c"), 0);
    EXPECT_EQ(one, L({"c"}));
    doc->OnCancelSupportsSet();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].first, 2);
}

// An object made while a pick waits joins the picks only when the pick
// would take it: a new point does, a new Variable does not.
TEST_F(SelectionTest, AnObjectMadeDuringAPickJoinsOnlyWhenItPasses) {
    g_calls.clear();
    HandleList picked;
    doc->PushSupportRequest(Callback, O("k"), O("k"), 0, 'p', 1, 0, &picked, nullptr, QStringLiteral("Points"));
    ASSERT_TRUE(doc->IsSupportPickPending());
    kx_OBJ v = kx_CreateObjectFromSyntax(model, "Variable nv / 0.25 ;", nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(doc->Editor().EditVariableObject(v, true), kEditOk);
    EXPECT_TRUE(picked.empty());
    EXPECT_FALSE(doc->IsSelected(v));
    kx_OBJ p = kx_CreateObjectFromSyntax(model, "AbsPoint np 12 1 / 1 2 3 ;", nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(doc->Editor().EditVariableObject(p, true), kEditOk);
    EXPECT_EQ(picked, HandleList{p});
    doc->OnCancelSupportsSet();
}

TEST_F(SelectionTest, DependentsOfTheEditedObjectAreExcluded) {
    HandleList picked;
    doc->PushSupportRequest(Callback, O("a"), O("a"), 0, 'p', 1, 0, &picked, nullptr, QStringLiteral("Point"));
    EXPECT_TRUE(doc->IsExcludedSupport(O("r")));
    EXPECT_TRUE(doc->IsIllegalSupportPick(O("r")));
    EXPECT_FALSE(doc->IsIllegalSupportPick(O("b")));
    // Nested requests: the prompt names the older edit first; accepting the
    // inner one brings back the outer set.
    HandleList inner;
    doc->PushSupportRequest(Callback, O("b"), O("b"), 0, 'p', 0, 1, &inner, nullptr, QStringLiteral("Point"));
    EXPECT_TRUE(doc->PickPrompt().startsWith(QStringLiteral("Editing AbsPoint 'a'/ Creating AbsPoint 'b': Select  a ")));
    doc->SelectObject(O("c"), 0);
    doc->OnAcceptSupportsSet();
    EXPECT_EQ(doc->SupportsSet(), &picked);
    EXPECT_TRUE(doc->SupportsSetIsCurrent());
    doc->OnCancelSupportsSet();
}

// The copy an edit works on is in the model under a temporary name, after
// every other object: it may not become a support of the pick, not even of
// itself through Select/All or Select by Layer.
TEST_F(SelectionTest, TheEditsWorkingCopyIsNoSupport) {
    kx_OBJ copy = kx_CopyObject(O("r"), "wr");
    ASSERT_NE(copy, nullptr);
    HandleList one;
    doc->PushSupportRequest(Callback, O("r"), copy, 0, 'p', 0, 0, &one, nullptr, QStringLiteral("Point"));
    EXPECT_TRUE(doc->IsIllegalSupportPick(copy));
    EXPECT_FALSE(doc->IsIllegalSupportPick(O("L9")));
    doc->OnSelectAll();
    EXPECT_EQ(one, L({"L9"})); // the last point that may serve
    doc->ApplySelectByLayer(QStringLiteral("0"), 0, false);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NE(one[0], copy);
    doc->OnCancelSupportsSet();
    kx_ObjectDestroy(copy);
}

// The kernel destroys a replaced object without a destroyed event, after
// telling the document of the replacement: the last picked object and the
// supports a pending pick may not take follow the replacing object.
TEST_F(SelectionTest, AReplacedObjectIsFollowedByThePicksThatHeldIt) {
    doc->SetLastPicked(O("b"));
    HandleList picked;
    doc->PushSupportRequest(Callback, O("a"), O("a"), 0, 'p', 1, 0, &picked, nullptr,
                            QStringLiteral("Point"));
    ASSERT_TRUE(doc->IsExcludedSupport(O("r")));
    kx_OBJ b2 = kx_CopyObject(O("b"), "b2");
    kx_OBJ r2 = kx_CopyObject(O("r"), "r2");
    ASSERT_NE(b2, nullptr);
    ASSERT_NE(r2, nullptr);
    ASSERT_EQ(kx_ReplaceObject(O("b"), b2, KX_REPLACE_SWAP_PLACE), 1);
    ASSERT_EQ(kx_ReplaceObject(O("r"), r2, KX_REPLACE_SWAP_PLACE), 1);
    EXPECT_EQ(doc->LastPicked(), b2);
    EXPECT_TRUE(doc->IsExcludedSupport(r2));
    doc->OnCancelSupportsSet();
}

TEST_F(SelectionTest, SelectByNameAndLayer) {
    doc->SetCurrentFilterWord(FILTER_ALL_CLASSES | FILTER_VISIBLE | FILTER_HIDDEN);
    doc->ApplySelectByName(QStringLiteral("a  zz L*"), 1, false, false);
    EXPECT_EQ(doc->Selection(), L({"a", "L3", "L9"}));
    ASSERT_FALSE(host.told.isEmpty());
    EXPECT_EQ(host.told.last(),
              QStringLiteral("Following object(s) could not be added because they could not be found:\n\nzz\n"));
    EXPECT_EQ(doc->RecentSelectNames().first(), QStringLiteral("a  zz L*"));
    doc->ApplySelectByName(QStringLiteral("L3"), 2, false, false);
    EXPECT_EQ(doc->Selection(), L({"a", "L9"}));
    doc->ApplySelectByLayer(QStringLiteral("3-5,9"), 0, false);
    EXPECT_EQ(doc->Selection(), L({"L3", "L9"}));
    // A text without a layer leaves the selection alone.
    doc->ApplySelectByLayer(QStringLiteral(""), 0, false);
    EXPECT_EQ(doc->Selection(), L({"L3", "L9"}));
    HandleList found;
    EXPECT_EQ(doc->FindObjectsByWildcard(QStringLiteral("?"), 0, 0, found), 7);
}

// Ignore filters takes the named objects and the objects of the layers
// whatever the class filters say; without it they are skipped silently.
TEST_F(SelectionTest, IgnoreFiltersOverridesTheClassFilters) {
    doc->SetCurrentFilterWord((FILTER_ALL_CLASSES & ~uint32_t(FILTER_POINTS)) | FILTER_VISIBLE | FILTER_HIDDEN);
    doc->ApplySelectByName(QStringLiteral("a k L*"), 0, false, false);
    EXPECT_EQ(doc->Selection(), L({"k"}));
    doc->ApplySelectByName(QStringLiteral("a k L*"), 0, true, false);
    EXPECT_EQ(doc->Selection(), L({"a", "k", "L3", "L9"}));
    doc->ApplySelectByLayer(QStringLiteral("3 9"), 0, false);
    EXPECT_TRUE(doc->Selection().empty());
    doc->ApplySelectByLayer(QStringLiteral("3 9"), 0, true);
    EXPECT_EQ(doc->Selection(), L({"L3", "L9"}));
    EXPECT_TRUE(doc->SelectLayerIgnoreFilters());
}

// In a support pick, a layer that gives no candidate beeps: a replacing
// selection puts the picks back, a removal that empties the set leaves the
// invalid object in it.
TEST_F(SelectionTest, SelectByLayerInASupportPickThatEndsEmpty) {
    HandleList picked;
    doc->PushSupportRequest(Callback, O("k"), O("k"), 0, 'p', 1, 0, &picked, nullptr, QStringLiteral("Points"));
    ASSERT_EQ(doc->SelectObject(O("b"), 0), 1);
    ASSERT_EQ(doc->SelectObject(O("L3"), 0), 1);
    int beeps = host.beeps;
    doc->ApplySelectByLayer(QStringLiteral("7"), 0, true);
    EXPECT_EQ(host.beeps, beeps + 1);
    EXPECT_EQ(picked, L({"b", "L3"}));
    beeps = host.beeps;
    doc->ApplySelectByLayer(QStringLiteral("9"), 1, false);
    EXPECT_EQ(host.beeps, beeps);
    EXPECT_EQ(picked, L({"b", "L3", "L9"}));
    doc->ApplySelectByLayer(QStringLiteral("0 3 9"), 2, false);
    EXPECT_EQ(host.beeps, beeps + 1);
    EXPECT_EQ(picked, HandleList{kx_INVALIDOBJECT});
    // The placeholder goes at the next pick.
    EXPECT_EQ(doc->SelectObject(O("c"), 0), 1);
    EXPECT_EQ(picked, L({"c"}));
    doc->OnCancelSupportsSet();
}

TEST_F(SelectionTest, LockedPointsStopATransformUnlessTheUserGoesOn) {
    kx_SetObjectLocked(O("b"), 1);
    kx_SetObjectLocked(O("r"), 1);
    doc->AppendToSelection(O("b"));
    doc->AppendToSelection(O("r"));
    host.answers = {kAnswerCancel};
    EXPECT_EQ(doc->CheckLockedObjects(32980, 0), 1); // Shift: AbsPoint only
    EXPECT_TRUE(host.told.last().endsWith(QStringLiteral("click OK.\nAbsPoint b")));
    host.answers = {kAnswerCancel};
    EXPECT_EQ(doc->CheckLockedObjects(32979, 0), 2); // Scale: every point
    EXPECT_TRUE(host.told.last().endsWith(QStringLiteral("AbsPoint b\nRelPoint r")));
    host.answers = {kAnswerOk};
    EXPECT_EQ(doc->CheckLockedObjects(32979, 1), 0);
    // A locked curve is not a point: no transform kind lists it.
    kx_SetObjectLocked(O("b"), 0);
    kx_SetObjectLocked(O("r"), 0);
    kx_SetObjectLocked(O("k"), 1);
    doc->AppendToSelection(O("k"));
    const int asked = int(host.told.size());
    for (int command = 32979; command <= 32984; ++command)
        EXPECT_EQ(doc->CheckLockedObjects(command, 1), 0) << command;
    EXPECT_EQ(int(host.told.size()), asked);
}

TEST_F(SelectionTest, NudgeStepReadChangesNothing) {
    doc->SetModifiedFlag(false);
    EXPECT_DOUBLE_EQ(doc->GetNudgeStep(), 0.1);
    EXPECT_FALSE(doc->IsModified());
    s_AttributeDef *def = nullptr;
    EXPECT_NE(kx_FindAttribute(model, "__Nudge", &def), 0);
    doc->SetNudgeStep(0.25);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_DOUBLE_EQ(doc->GetNudgeStep(), 0.25);
}

TEST(ChangeText, PlacesByParameterName) {
    EXPECT_EQ(CVzfDoc::FormatParameterChange(QStringLiteral("AbsPoint P1"), QStringLiteral("dragged"), {}, {},
                                             {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")},
                                             {1.25, 0, 3.1}, 3),
              QStringLiteral("AbsPoint P1 was dragged to X = 1.250 Y = 0.000 Z = 3.100 "));
    EXPECT_EQ(CVzfDoc::FormatParameterChange(QStringLiteral("S"), QStringLiteral("dragged"), {QStringLiteral("tri")},
                                             {7}, {QStringLiteral("t"), QStringLiteral("dz")}, {0.5, 0.25}, 2),
              QStringLiteral("S was dragged to tri = 7 t = 0.500000 dz = 0.25 "));
    // The places go by a substring test, not a list of exact names: "YZ"
    // and "Xd" lie within "XYZxyz" and "dXdYdZdxdydz" and take them; "Yx"
    // and "zd" lie within neither and take 6.
    EXPECT_EQ(CVzfDoc::FormatParameterChange(QStringLiteral("W"), QStringLiteral("moved"), {}, {},
                                             {QStringLiteral("YZ"), QStringLiteral("Xd"), QStringLiteral("Yx"),
                                              QStringLiteral("zd"), QStringLiteral("dx")},
                                             {1.25, 0.5, 3, 4, 2}, 2),
              QStringLiteral("W was moved to YZ = 1.25 Xd = 0.50 Yx = 3.000000 zd = 4.000000 dx = 2.00 "));
}

} // namespace

// The filter bits of a snake (its own, not the curves'), of an object of
// visibility 0 (it needs both the shown and the hidden bit) and of the
// system objects (never); objects in a syntax error leave the selection
// array, unless the error is only a name in use.
TEST_F(SelectionTest, SnakesVisibilityZeroSystemObjectsAndSyntaxErrors) {
    for (const char *text : {"BSurf bs 1 1 8x2 8x2 0 / 1 1 2 { a b d c } ;", "AbsMagnet m1 1 1 / bs 0.1 0.1 ;",
                             "AbsMagnet m2 1 1 / bs 0.9 0.3 ;", "LineSnake e1 1 1 8x1 / * m1 m2 ;",
                             "AbsPoint z 12 0 / 1 2 3 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, text, nullptr), nullptr) << text;
    const uint32_t all = FILTER_ALL_CLASSES | FILTER_VISIBLE | FILTER_HIDDEN;
    const struct {
        uint32_t word;
        const char *name;
        int passes;
    } cases[] = {
        {all, "e1", 1},
        {all & ~uint32_t(FILTER_SNAKES), "e1", 0},
        {all & ~uint32_t(FILTER_CURVES), "e1", 1},
        {all & ~uint32_t(FILTER_SNAKES), "ln", 1},
        {all & ~uint32_t(FILTER_CURVES), "ln", 0},
        {all, "z", 1},
        {all & ~uint32_t(FILTER_HIDDEN), "z", 0},
        {all & ~uint32_t(FILTER_VISIBLE), "z", 0},
    };
    for (const auto &c : cases) {
        doc->SetCurrentFilterWord(c.word);
        EXPECT_EQ(doc->PassesFilters(O(c.name), 1), c.passes) << c.name << " " << std::hex << c.word;
    }
    doc->SetCurrentFilterWord(all);
    EXPECT_EQ(doc->PassesFilters(kx_DEFAULTOBJECT, 1), 0);
    EXPECT_EQ(doc->PassesFilters(kx_INVALIDOBJECT, 0), 0);
    doc->SetCurrentFilterWord(all | FILTER_INVERT);
    EXPECT_EQ(doc->PassesFilters(kx_DEFAULTOBJECT, 1), 0);
    EXPECT_EQ(doc->PassesFilters(O("ln"), 1), 0);

    kx_SetObjectError(O("a"), KX_ERR_NAME_IN_USE);
    kx_SetObjectError(O("b"), 12);
    ASSERT_TRUE(kx_HasSyntaxError(O("b")));
    doc->SetCurrentFilterWord(all);
    doc->ClearSelection();
    for (const char *n : {"a", "b", "c"})
        doc->AppendToSelection(O(n));
    HandleList out;
    EXPECT_EQ(doc->GetSelectionArray(out, 1, 0), 2);
    EXPECT_EQ(out, L({"a", "c"}));
    EXPECT_EQ(doc->GetSelectionArray(out, 0, 0), 3);
    kx_SetObjectError(O("a"), 0);
    kx_SetObjectError(O("b"), 0);
}
