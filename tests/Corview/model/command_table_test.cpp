// The command table: its rows checked against the command identifiers and
// names of the program's menus and the members of the Model automation
// object, the model side's handlers bound without the window side, and the
// refusals every caller of the table shares.
#include "support/model_fixture.h"

#include "commands/command_table.h"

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

TEST(CommandTable, RowsMatchTheProgramsCommandsAndMembers) {
    const CommandTable &t = CommandTable::Program();
    for (const auto &[id, name] : kMenuCommands) {
        const CommandRow *row = t.Find(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_STREQ(row->name, name) << id;
        EXPECT_EQ(t.Find(QString::fromLatin1(name)), row) << name;
    }
    const std::set<std::string> members(std::begin(kModelMembers), std::end(kModelMembers));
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
        {"Model.Units", doc, {}, kCommandWrongWords},
        {"Model.Units", doc, {1, 2}, kCommandWrongWords},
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

} // namespace
