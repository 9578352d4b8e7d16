// File/Component/Save and Load as a user meets them: the save summary and
// its identifying message, the supports dialog (resolved supports, the
// frame row, scale factors and their checks) and the names dialog (illegal
// characters, conflicts, blanks made "_"); OK applies, Cancel leaves the
// model's saved text byte for byte as it was.
#include "commands/command_table.h"
#include "dialogs/component_dlg.h"
#include "dialogs/import_dxf_dlg.h"
#include "dialogs/import_iges_dlg.h"
#include "dialogs/range_prompts.h"
#include "document/doc_template.h"
#include "document/vzf_doc.h"

#include "support/fixture.h"

#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>

#include <platform/file_dialog.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

// Run hands these two numbers to the command table to start the component save and the component
// load.
constexpr int kComponentSave = 33056, kComponentLoad = 33058;

// Each of r1, r2 and r3 is offset by 1 from a along its own axis, and a lies at the origin. The
// three share a as their only parent, so a component made of them needs one support, and r1
// evaluates to x = 1 until a scale is applied.
QByteArray ModelText() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\n"
           "RelPoint r1 12 1 / a 1 0 0 ;\nRelPoint r2 12 1 / a 0 1 0 ;\nRelPoint r3 12 1 / a 0 0 1 ;\nEndModel;\n";
}

// A test queues one answer per expected dialog in answers and a path in files, then calls Run. The
// command blocks in the event loop of its modal dialog; the timer fires inside that loop, takes
// the front answer and lets it check and close the dialog. File prompts skip this route while the
// hook is set, since the hook returns a path directly.
class ComponentDialogs : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        // Saving a grabbed picture does not create folders, so this one has to exist before a test
        // writes to it.
        QDir().mkpath(QStringLiteral("/tmp/vesmar_shots"));
        StartApp();
        const QString path = Path(QStringLiteral("parts.vz2"));
        ASSERT_TRUE(WriteAll(path, ModelText()));
        doc = app->ModelTemplate()->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        // The path is read but not removed, so one entry in files serves repeated prompts until a
        // test assigns another. With files empty the hook returns a null string.
        platform::SetFileDialogHook([this](const QString &, const QString &) {
            return files.empty() ? QString() : files.front();
        });
        // Answers the modal dialogs in turn as they come up.
        connect = new QTimer;
        QObject::connect(connect, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            // A dialog on the stack may reuse the address of the last one:
            // each is marked once answered.
            if (!w || w->property("answered").toBool() || answers.empty()) return;
            // The mark is set before the answer runs. If the answer ran an event loop of its own,
            // another tick would find the mark and could not spend the next answer on the same
            // dialog.
            w->setProperty("answered", true);
            // The function is moved out and its entry popped before the call, so the running
            // answer stays alive whatever happens to the queue meanwhile.
            auto answer = std::move(answers.front());
            answers.pop_front();
            answer(w);
        });
        connect->start(5);
    }
    void TearDown() override {
        // The timer goes first, because its slot uses this fixture and must not fire while the
        // document closes. The hook captures the fixture too and is reset for the same reason.
        delete connect;
        platform::SetFileDialogHook({});
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
        CorviewFixture::TearDown();
    }
    // Returns once the command and its modal dialogs are done. An answer left over means an
    // expected dialog did not appear; it is reported and dropped so that it cannot reach a dialog
    // of the next Run. A dialog beyond the queued answers gets none, so queue one for each.
    void Run(int command) {
        CommandCall call;
        call.doc = doc;
        CommandTable::Program().Run(command, call);
        EXPECT_TRUE(answers.empty()) << answers.size() << " dialogs did not come up";
        answers.clear();
    }
    QByteArray SavedText() {
        // The counter gives every save a file of its own, saved1.vz2, saved2.vz2 and so on, so a
        // later text is never read from an earlier file.
        const QString out = Path(QStringLiteral("saved%1.vz2").arg(++saves));
        EXPECT_EQ(kx_SaveModelToFile(out.toLocal8Bit().constData(), doc->Model(), 0, 0), 0);
        return ReadAll(out);
    }
    // Point a is left out on purpose of the selection, which is what makes it a support of the
    // component rather than a member.
    void SelectRelPoints() {
        doc->ClearSelection();
        for (const char *n : {"r1", "r2", "r3"}) doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), n));
    }
    // Saves r1, r2 and r3 as a component through the command.
    QString SaveComponent() {
        const QString file = Path(QStringLiteral("parts.VC2"));
        // Replaces whatever an earlier step put in files, so the path returned is also the one the
        // prompt gives.
        files = {file};
        SelectRelPoints();
        answers.push_back([](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); });
        Run(kComponentSave);
        // With nothing selected here, a selection of three objects after a load can only come from
        // the load.
        doc->ClearSelection();
        return file;
    }

    // Null until SetUp has opened the model. The fixture owns it: TearDown closes the document and
    // then deletes it, and skips both if the opening failed.
    CVzfDoc *doc = nullptr;
    // Inside the fixture the plain name connect means this timer, so the Qt function has to be
    // written as QObject::connect.
    QTimer *connect = nullptr;
    // The front entry answers the next dialog, so the order of pushing must be the order in which
    // the dialogs appear.
    std::deque<std::function<void(QWidget *)>> answers;
    std::deque<QString> files;
    int saves = 0;
};

} // namespace

