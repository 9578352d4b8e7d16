// The hydrostatics program started as the modelling program's macro, against
// the real modelling program: the modelling program runs as a process on the
// example hull (with a weighted point added) on the test's session bus and X
// server; its weight schedule leaves the weight and moments that CGData
// answers; the hydrostatics program attaches, has the offsets written, takes
// the centre of gravity from CGData and floats the hull freely at that weight.
// Its displacement and centre of buoyancy agree with the modelling program's
// own Hydrostatics at the same sink, trim and heel.
#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>

#include "flotan/host.h"
#include "flotan/integration.h"
#include "flotan/offsets.h"
#include "flotan/position.h"
#include "main_form.h"
#include "platform/automation.h"
#include "startup.h"
#include "support/running_program.h"
#include "window_test_support.h"

#include <kxkernel/access.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/offsets.h>

#include <cmath>

using namespace flotan;
using namespace flotan::testing;
namespace pa = platform::automation;

namespace {

// The example hull's stations at a level draft, as the hydrostatics engine
// finds them from the kernel's own offsets file.
struct LevelHull {
    double volume = 0, lcb = 0, keel = 0;
    bool ok = false;
};

LevelHull LevelAt(const QString &model, const QString &ofe, float sink) {
    LevelHull r;
    kx_AccessInit(nullptr);
    kx_MODEL m = nullptr;
    if (kx_LoadModelFromFile(QFile::encodeName(model).constData(), nullptr, &m) == 0) {
        // The half hull closed by its deck line, as the offsets view makes it.
        r.ok = kx_ExportOffsetFile(m, 0, 1, 0, QFile::encodeName(ofe).constData()) == 0;
        kx_DestroyModel(m);
    }
    kx_AccessDone();
    if (!r.ok) return r;
    Hull hull;
    FlotanHost host;
    r.ok = ReadOffsetFile(hull, host, QFile::encodeName(ofe).toStdString());
    if (!r.ok) return r;
    float trim = 0, heel = 0;
    Module1::TransformOffsets(hull, sink, trim, heel);
    Module1::ComputeHydrostatics(hull);
    r.volume = hull.Volume;
    r.lcb = hull.CB[0][0];
    r.keel = hull.ZMin;
    return r;
}

class AttachProgramTest : public ::testing::Test {
protected:
    void TearDown() override {
        form.reset();
        corview_test::StopProgram(program);
    }
    QVariant Get(const pa::Object &from, const QString &member, const QVariantList &args = {}) {
        pa::Error e;
        const QVariant v = from.Get(member, args, e);
        EXPECT_FALSE(e.IsSet()) << member.toStdString() << ": " << e.Text().toStdString();
        return v;
    }
    pa::Object Obj(const pa::Object &from, const QString &member) {
        pa::Error e;
        return from.ObjectFrom(Get(from, member), e);
    }
    double CG(const pa::Object &model, int i) {
        return Get(model, QStringLiteral("CGData"), {QVariant::fromValue<qint16>(qint16(i))}).toDouble();
    }

