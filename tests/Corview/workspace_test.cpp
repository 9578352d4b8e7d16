// The workspace as a user meets it: Edit/Model File, Settings/Model,
// Settings/Layers, the Errors view, the report text view, the
// selection-set view, the colour, type and visibility dialogs, and the
// toolbars and palettes, each driven through its command with clicks and
// typed values. A dialog left with Cancel must leave the model's saved
// text as it was, byte for byte.
#include "app/main_frame.h"
#include "app/model_params_menu.h"
#include "app/program_hosts.h"
#include "app/toolbars.h"
#include "automation/auto_objects.h"
#include "automation/kx_objects.h"
#include "commands/command_table.h"
#include "dialogs/color_pick_dlg.h"
#include "dialogs/layer_dlg.h"
#include "dialogs/model_file_dlg.h"
#include "dialogs/model_options_dlg.h"
#include "dialogs/real_table_dlg.h"
#include "dialogs/select_dlgs.h"
#include "dialogs/type_vis_dlg.h"
#include "document/doc_view.h"
#include "document/error_list.h"
#include "document/error_texts.h"
#include "document/model_file_edit.h"
#include "document/object_edit.h"
#include "document/open_warnings.h"
#include "document/utility_texts.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "support/fixture.h"
#include "support/menu_driver.h"
#include "views/error_view.h"
#include "views/report_view.h"
#include "views/selection_set_view.h"

#include <platform/file_dialog.h>
#include <platform/profile.h>

#include <kxkernel/entity_ids.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/strutil.h>

#include <QAction>
#include <QButtonGroup>
#include <QDBusObjectPath>
#include <QDropEvent>
#include <QMimeData>
#include <QSet>
#include <QUrl>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QDeadlineTimer>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <deque>
#include <functional>
#include <sys/resource.h>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char *const kShots = "/tmp/vesmar_shots";

// A model of four points and a curve, in metres.
QByteArray BoatText() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
           "AbsPoint a 12 1 / 1 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
           "AbsPoint d 12 1 / 0 4 2 ;\n"
           "BCurve k 10 1 8x2 / * 3\n    { a b c d } ;\nEndModel;\n";
}

class WorkspaceTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        // The bars keep their layouts in the per-user registry: a folder of
        // this run, emptied before each test.
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        {
            QSettings registry(QStringLiteral("Norvane"), QStringLiteral("Vesmar"));
            registry.remove(QStringLiteral("Main Tool Bar"));
            registry.remove(QStringLiteral("Create Palette"));
        }
        platform::SetMessageBoxHook([this](const platform::MessageRecord &r) {
            messages.push_back(r);
            if (answers.empty()) return int(platform::IDOK);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        StartApp();
        frame = app->CreateMainFrame();
        frame->resize(1000, 750);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    }
    CVzfDoc *OpenModel(const QByteArray &text, const QString &name = QStringLiteral("boat.vz2")) {
        const QString path = Path(name);
        EXPECT_TRUE(WriteAll(path, text));
        return app->OpenDocumentFile(path);
    }
    // The model as the kernel writes it.
    QByteArray SavedText(CVzfDoc *doc) {
        const QString path = Path(QStringLiteral("compare.vz2"));
        EXPECT_EQ(kx_SaveModelToFile(QFile::encodeName(path).constData(), doc->Model(), 1, 0), 0);
        return ReadAll(path);
    }
    QAction *Item(const QString &path) const { return MenuItem(frame->menuBar(), path); }
    // Runs `fn` on the next modal dialog not handled yet, once it is up (a
    // dialog made again may reuse the address of the last one: each is
    // marked when handled). It looks for two minutes at most, however busy
    // the program is before the dialog opens, and never past the main
    // window of the test.
    static void WhenDialog(std::function<void(QDialog *)> fn, QDialog * = nullptr,
                           QDeadlineTimer until = QDeadlineTimer(120000)) {
        QTimer::singleShot(10, MainFrameOrApp(), [fn, until] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (dlg && dlg->isVisible() && !dlg->property("handledByTest").toBool()) {
                dlg->setProperty("handledByTest", true);
                fn(dlg);
                return;
            }
            if (!until.hasExpired()) WhenDialog(fn, nullptr, until);
        });
    }
    static QObject *MainFrameOrApp() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (dynamic_cast<CMainFrame *>(w)) return w;
        return qApp;
    }
    // Chooses a menu item; its dialog is handled by `inDialog`.
    void Choose(const QString &path, std::function<void(QDialog *)> inDialog = {}) {
        QAction *a = Item(path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        ASSERT_TRUE(a->isEnabled()) << path.toStdString();
        if (inDialog) WhenDialog(inDialog);
        a->trigger();
        QCoreApplication::processEvents();
    }
    static QPushButton *Button(QWidget *dlg, const QString &text) { return ButtonByText(dlg, text); }
    static void Click(QWidget *dlg, const QString &text) {
        QPushButton *b = Button(dlg, text);
        ASSERT_NE(b, nullptr) << text.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void Type(QLineEdit *edit, const QString &text) {
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
    }
    static void Shoot(QWidget *w, const char *name) {
        QDir().mkpath(QLatin1String(kShots));
        w->grab().save(QLatin1String(kShots) + QLatin1Char('/') + QLatin1String(name));
    }
    QStringList History(CVzfDoc *doc) const {
        return QString::fromLatin1(ReadAll(doc->GetHistoryFileName())).split(QLatin1Char('\n'));
    }
    bool HistoryHas(CVzfDoc *doc, const QString &text) const {
        for (const QString &l : History(doc))
            if (l.endsWith(text)) return true;
        return false;
    }
    template <class View> View *ViewOf(CVzfDoc *doc) const {
        for (CDocView *v : doc->Views())
            if (auto *w = dynamic_cast<View *>(v)) return w;
        return nullptr;
    }

    CMainFrame *frame = nullptr;
    std::deque<int> answers;
};

} // namespace

// ---------------------------------------------------------------- Edit/Model File

TEST_F(WorkspaceTest, ModelFileEditRenamesAPointAndRefusesABrokenText) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    const QByteArray before = SavedText(doc);
    QString temp;

    // A text with a syntax error: the reader's report, the dialog again with
    // the text as the user left it, and the model as it was after Cancel.
    Choose(QStringLiteral("Edit/Model File"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CModelEditDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Editing Model File: BOAT.VZ2"));
        EXPECT_TRUE(dlg->TextBox()->toPlainText().contains(QLatin1String("AbsPoint a ")));
        QString broken = dlg->TextBox()->toPlainText();
        // A point the reader puts in error, then no end of the model.
        broken.replace(QLatin1String("EndModel;"), QLatin1String("AbsPoint zz 1 1 / 0 ;\n"));
        dlg->TextBox()->setPlainText(broken);
        // The temporary file is in this run's private folder, named "~VZF...".
        for (const QFileInfo &f : QDir(PrivateTempFolder()).entryInfoList({QStringLiteral("~VZF*")}, QDir::Files))
            if (f.lastModified().secsTo(QDateTime::currentDateTime()) < 30) temp = f.absoluteFilePath();
        WhenDialog(
            [broken](QDialog *again) {
                auto *second = qobject_cast<CModelEditDlg *>(again);
                ASSERT_NE(second, nullptr);
                EXPECT_EQ(second->TextBox()->toPlainText(), broken);
                auto *report = second->findChild<QLabel *>(QStringLiteral("ReaderReport"));
                ASSERT_NE(report, nullptr);
                EXPECT_TRUE(report->text().startsWith(QLatin1String("Error #")));
                EXPECT_TRUE(report->text().contains(QLatin1String("Line "))) << report->text().toStdString();
                Shoot(second, "model_file_refused.png");
                second->reject();
            },
            dlg);
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    });
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().text.startsWith(
        QLatin1String("Error #21 reading file. Please correct the error or cancel the edit.")))
        << messages.back().text.toStdString();
    EXPECT_EQ(SavedText(doc), before);
    // The refused text's object errors are not the model's: none in the history.
    EXPECT_FALSE(HistoryHas(doc, QStringLiteral(" zz")))
        << History(doc).join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(temp.isEmpty());
    EXPECT_FALSE(QFile::exists(temp)) << "the temporary file is removed";

    // Renaming a point everywhere: the model has the new name, the edit is
    // one undo step and one history line.
    doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "b"));
    Choose(QStringLiteral("Edit/Model File"), [](QDialog *d) {
        auto *dlg = qobject_cast<CModelEditDlg *>(d);
        QString text = dlg->TextBox()->toPlainText();
        text.replace(QLatin1String("AbsPoint b "), QLatin1String("AbsPoint bow "));
        text.replace(QLatin1String("{ a b c d }"), QLatin1String("{ a bow c d }"));
        dlg->TextBox()->setPlainText(text);
        Shoot(dlg, "model_file_editor.png");
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "b"), nullptr);
    kx_OBJ bow = kx_GetObjectFromName(doc->Model(), "bow");
    ASSERT_NE(bow, nullptr);
    EXPECT_EQ(kx_GetObjectError(kx_GetObjectFromName(doc->Model(), "k")), 0);
    // The selection survives by name: the renamed point is no longer selected.
    EXPECT_TRUE(doc->Selection().empty());
    EXPECT_TRUE(HistoryHas(doc, QStringLiteral("Edit/ Model File")));
    EXPECT_TRUE(doc->CanUndo());
    doc->OnEditUndo();
    EXPECT_NE(kx_GetObjectFromName(doc->Model(), "b"), nullptr);
}

