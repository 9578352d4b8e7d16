// Application.Command and Application.BCurveFit over the session bus: the
// program on its own bus and X server, a client attached by the name
// "Vesmar.Application".
#include "support/running_program.h"
#include "support/x_windows.h"

#include <platform/automation.h>

#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>

namespace pa = platform::automation;

namespace {

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CommandAutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.filePath(QStringLiteral("boat.vz2")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\n"
            "EndModel;\n");
        f.close();
        pa::Error e;
        app = corview_test::StartAndAttach(program, dir.path(), dir.filePath(QStringLiteral("boat.vz2")), e);
        ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    }
    void TearDown() override { corview_test::StopProgram(program); }
    QVariant Command(const QString &line, const char *member = "Command") {
        pa::Error e;
        const QVariant r = app.Call(QLatin1String(member), {line}, e);
        EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
        return r;
    }
    // The failure a line answers ("" when it answers a code).
    QString Failure(const QString &line) {
        pa::Error e;
        app.Call(QStringLiteral("Command"), {line}, e);
        return e.IsSet() ? e.Text() : QString();
    }
    QTemporaryDir dir;
    QProcess program;
    pa::Object app;
};

TEST_F(CommandAutomationTest, CommandRunsALineQuietlyAndAnswersItsCode) {
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    EXPECT_EQ(Command(QStringLiteral("SetPath ") + out).toInt(), 0);
    EXPECT_EQ(Command(QStringLiteral("KernelVersion"), "COMMAND").toInt(), 0);
    // The message went to the file, not into a box the caller cannot see.
    EXPECT_TRUE(ReadAll(out + QStringLiteral("/%cmdmsg.txt")).startsWith("KernelVersion\nKernel Version "));
    EXPECT_EQ(Command(QStringLiteral("NoSuchVerb")).toInt(), 1);
    // The code is a 16-bit integer, as the member's table gives it.
    EXPECT_EQ(Command(QStringLiteral("NoSuchVerb")).metaType(), QMetaType::fromType<qint16>());
    // Developer verbs that could harm the session are refused, and the
    // line fails.
    EXPECT_EQ(Failure(QStringLiteral("FailAssert")), QStringLiteral("13101: FailAssert is not available through automation."));
    EXPECT_EQ(ReadAll(out + QStringLiteral("/%cmdmsg.txt")),
              "FailAssert\nCommand: FailAssert\nFailAssert is not available through automation.");
    // The program still answers: the unchanged model closes, then a verb
    // that needs a model answers 2.
    pa::Error e;
    EXPECT_EQ(Command(QStringLiteral("File.Close"), "command").toInt(), 0);
    app.Get(QStringLiteral("ActiveModel"), e);
    EXPECT_EQ(e.Number, 10000);
    EXPECT_EQ(Command(QStringLiteral("SetDivMult 2")).toInt(), 2);
    // A line that is not a string is refused.
    app.Call(QStringLiteral("Command"), {42}, e);
    EXPECT_EQ(e.Number, 13);
}

