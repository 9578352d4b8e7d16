// The colour picker as a user meets it: a press that leaves its swatch
// chooses nothing and gives the label back, a double click chooses and
// closes, a code typed in the box is taken when it lies in 0..255, and the
// dotted frame follows the chosen swatch. The dialog is grabbed and its
// pixels read.
#include "dialogs/color_pick_dlg.h"

#include "support/fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Swatch i as drawn, from the dialog's layout of 25 x 20 pixel swatches in
// four columns 35 pixels apart and rows 30 apart, from (15, 10).
QRect Swatch(int i) { return QRect(QPoint(15 + 35 * (i % 4), 10 + 30 * (i / 4)), QSize(25, 20)); }

// The palette's sixteen colours: a set bit 0.67 below 8 and 1 from 8, a
// clear bit 0 below 8 and 0.33 from 8, with the five exceptions; each
// component times 255, cut to a whole number.
QRgb PaletteRgb(int i) {
    static const double table[16][3] = {{0, 0, 0},          {0, 0, 0.67},       {0, 0.67, 0},    {0, 0.67, 0.67},
                                        {0.67, 0, 0},       {0.67, 0, 0.67},    {0.67, 0.33, 0}, {0.67, 0.67, 0.67},
                                        {0.33, 0.33, 0.33}, {0.33, 0.33, 1},    {0, 1, 0},       {0, 1, 1},
                                        {1, 0.33, 0.33},    {1, 0.33, 1},       {1, 1, 0},       {1, 1, 1}};
    auto c = [](double v) { return int(float(v) * 255); };
    return qRgb(c(table[i][0]), c(table[i][1]), c(table[i][2]));
}

class ColourPicker : public CorviewFixture {
protected:
    // Runs the picker on a colour; `user` acts on it once it shows. The
    // dialog's result.
    int Run(int colour, const std::function<void(CColorPickDlg &)> &user) {
        CColorPickDlg dlg;
        dlg.m_color = colour;
        QTimer::singleShot(0, [&] {
            user(dlg);
            // Whatever the user left open is cancelled.
            if (dlg.isVisible()) dlg.reject();
        });
        const int result = dlg.exec();
        chosen = dlg.m_color;
        return result;
    }
    static QImage Shot(CColorPickDlg &dlg, const char *name) {
        const QImage img = dlg.grab().toImage();
        img.save(QStringLiteral("/tmp/vesmar_shots/%1").arg(QLatin1String(name)));
        return img;
    }
    // Pixels inside swatch i that differ from its colour (its label).
    static int LabelPixels(const QImage &img, int i) {
        const QRect r = Swatch(i);
        const QRgb fill = PaletteRgb(i);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += (img.pixel(x, y) & 0xffffff) != (fill & 0xffffff);
        return n;
    }
    // Black pixels on the dotted frame 2 pixels outside swatch i.
    static int FramePixels(const QImage &img, int i) {
        const QRect r = Swatch(i).adjusted(-2, -2, 2, 2);
        int n = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(img.pixel(x, r.top())) < 40;
        return n;
    }
    static QPushButton *Ok(QDialog &dlg) {
        return dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    }
    int chosen = -1;
};

TEST_F(ColourPicker, PressOffTheSwatchChoosesNothingAndRestoresItsLabel) {
    int merged = -1, restored = -1, framedOld = -1, framedNew = -1;
    EXPECT_EQ(Run(3,
                  [&](CColorPickDlg &dlg) {
                      const QRect five = Swatch(5);
                      framedOld = FramePixels(Shot(dlg, "colour_pick_start.png"), 3);
                      QTest::mousePress(&dlg, Qt::LeftButton, {}, five.center());
                      merged = LabelPixels(Shot(dlg, "colour_pick_pressed.png"), 5);
                      QTest::mouseMove(&dlg, Swatch(10).center());
                      QTest::mouseRelease(&dlg, Qt::LeftButton, {}, Swatch(10).center());
                      const QImage after = Shot(dlg, "colour_pick_released_off.png");
                      restored = LabelPixels(after, 5);
                      framedNew = FramePixels(after, 3);
                      EXPECT_EQ(dlg.CodeEdit()->text(), QStringLiteral("3"));
                      EXPECT_EQ(dlg.PressedSwatch(), -1);
                      QTest::mouseClick(Ok(dlg), Qt::LeftButton);
                  }),
              QDialog::Accepted);
    EXPECT_EQ(chosen, 3);
    EXPECT_EQ(merged, 0); // the label merges with its swatch while pressed
    EXPECT_GT(restored, 0);
    EXPECT_GT(framedOld, 0);
    EXPECT_EQ(framedNew, framedOld);
}

// The label follows the pointer while the button is held: back with its
// colour off the pressed swatch, merged again on it, and a release there
// after the round trip chooses the swatch.
TEST_F(ColourPicker, PressedLabelFollowsThePointerOffAndBackOn) {
    int off = -1, on = -1;
    EXPECT_EQ(Run(3,
                  [&](CColorPickDlg &dlg) {
                      const QPoint five = Swatch(5).center();
                      QTest::mousePress(&dlg, Qt::LeftButton, {}, five);
                      QTest::mouseMove(&dlg, Swatch(10).center());
                      off = LabelPixels(Shot(dlg, "colour_pick_moved_off.png"), 5);
                      QTest::mouseMove(&dlg, five + QPoint(2, 1));
                      on = LabelPixels(Shot(dlg, "colour_pick_moved_back.png"), 5);
                      QTest::mouseRelease(&dlg, Qt::LeftButton, {}, five + QPoint(2, 1));
                      EXPECT_EQ(dlg.CodeEdit()->text(), QStringLiteral("5"));
                      QTest::mouseClick(Ok(dlg), Qt::LeftButton);
                  }),
              QDialog::Accepted);
    EXPECT_GT(off, 0);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(chosen, 5);
}