TEST_F(WorkspaceTest, ModelFileEditorSearchesAndReplaces) {
    // Each beep notes the number of boxes shown before it.
    std::vector<std::pair<int, int>> beeps;
    platform::SetBeepHook([&](int kind) { beeps.emplace_back(kind, int(messages.size())); });
    CModelEditDlg dlg;
    dlg.m_modelText = QStringLiteral("alpha beta\ngamma beta\nend");
    dlg.m_title = QStringLiteral("T");
    WhenDialog([](QDialog *d) {
        auto *e = qobject_cast<CModelEditDlg *>(d);
        // Enter in the search box searches down instead of closing.
        e->SearchBox()->setFocus();
        // Nothing to search for: a warning beep, nothing selected.
        QTest::keyClick(e->SearchBox(), Qt::Key_Return);
        EXPECT_TRUE(e->isVisible());
        EXPECT_FALSE(e->TextBox()->textCursor().hasSelection());
        QTest::keyClicks(e->SearchBox(), QStringLiteral("beta"));
        QTest::keyClick(e->SearchBox(), Qt::Key_Return);
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->TextBox()->textCursor().selectionStart(), 6);
        QTest::keyClick(e->SearchBox(), Qt::Key_Return);
        EXPECT_EQ(e->TextBox()->textCursor().selectionStart(), 17);
        // Past the last match the search goes on from the start.
        QTest::keyClick(e->SearchBox(), Qt::Key_Return);
        EXPECT_EQ(e->TextBox()->textCursor().selectionStart(), 6);
        Type(e->ReplacementBox(), QStringLiteral("BETA"));
        Click(e, QStringLiteral("Replace"));
        e->SearchBox()->clear();
        QTest::keyClicks(e->SearchBox(), QStringLiteral("zeta"));
        e->OnSearchDown();
        QTest::mouseClick(e->OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_modelText, QStringLiteral("alpha BETA\ngamma beta\nend"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back().text, QStringLiteral("Not found"));
    EXPECT_EQ(messages.back().flags & 0xF0, int(platform::MB_ICONWARNING));
    // The empty search beeped; a text not found beeps before its box.
    EXPECT_EQ(beeps, (std::vector<std::pair<int, int>>{{platform::MB_ICONWARNING, 0},
                                                       {platform::MB_ICONWARNING, 0}}));
    platform::SetBeepHook({});
}

// The views hear that the editor starts before it shows and that it ended
// after it closed, whether it was cancelled or accepted; an accepted text
// redraws them as a changed model in between.
TEST_F(WorkspaceTest, ModelFileEditorStartAndEndReachTheViews) {
    struct HintLog : CDocView {
        void OnUpdate(CDocView *, int hint, kx_OBJ) override { hints.push_back(hint); }
        std::vector<int> hints;
    } log;
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    doc->AddView(&log);
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        log.hints.clear();
        std::vector<int> whileShown;
        Choose(QStringLiteral("Edit/Model File"), [&](QDialog *d) {
            whileShown = log.hints;
            if (accept)
                QTest::mouseClick(qobject_cast<CModelEditDlg *>(d)->OkButton(), Qt::LeftButton);
            else
                QTest::keyClick(d, Qt::Key_Escape);
        });
        EXPECT_EQ(whileShown, std::vector<int>{19});
        ASSERT_GE(log.hints.size(), 2u);
        EXPECT_EQ(log.hints.front(), 19);
        EXPECT_EQ(log.hints.back(), 20);
        if (accept) {
            EXPECT_NE(std::find(log.hints.begin(), log.hints.end(), 3), log.hints.end());
        } else {
            EXPECT_EQ(log.hints, (std::vector<int>{19, 20}));
        }
    }
    doc->RemoveView(&log);
}

// Cancel leaves everything as it was: the model, the selection, no undo
// step, no history line, the model unchanged; the search and replacement
// texts stay with the document for the next editor. OK on a text left as
// it was still replaces the model (one undo step, one history line) under
// the same file name, and a parameter group added in the text comes up in
// Edit/Model Parameters.
TEST_F(WorkspaceTest, ModelFileEditCancelKeepsAllAndOkKeepsTheFileName) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    const QByteArray before = SavedText(doc);
    const QStringList history = History(doc);
    doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "c"));
    ASSERT_FALSE(doc->CanUndo());
    Choose(QStringLiteral("Edit/Model File"), [](QDialog *d) {
        auto *dlg = qobject_cast<CModelEditDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        // The focus is in the text, which the user may change.
        EXPECT_EQ(dlg->focusWidget(), dlg->TextBox());
        EXPECT_FALSE(dlg->TextBox()->isReadOnly());
        EXPECT_TRUE(dlg->OkButton()->isEnabled());
        EXPECT_TRUE(dlg->SearchBox()->text().isEmpty());
        QTest::keyClicks(dlg->SearchBox(), QStringLiteral("AbsPoint"));
        QTest::keyClicks(dlg->ReplacementBox(), QStringLiteral("RelPoint"));
        // Enter in the replacement box neither closes nor replaces.
        QTest::keyClick(dlg->ReplacementBox(), Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible());
        dlg->TextBox()->setFocus();
        dlg->TextBox()->textCursor().insertText(QStringLiteral("garbage "));
        // Enter in the text is a new line, not OK.
        QTest::keyClick(dlg->TextBox(), Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(dlg->TextBox()->toPlainText().startsWith(QLatin1String("garbage \n")));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(SavedText(doc), before);
    EXPECT_EQ(doc->Selection(), HandleList{kx_GetObjectFromName(doc->Model(), "c")});
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(History(doc), history);

    const QString path = doc->GetPathName();
    char before_name[1024] = {0};
    kx_GetModelFilename(doc->Model(), before_name);
    Choose(QStringLiteral("Edit/Model File"), [](QDialog *d) {
        auto *dlg = qobject_cast<CModelEditDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->SearchBox()->text(), QStringLiteral("AbsPoint"));
        EXPECT_EQ(dlg->ReplacementBox()->text(), QStringLiteral("RelPoint"));
        QString text = dlg->TextBox()->toPlainText();
        text.replace(QLatin1String("EndModel;"),
                     QLatin1String("Variable v1 / 1 ( 0, 2 ) ;\nObjectList grp / { v1 } ;\nEndModel;"));
        dlg->TextBox()->setPlainText(text);
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    });
    ASSERT_NE(kx_GetObjectFromName(doc->Model(), "grp"), nullptr);
    EXPECT_EQ(doc->Selection(), HandleList{kx_GetObjectFromName(doc->Model(), "c")});
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(History(doc).size(), history.size() + 1);
    EXPECT_TRUE(HistoryHas(doc, QStringLiteral("Edit/ Model File")));
    EXPECT_EQ(doc->GetPathName(), path);
    char after_name[1024] = {0};
    kx_GetModelFilename(doc->Model(), after_name);
    EXPECT_STREQ(after_name, before_name);
    QMenu *params = ModelParametersMenu(frame->menuBar());
    ASSERT_NE(params, nullptr);
    emit params->aboutToShow();
    QStringList items;
    for (QAction *a : params->actions())
        items << a->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(items.contains(QStringLiteral("grp"))) << items.join(QLatin1Char('|')).toStdString();
    // Saved where it was opened from.
    ASSERT_TRUE(doc->OnFileSave());
    EXPECT_TRUE(ReadAll(path).contains("ObjectList grp"));
}

// OK on a text left as it was gives the model back byte for byte, bytes of
// other encodings in remarks included (a UTF-8 "\xC3\xA0" holds the byte of a
// no-break space).
TEST_F(WorkspaceTest, ModelFileEditLeavesAnUntouchedTextByteForByte) {
    QByteArray text = BoatText();
    text.replace("AbsPoint a 12 1 /", "AbsPoint a 12 1 \"\xC3\xA0 bord\xA0\xC2\xA0\" /");
    CVzfDoc *doc = OpenModel(text);
    ASSERT_NE(doc, nullptr);
    const QByteArray before = SavedText(doc);
    ASSERT_TRUE(before.contains("\xC3\xA0 bord\xA0\xC2\xA0")) << before.constData();
    Choose(QStringLiteral("Edit/Model File"), [](QDialog *d) {
        auto *dlg = qobject_cast<CModelEditDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(HistoryHas(doc, QStringLiteral("Edit/ Model File")));
    EXPECT_EQ(SavedText(doc), before);
}

// While an edit waits for its supports the model may not be replaced
// under it: Edit/Model File does nothing, shows no text, and keeps every
// object; once the pick is given up it runs again.
void IgnorePicks(CVzfDoc *, kx_OBJ, int, kx_OBJ, int, int, HandleList *, const double *) {}

TEST_F(WorkspaceTest, ModelFileEditWaitsForAPendingSupportPick) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    kx_OBJ b = kx_GetObjectFromName(doc->Model(), "b");
    HandleList picked;
    doc->PushSupportRequest(IgnorePicks, b, b, 0, 'p', 1, 0, &picked, nullptr, QStringLiteral("Points"));
    EXPECT_FALSE(doc->CanEditModelFile());
    int shown = 0;
    const auto edit = [&shown](ModelTextEdit &e) {
        ++shown;
        e.text.replace(QStringLiteral("AbsPoint b "), QStringLiteral("AbsPoint bb "));
        return true;
    };
    EXPECT_EQ(doc->OnEditModelFile(edit), ModelEditResult::Failed);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "b"), b);
    EXPECT_FALSE(HistoryHas(doc, QStringLiteral("Edit/ Model File")));

    doc->OnCancelSupportsSet();
    EXPECT_TRUE(doc->CanEditModelFile());
    EXPECT_EQ(doc->OnEditModelFile(edit), ModelEditResult::Accepted);
    EXPECT_EQ(shown, 1);
    EXPECT_NE(kx_GetObjectFromName(doc->Model(), "bb"), nullptr);
}

// The automation wrappers of the model's objects: a refused text then
// Cancel leaves every wrapper answering for its object; an accepted text
// replaces every object, and a wrapper of the old model answers for none.
TEST_F(WorkspaceTest, ModelFileEditKeepsOrLetsGoOfTheAutomationWrappers) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    CProgramAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    corview::automation::CModelAuto model(host, doc);
    corview::automation::CKXObjectsAuto &objects = model.Objects();
    const int count = objects.Count();
    const QVariant pathOfB = objects.PathOf(kx_GetObjectFromName(doc->Model(), "b"));
    ASSERT_EQ(objects.ObjectOfPath(pathOfB), kx_GetObjectFromName(doc->Model(), "b"));
    int shown = 0;
    EXPECT_EQ(doc->OnEditModelFile([&](ModelTextEdit &e) {
        if (++shown > 1) return false;
        e.text.replace(QStringLiteral("EndModel;"), QString());
        return true;
    }),
              ModelEditResult::Cancelled);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(objects.Count(), count);
    EXPECT_EQ(objects.ObjectOfPath(pathOfB), kx_GetObjectFromName(doc->Model(), "b"));

    EXPECT_EQ(doc->OnEditModelFile([](ModelTextEdit &e) {
        e.text.replace(QStringLiteral("AbsPoint d "), QStringLiteral("AbsPoint dd "));
        e.text.replace(QStringLiteral("{ a b c d }"), QStringLiteral("{ a b c dd }"));
        return true;
    }),
              ModelEditResult::Accepted);
    EXPECT_EQ(objects.ObjectOfPath(pathOfB), nullptr);
    EXPECT_EQ(objects.Count(), count);
    EXPECT_NE(objects.ObjectOfPath(objects.PathOf(kx_GetObjectFromName(doc->Model(), "dd"))), nullptr);
}

// One text through both roads: a first line that is no model header is
// refused by File, Open and by Edit, Model File in the same words, and the
// edit leaves the model as it was (units, symmetry, places, objects).
TEST_F(WorkspaceTest, ModelFileEditRefusesWhatFileOpenRefusesInTheSameWords) {
    const QByteArray garbage = "garbage Vesmar 1.34\nUnits: mm g\nBeginModel;\nAbsPoint q 12 1 / 1 2 3 ;\n"
                               "EndModel;\n";
    messages.clear();
    EXPECT_EQ(OpenModel(garbage, QStringLiteral("garbage.vz2")), nullptr);
    const QStringList openSaid = MessageTexts();
    ASSERT_EQ(openSaid.size(), 1) << openSaid.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(openSaid[0].startsWith(QLatin1String("Not a valid model file: "))) << openSaid[0].toStdString();
    EXPECT_TRUE(openSaid[0].endsWith(QLatin1String("but it reads \"garbage Vesmar 1.34\"."))) << openSaid[0].toStdString();

    CVzfDoc *doc = OpenModel(QByteArray(BoatText()).replace("Units: m kg", "Units: mm g"));
    ASSERT_NE(doc, nullptr);
    const kx_MODEL model = doc->Model();
    const QByteArray before = SavedText(doc);
    messages.clear();
    int shown = 0;
    QString refusal;
    EXPECT_EQ(doc->OnEditModelFile([&](ModelTextEdit &e) {
        if (++shown > 1) {
            refusal = e.refusal;
            return false;
        }
        e.text = QString::fromLatin1(garbage);
        return true;
    }),
              ModelEditResult::Cancelled);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(MessageTexts(), openSaid);
    EXPECT_EQ(refusal, openSaid[0]);
    EXPECT_EQ(doc->Model(), model);
    EXPECT_EQ(SavedText(doc), before);
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "q"), nullptr);
    EXPECT_FALSE(HistoryHas(doc, QStringLiteral("Edit/ Model File")));
}

// Every road to a model file answers alike. The same inputs go through
// File, Open (its file prompt), the recent-files list, a file dropped on
// the window, the File.Open verb and Models.OpenX from an automation
// client, and the texts through the model-file editor too: a model in
// millimetres opens (or replaces the model) with the same text; a first
// line that is no model header is refused in the same words; with
// hullm.vz2 open, HULLM.vz2 is another model and opens beside it; the
// same name again gives the model already open and says nothing. Every
// case that breaks the rule is printed with its road.
TEST_F(WorkspaceTest, EveryRoadToAModelFileAnswersAlike) {
    namespace pa = platform::automation;
    const QByteArray good = QByteArray(BoatText()).replace("Units: m kg", "Units: mm g");
    const QByteArray garbage = "garbage Vesmar 1.34\nUnits: mm g\nBeginModel;\nAbsPoint q 12 1 / 1 2 3 ;\n"
                               "EndModel;\n";
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("good.vz2")), good));
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("garbage.vz2")), garbage));
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("hullm.vz2")), BoatText()));
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("HULLM.vz2")), good));
    CProgramAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    corview::automation::CModelsAuto models(host);

    // A road opens a path; what it said (boxes, a failed line, an error
    // of the call) is gathered.
    struct Road {
        const char *name;
        std::function<void(const QString &, QStringList &)> open;
    };
    const std::vector<Road> roads = {
        {"File, Open",
         [&](const QString &path, QStringList &) {
             platform::SetFileDialogHook([path](const QString &, const QString &) { return path; });
             Item(QStringLiteral("File/Open"))->trigger();
             platform::SetFileDialogHook({});
         }},
        {"recent files",
         [&](const QString &path, QStringList &) {
             // The entry the File menu lists for the path, chosen.
             frame->AddToRecentFileList(path);
             QMenu *file = nullptr;
             for (QAction *top : frame->menuBar()->actions())
                 if (top->menu() && top->text().remove(QLatin1Char('&')) == QLatin1String("File")) file = top->menu();
             ASSERT_NE(file, nullptr);
             emit file->aboutToShow();
             QAction *entry = nullptr;
             for (QAction *a : file->actions())
                 if (a->property("recentFileItem").toBool() && a->text().endsWith(QLatin1Char(' ') + path))
                     entry = a;
             ASSERT_NE(entry, nullptr) << path.toStdString();
             entry->trigger();
         }},
        {"dropped file",
         [&](const QString &path, QStringList &) {
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(path)});
             QWidget *target = frame->MdiArea();
             const QPoint at = target->rect().center();
             QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(target, &enter);
             ASSERT_TRUE(enter.isAccepted());
             QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(target, &drop);
             ASSERT_TRUE(drop.isAccepted());
             // The files open once the drop has ended.
             QCoreApplication::sendPostedEvents();
             QCoreApplication::processEvents();
         }},
        {"File.Open verb",
         [&](const QString &path, QStringList &said) {
             CommandInterpreter &interp = ProgramInterpreter();
             interp.ExecuteCommand(QStringLiteral("File.Open \"%1\"").arg(path), true, CommandSource::Automation);
             said << interp.LastOutcome().notes;
             if (!interp.LastOutcome().failure.isEmpty()) said << interp.LastOutcome().failure;
         }},
        {"Models.OpenX",
         [&](const QString &path, QStringList &said) {
             QVariant result;
             pa::Error e;
             if (!models.Invoke(QStringLiteral("openx"), pa::CallKind::Method, {path}, result, e) || e.IsSet())
                 said << e.Description;
         }},
    };
    auto docs = [this] {
        const std::vector<CVzfDoc *> v = app->Documents();
        return QSet<CVzfDoc *>(v.begin(), v.end());
    };
    QStringList broken;
    auto check = [&broken](bool ok, const QString &road, const QString &input, const QString &what) {
        if (!ok) broken << road + QStringLiteral(" / ") + input + QStringLiteral(": ") + what;
    };
    // What File, Open makes of the two texts, as every road must.
    QByteArray goodText;
    QString refusal;
    {
        CVzfDoc *d = app->OpenDocumentFile(Path(QStringLiteral("good.vz2")));
        ASSERT_NE(d, nullptr);
        goodText = SavedText(d);
        frame->CloseDocument(d);
        messages.clear();
        ASSERT_EQ(app->OpenDocumentFile(Path(QStringLiteral("garbage.vz2"))), nullptr);
        ASSERT_EQ(MessageTexts().size(), 1);
        refusal = MessageTexts()[0];
        ASSERT_TRUE(refusal.startsWith(QLatin1String("Not a valid model file: "))) << refusal.toStdString();
    }
    auto saidHas = [](const QStringList &said, const QString &text) {
        for (const QString &s : said)
            if (s.contains(text)) return true;
        return false;
    };
    for (const Road &road : roads) {
        const QString r = QLatin1String(road.name);
        // The model in millimetres.
        {
            const QSet<CVzfDoc *> before = docs();
            messages.clear();
            QStringList said;
            road.open(Path(QStringLiteral("good.vz2")), said);
            const QSet<CVzfDoc *> added = docs() - before;
            check(added.size() == 1, r, QStringLiteral("good.vz2"), QStringLiteral("%1 models opened").arg(added.size()));
            if (added.size() == 1) {
                CVzfDoc *d = *added.begin();
                check(SavedText(d) == goodText, r, QStringLiteral("good.vz2"), QStringLiteral("another model text"));
                frame->CloseDocument(d);
            }
        }
        // The text that is no model.
        {
            const QSet<CVzfDoc *> before = docs();
            messages.clear();
            QStringList said;
            road.open(Path(QStringLiteral("garbage.vz2")), said);
            said << MessageTexts();
            check(docs() == before, r, QStringLiteral("garbage.vz2"), QStringLiteral("a model was opened"));
            check(saidHas(said, refusal), r, QStringLiteral("garbage.vz2"),
                  QStringLiteral("said \"%1\"").arg(said.join(QLatin1Char('|'))));
        }
        // A name differing only by case, and the same name again.
        {
            CVzfDoc *lower = app->OpenDocumentFile(Path(QStringLiteral("hullm.vz2")));
            ASSERT_NE(lower, nullptr);
            const QSet<CVzfDoc *> before = docs();
            messages.clear();
            QStringList said;
            road.open(Path(QStringLiteral("HULLM.vz2")), said);
            said << MessageTexts();
            const QSet<CVzfDoc *> added = docs() - before;
            check(added.size() == 1, r, QStringLiteral("HULLM.vz2 beside hullm.vz2"),
                  QStringLiteral("%1 models opened; said \"%2\"").arg(added.size()).arg(said.join(QLatin1Char('|'))));
            for (CVzfDoc *d : added) {
                check(d->GetPathName() == Path(QStringLiteral("HULLM.vz2")) && kx_GetModelUnits(d->Model()) == 7, r,
                      QStringLiteral("HULLM.vz2 beside hullm.vz2"), QStringLiteral("another file"));
                // A client finds each of the two by its own name.
                for (const auto &[name, want] : {std::pair{QStringLiteral("HULLM.vz2"), d},
                                                 std::pair{QStringLiteral("hullm.vz2"), lower},
                                                 std::pair{QStringLiteral("HULLM"), d}}) {
                    QVariant found;
                    pa::Error e;
                    models.Invoke(QStringLiteral("model"), pa::CallKind::PropertyGet, {name}, found, e);
                    check(!e.IsSet() && found == host.ModelPath(want), r, QStringLiteral("Models.Model ") + name,
                          QStringLiteral("another model"));
                }
                frame->CloseDocument(d);
            }
            messages.clear();
            said.clear();
            road.open(Path(QStringLiteral("hullm.vz2")), said);
            said << MessageTexts();
            check(docs() == before, r, QStringLiteral("hullm.vz2 again"), QStringLiteral("the model was opened twice"));
            check(said.isEmpty(), r, QStringLiteral("hullm.vz2 again"),
                  QStringLiteral("said \"%1\"").arg(said.join(QLatin1Char('|'))));
            frame->CloseDocument(lower);
        }
    }
    // The model-file editor with the same two texts.
    {
        CVzfDoc *doc = OpenModel(BoatText());
        ASSERT_NE(doc, nullptr);
        const QByteArray before = SavedText(doc);
        messages.clear();
        QString said;
        int shown = 0;
        doc->OnEditModelFile([&](ModelTextEdit &e) {
            if (++shown > 1) {
                said = e.refusal;
                return false;
            }
            e.text = QString::fromLatin1(garbage);
            return true;
        });
        check(said == refusal && MessageTexts() == QStringList{refusal}, QStringLiteral("model-file editor"),
              QStringLiteral("garbage"), QStringLiteral("said \"%1\"").arg(said));
        check(SavedText(doc) == before, QStringLiteral("model-file editor"), QStringLiteral("garbage"),
              QStringLiteral("the model changed"));
        const auto accepted = doc->OnEditModelFile([&](ModelTextEdit &e) {
            e.text = QString::fromLatin1(good);
            return true;
        });
        check(accepted == ModelEditResult::Accepted && SavedText(doc) == goodText, QStringLiteral("model-file editor"),
              QStringLiteral("good"), QStringLiteral("another model text"));
        frame->CloseDocument(doc);
    }
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QLatin1Char('\n')).toStdString();
}