// A line that runs and fails answers with its failure, the text a command
// file's report gives under the line, never with the 0 of a line that did
// its work; the script can tell which line failed and why.
TEST_F(CommandAutomationTest, ALineThatFailsAnswersItsFailure) {
    // A path under a regular file takes no file, whoever runs the program.
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString iges = dir.filePath(QStringLiteral("plain/hull.igs"));
    struct Case {
        QString line;
        QString failure; // the start of the failure's text
    } cases[] = {
        {QStringLiteral("SetFloat nosuchobject 1 2.0"), QStringLiteral("SetFloat failed; no such object.")},
        {QStringLiteral("SetFloat a 9 4"), QStringLiteral("SetFloat failed; index 9 is out of range")},
        {QStringLiteral("File.Export3D.IGES ") + iges, QString()},
        {QStringLiteral("SetInteger"), QStringLiteral("SetInteger needs 3 arguments; nothing was done.")},
        // Developer verbs are refused to automation, in words and as a
        // failed line.
        {QStringLiteral("CheckDigraph"),
         QStringLiteral("CheckDigraph is a developer command; it is not run through automation.")},
        {QStringLiteral("DumpObjects"),
         QStringLiteral("DumpObjects is a developer command; it is not run through automation.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        pa::Error e;
        app.Call(QStringLiteral("Command"), {c.line}, e);
        EXPECT_EQ(e.Number, 13101);
        EXPECT_TRUE(e.Description.startsWith(c.failure)) << e.Text().toStdString();
        EXPECT_FALSE(e.Description.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(iges));
    // A word that is not a number refuses its line whole, naming the line.
    for (const char *line : {"SetFloat a 1 1,5", "SetInteger a 1 2x", "CurrentLayer 1,5"}) {
        SCOPED_TRACE(line);
        pa::Error e;
        app.Call(QStringLiteral("Command"), {QString::fromLatin1(line)}, e);
        EXPECT_EQ(e.Number, 13101);
        EXPECT_TRUE(e.Description.endsWith(QStringLiteral(" is not a number: the line \"%1\" was not run.")
                                               .arg(QLatin1String(line))))
            << e.Text().toStdString();
    }
    // A line that did its work still answers 0, and the codes of the
    // language stay answers.
    EXPECT_EQ(Command(QStringLiteral("SetFloat a 1 2.5")).toInt(), 0);
    EXPECT_EQ(Command(QStringLiteral("NoSuchVerb")).toInt(), 1);
}

// Replace over the bus never deletes an object still in use: reals are
// never replaced, so the line fails with the reason and the Formula keeps
// its Variable.
TEST_F(CommandAutomationTest, ARefusedReplaceFailsAndDeletesNothing) {
    for (const char *line : {"Create Variable ratio / 2.5 ;", "Create Formula g / { ratio * 1.5 } ;",
                             "Create Variable ratio2 / 3.0 ;", "Select ratio ratio2"})
        EXPECT_EQ(Command(QString::fromLatin1(line)).toInt(), 0) << line;
    EXPECT_EQ(Failure(QStringLiteral("Replace 1")),
              QStringLiteral("13101: 'ratio2' does not qualify as a replacement for 'ratio'"));
    EXPECT_EQ(Failure(QStringLiteral("Select ratio g")), QString()) << "ratio is still there";
    const QString saved = dir.filePath(QStringLiteral("boat.vz2"));
    pa::Error e;
    const pa::Object model = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), e), e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    model.Call(QStringLiteral("Save"), {}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    const QByteArray text = ReadAll(saved);
    EXPECT_TRUE(text.contains("\nFormula g / { ratio * 1.5 } ;\n")) << text.constData();
    EXPECT_FALSE(text.contains("*EMPTY*")) << text.constData();
}

// The queue of the running program: a line that fails is written with why
// to the report beside the queue file, which stays when the queue file is
// done and gone, and to the model's history; the producer reads it there.
TEST_F(CommandAutomationTest, AQueuesFailedLineIsInTheReportBesideTheQueueAndInTheHistory) {
    const QString queue = dir.filePath(QStringLiteral("queue.txt"));
    const QString report = dir.filePath(QStringLiteral("%cmd_rpt.txt"));
    EXPECT_EQ(Command(QStringLiteral("SetCommandFile ") + queue).toInt(), 0);
    {
        QFile f(queue);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SetFloat nosuchobject 1 2.0\nSetDivMult 3\n");
    }
    ASSERT_TRUE(corview_test::WaitUntil(
        [&] {
            return !QFileInfo::exists(queue) && !QFileInfo::exists(queue + QStringLiteral(".taken")) &&
                   ReadAll(report).contains("SetFloat");
        },
        120000))
        << ReadAll(report).toStdString();
    EXPECT_EQ(ReadAll(report),
              QByteArray("SetFloat nosuchobject 1 2.0\n   Failed: SetFloat failed; no such object.\n"));
    const QByteArray history = ReadAll(dir.filePath(QStringLiteral("boat.HST")));
    EXPECT_TRUE(history.contains("Command: SetFloat nosuchobject 1 2.0\n"));
    EXPECT_TRUE(history.contains("Failed: SetFloat failed; no such object.\n")) << history.toStdString();
    EXPECT_EQ(Command(QStringLiteral("SetCommandFile")).toInt(), 0);
}

// CloseX(save, path) as the help writes it: CloseX(False, "") gives the
// changes up and closes, with no name to save under.
TEST_F(CommandAutomationTest, CloseXFalseWithAnEmptyNameClosesWithoutSaving) {
    pa::Error e;
    const QByteArray before = ReadAll(dir.filePath(QStringLiteral("boat.vz2")));
    EXPECT_EQ(Command(QStringLiteral("SetDivMult 2")).toInt(), 0);
    const pa::Object model = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), e), e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    model.Call(QStringLiteral("CloseX"), {false, QString()}, e);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    const pa::Object models = app.ObjectFrom(app.Get(QStringLiteral("Models"), e), e);
    EXPECT_EQ(models.Get(QStringLiteral("Count"), e).toInt(), 0);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("boat.vz2"))), before);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("boat.SAV"))));
}

