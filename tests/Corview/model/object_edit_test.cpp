// Creating and editing objects on the model side, without widgets: the
// field templates, creation from the selection, the edit of one object
// through its working copy at each change level, support picks that
// suspend an edit, Show/Hide and deletion, and handles that must not
// outlive their objects.
#include "support/model_fixture.h"

#include "document/error_texts.h"
#include "document/field_templates.h"
#include "document/object_edit.h"
#include "document/object_reals.h"

#include <kxkernel/access.h>
#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/formula.h>
#include <kxkernel/model.h>
#include <kxkernel/minimise.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/surfaces.h>

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <functional>

namespace {

// ---------------------------------------------------------------- templates

TEST(FieldTemplates, EveryTypeHasATemplateWithKnownKinds) {
    std::set<int> ids;
    for (int type = 1; type <= 193; ++type) {
        SCOPED_TRACE(kx_GetTypeName(type));
        const int id = GetTypeDefaultsStringId(type);
        EXPECT_GE(id, 40002);
        EXPECT_LE(id, 40325);
        ids.insert(id);
        for (const TemplateLine &line : TemplateLines(type)) {
            EXPECT_NE(KindOfLetters(line.letters), FieldKind::Unknown) << line.letters.toStdString();
            EXPECT_FALSE(line.label.isEmpty());
        }
    }
    EXPECT_EQ(ids.size(), 193u);
    // A letter of no kind stays unknown, so that the check above means something.
    for (const char *letters : {"P", "(P)", "()"})
        EXPECT_EQ(KindOfLetters(QLatin1String(letters)), FieldKind::Unknown) << letters;
    for (int type : {0, -1, 194}) EXPECT_EQ(GetTypeDefaultsStringId(type), 0);
    EXPECT_EQ(GetTypeDefaultsStringId(KX_TYPE_ABSPOINT), 40002);
    EXPECT_EQ(GetTypeDefaultsStringId(KX_TYPE_LSOBJECT), 40325);
    // The identifiers do not follow the type numbers: rows from the middle
    // of the table, each against its stored identifier.
    for (const auto &[type, id] : std::vector<std::pair<int, int>>{
             {3, 40246}, {7, 40248}, {8, 40294}, {11, 40267}, {14, 40268}, {15, 40271}, {17, 40004}})
        EXPECT_EQ(GetTypeDefaultsStringId(type), id) << type;
    // A template is kept as stored, its stray ";" too.
    EXPECT_STREQ(FieldTemplateText(44), "c;Curve;\ni;Max-degree -1 to --;1\n;i;Index;1\n");
    EXPECT_TRUE(TemplateLines(KX_TYPE_FORMULA).empty());
    // A stray ";" before a line reads like the line without it.
    const auto copyMagnet = TemplateLines(KX_TYPE_COPYMAGNET);
    ASSERT_EQ(copyMagnet.size(), 4u);
    EXPECT_EQ(copyMagnet[3].letters, QStringLiteral("h"));
    EXPECT_EQ(copyMagnet[3].label, QStringLiteral("v-graph"));
    EXPECT_EQ(copyMagnet[3].defaultText, QStringLiteral("*"));
}

TEST(FieldTemplates, SupportLettersFollowTheKernelPattern) {
    // The template's object letters appear in the kernel's pattern in the
    // same order (the pattern adds header letters the template leaves out).
    for (int type = 1; type <= 193; ++type) {
        char pattern[64] = {0};
        kx_GetTypePattern(type, pattern);
        std::string objects;
        for (const char *p = pattern; *p; ++p)
            if (std::strchr(kx_PATTERN_CHARS_OBJECT, *p) && *p != 'v') objects += *p;
        std::string fromTemplate;
        for (const TemplateLine &line : TemplateLines(type))
            if (KindOfLetters(line.letters) == FieldKind::Support && KindLetter(line.letters) != 'v')
                fromTemplate += KindLetter(line.letters);
        EXPECT_EQ(fromTemplate, objects) << kx_GetTypeName(type) << " pattern " << pattern;
    }
}

TEST(FieldTemplates, AnnotationsAndChoices) {
    struct Case {
        int type, index, value;
        const char *text;
    } cases[] = {
        {KX_TYPE_XYZMAGNET, 1, 3, "(X, Y)"}, {KX_TYPE_XYZMAGNET, 1, 1, "(Y, Z)"},
        {KX_TYPE_XYZMAGNET, 1, 2, "(Z, X)"},
        {KX_TYPE_XYZBEAD, 1, 2, "(Y)"},      {KX_TYPE_PROXBEAD, 2, 1, "(limited 0-1)"},
        {KX_TYPE_FILLET, 1, 2, "(G2)"},      {KX_TYPE_TMXYZRING, 1, 1, ""},
        {KX_TYPE_CONIC, 1, 9, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TypeValueAnnotation(c.type, c.index, c.value), QString::fromLatin1(c.text)) << c.type;
    EXPECT_EQ(TypeValueChoices(KX_TYPE_TMXYZRING, 1).size(), 3);
    EXPECT_EQ(TypeValueChoices(KX_TYPE_PROXRING, 2).front(), QStringLiteral("0. Unconstrained (can use extensions)"));
    EXPECT_TRUE(TypeValueChoices(KX_TYPE_ABSPOINT, 1).isEmpty());
    int v = 0;
    EXPECT_TRUE(ChoiceLineValue(QStringLiteral("-3. z axis, negative orientation"), v));
    EXPECT_EQ(v, -3);
    EXPECT_EQ(CreateCommands().size(), 193u);
    EXPECT_EQ(CreateCommandType(32839), KX_TYPE_BCURVE);
    EXPECT_EQ(CreateCommandType(32777), -1);
}

// ---------------------------------------------------------------- edits

// A dialog stand-in: each call runs the next scripted step.
class ScriptedUi : public ObjectEditUi {
public:
    using Step = std::function<SingleEditOutcome(kx_OBJ working, int resumeField)>;
    bool Interactive() const override { return interactive; }
    SingleEditOutcome EditSingle(CVzfDoc &, kx_OBJ working, bool creating, int resumeField,
                                 const EditLocation &) override {
        ++calls;
        lastCreating = creating;
        if (steps.empty()) return {};
        Step s = steps.front();
        steps.erase(steps.begin());
        return s(working, resumeField);
    }
    int EditMultiple(CVzfDoc &, const std::vector<kx_OBJ> &copies, std::vector<int> &levels) override {
        for (size_t i = 0; i < copies.size(); ++i)
            if (multiLayer >= 0 && kx_GetObjectLayer(copies[i]) != multiLayer) {
                kx_SetObjectLayer(copies[i], multiLayer);
                levels[i] = kPropertiesChanged;
            }
        return kEditOk;
    }
    std::vector<Step> steps;
    bool interactive = true;
    bool lastCreating = false;
    int calls = 0;
    int multiLayer = -1;
};

class ObjectEditTest : public ModelDocFixture {
protected:
    void SetUp() override {
        ModelDocFixture::SetUp();
        SetObjectEditUi(&ui);
    }
    void TearDown() override {
        SetObjectEditUi(nullptr);
        ModelDocFixture::TearDown();
    }
    kx_OBJ Obj(const char *name) const { return kx_GetObjectFromName(doc->Model(), name); }
    int Count() const {
        int n = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) ++n;
        return n;
    }
    void Select(std::initializer_list<const char *> names) {
        doc->Selection().clear();
        for (const char *n : names) doc->Selection().push_back(Obj(n));
    }
    kx_OBJ Sup(kx_OBJ o, int i) const {
        kx_OBJ s = nullptr;
        kx_GetObjectSup(o, i, &s);
        return s;
    }
    ScriptedUi ui;
};

SingleEditOutcome Ok(int level = kNoChange) { return {kEditOk, level, -1}; }

TEST_F(ObjectEditTest, BCurveFromFourSelectedPoints) {
    Select({"d", "c", "b", "a"});
    const int images = UndoImages();
    kx_OBJ k = Obj("k");
    int32_t d0 = 0, d1 = 0;
    kx_GetObjectInt(k, 0, &d0);
    kx_GetObjectInt(k, 1, &d1);
    kx_OBJ o = doc->Editor().CreateObject(KX_TYPE_BCURVE);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(ui.lastCreating);
    EXPECT_EQ(Sup(o, 0), kx_DEFAULTOBJECT);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Sup(o, i + 1), Obj(std::array{"d", "c", "b", "a"}[i]));
    int32_t size = 0;
    kx_GetObjectVLListSize(o, 0, &size);
    EXPECT_EQ(size, 4);
    int32_t v = 0;
    kx_GetObjectInt(o, 0, &v);
    EXPECT_EQ(v, d0);
    kx_GetObjectInt(o, 1, &v);
    EXPECT_EQ(v, d1);
    EXPECT_TRUE(kx_GetObjectFormatted(o));
    EXPECT_EQ(kx_GetObjectError(o), 0);
    // Creating is one step: one undo image, one history line, selected alone.
    EXPECT_EQ(UndoImages(), images + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Creating BCurve %1").arg(kx_GetObjectName(o)));
    EXPECT_EQ(doc->Selection(), HandleList{o});
    EXPECT_EQ(doc->Editor().LastCreated(), KX_TYPE_BCURVE);
}

TEST_F(ObjectEditTest, CreationDefaultsFromTheSelection) {
    // A point selected: a new AbsPoint sits on it.
    Select({"c"});
    kx_OBJ p = doc->Editor().CreateObject(KX_TYPE_ABSPOINT);
    ASSERT_NE(p, nullptr);
    double xyz[3];
    ASSERT_TRUE(kx_EvalPoint(p, xyz));
    EXPECT_DOUBLE_EQ(xyz[0], 10.0);
    EXPECT_DOUBLE_EQ(xyz[1], 4.0);
    // A Variable spans the whole real line.
    doc->Selection().clear();
    kx_OBJ var = doc->Editor().CreateObject(KX_TYPE_VARIABLE);
    ASSERT_NE(var, nullptr);
    double r = 1.0;
    kx_GetObjectReal(var, 1, &r);
    EXPECT_EQ(r, -DBL_MAX);
    kx_GetObjectReal(var, 2, &r);
    EXPECT_EQ(r, DBL_MAX);
    // A fitting object that is not next in line is not taken: a curve first
    // for a Line (two point letters) leaves both points empty.
    Select({"k", "a"});
    kx_OBJ line = doc->Editor().BuildObject(KX_TYPE_LINE);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Sup(line, 1), kx_INVALIDOBJECT);
    kx_ObjectDestroy(line);
}

