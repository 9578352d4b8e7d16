// Start-up against a stand-in of the modelling program on a private session
// bus: the ordinary start, the macro start with its save dialog, the
// messages when the modelling program is not running or not ready, and the
// automation layer's calls by name and its errors.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTabWidget>
#include <QTest>

#include "main_form.h"
#include "platform/automation.h"
#include "startup.h"
#include "window_test_support.h"

using namespace flotan;
using namespace flotan::testing;
namespace am = platform::automation;

namespace {

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override {
        form.reset();
        if (standin.state() != QProcess::NotRunning) {
            standin.terminate();
            standin.waitForFinished(120000);
        }
    }

    // Starts the stand-in with the given answers and waits until it owns
    // its name.
    void StartStandin(QStringList args) {
        args << "--log" << dir.filePath("calls.log") << "--model-path" << dir.path();
        standin.start(STANDIN_PATH, args);
        ASSERT_TRUE(standin.waitForStarted(120000));
        for (int i = 0; i < 6000; ++i) {
            if (QDBusConnection::sessionBus().interface()->isServiceRegistered("Vesmar.Application")) return;
            QTest::qWait(20);
        }
        FAIL() << "the stand-in did not take its name: " << standin.readAllStandardError().toStdString();
    }

    QStringList Calls() {
        QFile f(dir.filePath("calls.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        lines.removeAll("ready");
        return lines;
    }

    QTemporaryDir dir;
    QProcess standin;
    std::unique_ptr<MainForm> form;
};

TEST_F(StartUpTest, WithoutTheModellingProgramFlotanSaysSoAndEnds) {
    struct Case {
        QStringList args;
        const char *message;
    } cases[] = {
        {{}, "Vesmar must be running before you can start Flotan."},
        {{"macro"}, "Vesmar must be running to use Flotan as a macro."},
        {{"MaCrO"}, "Vesmar must be running to use Flotan as a macro."},
        {{"MACRO", "now"}, "Vesmar must be running before you can start Flotan."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        ModalDriver driver;
        EXPECT_EQ(StartUp(c.args, form), StartResult::Failed);
        EXPECT_FALSE(form);
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_EQ(driver.messages[0].text, c.message);
        EXPECT_EQ(driver.messages[0].icon, int(QMessageBox::Warning));
        EXPECT_EQ(driver.messages[0].title, "Flotan");
    }
}

TEST_F(StartUpTest, OrdinaryStartShowsTheEmptyWindow) {
    StartStandin({});
    ModalDriver driver;
    ASSERT_EQ(StartUp({}, form), StartResult::Running);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_FALSE(form->hull.HullOpen);
    EXPECT_FALSE(form->Boxes[size_t(Input::Sink)]->isEnabled());
    EXPECT_FALSE(form->ChkFixedPosition->isEnabled());
    EXPECT_FALSE(form->SSTab1->isTabEnabled(TabHydrostatics));
    EXPECT_FALSE(form->MnuFileSave->isEnabled());
    EXPECT_TRUE(form->MnuFileOpen->isEnabled());
    EXPECT_TRUE(Calls().isEmpty()); // the ordinary start only looks for the program
}

// With no folder stored yet, File, Open starts in the folder the program
// was started in (scripts/run starts it in examples/).
TEST_F(StartUpTest, OpenDialogStartsInTheStartingFolder) {
    StartStandin({});
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ModalDriver driver;
    ASSERT_EQ(StartUp({}, form), StartResult::Running);
    QDir::setCurrent(before);
    QString shown;
    driver.Then([&](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        shown = dlg->directory().absolutePath();
        dlg->reject();
    });
    form->MnuFileOpen->trigger();
    EXPECT_EQ(QFileInfo(shown).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
}

TEST_F(StartUpTest, MacroStartNeedsTheOffsetsView) {
    StartStandin({"--view-type", "1"});
    ModalDriver driver;
    EXPECT_EQ(StartUp({"MACRO"}, form), StartResult::Failed);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, "Offsets view must be open and active before using Flotan macro.");
    EXPECT_EQ(driver.messages[0].icon, int(QMessageBox::NoIcon));
    const QStringList calls = Calls();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.first(), "Interactive=false");
    EXPECT_EQ(calls.last(), "Interactive=true");
    EXPECT_TRUE(calls.filter("ExportOffsetFile").isEmpty());
}

TEST_F(StartUpTest, MacroStartWithoutAModel) {
    StartStandin({"--no-model"});
    ModalDriver driver;
    EXPECT_EQ(StartUp({"macro"}, form), StartResult::Failed);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, "No model is loaded.");
    EXPECT_EQ(Calls().last(), "Interactive=true");
}

TEST_F(StartUpTest, CancelledSaveDialogEndsSilently) {
    struct Case {
        const char *modelName;
        const char *proposed;
    } cases[] = {{"Sloop.vz2", "Sloop.ofe"}, {"hull", "ofe"}, {"my.boat.vz2", "my.boat.ofe"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.modelName);
        StartStandin({"--model-name", c.modelName});
        ModalDriver driver;
        QString proposed, folder;
        driver.Then([&](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            // The name the dialog proposes, as its name box shows it.
            if (auto *edit = dlg->findChild<QLineEdit *>("fileNameEdit"))
                proposed = dir.filePath(edit->text());
            folder = dlg->directory().absolutePath();
            dlg->reject();
        });
        EXPECT_EQ(StartUp({"MACRO"}, form), StartResult::Cancelled);
        EXPECT_EQ(proposed, dir.filePath(c.proposed));
        EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
        EXPECT_TRUE(driver.messages.empty());
        const QStringList calls = Calls();
        EXPECT_EQ(calls.last(), "Interactive=true");
        EXPECT_TRUE(calls.filter("ExportOffsetFile").isEmpty());
        TearDown();
        QFile::remove(dir.filePath("calls.log"));
    }
}

TEST_F(StartUpTest, MacroStartOpensTheExportedHullAtTheModelsWeight) {
    // The example box barge, 20 x 6 x 4 m, weighing what it displaces at a
    // draft of 1.5 m, its centre of gravity at mid length, 1 m above the
    // keel, in metres and kilograms.
    const double W = 20 * 6 * 1.5 * 1026.5;
    StartStandin({"--offsets", EXAMPLE_OFFSETS, "--cgdata",
                  QString("%1,%2,0,%3").arg(W, 0, 'f', 3).arg(10 * W, 0, 'f', 3).arg(1.0 * W, 0, 'f', 3),
                  "--units", "2", "--comment", "First line\\r\\nSecond line"});
    ModalDriver driver;
    const QString target = dir.filePath("Sloop.ofe");
    driver.Then([&](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        static_cast<QDialog *>(dlg)->accept(); // the proposed name
    });
    ASSERT_EQ(StartUp({"macro"}, form), StartResult::Running);
    EXPECT_TRUE(driver.messages.empty());
    ASSERT_TRUE(form);
    const Hull &h = form->hull;
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(Calls().contains("ExportOffsetFile " + target));
    EXPECT_EQ(Calls().last(), "Interactive=true");
    EXPECT_TRUE(h.HullOpen);
    EXPECT_EQ(h.OffsetFilePath, target.toStdString());
    EXPECT_EQ(h.OffsetFileTitle, "Sloop.ofe");
    EXPECT_TRUE(h.ModelCGKnown);
    EXPECT_NEAR(h.CG[0][0], 10.0, 1e-4);
    EXPECT_NEAR(h.CG[2][0], 1.0, 1e-4);
    EXPECT_EQ(h.LengthUnit, "m");
    EXPECT_EQ(h.WeightUnit, "kg");
    EXPECT_FLOAT_EQ(h.SpecWt, 1026.5f);
    // Every line of the comment is kept.
    EXPECT_EQ(form->IDMsg->text(), "First line Second line");
    // Floating freely at the model's weight: the draft of 1.5 m.
    EXPECT_TRUE(h.SinkFree && h.TrimFree && h.HeelFree);
    EXPECT_FALSE(form->ChkFixedPosition->isChecked());
    EXPECT_NEAR(h.Sink, 1.5, 1e-3);
    EXPECT_NEAR(h.Trim, 0.0, 1e-3);
    EXPECT_NEAR(h.Displ, W, W * 1e-5);
    EXPECT_EQ(form->MnuRecentFile[1]->text(), target);
}

// A model whose weight schedule was never run gives no weight: the hull
// opens in fixed position mode at zero sink, its centre of gravity at the
// middle of the stations.
TEST_F(StartUpTest, MacroStartWithoutAWeightOpensInFixedPosition) {
    StartStandin({"--offsets", EXAMPLE_OFFSETS, "--cgdata", "0,0,0,0", "--units", "2"});
    ModalDriver driver;
    driver.Then([](QWidget *w) { static_cast<QDialog *>(w)->accept(); });
    ASSERT_EQ(StartUp({"Macro"}, form), StartResult::Running);
    EXPECT_TRUE(driver.messages.empty());
    ASSERT_TRUE(form);
    const Hull &h = form->hull;
    EXPECT_TRUE(h.HullOpen);
    EXPECT_FALSE(h.ModelCGKnown);
    EXPECT_FALSE(h.SinkFree);
    EXPECT_TRUE(form->ChkFixedPosition->isChecked());
    EXPECT_EQ(h.Sink, 0.0f);
    EXPECT_NEAR(h.CG[0][0], 10.0, 1e-4);
    EXPECT_EQ(Calls().last(), "Interactive=true");
}

TEST_F(StartUpTest, FailedExportIsReportedBeforeEnding) {
    StartStandin({"--export-fails"});
    ModalDriver driver;
    driver.Then([](QWidget *w) { static_cast<QDialog *>(w)->accept(); });
    EXPECT_EQ(StartUp({"MACRO"}, form), StartResult::Failed);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith("Error 1001: The offsets view holds no stations"));
    EXPECT_TRUE(driver.messages[0].text.contains("could not be written"));
    EXPECT_EQ(Calls().last(), "Interactive=true");
}