// CloseX(True, name) saves the changed model under the name first, then
// closes it; the file it came from stays as it was. A name that cannot be
// written is the caller's error and the model stays open.
TEST_F(CommandAutomationTest, CloseXTrueWithANameSavesThereThenCloses) {
    pa::Error e;
    const QByteArray before = ReadAll(dir.filePath(QStringLiteral("boat.vz2")));
    EXPECT_EQ(Command(QStringLiteral("SetDivMult 2")).toInt(), 0);
    const pa::Object model = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), e), e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    const pa::Object models = app.ObjectFrom(app.Get(QStringLiteral("Models"), e), e);
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/copy.vz2"));
    model.Call(QStringLiteral("CloseX"), {true, nowhere}, e);
    EXPECT_EQ(e.Number, 11001);
    EXPECT_TRUE(e.Description.startsWith(QStringLiteral("Error occurred trying to save file as ") + nowhere))
        << e.Description.toStdString();
    EXPECT_EQ(models.Get(QStringLiteral("Count"), e).toInt(), 1);

    const QString copy = dir.filePath(QStringLiteral("copy.vz2"));
    model.Call(QStringLiteral("CloseX"), {true, copy}, e);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(models.Get(QStringLiteral("Count"), e).toInt(), 0);
    EXPECT_TRUE(ReadAll(copy).contains("\nDivMult: 2\n")) << ReadAll(copy).left(400).constData();
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("boat.vz2"))), before);
}

TEST_F(CommandAutomationTest, BCurveFitFitsControlPointsToPoints) {
    // Eleven points evenly spaced on the line z = x / 2, x = 0..10: a cubic
    // with four control points holds them exactly, its control points
    // evenly spaced on the line.
    const int n = 11;
    QVariantList values;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = i;
            values << (j == 0 ? x : j == 1 ? 0.0 : x / 2);
        }
    const QVariant points = QVariantList{QStringLiteral("R8"), QVariantList{1, n, 1, 3}, values};
    pa::Error e;
    const QVariantList r = app.Call(QStringLiteral("BCurveFit"),
                                    {points, qint16(3), qint16(4), false, qint16(2), 1e-6, 0.0, 0.0}, e)
                               .toList();
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    ASSERT_EQ(r.size(), 3);
    EXPECT_LT(r[2].toDouble(), 1e-6);
    const QVariantList c = r[1].toList();
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0].toString(), QStringLiteral("R8"));
    EXPECT_EQ(c[1].toList(), (QVariantList{1, 4, 1, 3}));
    const QVariantList cv = c[2].toList();
    ASSERT_EQ(cv.size(), 12);
    const double want[4][3] = {{0, 0, 0}, {10.0 / 3, 0, 5.0 / 3}, {20.0 / 3, 0, 10.0 / 3}, {10, 0, 5}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(cv[i + 4 * j].toDouble(), want[i][j], 1e-6) << i << "," << j;
    // More control points than points: no fit, -1 and no array.
    const QVariantList none = app.Call(QStringLiteral("BCurveFit"),
                                       {points, qint16(3), qint16(20), false, qint16(1), 0.0, 0.0, 0.0}, e)
                                  .toList();
    ASSERT_FALSE(e.IsSet());
    EXPECT_EQ(none.value(2).toDouble(), -1.0);
    // A point that is no number gives no fit either.
    QVariantList bad = values;
    bad[5] = std::nan("");
    const QVariantList noFit = app.Call(QStringLiteral("BCurveFit"),
                                        {QVariantList{QStringLiteral("R8"), QVariantList{1, n, 1, 3}, bad},
                                         qint16(3), qint16(4), false, qint16(1), 0.0, 0.0, 0.0},
                                        e)
                                   .toList();
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(noFit.value(2).toDouble(), -1.0);
    EXPECT_EQ(noFit.value(1).value<QDBusObjectPath>().path(), QStringLiteral("/"));
    // A one-dimensional array is refused.
    app.Call(QStringLiteral("BCurveFit"),
             {QVariantList{QStringLiteral("R8"), QVariantList{1, 3}, QVariantList{1.0, 2.0, 3.0}}, qint16(3),
              qint16(4), false, qint16(1), 0.0, 0.0, 0.0},
             e);
    EXPECT_EQ(e.Number, 13);
}