// An object name through every road that takes one: the Select verbs, the
// Select by Name dialog of the menu, the Selection Set view's list, the
// SelectionSet and KXObjects members of the bus, and a cell of a table of
// reals. Names are case-sensitive on every road: with "bow" and "BOW" both
// in the model each finds its own object, and "Stern" beside "stern" finds
// nothing. A nickname is no name: only the Selection Set view, whose lines
// show the nickname, reaches its object by it. A road that finds nothing
// refuses in the words of its own command (the KXObject member's alone
// leaves out the text) and leaves the selection as it was.
TEST_F(WorkspaceTest, EveryRoadToAnObjectNameAnswersAlike) {
    namespace pa = platform::automation;
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: mm g\nBeginModel;\n"
                             "AbsPoint bow 12 1 / 1 0 0 ;\nAbsPoint BOW 12 1 / 2 0 0 ;\n"
                             "AbsPoint stern 12 1 / 3 0 0 ;\nAbsPoint b 12 1 / 4 0 0 ;\n"
                             "AbsPoint keep 12 1 / 5 0 0 ;\nAbsPoint prou\xe9 12 1 / 6 0 0 ;\n"
                             "Variable len / 2.5 L ;\nVariable LEN / 4 L ;\nEndModel;\n",
                             QStringLiteral("names.vz2"));
    ASSERT_NE(doc, nullptr);
    auto O = [doc](const char *n) { return kx_GetObjectFromName(doc->Model(), n); };
    ASSERT_NE(O("bow"), O("BOW"));
    ASSERT_EQ(ObjectEditor::SetObjectNick(O("b"), QStringLiteral("zbow")), 0);
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    Choose(QStringLiteral("View/Selection Set"));
    auto *view = ViewOf<CSelectionSetView>(doc);
    ASSERT_NE(view, nullptr);
    CProgramAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    corview::automation::CModelAuto model(host, doc);
    auto member = [&](corview::automation::AutoObject &target, const char *name, pa::CallKind kind, const QVariantList &args,
                      QString &refusal) {
        QVariant result;
        pa::Error e;
        if (!target.Invoke(QString::fromLatin1(name), kind, args, result, e) || e.IsSet())
            refusal = e.Description.isEmpty() ? e.Text() : e.Description;
        return result;
    };
    QString none;
    const QVariant setPath = member(model, "selectionset", pa::CallKind::PropertyGet, {}, none);
    ASSERT_TRUE(none.isEmpty()) << none.toStdString();
    corview::automation::AutoObject *selectionSet = host.Find(setPath.value<QDBusObjectPath>().path());
    ASSERT_NE(selectionSet, nullptr);

    // A road takes the text and adds what it finds to the selection, which
    // starts as {keep}; what it said when it found nothing is `refusal`.
    struct Road {
        const char *name;
        bool patterns; // the road takes wildcard patterns
        std::function<void(const QString &, QString &)> run;
        QString refusal; // the road's words for a text that names nothing (%1 the text)
    };
    const std::vector<Road> roads = {
        {"Select+ verb", true,
         [&](const QString &text, QString &refusal) {
             CommandInterpreter &interp = ProgramInterpreter();
             interp.ExecuteCommand(QStringLiteral("Select+ ") + text, true, CommandSource::CommandFile);
             refusal = interp.LastOutcome().failure;
         },
         QStringLiteral("No object of this name: '%1'")},
        {"Select/By Name (Add)", true,
         [&](const QString &text, QString &refusal) {
             messages.clear();
             Choose(QStringLiteral("Select/By Name"), [&](QDialog *dlg) {
                 auto *d = qobject_cast<CSelectByNameDlg *>(dlg);
                 ASSERT_NE(d, nullptr);
                 d->NamesBox()->setEditText(text);
                 d->Options()->button(1)->setChecked(true);
                 QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                                   Qt::LeftButton);
                 if (d->isVisible()) d->reject();
             });
             refusal = MessageTexts().join(QLatin1Char('|'));
         },
         QStringLiteral("'%1' not found.\n")},
        {"Selection Set view", false,
         [&](const QString &text, QString &refusal) {
             view->AvailableList()->clearSelection();
             const auto lines =
                 view->AvailableList()->findItems(QStringLiteral("AbsPoint ") + text, Qt::MatchExactly);
             if (lines.size() != 1) {
                 refusal = QStringLiteral("%1 lines \"AbsPoint %2\"").arg(lines.size()).arg(text);
                 return;
             }
             lines.front()->setSelected(true);
             QTest::mouseClick(view->Button("AddToSet"), Qt::LeftButton);
         },
         QStringLiteral("0 lines \"AbsPoint %1\"")},
        {"SelectionSet.Append", false,
         [&](const QString &text, QString &refusal) {
             member(*selectionSet, "append", pa::CallKind::Method, {QVariant(QStringList{text})}, refusal);
         },
         QStringLiteral("Error - %1 does not exist.")},
        {"KXObjects.KXObject", false,
         [&](const QString &text, QString &refusal) {
             const QVariant path = member(model.Objects(), "kxobject", pa::CallKind::PropertyGet, {text}, refusal);
             if (refusal.isEmpty()) {
                 kx_OBJ o = model.Objects().ObjectOfPath(path);
                 if (o) doc->AppendToSelection(o);
             }
         },
         QStringLiteral("Object cannot be found.")},
    };
    struct Input {
        const char *text;
        std::vector<const char *> found; // the objects every road finds; none: refused
        bool pattern = false;
    };
    const std::vector<Input> inputs = {
        {"bow", {"bow"}},
        {"BOW", {"BOW"}},
        {"Stern", {}},         // only "stern" exists
        {"zbow", {}},          // b's nickname, no name
        {"prou\xe9", {"prou\xe9"}}, // a name of the model file's Latin-1 letters
        {"BO?", {"BOW"}, true}, // a pattern is case-sensitive too
        {"b?w", {"bow"}, true},
    };
    QStringList table, broken;
    for (const Input &in : inputs) {
        const QString text = QString::fromLatin1(in.text);
        HandleList want{O("keep")};
        for (const char *n : in.found)
            want.push_back(O(n));
        for (const Road &road : roads) {
            if (in.pattern && !road.patterns) continue;
            doc->SetCurrentSelectionSet(0);
            doc->ClearSelection();
            doc->AppendToSelection(O("keep"));
            doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
            QString refusal;
            road.run(text, refusal);
            HandleList got;
            doc->GetSelectionArray(got, 0, 1);
            QStringList names;
            for (kx_OBJ o : got)
                names << QString::fromLatin1(kx_GetObjectName(o));
            const QString answer = refusal.isEmpty() ? names.join(QLatin1Char(' ')) : QStringLiteral("refused: ") + refusal;
            table << QStringLiteral("%1 | %2 | %3").arg(text, QLatin1String(road.name), answer);
            // The view reaches the nicknamed object by its line.
            const bool viaNick = text == QLatin1String("zbow") && QLatin1String(road.name) == QLatin1String("Selection Set view");
            const HandleList expect = viaNick ? HandleList{O("keep"), O("b")} : want;
            const bool refuse = !viaNick && in.found.empty();
            const QString words = road.refusal.contains(QLatin1String("%1")) ? road.refusal.arg(text) : road.refusal;
            if (got != expect || (refuse ? refusal != words : !refusal.isEmpty()))
                broken << table.back();
        }
    }
    EXPECT_TRUE(broken.isEmpty()) << "differed:\n"
                                  << broken.join(QLatin1Char('\n')).toStdString() << "\nall roads:\n"
                                  << table.join(QLatin1Char('\n')).toStdString();

    // A name given by the verb RenameObjects and by the KXObject's Name: the
    // model holds it in the letters of its file, as a name read from it.
    {
        CommandInterpreter &interp = ProgramInterpreter();
        doc->SetCurrentSelectionSet(0);
        doc->ClearSelection();
        doc->AppendToSelection(O("keep"));
        interp.ExecuteCommand(QStringLiteral("RenameObjects \u00e9t\u00e9 7"), true, CommandSource::CommandFile);
        EXPECT_EQ(interp.LastOutcome().failure, QString());
        EXPECT_EQ(O("keep"), nullptr);
        kx_OBJ renamed = O("\xe9t\xe9" "7");
        ASSERT_NE(renamed, nullptr);
        QString refusal;
        const QVariant path = member(model.Objects(), "kxobject", pa::CallKind::PropertyGet, {QStringLiteral("\u00e9t\u00e97")}, refusal);
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        auto *wrapper = host.Find(path.value<QDBusObjectPath>().path());
        ASSERT_NE(wrapper, nullptr);
        member(*wrapper, "name", pa::CallKind::PropertyPut, {QStringLiteral("\u00e9t\u00e98")}, refusal);
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        EXPECT_EQ(O("\xe9t\xe9" "8"), renamed);
        // UniqueName asks about the same letters: the name just given is taken.
        messages.clear();
        interp.ExecuteCommand(QStringLiteral("UniqueName \u00e9t\u00e9 8 8"), false, CommandSource::User);
        EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("'\u00e9t\u00e98' base-8 is NOT available.")});
    }

    // A table of reals of a length: a row opened on a value, opened on a
    // name, or typed in the cell. A name gives its object's value (in the
    // model's millimetres as stored), a name differing only by case is
    // refused in the table's words, whichever way it came in.
    const QString anyNumber =
        QStringLiteral("Please enter a number or select a Variable or Formula object from the list.");
    struct Cell {
        const char *text;
        const char *value; // the value column; null: no value column
        bool refused;
    };
    const std::vector<Cell> cells = {
        {"2.5", nullptr, false}, {"len", "2.500", false}, {"LEN", "4.000", false}, {"Len", nullptr, true}};
    auto table0 = [&](const QString &text) {
        auto dlg = std::make_unique<CEditRealDlg>(O("stern"), QStringLiteral("stern"),
                                                  std::vector<RealRow>{{text, false}}, QStringList{QStringLiteral("X")});
        dlg->SetLengthPowers({1});
        dlg->SetValueFormat(QStringLiteral("%.3f"));
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get(), 120000));
        return dlg;
    };
    for (const Cell &c : cells) {
        const QString text = QLatin1String(c.text);
        for (const char *road : {"opened on", "typed"}) {
            SCOPED_TRACE(std::string(road) + " " + c.text);
            std::unique_ptr<CEditRealDlg> dlg = table0(QLatin1String(road)[0] == QLatin1Char('o') ? text : QStringLiteral("0"));
            QTableWidget *grid = dlg->Grid();
            messages.clear();
            if (QLatin1String(road)[0] == QLatin1Char('t')) {
                grid->setCurrentCell(0, 0);
                grid->editItem(grid->item(0, 0));
                QWidget *editor = grid->indexWidget(grid->model()->index(0, 0));
                auto *combo = qobject_cast<QComboBox *>(editor);
                ASSERT_NE(combo, nullptr);
                QLineEdit *line = combo->lineEdit();
                line->selectAll();
                QTest::keyClicks(line, text);
                QTest::keyClick(line, Qt::Key_Return);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty() || !grid->indexWidget(grid->model()->index(0, 0)); },
                                            60000));
                if (!messages.empty()) {
                    EXPECT_EQ(MessageTexts(), QStringList{anyNumber});
                    grid->closePersistentEditor(grid->item(0, 0));
                    dlg->reject();
                    continue;
                }
            }
            EXPECT_EQ(dlg->ValueColumnShown(), c.value != nullptr);
            if (c.value && dlg->ValueColumnShown()) EXPECT_EQ(grid->item(0, 1)->text(), QLatin1String(c.value));
            // OK checks every row: a refused name keeps the table open.
            messages.clear();
            QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            EXPECT_EQ(dlg->isVisible(), c.refused);
            EXPECT_EQ(MessageTexts(), c.refused ? QStringList{anyNumber} : QStringList{});
            if (dlg->isVisible()) dlg->reject();
        }
    }
    frame->CloseDocument(doc);
}

