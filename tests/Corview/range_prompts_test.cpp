// The stock dialogs of the program: the text prompt and its widening, the
// layer prompt's typing filter and named layers, the list message box, the
// file prompts, the date-time stamp and the private temporary files.
#include "dialogs/range_prompts.h"
#include "support/fixture.h"

#include <platform/file_dialog.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

// Drives real modal dialogs from inside a test. A callback is queued on the event loop, the prompt
// is then called and blocks in its own loop, and the callback reads widgets, types, and presses
// the button that lets the call return. What it read goes back through captured locals and is
// checked after the call. Message boxes and file dialogs go through process-wide hooks, which some
// tests remove or replace and must put right again. The last test opens no dialog: it works with
// the time zone and with temporary files.
const char *const kShots = "/tmp/vesmar_shots";

class RangePromptsTest : public CorviewFixture {
protected:
    // Runs `inDialog` on the modal dialog once it is up.
    static void WhenUp(std::function<void(QDialog *)> inDialog) {
        QTimer::singleShot(0, [inDialog] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A failed assertion here leaves just the lambda; the test goes on, with inDialog not
            // run.
            ASSERT_NE(dlg, nullptr);
            inDialog(dlg);
        });
    }
    static void Press(QDialog *dlg, QDialogButtonBox::StandardButton which) {
        // A real click on the button, so the dialog's own checks run as for a user, and OK may
        // leave the dialog open.
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(which), Qt::LeftButton);
    }
    static void Shoot(QWidget *w, const char *name) {
        QDir().mkpath(QLatin1String(kShots));
        // The result of save() is not checked: a picture that cannot be written fails no test.
        w->grab().save(QLatin1String(kShots) + QLatin1Char('/') + QLatin1String(name));
    }
};