// While the user's "Save changes?" box is open for a model (the program was
// asked to close, and waits for the answer), calls that would close, change
// or replace a model are refused and change nothing; reads still answer.
// The model's changes survive: SIGTERM then answers the box and keeps them.
TEST_F(CommandAutomationTest, AModelWaitingForTheUsersAnswerIsNotClosedUnderIt) {
    pa::Error e;
    EXPECT_EQ(Command(QStringLiteral("SetDivMult 2")).toInt(), 0);
    const pa::Object model = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), e), e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    const pa::Object selection = model.ObjectFrom(model.Get(QStringLiteral("SelectionSet"), e), e);
    auto names = [](const char *name) {
        return QVariant(
            QVariantList{QStringLiteral("BSTR"), QVariantList{1, 1}, QVariantList{QLatin1String(name)}});
    };
    selection.Call(QStringLiteral("Append"), {names("a")}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    auto selected = [&] {
        QStringList names;
        pa::Error r;
        const QVariantList a = selection.Get(QStringLiteral("SelectedObjects"), r).toList();
        for (const QVariant &p : a.value(2).toList())
            names << app.ObjectFrom(p, r).Get(QStringLiteral("Name"), r).toString();
        EXPECT_FALSE(r.IsSet()) << r.Text().toStdString();
        return names;
    };
    ASSERT_EQ(selected(), QStringList{QStringLiteral("a")});
    app.Call(QStringLiteral("Quit"), {}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    // The main window and the box over it.
    ASSERT_TRUE(corview_test::WaitUntil([&] { return TopWindows(program.processId()).size() >= 2; }, 120000))
        << TopWindowTitles(program.processId()).join(QLatin1Char('|')).toStdString();

    struct Refused {
        const char *what;
        std::function<void()> call;
    } refused[] = {
        {"Model.CloseX(False)", [&] { model.Call(QStringLiteral("CloseX"), {false}, e); }},
        {"Model.DivMult = 3",
         [&] { model.Put(QStringLiteral("DivMult"), QVariant::fromValue<qint16>(3), e); }},
        {"Application.Command",
         [&] { app.Call(QStringLiteral("Command"), {QStringLiteral("File.Close")}, e); }},
        {"Application.Quit", [&] { app.Call(QStringLiteral("Quit"), {}, e); }},
        // The selection is the model's too.
        {"SelectionSet.Append", [&] { selection.Call(QStringLiteral("Append"), {names("b")}, e); }},
        {"SelectionSet.Remove", [&] { selection.Call(QStringLiteral("Remove"), {QStringLiteral("a")}, e); }},
        {"SelectionSet.Clear", [&] { selection.Call(QStringLiteral("Clear"), {}, e); }},
        {"SelectionSet.SelectedObjects = ...",
         [&] { selection.Put(QStringLiteral("SelectedObjects"), names("b"), e); }},
        {"SelectionSet.SelectDependents",
         [&] { selection.Call(QStringLiteral("SelectDependents"), {QVariant::fromValue<qint16>(1)}, e); }},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.what);
        e = {};
        r.call();
        EXPECT_EQ(e.Number, 13100);
        EXPECT_TRUE(e.Description.contains(QStringLiteral("changed nothing"))) << e.Text().toStdString();
    }
    // Reads answer, and the model is still there.
    const pa::Object models = app.ObjectFrom(app.Get(QStringLiteral("Models"), e), e);
    EXPECT_EQ(models.Get(QStringLiteral("Count"), e).toInt(), 1);
    EXPECT_EQ(model.Get(QStringLiteral("DivMult"), e).toInt(), 2);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(selected(), QStringList{QStringLiteral("a")});

    // The box is answered on SIGTERM; the changes are kept beside the model.
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("boat.SAV"))));
}

