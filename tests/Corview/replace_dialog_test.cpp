// Edit/Replace as a user meets it: the command is offered for two objects
// one of which can take the other's place; the dialog orders them, its
// check boxes follow each other, Reverse Order is refused when the other
// order cannot be, OK hands the dependents over (deleting and renaming when
// asked) and Cancel leaves the model's saved text byte for byte.
#include "commands/command_table.h"
#include "dialogs/replace_dlg.h"
#include "document/doc_template.h"
#include "document/replace_support.h"
#include "document/vzf_doc.h"

#include "support/fixture.h"

#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace {

QByteArray ModelText() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\n"
           "AbsPoint c 1 1 / 0 5 0 ;\nLine l1 1 1 10x1 / * a c ;\nLine l2 1 1 10x1 / * b c ;\nEndModel;\n";
}

class ReplaceDialog : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        const QString path = Path(QStringLiteral("rep.vz2"));
        ASSERT_TRUE(WriteAll(path, ModelText()));
        doc = app->ModelTemplate()->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        BindReplaceCommand(CommandTable::Program(), [this] { return doc; }, nullptr);
    }
    void TearDown() override {
        CommandTable::Program().Bind(QStringLiteral("Edit/Replace"), {});
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
        CorviewFixture::TearDown();
    }
    void Select(std::initializer_list<const char *> names) {
        doc->ClearSelection();
        for (const char *n : names) doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), n));
    }
    void Run(std::function<void(CReplaceDlg &)> act) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<CReplaceDlg *>(QApplication::activeModalWidget())) {
                seen = true;
                act(*d);
            }
        });
        CommandCall call;
        call.doc = doc;
        CommandTable::Program().Run(kCmdEditReplace, call);
        EXPECT_TRUE(seen);
    }
    QByteArray SavedText() {
        const QString out = Path(QStringLiteral("saved%1.vz2").arg(++saves));
        EXPECT_EQ(kx_SaveModelToFile(out.toLocal8Bit().constData(), doc->Model(), 0, 0), 0);
        return ReadAll(out);
    }
    QStringList History() const {
        QStringList out;
        const QString text = QString::fromLatin1(ReadAll(doc->GetHistoryFileName()));
        const QRegularExpression line(QStringLiteral("^[ 12]\\d:\\d\\d:\\d\\d (.*)$"));
        for (const QString &l : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (const auto m = line.match(l); m.hasMatch()) out << m.captured(1);
        return out;
    }
    CVzfDoc *doc = nullptr;
    int saves = 0;
};

} // namespace

TEST_F(ReplaceDialog, OfferedForTwoReplaceableObjects) {
    const struct {
        std::initializer_list<const char *> names;
        bool enabled;
    } cases[] = {{{"a"}, false},      {{"a", "b"}, true},       {{"b", "a"}, true},
                 {{"a", "b", "c"}, false}, {{"a", "a"}, false},
                 // A line may stand in for nothing that uses the point, but the
                 // unused line may give way to the point: either order offers it.
                 {{"c", "l1"}, true},      {{"l1", "c"}, true},     {{"l1", "l2"}, true}};
    for (const auto &c : cases) {
        Select(c.names);
        EXPECT_EQ(CanEditReplace(*doc), c.enabled) << *c.names.begin() << " " << c.names.size();
    }
}