TEST_F(ComponentDialogs, SaveShowsTheSummaryAndWritesTheMessage) {
    const QString file = Path(QStringLiteral("parts.VC2"));
    SelectRelPoints();
    // Cancel writes nothing.
    answers.push_back([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    // A usable path is on offer even for the cancelled run, so the absent file is due to the
    // cancel and not to a missing name.
    files = {file};
    Run(kComponentSave);
    EXPECT_FALSE(QFile::exists(file));

    answers.push_back([](QWidget *w) {
        auto *d = qobject_cast<CCompSaveDlg *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ObjectsLine()->text(), QStringLiteral("Component will consist of 3 objects, and"));
        EXPECT_EQ(d->SupportsLine()->text(), QStringLiteral("needs 1 support:"));
        ASSERT_EQ(d->SupportList()->count(), 1);
        EXPECT_EQ(d->SupportList()->item(0)->text(), QStringLiteral(" 1  point a"));
        EXPECT_FALSE(d->IncludeSupports()->isVisible());
        EXPECT_TRUE(d->IncludeSupports()->isChecked());
        // The blank line matters: the file is checked for the two lines of text separately, while
        // the document must remember the message whole, blank line included.
        d->Message()->setPlainText(QStringLiteral("Three offsets\n\nfrom a"));
        d->grab().save(QStringLiteral("/tmp/vesmar_shots/component_save.png"));
        d->accept();
    });
    // Selection and path are still those set before the cancelled run, so this also shows that
    // cancelling kept the three objects selected.
    Run(kComponentSave);
    const QByteArray text = ReadAll(file);
    EXPECT_TRUE(text.contains("Three offsets\n")) << text.constData();
    EXPECT_TRUE(text.contains("from a\n"));
    EXPECT_EQ(MessageTexts().last(), QStringLiteral("File saved: ") + file);
    EXPECT_EQ(doc->LastComponentMessage(), QStringLiteral("Three offsets\n\nfrom a"));
}

// The save and load prompts show the one filter the way the user reads it.
TEST_F(ComponentDialogs, FilePromptsShowTheComponentsFilter) {
    // Without the hook the real file dialog opens, and the timer can answer it like any other
    // modal widget.
    platform::SetFileDialogHook({});
    QStringList shown;
    const auto read = [&shown](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(d, nullptr);
        shown << d->nameFilters().join(QLatin1String(";;"));
        d->reject();
    };
    SelectRelPoints();
    // Saving takes two answers, the summary first and then the file prompt. Loading begins with
    // the prompt, and rejecting it there means that no supports dialog follows.
    answers.push_back([](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); });
    answers.push_back(read);
    Run(kComponentSave);
    doc->ClearSelection();
    answers.push_back(read);
    Run(kComponentLoad);
    EXPECT_EQ(shown.join(QLatin1String("\n")).toStdString(), "Components (*.VC2)\nComponents (*.VC2)");
}

// Every other file prompt shows each of its filters once, the patterns in
// one pair of parentheses after the description.
TEST_F(ComponentDialogs, FilePromptsShowEachFilterOnce) {
    platform::SetFileDialogHook({});
    QStringList shown;
    const auto read = [&shown](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(d, nullptr);
        shown << d->nameFilters().join(QLatin1String(";;"));
        d->reject();
    };
    // One prompt to open: what names it in a failure, open brings it up and blocks until it is
    // answered, and filters is the exact text expected, with ";;" between filters.
    struct Case {
        const char *what;
        std::function<void()> open;
        const char *filters;
    };
    const Case cases[] = {
        {"File/Import/IGES", [&] { OnFileImportIges(*doc, nullptr, app->Profile()); },
         "IGES files (*.IGS *.igs *.iges *.IGES)"},
        {"File/Import/DXF", [&] { OnFileImportDxf(*doc, nullptr); }, "DXF files (*.DXF *.dxf)"},
        {"a file of an object other than a point file",
         [] {
             QString path;
             PromptForOpenFile(path, QStringLiteral("Select a file"), "*", {});
         },
         "All Files (*)"},
        {"a report saved",
         [] {
             QString path = QStringLiteral("report.txt");
             PromptForSaveFile(path, QStringLiteral("Save Report"), QStringLiteral("Text"), "txt");
         },
         "Text (*.txt);;All Files (*)"},
    };
    for (const Case &c : cases) {
        shown.clear();
        // These prompts are opened directly and not through Run, so the loop queues the answer and
        // checks that it was used by itself.
        answers.push_back(read);
        c.open();
        EXPECT_TRUE(answers.empty()) << c.what << ": no prompt came up";
        answers.clear();
        EXPECT_EQ(shown.join(QLatin1String("\n")).toStdString(), c.filters) << c.what;
    }
}