// A model with objects of every kind the creation rules look at: a line,
// a surface with a snake on it, beads, rings and magnets.
class CreationRulesTest : public ObjectEditTest {
protected:
    void SetUp() override {
        ObjectEditTest::SetUp();
        for (const char *text :
             {"Line l0 6 1 10x1 / * a b ;", "Line l1 6 1 10x1 / * d c ;",
              "RuledSurf rs 2 3 4x2 4x2 0 / * l0 l1 ;", "AbsMagnet m0 12 1 / rs 0.25 0.5 ;",
              "AbsMagnet m1 12 1 / rs 0.75 0.5 ;", "LineSnake sn 13 3 12x3 / * m0 m1 ;",
              "AbsRing r0 9 1 / sn 0.4 ;", "AbsBead e0 10 1 / k 0.3 ;"}) {
            SCOPED_TRACE(text);
            ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), text, nullptr), nullptr);
        }
        kx_SetObjectUnitWt(Obj("sn"), 7.5);
    }
    double Real(kx_OBJ o, int i) const {
        double r = -1.0;
        kx_GetObjectReal(o, i, &r);
        return r;
    }
    int Int(kx_OBJ o, int i) const {
        int32_t v = -1;
        kx_GetObjectInt(o, i, &v);
        return v;
    }
    int ListSize(kx_OBJ o, int list) const {
        int32_t n = -1;
        kx_GetObjectVLListSize(o, list, &n);
        return n;
    }
    // The construction of the type from the selection, as the Create
    // command makes it before its edit opens.
    kx_OBJ Build(int type, std::initializer_list<const char *> selection) {
        Select(selection);
        return doc->Editor().BuildObject(type);
    }
};

