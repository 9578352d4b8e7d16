// The background-colour chooser of the result graphs: every swatch's graph
// colour index, Cancel, Esc and the title bar, and the choice kept from one
// use to the next.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "dialog_background_color.h"
#include "dialog_fixture.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

class BackgroundColorTest : public ::testing::Test {
protected:
    // Opens the chooser, presses a swatch (unless -1) and ends it.
    bool Choose(int swatch, std::function<void(BackgroundColorDialog *)> end, int16_t &index) {
        driver.Then([swatch, end](QWidget *w) {
            ASSERT_EQ(w->objectName(), "BGColor");
            auto *d = static_cast<BackgroundColorDialog *>(w);
            EXPECT_EQ(d->windowTitle(), "Select a background color");
            if (swatch >= 0) d->SSRibbon1[size_t(swatch)]->click();
            end(d);
        });
        return ChooseGraphBackground(&owner, index);
    }
    static void Ok(BackgroundColorDialog *d) { d->CmdOk->click(); }
    Answerer driver;
    QWidget owner;
};

TEST_F(BackgroundColorTest, EverySwatchGivesItsGraphColourIndex) {
    // Swatch order (rows of four) and the palette numbers they stand for.
    const int16_t index[16] = {0, 9, 11, 1, 3, 2, 5, 8, 4, 10, 6, 7, 13, 12, 15, 14};
    const uint32_t rgb[16] = {0x000000, 0xFF0000, 0xFFFF00, 0x800000, 0x808000, 0x008000, 0x800080, 0x808080,
                              0x000080, 0x00FF00, 0x008080, 0xC0C0C0, 0xFF00FF, 0x0000FF, 0xFFFFFF, 0x00FFFF};
    for (int s = 0; s < 16; ++s) {
        SCOPED_TRACE(s);
        int16_t got = -1;
        EXPECT_TRUE(Choose(s, Ok, got));
        EXPECT_EQ(got, index[s]);
        EXPECT_EQ(SwatchColor(s), rgb[s]);
        EXPECT_EQ(GraphIndexColor(index[s]), rgb[s]);
        // Geometry: four columns and four rows in index order.
        const QRect r = GraphBackgroundChooser(&owner).SSRibbon1[size_t(s)]->geometry();
        EXPECT_EQ(r.x(), (210 + 780 * (s % 4)) / 15);
        EXPECT_EQ(r.y(), (180 + 600 * (s / 4)) / 15);
    }
}

TEST_F(BackgroundColorTest, RefusalsKeepTheGraphAndTheChoiceLasts) {
    int16_t index = 99;
    // Opened and accepted once before, as after any earlier use: Enter
    // must still mean Ok at every later opening.
    EXPECT_TRUE(Choose(0, Ok, index));
    EXPECT_TRUE(Choose(15, Ok, index)); // yellow
    EXPECT_EQ(index, 14);
    index = 99;
    EXPECT_FALSE(Choose(
        3, [](BackgroundColorDialog *d) { d->CmdCancel->click(); }, index));
    EXPECT_FALSE(Choose(
        4, [](BackgroundColorDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }, index));
    EXPECT_EQ(index, 99);
    // Cancel keeps the pressed swatch: the next opening shows it.
    EXPECT_TRUE(Choose(
        -1,
        [](BackgroundColorDialog *d) {
            EXPECT_TRUE(d->SSRibbon1[4]->isChecked());
            d->CmdOk->click();
        },
        index));
    EXPECT_EQ(index, 3);
    // Closed by the title bar: refused, and the next opening starts afresh
    // on white.
    EXPECT_FALSE(Choose(
        0, [](BackgroundColorDialog *d) { d->close(); }, index));
    EXPECT_TRUE(Choose(
        -1,
        [](BackgroundColorDialog *d) {
            EXPECT_TRUE(d->SSRibbon1[14]->isChecked());
            QTest::keyClick(d, Qt::Key_Return);
        },
        index));
    EXPECT_EQ(index, 15);
}

} // namespace
