// The Rendering Options dialog: its range checks, the colour edit following
// the radio buttons, Make Default writing the program's values and the
// profile's Display keys, and the answer of a run (0 cancelled, 1
// unchanged, 2 changed).
#include "dialogs/render_options_dlg.h"
#include "document/render_colors.h"

#include "support/fixture.h"

#include <platform/profile.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

namespace {

// Tests the dialog at two levels. Two tests build it without showing it, move values between
// m_values and the fields with Load and Exchange, and call its handlers directly. The third runs
// it modally through RunRenderOptionsDialog, with an answer queued beforehand by AnswerNext. The
// line edits are found by their position among the dialog's children, so a new or moved edit
// shifts the indexes used throughout.
class RenderOptionsTest : public CorviewFixture {
protected:
    QLineEdit *Edit(CRendOptDlg &dlg, int n) { return dlg.findChildren<QLineEdit *>().at(n); }
    // Answers the next modal dialog with OK (after edit, when given).
    void AnswerNext(std::function<void(CRendOptDlg &)> edit, bool ok = true) {
        // Queued before the dialog runs and good for one run. The edit is applied for a cancelled
        // run too, so a test can change a field and then reject it.
        QTimer::singleShot(0, [edit, ok] {
            auto *dlg = qobject_cast<CRendOptDlg *>(QApplication::activeModalWidget());
            if (!dlg) return;
            if (edit) edit(*dlg);
            if (ok)
                QMetaObject::invokeMethod(dlg, "accept");
            else
                dlg->reject();
        });
    }
};

} // namespace

TEST_F(RenderOptionsTest, RangesAreCheckedAndTheColourEditFollowsTheRadioButtons) {
    StartApp();
    CRendOptDlg dlg(nullptr, nullptr, nullptr);
    dlg.Load();
    // Edits in order: colour, red, green, blue, latitude, longitude.
    Edit(dlg, 4)->setText(QStringLiteral("91"));
    // Exchange(true) reads the fields into m_values and answers false when one is out of range.
    // Latitude 91 is refused, while -90, longitude 360 and colour 20 pass below.
    EXPECT_FALSE(dlg.Exchange(true));
    Edit(dlg, 4)->setText(QStringLiteral("-90"));
    Edit(dlg, 5)->setText(QStringLiteral("360"));
    Edit(dlg, 0)->setText(QStringLiteral("20"));
    EXPECT_TRUE(dlg.Exchange(true));
    EXPECT_EQ(dlg.m_values.lightLat, -90);
    EXPECT_EQ(dlg.m_values.monochromeColour, 20);
    Edit(dlg, 1)->setText(QStringLiteral("256"));
    EXPECT_FALSE(dlg.Exchange(true));
    // Both start enabled; the radio buttons switch the colour edit.
    EXPECT_TRUE(dlg.m_colourEdit->isEnabled());
    dlg.m_objectColours->click();
    EXPECT_FALSE(dlg.m_colourEdit->isEnabled());
    EXPECT_FALSE(dlg.m_colourLabel->isEnabled());
    dlg.m_monoButton->click();
    EXPECT_TRUE(dlg.m_colourEdit->isEnabled());
}

TEST_F(RenderOptionsTest, MakeDefaultWritesTheSettingsAndTheDisplayKeys) {
    StartApp();
    platform::Profile profile(QStringLiteral("t"), QStringLiteral("t"), Path(QStringLiteral("p.ini")));
    ProgramSettings settings;
    CRendOptDlg dlg(nullptr, &settings, &profile);
    dlg.m_values.background[0] = 26;
    dlg.m_values.background[1] = 255;
    dlg.m_values.lightLat = -12;
    dlg.m_values.showMesh = true;
    dlg.m_values.transparent = true;
    dlg.m_values.monochrome = 1;
    // Carries the values set above into the fields, which Make Default reads and checks again.
    dlg.Load();
    ASSERT_TRUE(dlg.OnMakeDefault());
    const QString d = QStringLiteral("Display");
    // The profile holds a colour part as a fraction with three decimals: 26 / 255 = 0.10196 gives
    // 0.102, and 255 gives 1.000. The settings keep the finer value.
    EXPECT_EQ(profile.getString(d, QStringLiteral("RenderBkRed"), {}), QStringLiteral("0.102"));
    EXPECT_EQ(profile.getString(d, QStringLiteral("RenderBkGreen"), {}), QStringLiteral("1.000"));
    EXPECT_EQ(profile.getString(d, QStringLiteral("RenderLightLat"), {}), QStringLiteral("-12"));
    EXPECT_EQ(profile.getString(d, QStringLiteral("RenderMeshes"), {}), QStringLiteral("yes"));
    EXPECT_EQ(profile.getString(d, QStringLiteral("RenderMonochrome"), {}), QStringLiteral("yes"));
    EXPECT_EQ(profile.getString(d, QStringLiteral("RenderTransparent"), {}), QStringLiteral("yes"));
    EXPECT_NEAR(settings.renderBkRed, 26 / 255.0, 1e-6);
    EXPECT_EQ(settings.renderLightLat, -12);
    EXPECT_TRUE(settings.renderMeshes);
    EXPECT_TRUE(RenderTransparentDefault());
    // This default lives outside the settings object and would carry over into later tests.
    SetRenderTransparentDefault(false);
    // A refused field writes nothing.
    Edit(dlg, 4)->setText(QStringLiteral("91"));
    // A value unlike the -12 written before and the refused 91, so a write of either would show.
    settings.renderLightLat = 5;
    messages.clear();
    EXPECT_FALSE(dlg.OnMakeDefault());
    EXPECT_EQ(settings.renderLightLat, 5);
}

TEST_F(RenderOptionsTest, RunAnswersWhetherAnythingChanged) {
    StartApp();
    // The same options go through all three runs: 10 accepted unedited answers 1, the edit to 45
    // answers 2 and is stored, and the 0 typed before the cancel answers 0 and leaves 45.
    RenderOptions o;
    o.lightLat = 10;
    AnswerNext({});
    EXPECT_EQ(RunRenderOptionsDialog(nullptr, o, nullptr, nullptr), 1);
    AnswerNext([](CRendOptDlg &dlg) { dlg.findChildren<QLineEdit *>().at(4)->setText(QStringLiteral("45")); });
    EXPECT_EQ(RunRenderOptionsDialog(nullptr, o, nullptr, nullptr), 2);
    EXPECT_EQ(o.lightLat, 45);
    AnswerNext([](CRendOptDlg &dlg) { dlg.findChildren<QLineEdit *>().at(4)->setText(QStringLiteral("0")); },
               false);
    EXPECT_EQ(RunRenderOptionsDialog(nullptr, o, nullptr, nullptr), 0);
    EXPECT_EQ(o.lightLat, 45);
}