// On a display without OpenGL Flotan says so and ends before it shows a
// window or asks anything of the modelling program; it never crashes. The
// start runs in a child of this test, on an X server of its own without
// GLX, and with Qt's EGL way round it closed too (as on a machine without
// OpenGL drivers).
TEST_F(StartUpTest, WithoutOpenGLFlotanSaysSoAndEnds) {
    if (qEnvironmentVariableIsSet("FLOTAN_START_WITHOUT_GL")) {
        StartStandin({"--offsets", EXAMPLE_OFFSETS});
        ModalDriver driver;
        for (int i = 0; i < 2; ++i)
            driver.Then([](QWidget *w) {
                if (auto *box = qobject_cast<QMessageBox *>(w))
                    box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
                else if (auto *d = qobject_cast<QDialog *>(w))
                    d->accept(); // the save dialog of the offset file
            });
        EXPECT_EQ(StartUp({"MACRO"}, form), StartResult::Failed);
        EXPECT_FALSE(form);
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_EQ(driver.messages[0].text, "ChoosePixelFormat failed");
        EXPECT_EQ(driver.messages[0].title, "Flotan");
        EXPECT_TRUE(Calls().isEmpty()) << Calls().join(' ').toStdString();
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FLOTAN_START_WITHOUT_GL", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    // The child runs its one test whatever shard this run is.
    for (const char *v :
         {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
        env.remove(v);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("xvfb-run",
                {"-a", "-s", "-extension GLX -screen 0 1024x768x24", QCoreApplication::applicationFilePath(),
                 "--gtest_filter=StartUpTest.WithoutOpenGLFlotanSaysSoAndEnds"});
    ASSERT_TRUE(child.waitForStarted(120000)) << child.errorString().toStdString();
    ASSERT_TRUE(child.waitForFinished(600000));
    const std::string out = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST_F(StartUpTest, MembersAreFoundByNameInAnyCaseAndErrorsKeepTheirNumbers) {
    StartStandin({"--view-type", "2", "--units", "4"});
    am::Error e;
    const am::Object app = am::AttachRunning("Vesmar.Application", e);
    ASSERT_FALSE(e.IsSet());
    const am::Object model = app.ObjectFrom(app.Get("aCTIVEmODEL", e), e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(model.Get("UNITS", e).toInt(), 4);
    EXPECT_EQ(model.Get("units", e).toInt(), 4);
    model.Get("NoSuchMember", e);
    EXPECT_EQ(e.Number, am::kErrNoSuchMember);
    EXPECT_EQ(e.Description, "Object doesn't support this property or method");
    model.Get("CGData", {QVariant::fromValue<qint16>(9)}, e);
    EXPECT_EQ(e.Number, am::kErrWrongArguments);
    app.ObjectFrom(model.Get("Units", e), e);
    EXPECT_EQ(e.Number, am::kErrObjectRequired);
    // No program of that name: error 429.
    am::AttachRunning("Vesmar.Nothing", e);
    EXPECT_EQ(e.Number, am::kErrCannotCreateObject);
}

} // namespace