// The example of the help page runs as it stands against the program, over
// one connection, and prints what the page says it prints.
TEST_F(CommandAutomationTest, TheHelpPagesExampleRuns) {
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")) ||
        QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QStringLiteral("import dbus")}) != 0)
        GTEST_SKIP() << "python3 with its dbus module is not installed";
    const QString page =
        QString::fromUtf8(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/Corview/help/vezrawin.html")));
    const qsizetype from = page.indexOf(QStringLiteral("<pre class=\"example\">"));
    ASSERT_GE(from, 0);
    const qsizetype start = page.indexOf(QLatin1Char('>'), from) + 1;
    const QString script = page.mid(start, page.indexOf(QStringLiteral("</pre>"), start) - start);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(python.waitForStarted(60000));
    ASSERT_TRUE(python.waitForFinished(120000));
    const QString out = QString::fromUtf8(python.readAllStandardOutput());
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Two points of the model's own and the kernel's system objects.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Version 5\\.0\\.3\nModels open: 1\nModel boat\\.vz2 units 2\n"
                                          "Objects: [1-9][0-9]*\nCommand result 0\n$"))
            .match(out)
            .hasMatch())
        << out.toStdString().c_str();
}

// Views.Open runs the menu command of the views it can open (the selection
// set, mass properties, weight schedule, history and errors views), asking
// nothing; the hydrostatics report is not opened this way.
TEST_F(CommandAutomationTest, ViewsOpenRunsTheMenuCommandsOfItsViews) {
    pa::Error e;
    const pa::Object model = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), e), e);
    const pa::Object views = model.ObjectFrom(model.Get(QStringLiteral("Views"), e), e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    const int before = views.Get(QStringLiteral("Count"), e).toInt();
    int opened = 0;
    // The types of the model's views, as View.Type tells them.
    auto types = [&] {
        std::vector<int> out;
        pa::Error r;
        const int n = views.Get(QStringLiteral("Count"), r).toInt();
        for (int i = 0; i < n; ++i) {
            const pa::Object view = views.ObjectFrom(views.Get(QStringLiteral("View"), {i}, r), r);
            out.push_back(view.Get(QStringLiteral("Type"), r).toInt());
        }
        EXPECT_FALSE(r.IsSet()) << r.Text().toStdString();
        return out;
    };
    for (int type : {5, 7, 9, 10, 11}) {
        SCOPED_TRACE(type);
        e = {};
        views.Call(QStringLiteral("Open"), {QVariant::fromValue<qint16>(type), qint16(0), qint16(0)}, e);
        EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
        const int now = views.Get(QStringLiteral("Count"), e).toInt();
        EXPECT_GT(now, before + opened);
        opened = now - before;
        // The view that opened answers with its type.
        const std::vector<int> t = types();
        EXPECT_EQ(std::count(t.begin(), t.end(), type), 1);
    }
    EXPECT_EQ(types(), (std::vector<int>{0, 5, 7, 9, 10, 11}));
    // The hydrostatics report needs its input from the user.
    views.Call(QStringLiteral("Open"), {QVariant::fromValue<qint16>(8), qint16(0), qint16(0)}, e);
    EXPECT_EQ(e.Number, 10821);
}

} // namespace

