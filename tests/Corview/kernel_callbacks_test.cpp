// The kernel's host callbacks as the document receives them: the temporary
// file name beside a model (refused when it would not fit), read reports of
// objects with missing names, and the assertion box's text.
#include "app/kernel_callbacks.h"
#include "document/doc_template.h"
#include "document/vzf_doc.h"

#include "support/fixture.h"

#include <kxkernel/access.h>
#include <kxkernel/model.h>

#include <QDir>
#include <QFile>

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
