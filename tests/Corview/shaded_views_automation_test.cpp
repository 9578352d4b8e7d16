// Views.Open of the render, surface curvature, ship-lines and dependency
// views over the bus: the program on the example work boat (an X server of
// its own) opens each view as its menu command does, without a question or
// dialog; the new view's Type tells its kind.
#include "support/running_program.h"

#include <platform/automation.h>

#include <QDBusObjectPath>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pa = platform::automation;

namespace {

QVariant I2(int v) { return QVariant::fromValue<qint16>(static_cast<qint16>(v)); }
// A one-name array argument of the SelectionSet.
QVariantList Names(const QString &name) {
    return {QVariant(QVariantList{QStringLiteral("BSTR"), QVariantList{1, 1}, QVariant(QVariantList{name})})};
}

class ShadedViewsAutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString model = dir.filePath(QStringLiteral("workboat.vz2"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"), model));
        pa::Error e;
        app = corview_test::StartAndAttach(program, dir.path(), model, e);
        ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    }
    void TearDown() override { corview_test::StopProgram(program); }
    QVariant Call(const pa::Object &o, const char *member, const QVariantList &args = {}) {
        pa::Error e;
        const QVariant v = o.Call(QLatin1String(member), args, e);
        EXPECT_FALSE(e.IsSet()) << member << ": " << e.Text().toStdString();
        return v;
    }
    QVariant Get(const pa::Object &o, const char *member, const QVariantList &args = {}) {
        pa::Error e;
        const QVariant v = o.Get(QLatin1String(member), args, e);
        EXPECT_FALSE(e.IsSet()) << member << ": " << e.Text().toStdString();
        return v;
    }
    pa::Object Obj(const pa::Object &o, const char *member, const QVariantList &args = {}) {
        pa::Error e;
        return o.ObjectFrom(Get(o, member, args), e);
    }
    int TypeOfView(const pa::Object &views, int index) {
        return Get(Obj(views, "View", {I2(index)}), "Type").toInt();
    }

    QTemporaryDir dir;
    QProcess program;
    pa::Object app;
};

} // namespace

TEST_F(ShadedViewsAutomationTest, OpenMakesRenderAndCurvatureViewsOfTheirTypes) {
    const pa::Object model = Obj(app, "ActiveModel");
    const pa::Object views = Obj(model, "Views");
    ASSERT_EQ(Get(views, "Count").toInt(), 1);

    // The render view: opened without its options dialog.
    Call(views, "Open", {I2(1)});
    ASSERT_EQ(Get(views, "Count").toInt(), 2);
    EXPECT_EQ(TypeOfView(views, 1), 1);
    EXPECT_EQ(Get(Obj(views, "ActiveView"), "Type").toInt(), 1);
    // A second Open brings the same render view up.
    Call(views, "Open", {I2(1)});
    EXPECT_EQ(Get(views, "Count").toInt(), 2);

    // The curvature view needs a selected surface.
    pa::Error e;
    views.Call(QStringLiteral("Open"), {I2(3)}, e);
    EXPECT_EQ(e.Number, 13002) << e.Text().toStdString();
    const pa::Object sel = Obj(model, "SelectionSet");
    Call(sel, "Append", Names(QStringLiteral("hull")));
    Call(views, "Open", {I2(3)});
    ASSERT_EQ(Get(views, "Count").toInt(), 3);
    EXPECT_EQ(TypeOfView(views, 2), 3);
    EXPECT_EQ(Get(Obj(views, "ActiveView"), "Type").toInt(), 3);
    // Each curvature Open makes another view.
    Call(views, "Open", {I2(3)});
    EXPECT_EQ(Get(views, "Count").toInt(), 4);

    // Type 6 opens the dependency view of the one selected object; none
    // or two selected are refused.
    Call(sel, "Clear");
    pa::Error dep;
    views.Call(QStringLiteral("Open"), {I2(6)}, dep);
    EXPECT_EQ(dep.Number, 13002);
    EXPECT_EQ(dep.Description.toStdString(), "One object must be selected to open the Dependency view");
    Call(sel, "Append", Names(QStringLiteral("keel")));
    Call(sel, "Append", Names(QStringLiteral("chine")));
    views.Call(QStringLiteral("Open"), {I2(6)}, dep);
    EXPECT_EQ(dep.Number, 13002);
    EXPECT_EQ(Get(views, "Count").toInt(), 4);
    Call(sel, "Remove", {QStringLiteral("chine")});
    views.Call(QStringLiteral("Open"), {I2(6)}, dep);
    EXPECT_EQ(dep.Number, 0) << dep.Text().toStdString();
    EXPECT_TRUE(corview_test::WaitUntil([&] { return Get(views, "Count").toInt() == 5; }, 120000));
    EXPECT_EQ(TypeOfView(views, 4), 6);

    // Closing the render view takes it out of the collection.
    Call(Obj(views, "View", {I2(1)}), "Close");
    EXPECT_TRUE(corview_test::WaitUntil([&] { return Get(views, "Count").toInt() == 4; }, 120000));
}

// Views.Open(4) opens the ship-lines view as View/Ship Lines... does, with
// the options as they stand (no dialog); a second Open brings the same view
// up.
TEST_F(ShadedViewsAutomationTest, OpenMakesAShipLinesView) {
    const pa::Object model = Obj(app, "ActiveModel");
    const pa::Object views = Obj(model, "Views");
    ASSERT_EQ(Get(views, "Count").toInt(), 1);
    Call(views, "Open", {I2(4)});
    ASSERT_EQ(Get(views, "Count").toInt(), 2);
    EXPECT_EQ(TypeOfView(views, 1), 4);
    EXPECT_EQ(Get(Obj(views, "ActiveView"), "Type").toInt(), 4);
    Call(views, "Open", {I2(4)});
    EXPECT_EQ(Get(views, "Count").toInt(), 2);
}
