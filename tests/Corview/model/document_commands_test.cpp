// The document's smaller commands without the window side: Settings/Accurate
// and its question, the extents and their report, a transform that changes
// nothing, and Create/Last.
#include "commands/command_table.h"
#include "document/doc_list.h"
#include "document/object_edit.h"
#include "document/transform_commands.h"

#include "support/model_fixture.h"

#include <kxkernel/entity_ids.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/transforms.h>

namespace {

using DocumentCommands = ModelDocFixture;

int Count(kx_MODEL m) {
    int n = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        ++n;
    return n;
}

} // namespace

TEST_F(DocumentCommands, AccurateAsksOnlyOnTheWayIn) {
    ASSERT_EQ(kx_GetUseEvalTable(doc->Model(), 0), 63);
    host.answers = {kAnswerCancel};
    doc->ToggleAccurateEvaluation(true);
    EXPECT_EQ(kx_GetUseEvalTable(doc->Model(), 0), 63);
    ASSERT_EQ(host.told.size(), 1);
    EXPECT_TRUE(host.told[0].startsWith(QStringLiteral("Accurate evaluation can be a slow process.")));
    host.answers = {kAnswerOk};
    doc->ToggleAccurateEvaluation(true);
    EXPECT_TRUE(doc->AccurateEvaluation());
    doc->ToggleAccurateEvaluation(true); // back to tables without a question
    EXPECT_EQ(kx_GetUseEvalTable(doc->Model(), 0), 63);
    EXPECT_EQ(host.told.size(), 2);
    // The command language's call asks nothing.
    CommandCall call;
    call.doc = doc;
    call.quiet = true;
    EXPECT_TRUE(CommandTable::Program().Run(QStringLiteral("Settings/Accurate"), call));
    EXPECT_TRUE(doc->AccurateEvaluation());
    EXPECT_EQ(host.told.size(), 2);
}

TEST_F(DocumentCommands, ExtentsReport) {
    doc->UpdateExtents(true);
    ASSERT_EQ(host.told.size(), 1);
    EXPECT_TRUE(host.told[0].startsWith(
        QStringLiteral(" Updated extents:\nX     0.000    10.000\nY     0.000     4.000\n"
                       "Z     0.000     2.000\n\nExtreme objects:\nLow X:  ")))
        << host.told[0].toStdString();
    // An empty model has none.
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o;) {
        kx_OBJ next = kx_GetObjectNextObj(o);
        if (kx_NDependents(o) == 0) doc->Editor().DeleteObject(o);
        o = next;
    }
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o;) {
        kx_OBJ next = kx_GetObjectNextObj(o);
        doc->Editor().DeleteObject(o);
        o = next;
    }
    doc->UpdateExtents(true);
    EXPECT_EQ(host.told.last(), QStringLiteral(" This model has no extents."));
}

TEST_F(DocumentCommands, TransformWithoutChangeSavesNoUndoImage) {
    const int images = UndoImages(), lines = HistoryLines();
    const double ones[3] = {1, 1, 1};
    EXPECT_EQ(TransformScale(*doc, ones, true), 0);
    EXPECT_EQ(host.told.last(),
              QStringLiteral("There was no change in the model\nas a result of this transformation."));
    EXPECT_EQ(UndoImages(), images);
    // The command is still recorded.
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Edit/ Scale; Factors:  1.00000  1.00000  1.00000"));
    EXPECT_FALSE(doc->IsModified());
    const double twice[3] = {2, 2, 2};
    EXPECT_EQ(TransformScale(*doc, twice, true), 1);
    EXPECT_EQ(UndoImages(), images + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Edit/ Scale; Factors:  2.00000  2.00000  2.00000"));
}

TEST_F(DocumentCommands, CreateLastMakesAnotherOfTheLastType) {
    EXPECT_EQ(doc->Editor().LastCreated(), -1);
    const int before = Count(doc->Model());
    ASSERT_NE(doc->Editor().CreateObject(KX_TYPE_ABSPOINT), nullptr);
    CommandCall call;
    call.doc = doc;
    EXPECT_TRUE(CommandTable::Program().Run(QStringLiteral("Create/Last"), call));
    EXPECT_EQ(Count(doc->Model()), before + 2);
}

// A closed document whose deferred delete comes after its template is gone
// (the program shutting down) must not reach back into the freed list.
TEST(DocumentList, ADocumentOutlivingItsListFallsBackToTheDefaults) {
    auto list = std::make_unique<DocList>();
    auto doc = std::make_unique<CVzfDoc>(list.get());
    ASSERT_EQ(list->Documents().size(), 1u);
    EXPECT_EQ(&doc->Env(), &list->Env());
    list.reset();
    EXPECT_EQ(&doc->Env(), &DocEnvironment::Default());
    doc.reset();

    // Closed first (taken off the list as the frame does), destroyed after
    // the list: still the list's host while the list lives, cut loose after.
    list = std::make_unique<DocList>();
    doc = std::make_unique<CVzfDoc>(list.get());
    list->RemoveDocument(doc.get());
    EXPECT_TRUE(list->Documents().empty());
    EXPECT_EQ(&doc->Env(), &list->Env());
    list.reset();
    EXPECT_EQ(&doc->Env(), &DocEnvironment::Default());
    doc.reset();
}