namespace {

// Freezing fits with a knot list of their own, sent over the bus on a model
// open in its window (its view draws the fits): a fit whose list is across
// the asked curves is refused and makes nothing; one whose list is along
// them makes its curves and the loft, and so does the uniform fit that
// another fit takes as its base; and so again after the model is
// evaluated and drawn anew.
TEST_F(CommandAutomationTest, FreezingFitsWithTheirOwnKnotsAnswersTheSameEveryTime) {
    const QString path = dir.filePath(QStringLiteral("fits.vz2"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The fit fb of the ruled surface r is uniform, five by five, about
    // 0.1575 from r; nu fits fb with a tolerance half as large again, which
    // that distance would pass, but with its own knots along u.
    f.write("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
            "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 3 0 1 ;\nAbsPoint c 12 1 / 5 0 -1 ;\n"
            "AbsPoint d 12 1 / 7 0 2 ;\nAbsPoint e 12 1 / 9 0 0 ;\nAbsPoint f 12 1 / 10 0 1 ;\n"
            "AbsPoint g 12 1 / 12 0 0 ;\nBCurve k 10 1 8x2 / * 3 { a b c d e f g } ;\n"
            "AbsPoint p 12 1 / 0 5 0 ;\nAbsPoint q 12 1 / 12 5 0 ;\nLine m 10 1 8x2 / * p q ;\n"
            "RuledSurf r 6 1 16x2 16x2 0 / * k m ;\nKnotList kn / { 0 0.2 1 } ;\n"
            "BFitSurf fb 1 1 16x2 16x2 0 / 3 5 3 5 0. r ;\n"
            "NUBFitSurf nv 1 1 8x2 8x2 0 / 3 *UNIFORM 5 3 kn 5 0. r ;\n"
            "NUBFitSurf nu 1 1 8x2 8x2 0 / 3 kn 5 3 *UNIFORM 5 -0.6266 fb ;\nEndModel;\n");
    f.close();
    EXPECT_EQ(Command(QStringLiteral("File.Open ") + path).toInt(), 0);
    pa::Error e;
    const pa::Object model = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), e), e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    ASSERT_EQ(model.Get(QStringLiteral("Name"), e).toString(), QStringLiteral("fits.vz2"));
    const pa::Object objects = model.ObjectFrom(model.Get(QStringLiteral("KXObjects"), e), e);
    auto count = [&] {
        pa::Error r;
        return objects.Get(QStringLiteral("Count"), r).toInt();
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int before = count();
        // Curves along v need uniform knots along u.
        EXPECT_EQ(Command(QStringLiteral("Select nu")).toInt(), 0);
        EXPECT_EQ(Failure(QStringLiteral("BFreeze U%1 2").arg(round)),
                  QStringLiteral("13101: Surface is nonuniform in u direction."));
        EXPECT_EQ(count(), before) << "nothing is made";
        Command(QStringLiteral("Select nv"));
        EXPECT_EQ(Failure(QStringLiteral("BFreeze V%1 1").arg(round)),
                  QStringLiteral("13101: Surface is nonuniform in v direction."));
        EXPECT_EQ(count(), before) << "nothing is made";
        // Along their lists: five curves and the loft each, with their points.
        Command(QStringLiteral("BFreeze W%1 2").arg(round));
        const int afterW = count();
        EXPECT_GT(afterW, before + 5);
        Command(QStringLiteral("Select nu"));
        Command(QStringLiteral("BFreeze X%1 1").arg(round));
        const int afterX = count();
        EXPECT_GT(afterX, afterW + 5);
        // fb is uniform whatever fits it (nu does): its curves along v and
        // their loft, in every round.
        Command(QStringLiteral("Select fb"));
        EXPECT_EQ(Command(QStringLiteral("BFreeze V%1F 1").arg(round)).toInt(), 0);
        EXPECT_GT(count(), afterX + 5) << "the fit fb made nothing";
        // Everything evaluated and drawn anew.
        Command(QStringLiteral("SetDivMult %1").arg(round % 2 == 0 ? 2 : 1));
    }
}

} // namespace

