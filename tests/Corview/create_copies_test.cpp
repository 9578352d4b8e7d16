// Create/Copies as a user meets it: the dialog shows the pattern object, its
// supports and the new supports; names are checked (illegal, too long, in
// use), new supports of the wrong kind are refused, OK makes one copy per
// new support with that support in place, and Cancel leaves the model's
// saved text byte for byte.
#include "commands/command_table.h"
#include "dialogs/create_copies_dlg.h"
#include "document/create_copies.h"
#include "document/doc_template.h"
#include "document/vzf_doc.h"

#include "support/fixture.h"

#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <functional>

namespace {

QByteArray ModelText() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\n"
           "AbsPoint c 1 1 / 0 5 0 ;\nAbsPoint d 1 1 / 0 6 0 ;\nAbsPoint e 1 1 / 0 7 0 ;\nAbsPoint p2 1 1 / 9 9 9 ;\n"
           "Line ln 1 1 10x1 / * a b ;\nEndModel;\n";
}

class CreateCopiesTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        const QString path = Path(QStringLiteral("copies.vz2"));
        ASSERT_TRUE(WriteAll(path, ModelText()));
        doc = app->ModelTemplate()->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        BindCreateCopiesCommand(CommandTable::Program(), [this] { return doc; }, nullptr);
        doc->ClearSelection();
        for (const char *n : {"ln", "c", "d", "e"}) doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), n));
    }
    void TearDown() override {
        CommandTable::Program().Bind(QStringLiteral("Create/Copies"), {});
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
        CorviewFixture::TearDown();
    }
    void Run(std::function<void(CCreateCopiesDlg &)> act) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<CCreateCopiesDlg *>(QApplication::activeModalWidget())) {
                seen = true;
                act(*d);
            }
        });
        CommandCall call;
        call.doc = doc;
        CommandTable::Program().Run(kCmdCreateCopies, call);
        EXPECT_TRUE(seen);
    }
    QByteArray SavedText() {
        const QString out = Path(QStringLiteral("saved%1.vz2").arg(++saves));
        EXPECT_EQ(kx_SaveModelToFile(out.toLocal8Bit().constData(), doc->Model(), 0, 0), 0);
        return ReadAll(out);
    }
    CVzfDoc *doc = nullptr;
    int saves = 0;
};

} // namespace

TEST_F(CreateCopiesTest, DefaultsRefusalsAndCancel) {
    const QByteArray before = SavedText();
    Run([this](CCreateCopiesDlg &d) {
        EXPECT_EQ(d.PatternText()->text(), QStringLiteral("Line ln"));
        ASSERT_EQ(d.PatternSupports()->count(), 3);
        EXPECT_EQ(d.PatternSupports()->currentRow(), 1); // past the relabel
        EXPECT_EQ(d.NewSupports()->count(), 3);
        EXPECT_TRUE(d.TakeDisplay()->isChecked());
        EXPECT_FALSE(d.SpecifyNames()->isChecked());
        EXPECT_EQ(d.BaseName()->text(), QStringLiteral("*"));
        EXPECT_FALSE(d.BaseName()->isEnabled());
        EXPECT_EQ(d.StartIndex()->text(), QStringLiteral("2"));
        d.SpecifyNames()->click();
        EXPECT_TRUE(d.BaseName()->isEnabled());
        const struct {
            const char *base, *start;
            int removeLines;
            QString message;
        } cases[] = {
            {"a.b", "2", 0, QStringLiteral("The proposed base name 'a.b' has\none or more illegal characters.")},
            {"p", "2", 0, QStringLiteral("One or more names in the proposed\nname set are already in use.")},
            // The last number would pass the largest index the names can
            // count to.
            {"ab", "2147483647", 0, QStringLiteral("The proposed names would be\ntoo long (over 16 characters).")},
            {"ABCDEFGHIJ", "10000000", 2, QStringLiteral("The proposed names would be\ntoo long (over 16 characters).")},
        };
        for (const auto &c : cases) {
            d.BaseName()->setText(QLatin1String(c.base));
            d.StartIndex()->setText(QLatin1String(c.start));
            for (int i = 0; i < c.removeLines; ++i) {
                d.NewSupports()->setCurrentRow(0);
                d.OnRemove();
            }
            d.accept();
            EXPECT_EQ(MessageTexts().last(), c.message);
            EXPECT_TRUE(d.isVisible());
        }
        // Points cannot stand in for the relabel.
        d.BaseName()->setText(QStringLiteral("Q"));
        d.StartIndex()->setText(QStringLiteral("2"));
        d.PatternSupports()->setCurrentRow(0);
        d.accept();
        EXPECT_EQ(MessageTexts().last(),
                  QStringLiteral("None of the selected 'New supports' qualify\nas a replacement for *."));
        d.reject();
    });
    EXPECT_EQ(SavedText(), before);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->CopiesSpecifyNames()); // Cancel remembers nothing
}

TEST_F(CreateCopiesTest, OkMakesOneCopyPerNewSupport) {
    Run([](CCreateCopiesDlg &d) {
        d.SpecifyNames()->click();
        d.BaseName()->setText(QStringLiteral("L"));
        d.accept();
    });
    EXPECT_EQ(MessageTexts().last(), QStringLiteral("3 objects were created.\nLine L2\nLine L3\nLine L4\n"));
    const char *firsts[3] = {"c", "d", "e"};
    for (int i = 0; i < 3; ++i) {
        kx_OBJ copy = kx_GetObjectFromName(doc->Model(), QByteArray("L") + QByteArray::number(i + 2));
        ASSERT_NE(copy, nullptr) << i;
        kx_OBJ first = nullptr;
        kx_GetObjectSup(copy, 1, &first);
        EXPECT_EQ(first, kx_GetObjectFromName(doc->Model(), firsts[i]));
    }
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 3);
    EXPECT_TRUE(doc->CopiesSpecifyNames());
    EXPECT_TRUE(doc->IsModified());
}