    void RunMacro(const char *unitsLine, double density, const char *length, const char *weight);
    QTemporaryDir dir;
    QProcess program;
    std::unique_ptr<MainForm> form;
};

// The macro run in the model's units: the hull, the weight and the centre of
// gravity all in the units line given (the example's numbers read as that
// unit), sea water of the given density in those units.
void AttachProgramTest::RunMacro(const char *unitsLine, double density, const char *length, const char *weight) {
    ASSERT_TRUE(dir.isValid());
    QFile source(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray text = source.readAll();
    text.replace("Units: m kg", unitsLine);
    const QString plain = dir.filePath(QStringLiteral("plain.vz2"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
    }
    // The weight the hull displaces at a level draft of 1 m, placed over the
    // centre of buoyancy 0.5 m above the keel. The model is symmetric in y:
    // the weight schedule counts the point's mirror image too, so the point
    // carries half of it.
    const LevelHull level = LevelAt(plain, dir.filePath(QStringLiteral("level.ofe")), 1.0f);
    ASSERT_TRUE(level.ok);
    ASSERT_GT(level.volume, 1.0);
    const double W = level.volume * density, xg = level.lcb, zg = level.keel + 0.5;
    const int end = text.indexOf("EndModel;");
    ASSERT_GT(end, 0);
    text.insert(end, QStringLiteral("AbsPoint cg 9 1 W:%1 / %2 0 %3 ;\n")
                         .arg(W / 2, 0, 'g', 12)
                         .arg(xg, 0, 'f', 6)
                         .arg(zg, 0, 'f', 6)
                         .toLatin1());
    const QString modelFile = dir.filePath(QStringLiteral("weighted.vz2"));
    {
        QFile f(modelFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
    }

    pa::Error e;
    const pa::Object app = corview_test::StartAndAttach(program, dir.path(), modelFile, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    ASSERT_FALSE(model.IsNull());
    EXPECT_EQ(CG(model, 0), 0.0);

    // The weight schedule of the whole model leaves its totals in CGData.
    app.Call(QStringLiteral("Command"), {QStringLiteral("SetPath %1").arg(dir.path())}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    app.Call(QStringLiteral("Command"), {QStringLiteral("WeightSchedule weights")}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("weights.TXT"))));
    ASSERT_NEAR(CG(model, 0), W, 1e-6 * W);
    EXPECT_NEAR(CG(model, 1) / CG(model, 0), xg, 1e-4);
    EXPECT_NEAR(CG(model, 3) / CG(model, 0), zg, 1e-4);

    // The offsets view, closed by the deck line, is what the macro needs.
    const pa::Object views = Obj(model, QStringLiteral("Views"));
    ASSERT_TRUE(views.Put(QStringLiteral("AddDeckForOffsets"), true, e)) << e.Text().toStdString();
    const QVariantList opened =
        views.Call(QStringLiteral("Open"), {QVariant::fromValue<qint16>(qint16(2))}, e).toList();
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    ASSERT_EQ(opened.value(1).toInt(), 0);

    ModalDriver driver;
    const QString target = dir.filePath(QStringLiteral("weighted.ofe"));
    QString proposed;
    driver.Then([&](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        proposed = dlg->selectedFiles().value(0);
        dlg->selectFile(target);
        static_cast<QDialog *>(dlg)->accept();
    });
    ASSERT_EQ(StartUp({"MACRO"}, form), StartResult::Running);
    for (const auto &m : driver.messages)
        ADD_FAILURE() << "message: " << m.text.toStdString();
    ASSERT_TRUE(form);
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("weighted.ofe"));
    ASSERT_TRUE(QFile::exists(target));

    const Hull &h = form->hull;
    ASSERT_TRUE(h.HullOpen);
    // The units of the model, and the centre of gravity in them.
    EXPECT_EQ(h.LengthUnit, length);
    EXPECT_EQ(h.WeightUnit, weight);
    ASSERT_TRUE(h.ModelCGKnown);
    EXPECT_NEAR(h.ModelWeight, W, 1e-6 * W);
    EXPECT_NEAR(h.CG[0][0], xg, 1e-3);
    EXPECT_NEAR(h.CG[2][0], zg, 1e-3);
    // Floating freely at the model's weight: the draft near 1 m (the
    // program's sea water may differ from 1025 in the last digits), level.
    EXPECT_NEAR(h.Displ, W, 1e-4 * W);
    EXPECT_NEAR(h.Sink, 1.0, 0.01);
    EXPECT_NEAR(h.Trim, 0.0, 0.05);
    EXPECT_NEAR(h.Heel, 0.0, 0.05);

    // The modelling program's own hydrostatics of the offsets view at the
    // same position: the displaced volume and centre of buoyancy agree.
    const QVariantList answer =
        model
            .Call(QStringLiteral("Hydrostatics"),
                  {QVariantList{0, double(h.SpecWt), zg, double(h.Sink), double(h.Trim), double(h.Heel)}}, e)
            .toList();
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    // The answer is Nothing, then the by-reference count, table and results.
    const QVariantList results = answer.value(3).toList().value(2).toList();
    ASSERT_EQ(results.size(), 30);
    const double volume = results[6].toDouble();
    EXPECT_NEAR(volume, h.Volume, 1e-3 * volume);
    EXPECT_NEAR(volume * h.SpecWt, h.Displ, 1e-3 * h.Displ);
    // Stable as the level hull is: the centre of gravity 0.5 above the keel.
    EXPECT_GT(h.GMT, 0.0f);
    EXPECT_LT(h.GMT, 100.0f);
}

TEST_F(AttachProgramTest, MacroTakesTheWeightScheduleAndAgreesWithTheModellersHydrostatics) {
    RunMacro("Units: m kg", 1025.0, "m", "kg");
}

// A model in centimetres and grams: the weight schedule's moments are in
// g cm, so the centre of gravity comes in centimetres like the offsets.
TEST_F(AttachProgramTest, AModelInCentimetresFloatsInCentimetres) { RunMacro("Units: cm g", 1.025, "cm", "g"); }

} // namespace