namespace {

// A program started for outside programs on a machine without a display
// (no X server, the offscreen platform alone, so no OpenGL): what the bus
// opens is open, lines that need no view run, and each that needs one
// fails with the reason; no model closes behind the caller's back.
TEST(CommandAutomationWithoutDisplay, ModelsOpenedOverTheBusStayOpenAndOnlyViewsAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString boat = dir.filePath(QStringLiteral("boat.vz2"));
    const QString skiff = dir.filePath(QStringLiteral("skiff.vz2"));
    for (const QString &path : {boat, skiff}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\n"
                "AbsPoint b 12 1 / 10 0 0 ;\nEndModel;\n");
    }
    QProcessEnvironment env = corview_test::ProgramEnvironment(dir.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/e")});
    ASSERT_TRUE(program.waitForStarted(120000));
    pa::Error e;
    pa::Object app;
    ASSERT_TRUE(corview_test::WaitUntil(
        [&] {
            e = {};
            app = pa::AttachRunning(QStringLiteral("Vesmar.Application"), e);
            return !e.IsSet();
        },
        120000))
        << e.Text().toStdString();
    const pa::Object models = app.ObjectFrom(app.Get(QStringLiteral("Models"), e), e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    const pa::Object model = models.ObjectFrom(models.Call(QStringLiteral("OpenX"), {boat}, e), e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(model.Get(QStringLiteral("FullName"), e).toString().toStdString(), boat.toStdString());
    // A line that needs only the model runs; the model is the active one
    // and is still open after the calls.
    EXPECT_EQ(app.Call(QStringLiteral("Command"), {QStringLiteral("SetDivMult 2")}, e).toInt(), 0);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(model.Get(QStringLiteral("DivMult"), e).toInt(), 2);
    const pa::Object active = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), e), e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(active.Get(QStringLiteral("FullName"), e).toString().toStdString(), boat.toStdString());
    // Lines and members that need a view are refused with the reason.
    for (const char *line : {"Spin", "SetLook 0 0 0"}) {
        SCOPED_TRACE(line);
        e = {};
        app.Call(QStringLiteral("Command"), {QLatin1String(line)}, e);
        EXPECT_EQ(e.Number, 13101);
        EXPECT_TRUE(e.Description.contains(QStringLiteral("this display offers no OpenGL")))
            << e.Text().toStdString();
    }
    const pa::Object views = model.ObjectFrom(model.Get(QStringLiteral("Views"), e), e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        e = {};
        views.Call(QStringLiteral("Open"), {type}, e);
        EXPECT_EQ(e.Number, 13101);
        EXPECT_TRUE(e.Description.contains(QStringLiteral("This display offers no OpenGL")))
            << e.Text().toStdString();
    }
    // A new model and one opened by a line open as well, and the newest is
    // the active one.
    e = {};
    models.Call(QStringLiteral("Add"), {}, e);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(app.Call(QStringLiteral("Command"), {QStringLiteral("File.Open ") + skiff}, e).toInt(), 0);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(models.Get(QStringLiteral("Count"), e).toInt(), 3);
    const pa::Object newest = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), e), e);
    EXPECT_EQ(newest.Get(QStringLiteral("FullName"), e).toString().toStdString(), skiff.toStdString());
    // Nothing closed any of them meanwhile.
    EXPECT_EQ(app.Call(QStringLiteral("Command"), {QStringLiteral("KernelVersion")}, e).toInt(), 0);
    EXPECT_EQ(models.Get(QStringLiteral("Count"), e).toInt(), 3);
    EXPECT_EQ(model.Get(QStringLiteral("DivMult"), e).toInt(), 2);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    // The command-queue file is read on the same terms: its model opens and
    // stays open once the queue is done and its file gone.
    const QString queue = dir.filePath(QStringLiteral("queue.txt"));
    {
        QFile f(queue);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("File.Open " + QFile::encodeName(boat).replace("boat.vz2", "keel.vz2") + "\nSetDivMult 4\n");
    }
    ASSERT_TRUE(QFile::copy(boat, dir.filePath(QStringLiteral("keel.vz2"))));
    EXPECT_EQ(app.Call(QStringLiteral("Command"), {QStringLiteral("SetCommandFile ") + queue}, e).toInt(), 0);
    // Both lines have run once the new model, the active one, has its
    // divisions multiplier.
    pa::Object keel;
    EXPECT_TRUE(corview_test::WaitUntil(
        [&] {
            pa::Error w;
            keel = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), w), w);
            return !w.IsSet() && keel.Get(QStringLiteral("DivMult"), w).toInt() == 4;
        },
        120000));
    EXPECT_EQ(app.Call(QStringLiteral("Command"), {QStringLiteral("SetCommandFile")}, e).toInt(), 0);
    EXPECT_EQ(models.Get(QStringLiteral("Count"), e).toInt(), 4);
    EXPECT_EQ(keel.Get(QStringLiteral("FullName"), e).toString().toStdString(),
              dir.filePath(QStringLiteral("keel.vz2")).toStdString());
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    corview_test::StopProgram(program);
}

} // namespace
