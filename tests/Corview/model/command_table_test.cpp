// The command table: its rows checked against the command identifiers and
// names of the program's menus and the members of the Model and Views
// automation objects, the model side's handlers bound without the window
// side, the reads that answer without changing the model, and the refusals
// every caller of the table shares.
#include "support/model_fixture.h"

#include "commands/command_table.h"

#include <QFileInfo>
#include <cstring>
#include <set>

namespace {

// Identifiers and menu paths of the menu commands, as the program's
// documentation gives them (a trailing "..." is not part of a name).
const std::pair<int, const char *> kMenuCommands[] = {
    {57600, "File/New"},
    {57601, "File/Open"},
    {57603, "File/Save"},
    {57643, "Edit/Undo"},
    {57644, "Edit/Redo"},
    {33013, "Edit/Annotate History"},
    {32799, "View/Wireframe"},
    {33002, "View/Offsets"},
    {32914, "View/Axes"},
    {33007, "View/Set View/Parameters"},
    {32964, "View/Grid"},
    {32940, "View/Zoom All"},
    {32999, "View/Force Redraw"},
    {59393, "View/Status Bar"},
    {33244, "Tools/Spin/Go"},
    {33245, "Tools/Spin/Stop"},
    {32928, "Settings/Preferences/Program"},
    {57650, "Window/Cascade"},
    {57651, "Window/Tile Horizontal"},
    {57664, "Help/About"},
    {33004, "File/Save Offsets/OF4"},
    {33029, "File/Save Offsets/OFE"},
    {33268, "File/Save Offsets/ASCPIAS"},
};

// The members of the Model automation object, in their dispatch order.
const char *const kModelMembers[] = {"ExportSymmetric",
                                     "RegisterChanges",
                                     "Application",
                                     "Visible",
                                     "ExportGap",
                                     "IsSymmetric",
                                     "ExportTolerance",
                                     "KXObjects",
                                     "SelectionSet",
                                     "FullName",
                                     "Name",
                                     "Path",
                                     "CurrentLayer",
                                     "Comment",
                                     "Units",
                                     "Views",
                                     "DivMult",
                                     "Symmetry",
                                     "IsUpdating",
                                     "ExportOffsetFile",
                                     "ExportPATFile",
                                     "Export3DAFile",
                                     "Activate",
                                     "SaveAs",
                                     "Save",
                                     "ExportNBSFile",
                                     "CloseX",
                                     "ExportRULFile",
                                     "ExportPLXFile",
                                     "Hydrostatics",
                                     "RegisterModelChange",
                                     "CGData",
                                     "LayerName",
                                     "LayerState",
                                     "Export3DDXFFile"};

// The members of the Views automation object.
const char *const kViewsMembers[] = {"Application",
                                     "Count",
                                     "Model",
                                     "ActiveView",
                                     "AddBottomForOffsets",
                                     "AddDeckForOffsets",
                                     "GapForOffsets",
                                     "MonoColorForRender",
                                     "MonochromeForRender",
                                     "BGColorForRender",
                                     "ShowContoursForRender",
                                     "ShowSnakesForRender",
                                     "ShowCurvesForRender",
                                     "ShowMeshForRender",
                                     "XBodyDivForShipLines",
                                     "BodyFactorForShipLines",
                                     "StyleForShipLines",
                                     "MonochromeForShipLines",
                                     "MonoColorForShipLines",
                                     "ErrorWhileErrorViewSuppressed",
                                     "SuppressErrorView",
                                     "View",
                                     "Open"};

TEST(CommandTable, RowsMatchTheProgramsCommandsAndMembers) {
    const CommandTable &t = CommandTable::Program();
    for (const auto &[id, name] : kMenuCommands) {
        const CommandRow *row = t.Find(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_STREQ(row->name, name) << id;
        EXPECT_EQ(t.Find(QString::fromLatin1(name)), row) << name;
    }
    const std::set<std::string> members(std::begin(kModelMembers), std::end(kModelMembers));
    const std::set<std::string> viewsMembers(std::begin(kViewsMembers), std::end(kViewsMembers));
    // The members of one object and of the objects collection that change a model.
    const std::set<std::string> objectMembers = {"Name",          "Color",         "Visibility",  "Layer",
                                                 "Weight",        "UserData",      "String",      "Supports",
                                                 "Floats",        "Integers",      "FixedStrings", "FixedSupports",
                                                 "FixedFloats",   "FixedIntegers", "Relabel",     "Orientation",
                                                 "VariableListItems"};
    const std::set<std::string> objectsMembers = {"Add", "Remove"};
    std::set<std::string> names;
    std::set<int> ids;
    for (const CommandRow &r : t.Rows()) {
        EXPECT_TRUE(names.insert(QString::fromLatin1(r.name).toLower().toStdString()).second) << r.name;
        if (r.id != 0) {
            EXPECT_TRUE(ids.insert(r.id).second) << r.id;
        }
        const QString name = QString::fromLatin1(r.name);
        if (name.startsWith(QLatin1String("Model."))) {
            EXPECT_EQ(r.id, 0) << r.name;
            EXPECT_TRUE(members.count(name.mid(6).toStdString())) << r.name;
        } else if (name.startsWith(QLatin1String("Views."))) {
            EXPECT_EQ(r.id, 0) << r.name;
            EXPECT_TRUE(viewsMembers.count(name.mid(6).toStdString())) << r.name;
        } else if (name.startsWith(QLatin1String("KXObject."))) {
            EXPECT_EQ(r.id, 0) << r.name;
            EXPECT_TRUE(objectMembers.count(name.mid(9).toStdString())) << r.name;
        } else if (name.startsWith(QLatin1String("KXObjects."))) {
            EXPECT_EQ(r.id, 0) << r.name;
            EXPECT_TRUE(objectsMembers.count(name.mid(10).toStdString())) << r.name;
        } else {
            EXPECT_NE(r.id, 0) << r.name;
        }
        EXPECT_FALSE(name.endsWith(QLatin1String("..."))) << r.name;
        EXPECT_TRUE(r.maxWords == -1 || r.maxWords >= r.minWords) << r.name;
        EXPECT_GT(std::strlen(r.help), 10u) << r.name;
        // Without the window side only the model side's handlers are bound.
        EXPECT_EQ(t.Bound(r), !(r.flags & kWindowSide)) << r.name;
    }
    // Names are found whatever their case.
    EXPECT_EQ(t.Find(QStringLiteral("model.units")), t.Find(QStringLiteral("Model.Units")));
    EXPECT_EQ(t.Find(QStringLiteral("File/Nothing")), nullptr);
    EXPECT_EQ(t.Find(0), nullptr);
}

class CommandRefusals : public ModelDocFixture {};

TEST_F(CommandRefusals, WordsModelHandlerAndQuietCallers) {
    const CommandTable &t = CommandTable::Program();
    CommandCall call;
    call.quiet = true;
    struct Case {
        const char *name;
        CVzfDoc *doc;
        QVariantList words;
        int error;
    };
    const Case cases[] = {
        {"Model.Units", nullptr, {1}, kCommandNeedsModel},
        {"Model.LayerName", doc, {}, kCommandWrongWords},
        {"Model.Units", doc, {1, 2}, kCommandWrongWords},
        {"Views.Open", doc, {2}, kCommandNoHandler},  // window side
        {"Model.CloseX", doc, {}, kCommandNoHandler}, // window side
        {"Model.CurrentLayer", doc, {256}, 11007},
        {"Model.LayerName", doc, {-1}, 11007},
        {"Model.LayerName", doc, {5, QStringLiteral("a\"b")}, 11029}, // not a duplicate name
        {"Model.LayerName", doc, {5, QStringLiteral("a\nb")}, 11029},
        {"View/Wireframe", doc, {}, kCommandNoHandler}, // window side, not bound here
        {"File/Save As", doc, {42}, 11000},             // a number is no file name
        {"Model.LayerState", doc, {256, true}, 11007},
        {"Model.DivMult", doc, {11}, 11005},
        {"Model.Symmetry", doc, {QVariant(QVariantList{1, 0, 0, 0, 0, 0})}, 11006},
    };
    for (const Case &c : cases) {
        call.doc = c.doc;
        call.words = c.words;
        EXPECT_FALSE(t.Run(QString::fromLatin1(c.name), call)) << c.name;
        EXPECT_EQ(call.error, c.error) << c.name;
    }
    EXPECT_TRUE(host.told.isEmpty()) << host.told.join(QLatin1Char('|')).toStdString();

    // A failed save answers the caller with the file's name; the reason
    // was told through the host.
    call.doc = doc;
    const QString nowhere = dir.filePath(QStringLiteral("no/folder/x.vz2"));
    call.words = {nowhere};
    EXPECT_FALSE(t.Run(QStringLiteral("File/Save As"), call));
    EXPECT_EQ(call.error, 11001);
    EXPECT_EQ(call.errorText, QStringLiteral("Error occurred trying to save file as %1.").arg(nowhere));
    ASSERT_EQ(host.told.size(), 1);
    EXPECT_TRUE(host.told[0].startsWith(QStringLiteral("Can't open the file for Save:")))
        << host.told[0].toStdString();
}

// Reads answer the model's values through the call's result and leave no
// undo image, history line or refresh behind.
TEST_F(CommandRefusals, ReadsAnswerWithoutChangingTheModel) {
    const CommandTable &t = CommandTable::Program();
    CommandCall set;
    set.doc = doc;
    set.quiet = true;
    for (const auto &[name, words] : std::vector<std::pair<const char *, QVariantList>>{
             {"Model.Units", {2}},
             {"Model.DivMult", {3}},
             {"Model.Symmetry", {QVariant(QVariantList{1, 0, 1, 0, 0, 0})}},
             {"Model.LayerName", {7, QStringLiteral("Deck")}},
             {"Model.LayerState", {7, false}},
             {"Model.Comment", {QStringLiteral("a\nb")}},
             {"Model.ExportGap", {0.25f}},
             {"Views.AddDeckForOffsets", {true}}}) {
        set.words = words;
        ASSERT_TRUE(t.Run(QString::fromLatin1(name), set)) << name << " " << set.error;
    }
    const int lines = HistoryLines(), images = UndoImages();
    const size_t hints = view.hints.size();
    const QString file = dir.filePath(QStringLiteral("small.vz2"));
    struct Read {
        const char *name;
        QVariantList words;
        QVariant expected;
    };
    const Read reads[] = {
        {"Model.Units", {}, 2},
        {"Model.DivMult", {}, 3},
        {"Model.Symmetry", {}, QVariantList{1, 0, 1, 0, 0, 0}},
        {"Model.IsSymmetric", {}, true},
        {"Model.LayerName", {7}, QStringLiteral("Deck")},
        {"Model.LayerState", {7}, false},
        {"Model.LayerState", {0}, true},
        {"Model.Comment", {}, QStringLiteral("a\r\nb")},
        {"Model.ExportGap", {}, 0.25},
        {"Views.AddDeckForOffsets", {}, true},
        {"Views.AddBottomForOffsets", {}, false},
        {"Model.CurrentLayer", {}, doc->CurrentLayer()},
        {"Model.FullName", {}, file},
        {"Model.Name", {}, QStringLiteral("small.vz2")},
        {"Model.Path", {}, QFileInfo(file).path()},
    };
    for (const Read &r : reads) {
        CommandCall call;
        call.doc = doc;
        call.quiet = true;
        call.words = r.words;
        ASSERT_TRUE(t.Run(QString::fromLatin1(r.name), call)) << r.name << " " << call.error;
        EXPECT_EQ(call.result, r.expected) << r.name << " " << call.result.toString().toStdString();
    }
    EXPECT_EQ(HistoryLines(), lines);
    EXPECT_EQ(UndoImages(), images);
    EXPECT_EQ(view.hints.size(), hints);
}

// The current layer is the document's: a layer that is off is refused with
// its number in the text; one that is on becomes current with one layers
// hint, no undo image and no history line.
TEST_F(CommandRefusals, CurrentLayerSetRefusesALayerThatIsOff) {
    const CommandTable &t = CommandTable::Program();
    CommandCall call;
    call.doc = doc;
    call.quiet = true;
    call.words = {9, false};
    ASSERT_TRUE(t.Run(QStringLiteral("Model.LayerState"), call));
    const int lines = HistoryLines(), images = UndoImages();
    const size_t hints = view.hints.size();
    call.words = {9};
    EXPECT_FALSE(t.Run(QStringLiteral("Model.CurrentLayer"), call));
    EXPECT_EQ(call.error, 11008);
    EXPECT_EQ(call.errorText, QStringLiteral("Layer 9 is turned off. Cannot set as current layer."));
    EXPECT_NE(doc->CurrentLayer(), 9);
    call.words = {4};
    ASSERT_TRUE(t.Run(QStringLiteral("Model.CurrentLayer"), call));
    EXPECT_EQ(doc->CurrentLayer(), 4);
    ASSERT_EQ(view.hints.size(), hints + 1);
    EXPECT_EQ(view.hints.back(), HINT_LAYERS);
    EXPECT_EQ(HistoryLines(), lines);
    EXPECT_EQ(UndoImages(), images);
}

// A change the model keeps in a shorter form is logged as the model keeps
// it: a layer name cut to 31 characters and trimmed, comment lines cut to
// 73, a divisions multiplier of 0 that leaves the old one.
TEST_F(CommandRefusals, ChangesAreLoggedAsTheModelKeepsThem) {
    const CommandTable &t = CommandTable::Program();
    const QString longName(40, QLatin1Char('n')), longLine(80, QLatin1Char('c'));
    const struct {
        const char *name;
        QVariantList words;
        QString line;
    } cases[] = {
        {"Model.LayerName", {3, longName}, QStringLiteral("Model.LayerName = 3 ") + longName.left(31)},
        {"Model.LayerName", {4, QStringLiteral("  Deck ")}, QStringLiteral("Model.LayerName = 4 Deck")},
        {"Model.Comment",
         {QStringLiteral("a\r\n") + longLine},
         QStringLiteral("Model.Comment = a ") + longLine.left(73)},
        {"Model.DivMult", {0}, QStringLiteral("Divs. Multiplier -> 1")},
    };
    for (const auto &c : cases) {
        CommandCall call;
        call.doc = doc;
        call.quiet = true;
        call.words = c.words;
        ASSERT_TRUE(t.Run(QString::fromLatin1(c.name), call)) << c.name << " " << call.error;
        EXPECT_TRUE(LastHistoryLine().endsWith(c.line)) << c.name << ": " << LastHistoryLine().toStdString();
    }
    // A comment of line breaks alone adds nothing and logs nothing.
    doc->SetModifiedFlag(false);
    const int lines = HistoryLines();
    CommandCall call;
    call.doc = doc;
    call.quiet = true;
    call.words = {QStringLiteral("\r\n\n")};
    ASSERT_TRUE(t.Run(QStringLiteral("Model.Comment"), call));
    EXPECT_EQ(HistoryLines(), lines);
    EXPECT_FALSE(doc->IsModified());
}

} // namespace
