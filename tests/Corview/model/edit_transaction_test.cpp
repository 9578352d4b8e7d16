// The edit transaction on a document made without the window side: one
// commit is one invalidation of what depends on the change, one refresh
// hint, one undo image and one history line; a scope left without commit
// registers nothing.
#include "support/model_fixture.h"

#include "commands/command_table.h"
#include "document/edit_transaction.h"

#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

namespace {

class EditTransactionTest : public ModelDocFixture {
protected:
    kx_OBJ Obj(const char *name) const { return kx_GetObjectFromName(doc->Model(), name); }
};

TEST_F(EditTransactionTest, CommitIsOneStep) {
    kx_OBJ a = Obj("a"), b = Obj("b"), k = Obj("k");
    ASSERT_TRUE(a && b && k);
    ASSERT_TRUE(kx_ForceValidTable(k) && kx_ForceValidTable(b));
    const int lines = HistoryLines(), images = UndoImages();
    {
        EditTransaction change(*doc, QStringLiteral("Edit/Move Point a"));
        kx_SetObjectReal(a, 0, 5.0);
        change.Touch(a);
        change.Touch(a); // named twice, invalidated once
        change.Commit();
        change.Commit(); // a second commit does nothing
    }
    EXPECT_FALSE(kx_GetObjectValid(k)); // depends on a
    EXPECT_TRUE(kx_GetObjectValid(b));  // does not
    EXPECT_EQ(view.hints, std::vector<int>{HINT_MODEL_CHANGED});
    EXPECT_EQ(UndoImages(), images + 1);
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Edit/Move Point a"));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->CanUndo());
}

TEST_F(EditTransactionTest, ScopeWithoutCommitRegistersNothing) {
    const int lines = HistoryLines(), images = UndoImages();
    {
        EditTransaction change(*doc, QStringLiteral("never"));
        change.TouchAll();
    }
    EXPECT_TRUE(view.hints.empty());
    EXPECT_EQ(UndoImages(), images);
    EXPECT_EQ(HistoryLines(), lines);
    EXPECT_FALSE(doc->IsModified());
}

// The model settings of automation run as commands of the table, each one
// transaction: units are read again by every object and redrawn (they were
// neither before), a refused value leaves no trace, and with
// RegisterChanges off the change is logged without an undo image.
TEST_F(EditTransactionTest, ModelCommandsAreTransactions) {
    CommandTable &table = CommandTable::Program();
    kx_OBJ k = Obj("k");
    ASSERT_TRUE(kx_ForceValidTable(k));
    const int lines = HistoryLines(), images = UndoImages();
    CommandCall call;
    call.doc = doc;
    call.quiet = true;
    call.words = {1};
    ASSERT_TRUE(table.Run(QStringLiteral("Model.Units"), call)) << call.errorText.toStdString();
    EXPECT_EQ(kx_GetModelUnits(doc->Model()), 1);
    EXPECT_FALSE(kx_GetObjectValid(k));
    EXPECT_EQ(view.hints, std::vector<int>{HINT_MODEL_CHANGED});
    EXPECT_EQ(UndoImages(), images + 1);
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Model.Units = 1"));

    call.words = {9};
    EXPECT_FALSE(table.Run(QStringLiteral("Model.Units"), call));
    EXPECT_EQ(call.error, 11004);
    EXPECT_EQ(call.errorText, QStringLiteral("Invalid units value. Units not changed."));
    EXPECT_EQ(kx_GetModelUnits(doc->Model()), 1);
    EXPECT_EQ(HistoryLines(), lines + 1);

    call.registerChanges = false;
    call.words = {QVariant(QVariantList{1, 0, 1, 0, 0, 0})};
    ASSERT_TRUE(table.Run(QStringLiteral("Model.Symmetry"), call)) << call.errorText.toStdString();
    EXPECT_EQ(UndoImages(), images + 1);
    EXPECT_EQ(HistoryLines(), lines + 2);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Model.Symmetry = 1 0 1 0 0 0"));

    // Comments: a history line, no undo image and no redraw.
    view.hints.clear();
    call.registerChanges = true;
    call.words = {QStringLiteral("first\r\nsecond")};
    ASSERT_TRUE(table.Run(QStringLiteral("Model.Comment"), call));
    EXPECT_TRUE(view.hints.empty());
    EXPECT_EQ(UndoImages(), images + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Model.Comment = first second"));

    // Every code the model can hold is set as it is read: millimetres and
    // centimetres too.
    for (int code : {7, 8}) {
        call.words = {code};
        ASSERT_TRUE(table.Run(QStringLiteral("Model.Units"), call)) << code << call.errorText.toStdString();
        EXPECT_EQ(kx_GetModelUnits(doc->Model()), code);
        call.words = {};
        ASSERT_TRUE(table.Run(QStringLiteral("Model.Units"), call));
        EXPECT_EQ(call.result.toInt(), code);
    }
}

} // namespace