// Every type of the Create command table, made from an empty selection in
// an empty model: the kernel takes the arrays the template and the pattern
// walk give it, and no template default is refused.
TEST_F(CreationRulesTest, EveryCreateCommandBuildsFromNothing) {
    CVzfDoc *empty = tmpl.OpenDocumentFile(QString());
    ASSERT_NE(empty, nullptr);
    QStringList refused;
    for (const CreateCommand &c : CreateCommands()) {
        const char *name = kx_GetTypeName(c.type);
        ASSERT_NE(name, nullptr) << c.id;
        host.told.clear();
        QString reason;
        kx_OBJ o = empty->Editor().BuildObject(c.type, &reason);
        EXPECT_FALSE(host.told.join(QString()).contains(QStringLiteral("Bad default"))) << name;
        if (!o) {
            refused << QStringLiteral("%1: %2").arg(QLatin1String(name), reason);
            continue;
        }
        EXPECT_EQ(kx_GetObjectType(o), c.type) << name;
        EXPECT_EQ(empty->Editor().LastCreated(), c.type);
        kx_ObjectDestroy(o);
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(kx_GetModelFirstObj(empty->Model()), nullptr);
    empty->OnCloseDocument();
    delete empty;

    // The same with every object of a model selected, twice over: each
    // candidate fills what it fits and the rest is left.
    HandleList all;
    for (int pass = 0; pass < 2; ++pass)
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
            all.push_back(o);
    refused.clear();
    for (const CreateCommand &c : CreateCommands()) {
        doc->Selection() = all;
        QString reason;
        kx_OBJ o = doc->Editor().BuildObject(c.type, &reason);
        if (!o) {
            refused << QStringLiteral("%1: %2").arg(QLatin1String(kx_GetTypeName(c.type)), reason);
            continue;
        }
        kx_ObjectDestroy(o);
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();
}

// A relative magnet or ring keeps offsets in its reals, not its place: the
// new absolute one takes the evaluated (u, v) or t of the selected one.
TEST_F(CreationRulesTest, RelativeCandidatesGiveTheirEvaluatedPlace) {
    for (const char *text : {"RelMagnet rm 12 1 / m0 0.1 0.2 ;", "RelRing rr 9 1 / r0 0.15 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), text, nullptr), nullptr) << text;
    kx_OBJ surface = nullptr;
    double u = -1.0, v = -1.0, t = -1.0;
    ASSERT_NE(kx_Magnet(Obj("rm"), &surface, &u, &v), 0);
    kx_OBJ snake = nullptr;
    ASSERT_NE(kx_EvalBead(Obj("rr"), &snake, &t), 0);
    kx_OBJ magnet = Build(KX_TYPE_ABSMAGNET, {"rm"});
    ASSERT_NE(magnet, nullptr);
    EXPECT_EQ(Sup(magnet, 0), Obj("rs"));
    EXPECT_NEAR(Real(magnet, 0), u, 1e-12);
    EXPECT_NEAR(Real(magnet, 1), v, 1e-12);
    EXPECT_GT(std::abs(Real(magnet, 0) - 0.1) + std::abs(Real(magnet, 1) - 0.2), 0.1);
    kx_OBJ ring = Build(KX_TYPE_ABSRING, {"rr"});
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(Sup(ring, 0), Obj("sn"));
    EXPECT_NEAR(Real(ring, 0), t, 1e-12);
    EXPECT_GT(std::abs(Real(ring, 0) - 0.15), 0.1);
    kx_ObjectDestroy(magnet);
    kx_ObjectDestroy(ring);
}

TEST_F(CreationRulesTest, HostsAndPlacesComeFromTheOneSelectedObject) {
    // A bead gives its curve and its t; a ring gives its snake and t for a
    // ring, its surface and (u, v) for a magnet; a point its location.
    kx_OBJ bead = Build(KX_TYPE_ABSBEAD, {"e0"});
    ASSERT_NE(bead, nullptr);
    EXPECT_EQ(Sup(bead, 0), Obj("k"));
    EXPECT_DOUBLE_EQ(Real(bead, 0), 0.3);
    kx_OBJ ring = Build(KX_TYPE_ABSRING, {"r0"});
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(Sup(ring, 0), Obj("sn"));
    EXPECT_DOUBLE_EQ(Real(ring, 0), 0.4);
    kx_OBJ magnet = Build(KX_TYPE_ABSMAGNET, {"r0"});
    ASSERT_NE(magnet, nullptr);
    EXPECT_EQ(Sup(magnet, 0), Obj("rs"));
    // The ring sits 0.4 of the way from m0 (0.25, 0.5) to m1 (0.75, 0.5).
    EXPECT_NEAR(Real(magnet, 0), 0.45, 1e-9);
    EXPECT_NEAR(Real(magnet, 1), 0.5, 1e-9);
    // Two objects selected: no host rule, the template's t.
    kx_OBJ two = Build(KX_TYPE_ABSBEAD, {"e0", "r0"});
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(Sup(two, 0), kx_INVALIDOBJECT);
    EXPECT_DOUBLE_EQ(Real(two, 0), 0.5);
    for (kx_OBJ o : {bead, ring, magnet, two})
        kx_ObjectDestroy(o);
}

TEST_F(CreationRulesTest, CandidatesTakeTheirPlacesInSelectionOrder) {
    // A relabel selected first is the curve's relabel; the points follow.
    kx_OBJ relabel = Build(KX_TYPE_RELABEL, {});
    ASSERT_NE(relabel, nullptr);
    kx_SetObjectFormatted(relabel, 1);
    doc->Selection() = HandleList{relabel, Obj("b"), Obj("c"), Obj("d")};
    kx_OBJ bc = doc->Editor().BuildObject(KX_TYPE_BCURVE);
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(Sup(bc, 0), relabel);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Sup(bc, i + 1), Obj(std::array{"b", "c", "d"}[i]));
    EXPECT_EQ(ListSize(bc, 0), 3);
    kx_ObjectDestroy(bc);

    // Three curves for a PolyCurve: end parameters 1/3, 2/3 and 1.
    kx_OBJ poly = Build(KX_TYPE_POLYCURVE, {"l0", "k", "l1"});
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(ListSize(poly, 0), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Sup(poly, i + 1), Obj(std::array{"l0", "k", "l1"}[i]));
        EXPECT_DOUBLE_EQ(Real(poly, i), (i + 1) / 3.0);
    }
    kx_ObjectDestroy(poly);

    // A surface selected before a curve for a ProjSnake (curve, then
    // magnet/surface, then mirror/surface): the curve letter refuses the
    // surface, which stays first in line, so the curve behind it is not
    // considered for that letter; the surface then fills the second letter
    // and the curve the third.
    kx_OBJ proj = Build(KX_TYPE_PROJSNAKE, {"rs", "l0"});
    ASSERT_NE(proj, nullptr);
    EXPECT_EQ(Sup(proj, 1), kx_INVALIDOBJECT);
    EXPECT_EQ(Sup(proj, 2), Obj("rs"));
    EXPECT_EQ(Sup(proj, 3), Obj("l0"));
    kx_ObjectDestroy(proj);

    // System objects and objects in error count as not selected: the one
    // point left places the new point.
    kx_SetObjectError(Obj("a"), KX_ERR_NAME_IN_USE);
    ASSERT_TRUE(kx_HasSyntaxError(Obj("a")));
    doc->Selection() = HandleList{kx_DEFAULTOBJECT, Obj("a"), Obj("c"), kx_INVALIDOBJECT};
    kx_OBJ p = doc->Editor().BuildObject(KX_TYPE_ABSPOINT);
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(Real(p, 0), 10.0);
    EXPECT_DOUBLE_EQ(Real(p, 1), 4.0);
    kx_ObjectDestroy(p);
    kx_ObjectDestroy(relabel);
}

TEST_F(CreationRulesTest, AnEditsWorkingCopyIsNoTemplateForANewObject) {
    // The edit of b waits for a pick: its working copy is the model's last
    // AbsPoint, under a temporary name. A new AbsPoint is named and made
    // after the model's own objects, never after the working copy.
    ui.steps.push_back([](kx_OBJ, int) { return SingleEditOutcome{kEditPickSupports, kNoChange, 0}; });
    EXPECT_EQ(doc->Editor().EditObject(Obj("b"), false), kEditPickSupports);
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    kx_OBJ working = doc->Editor().Pending().back()->working;
    ASSERT_NE(working, nullptr);
    ASSERT_EQ(kx_GetModelLastObjOfType(doc->Model(), KX_TYPE_ABSPOINT), working);
    kx_SetObjectColor(working, 5);
    kx_OBJ p = Build(KX_TYPE_ABSPOINT, {});
    ASSERT_NE(p, nullptr);
    const QString name = QString::fromLatin1(kx_GetObjectName(p));
    EXPECT_FALSE(name.startsWith(QString::fromLatin1(kx_GetObjectName(working)).left(1)))
        << name.toStdString();
    EXPECT_EQ(kx_GetObjectColor(p), kx_GetObjectColor(Obj("d"))) << name.toStdString();
    kx_ObjectDestroy(p);
    doc->Editor().CancelSupports();
}

TEST_F(CreationRulesTest, DuringAPickTheCandidatesAreThePickedSupports) {
    // A Line waits for its first point; c is picked. The supports set is
    // the current selection set, so a new point is made at c, not at the
    // general set's a.
    Select({"a"});
    ui.steps.push_back([](kx_OBJ, int) { return SingleEditOutcome{kEditPickSupports, kNoChange, 0}; });
    doc->Editor().CreateObject(KX_TYPE_LINE);
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    ASSERT_TRUE(doc->SupportsSetIsCurrent());
    ASSERT_TRUE(doc->Editor().DeliverPick(Obj("c")));
    ASSERT_EQ(doc->Selection(), HandleList{Obj("a")});
    kx_OBJ p = doc->Editor().BuildObject(KX_TYPE_ABSPOINT);
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(Real(p, 0), 10.0);
    EXPECT_DOUBLE_EQ(Real(p, 1), 4.0);
    kx_ObjectDestroy(p);
    doc->Editor().CancelSupports();
}

TEST_F(CreationRulesTest, ARelativeCurveTakesASnakesLookButNotItsNameOrColour) {
    kx_OBJ rc = Build(KX_TYPE_RELCURVE, {"sn"});
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(Int(rc, 0), 12);
    EXPECT_EQ(Int(rc, 1), 3);
    EXPECT_EQ(kx_GetObjectVis(rc), 3);
    EXPECT_DOUBLE_EQ(kx_GetObjectUnitWt(rc), 7.5);
    EXPECT_EQ(kx_GetObjectColor(rc), 11);
    EXPECT_EQ(Sup(rc, 1), Obj("sn"));
    // Named as a curve of its own ("c..."), not after the snake.
    EXPECT_EQ(QString::fromLatin1(kx_GetObjectName(rc)).left(1), QStringLiteral("c"));
    kx_ObjectDestroy(rc);
}

TEST_F(CreationRulesTest, TheModelsOnlyObjectOfAKindFillsAnEmptySelection) {
    // In this model the point letter finds many point-like objects: an
    // empty control point. In a model with exactly one, that one.
    kx_OBJ many = Build(KX_TYPE_BCURVE, {});
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(Sup(many, 1), kx_INVALIDOBJECT);
    EXPECT_EQ(ListSize(many, 0), 1);
    kx_ObjectDestroy(many);

    CVzfDoc *other = tmpl.OpenDocumentFile(QString());
    ASSERT_NE(other, nullptr);
    kx_OBJ empty = other->Editor().BuildObject(KX_TYPE_BCURVE);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Sup(empty, 1), kx_INVALIDOBJECT);
    kx_ObjectDestroy(empty);
    kx_OBJ only = kx_CreateObjectFromSyntax(other->Model(), "AbsPoint only 12 1 / 1 2 3 ;", nullptr);
    ASSERT_NE(only, nullptr);
    kx_OBJ one = other->Editor().BuildObject(KX_TYPE_BCURVE);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(Sup(one, 1), only);
    EXPECT_EQ(ListSize(one, 0), 1);
    kx_ObjectDestroy(one);

    // A new mesh starts unscaled, as one triangle over three nodes.
    kx_OBJ mesh = other->Editor().BuildObject(KX_TYPE_LTTRIMESH);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(kx_GetObjectError(mesh), 0);
    const double nodes[9] = {0, 0, 0, 1, 1, 0, 2, 0, 0};
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(Real(mesh, i), 1.0) << i;
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(Real(mesh, 3 + i), nodes[i]) << i;
    kx_ObjectDestroy(mesh);
    other->OnCloseDocument();
    delete other;
}

// New names count up behind the document's name prefix from the name of
// the last object of the type (when it has the same sub-class): with the
// prefix "S", a Variable (none before; sub-class letter f) is Sf0; after
// the point d come Sd0
// and Sd1; without a prefix, after hull9 comes hull10.
// The working copy is a hidden temporary; once it has replaced the edited
// object it is a model object like any other: drawn, saved, selectable.
TEST_F(ObjectEditTest, AnAppliedCopyIsAModelObject) {
    kx_OBJ edited = Obj("k");
    kx_OBJ copy = doc->Editor().MakeWorkingCopy(edited);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(kx_GetObjectFormatted(copy));
    kx_SetObjectColor(copy, 9);
    doc->Editor().ApplyWorkingCopy(edited, copy, kDefinitionChanged);
    ASSERT_EQ(edited, Obj("k"));
    EXPECT_TRUE(kx_GetObjectFormatted(edited));
    doc->OnSelectAll();
    EXPECT_TRUE(doc->IsSelected(edited));
}

// A working copy that took a support standing on the edited object (a
// bead on the curve, as one of the curve's points) cannot replace it: the
// kernel refuses the cycle, and the object stays as it was, under its name.
TEST_F(ObjectEditTest, ACopyOnItsOwnDependentDoesNotReplaceTheObject) {
    SDAH undefined{0, nullptr};
    kx_OBJ bead = kx_CreateObjectFromSyntax(doc->Model(), "AbsBead e 10 1 / k .5 ;", &undefined);
    ASSERT_NE(bead, nullptr);
    kx_OBJ edited = Obj("k");
    kx_OBJ copy = doc->Editor().MakeWorkingCopy(edited);
    ASSERT_NE(copy, nullptr);
    // Support 0 is the curve's relabel, 1 its first point.
    ASSERT_EQ(kx_SetObjectUnreal(copy, 1, bead), 0); // the copy has no dependents to refuse it
    doc->Editor().ApplyWorkingCopy(edited, copy, kDefinitionChanged);
    EXPECT_EQ(edited, Obj("k"));
    kx_OBJ second = nullptr;
    kx_GetObjectUnrealSup(Obj("k"), 1, &second);
    EXPECT_EQ(second, Obj("a"));
    kx_OBJ where = nullptr;
    EXPECT_EQ(kx_CycleExists(doc->Model(), &where), 0);
    EXPECT_EQ(copy, nullptr); // destroyed, and the user told
    ASSERT_FALSE(host.told.isEmpty());
    EXPECT_TRUE(host.told.last().endsWith(GetKernelErrorText(KX_ERR_CYCLIC_DEPENDENCY)));
}

TEST_F(ObjectEditTest, NewNamesCountUpBehindThePrefixAndFromTheLastObject) {
    doc->Selection().clear();
    doc->Editor().SetNamePrefix(QStringLiteral("S"));
    kx_OBJ var = doc->Editor().CreateObject(KX_TYPE_VARIABLE);
    ASSERT_NE(var, nullptr);
    EXPECT_STREQ(kx_GetObjectName(var), "Sf0");
    const char *want[] = {"Sd0", "Sd1"};
    kx_OBJ last = nullptr;
    for (const char *name : want) {
        doc->Selection().clear();
        last = doc->Editor().CreateObject(KX_TYPE_ABSPOINT);
        ASSERT_NE(last, nullptr);
        EXPECT_STREQ(kx_GetObjectName(last), name);
    }
    doc->Editor().SetNamePrefix(QString());
    ASSERT_EQ(kx_SetObjectName(last, "hull9"), 0);
    doc->Selection().clear();
    kx_OBJ next = doc->Editor().CreateObject(KX_TYPE_ABSPOINT);
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(kx_GetObjectName(next), "hull10");
}

// A prefix too long for any name behind it gives way to the type's letter
// and a number.
TEST_F(ObjectEditTest, PrefixTooLongForANameFallsBackToTheLetter) {
    doc->Editor().SetNamePrefix(QStringLiteral("AVeryLongPrefixOfNames"));
    const int before = Count();
    kx_OBJ p = doc->Editor().CreateObject(KX_TYPE_ABSPOINT);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(kx_GetObjectName(p), "p0");
    EXPECT_EQ(Count(), before + 1);
}

TEST_F(ObjectEditTest, CancelWhileCreatingLeavesTheModelAsItWas) {
    const int before = Count(), lines = HistoryLines(), images = UndoImages();
    ui.steps.push_back([](kx_OBJ, int) { return SingleEditOutcome{kEditCancel, 0, -1}; });
    EXPECT_EQ(doc->Editor().CreateObject(KX_TYPE_ABSPOINT), nullptr);
    EXPECT_EQ(Count(), before);
    EXPECT_EQ(HistoryLines(), lines);
    EXPECT_EQ(UndoImages(), images);
}

TEST_F(ObjectEditTest, EditLevels) {
    kx_OBJ a = Obj("a"), k = Obj("k");
    const int before = Count();
    // No change: a history line, no image, the working copy gone.
    int images = UndoImages();
    EXPECT_EQ(doc->Editor().EditObject(a, false), kEditOk);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Editing AbsPoint a (no change)"));
    EXPECT_EQ(UndoImages(), images);
    EXPECT_EQ(Count(), before);
    // Properties: the same object under a new name, dependents untouched.
    ui.steps.push_back([](kx_OBJ w, int) {
        ObjectEditor::SetObjectNick(w, QStringLiteral("a2"));
        kx_SetObjectRemark(w, "moved aft");
        return Ok(kPropertiesChanged);
    });
    EXPECT_EQ(doc->Editor().EditObject(a, false), kEditOk);
    EXPECT_EQ(Obj("a2"), a);
    ASSERT_NE(kx_GetObjectRemark(a), nullptr);
    EXPECT_STREQ(kx_GetObjectRemark(a), "moved aft");
    EXPECT_EQ(doc->LastEdited(), a);
    EXPECT_EQ(UndoImages(), images + 1);
    // Definition: the copy takes the object's place, name and dependents.
    ui.steps.push_back([](kx_OBJ w, int) {
        kx_SetObjectRealConstant(w, 0, 3.0);
        return Ok(kDefinitionChanged);
    });
    EXPECT_EQ(doc->Editor().EditObject(a, false), kEditOk);
    kx_OBJ a2 = Obj("a2");
    EXPECT_NE(a2, a);
    EXPECT_EQ(Sup(k, 1), a2);
    double xyz[3];
    ASSERT_TRUE(kx_EvalPoint(a2, xyz));
    EXPECT_DOUBLE_EQ(xyz[0], 3.0);
    EXPECT_EQ(Count(), before);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Editing AbsPoint a2")); // the line's last blank trimmed
}

TEST_F(ObjectEditTest, ObjectDestroyedWhileItsDialogIsOpen) {
    kx_OBJ b = Obj("b");
    const int before = Count();
    ui.steps.push_back([b](kx_OBJ, int) {
        kx_ObjectDestroy(b); // something else (automation) removes it meanwhile
        return Ok(kDefinitionChanged);
    });
    // b has a dependent: take it away first so that b can go.
    kx_ObjectDestroy(Obj("k"));
    EXPECT_EQ(doc->Editor().EditObject(b, false), kEditCancel);
    EXPECT_EQ(Count(), before - 2); // k and b gone, no working copy left
    EXPECT_EQ(doc->LastEdited(), nullptr);
}

TEST_F(ObjectEditTest, SupportPickSuspendsAndResumesTheEdit) {
    // The dialog of a new Line asks to pick its first point, then accepts.
    Select({});
    ui.steps.push_back([](kx_OBJ, int) { return SingleEditOutcome{kEditPickSupports, 0, 0}; });
    kx_OBJ made = doc->Editor().CreateObject(KX_TYPE_LINE);
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    PendingEdit *req = doc->Editor().Current();
    kx_OBJ line = req->working;
    EXPECT_EQ(line, made);
    EXPECT_FALSE(req->several);
    EXPECT_FALSE(doc->Editor().IsOutsideEditChain(QString::fromLatin1(kx_GetObjectName(line))));
    // Only what may serve is taken; a second pick replaces the first.
    EXPECT_FALSE(doc->Editor().DeliverPick(Obj("k")));
    EXPECT_TRUE(doc->Editor().DeliverPick(Obj("a")));
    EXPECT_TRUE(doc->Editor().DeliverPick(Obj("c")));
    EXPECT_EQ(req->supports, HandleList{Obj("c")});
    int resumedAt = -2;
    ui.steps.push_back([&resumedAt](kx_OBJ, int field) {
        resumedAt = field;
        return Ok();
    });
    EXPECT_EQ(doc->Editor().AcceptSupports(), kEditOk);
    EXPECT_EQ(resumedAt, 0);
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
    EXPECT_EQ(Sup(line, 0), kx_DEFAULTOBJECT); // the relabel
    EXPECT_EQ(Sup(line, 1), Obj("c"));
    EXPECT_TRUE(kx_GetObjectFormatted(line));
}

// A BCurve's points edited through a pick: a list without a cycle replaces
// the curve; one that takes a bead on the curve itself would make the curve
// stand on itself, which the kernel refuses: the user is told, and the model
// keeps the curve as it was, without the working copy.
TEST_F(ObjectEditTest, APickedPointListThatWouldStandOnTheCurveIsRefusedAndTold) {
    kx_OBJ bead = kx_CreateObjectFromSyntax(doc->Model(), "AbsBead bd 1 1 / k 0.5 ;", nullptr);
    ASSERT_NE(bead, nullptr);
    ASSERT_EQ(kx_GetObjectError(bead), 0);
    struct Case {
        std::vector<const char *> picked;
        bool refused;
    };
    for (const Case &c : {Case{{"a", "bd", "c", "d"}, true}, Case{{"d", "c", "a"}, false}}) {
        kx_OBJ k = Obj("k");
        const int objects = Count(), images = UndoImages(), beeps = host.beeps;
        const QStringList told = host.told;
        ui.steps.push_back([](kx_OBJ, int) { return SingleEditOutcome{kEditPickSupports, 0, 1}; });
        ASSERT_EQ(doc->Editor().EditObject(k, false), kEditPickSupports);
        PendingEdit *req = doc->Editor().Current();
        ASSERT_NE(req, nullptr);
        EXPECT_TRUE(req->several);
        req->supports.clear();
        for (const char *n : c.picked)
            req->supports.push_back(Obj(n));
        ui.steps.push_back([](kx_OBJ, int) { return Ok(); });
        const int result = doc->Editor().AcceptSupports();
        EXPECT_EQ(Count(), objects) << c.picked.size();
        if (c.refused) {
            // Refused at the pick: the edit goes on with the field as it was.
            EXPECT_NE(result, kEditPickSupports);
            EXPECT_EQ(Obj("k"), k);
            const char *was[] = {"a", "b", "c", "d"};
            ASSERT_EQ(kx_NSupports(k), 5);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(Sup(k, i + 1), Obj(was[i]));
            EXPECT_EQ(UndoImages(), images);
            EXPECT_EQ(host.beeps, beeps + 1);
            ASSERT_EQ(host.told.size(), told.size() + 1);
            EXPECT_TRUE(host.told.last().contains(QStringLiteral("cannot be a support of BCurve k:\n")))
                << host.told.last().toStdString();
            EXPECT_TRUE(host.told.last().contains(GetKernelErrorText(KX_ERR_CYCLIC_DEPENDENCY)));
        } else {
            EXPECT_EQ(result, kEditOk);
            kx_OBJ now = Obj("k");
            ASSERT_NE(now, nullptr);
            ASSERT_EQ(kx_NSupports(now), 4);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(Sup(now, i + 1), Obj(c.picked[size_t(i)]));
            EXPECT_EQ(Sup(bead, 0), now); // the bead follows the new curve
            EXPECT_EQ(UndoImages(), images + 1);
        }
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
            EXPECT_NE(kx_GetObjectName(o)[0], '@') << kx_GetObjectName(o); // no working copy left
    }
}

// A TMTrim1 has two lists of supports, its snakes and then its magnets: a
// pick for either field replaces that list and leaves the other alone.
TEST_F(ObjectEditTest, APickReplacesTheListOfItsOwnField) {
    kx_MODEL m = doc->Model();
    for (const char *rec :
         {"TriMesh tm 1 1 0 / 0 0 { a b c } { 0 1 2 } { 0 } ;", "TMAbsMagnet g1 1 1 / tm 0 0.2 0.2 ;",
          "TMAbsMagnet g2 1 1 / tm 0 0.5 0.2 ;", "TMAbsMagnet g3 1 1 / tm 0 0.3 0.4 ;",
          "TMAbsMagnet g4 1 1 / tm 0 0.2 0.6 ;", "TMBSnake s1 1 1 4x1 / * 2 0 { g1 g2 } ;",
          "TMBSnake s2 1 1 4x1 / * 2 0 { g2 g3 } ;", "TMTrim1 tt 1 1 0 / 0 0 { s1 } { g3 } ;"}) {
        kx_OBJ o = kx_CreateObjectFromSyntax(m, rec, nullptr);
        ASSERT_NE(o, nullptr) << rec;
        ASSERT_EQ(kx_GetObjectError(o), 0) << rec;
    }
    struct Case {
        int field;
        std::vector<const char *> picked;
        std::vector<const char *> snakes, magnets; // the lists after the edit
    };
    const Case cases[] = {
        {3, {"g4", "g1"}, {"s1"}, {"g4", "g1"}},
        {2, {"s2", "s1"}, {"s2", "s1"}, {"g4", "g1"}},
    };
    for (const Case &c : cases) {
        ui.steps.push_back([f = c.field](kx_OBJ, int) { return SingleEditOutcome{kEditPickSupports, 0, f}; });
        ASSERT_EQ(doc->Editor().EditObject(Obj("tt"), false), kEditPickSupports);
        PendingEdit *req = doc->Editor().Current();
        ASSERT_NE(req, nullptr);
        req->supports.clear();
        for (const char *n : c.picked)
            req->supports.push_back(Obj(n));
        ui.steps.push_back([](kx_OBJ, int) { return Ok(); });
        ASSERT_EQ(doc->Editor().AcceptSupports(), kEditOk) << c.field;
        kx_OBJ tt = Obj("tt");
        ASSERT_NE(tt, nullptr);
        int32_t n0 = -1, n1 = -1;
        kx_GetObjectVLListSize(tt, 0, &n0);
        kx_GetObjectVLListSize(tt, 1, &n1);
        ASSERT_EQ(n0, int(c.snakes.size())) << c.field;
        ASSERT_EQ(n1, int(c.magnets.size())) << c.field;
        std::vector<const char *> all = c.snakes;
        all.insert(all.end(), c.magnets.begin(), c.magnets.end());
        ASSERT_EQ(kx_NSupports(tt), int(all.size())) << c.field;
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(Sup(tt, int(i)), Obj(all[i])) << c.field << " " << i;
        EXPECT_EQ(kx_VLListSanityCheck(tt), 1);
    }
}

// A PolyCurve's curves picked anew: the list of (curve, end value) items is
// rebuilt with the picked curves, the end values kept for as many curves.
TEST_F(ObjectEditTest, APickedCurveListRebuildsAPolyCurvesItems) {
    kx_MODEL m = doc->Model();
    for (const char *rec : {"Line l1 1 1 4x1 / * a b ;", "Line l2 1 1 4x1 / * b c ;",
                            "Line l3 1 1 4x1 / * c d ;", "PolyCurve pc 1 1 8x1 / * { l1 0.25 l2 1 } ;"}) {
        kx_OBJ o = kx_CreateObjectFromSyntax(m, rec, nullptr);
        ASSERT_NE(o, nullptr) << rec;
        ASSERT_EQ(kx_GetObjectError(o), 0) << rec;
    }
    ui.steps.push_back([](kx_OBJ, int) { return SingleEditOutcome{kEditPickSupports, 0, 0}; });
    ASSERT_EQ(doc->Editor().EditObject(Obj("pc"), false), kEditPickSupports);
    PendingEdit *req = doc->Editor().Current();
    ASSERT_NE(req, nullptr);
    EXPECT_TRUE(req->several);
    req->supports = {Obj("l3"), Obj("l1")};
    ui.steps.push_back([](kx_OBJ, int) { return Ok(); });
    ASSERT_EQ(doc->Editor().AcceptSupports(), kEditOk);
    kx_OBJ pc = Obj("pc");
    ASSERT_NE(pc, nullptr);
    int32_t n = -1;
    kx_GetObjectVLListSize(pc, 0, &n);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(kx_NSupports(pc), 3);
    EXPECT_EQ(Sup(pc, 1), Obj("l3"));
    EXPECT_EQ(Sup(pc, 2), Obj("l1"));
    double t0 = 0, t1 = 0;
    EXPECT_EQ(kx_GetObjectReal(pc, 0, &t0), 0);
    EXPECT_EQ(kx_GetObjectReal(pc, 1, &t1), 0);
    EXPECT_EQ(t0, 0.25);
    EXPECT_EQ(t1, 1.0);
    EXPECT_EQ(kx_VLListSanityCheck(pc), 1);
}

TEST_F(ObjectEditTest, PendingRequestForgetsDestroyedObjects) {
    // An edit of k waits for its control points; a picked point and then
    // the edited object itself are destroyed.
    kx_OBJ k = Obj("k");
    const int before = Count();
    ui.steps.push_back([](kx_OBJ, int) { return SingleEditOutcome{kEditPickSupports, 0, 1}; });
    EXPECT_EQ(doc->Editor().EditObject(k, false), kEditPickSupports);
    PendingEdit *req = doc->Editor().Current();
    ASSERT_NE(req, nullptr);
    EXPECT_TRUE(req->several);
    EXPECT_EQ(req->supports.size(), 4u); // the field's current supports
    // Deleting a support of the pending edit is refused.
    Select({"a"});
    std::vector<kx_OBJ> objs;
    std::vector<int> codes;
    EXPECT_EQ(doc->Editor().CheckSelectionForDelete(objs, codes), 2);
    EXPECT_EQ(codes[0], 2 + 4);
    // The edited object goes: the request goes with it, and its working
    // copy is released at the next step.
    kx_ObjectDestroy(k);
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
    doc->Editor().ReleaseLeftovers();
    EXPECT_EQ(Count(), before - 1);
}

// A record kept in error as its model text (a model text edited in
// Edit/Model File, a file read, a Create line) names its supports only in
// that text: the kernel links it to none of them here, yet deleting one
// leaves the record naming an object that is gone. Such a support is
// refused as one with a dependent; with the record selected too, all go.
TEST_F(ObjectEditTest, ASupportNamedByARecordKeptInErrorIsNotDeleted) {
    for (const char *s : {"Variable a1 / 2 L ( 0, 5 ) ;", "Variable mm / 3 L ( 0, 10 ) ;",
                          "Variable len / 4 L ( 0, 10 ) ;", "AbsPoint p2 1 1 / 0 a1 ( mm ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), s, nullptr), nullptr) << s;
    ASSERT_NE(kx_HasSyntaxError(Obj("p2")), 0);
    ASSERT_EQ(kx_NDependents(Obj("mm")), 0);
    std::vector<kx_OBJ> objs;
    std::vector<int> codes;
    const struct {
        std::initializer_list<const char *> selected;
        int result;
        std::vector<int> codes;
    } cases[] = {
        {{"mm"}, 2, {2}},
        {{"a1", "len"}, 2, {2, 0}},
        {{"len"}, 0, {0}},
        {{"p2", "mm", "a1"}, 0, {0, 0, 0}},
    };
    for (const auto &c : cases) {
        Select(c.selected);
        EXPECT_EQ(doc->Editor().CheckSelectionForDelete(objs, codes), c.result) << *c.selected.begin();
        EXPECT_EQ(codes, c.codes) << *c.selected.begin();
    }
}

TEST_F(ObjectEditTest, NotInteractiveTakesTheEditAsItStands) {
    ui.interactive = false;
    kx_OBJ p = doc->Editor().CreateObject(KX_TYPE_ABSPOINT);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(ui.calls, 0);
    // A multiple edit run without a window changes nothing.
    Select({"a", "b"});
    ui.multiLayer = 7;
    EXPECT_EQ(doc->Editor().EditAttributes(), kEditOk);
    for (const char *n : {"a", "b"}) EXPECT_NE(kx_GetObjectLayer(Obj(n)), 7);
}

TEST_F(ObjectEditTest, MultipleEditSetsTheLayerOfEach) {
    Select({"a", "b", "c"});
    kx_SetObjectLayer(Obj("c"), 7);
    ui.multiLayer = 7;
    const int images = UndoImages();
    EXPECT_EQ(doc->Editor().EditAttributes(), kEditOk);
    for (const char *n : {"a", "b", "c"}) EXPECT_EQ(kx_GetObjectLayer(Obj(n)), 7);
    EXPECT_EQ(UndoImages(), images + 1);
    // Only the first two changed: the line's last entry keeps its comma.
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Multiple edit; changing: AbsPoint a, AbsPoint b,"));
}

// The history line of a multiple edit breaks before an entry that would
// take it past 72 characters, counting 10 for the line's time stamp and 9
// after each break; an entry ending exactly at 72 stays on its line.
TEST_F(ObjectEditTest, MultipleEditHistoryLineWrapsAt72) {
    for (const char *s : {"AbsPoint e 12 1 / 1 0 0 ;", "AbsPoint f 12 1 / 2 0 0 ;", "AbsPoint g 12 1 / 3 0 0 ;",
                          "AbsPoint hhhhh 12 1 / 4 0 0 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), s, nullptr), nullptr) << s;
    Select({"a", "b", "c", "d", "e", "f", "g", "hhhhh"});
    ui.multiLayer = 7;
    EXPECT_EQ(doc->Editor().EditAttributes(), kEditOk);
    QFile f(history);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    const QString expected = QStringLiteral("Multiple edit; changing: AbsPoint a, AbsPoint b, AbsPoint c,\n"
                                            "         AbsPoint d, AbsPoint e, AbsPoint f, AbsPoint g, AbsPoint hhhhh\n");
    EXPECT_TRUE(text.endsWith(expected)) << text.toStdString();
}

// An object read with a name already in use keeps its record as its remark
// and error 10. Renamed to a free name, it loses the error and keeps the
// remark that the record carried in double quotes, or none.
TEST_F(ObjectEditTest, ANameInUseIsMendedByRenaming) {
    const QString path = dir.filePath(QStringLiteral("twice.vz2"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
            "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint a 12 1 \"keel end\" / 5 5 5 ;\nAbsPoint a 12 1 / 6 6 6 ;\n"
            "EndModel;\n");
    f.close();
    CVzfDoc *twice = tmpl.OpenDocumentFile(path);
    ASSERT_NE(twice, nullptr);
    std::vector<kx_OBJ> taken;
    for (kx_OBJ o = kx_GetModelFirstObj(twice->Model()); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectError(o) == KX_ERR_NAME_IN_USE) taken.push_back(o);
    ASSERT_EQ(taken.size(), 2u);
    const struct {
        const char *name;
        const char *remark;
    } renames[] = {{"keel", "keel end"}, {"stem", ""}};
    for (size_t i = 0; i < taken.size(); ++i) {
        ui.steps.push_back([&, i](kx_OBJ w, int) {
            ObjectEditor::SetObjectNick(w, QString::fromLatin1(renames[i].name));
            return Ok(kPropertiesChanged);
        });
        EXPECT_EQ(twice->Editor().EditObject(taken[i], false), kEditOk);
        kx_OBJ o = kx_GetObjectFromName(twice->Model(), renames[i].name);
        ASSERT_NE(o, nullptr) << renames[i].name;
        EXPECT_EQ(kx_GetObjectError(o), 0) << renames[i].name;
        const char *remark = kx_GetObjectRemark(o);
        EXPECT_EQ(QString::fromLatin1(remark ? remark : ""), QString::fromLatin1(renames[i].remark));
    }
    twice->OnCloseDocument();
    delete twice;
}

// A row of a real table may name a Variable: the check of the values takes
// the Variable's value, not zero.
TEST_F(ObjectEditTest, RealTableChecksTheValuesOfNamedRows) {
    for (const char *s : {"Variable half / 0.5 ;", "Variable late / 2.5 ;", "KnotList kl / { 0 1 2 3 } ;",
                          "KnotList k2 / { 0 1 2 3 } ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), s, nullptr), nullptr) << s;
    const auto rows = [](std::initializer_list<const char *> texts) {
        std::vector<RealRow> out;
        for (const char *t : texts) out.push_back({QString::fromLatin1(t), QString::fromLatin1(t).at(0).isDigit()});
        return out;
    };
    EXPECT_TRUE(WriteRealRows(Obj("kl"), 0, rows({"0", "1", "late", "3"}), true).isEmpty());
    double v = 0.0;
    ASSERT_EQ(kx_GetObjectReal(Obj("kl"), 2, &v), 0);
    EXPECT_DOUBLE_EQ(v, 2.5);
    // Decreasing knots warn, once, with the count of rows.
    const QStringList warnings = WriteRealRows(Obj("k2"), 0, rows({"0", "half", "late", "1"}), true);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(
        QStringLiteral("WARNING: One or more of the 4 value(s) you have specified\nwill cause geometry error %1:\n")
            .arg(kx_GetErrorNumber(KX_ERR_KNOTS_DECREASING))))
        << warnings[0].toStdString();
}

// ---------------------------------------------------------------- show, hide, delete

TEST_F(ObjectEditTest, ShowAndHide) {
    Select({"a", "a", "k"});
    EXPECT_TRUE(doc->Editor().RunShowHide(32932));
    EXPECT_LT(kx_GetObjectVis(Obj("a")), 0);
    EXPECT_LT(kx_GetObjectVis(Obj("k")), 0);
    EXPECT_GT(kx_GetObjectVis(Obj("b")), 0);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Edit/Hide/Selection Set"));
    EXPECT_TRUE(doc->Editor().RunShowHide(33017));
    EXPECT_GT(kx_GetObjectVis(Obj("a")), 0);
    Select({"k"});
    EXPECT_TRUE(doc->Editor().RunShowHide(33024)); // its supports
    EXPECT_LT(kx_GetObjectVis(Obj("d")), 0);
    EXPECT_GT(kx_GetObjectVis(Obj("k")), 0);
    EXPECT_FALSE(doc->Editor().RunShowHide(12345));
}

TEST_F(ObjectEditTest, DeleteRefusesWhatOthersNeedAndDeletesTheRestPassByPass) {
    // A point that the curve still needs: nothing goes, the reason is listed.
    Select({"a"});
    const int before = Count();
    doc->Editor().OnEditDelete();
    EXPECT_EQ(Count(), before);
    ASSERT_FALSE(host.told.isEmpty());
    EXPECT_EQ(host.told.last(),
              QStringLiteral("1 selected object fails to qualify for deletion.\nNO objects were deleted.\n"
                             "AbsPoint  a  has 1 or more dependents.\n"));
    // Supports listed before their dependent all go.
    Select({"a", "b", "c", "d", "k"});
    std::vector<kx_OBJ> objs(doc->Selection().begin(), doc->Selection().end());
    EXPECT_EQ(doc->Editor().DeleteObjects(objs), 5);
    EXPECT_EQ(Count(), before - 5);
    EXPECT_TRUE(doc->Selection().empty()); // the destroyed handler emptied it
    EXPECT_EQ(host.statuses.last(), QStringLiteral("Deleted 5 objects."));
    // One status line as each object goes: the curve in the first pass,
    // its four points in the second.
    for (int c = 1; c <= 5; ++c)
        EXPECT_TRUE(host.statuses.contains(QStringLiteral("Deleting object %1 of 5").arg(c))) << c;
}

TEST_F(ObjectEditTest, ShowHostAndGuestsActOnlyOnHiddenOnesOfEnabledLayers) {
    kx_MODEL m = doc->Model();
    ASSERT_NE(kx_CreateObjectFromSyntax(m, "Line l1 1 1 10x1 / * a b ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(m, "AbsBead bd 1 1 / l1 0.25 ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(m, "RelBead rb 1 1 / bd 0.1 ;", nullptr), nullptr);
    ObjectEditor &ed = doc->Editor();

    // Show/Host: the hidden line comes back, with one undo image and its line.
    ObjectEditor::SetObjectVisible(Obj("l1"), false);
    Select({"rb"});
    EXPECT_TRUE(ed.ShowHostOrGuestsEnabled(33256));
    int images = UndoImages();
    EXPECT_TRUE(ed.RunShowHide(33256));
    EXPECT_GT(kx_GetObjectVis(Obj("l1")), 0);
    EXPECT_EQ(UndoImages(), images + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Edit/Show/Host"));
    // Nothing hidden any more: disabled, and running it changes nothing.
    EXPECT_FALSE(ed.ShowHostOrGuestsEnabled(33256));
    images = UndoImages();
    const int lines = HistoryLines();
    EXPECT_TRUE(ed.RunShowHide(33256));
    EXPECT_EQ(UndoImages(), images);
    EXPECT_EQ(HistoryLines(), lines);

    // Show/Guests reaches the bead and the bead on the bead.
    ObjectEditor::SetObjectVisible(Obj("bd"), false);
    ObjectEditor::SetObjectVisible(Obj("rb"), false);
    Select({"l1"});
    EXPECT_TRUE(ed.ShowHostOrGuestsEnabled(33257));
    EXPECT_TRUE(ed.RunShowHide(33257));
    EXPECT_GT(kx_GetObjectVis(Obj("bd")), 0);
    EXPECT_GT(kx_GetObjectVis(Obj("rb")), 0);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Edit/Show/Guests"));

    // A hidden guest on a disabled layer does not count.
    kx_SetObjectLayer(Obj("bd"), 5);
    kx_SetLayerState(m, 5, 0);
    ObjectEditor::SetObjectVisible(Obj("bd"), false);
    Select({"l1"});
    EXPECT_FALSE(ed.ShowHostOrGuestsEnabled(33257));
}

// The enable rules of Show/Host, Show/Guests and Show/Unselected take
// short cuts (asked from the hidden objects' side, or by counting): they
// answer as the rules' definitions do for every selection and hidden set.
TEST_F(ObjectEditTest, ShowEnableRulesAnswerAsTheirDefinitions) {
    kx_MODEL m = doc->Model();
    for (const char *syntax :
         {"Line l1 1 1 10x1 / * a b ;", "AbsBead bd 1 1 / l1 0.25 ;", "RelBead rb 1 1 / bd 0.1 ;",
          "Line l2 1 1 10x1 / * b c ;", "AbsBead b2 1 1 / l2 0.5 ;", "AbsPoint q 1 1 / 1 2 3 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(m, syntax, nullptr), nullptr) << syntax;
    // Points enough that one or two selected objects are asked one by one
    // and six from the hidden objects' side.
    for (int i = 0; i < 40; ++i) {
        const QByteArray syntax =
            "AbsPoint f" + QByteArray::number(i) + " 1 1 / 0 0 " + QByteArray::number(i) + " ;";
        ASSERT_NE(kx_CreateObjectFromSyntax(m, syntax.constData(), nullptr), nullptr);
    }
    ASSERT_GE(kx_NObjects(m), 2 * 16);
    ASSERT_LT(kx_NObjects(m), 6 * 16);
    const std::vector<const char *> names = {"a", "l1", "bd", "rb", "l2", "b2", "q"};
    ObjectEditor &ed = doc->Editor();
    auto direct = [&](int id) {
        const HandleList &sel = doc->Selection();
        if (id == 33238) {
            for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
                if (kx_IsOnEnabledLayer(o) && kx_GetObjectVis(o) > 0 &&
                    std::find(sel.begin(), sel.end(), o) == sel.end())
                    return true;
            return false;
        }
        std::vector<kx_OBJ> found;
        for (kx_OBJ o : sel) {
            if (id == 33256) {
                for (int level = 1; level <= 3; ++level)
                    if (kx_OBJ h = kx_GetObjectHost1(o, level)) found.push_back(h);
                continue;
            }
            SDAH guests{0, nullptr};
            for (int i = 0, n = kx_GetAllGuests1(o, &guests); i < n; ++i)
                found.push_back(guests.data[i]);
            kx_RedimSDAH(&guests, 0);
        }
        for (kx_OBJ f : found)
            if (kx_GetObjectVis(f) < 0 && kx_IsOnEnabledLayer(f)) return true;
        return false;
    };
    int trues[3] = {0, 0, 0};
    // Each object hidden alone, then pairs; selections of one, two and all
    // but one object (more selected than hidden, and fewer).
    for (size_t h1 = 0; h1 < names.size(); ++h1)
        for (size_t h2 = h1; h2 < names.size(); ++h2) {
            for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
                ObjectEditor::SetObjectVisible(o, true);
            ObjectEditor::SetObjectVisible(Obj(names[h1]), false);
            ObjectEditor::SetObjectVisible(Obj(names[h2]), false);
            for (size_t s1 = 0; s1 < names.size(); ++s1)
                for (int shape = 0; shape < 3; ++shape) {
                    std::vector<const char *> pick;
                    for (size_t k = 0; k < names.size(); ++k)
                        if ((shape == 0 && k == s1) ||
                            (shape == 1 && (k == s1 || k == (s1 + 1) % names.size())) ||
                            (shape == 2 && k != s1))
                            pick.push_back(names[k]);
                    doc->Selection().clear();
                    for (const char *n : pick)
                        doc->Selection().push_back(Obj(n));
                    for (int r = 0; r < 3; ++r) {
                        const int id = r == 0 ? 33256 : r == 1 ? 33257 : 33238;
                        const bool want = direct(id);
                        trues[r] += want;
                        ASSERT_EQ(ed.ShowHideEnabled(id), want)
                            << id << " hidden " << names[h1] << "," << names[h2] << " selection of "
                            << pick.size() << " from " << names[s1];
                    }
                }
        }
    // Both answers were met for every rule.
    for (int r = 0; r < 3; ++r)
        EXPECT_GT(trues[r], 0) << r;
}

// A refusal naming more objects than the box holds ends its list with
// "-- more --" once past 28000 characters, and still counts every one.
TEST_F(ObjectEditTest, LongRefusalListIsCutAndCountsEveryObject) {
    kx_MODEL m = doc->Model();
    doc->Selection().clear();
    for (int i = 0; i < 700; ++i) {
        const QByteArray p = QStringLiteral("AbsPoint p%1 1 1 / %1 0 0 ;").arg(i).toLatin1();
        const QByteArray r = QStringLiteral("RelPoint r%1 1 1 / p%1 0 1 0 ;").arg(i).toLatin1();
        ASSERT_NE(kx_CreateObjectFromSyntax(m, p.constData(), nullptr), nullptr);
        ASSERT_NE(kx_CreateObjectFromSyntax(m, r.constData(), nullptr), nullptr);
        doc->Selection().push_back(Obj(QStringLiteral("p%1").arg(i).toLatin1().constData()));
    }
    const int before = Count();
    doc->Editor().OnEditDelete();
    EXPECT_EQ(Count(), before);
    ASSERT_FALSE(host.told.isEmpty());
    const QString told = host.told.last();
    EXPECT_TRUE(told.startsWith(
        QLatin1String("700 selected objects fail to qualify for deletion.\nNO objects were deleted.\n")));
    EXPECT_TRUE(told.endsWith(QLatin1String("has 1 or more dependents.\n-- more --\n")))
        << told.right(80).toStdString();
    const QString list = told.mid(told.indexOf(QLatin1String("AbsPoint  p0  ")));
    EXPECT_GT(list.size(), 28000);
    EXPECT_LT(list.size(), 28000 + 100);
    EXPECT_FALSE(told.contains(QLatin1String("AbsPoint  p699  ")));
}

TEST_F(ObjectEditTest, LargeDeletionAsksFirstAndNoKeepsEverything) {
    kx_MODEL m = doc->Model();
    for (int i = 0; i < 2001; ++i) {
        const QByteArray rec = QStringLiteral("AbsPoint q%1 1 1 / %1 0 0 ;").arg(i).toLatin1();
        ASSERT_NE(kx_CreateObjectFromSyntax(m, rec.constData(), nullptr), nullptr);
    }
    doc->Selection().clear();
    for (int i = 0; i < 2001; ++i) doc->Selection().push_back(Obj(QStringLiteral("q%1").arg(i).toLatin1().constData()));
    const int before = Count();
    const int images = UndoImages();
    // OK to the confirmation, No to the question: nothing goes, no undo step.
    host.answers = {kAnswerOk, kAnswerNo};
    doc->Editor().OnEditDelete();
    EXPECT_EQ(host.told.last(), QStringLiteral("Deletion of a large number of objects can be slow.\n"
                                               "Time estimate for this deletion is 26 seconds.\n"
                                               "Proceed with deletion?"));
    EXPECT_EQ(Count(), before);
    EXPECT_EQ(UndoImages(), images);
    // 2000 objects go without the question.
    std::vector<kx_OBJ> objs(doc->Selection().begin(), doc->Selection().begin() + 2000);
    const int told = static_cast<int>(host.told.size());
    EXPECT_EQ(doc->Editor().DeleteObjects(objs), 2000);
    EXPECT_EQ(static_cast<int>(host.told.size()), told);
    EXPECT_EQ(Count(), before - 2000);
}

TEST_F(ObjectEditTest, DeletionCatchesUpOnceWhateverTheCount) {
    // The work a deletion sets off, for N and 2N objects: each object is
    // told to the views once as it goes, while the menus and bars catch up
    // once for the whole deletion (once an object made it grow with the
    // square of the count), and the selection keeps what stayed, in order.
    kx_MODEL m = doc->Model();
    int made = 0;
    auto deleteMany = [&](int n) {
        doc->Selection().clear();
        doc->Selection().push_back(Obj("a")); // needed by k: stays
        for (int i = 0; i < n; ++i, ++made) {
            const QByteArray rec = QStringLiteral("AbsPoint z%1 1 1 / %1 0 0 ;").arg(made).toLatin1();
            doc->Selection().push_back(kx_CreateObjectFromSyntax(m, rec.constData(), nullptr));
        }
        doc->Selection().push_back(Obj("c"));
        std::vector<kx_OBJ> objs(doc->Selection().begin(), doc->Selection().end());
        const int catchUps = host.commandStateChanges;
        view.hints.clear();
        EXPECT_EQ(doc->Editor().DeleteObjects(objs), n);
        EXPECT_EQ(std::count(view.hints.begin(), view.hints.end(), int(HINT_OBJECT_DESTROYED)), n);
        EXPECT_EQ(doc->Selection(), (HandleList{Obj("a"), Obj("c")}));
        return host.commandStateChanges - catchUps;
    };
    EXPECT_EQ(deleteMany(200), 1);
    EXPECT_EQ(deleteMany(400), 1);
    // One object by itself catches up as it goes, as before.
    Select({"k"});
    std::vector<kx_OBJ> one(doc->Selection().begin(), doc->Selection().end());
    const int catchUps = host.commandStateChanges;
    EXPECT_EQ(doc->Editor().DeleteObjects(one), 1);
    EXPECT_EQ(host.commandStateChanges - catchUps, 1);
    EXPECT_TRUE(doc->Selection().empty());
}

TEST_F(ObjectEditTest, LongDeletionReportsProgressAndStops) {
    // Past its delay a deletion tells the program's progress record every
    // 64 objects; a stop there keeps the rest, and the status says so. The
    // record lets events through: the selection it sees holds no entry of a
    // destroyed object.
    struct Record {
        std::vector<double> seen;
        CVzfDoc *doc = nullptr;
        int goneInSelection = 0;
        static int Progress(double, double current, void *user, int mayCancel, s_SolveControl *) {
            auto *r = static_cast<Record *>(user);
            r->seen.push_back(mayCancel ? current : -1);
            for (kx_OBJ o : r->doc->Selection())
                if (!o) ++r->goneInSelection;
            return r->seen.size() >= 2 ? 1 : 0;
        }
    };
    Record rec;
    rec.doc = doc;
    s_SolveControl record{&Record::Progress, 0, &rec};
    s_SolveControl *before = kx_SetEvaluationProgress(&record);
    const int delay = ObjectEditor::DeleteProgressDelay();
    ObjectEditor::DeleteProgressDelay() = 0;
    kx_MODEL m = doc->Model();
    doc->Selection().clear();
    for (int i = 0; i < 300; ++i) {
        const QByteArray text = QStringLiteral("AbsPoint s%1 1 1 / %1 0 0 ;").arg(i).toLatin1();
        doc->Selection().push_back(kx_CreateObjectFromSyntax(m, text.constData(), nullptr));
    }
    std::vector<kx_OBJ> objs(doc->Selection().begin(), doc->Selection().end());
    const int count = Count();
    const int deleted = doc->Editor().DeleteObjects(objs);
    ObjectEditor::DeleteProgressDelay() = delay;
    kx_SetEvaluationProgress(before);
    EXPECT_EQ(deleted, 128);
    EXPECT_EQ(rec.seen, (std::vector<double>{64, 128}));
    EXPECT_EQ(rec.goneInSelection, 0);
    EXPECT_EQ(Count(), count - 128);
    EXPECT_EQ(doc->Selection().size(), 172u);
    EXPECT_EQ(doc->Selection().front(), Obj("s128"));
    EXPECT_EQ(host.statuses.last(), QStringLiteral("Deletion stopped: 128 of 300 objects deleted."));
}

// ---------------------------------------------------------------- formulas

TEST(UnitDimensions, TextOfACode) {
    auto code = [](int l, int m, int t, int i) {
        return int32_t(uint8_t(l)) | int32_t(uint8_t(m)) << 8 | int32_t(uint8_t(t)) << 16 | int32_t(uint32_t(uint8_t(i)) << 24);
    };
    EXPECT_EQ(UnitDimensionsText(code(-3, 1, 0, 0)), QStringLiteral("ML^-3"));
    EXPECT_EQ(UnitDimensionsText(code(2, 0, 0, 0)), QStringLiteral("L^2"));
    EXPECT_EQ(UnitDimensionsText(code(0, 0, -1, 1)), QStringLiteral("T^-1I"));
    EXPECT_EQ(UnitDimensionsText(0), QString());
}

class FormulaEditTest : public ObjectEditTest {
protected:
    void SetUp() override {
        ObjectEditTest::SetUp();
        ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "Variable len / 2.5 L ;", nullptr), nullptr);
        ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "Formula f / { len * 2 } L ;", nullptr), nullptr);
        ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "Formula g / { f + 1 } L ;", nullptr), nullptr);
        ASSERT_TRUE(kx_ForceValidTable(Obj("g")));
    }
    double Value(const char *name) const {
        double v = 0.0;
        kx_ForceValidTable(Obj(name));
        kx_GetRealValue(Obj(name), &v);
        return v;
    }
};

TEST_F(FormulaEditTest, RecordMarksInUserTextCannotBreakTheRecord) {
    kx_OBJ f = Obj("f");
    const FormulaFields before = ReadFormulaFields(f);
    EXPECT_EQ(before.expression, QStringLiteral("len * 2"));
    const int images = UndoImages(), count = Count();
    for (const char *expr : {"len } L ; AbsPoint zz / 1 2 3 ; Formula q / { 1", "len * 2 ; 3", "len \" 2"}) {
        FormulaFields after = before;
        after.expression = QString::fromLatin1(expr);
        kx_OBJ same = f;
        EXPECT_EQ(ApplyFormulaEdit(*doc, same, before, after, false),
                  QStringLiteral("The expression may not hold the characters { } ; or \"."));
        EXPECT_EQ(same, f);
    }
    FormulaFields quoted = before;
    quoted.userData = QStringLiteral("a \" b");
    kx_OBJ same = f;
    EXPECT_EQ(ApplyFormulaEdit(*doc, same, before, quoted, false),
              QStringLiteral("Illegal user data; double quotes\nare not allowed in user data."));
    EXPECT_EQ(Obj("zz"), nullptr);
    EXPECT_EQ(Obj("f"), f);
    EXPECT_EQ(Count(), count);
    EXPECT_EQ(UndoImages(), images);
}

TEST_F(FormulaEditTest, AFormulaInErrorLeavesTheOldOne) {
    kx_OBJ f = Obj("f");
    const FormulaFields before = ReadFormulaFields(f);
    FormulaFields after = before;
    after.expression = QStringLiteral("len * nosuch");
    const int count = Count();
    kx_OBJ edited = f;
    const QString message = ApplyFormulaEdit(*doc, edited, before, after, false);
    // The refusal is told in words (the kernel's text), not as a number.
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(message.startsWith(QStringLiteral("Error number"))) << message.toStdString();
    EXPECT_EQ(edited, f);
    EXPECT_EQ(Obj("f"), f);
    EXPECT_EQ(ReadFormulaFields(f).expression, QStringLiteral("len * 2"));
    EXPECT_EQ(Count(), count);
    EXPECT_DOUBLE_EQ(Value("g"), 6.0);
}

TEST_F(FormulaEditTest, AGoodEditReplacesTheFormulaForItsDependents) {
    kx_OBJ f = Obj("f");
    const FormulaFields before = ReadFormulaFields(f);
    FormulaFields after = before;
    after.expression = QStringLiteral("len * 4");
    after.userData = QStringLiteral("four times");
    const int images = UndoImages();
    kx_OBJ edited = f;
    EXPECT_EQ(ApplyFormulaEdit(*doc, edited, before, after, false), QString());
    EXPECT_NE(edited, f);
    EXPECT_EQ(Obj("f"), edited);
    EXPECT_STREQ(kx_GetObjectRemark(edited), "four times");
    EXPECT_DOUBLE_EQ(Value("g"), 11.0);
    EXPECT_EQ(UndoImages(), images + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Edited Formula f"));
    double v = 0.0;
    EXPECT_EQ(TryFormula(doc->Model(), QStringLiteral("len + 1"), QStringLiteral("L"), &v), QString());
    EXPECT_DOUBLE_EQ(v, 3.5);
    // Errors in words: the listed ones by their text, others by the kernel's.
    EXPECT_EQ(TryFormula(doc->Model(), QStringLiteral("len + 1"), QStringLiteral("M"), &v),
              ExpressionErrorText(100, QString()));
    EXPECT_EQ(TryFormula(doc->Model(), QStringLiteral("len +"), QStringLiteral("L"), &v),
              QStringLiteral("Expression is incomplete."));
    // A name that is no object: told as such whatever the kernel made of
    // its stand-in, and left in the model neither as the trial nor as it.
    EXPECT_EQ(TryFormula(doc->Model(), QStringLiteral("nosuch + 1"), QStringLiteral("L"), &v),
              QStringLiteral("Unrecognized object name in expression."));
    EXPECT_EQ(Obj("nosuch"), nullptr);
    EXPECT_EQ(ExpressionErrorText(2, QString()), GetKernelErrorText(2));
    EXPECT_FALSE(ExpressionErrorText(2, QString()).isEmpty());
}

// The limits of the Formula fields are inclusive: 40 characters of user
// data and layers 0 to 255.
TEST_F(FormulaEditTest, FieldLimitsTakeTheirLastAllowedValue) {
    const FormulaFields base = ReadFormulaFields(Obj("f"));
    const QString tooLong = QStringLiteral("User data is too long (40 character limit).");
    const QString badLayer = QStringLiteral("Please enter an integer between 0 and 255.");
    struct Case {
        int userChars, layer;
        QString want;
    } cases[] = {{40, 0, QString()}, {41, 0, tooLong}, {0, 255, QString()}, {0, 256, badLayer}, {0, -1, badLayer}};
    for (const Case &c : cases) {
        FormulaFields f = base;
        f.userData = QString(c.userChars, QLatin1Char('u'));
        f.layer = c.layer;
        EXPECT_EQ(CheckFormulaTexts(f), c.want) << c.userChars << " " << c.layer;
    }
}

TEST_F(FormulaEditTest, VariableFieldsAreCheckedAgainstEachOtherAndTheUnits) {
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "Variable w / 1.5 ;", nullptr), nullptr);
    kx_OBJ w = Obj("w");
    const VariableFields base = ReadVariableFields(w);
    EXPECT_EQ(base.value, QStringLiteral("1.500000")); // dimensionless: 6 decimals
    EXPECT_TRUE(base.low.isEmpty());
    EXPECT_TRUE(base.high.isEmpty());
    // The sources never offer the Variable itself or what depends on it.
    QStringList names;
    VariableSources(Obj("len"), &names);
    EXPECT_FALSE(names.contains(QStringLiteral("len")));
    EXPECT_FALSE(names.contains(QStringLiteral("f")));
    EXPECT_TRUE(names.contains(QStringLiteral("w")));
    struct Case {
        const char *value, *low, *high, *units, *message;
    } cases[] = {
        {"5", "10", "", "", "Cannot set value of Variable below its lower limit."},
        {"5", "", "3", "", "Cannot set value of Variable above its upper limit."},
        {"3", "", "3", "", ""}, // limits are inclusive
        {"len", "", "", "", "The object chosen for the value has different units."},
        {"len", "", "", "L", ""},
        {"1", "", "abc", "", "Please enter a number, select a Variable or Formula object from the list or leave "
                             "blank to indicate no limit."},
        {"x1", "", "", "", "Please enter a number or select a Variable or Formula object from the list."},
        {"1", "len", "", "", "The object chosen for the low limit has different units."},
        {"1", "", "", "L^200", "The units L^200 are not unit dimensions."},
        {"1", "", "", "L^99999999999", "The units L^99999999999 are not unit dimensions."}, // no int
    };
    for (const Case &c : cases) {
        VariableFields f = base;
        f.value = QString::fromLatin1(c.value);
        f.low = QString::fromLatin1(c.low);
        f.high = QString::fromLatin1(c.high);
        f.units = QString::fromLatin1(c.units);
        EXPECT_EQ(CheckVariableFields(w, f), QString::fromLatin1(c.message)) << c.value << " " << c.low << " " << c.high;
    }
    // A value that names another Variable follows it.
    VariableFields f = base;
    f.value = QStringLiteral("len");
    f.units = QStringLiteral("L");
    EXPECT_EQ(ApplyVariableEdit(*doc, w, base, f, false), QString());
    double v = 0.0;
    ASSERT_TRUE(kx_GetRealValue(w, &v));
    EXPECT_DOUBLE_EQ(v, 2.5);
    EXPECT_EQ(ReadVariableFields(w).value, QStringLiteral("len"));
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Edited Variable w  len"));
}

} // namespace

// From a model file: a bead placed by arc length along a helix gives the new
// AbsBead the helix and the bead's own parameter on it (not the arc length
// the bead stores), so the new bead lies where the selected one does.
TEST_F(CreationRulesTest, HostsOfObjectsReadFromAModelFile) {
    const QString path = dir.filePath(QStringLiteral("derived.vz2"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/tests/data/models/sweep/derived.vz2"), path));
    CVzfDoc *file = tmpl.OpenDocumentFile(path);
    ASSERT_NE(file, nullptr);
    kx_OBJ selected = kx_GetObjectFromName(file->Model(), "HA");
    ASSERT_NE(selected, nullptr);
    kx_OBJ host = nullptr;
    double t = -1, at[3], got[3];
    ASSERT_TRUE(kx_EvalBead(selected, &host, &t));
    ASSERT_TRUE(kx_EvalPoint(selected, at));
    EXPECT_GT(std::fabs(t - 0.5), 1e-3) << "the stored arc length would pass for t";
    file->ClearSelection();
    file->AppendToSelection(selected);
    kx_OBJ bead = file->Editor().BuildObject(KX_TYPE_ABSBEAD);
    ASSERT_NE(bead, nullptr);
    EXPECT_EQ(Sup(bead, 0), kx_GetObjectFromName(file->Model(), "H"));
    EXPECT_DOUBLE_EQ(Real(bead, 0), t);
    kx_SetObjectFormatted(bead, 1);
    ASSERT_TRUE(kx_EvalPoint(bead, got));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], at[i], 1e-9) << i;
    kx_ObjectDestroy(bead);
    file->OnCloseDocument();
    delete file;
}