// A header the reader does not know is told in one box once the edited
// text has been read; the model is replaced all the same.
TEST_F(WorkspaceTest, ModelFileEditTellsTheHeaderErrorsOfTheNewText) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    messages.clear();
    Choose(QStringLiteral("Edit/Model File"), [](QDialog *d) {
        auto *dlg = qobject_cast<CModelEditDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        QString text = dlg->TextBox()->toPlainText();
        text.replace(QLatin1String("Units: m kg"), QLatin1String("Units: parsecs"));
        text.replace(QLatin1String("AbsPoint a "), QLatin1String("AbsPoint aft "));
        text.replace(QLatin1String("{ a b c d }"), QLatin1String("{ aft b c d }"));
        dlg->TextBox()->setPlainText(text);
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    });
    ASSERT_EQ(messages.size(), 1u) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages[0].text.startsWith(QLatin1String("1 error detected in model file header:\n")))
        << messages[0].text.toStdString();
    EXPECT_NE(kx_GetObjectFromName(doc->Model(), "aft"), nullptr);
    EXPECT_TRUE(HistoryHas(doc, QStringLiteral("Edit/ Model File")));
}

// A model file written to a full disk: nothing is offered; a text that
// cannot be written back is offered again; nothing changes either way.
TEST_F(WorkspaceTest, ModelFileEditWhereTheTemporaryFileCannotBeWritten) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    const QByteArray before = SavedText(doc);
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 40;
    bool dialogShown = false;
    setrlimit(RLIMIT_FSIZE, &small);
    // The editor would be up when this runs.
    QTimer::singleShot(0, [&] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dlg->reject();
        }
    });
    frame->RunMenuCommand(32975);
    setrlimit(RLIMIT_FSIZE, &old);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("Can't open the ~VZF for Save"));
    EXPECT_EQ(SavedText(doc), before);

    // The text grows past what may be written: told, then offered again.
    messages.clear();
    int shown = 0;
    std::function<void(QDialog *)> handle = [&](QDialog *d) {
        auto *dlg = qobject_cast<CModelEditDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        ++shown;
        if (shown == 1) {
            dlg->TextBox()->moveCursor(QTextCursor::End);
            dlg->TextBox()->insertPlainText(QStringLiteral("\n"));
            setrlimit(RLIMIT_FSIZE, &small);
            WhenDialog(handle);
            QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
        } else {
            setrlimit(RLIMIT_FSIZE, &old);
            EXPECT_TRUE(dlg->TextBox()->toPlainText().endsWith(QLatin1Char('\n')));
            dlg->reject();
        }
    };
    WhenDialog(handle);
    frame->RunMenuCommand(32975);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(shown, 2);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.front().text.startsWith(QLatin1String("Can't write the ~VZF file:")))
        << messages.front().text.toStdString();
    EXPECT_EQ(SavedText(doc), before);
    EXPECT_FALSE(doc->CanUndo());
}

// No private temporary folder can be made (TMPDIR names a plain file): the
// model-file editor and a report window say so and put no file anywhere
// else, such as the root folder an empty folder name would give.
TEST_F(WorkspaceTest, NoPrivateTemporaryFolderPutsNoFileElsewhere) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    const QByteArray before = SavedText(doc);
    const QStringList rootBefore = QDir::root().entryList({QStringLiteral("~VZF*")}, QDir::Files);
    const QString notAFolder = Path(QStringLiteral("plain-file"));
    ASSERT_TRUE(WriteAll(notAFolder, "x"));
    ASSERT_TRUE(QDir(PrivateTempFolder()).removeRecursively());
    messages.clear();
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    bool dialogShown = false;
    QTimer::singleShot(0, [&] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dlg->reject();
        }
    });
    frame->RunMenuCommand(32975);
    QCoreApplication::processEvents();
    const size_t afterEdit = messages.size();
    CFixedEditView *report = OpenReportView(doc, QStringLiteral("Report"), QByteArray("text\n"));
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(afterEdit, 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Can't open the ~VZF for Save"));
    EXPECT_EQ(report, nullptr);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, QStringLiteral("Couldn't write the report to a temporary file."));
    EXPECT_EQ(QDir::root().entryList({QStringLiteral("~VZF*")}, QDir::Files), rootBefore);
    EXPECT_EQ(SavedText(doc), before);
    EXPECT_FALSE(PrivateTempFolder().isEmpty());
}

// The search as its buttons and keys drive it: up and down with wrapping,
// case that matters, the caret's place as the start, nothing to look for,
// the match placed ten lines down, and a replacement at the caret.
TEST_F(WorkspaceTest, ModelFileEditorSearchUpDownAndReplaceAtTheCaret) {
    CModelEditDlg dlg;
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("line %1 Beta\n").arg(i, 2, 10, QLatin1Char('0'));
    text += QStringLiteral("beta end");
    dlg.m_modelText = text;
    dlg.m_title = QStringLiteral("T");
    WhenDialog([&](QDialog *d) {
        auto *e = qobject_cast<CModelEditDlg *>(d);
        e->resize(600, 300);
        e->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(e, 30000));
        QPlainTextEdit *box = e->TextBox();
        // Nothing to look for: no match, no box.
        EXPECT_EQ(e->FindText(+1), 0);
        EXPECT_TRUE(messages.empty());
        // Case matters: "beta" is only the last line's.
        Type(e->SearchBox(), QStringLiteral("beta"));
        Click(e, QStringLiteral("Search Down"));
        EXPECT_EQ(box->textCursor().selectionStart(), text.lastIndexOf(QLatin1String("beta")));
        EXPECT_TRUE(messages.empty());
        // Up passes every "Beta" and wraps round to the one match.
        Click(e, QStringLiteral("Search Up"));
        EXPECT_EQ(box->textCursor().selectionStart(), text.lastIndexOf(QLatin1String("beta")));
        // Up and down through "Beta": a click on line 30 starts there.
        Type(e->SearchBox(), QStringLiteral("Beta"));
        const int line30 = text.indexOf(QLatin1String("line 30"));
        QTextCursor c(box->document());
        c.setPosition(line30 + 2);
        box->setTextCursor(c);
        box->clearFocus();
        box->setFocus();
        Click(e, QStringLiteral("Search Down"));
        EXPECT_EQ(box->textCursor().selectionStart(), text.indexOf(QLatin1String("Beta"), line30));
        // The match's line stands ten lines below the first one shown.
        EXPECT_EQ(box->verticalScrollBar()->value(), 30 - 10);
        Click(e, QStringLiteral("Search Up"));
        EXPECT_EQ(box->textCursor().selectionStart(), text.lastIndexOf(QLatin1String("Beta"), line30));
        // Up from the first match wraps round to the last.
        Type(e->SearchBox(), QStringLiteral("line 00 Beta"));
        Click(e, QStringLiteral("Search Down"));
        ASSERT_EQ(box->textCursor().selectionStart(), 0);
        Type(e->SearchBox(), QStringLiteral("Beta"));
        Click(e, QStringLiteral("Search Up"));
        EXPECT_EQ(box->textCursor().selectionStart(), text.lastIndexOf(QLatin1String("Beta")));
        // Replace with nothing selected puts the text in at the caret.
        c.setPosition(0);
        box->setTextCursor(c);
        Type(e->ReplacementBox(), QStringLiteral(">> "));
        Click(e, QStringLiteral("Replace"));
        EXPECT_TRUE(box->toPlainText().startsWith(QLatin1String(">> line 00 Beta\n")));
        QTest::mouseClick(e->OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(dlg.m_modelText.startsWith(QLatin1String(">> line 00")));
    EXPECT_EQ(dlg.m_searchText, QStringLiteral("Beta"));
    EXPECT_EQ(dlg.m_replacementText, QStringLiteral(">> "));
}

// The dialog's read-only form (kept for a text that had to be cut): the
// caption says so, the text cannot be changed, and neither OK nor Replace
// is offered; the search still works.
TEST_F(WorkspaceTest, ModelFileEditorReadOnlyOffersOnlyTheSearch) {
    CModelEditDlg dlg;
    dlg.m_modelText = QStringLiteral("alpha beta\nend");
    dlg.m_title = QStringLiteral("HULL");
    dlg.m_readOnly = 1;
    WhenDialog([](QDialog *d) {
        auto *e = qobject_cast<CModelEditDlg *>(d);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("Editing Model File: HULL.VZ2 (READ ONLY)"));
        EXPECT_TRUE(e->TextBox()->isReadOnly());
        EXPECT_FALSE(e->OkButton()->isEnabled());
        EXPECT_FALSE(Button(e, QStringLiteral("Replace"))->isEnabled());
        Type(e->SearchBox(), QStringLiteral("end"));
        Click(e, QStringLiteral("Search Down"));
        EXPECT_EQ(e->TextBox()->textCursor().selectedText(), QStringLiteral("end"));
        e->reject();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(dlg.m_modelText, QStringLiteral("alpha beta\nend"));
}

// A model of more than 60000 bytes is edited whole: no part of it is cut
// or made read-only here.
TEST_F(WorkspaceTest, ModelFileEditOfALargeModelIsWhole) {
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 2500; ++i)
        text += "AbsPoint p" + QByteArray::number(i) + " 12 1 / " + QByteArray::number(i) + " 0 0 ;\n";
    text += "EndModel;\n";
    ASSERT_GT(text.size(), 70000);
    CVzfDoc *doc = OpenModel(text);
    ASSERT_NE(doc, nullptr);
    Choose(QStringLiteral("Edit/Model File"), [](QDialog *d) {
        auto *dlg = qobject_cast<CModelEditDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_FALSE(dlg->windowTitle().contains(QLatin1String("READ ONLY")));
        EXPECT_FALSE(dlg->TextBox()->isReadOnly());
        QString t = dlg->TextBox()->toPlainText();
        EXPECT_TRUE(t.contains(QLatin1String("AbsPoint p2499 ")));
        t.replace(QLatin1String("AbsPoint p2499 "), QLatin1String("AbsPoint last "));
        dlg->TextBox()->setPlainText(t);
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    });
    EXPECT_NE(kx_GetObjectFromName(doc->Model(), "last"), nullptr);
    EXPECT_EQ(kx_NObjects(doc->Model()), 2500);
}

// ---------------------------------------------------------------- Settings/Model

TEST_F(WorkspaceTest, ModelSettingsDefaultsRangesOkAndCancel) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    kx_SetModelPlaces(doc->Model(), 4);
    const QByteArray before = SavedText(doc);
    // Each bad value keeps the dialog open with its message; Cancel then
    // leaves the model as it was.
    struct Case {
        const char *edit;
        const char *value;
        const char *message;
    } cases[] = {
        {"Places", "16", "Please enter an integer between 0 and 15."},
        {"Latitude", "91", "Please enter a number between -90 and 90."},
        {"Longitude", "-181", "Please enter a number between -180 and 180."},
        {"DivMult", "0", "Please enter an integer between 1 and 10."},
        {"DivMult", "2.5", "Please enter an integer."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        messages.clear();
        Choose(QStringLiteral("Settings/Model"), [&c](QDialog *d) {
            auto *dlg = qobject_cast<CModelOptionsDlg *>(d);
            ASSERT_NE(dlg, nullptr);
            // Defaults: the model's own settings.
            EXPECT_TRUE(dlg->Units(2)->isChecked());
            EXPECT_TRUE(dlg->Rotation(3)->isChecked());
            EXPECT_EQ(dlg->Places()->text(), QStringLiteral("4"));
            EXPECT_FALSE(dlg->Copies()->isEnabled());
            Type(dlg->findChild<QLineEdit *>(QLatin1String(c.edit)), QLatin1String(c.value));
            QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            EXPECT_TRUE(dlg->isVisible());
            dlg->reject();
        });
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().text, QLatin1String(c.message));
        EXPECT_EQ(SavedText(doc), before);
    }

    // Lowering the decimal places asks first; No keeps the dialog open, and
    // with the symmetry rules as they were (a rotation about X leaves only
    // the X=0 plane to tick), as after a refused value.
    messages.clear();
    answers = {platform::IDNO};
    Choose(QStringLiteral("Settings/Model"), [](QDialog *d) {
        auto *dlg = qobject_cast<CModelOptionsDlg *>(d);
        QTest::mouseClick(dlg->Rotation(0), Qt::LeftButton);
        Type(dlg->Places(), QStringLiteral("3"));
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(dlg->Mirror(0)->isEnabled());
        EXPECT_FALSE(dlg->Mirror(1)->isEnabled());
        EXPECT_FALSE(dlg->Mirror(2)->isEnabled());
        Type(dlg->Places(), QStringLiteral("4"));
        Type(dlg->DivMult(), QStringLiteral("0"));
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FALSE(dlg->Mirror(1)->isEnabled());
        dlg->reject();
    });
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.startsWith(QLatin1String("WARNING!\n\nYou have specified to use a lesser number")));
    EXPECT_EQ(SavedText(doc), before);

    // The copies of a rotation run from 1 to the most a model holds: 0
    // copies about X wrote a symmetry the model file could not read back,
    // and a count beyond the most is one the model refuses.
    for (const char *copies : {"0", "1001", "2147483647"}) {
        SCOPED_TRACE(copies);
        messages.clear();
        Choose(QStringLiteral("Settings/Model"), [copies](QDialog *d) {
            auto *dlg = qobject_cast<CModelOptionsDlg *>(d);
            QTest::mouseClick(dlg->Rotation(0), Qt::LeftButton);
            Type(dlg->Copies(), QLatin1String(copies));
            QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            EXPECT_TRUE(dlg->isVisible());
            dlg->reject();
        });
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().text, QLatin1String("Please enter an integer between 1 and 1000."));
        EXPECT_EQ(SavedText(doc), before);
    }

    // OK applies: symmetry, divisions multiplier, comment.
    Choose(QStringLiteral("Settings/Model"), [](QDialog *d) {
        auto *dlg = qobject_cast<CModelOptionsDlg *>(d);
        QTest::mouseClick(dlg->Rotation(0), Qt::LeftButton);
        EXPECT_TRUE(dlg->Copies()->isEnabled());
        EXPECT_FALSE(dlg->Mirror(1)->isEnabled());
        EXPECT_TRUE(dlg->Mirror(0)->isEnabled());
        Type(dlg->Copies(), QStringLiteral("4"));
        Type(dlg->DivMult(), QStringLiteral("3"));
        Shoot(dlg, "model_options.png");
        dlg->Comment()->setPlainText(QStringLiteral("first line\n\n") + QString(80, QLatin1Char('x')));
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    const int32_t *sym = kx_GetModelSymmetry(doc->Model());
    EXPECT_EQ(sym[0], 1);
    EXPECT_EQ(sym[4], 1);
    EXPECT_EQ(sym[5], 3);
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 3);
    ASSERT_EQ(kx_NModelComments(doc->Model()), 2);
    EXPECT_STREQ(kx_GetModelComment(doc->Model(), 0), "first line");
    EXPECT_EQ(QByteArray(kx_GetModelComment(doc->Model(), 1)).size(), 73);
    const QStringList h = History(doc);
    const int div = int(h.indexOf(QRegularExpression(QStringLiteral(".*Divs. Multiplier -> 3$"))));
    const int set = int(h.indexOf(QRegularExpression(QStringLiteral(".*Settings/Model$"))));
    EXPECT_GE(div, 0);
    EXPECT_GT(set, div);
}

