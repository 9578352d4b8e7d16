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

// Line ln has the supports "*", a and b, in that order, so row 0 is the relabel and row 1 the
// first point. Points c, d and e are the replacements. Point p2 is there to clash with the base
// name p counted from 2.
QByteArray ModelText() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\n"
           "AbsPoint c 1 1 / 0 5 0 ;\nAbsPoint d 1 1 / 0 6 0 ;\nAbsPoint e 1 1 / 0 7 0 ;\nAbsPoint p2 1 1 / 9 9 9 ;\n"
           "Line ln 1 1 10x1 / * a b ;\nEndModel;\n";
}

// Each test starts with ln, c, d and e selected, the pattern first, and passes Run a function that
// plays the user in the dialog. The tests then look at the message texts, the model and what the
// document remembers.
class CreateCopiesTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        const QString path = Path(QStringLiteral("copies.vz2"));
        ASSERT_TRUE(WriteAll(path, ModelText()));
        doc = app->ModelTemplate()->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        // The command asks for the document through a function each time it runs, so a test may
        // replace doc after this point and the command will use the new one.
        BindCreateCopiesCommand(CommandTable::Program(), [this] { return doc; }, nullptr);
        doc->ClearSelection();
        for (const char *n : {"ln", "c", "d", "e"}) doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), n));
    }
    void TearDown() override {
        // The bound function captures this fixture, so it is taken out of the shared command table
        // before the fixture goes away.
        CommandTable::Program().Bind(QStringLiteral("Create/Copies"), {});
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
        CorviewFixture::TearDown();
    }
    // The command blocks while its dialog is open, so act is called from a timer tick inside the
    // dialog's event loop. It must end with the dialog closed, by accept or by reject, or Run does
    // not return.
    void Run(std::function<void(CCreateCopiesDlg &)> act) {
        bool seen = false;
        // The dialog may open after other events of the command: wait for it.
        QTimer wait;
        wait.setInterval(5);
        QObject::connect(&wait, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<CCreateCopiesDlg *>(QApplication::activeModalWidget()); d && !seen) {
                // Both the flag and the stop come before act, so an event loop run by act cannot
                // start it a second time.
                seen = true;
                wait.stop();
                act(*d);
            }
        });
        wait.start();
        CommandCall call;
        call.doc = doc;
        CommandTable::Program().Run(kCmdCreateCopies, call);
        // Needed when no dialog came up, as the timer is then still running; seen is false in that
        // case and the test fails.
        wait.stop();
        EXPECT_TRUE(seen);
    }
    QByteArray SavedText() {
        // A new number for each save keeps the texts before and after a command in separate files.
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
        // The cases run one after another in the same open dialog, so lines removed by one stay
        // removed. With three new supports, "p" from 2 would give p2, p3 and p4, and p2 exists.
        // "ab" with ten digits is only 12 characters, so it is the count running past 2147483647
        // that gets it refused. "ABCDEFGHIJ" with eight digits has 18 characters, over the 16
        // allowed.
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
            // Row 0 is taken away each time, so two passes leave one of the three new supports,
            // and the last case is refused on a single name.
            for (int i = 0; i < c.removeLines; ++i) {
                d.NewSupports()->setCurrentRow(0);
                d.OnRemove();
            }
            // The refusal must show its message and keep the dialog open, since the next case goes
            // on in it.
            d.accept();
            EXPECT_EQ(MessageTexts().last(), c.message);
            EXPECT_TRUE(d.isVisible());
        }
        // Points cannot stand in for the relabel.
        d.BaseName()->setText(QStringLiteral("Q"));
        // Q2 is legal, short and free, so the refusal that follows can only come from the
        // supports.
        d.StartIndex()->setText(QStringLiteral("2"));
        d.PatternSupports()->setCurrentRow(0);
        d.accept();
        EXPECT_EQ(MessageTexts().last(),
                  QStringLiteral("None of the selected 'New supports' qualify\nas a replacement for *."));
        d.reject();
    });
    // This covers the refused attempts to OK as well as the final cancel: none of them may have
    // left anything in the model.
    EXPECT_EQ(SavedText(), before);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->CopiesSpecifyNames()); // Cancel remembers nothing
}

TEST_F(CreateCopiesTest, OkMakesOneCopyPerNewSupport) {
    Run([](CCreateCopiesDlg &d) {
        // The base name can be edited only after this box is checked; until then it is disabled
        // and holds "*".
        d.SpecifyNames()->click();
        d.BaseName()->setText(QStringLiteral("L"));
        d.accept();
    });
    EXPECT_EQ(MessageTexts().last(), QStringLiteral("3 objects were created.\nLine L2\nLine L3\nLine L4\n"));
    // Copies follow the order of selection, so L2 is expected to stand on c, L3 on d and L4 on e.
    const char *firsts[3] = {"c", "d", "e"};
    for (int i = 0; i < 3; ++i) {
        kx_OBJ copy = kx_GetObjectFromName(doc->Model(), QByteArray("L") + QByteArray::number(i + 2));
        ASSERT_NE(copy, nullptr) << i;
        kx_OBJ first = nullptr;
        // Index 1 is the first point of the line, since index 0 holds the "*". The dialog opens
        // with that row chosen, and the test leaves it so.
        kx_GetObjectSup(copy, 1, &first);
        EXPECT_EQ(first, kx_GetObjectFromName(doc->Model(), firsts[i]));
    }
    // Four objects were selected when the command began, so a count of three shows that the
    // selection was changed.
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 3);
    EXPECT_TRUE(doc->CopiesSpecifyNames());
    EXPECT_TRUE(doc->IsModified());
}

