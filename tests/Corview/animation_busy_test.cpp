// An animation steps objects of the model until its Stop: while it runs a
// client's calls that would change the model answer 13100 and change
// nothing, as under a computation that lets events through; once it is
// stopped the same call goes through.
#include "app/main_frame.h"
#include "app/program_hosts.h"
#include "automation/auto_objects.h"
#include "commands/command_table.h"
#include "dialogs/animation_dlg.h"
#include "document/vzf_doc.h"
#include "views/animation.h"
#include "views/wire_view.h"

#include "support/fixture.h"

#include <kxkernel/model.h>

#include <QLineEdit>
#include <QTest>

namespace pa = platform::automation;

namespace {

// Puts a boat with one bead on its keel in a shown main frame, so that a test can start an
// animation by menu command. Tests swap the dialog hook of the shared CAnimation instance, and
// TearDown puts the saved one back.
class AnimationBusy : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        QByteArray text = ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
        // The bead record has to stand ahead of the closing EndModel; to be part of the model. Its
        // last number, 0.75, is its place along the keel.
        text.replace("EndModel;", "AbsBead b1 12 1 / keel 0.75 ;\nEndModel;");
        const QString path = Path(QStringLiteral("boat.vz2"));
        ASSERT_TRUE(WriteAll(path, text));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        saved = CAnimation::Instance().runDialog;
    }
    void TearDown() override {
        // A test that leaves early on a failed ASSERT can still have the animation running; it is
        // ended here, before the base fixture's TearDown.
        if (CAnimation::Instance().Running()) CAnimation::Instance().Stop();
        CAnimation::Instance().runDialog = saved;
        CorviewFixture::TearDown();
    }
    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
    std::function<int(CAnimateDlg &)> saved;
};

// Puts the property as an automation client would and hands the error back unchecked, so one call
// serves both the refused and the accepted case. The value travels as 16 bits, so it must fit a
// qint16.
pa::Error DivMult(corview::automation::AutoObject &model, int value) {
    QVariant r;
    pa::Error e;
    model.Invoke(QStringLiteral("divmult"), pa::CallKind::PropertyPut,
                 {QVariant::fromValue<qint16>(qint16(value))}, r, e);
    return e;
}

} // namespace

TEST_F(AnimationBusy, ClientChangesWaitForTheAnimationsStop) {
    CProgramAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    corview::automation::CModelAuto &model = host.ModelOf(doc);
    // Answers the setup without a user: bead b1 with period 4 in the first row, then OK.
    CAnimation::Instance().runDialog = [](CAnimateDlg &dlg) {
        dlg.show();
        dlg.NameEdit(0)->setText(QStringLiteral("b1"));
        dlg.PeriodEdit(0)->setText(QStringLiteral("4"));
        dlg.accept();
        return dlg.result();
    };
    frame->RunMenuCommand(33241);
    ASSERT_TRUE(CAnimation::Instance().Running());
    // One more than the present value is put, so a change that slipped through would show.
    const int before = kx_GetModelDivMult(doc->Model());
    const pa::Error refused = DivMult(model, before + 1);
    EXPECT_EQ(refused.Number, kCommandBusy);
    EXPECT_TRUE(refused.Description.contains(QStringLiteral("animation")))
        << refused.Description.toStdString();
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), before);
    CAnimation::Instance().Stop();
    EXPECT_FALSE(DivMult(model, before + 1).IsSet());
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), before + 1);
}