// Supports dialog and names dialog: their checks, then OK creates the
// objects with the prefix and the scale.
TEST_F(ComponentDialogs, LoadResolvesSupportsAndNames) {
    // The component goes back into the model it came from. That is why its support a is found by
    // name and why all three of its own names are already taken.
    const QString file = SaveComponent();
    files = {file};
    answers.push_back([](QWidget *w) {
        auto *d = qobject_cast<CPasteSupportsDlg *>(w);
        ASSERT_NE(d, nullptr);
        // The support "a" is matched by name; the last row is the frame.
        ASSERT_EQ(d->Required()->count(), 2);
        EXPECT_TRUE(d->Required()->item(0)->text().startsWith(QStringLiteral("1 point a")));
        EXPECT_TRUE(d->Required()->item(0)->text().endsWith(QStringLiteral("AbsPoint a")));
        EXPECT_EQ(d->Required()->item(1)->text(), QStringLiteral("   (frame for component insertion)    *"));
        // The captions count real supports only: the list has two rows, but the frame row is left
        // out of the 1.
        EXPECT_EQ(d->RequiredCaption()->text(), QStringLiteral("Required supports (1)"));
        EXPECT_EQ(d->SelectedCaption()->text(), QStringLiteral("Selected supports (1)"));
        EXPECT_TRUE(d->OkButton()->isEnabled());
        EXPECT_EQ(d->Available()->count(), 5); // the four points and "*"
        // The frame row offers what serves as a frame.
        d->Required()->setCurrentRow(1);
        EXPECT_EQ(d->Fills(), 2);
        QStringList offered;
        for (int i = 0; i < d->Available()->count(); ++i) offered << d->Available()->item(i)->text();
        EXPECT_TRUE(offered.contains(QStringLiteral("*")));
        d->grab().save(QStringLiteral("/tmp/vesmar_shots/component_supports.png"));
        // A scale that is no number is refused.
        d->Scale(0)->setText(QStringLiteral("two"));
        // A refused OK has to leave the dialog open, so that the same answer can correct the scale
        // and accept again.
        d->accept();
        EXPECT_TRUE(d->isVisible());
        d->Scale(0)->setText(QStringLiteral("2"));
        d->accept();
    });
    answers.push_back([](QWidget *w) {
        auto *d = qobject_cast<CPasteNamesDlg *>(w);
        ASSERT_NE(d, nullptr);
        // The names to be loaded, such as r1, have two characters, so a prefix of 14 brings them
        // to 16.
        EXPECT_EQ(d->MaxPrefix()->text(), QStringLiteral("14 chars.)"));
        EXPECT_EQ(d->Status()->text(), QStringLiteral(" results in 3 name conflicts:"));
        EXPECT_EQ(d->ConflictList()->count(), 3);
        EXPECT_FALSE(d->OkButton()->isEnabled());
        d->Prefix()->setText(QStringLiteral("a+b"));
        EXPECT_EQ(d->Status()->text(), QStringLiteral("contains 1 illegal character."));
        EXPECT_FALSE(d->OkButton()->isEnabled());
        // The blank is not counted as illegal, unlike the "+" above. It becomes "_", so r1 is
        // created as N_r1, which no object uses yet.
        d->Prefix()->setText(QStringLiteral("N "));
        EXPECT_EQ(d->Status()->text(), QStringLiteral(" results in 0 name conflicts:"));
        EXPECT_TRUE(d->OkButton()->isEnabled());
        d->grab().save(QStringLiteral("/tmp/vesmar_shots/component_names.png"));
        d->accept();
    });
    Run(kComponentLoad);
    kx_OBJ made = kx_GetObjectFromName(doc->Model(), "N_r1");
    ASSERT_NE(made, nullptr);
    kx_InvalidateAllObjects(doc->Model());
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(made, p));
    // The offset of 1 from a at the origin, times the scale of 2, gives 2. These values are exact
    // in binary, so a plain comparison holds.
    EXPECT_EQ(p[0], 2.0);
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 3);
    EXPECT_TRUE(messages.empty() || !MessageTexts().join(QString()).contains(QStringLiteral("Error")));
}

// Cancel in either dialog leaves the model as it was.
TEST_F(ComponentDialogs, CancelLeavesTheModel) {
    const QString file = SaveComponent();
    // Taken after the component was saved, so the comparison covers the load alone.
    const QByteArray before = SavedText();
    // Pass 0 rejects the supports dialog. Pass 1 accepts it and rejects the names dialog, so it
    // needs a second answer. Both are held against the same first text, so a change left by pass 0
    // would show in pass 1 as well.
    for (int cancelAt = 0; cancelAt < 2; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        files = {file};
        answers.push_back([cancelAt](QWidget *w) {
            auto *d = qobject_cast<QDialog *>(w);
            if (cancelAt == 0) d->reject();
            else d->accept();
        });
        if (cancelAt == 1) answers.push_back([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
        Run(kComponentLoad);
        EXPECT_EQ(SavedText(), before);
    }
}