// A surface pattern: its supports start past the surface's own letters,
// so the replaced corner must be the row chosen, a "*" base name takes a
// free letter prefix, each copy takes its new corner's colour, and ten
// copies are listed eight at a time.
TEST_F(CreateCopiesTest, SurfaceCopiesReplaceTheChosenCornerAndTakeItsColour) {
    QByteArray text = "Vesmar 1.34 \nUnits: mm g\nBeginModel;\nAbsPoint s0 1 1 / 0 0 0 ;\nAbsPoint s1 1 1 / 4 0 1 ;\n"
                      "AbsPoint s2 1 1 / 0 3 -1 ;\nAbsPoint s3 1 1 / 4 3 2 ;\n"
                      "BSurf S 1 1 8x1 8x1 0\n    A:KXKListCount(1)\n    A:KXKListSize0(4) / 1 1 2\n    { s0 s1\n      s2 s3 } ;\n";
    // Point n0 gets colour 3, n1 colour 4 and so on up to 12 for n9, so each copy can be matched
    // to its own point by colour.
    for (int i = 0; i < 10; ++i)
        text += QByteArray("AbsPoint n") + QByteArray::number(i) + " " + QByteArray::number(3 + i) + " 1 / 5 " +
                QByteArray::number(4 + i) + " 0.5 ;\n";
    // Point X makes that letter a name in use, and the prefix chosen for "*" is later expected to
    // be another one.
    text += "AbsPoint X 1 1 / 0 0 9 ;\nEndModel;\n";
    const QString path = Path(QStringLiteral("surf.vz2"));
    ASSERT_TRUE(WriteAll(path, text));
    // The document opened by SetUp is closed and deleted first, as doc is the only pointer the
    // fixture keeps; TearDown will then dispose of the new one.
    doc->OnCloseDocument();
    delete doc;
    doc = app->ModelTemplate()->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    kx_MODEL m = doc->Model();
    doc->ClearSelection();
    doc->AppendToSelection(kx_GetObjectFromName(m, "S"));
    for (int i = 0; i < 10; ++i) doc->AppendToSelection(kx_GetObjectFromName(m, ("n" + std::to_string(i)).c_str()));
    // Kept outside the dialog function because the row of s3 is needed again after the dialog has
    // gone, as a support index.
    QStringList rows;
    Run([&](CCreateCopiesDlg &d) {
        for (int i = 0; i < d.PatternSupports()->count(); ++i) rows << d.PatternSupports()->item(i)->text();
        const int row = int(rows.indexOf(QStringLiteral("AbsPoint s3")));
        EXPECT_GE(row, 0) << rows.join('|').toStdString();
        if (row < 0) return d.reject();
        d.PatternSupports()->setCurrentRow(row);
        d.accept();
        // A dialog still visible after accept has refused. It is rejected here so that Run can
        // return and the failure is reported along with the messages.
        if (d.isVisible()) {
            ADD_FAILURE() << "refused: " << MessageTexts().join('|').toStdString();
            d.reject();
        }
    });
    ASSERT_FALSE(MessageTexts().isEmpty());
    const QString shown = MessageTexts().last();
    const QStringList lines = shown.split('\n');
    // One heading, eight names and the "more" line make ten, with no line break at the end.
    ASSERT_EQ(lines.size(), 10) << shown.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("10 objects were created."));
    EXPECT_EQ(lines[9], QStringLiteral("  -- more --")) << shown.toStdString();
    // The names: a letter prefix whose numbered names 2 ... 11 were free.
    ASSERT_TRUE(lines[1].endsWith(QLatin1Char('2'))) << shown.toStdString();
    // From a line such as "BSurf A2", the part after the first blank is "A2", and dropping the
    // last digit leaves the prefix "A".
    const QString first = lines[1].section(' ', 1).chopped(1);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, QStringLiteral("X"));
    kx_OBJ s3 = kx_GetObjectFromName(m, "s3");
    for (int i = 0; i < 10; ++i) {
        const QByteArray name = first.toLatin1() + QByteArray::number(i + 2);
        kx_OBJ copy = kx_GetObjectFromName(m, name.constData());
        ASSERT_NE(copy, nullptr) << name.constData();
        kx_OBJ corner = nullptr;
        // The rows of the dialog stand in the order of the supports, so the row number of s3
        // serves directly as the index of the replaced support.
        const int index = int(rows.indexOf(QStringLiteral("AbsPoint s3")));
        kx_GetObjectSup(copy, index, &corner);
        kx_OBJ fresh = kx_GetObjectFromName(m, ("n" + std::to_string(i)).c_str());
        EXPECT_EQ(corner, fresh) << name.constData();
        EXPECT_EQ(kx_GetObjectColor(copy), 3 + i) << name.constData();
        // The other corners stay the pattern's.
        kx_OBJ c0 = nullptr;
        // Looks at support 0, or at 1 if the replaced one is itself 0. It must be neither the new
        // point nor s3, which shows that the replacement stayed in its place.
        kx_GetObjectSup(copy, index == 0 ? 1 : 0, &c0);
        EXPECT_NE(c0, fresh);
        EXPECT_NE(c0, s3);
    }
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 10);
}
