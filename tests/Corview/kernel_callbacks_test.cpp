// The kernel's host callbacks as the document receives them: the temporary
// file name beside a model (refused when it would not fit), read reports of
// objects with missing names, and the assertion box's text.
#include "app/kernel_callbacks.h"
#include "app/program_hosts.h"
#include "automation/automation_host.h"
#include "document/doc_template.h"
#include "document/vzf_doc.h"

#include "support/fixture.h"

#include <kxkernel/access.h>
#include <kxkernel/model.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>

namespace {
class KernelCallbacksTest : public CorviewFixture {};
} // namespace

TEST_F(KernelCallbacksTest, TempFileNameBesideTheModelOrRefused) {
    StartApp();
    CVzfDoc doc;
    doc.SetPathName(Path(QStringLiteral("hull.vz2")));
    kx_MODEL model = kx_CreateModel("Vesmar", &doc);
    KXFileNameRequest req{};
    req.model = model;
    kx_InvokeCallback(KXCB_TEMP_FILE_NAME, &req);
    EXPECT_EQ(QString::fromLocal8Bit(req.fileName), Path(QStringLiteral("hull.TMP")));

    // A path longer than the request's buffer is refused, never cut.
    doc.SetPathName(QStringLiteral("/") + QString(300, QLatin1Char('x')) + QStringLiteral(".vz2"));
    std::memset(req.fileName, 'z', sizeof req.fileName);
    kx_InvokeCallback(KXCB_TEMP_FILE_NAME, &req);
    EXPECT_EQ(req.fileName[0], '\0');
    kx_DestroyModel(model);
}

TEST_F(KernelCallbacksTest, ReadReportOfAnObjectBecomesAHistoryLine) {
    StartApp();
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    CVzfDoc doc;
    doc.SetTitle(QStringLiteral("rep"));
    ASSERT_TRUE(doc.OnNewDocument());
    KXReadReport rep{};
    rep.kind = 0;
    rep.model = doc.Model();
    rep.error = 16;
    kx_InvokeCallback(KXCB_READ_REPORT, &rep);
    // The reader names the object first and its type second; the line
    // gives the type first.
    rep.text1 = "Stem";
    rep.text2 = "CCurve";
    kx_InvokeCallback(KXCB_READ_REPORT, &rep);
    // The untitled model's history reaches its file with the first save.
    ASSERT_TRUE(doc.DoSave(Path(QStringLiteral("rep.vz2")), true));
    const QString text = QString::fromLatin1(ReadAll(Path(QStringLiteral("rep.HST"))));
    EXPECT_TRUE(text.contains(QLatin1String(" Read error 109 NULL NULL\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(" Read error 109 CCurve Stem\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(" new model rep\n")));
    doc.DeleteContents();
    QDir::setCurrent(cwd);
}

TEST_F(KernelCallbacksTest, AssertionTextNamesTheSourceAndLine) {
    const QString t = AssertionText("kxobject", 42);
    EXPECT_TRUE(
        t.startsWith(QLatin1String("File: kxobject Line 42\n\nVesmar has trapped an internal error.")));
    EXPECT_TRUE(t.contains(QLatin1String("save your work, exit, then restart Windows.\n")));
    // No writes the emergency copies before the program ends: the box says
    // so rather than telling the user the changes are lost.
    EXPECT_FALSE(t.contains(QLatin1String("lose")));
    EXPECT_TRUE(t.contains(QLatin1String("Choose No to end the program: each model with unsaved changes is "
                                         "first written as an emergency .SAV copy, and you are told where.")));
}

// Choosing No in the internal-error box ends the program at once, but no
// work is lost: each changed model is first written as an emergency copy
// (as on SIGTERM), and the user is told where.
TEST_F(KernelCallbacksTest, NoInTheInternalErrorBoxWritesEmergencyCopiesFirst) {
    GTEST_FLAG_SET(death_test_style, "fast");
    StartApp();
    const QString path = Path(QStringLiteral("boat.vz2"));
    ASSERT_TRUE(WriteAll(path, SmallModelText()));
    CVzfDoc *doc = app->ModelTemplate()->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    kx_SetModelDivMult(doc->Model(), 3);
    doc->SetModifiedFlag(true);
    const QString copy = Path(QStringLiteral("boat.SAV"));
    answer = platform::IDNO;
    // The kernel's assertion goes to the program's internal-error box.
    EXPECT_EXIT(kx_Assert("FALSE", "kxobject", 42), ::testing::ExitedWithCode(3),
                "emergency copy written to .*boat.SAV");
    const QByteArray saved = ReadAll(copy);
    EXPECT_TRUE(saved.startsWith("Vesmar")) << saved.left(40).toStdString();
    EXPECT_TRUE(saved.contains("AbsPoint d")) << saved.toStdString();
    // An unchanged model gets no copy.
    QFile::remove(copy);
    doc->SetModifiedFlag(false);
    EXPECT_EXIT(kx_Assert("FALSE", "kxobject", 43), ::testing::ExitedWithCode(3), "");
    EXPECT_FALSE(QFile::exists(copy));
    doc->OnCloseDocument();
}

namespace {

// The automation side of the program, with the end of the program after an
// internal error counted in place of done.
struct CountingAutomationApp : CProgramAutomationApp {
    using CProgramAutomationApp::CProgramAutomationApp;
    void EndAfterInternalError() override { ++ended; }
    int ended = 0;
};

// The visible message box, waiting for it while the events run (null when
// none came within the bound).
QMessageBox *ShownBox() {
    QDeadlineTimer bound(60000);
    while (!bound.hasExpired()) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) return box;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return nullptr;
}

} // namespace