// A comment line longer than the dialog's 73 characters, read from the
// model file, stays whole when OK applies another setting and leaves the
// comment as it was.
TEST_F(WorkspaceTest, ModelSettingsKeepsAnUntouchedLongCommentLine) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    const QByteArray longLine(100, 'y');
    kx_AddModelComment(doc->Model(), nullptr);
    kx_AddModelComment(doc->Model(), "short");
    kx_AddModelComment(doc->Model(), longLine.constData());
    Choose(QStringLiteral("Settings/Model"), [](QDialog *d) {
        auto *dlg = qobject_cast<CModelOptionsDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        Type(dlg->DivMult(), QStringLiteral("2"));
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 2);
    ASSERT_EQ(kx_NModelComments(doc->Model()), 2);
    EXPECT_STREQ(kx_GetModelComment(doc->Model(), 0), "short");
    EXPECT_EQ(QByteArray(kx_GetModelComment(doc->Model(), 1)), longLine);
}

TEST_F(WorkspaceTest, ModelSettingsConvertsUnitsOnYes) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    answers = {platform::IDYES, platform::IDOK};
    Choose(QStringLiteral("Settings/Model"), [](QDialog *d) {
        auto *dlg = qobject_cast<CModelOptionsDlg *>(d);
        QTest::mouseClick(dlg->Units(1), Qt::LeftButton); // ft-lb
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.startsWith(QLatin1String("Is this change of Units setting actually a Units Conversion?")));
    EXPECT_TRUE(messages[1].text.startsWith(QLatin1String("Distance values in model will be multiplied by    3.281\n")))
        << messages[1].text.toStdString();
    EXPECT_EQ(kx_GetModelUnits(doc->Model()), 1);
    double p[3] = {0, 0, 0};
    kx_EvalPoint(kx_GetObjectFromName(doc->Model(), "a"), p);
    EXPECT_NEAR(p[0], 3.2808, 1e-4);

    // No: only the code changes.
    messages.clear();
    answers = {platform::IDNO};
    Choose(QStringLiteral("Settings/Model"), [](QDialog *d) {
        auto *dlg = qobject_cast<CModelOptionsDlg *>(d);
        QTest::mouseClick(dlg->Units(2), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(kx_GetModelUnits(doc->Model()), 2);
    kx_EvalPoint(kx_GetObjectFromName(doc->Model(), "a"), p);
    EXPECT_NEAR(p[0], 3.2808, 1e-4);
}

TEST_F(WorkspaceTest, UnitsQuestionsByCodes) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    struct Case {
        int from, to;
        QStringList told; // the questions asked, in order (Yes, then OK)
    } cases[] = {
        {1, 3,
         {QStringLiteral("Is this change of Units setting actually a Units Conversion?\n\n"
                         "If you respond YES, all distances and weights in your model\n"
                         "will be scaled by the appropriate conversion factors.\n\n"
                         "If you respond NO, only the units setting will change.\n"),
          QStringLiteral("(Length unit is unchanged.)\nWeight values in model will be multiplied by   0.0005")}},
        {0, 7, {}},
        {7, 0, {}},
    };
    for (const Case &c : cases) {
        kx_SetModelUnits(doc->Model(), c.from);
        messages.clear();
        answers = {platform::IDYES, platform::IDOK};
        Choose(QStringLiteral("Settings/Model"), [&c](QDialog *d) {
            auto *dlg = qobject_cast<CModelOptionsDlg *>(d);
            QTest::mouseClick(dlg->Units(c.to), Qt::LeftButton);
            QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        EXPECT_EQ(MessageTexts(), c.told) << c.from << " to " << c.to;
        EXPECT_EQ(kx_GetModelUnits(doc->Model()), c.to);
    }
    // Cancel at the question keeps the old units but applies the rest.
    kx_SetModelUnits(doc->Model(), 2);
    answers = {platform::IDCANCEL};
    Choose(QStringLiteral("Settings/Model"), [](QDialog *d) {
        auto *dlg = qobject_cast<CModelOptionsDlg *>(d);
        QTest::mouseClick(dlg->Units(1), Qt::LeftButton);
        Type(dlg->DivMult(), QStringLiteral("2"));
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(kx_GetModelUnits(doc->Model()), 2);
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 2);
}

TEST_F(WorkspaceTest, OpenWithoutWarningsLeavesNoReport) {
    const QString report = Path(QStringLiteral("%vzfwarn.txt"));
    ASSERT_TRUE(WriteAll(report, "an old report\n"));
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(QFile::exists(report));
    QByteArray text;
    EXPECT_EQ(WriteOpenWarnings(text, doc->Model(), QStringLiteral("boat.vz2"), QStringLiteral("13-Dec-2026  09:00:00"), true),
              0);
    EXPECT_EQ(text, QByteArray("13-Dec-2026  09:00:00 Warning conditions opening model file\nboat.vz2\n\n"));
}

TEST_F(WorkspaceTest, ModelOptionsMirrorAndRotationExcludeEachOther) {
    CModelOptionsDlg dlg;
    dlg.m_options.rotation = 0;
    dlg.m_options.copies = 2;
    dlg.m_options.units = 0;
    WhenDialog([](QDialog *d) {
        auto *o = qobject_cast<CModelOptionsDlg *>(d);
        EXPECT_FALSE(o->Mirror(1)->isEnabled());
        // Choosing the Z-axis clears and disables the X=0 and Y=0 planes.
        QTest::mouseClick(o->Rotation(2), Qt::LeftButton);
        EXPECT_FALSE(o->Mirror(0)->isEnabled());
        EXPECT_FALSE(o->Mirror(1)->isEnabled());
        EXPECT_TRUE(o->Mirror(2)->isEnabled());
        QTest::mouseClick(o->Rotation(3), Qt::LeftButton);
        // Y=0 with a rotation about X: the rotation goes to None, X and Z
        // are offered no more.
        QTest::mouseClick(o->Rotation(0), Qt::LeftButton);
        o->Mirror(1)->setEnabled(true);
        QTest::mouseClick(o->Mirror(1), Qt::LeftButton);
        EXPECT_TRUE(o->Rotation(3)->isChecked());
        EXPECT_FALSE(o->Rotation(0)->isEnabled());
        EXPECT_FALSE(o->Rotation(2)->isEnabled());
        EXPECT_TRUE(o->Rotation(1)->isEnabled());
        QTest::mouseClick(o->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_options.rotation, 3);
    EXPECT_EQ(dlg.m_options.mirrorY, 1);
}

// The comment box takes Enter as a new line but lets Tab go on to OK and
// Cancel, so the keyboard can leave it.
TEST_F(WorkspaceTest, ModelOptionsCommentLetsTabMoveOn) {
    CModelOptionsDlg dlg;
    dlg.m_options.rotation = 3;
    dlg.m_options.units = 2;
    QString text, after;
    WhenDialog([&](QDialog *d) {
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        auto *comment = d->findChild<QPlainTextEdit *>(QStringLiteral("Comment"));
        ASSERT_NE(comment, nullptr);
        comment->setFocus();
        QTest::keyClicks(comment, QStringLiteral("a"));
        QTest::keyClick(comment, Qt::Key_Return);
        QTest::keyClicks(comment, QStringLiteral("b"));
        QTest::keyClick(comment, Qt::Key_Tab);
        text = comment->toPlainText();
        QWidget *f = QApplication::focusWidget();
        after = f && f != comment ? QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("comment");
        d->reject();
    });
    dlg.exec();
    EXPECT_EQ(text, QStringLiteral("a\nb"));
    EXPECT_NE(after, QStringLiteral("comment"));
}

TEST_F(WorkspaceTest, NewModelAsksForItsOptionsAndCancelMakesNone) {
    WhenDialog([](QDialog *d) {
        auto *dlg = qobject_cast<CModelOptionsDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        d->reject();
    });
    Choose(QStringLiteral("File/New"));
    EXPECT_EQ(app->GetDocumentCount(), 0);
    WhenDialog([](QDialog *d) {
        auto *dlg = qobject_cast<CModelOptionsDlg *>(d);
        QTest::mouseClick(dlg->Units(7), Qt::LeftButton);
        QTest::mouseClick(dlg->Mirror(1), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    Choose(QStringLiteral("File/New"));
    ASSERT_EQ(app->GetDocumentCount(), 1);
    kx_MODEL m = app->Documents().front()->Model();
    EXPECT_EQ(kx_GetModelUnits(m), 7);
    EXPECT_EQ(kx_GetModelSymmetry(m)[0], 1);
    EXPECT_EQ(kx_GetModelSymmetry(m)[2], 1);
}

TEST_F(WorkspaceTest, DivisionDialogsTakeWholeNumbersOfAtLeastOne) {
    struct Case {
        const char *text;
        bool accepted;
    } cases[] = {{"0", false}, {"2.5", false}, {"", false}, {"300", true}, {" 7 ", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CDivisionsDlg dlg(2);
        dlg.m_texts = {QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("2")};
        messages.clear();
        WhenDialog([&c](QDialog *d) {
            auto *e = qobject_cast<CDivisionsDlg *>(d);
            Type(e->Edit(2), QLatin1String(c.text));
            QTest::mouseClick(e->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            if (e->isVisible()) e->reject();
        });
        EXPECT_EQ(dlg.exec() == QDialog::Accepted, c.accepted);
        if (!c.accepted) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, QStringLiteral("Please enter an integer greater than or equal to 1."));
        } else {
            EXPECT_EQ(dlg.m_texts[2], QString::fromLatin1(c.text).trimmed());
        }
    }
}

// ---------------------------------------------------------------- Settings/Layers

TEST_F(WorkspaceTest, LayerSettingsRefusalsAndOk) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    kx_SetObjectLayer(kx_GetObjectFromName(doc->Model(), "c"), 3);
    kx_SetLayerName(doc->Model(), 2, "deck");
    const QByteArray before = SavedText(doc);
    struct Case {
        int layer;
        QString name;
        const char *message;
    } cases[] = {
        {5, QStringLiteral("deck"), "The layer name is already in use."},
        {5, QString(32, QLatin1Char('n')), "Layer name length exceeds limit (31)."},
    };
    for (const Case &c : cases) {
        messages.clear();
        Choose(QStringLiteral("Settings/Layers"), [&c](QDialog *d) {
            auto *dlg = qobject_cast<CLayerFiltersDlg *>(d);
            ASSERT_NE(dlg, nullptr);
            // Populated layers carry " *"; empty unnamed layers two blanks.
            EXPECT_EQ(dlg->List()->item(0)->text(), QStringLiteral(" * 0   "));
            EXPECT_EQ(dlg->List()->item(3)->text(), QStringLiteral(" * 3   "));
            EXPECT_EQ(dlg->List()->item(2)->text(), QStringLiteral("   2   deck"));
            dlg->SelectLayer(c.layer);
            Type(dlg->NameBox(), c.name);
            Click(dlg, QStringLiteral("Rename"));
            dlg->reject();
        });
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QLatin1String(c.message));
        EXPECT_EQ(SavedText(doc), before);
    }
    // The current layer turned off: OK keeps the dialog open.
    messages.clear();
    Choose(QStringLiteral("Settings/Layers"), [](QDialog *d) {
        auto *dlg = qobject_cast<CLayerFiltersDlg *>(d);
        dlg->List()->item(0)->setCheckState(Qt::Unchecked);
        Click(dlg, QStringLiteral("OK"));
        EXPECT_TRUE(dlg->isVisible());
        dlg->reject();
    });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Layer 0 cannot be turned off because it is the current layer."));
    EXPECT_EQ(SavedText(doc), before);

    // OK: a name differing only in case is taken, states and the current
    // layer are applied, one history line and one undo step.
    Choose(QStringLiteral("Settings/Layers"), [](QDialog *d) {
        auto *dlg = qobject_cast<CLayerFiltersDlg *>(d);
        dlg->SelectLayer(5);
        // Blanks around the name are cut before its length is judged: 32
        // characters as typed, 4 kept.
        Type(dlg->NameBox(), QString(14, QLatin1Char(' ')) + QStringLiteral("Deck") + QString(14, QLatin1Char(' ')));
        // Enter in the name box goes to Rename, and does not close.
        dlg->NameBox()->setFocus();
        QTest::keyClick(dlg->NameBox(), Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->focusWidget(), dlg->RenameButton());
        Click(dlg, QStringLiteral("Rename"));
        dlg->List()->item(9)->setCheckState(Qt::Unchecked);
        Type(dlg->CurrentEdit(), QStringLiteral("3"));
        EXPECT_EQ(dlg->CurrentEdit()->text(), QStringLiteral("3"));
        Shoot(dlg, "layer_settings.png");
        QTest::keyClick(dlg->CurrentEdit(), Qt::Key_9); // 39: fine
        QTest::keyClick(dlg->CurrentEdit(), Qt::Key_9); // 399: taken back
        EXPECT_EQ(dlg->CurrentEdit()->text(), QStringLiteral("39"));
        QTest::keyClick(dlg->CurrentEdit(), Qt::Key_Backspace);
        Click(dlg, QStringLiteral("OK"));
    });
    char name[32] = {0};
    kx_GetLayerName(doc->Model(), 5, name);
    EXPECT_STREQ(name, "Deck");
    EXPECT_EQ(kx_GetLayerState(doc->Model(), 9), 0);
    EXPECT_EQ(doc->CurrentLayer(), 3);
    EXPECT_TRUE(HistoryHas(doc, QStringLiteral("Layer 5 was renamed Deck")));
    EXPECT_TRUE(HistoryHas(doc, QStringLiteral("Settings/Layers")));
}

TEST_F(WorkspaceTest, LayerMovesAndInsertsAreStagedUntilOk) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    kx_SetObjectLayer(kx_GetObjectFromName(doc->Model(), "c"), 3);
    kx_SetObjectLayer(kx_GetObjectFromName(doc->Model(), "d"), 5);
    for (int l : {6, 7, 8, 9})
        kx_SetLayerName(doc->Model(), l, QStringLiteral("n%1").arg(l).toLatin1().constData());
    // The current layer is among those the insert moves up: it moves too.
    doc->SetCurrentLayer(7);
    const QByteArray before = SavedText(doc);
    const bool undoBefore = doc->CanUndo();

    // Move Layer 3 -> 7 and Insert Layer at 5, then Cancel: the model is
    // untouched and no undo step is left behind.
    auto stage = [](QDialog *d) {
        auto *dlg = qobject_cast<CLayerFiltersDlg *>(d);
        dlg->SelectLayer(3);
        WhenDialog(
            [](QDialog *m) {
                auto *move = qobject_cast<CMoveLayerDlg *>(m);
                ASSERT_NE(move, nullptr);
                QTest::keyClicks(move->DestinationEdit(), QStringLiteral("7"));
                Click(move, QStringLiteral("OK"));
            },
            dlg);
        Click(dlg, QStringLiteral("Move Layer"));
        EXPECT_EQ(dlg->List()->item(3)->text(), QStringLiteral("   3   "));
        EXPECT_TRUE(dlg->List()->item(7)->text().startsWith(QLatin1String(" * 7")));
        dlg->SelectLayer(5);
        Click(dlg, QStringLiteral("Insert Layer"));
        // 5 ... 9 moved up by one; 10 was the first free layer.
        EXPECT_EQ(dlg->List()->item(5)->text(), QStringLiteral("   5   "));
        EXPECT_EQ(dlg->List()->item(6)->text(), QStringLiteral(" * 6   "));
        EXPECT_EQ(dlg->List()->item(10)->text(), QStringLiteral("   10  n9"));
        // Layer 7 took the (empty) name of layer 3 and then moved up to 8.
        EXPECT_EQ(dlg->List()->item(8)->text(), QStringLiteral(" * 8   "));
        EXPECT_EQ(dlg->CurrentEdit()->text(), QStringLiteral("8"));
    };
    Choose(QStringLiteral("Settings/Layers"), [&](QDialog *d) {
        stage(d);
        d->reject();
    });
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("1 object was moved\n from layer 3 to layer 7"));
    EXPECT_EQ(SavedText(doc), before);
    EXPECT_EQ(doc->CanUndo(), undoBefore);

    // The same with OK: the objects move in the model.
    Choose(QStringLiteral("Settings/Layers"), [&](QDialog *d) {
        stage(d);
        Click(d, QStringLiteral("OK"));
    });
    EXPECT_EQ(kx_GetObjectLayer(kx_GetObjectFromName(doc->Model(), "c")), 8);
    EXPECT_EQ(kx_GetObjectLayer(kx_GetObjectFromName(doc->Model(), "d")), 6);
    EXPECT_EQ(doc->CurrentLayer(), 8);
    char name[32] = {0};
    kx_GetLayerName(doc->Model(), 10, name);
    EXPECT_STREQ(name, "n9");
    EXPECT_TRUE(HistoryHas(doc, QStringLiteral("1 object was moved from layer 3 to layer 7")));
    EXPECT_TRUE(HistoryHas(doc, QStringLiteral("A layer was inserted at layer 5")));
    EXPECT_TRUE(HistoryHas(doc, QStringLiteral("Settings/Layers")));
}

// A layer moved onto itself moves nothing: its name, its objects and its
// mark in the list stay, and no move is reported.
TEST_F(WorkspaceTest, MoveLayerOntoItselfKeepsTheLayer) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    kx_SetObjectLayer(kx_GetObjectFromName(doc->Model(), "c"), 3);
    kx_SetLayerName(doc->Model(), 3, "deck");
    Choose(QStringLiteral("Settings/Layers"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CLayerFiltersDlg *>(d);
        dlg->SelectLayer(3);
        WhenDialog(
            [](QDialog *m) {
                auto *move = qobject_cast<CMoveLayerDlg *>(m);
                ASSERT_NE(move, nullptr);
                QTest::keyClicks(move->DestinationEdit(), QStringLiteral("3"));
                Click(move, QStringLiteral("OK"));
                EXPECT_TRUE(move->isVisible());
                move->reject();
            },
            dlg);
        Click(dlg, QStringLiteral("Move Layer"));
        EXPECT_EQ(dlg->List()->item(3)->text(), QStringLiteral(" * 3   deck"));
        Click(d, QStringLiteral("OK"));
    });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("The destination layer is the source layer; nothing would move."));
    char name[32] = {0};
    kx_GetLayerName(doc->Model(), 3, name);
    EXPECT_STREQ(name, "deck");
    EXPECT_EQ(kx_GetObjectLayer(kx_GetObjectFromName(doc->Model(), "c")), 3);
}

TEST_F(WorkspaceTest, MoveLayerGuardsTheCurrentLayersState) {
    std::array<QString, 256> names;
    CMoveLayerDlg dlg(names, 4, false, QStringLiteral("0"));
    WhenDialog([](QDialog *d) {
        auto *m = qobject_cast<CMoveLayerDlg *>(d);
        Click(m, QStringLiteral("OK"));
        EXPECT_TRUE(m->isVisible());
        QTest::keyClicks(m->DestinationEdit(), QStringLiteral("0"));
        EXPECT_FALSE(m->MoveStateBox()->isChecked());
        EXPECT_FALSE(m->MoveStateBox()->isEnabled());
        Click(m, QStringLiteral("OK"));
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(messages.front().text, QStringLiteral("Please enter the destination layer."));
    EXPECT_EQ(dlg.m_destination, 0);
    EXPECT_FALSE(dlg.m_moveState);
}

// ---------------------------------------------------------------- Errors view

TEST_F(WorkspaceTest, ErrorsViewListsSelectsAndSavesTheObjectsInError) {
    const QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                            "RelPoint a 1 1 / b 1 0 0 ;\nRelPoint b 1 1 / a 1 0 0 ;\nAbsPoint c 1 1 / 0 0 0 ;\n"
                            "Frobnicate zz 1 1 / c ;\nEndModel;\n";
    CVzfDoc *doc = OpenModel(text, QStringLiteral("errs.vz2"));
    ASSERT_NE(doc, nullptr);
    // The load reported errors: the Errors view is up with the model.
    auto *view = ViewOf<CErrorView>(doc);
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    const auto expected = CollectErrorLines(doc->Model(), false);
    ASSERT_EQ(view->List()->count(), 3);
    ASSERT_EQ(expected.size(), 3u);
    kx_OBJ a = kx_GetObjectFromName(doc->Model(), "a");
    EXPECT_EQ(view->List()->item(0)->text(),
              QString::asprintf("%-11s %-16s %3i", "RelPoint", "a", kx_GetErrorNumber(kx_GetObjectError(a))));
    EXPECT_TRUE(view->List()->item(2)->text().startsWith(QLatin1String("Frobnicate  zz ")))
        << view->List()->item(2)->text().toStdString();
    // The kernel's text in words for the chosen line.
    view->List()->setCurrentRow(2);
    kx_OBJ bad = expected[2].object;
    EXPECT_EQ(view->MessageText()->text(), GetKernelErrorText(kx_GetObjectError(bad)));
    EXPECT_FALSE(view->MessageText()->text().isEmpty());
    Shoot(frame, "errors_view.png");

    // An object in error through its support is listed only with "Show 284's".
    kx_SetObjectError(kx_GetObjectFromName(doc->Model(), "c"), KX_ERR_SUPPORT_IN_ERROR);
    QTest::mouseClick(view->ShowAllBox(), Qt::LeftButton, {}, QPoint(6, view->ShowAllBox()->height() / 2));
    EXPECT_EQ(view->List()->count(), 4);
    QTest::mouseClick(view->ShowAllBox(), Qt::LeftButton, {}, QPoint(6, view->ShowAllBox()->height() / 2));
    EXPECT_EQ(view->List()->count(), 3);

    // Select Object makes the line's object the selection.
    view->List()->setCurrentRow(1);
    QTest::mouseClick(view->SelectButton(), Qt::LeftButton);
    ASSERT_EQ(doc->Selection().size(), 1u);
    EXPECT_EQ(doc->Selection()[0], kx_GetObjectFromName(doc->Model(), "b"));

    // The saved report in its format.
    kx_SetDateTimeStamp("13-Dec-2026  09:30:00");
    const QString saved = Path(QStringLiteral("errors.txt"));
    auto *host = dynamic_cast<DocHost *>(&doc->Host());
    ASSERT_NE(host, nullptr);
    platform::SetFileDialogHook([saved](const QString &, const QString &suggested) {
        EXPECT_TRUE(suggested.endsWith(QLatin1String("%errors.txt")));
        return saved;
    });
    EXPECT_TRUE(view->OnSaveTextFile());
    platform::SetFileDialogHook({});
    kx_SetDateTimeStamp(nullptr);
    const QStringList lines = QString::fromLatin1(ReadAll(saved)).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("List of objects in error (excluding 284's)"));
    EXPECT_EQ(lines[1], QStringLiteral("Model: ERRS     13-Dec-2026  09:30:00"));
    EXPECT_EQ(lines[2], QString(72, QLatin1Char('=')));
    EXPECT_EQ(lines[3], QStringLiteral(" Object                    Error   Error details"));
    EXPECT_EQ(lines[4], QString(72, QLatin1Char('-')));
    EXPECT_TRUE(lines[5].startsWith(QString::asprintf("%-11s %-16s %3d ", "RelPoint", "a",
                                                      kx_GetErrorNumber(kx_GetObjectError(a)))));
    EXPECT_EQ(lines[8], QString(72, QLatin1Char('-')));
    EXPECT_EQ(lines[9], QStringLiteral("3 errors"));
    EXPECT_EQ(messages.back().text, QStringLiteral("File saved: ") + saved);

    // A save that cannot be written says so.
    platform::SetFileDialogHook([this](const QString &, const QString &) {
        return Path(QStringLiteral("no such folder/errors.txt"));
    });
    messages.clear();
    EXPECT_FALSE(view->OnSaveTextFile());
    platform::SetFileDialogHook({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QLatin1String("Couldn't save the error list to the file:")));
}

// Objects in error deleted while the view lists them: each line goes with
// its object (no line keeps the handle of a freed object for Select
// Object), and the view closes once the last one is gone.
TEST_F(WorkspaceTest, ErrorsViewLetsGoOfDeletedObjects) {
    const QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint c 1 1 / 0 0 0 ;\n"
                            "RelPoint p 1 1 / c 1 0 0 ;\nFrobnicate zz 1 1 / c ;\nFrobnicate yy 1 1 / c ;\n"
                            "EndModel;\n";
    CVzfDoc *doc = OpenModel(text, QStringLiteral("gone.vz2"));
    ASSERT_NE(doc, nullptr);
    QPointer<CErrorView> view = ViewOf<CErrorView>(doc);
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    const auto listed = CollectErrorLines(doc->Model(), false);
    ASSERT_EQ(listed.size(), 2u);
    ASSERT_EQ(view->List()->count(), 2);
    auto remove = [&](kx_OBJ object) {
        CommandCall call;
        call.doc = doc;
        call.words = {QVariant::fromValue<void *>(object)};
        call.quiet = true;
        ASSERT_TRUE(CommandTable::Program().Run(QStringLiteral("KXObjects.Remove"), call))
            << call.errorText.toStdString();
    };
    remove(listed[0].object);
    ASSERT_FALSE(view.isNull());
    ASSERT_EQ(view->List()->count(), 1);
    EXPECT_EQ(view->List()->item(0)->text(), listed[1].text);
    // Select Object on the line left selects its object.
    view->List()->setCurrentRow(0);
    QTest::mouseClick(view->SelectButton(), Qt::LeftButton);
    ASSERT_EQ(doc->Selection().size(), 1u);
    EXPECT_EQ(doc->Selection()[0], listed[1].object);
    remove(listed[1].object);
    // No error left: the view closes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isNull() || !view->isVisible(); }, 60000));
    // Nothing else of the model went with them.
    EXPECT_NE(kx_GetObjectFromName(doc->Model(), "p"), nullptr);
}

// A record the reader refused because its name was taken is listed by the
// leading words of the record, not by its stand-in.
TEST_F(WorkspaceTest, ErrorLinesOfRefusedRecordsTakeTheRecordsWords) {
    const QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint c 1 1 / 0 0 0 ;\n"
                            "AbsPoint c 1 1 / 1 0 0 ;\nEndModel;\n";
    CVzfDoc *doc = OpenModel(text, QStringLiteral("refused.vz2"));
    ASSERT_NE(doc, nullptr);
    QStringList lines;
    for (const ErrorListLine &line : CollectErrorLines(doc->Model(), false)) lines << line.text;
    EXPECT_EQ(lines, QStringList{QString::asprintf("%-11s %-16s %3i", "AbsPoint", "c",
                                                   kx_GetErrorNumber(KX_ERR_NAME_IN_USE))});
}

TEST_F(WorkspaceTest, ErrorDetailsTemplatesInWords) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    kx_OBJ o = kx_GetObjectFromName(doc->Model(), "a");
    ASSERT_NE(o, nullptr);
    struct Case {
        const char *details, *text;
    } cases[] = {
        {"1 0.5", "Projection failed at t = 0.5"},
        {"0 0.5", "0 0.5"},
        {"9 0", " The outer trim loop intersects itself."},
        {"9 2", "The 2nd inner trim loop intersects itself."},
        {"10 0 2", "The 2nd inner loop intersects the outer loop."},
        {"10 1 3", "The 1st and 3rd inner loops intersect."},
        {"13 BCurve k 7", "BCurve k has error 7."},
        {"7 3 0.5 0.01", "Discontinuity (0.5) between components 3 and 4, vs. tolerance of 0.01"},
        {"15 0.25", "15 0.25"},
        {"21 x", "21 x"},
        {"plain words", "plain words"},
    };
    for (const Case &c : cases) {
        kx_SetObjectErrorDetails(o, c.details);
        EXPECT_EQ(GetErrorDetailsText(o), QLatin1String(c.text)) << c.details;
    }
}

// ---------------------------------------------------------------- text views

TEST_F(WorkspaceTest, ReportViewShowsSavesAndClosesWhenStale) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    CFixedEditView *view = OpenReportView(doc, QStringLiteral("Check"), QByteArray("line one\nline two\n"));
    ASSERT_NE(view, nullptr);
    const QString file = view->FileName();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(PrivateTempFolder()).absoluteFilePath());
    EXPECT_EQ(view->toPlainText(), QStringLiteral("line one\nline two\n"));
    EXPECT_TRUE(view->isReadOnly());
    // The model's second window: numbered with the first.
    EXPECT_EQ(frame->MdiArea()->currentSubWindow()->windowTitle(), QStringLiteral("Check: boat.vz2:2"));
    // The same file again brings the same view.
    EXPECT_EQ(OpenReportView(doc, QStringLiteral("Check"), file), view);
    // Select/All with the text view in front selects nothing, from the menu
    // or with Ctrl+A: the view only beeps.
    doc->ClearSelection();
    Choose(QStringLiteral("Select/All"));
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 0);
    doc->ClearSelection();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 0);

    // Save As Text: a copy, then a copy that cannot be made says so.
    const QString copy = Path(QStringLiteral("copy.txt"));
    platform::SetFileDialogHook([copy](const QString &, const QString &) { return copy; });
    messages.clear();
    Choose(QStringLiteral("File/Save As Text"));
    EXPECT_EQ(ReadAll(copy), QByteArray("line one\nline two\n"));
    // The copy is told with SaveDialogs on (the default) and made silently
    // with it off.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("File saved: ") + copy);
    const QString quiet = Path(QStringLiteral("quiet.txt"));
    platform::SetFileDialogHook([quiet](const QString &, const QString &) { return quiet; });
    doc->Env().settings.saveDialogs = false;
    messages.clear();
    Choose(QStringLiteral("File/Save As Text"));
    doc->Env().settings.saveDialogs = true;
    EXPECT_EQ(ReadAll(quiet), QByteArray("line one\nline two\n"));
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    platform::SetFileDialogHook([this](const QString &, const QString &) { return Path(QStringLiteral("nowhere/x.txt")); });
    messages.clear();
    EXPECT_FALSE(view->OnSaveAsText());
    platform::SetFileDialogHook({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QLatin1String("Couldn't save the text to the file:")));

    // A selection change leaves it; a change of the model closes it and
    // its file goes.
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    EXPECT_FALSE(view->Stale());
    QPointer<CFixedEditView> guard(view);
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 120000));
    EXPECT_FALSE(QFile::exists(file));

    // A report with a writer follows the model instead.
    int writes = 0;
    const QString report = Path(QStringLiteral("report.txt"));
    CFixedEditView *live = OpenReportView(doc, QStringLiteral("Live"), report, [&writes](CVzfDoc *, const QString &f) {
        QFile out(f);
        ++writes;
        return out.open(QIODevice::WriteOnly) && out.write(QByteArray::number(writes)) > 0;
    });
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->toPlainText(), QStringLiteral("1"));
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    EXPECT_EQ(live->toPlainText(), QStringLiteral("2"));
    doc->RefreshAllViews(nullptr, HINT_ABOUT_TO_RELOAD, nullptr);
    EXPECT_EQ(writes, 2);

    // View/History shows the history file and never deletes it.
    Choose(QStringLiteral("View/History"));
    auto *history = qobject_cast<CFixedEditView *>(frame->MdiArea()->currentSubWindow()->widget());
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->toPlainText().contains(QLatin1String("File/Open")));
    frame->MdiArea()->currentSubWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(doc->GetHistoryFileName()));
}