TEST_F(ReplaceDialog, DefaultsChecksAndCancel) {
    const QByteArray before = SavedText();
    Select({"a", "b"});
    Run([](CReplaceDlg &d) {
        // b can take the place of the first, a.
        EXPECT_EQ(d.OldText()->text(), QStringLiteral("AbsPoint a"));
        EXPECT_EQ(d.NewText()->text(), QStringLiteral("AbsPoint b"));
        EXPECT_EQ(d.DeleteOld()->text(), QStringLiteral("Delete old support a?"));
        EXPECT_TRUE(d.DeleteOld()->isEnabled());
        EXPECT_FALSE(d.TransferName()->isEnabled());
        EXPECT_EQ(d.TransferName()->text(), QStringLiteral("Transfer name 'a' to new support?"));
        d.DeleteOld()->click();
        EXPECT_TRUE(d.TransferName()->isEnabled());
        d.TransferName()->setChecked(true);
        d.DeleteOld()->click();
        EXPECT_FALSE(d.TransferName()->isEnabled());
        EXPECT_FALSE(d.TransferName()->isChecked());
        d.reject();
    });
    EXPECT_EQ(SavedText(), before);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ReplaceDialog, OkHandsOverDeletesAndRenames) {
    Select({"a", "b"});
    Run([](CReplaceDlg &d) {
        d.DeleteOld()->click();
        d.TransferName()->setChecked(true);
        d.accept();
    });
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "b"), nullptr);
    kx_OBJ renamed = kx_GetObjectFromName(doc->Model(), "a");
    ASSERT_NE(renamed, nullptr);
    double p[3];
    kx_GetObjectReal(renamed, 0, &p[0]);
    EXPECT_EQ(p[0], 1.0); // the former b
    kx_OBJ sup = nullptr;
    kx_GetObjectUnrealSup(kx_GetObjectFromName(doc->Model(), "l1"), 1, &sup);
    EXPECT_EQ(sup, renamed);
    EXPECT_EQ(History().mid(History().size() - 3),
              (QStringList{"AbsPoint b has adopted the dependents of AbsPoint a", "deleting AbsPoint a",
                           "AbsPoint b was renamed a."}));
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ReplaceDialog, ReverseOrderAndRefusals) {
    const QByteArray before = SavedText();
    // A line cannot stand in for the point of l1: l2 is the old support and
    // the order cannot be reversed.
    Select({"a", "l2"});
    Run([this](CReplaceDlg &d) {
        EXPECT_EQ(d.OldText()->text(), QStringLiteral("Line l2"));
        d.OnReverseOrder();
        EXPECT_EQ(MessageTexts().last(), QStringLiteral("l2 cannot replace a; order will not be reversed."));
        EXPECT_EQ(d.OldText()->text(), QStringLiteral("Line l2"));
        // The line has no dependents: OK is refused and the dialog stays.
        d.accept();
        EXPECT_EQ(MessageTexts().last(), QStringLiteral("l2 does not have any dependents to transfer."));
        EXPECT_TRUE(d.isVisible());
        d.reject();
    });
    // Reversing twice restores the order.
    Select({"a", "b"});
    Run([](CReplaceDlg &d) {
        d.OnReverseOrder();
        EXPECT_EQ(d.OldText()->text(), QStringLiteral("AbsPoint b"));
        d.OnReverseOrder();
        EXPECT_EQ(d.OldText()->text(), QStringLiteral("AbsPoint a"));
        d.reject();
    });
    EXPECT_EQ(SavedText(), before);
}

// By the menu, as by the verb: two reals are never offered (the kernel
// never replaces reals, and the Formula keeps its Variable); a point that
// stood after the line it now supports is written before it, so the saved
// text defines each object before its first use.
TEST_F(ReplaceDialog, RealsAreNotOfferedAndTheNewSupportIsWrittenFirst) {
    kx_MODEL m = doc->Model();
    for (const char *text : {"Variable ratio / 2.5 ;", "Formula g / { ratio * 1.5 } ;", "Variable ratio2 / 3.0 ;",
                             "AbsPoint d 1 1 / 0 9 0 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(m, text, nullptr), nullptr) << text;
    Select({"ratio", "ratio2"});
    EXPECT_FALSE(CanEditReplace(*doc));
    Select({"a", "d"});
    Run([](CReplaceDlg &d) {
        EXPECT_EQ(d.OldText()->text(), QStringLiteral("AbsPoint a"));
        EXPECT_EQ(d.NewText()->text(), QStringLiteral("AbsPoint d"));
        d.DeleteOld()->click();
        d.accept();
    });
    EXPECT_EQ(kx_GetObjectFromName(m, "a"), nullptr);
    const QByteArray text = SavedText();
    const qsizetype point = text.indexOf("\nAbsPoint d "), line = text.indexOf("\nLine l1 1 1 10x1 / * d c ;");
    EXPECT_GE(point, 0) << text.constData();
    EXPECT_GT(line, point) << text.constData();
    EXPECT_TRUE(text.contains("\nFormula g / { ratio * 1.5 } ;")) << text.constData();
}
