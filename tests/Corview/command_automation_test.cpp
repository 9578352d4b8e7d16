// Application.Command and Application.BCurveFit over the session bus: the
// program on its own bus and X server, a client attached by the name
// "Vesmar.Application".
#include "support/running_program.h"

#include <platform/automation.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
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
    // Developer verbs that could harm the session are refused.
    EXPECT_EQ(Command(QStringLiteral("FailAssert")).toInt(), 0);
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
    // A one-dimensional array is refused.
    app.Call(QStringLiteral("BCurveFit"),
             {QVariantList{QStringLiteral("R8"), QVariantList{1, 3}, QVariantList{1.0, 2.0, 3.0}}, qint16(3),
              qint16(4), false, qint16(1), 0.0, 0.0, 0.0},
             e);
    EXPECT_EQ(e.Number, 13);
}

} // namespace