// ---------------------------------------------------------------- selection set

TEST_F(WorkspaceTest, SelectionSetViewEditsTheOrderOfTheSet) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    Choose(QStringLiteral("View/Selection Set"));
    auto *view = ViewOf<CSelectionSetView>(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->SelectedCaption()->text(), QStringLiteral("Selected objects (0)"));
    EXPECT_EQ(view->AvailableCaption()->text(), QStringLiteral("Available objects (5)"));
    EXPECT_FALSE(view->Button("MoveUp")->isEnabled());
    EXPECT_FALSE(view->Button("ReverseSet")->isEnabled());
    EXPECT_FALSE(view->Button("EditCurrent")->isEnabled());

    // Add a, b, c, d in that order through the available list.
    for (const char *name : {"AbsPoint a", "AbsPoint b", "AbsPoint c", "AbsPoint d"}) {
        view->AvailableList()->clearSelection();
        const auto found = view->AvailableList()->findItems(QLatin1String(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        found.front()->setSelected(true);
        QTest::mouseClick(view->Button("AddToSet"), Qt::LeftButton);
    }
    auto names = [doc] {
        QString s;
        for (kx_OBJ o : doc->Selection())
            s += QLatin1String(kx_GetObjectName(o));
        return s;
    };
    EXPECT_EQ(names(), QStringLiteral("abcd"));
    EXPECT_EQ(view->SelectedCaption()->text(), QStringLiteral("Selected objects (4)"));
    // Move Up on the third row swaps the second and third and keeps it chosen.
    view->SelectedList()->setCurrentRow(2);
    QTest::mouseClick(view->Button("MoveUp"), Qt::LeftButton);
    EXPECT_EQ(names(), QStringLiteral("acbd"));
    EXPECT_EQ(view->SelectedRow(), 1);
    QTest::mouseClick(view->Button("ReverseSet"), Qt::LeftButton);
    EXPECT_EQ(names(), QStringLiteral("dbca"));
    // Removing the last row chooses the new last row.
    view->SelectedList()->setCurrentRow(3);
    QTest::mouseClick(view->Button("RemoveFromSet"), Qt::LeftButton);
    EXPECT_EQ(names(), QStringLiteral("dbc"));
    EXPECT_EQ(view->SelectedRow(), 2);
    Shoot(frame, "selection_set_view.png");
}

// An object being destroyed takes only its own lines with it: the view does
// not read the set again, which still holds the object at that moment.
TEST_F(WorkspaceTest, SelectionSetViewDropsTheLinesOfAnObjectBeingDestroyed) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    Choose(QStringLiteral("View/Selection Set"));
    auto *view = ViewOf<CSelectionSetView>(doc);
    ASSERT_NE(view, nullptr);
    kx_OBJ b = kx_GetObjectFromName(doc->Model(), "b");
    ASSERT_NE(b, nullptr);
    doc->Selection() = HandleList{kx_GetObjectFromName(doc->Model(), "a"), b};
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    ASSERT_EQ(view->SelectedList()->count(), 2);
    const int available = view->AvailableList()->count();
    view->OnUpdate(nullptr, HINT_OBJECT_DESTROYED, b);
    ASSERT_EQ(view->SelectedList()->count(), 1);
    EXPECT_EQ(view->SelectedList()->item(0)->text(), QStringLiteral("AbsPoint a"));
    EXPECT_EQ(view->AvailableList()->count(), available - 1);
    EXPECT_TRUE(view->AvailableList()->findItems(QStringLiteral("AbsPoint b"), Qt::MatchExactly).isEmpty());
    // The captions wait for the next refill.
    EXPECT_EQ(view->SelectedCaption()->text(), QStringLiteral("Selected objects (2)"));
}