TEST_F(RangePromptsTest, StringPromptWidensForLongTextsAndRefusesTooLongOnes) {
    struct Case {
        int maxLength;
        // The expected edit width: the base width up to 16 characters, two and a half times that
        // at 40. With a base of 100 the edit would be 250 wide and the dialog 150 wider.
        int editWidth;
    } cases[] = {{8, CStringInputDlg::BaseEditWidth()},
                 {16, CStringInputDlg::BaseEditWidth()},
                 {40, CStringInputDlg::BaseEditWidth() * 5 / 2}};
    // Filled by the case of length 8 and used by the case of length 40, so the narrow case has to
    // come first in the table.
    int narrowDialog = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.maxLength);
        CStringInputDlg dlg;
        dlg.m_maxLength = c.maxLength;
        dlg.m_prompt = QStringLiteral("Name");
        int edit = 0, whole = 0;
        WhenUp([&](QDialog *d) {
            // The widths are taken while the dialog is up, when its layout has been applied.
            edit = dlg.Edit()->width();
            whole = d->width();
            if (c.maxLength == 40) Shoot(d, "string_prompt_40.png");
            d->reject();
        });
        dlg.exec();
        EXPECT_EQ(edit, c.editWidth);
        if (c.maxLength == 8) narrowDialog = whole;
        // The dialog grows by what the edit grows.
        if (c.maxLength == 40) {
            EXPECT_EQ(whole - narrowDialog, c.editWidth - CStringInputDlg::BaseEditWidth());
        }
    }

    // OK copies the text back; a given text beyond the limit is refused.
    CTokenString text(QStringLiteral("hull side"));
    WhenUp([](QDialog *d) {
        auto *dlg = qobject_cast<CStringInputDlg *>(d);
        EXPECT_EQ(dlg->Edit()->text(), QStringLiteral("hull side"));
        dlg->Edit()->setText(QStringLiteral("deck"));
        Press(d, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(PromptForString(text, "User Data", 40));
    EXPECT_EQ(text.Text(), QStringLiteral("deck"));
    // 31 characters against a limit of 16. The prompt still opens with it; the check comes when OK
    // is pressed.
    text = QStringLiteral("a name much longer than sixteen");
    messages.clear();
    bool stayed = false;
    WhenUp([&stayed](QDialog *d) {
        Press(d, QDialogButtonBox::Ok);
        // Read between the two clicks: the refused OK must leave the dialog visible. Cancel then
        // ends it, which is why the prompt answers false and the text keeps its old value.
        stayed = d->isVisible();
        Press(d, QDialogButtonBox::Cancel);
    });
    EXPECT_FALSE(PromptForString(text, nullptr, 16));
    EXPECT_TRUE(stayed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Enter no more than 16 characters."));
    EXPECT_EQ(text.Text(), QStringLiteral("a name much longer than sixteen"));
}

TEST_F(RangePromptsTest, LayerPromptUndoesKeysThatLeaveTheRangeAndOffersNamedLayers) {
    // Both ends are inclusive, so 0 and 255 are themselves valid layers.
    const CIntegerRangeCheck layers(ctInclusive, 0, ctInclusive, 255);
    CLayerInputDlg dlg(&layers);
    dlg.m_names[3] = QStringLiteral("deck");
    dlg.m_names[25] = QStringLiteral("frames");
    dlg.m_number = QStringLiteral("0");
    QString typed, name, afterPick, pickedName;
    bool listShown = false, listHidden = false;
    QStringList items;
    WhenUp([&](QDialog *d) {
        listShown = dlg.NamedLayers()->isVisible();
        for (int i = 0; i < dlg.NamedLayers()->count(); ++i)
            items << dlg.NamedLayers()->item(i)->text();
        dlg.NumberEdit()->clear();
        // Sent key by key, so the filter sees 2, then 25, then 256. The last is above 255 and its
        // key is undone, which leaves 25, and the name field follows to that layer's name.
        QTest::keyClicks(dlg.NumberEdit(), QStringLiteral("256"));
        typed = dlg.NumberEdit()->text();
        name = dlg.NameEdit()->text();
        Shoot(d, "layer_prompt.png");
        // Making a row current counts as picking it: the number field takes 3, the name field
        // follows, and the list hides itself.
        dlg.NamedLayers()->setCurrentRow(0);
        afterPick = dlg.NumberEdit()->text();
        pickedName = dlg.NameEdit()->text();
        listHidden = !dlg.NamedLayers()->isVisible();
        Press(d, QDialogButtonBox::Ok);
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(listShown);
    // Just the layers that have a name are listed, in order of number: as plain text "25 frames"
    // would sort before "3 deck".
    EXPECT_EQ(items, QStringList({QStringLiteral("3 deck"), QStringLiteral("25 frames")}));
    EXPECT_EQ(typed, QStringLiteral("25"));
    EXPECT_EQ(name, QStringLiteral("frames"));
    EXPECT_EQ(afterPick, QStringLiteral("3"));
    EXPECT_EQ(pickedName, QStringLiteral(" deck")); // the item from its first blank on
    EXPECT_TRUE(listHidden);
    EXPECT_EQ(dlg.m_number.Text(), QStringLiteral("3"));

    // The one-call prompt: a model's names, Cancel leaves the layer.
    int layer = 7;
    WhenUp([](QDialog *d) {
        auto *l = qobject_cast<CLayerInputDlg *>(d);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->NumberEdit()->text(), QStringLiteral("7"));
        Press(d, QDialogButtonBox::Cancel);
    });
    // The layer goes in as the proposed number and is written back on OK alone, so the same
    // variable serves the next call, still at 7.
    EXPECT_FALSE(PromptForLayer(nullptr, layer, &layers, "Layer"));
    EXPECT_EQ(layer, 7);
    WhenUp([](QDialog *d) {
        qobject_cast<CLayerInputDlg *>(d)->NumberEdit()->setText(QStringLiteral("12"));
        Press(d, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(PromptForLayer(nullptr, layer, &layers, "Layer"));
    EXPECT_EQ(layer, 12);
}

TEST_F(RangePromptsTest, ListMessageBoxSkipsEmptyLinesAndMayRefuseCancel) {
    // Without an answering hook the box itself shows.
    platform::SetMessageBoxHook({});
    QStringList lines;
    bool cancelEnabled = true;
    QString caption, message;
    WhenUp([&](QDialog *d) {
        auto *box = qobject_cast<CNVQMessageBox *>(d);
        ASSERT_NE(box, nullptr);
        for (int i = 0; i < box->Lines()->count(); ++i)
            lines << box->Lines()->item(i)->text();
        cancelEnabled = box->CancelButton()->isEnabled();
        caption = d->windowTitle();
        message = box->Message()->text();
        Shoot(d, "list_message_box.png");
        Press(d, QDialogButtonBox::Ok);
    });
    // The blank line between a and b gives no row in the list. The last argument turns Cancel off,
    // so OK is the way out.
    EXPECT_EQ(ShowListMessageBox(QStringLiteral("Vesmar Delete Objects"),
                                 QStringLiteral("2 objects will be deleted:\n"), QStringLiteral("a\n\nb"),
                                 true),
              platform::IDOK);
    EXPECT_EQ(lines, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(cancelEnabled);
    EXPECT_EQ(caption, QStringLiteral("Vesmar Delete Objects"));
    EXPECT_EQ(message, QStringLiteral("2 objects will be deleted:\n"));
    WhenUp([](QDialog *d) { Press(d, QDialogButtonBox::Cancel); });
    EXPECT_EQ(ShowListMessageBox(QStringLiteral("c"), QStringLiteral("m"), QString(), false),
              platform::IDCANCEL);
    // With Cancel disabled neither Escape nor closing the window cancels:
    // only OK ends the box. With Cancel enabled Escape cancels.
    for (const bool disable : {true, false}) {
        bool afterEscape = false, afterClose = false;
        // Each step asks whether the box is still visible, since an earlier one may have ended it.
        // With Cancel disabled it outlasts Escape and close(), and OK gives IDOK. With Cancel
        // enabled Escape ends it at once, the other steps are skipped, and both flags stay false.
        WhenUp([&](QDialog *d) {
            d->activateWindow();
            QTest::keyClick(d, Qt::Key_Escape);
            afterEscape = d->isVisible();
            if (d->isVisible()) d->close();
            afterClose = d->isVisible();
            if (d->isVisible()) Press(d, QDialogButtonBox::Ok);
        });
        EXPECT_EQ(ShowListMessageBox(QStringLiteral("c"), QStringLiteral("m"), QStringLiteral("x"), disable),
                  disable ? platform::IDOK : platform::IDCANCEL)
            << disable;
        EXPECT_EQ(afterEscape, disable);
        EXPECT_EQ(afterClose, disable);
    }
    CorviewFixture::SetUp(); // the hook again

    // With the hook the lines follow the message in one text.
    answer = platform::IDCANCEL;
    EXPECT_EQ(ShowListMessageBox(QStringLiteral("c"), QStringLiteral("head"), QStringLiteral("x\ny"), false),
              platform::IDCANCEL);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("head\nx\ny"));
}

TEST_F(RangePromptsTest, FilePromptsHandThePathInAndOut) {
    QStringList titles, suggested;
    // What the hook returns as the chosen path; an empty string stands for Cancel.
    QString reply = QStringLiteral("/data/hull.3da");
    // The hook refers to locals of this test, so it has to be removed before they go out of scope.
    platform::SetFileDialogHook([&](const QString &title, const QString &s) {
        titles << title;
        suggested << s;
        return reply;
    });
    QString path = QStringLiteral("/old/start.3da");
    EXPECT_TRUE(PromptForOpenFile(path, QStringLiteral("Select a file"), "3DA",
                                  {{QStringLiteral("Norvane 3D; Patch "), QStringLiteral("*.3DA;*.PAT")}}));
    EXPECT_EQ(path, QStringLiteral("/data/hull.3da"));
    path = QStringLiteral("/old/report.txt");
    reply.clear(); // Cancel
    // On Cancel the prompt answers false and must leave the path as it was, not empty it.
    EXPECT_FALSE(PromptForSaveFile(path, QStringLiteral("Save Report"), QStringLiteral("Text"), "txt"));
    EXPECT_EQ(path, QStringLiteral("/old/report.txt"));
    EXPECT_EQ(titles, QStringList({QStringLiteral("Select a file"), QStringLiteral("Save Report")}));
    // The save prompt proposes the whole given path.
    EXPECT_EQ(suggested.back(), QStringLiteral("/old/report.txt"));
    platform::SetFileDialogHook({});
}

TEST(DialogUtilities, DateTimeStampAndPrivateTemporaryFiles) {
    // The stamp is in local time, so the zone is fixed to UTC for the expected texts. A null value
    // means TZ was not set at all, and it is then unset again rather than set to an empty text.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "UTC");
    // The C library takes up the changed variable here; the same call is needed after the old
    // value is restored.
    tzset();
    // A one-digit day is padded with a blank, so the stamp keeps 21 characters: 11 for the date,
    // two blanks, 8 for the time.
    EXPECT_EQ(DateTimeStampOf(0), QStringLiteral(" 1-Jan-1970  00:00:00"));
    EXPECT_EQ(DateTimeStampOf(1700000000), QStringLiteral("14-Nov-2023  22:13:20"));
    EXPECT_EQ(GetDateTimeStamp().size(), 21);
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();

    // Each call also creates its file, empty, so the name is already taken when the next one is
    // chosen. Removing the files is left to the caller, as at the end of this test.
    const QString a = MakeTempFileName("~VZF"), b = MakeTempFileName("~VZF");
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    const QFileInfo fa(a);
    EXPECT_TRUE(fa.isFile());
    EXPECT_EQ(fa.size(), 0);
    EXPECT_TRUE(fa.fileName().startsWith(QStringLiteral("~VZF")));
    // The folder is the user's alone, and a prefix cannot leave it.
    const QFileInfo folder(fa.absolutePath());
    EXPECT_EQ(folder.absoluteFilePath(), QFileInfo(PrivateTempFolder()).absoluteFilePath());
    // Masks out the owner's bits: what remains, the rights of group and others, must be none.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    // The parts that lead upwards must have no effect: the file still lands directly in the
    // private folder.
    const QString escaped = MakeTempFileName("../../x");
    EXPECT_EQ(QFileInfo(escaped).absolutePath(), folder.absoluteFilePath());
    for (const QString &f : {a, b, escaped})
        QFile::remove(f);
}

} // namespace