// An internal error met while a call from the bus was served was answered
// Yes for the call to go on; the user then gets the box its text describes:
// Yes and No, Yes going on and No ending the program as the text says.
TEST_F(KernelCallbacksTest, TheInternalErrorBoxOfACallServedAsksYesOrNo) {
    StartApp();
    CountingAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    host.BeginCall(QStringLiteral(":1.7"));
    platform::SetMessageBoxHook([&](const platform::MessageRecord &m) { return host.CollectBox(m); });
    kx_Assert("FALSE", "kxreplace", 299);
    const QStringList texts = host.EndCall();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("File: kxreplace Line 299\n\n")));
    std::vector<platform::MessageRecord> errors = host.TakeInternalErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].flags, platform::MB_YESNO | platform::MB_ICONERROR);
    EXPECT_TRUE(host.TakeInternalErrors().empty());

    // Shown to the user: the buttons its text names.
    platform::SetMessageBoxHook({});
    for (const QMessageBox::StandardButton press : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(press == QMessageBox::Yes ? "Yes" : "No");
        host.AskLater(errors);
        QMessageBox *box = ShownBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Assertion failed"));
        EXPECT_TRUE(box->text().contains(QStringLiteral("Choose No to end the program")));
        QPointer<QMessageBox> shown(box);
        box->button(press)->click();
        QDeadlineTimer bound(60000);
        while (shown && shown->isVisible() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(!shown || !shown->isVisible());
        EXPECT_EQ(programApp.ended, press == QMessageBox::No ? 1 : 0);
    }
}

// No in that later box ends the program as No in the kernel's own box does:
// the changed model is first written as an emergency copy, exit code 3.
TEST_F(KernelCallbacksTest, NoInTheLaterInternalErrorBoxWritesEmergencyCopiesFirst) {
    GTEST_FLAG_SET(death_test_style, "fast");
    StartApp();
    const QString path = Path(QStringLiteral("boat.vz2"));
    ASSERT_TRUE(WriteAll(path, SmallModelText()));
    CVzfDoc *doc = app->ModelTemplate()->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);
    CProgramAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    const platform::MessageRecord box{AssertionText("kxreplace", 299), QStringLiteral("Assertion failed"),
                                      platform::MB_YESNO | platform::MB_ICONERROR};
    answer = platform::IDNO;
    EXPECT_EXIT(
        {
            host.AskLater({box});
            for (;;) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        },
        ::testing::ExitedWithCode(3), "emergency copy written to .*boat.SAV");
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("boat.SAV"))).startsWith("Vesmar"));
    doc->OnCloseDocument();
}