// The available list stays sorted through creations, a rename and undo
// (the rows chosen stay chosen), and a line that shows a nickname takes
// its place by the nickname and adds its object.
TEST_F(WorkspaceTest, SelectionSetViewKeepsItsListSortedAndAddsByNickname) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    Choose(QStringLiteral("View/Selection Set"));
    auto *view = ViewOf<CSelectionSetView>(doc);
    ASSERT_NE(view, nullptr);
    auto rows = [view] {
        QStringList r;
        for (int i = 0; i < view->AvailableList()->count(); ++i)
            r << view->AvailableList()->item(i)->text();
        return r;
    };
    const QStringList first = {QStringLiteral("AbsPoint a"), QStringLiteral("AbsPoint b"), QStringLiteral("AbsPoint c"),
                               QStringLiteral("AbsPoint d"), QStringLiteral("BCurve k")};
    EXPECT_EQ(rows(), first);
    view->AvailableList()->findItems(QStringLiteral("AbsPoint c"), Qt::MatchExactly).front()->setSelected(true);
    for (const char *syntax : {"AbsPoint aa 12 1 / 2 0 0 ;", "AbsPoint bb 12 1 / 3 0 0 ;"}) {
        ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), syntax, nullptr), nullptr) << syntax;
        doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    }
    doc->SaveUndoImage();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("AbsPoint a"), QStringLiteral("AbsPoint aa"),
                                   QStringLiteral("AbsPoint b"), QStringLiteral("AbsPoint bb"),
                                   QStringLiteral("AbsPoint c"), QStringLiteral("AbsPoint d"),
                                   QStringLiteral("BCurve k")}));
    const auto chosen = view->AvailableList()->selectedItems();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.front()->text(), QStringLiteral("AbsPoint c"));
    ASSERT_EQ(kx_SetObjectName(kx_GetObjectFromName(doc->Model(), "d"), "ab"), 0);
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("AbsPoint a"), QStringLiteral("AbsPoint aa"),
                                   QStringLiteral("AbsPoint ab"), QStringLiteral("AbsPoint b"),
                                   QStringLiteral("AbsPoint bb"), QStringLiteral("AbsPoint c"),
                                   QStringLiteral("BCurve k")}));
    doc->SaveUndoImage();
    // Undo twice: back to the model before the creations.
    ASSERT_TRUE(doc->CanUndo());
    doc->OnEditUndo();
    doc->OnEditUndo();
    EXPECT_EQ(rows(), first);

    // A nickname: b's line shows it, in its sorted place, and adds b, by
    // the button and by a double click.
    ASSERT_EQ(ObjectEditor::SetObjectNick(kx_GetObjectFromName(doc->Model(), "b"), QStringLiteral("zbow")), 0);
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("AbsPoint a"), QStringLiteral("AbsPoint c"),
                                   QStringLiteral("AbsPoint d"), QStringLiteral("AbsPoint zbow"),
                                   QStringLiteral("BCurve k")}));
    auto addBowtip = [&](bool doubleClick) {
        doc->ClearSelection();
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
        view->AvailableList()->clearSelection();
        const auto found = view->AvailableList()->findItems(QStringLiteral("AbsPoint zbow"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found.front()->setSelected(true);
        if (doubleClick) {
            const QRect r = view->AvailableList()->visualItemRect(found.front());
            // A click on the line, then the double click on it.
            QTest::mouseClick(view->AvailableList()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(view->AvailableList()->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            QTest::mouseClick(view->Button("AddToSet"), Qt::LeftButton);
        }
        ASSERT_EQ(doc->Selection().size(), 1u) << doubleClick;
        EXPECT_EQ(doc->Selection().front(), kx_GetObjectFromName(doc->Model(), "b"));
        EXPECT_EQ(view->SelectedCaption()->text(), QStringLiteral("Selected objects (1)"));
        EXPECT_EQ(view->SelectedList()->item(0)->text(), QStringLiteral("AbsPoint zbow"));
    };
    addBowtip(false);
    addBowtip(true);
}

// ---------------------------------------------------------------- small dialogs

TEST_F(WorkspaceTest, ColourPickerChoosesBySwatchAndByCode) {
    {
        CColorPickDlg dlg;
        dlg.m_color = 3;
        WhenDialog([](QDialog *d) {
            auto *c = qobject_cast<CColorPickDlg *>(d);
            // Press on 5, move off, release elsewhere: nothing changes.
            const QPoint five = CColorPickDlg::SwatchRect(5).center();
            QTest::mousePress(c, Qt::LeftButton, {}, five);
            QTest::mouseMove(c, QPoint(2, 2));
            QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(2, 2));
            EXPECT_EQ(c->m_color, 3);
            EXPECT_EQ(c->PressedSwatch(), -1);
            Shoot(c, "colour_picker.png");
            // A double click chooses and accepts.
            const QPoint nine = CColorPickDlg::SwatchRect(9).center();
            QTest::mouseClick(c, Qt::LeftButton, {}, nine);
            QTest::mouseDClick(c, Qt::LeftButton, {}, nine);
        });
        ASSERT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_EQ(dlg.m_color, 9);
    }
    struct Case {
        const char *code;
        bool accepted;
    } cases[] = {{"200", true}, {"256", false}, {"-1", false}, {"x", false}};
    for (const Case &c : cases) {
        CColorPickDlg dlg;
        dlg.m_color = 1;
        messages.clear();
        WhenDialog([&c](QDialog *d) {
            auto *p = qobject_cast<CColorPickDlg *>(d);
            Type(p->CodeEdit(), QLatin1String(c.code));
            QTest::mouseClick(p->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            if (p->isVisible()) p->reject();
        });
        EXPECT_EQ(dlg.exec() == QDialog::Accepted, c.accepted) << c.code;
        EXPECT_EQ(messages.empty(), c.accepted) << c.code;
    }
}

TEST_F(WorkspaceTest, TypeAndVisibilityDialogs) {
    EXPECT_EQ(EdgeTangencyText(5), QStringLiteral("1, 3"));
    EXPECT_EQ(EdgeTangencyText(15), QStringLiteral("1, 2, 3, 4"));
    EXPECT_EQ(EdgeTangencyText(0), QStringLiteral("NONE"));
    CBlendSurfTypeDlg edges(5);
    WhenDialog([](QDialog *d) {
        auto *e = qobject_cast<CBlendSurfTypeDlg *>(d);
        EXPECT_TRUE(e->EdgeBox(1)->isChecked());
        EXPECT_FALSE(e->EdgeBox(2)->isChecked());
        EXPECT_TRUE(e->EdgeBox(3)->isChecked());
        QTest::mouseClick(e->EdgeBox(4), Qt::LeftButton);
        QTest::mouseClick(e->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_EQ(edges.exec(), QDialog::Accepted);
    EXPECT_EQ(edges.GetFlags(), 13);

    CGenericTypeDlg type;
    type.m_typeName = QStringLiteral("BCurve");
    type.m_choices = QStringLiteral("1. first\n2. second\n12. third\n");
    type.m_value = 12;
    WhenDialog([](QDialog *d) {
        auto *t = qobject_cast<CGenericTypeDlg *>(d);
        EXPECT_EQ(t->windowTitle(), QStringLiteral("Select Type attribute for BCurve"));
        EXPECT_EQ(t->List()->count(), 3);
        EXPECT_EQ(t->List()->currentIndex(), 2);
        t->List()->setCurrentIndex(1);
        QTest::mouseClick(t->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_EQ(type.exec(), QDialog::Accepted);
    EXPECT_EQ(type.m_chosen, QStringLiteral("2. second"));

    // The trimmed surface's net is its triangles.
    CVisibilityDlg vis(VisKind::Surface, KX_TYPE_TRIMSURF);
    vis.SetBits(8 | 1, 0);
    WhenDialog([](QDialog *d) {
        auto *v = qobject_cast<CVisibilityDlg *>(d);
        EXPECT_EQ(v->windowTitle(), QStringLiteral("Surface Visibility"));
        EXPECT_EQ(v->BoxOfBit(16)->text(), QStringLiteral("triangles(16)"));
        EXPECT_TRUE(v->BoxOfBit(8)->isChecked());
        EXPECT_FALSE(v->BoxOfBit(2)->isChecked());
        // Clicked on their boxes (a short label leaves the middle of the
        // widget outside the click area).
        for (int bit : {2, 0}) {
            QCheckBox *box = v->BoxOfBit(bit);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        }
        QTest::mouseClick(v->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_EQ(vis.exec(), QDialog::Accepted);
    EXPECT_EQ(vis.Bits(), 8 | 2 | 1);
    EXPECT_EQ(vis.Hidden(), 1);
}

// ---------------------------------------------------------------- bars

TEST_F(WorkspaceTest, ButtonListsFromTheProfile) {
    struct Case {
        const char *entry;
        std::vector<int> list;
        QStringList messages;
    } cases[] = {
        {"1,2,,3", {1, 2, 3}, {}},
        {"1,x,2", {1, 0, 2}, {}},
        // A piece counts by its leading number.
        {"7abc,22 -1", {7, 22}, {QStringLiteral("Index out of range in Application Settings (.INI) File\nIgnoring entry.")}},
        {"1 67 2", {1, 67, 2}, {}},
        // 257 characters: cut to 255 ("1," 127 times and "1"), and told.
        {"1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,"
         "1,1,1,"
         "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,"
         "1,1,1,"
         "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,12,",
         std::vector<int>(128, 1),
         {QStringLiteral("Error parsing Toolbar: Line too long. Truncating entry.")}},
        {"70",
         {},
         {QStringLiteral("Index out of range in Application Settings (.INI) File\nIgnoring entry."),
          QStringLiteral("Couldn't load Toolbar-- Application Settings (.INI) File is corrupt.")}},
    };
    for (const Case &c : cases) {
        const QString ini = Path(QStringLiteral("lists.ini"));
        WriteAll(ini, QByteArray("[Standard_Toolbar_DefaultButtons]\nEntries=") + c.entry + "\n");
        platform::Profile profile(QStringLiteral("x"), QStringLiteral("y"), ini);
        messages.clear();
        std::vector<int> list;
        EXPECT_EQ(ReadButtonList(profile, QStringLiteral("Standard_Toolbar_DefaultButtons"), QStringLiteral("1"),
                                 QStringLiteral("Toolbar"), list),
                  !c.list.empty())
            << c.entry;
        EXPECT_EQ(list, c.list) << c.entry;
        EXPECT_EQ(MessageTexts(), c.messages) << c.entry;
    }
    EXPECT_EQ(ToolbarTable().size(), 68u);
    EXPECT_EQ(MainToolbarCommands().size(), 72u);
}

TEST_F(WorkspaceTest, ToolbarsAndPalettesCarryTheirButtons) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    CVZFToolBar *main = frame->MainToolBar();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    // The default list: 41 entries, 10 of them separators.
    EXPECT_EQ(main->actions().size(), 41);
    int separators = 0;
    for (QAction *a : main->actions())
        separators += a->isSeparator();
    EXPECT_EQ(separators, 10);
    EXPECT_EQ(main->Layout().front(), 57600);
    ASSERT_NE(main->ActionOf(57601), nullptr);
    EXPECT_EQ(main->ActionOf(57601)->toolTip(), QStringLiteral("File/Open"));
    EXPECT_FALSE(main->ActionOf(57603)->isEnabled()); // nothing to save yet
    EXPECT_FALSE(main->ActionOf(57643)->isEnabled()); // nothing to undo yet
    // The projection buttons follow the menu's radio items.
    EXPECT_TRUE(main->ActionOf(32916)->isEnabled());

    CVZFToolBar *create = frame->CreatePalette();
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->actions().size(), 11);
    EXPECT_TRUE(create->ActionOf(33098)->isEnabled());
    // The curve button pops up the Create/Curve submenu; the surface button
    // leaves the Lofted Surface submenu out.
    QMenu *curves = frame->CreatePalettePopup(33098);
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->actions().size(), frame->FindMenu(QStringLiteral("&Create/Curve"))->actions().size());
    QMenu *surfaces = frame->CreatePalettePopup(33101);
    ASSERT_NE(surfaces, nullptr);
    for (QAction *a : surfaces->actions())
        EXPECT_EQ(a->menu(), nullptr);
    EXPECT_EQ(surfaces->actions().size() + 1,
              frame->FindMenu(QStringLiteral("&Create/Surface"))->actions().size());
    delete curves;
    delete surfaces;

    CPaletteBar *palette = frame->CameraPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());
    ASSERT_EQ(palette->Actions().size(), 9u);
    EXPECT_EQ(palette->Actions()[0]->text(), QStringLiteral("Zoom to selection"));
    EXPECT_EQ(palette->Actions()[6]->data().toInt(), 32940);

    // View/Toolbar hides and shows the bar and keeps the choice.
    Choose(QStringLiteral("View/Toolbar"));
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(app->Profile().getYes(QStringLiteral("Toolbar"), QStringLiteral("Visible"), QStringLiteral("yes")));
    Choose(QStringLiteral("View/Toolbar"));
    EXPECT_TRUE(main->isVisible());

    QTest::qWait(50);
    Shoot(main, "main_toolbar.png");
    Shoot(create, "create_palette.png");
    Shoot(palette, "camera_palette.png");
    Shoot(frame, "frame_with_bars.png");
}

TEST_F(WorkspaceTest, ToolbarCustomisationChangesAndResetsTheLayout) {
    CVZFToolBar *main = frame->MainToolBar();
    ASSERT_NE(main, nullptr);
    const std::vector<int> before = main->Layout();
    ASSERT_EQ(before.front(), 57600);
    Choose(QStringLiteral("Settings/Preferences/Toolbar"), [](QDialog *d) {
        auto *dlg = qobject_cast<CToolbarCustomizeDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Available()->count(), 72);
        dlg->Current()->setCurrentRow(0);
        Click(dlg, QStringLiteral("<- Remove"));
        // The bar follows at once; its layout when the dialog opened is kept.
        dlg->Current()->setCurrentRow(0);
        dlg->Available()->setCurrentRow(71); // Help/About
        Click(dlg, QStringLiteral("Add ->"));
        Click(dlg, QStringLiteral("Close"));
    });
    std::vector<int> expected(before.begin() + 1, before.end());
    expected.insert(expected.begin() + 1, 57664);
    EXPECT_EQ(main->Layout(), expected);
    // Closing the frame keeps the layout; a new frame shows it again.
    frame->SaveBarLayouts();
    EXPECT_TRUE(main->RestoreLayout());
    EXPECT_EQ(main->Layout(), expected);
    Choose(QStringLiteral("Settings/Preferences/Toolbar"), [](QDialog *d) {
        auto *dlg = qobject_cast<CToolbarCustomizeDlg *>(d);
        dlg->Current()->setCurrentRow(0);
        Click(dlg, QStringLiteral("<- Remove"));
        Click(dlg, QStringLiteral("Reset"));
        Click(dlg, QStringLiteral("Close"));
    });
    EXPECT_EQ(main->Layout(), expected);
}

TEST_F(WorkspaceTest, SelectionSetViewOffersTheSystemObjectsOfAPendingSupport) {
    CVzfDoc *doc = OpenModel(BoatText());
    ASSERT_NE(doc, nullptr);
    Choose(QStringLiteral("View/Selection Set"));
    auto *view = ViewOf<CSelectionSetView>(doc);
    ASSERT_NE(view, nullptr);
    // A point waits for a point support ("p"): the default object is offered
    // with the letter's description, and picking a point fills the supports set.
    static int calls = 0;
    HandleList picked;
    doc->PushSupportRequest([](CVzfDoc *, kx_OBJ, int, kx_OBJ, int, int, HandleList *, const double *) { ++calls; },
                            kx_GetObjectFromName(doc->Model(), "a"), nullptr, 0, 'p', 0, 0, &picked, nullptr,
                            QStringLiteral("point"));
    EXPECT_TRUE(doc->SupportsSetIsCurrent());
    bool offered = false;
    for (int i = 0; i < view->AvailableList()->count(); ++i)
        if (view->AvailableList()->item(i)->text().startsWith(QLatin1String("* (default ")) &&
            view->AvailableList()->item(i)->text().endsWith(QLatin1String(")")))
            offered = true;
    EXPECT_TRUE(offered);
    EXPECT_FALSE(view->Button("AcceptSupports")->isEnabled());
    EXPECT_TRUE(view->Button("CancelSupports")->isEnabled());
    view->AvailableList()->clearSelection();
    const auto found = view->AvailableList()->findItems(QStringLiteral("AbsPoint c"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found.front()->setSelected(true);
    QTest::mouseClick(view->Button("AddToSet"), Qt::LeftButton);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_TRUE(view->Button("AcceptSupports")->isEnabled());
    QTest::mouseClick(view->Button("CancelSupports"), Qt::LeftButton);
    EXPECT_FALSE(doc->SupportsSetIsCurrent());
    EXPECT_EQ(calls, 1);
}