// The dotted frame runs two pixels clear of the chosen swatch on all four
// sides, and no further out on its right and bottom.
// Every swatch in its place and its palette colour: the pixels of its
// lower right part (clear of the label) and none beyond its edges.
TEST_F(ColourPicker, SwatchesShowThePaletteInTheirPlaces) {
    QImage img;
    Run(-1, [&](CColorPickDlg &dlg) { img = Shot(dlg, "colour_pick_swatches.png"); });
    ASSERT_FALSE(img.isNull());
    for (int i = 0; i < 16; ++i) {
        const QRect r = Swatch(i);
        for (const QPoint &p : {r.bottomRight(), QPoint(r.right() - 5, r.bottom() - 3), QPoint(r.left(), r.bottom())})
            EXPECT_EQ(img.pixel(p) & 0xffffff, PaletteRgb(i) & 0xffffff) << i << " at " << p.x() << "," << p.y();
        if (i != 7 && i != 8)
            for (const QPoint &p : {QPoint(r.right() + 1, r.bottom()), QPoint(r.left(), r.bottom() + 1)})
                EXPECT_NE(img.pixel(p) & 0xffffff, PaletteRgb(i) & 0xffffff) << i << " beyond, at " << p.x() << ","
                                                                          << p.y();
    }
}

TEST_F(ColourPicker, FrameRunsTwoPixelsOutsideEverySide) {
    QImage img;
    Run(6, [&](CColorPickDlg &dlg) { img = Shot(dlg, "colour_pick_frame.png"); });
    ASSERT_FALSE(img.isNull());
    const QRect r = Swatch(6);
    auto column = [&](int x) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            n += qGray(img.pixel(x, y)) < 40;
        return n;
    };
    auto row = [&](int y) {
        int n = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(img.pixel(x, y)) < 40;
        return n;
    };
    EXPECT_GT(column(r.left() - 2), 0);
    EXPECT_GT(column(r.right() + 2), 0);
    EXPECT_GT(row(r.top() - 2), 0);
    EXPECT_GT(row(r.bottom() + 2), 0);
    EXPECT_EQ(column(r.right() + 3), 0);
    EXPECT_EQ(row(r.bottom() + 3), 0);
    EXPECT_EQ(column(r.left() - 1) + column(r.right() + 1) + row(r.top() - 1) + row(r.bottom() + 1), 0);
}

TEST_F(ColourPicker, ClickMovesTheFrameAndDoubleClickChoosesAndCloses) {
    int oldFrame = -1, newFrame = -1;
    EXPECT_EQ(Run(3,
                  [&](CColorPickDlg &dlg) {
                      QTest::mouseClick(&dlg, Qt::LeftButton, {}, Swatch(12).center());
                      const QImage img = Shot(dlg, "colour_pick_clicked.png");
                      oldFrame = FramePixels(img, 3);
                      newFrame = FramePixels(img, 12);
                      EXPECT_EQ(dlg.CodeEdit()->text(), QStringLiteral("12"));
                      // A double click on another swatch: its first click
                      // makes it current, the second closes with OK.
                      const QPoint nine = Swatch(9).center();
                      QTest::mouseClick(&dlg, Qt::LeftButton, {}, nine);
                      QTest::mouseDClick(&dlg, Qt::LeftButton, {}, nine);
                  }),
              QDialog::Accepted);
    EXPECT_EQ(chosen, 9);
    EXPECT_EQ(oldFrame, 0);
    EXPECT_GT(newFrame, 0);
    // A double click off every swatch closes nothing.
    EXPECT_EQ(Run(4, [](CColorPickDlg &dlg) { QTest::mouseDClick(&dlg, Qt::LeftButton, {}, QPoint(2, 2)); }),
              QDialog::Rejected);
}

TEST_F(ColourPicker, TypedCodeIsTakenWithinItsRange) {
    struct Case {
        const char *typed;
        bool taken;
        int colour;
    } cases[] = {{"200", true, 200}, {"0", true, 0},   {"255", true, 255},
                 {"256", false, 7},  {"-1", false, 7}, {"x", false, 7}};
    for (const Case &c : cases) {
        messages.clear();
        const int result = Run(7, [&](CColorPickDlg &dlg) {
            dlg.CodeEdit()->setText(QString::fromLatin1(c.typed));
            QTest::mouseClick(Ok(dlg), Qt::LeftButton);
        });
        EXPECT_EQ(result == QDialog::Accepted, c.taken) << c.typed;
        EXPECT_EQ(chosen, c.colour) << c.typed;
        EXPECT_EQ(MessageTexts(),
                  c.taken ? QStringList()
                          : QStringList{QStringLiteral("Please enter an integer between 0 and 255.")})
            << c.typed;
    }
}

} // namespace
