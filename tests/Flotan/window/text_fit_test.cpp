// Every caption and value of the main window's tabs and of every dialog and
// result window fits its control in the font in use, at the window's own
// start size: no label cuts off leading digits, no box scrolls its text, no
// two controls overlap. Checked with the values of a box barge as typed by
// a user, with a displacement of six digits, and with the longest text each
// mask can give.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "dialog_fixture.h"
#include "main_form.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

QString Plain(QString text) {
    text.remove(QRegularExpression("&(?=[^&])"));
    return text;
}

// The rectangle a widget's text is drawn in, and the text; empty when the
// widget shows no single-line text.
struct TextPlace {
    QRect rect;
    QString text;
};

TextPlace PlaceOf(QWidget *w) {
    QStyle *st = w->style();
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (l->text().isEmpty() || l->wordWrap() || Qt::mightBeRichText(l->text())) return {};
        QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        return {r, l->text()};
    }
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        opt.lineWidth = e->hasFrame() ? st->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        QRect r = st->subElementRect(QStyle::SE_LineEditContents, &opt, e);
        r = r.marginsRemoved(e->textMargins()).adjusted(2, 0, -2, 0); // the edit's own side margins
        return {r, e->text()};
    }
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        if (b->text().isEmpty()) return {};
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.rect = b->rect();
        opt.text = b->text();
        QStyle::SubElement se = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox *>(b)) se = QStyle::SE_CheckBoxContents;
        if (qobject_cast<QRadioButton *>(b)) se = QStyle::SE_RadioButtonContents;
        QRect r = qobject_cast<QToolButton *>(b) ? b->rect() : st->subElementRect(se, &opt, b);
        return {r, Plain(b->text())};
    }
    if (auto *g = qobject_cast<QGroupBox *>(w)) {
        if (g->title().isEmpty()) return {};
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.rect = g->rect();
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect label = st->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        return {label.intersected(g->rect()), Plain(g->title())};
    }
    return {};
}

// What does not fit in a window: each text wider or taller than its place,
// and each pair of text places that overlap.
QStringList Misfits(QWidget *window) {
    QStringList bad;
    struct Placed {
        QWidget *w;
        QRect inWindow;
    };
    std::vector<Placed> placed;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->window() != window) continue;
        const TextPlace p = PlaceOf(w);
        if (p.text.isNull() && p.rect.isNull()) continue;
        const QFontMetrics fm(w->font());
        const QString who =
            w->metaObject()->className() + QStringLiteral(" ") + w->objectName() + " \"" + p.text + "\"";
        // A text of several lines: its longest line, all its lines high.
        const QStringList lines = p.text.split('\n');
        int need = 0;
        for (const QString &line : lines)
            need = std::max(need, fm.horizontalAdvance(line));
        const int high = fm.height() + int(lines.size() - 1) * fm.lineSpacing();
        if (need > p.rect.width())
            bad << QStringLiteral("%1: %2 px wide in %3").arg(who).arg(need).arg(p.rect.width());
        if (high > p.rect.height() + 2)
            bad << QStringLiteral("%1: %2 px high in %3").arg(who).arg(high).arg(p.rect.height());
        if (!qobject_cast<QGroupBox *>(w))
            placed.push_back({w, QRect(w->mapTo(window, QPoint()), w->size())});
        else
            placed.push_back({w, p.rect.translated(w->mapTo(window, QPoint()))});
    }
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const Placed &a = placed[i], &b = placed[j];
            if (a.w->isAncestorOf(b.w) || b.w->isAncestorOf(a.w)) continue;
            if (a.inWindow.intersects(b.inWindow))
                bad << QStringLiteral("%1 %2 overlaps %3 %4")
                           .arg(a.w->metaObject()->className(), a.w->objectName(),
                                b.w->metaObject()->className(), b.w->objectName());
        }
    return bad;
}

// The longest text a mask-formatted field can show: its number part (the
// blank-padded field, or the plain number of a box) becomes a negative
// number that fills maskLength characters.
QString Longest(const QString &text, int maskLength) {
    if (text.startsWith(QLatin1String("-99"))) return text; // made already
    const QString trimmed = text.trimmed();
    const int space = trimmed.indexOf(' ');
    const QString number = space < 0 ? trimmed : trimmed.left(space);
    const QString unit = space < 0 ? QString() : trimmed.mid(space);
    const int point = number.indexOf('.');
    const int decimals = point < 0 ? 0 : int(number.size()) - point - 1;
    QString digits(maskLength - (decimals ? decimals + 1 : 0), QLatin1Char('9'));
    if (decimals) digits += '.' + QString(decimals, QLatin1Char('9'));
    return '-' + digits + unit;
}

class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Flotan", "Flotan").clear();
        ASSERT_TRUE(dir.isValid());
        barge = dir.filePath("barge.ofe");
        WriteBoxOffsets(barge, 20, 6, 4);
        form = std::make_unique<MainForm>();
        form->SetStartState();
        // The window as the program shows it: its own start size.
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 120000));
        ASSERT_TRUE(form->OpenChosenFile(barge));
    }

    void Apply(Input in, const QString &text) {
        NumberBox *b = form->Boxes2[size_t(in)];
        b->setText(text);
        form->ApplyFromBox(*b, false);
        QApplication::processEvents();
    }

    // Each tab in turn, with its misfits; prepare runs after the tab is
    // shown (showing a tab refreshes its values). A picture of the
    // Hydrostatics tab is kept in the test's folder and, for a look, in the
    // shared temporary folder.
    QStringList CheckTabs(const QString &shotName, const std::function<void()> &prepare = {}) {
        QStringList bad;
        for (int t = 0; t < form->SSTab1->count(); ++t) {
            if (!form->SSTab1->isTabEnabled(t)) continue;
            form->SSTab1->setCurrentIndex(t);
            QApplication::processEvents();
            if (prepare) prepare();
            // A label that grows with its text passes the request on from
            // layout to layout (frame, page, scrolling area), a round of
            // events each.
            for (int round = 0; round < 4; ++round)
                QApplication::processEvents();
            for (const QString &m : Misfits(form.get()))
                bad << form->SSTab1->tabText(t) + ": " + m;
            if (t == TabHydrostatics) {
                const QImage img = form->grab().toImage();
                img.save(dir.filePath(shotName));
                img.save(QDir::temp().filePath(shotName));
            }
        }
        return bad;
    }

    QTemporaryDir dir;
    QString barge;
    std::unique_ptr<MainForm> form;
};

TEST_F(TextFitTest, TabsFitTheBoxBargeAtTheStartSize) {
    // 20 x 6 m sunk 2 m: 240 m^3, 120 m^2, a six-digit displacement in kg.
    Apply(Input::Sink, "2");
    ASSERT_EQ(form->Result("LblVolume")->text().trimmed(), "240.00 m^3");
    ASSERT_EQ(form->Result("LblWPArea")->text().trimmed(), "120.00 m^2");
    EXPECT_EQ(CheckTabs("flotan_fit_box_barge.png"), QStringList());
    EXPECT_EQ(form->Result("LblSpecWt")->text().trimmed(), "1026.500000 kg/m^3");
    // Six digits before the point in the displacement box and its twin.
    Apply(Input::Sink, "3.9");
    ASSERT_GE(form->hull.Displ, 100000.f);
    ASSERT_EQ(form->Boxes2[size_t(Input::Displ)]->text().indexOf('.'), 6);
    EXPECT_EQ(CheckTabs("flotan_fit_six_digit_displacement.png"), QStringList());
}

TEST_F(TextFitTest, TabsFitTheLongestTextOfEveryMask) {
    // The longest unit words: millimetres and kilograms (moments "kg-mm").
    // Sea water in those units, so that every value is one the hull can
    // have (the displacement-length ratio of a real hull).
    form->hull.LengthUnit = "mm";
    form->hull.WeightUnit = "kg";
    form->hull.SpecWt = 1.0265e-6f;
    Apply(Input::Sink, "2");
    auto longest = [this] {
        // Padded fields: the mask's length is the field's.
        for (QLabel *l : form->findChildren<QLabel *>(QRegularExpression("^Lbl"))) {
            if (!QFontInfo(l->font()).fixedPitch() || l->text().isEmpty()) continue;
            const QString t = l->text();
            const int field = int(t.indexOf(' ', int(t.size() - t.trimmed().size())));
            l->setText(Longest(t, field < 0 ? int(t.size()) : field));
        }
        for (int i = 0; i < kInputCount; ++i) {
            const bool displ = i == int(Input::Displ);
            form->Boxes[size_t(i)]->setText(Longest(form->Boxes[size_t(i)]->text(), displ ? 11
                                                                                    : i == int(Input::Heel)
                                                                                        ? 7
                                                                                        : 8));
            form->Boxes2[size_t(i)]->setText(Longest(form->Boxes2[size_t(i)]->text(), displ ? 11 : 10));
        }
        form->LblCritPt[0]->setText("Deck edge");
        form->LblCritPtHt[0]->setText("-99999.999");
    };
    longest();
    ASSERT_EQ(form->Result("LblRML")->text(), "-999999999.99 kg-mm");
    ASSERT_EQ(form->Result("LblSpecWt")->text(), "-999999.999999 kg/mm^3");
    ASSERT_EQ(form->Boxes[size_t(Input::Displ)]->text(), "-99999999.99");
    EXPECT_EQ(CheckTabs("flotan_fit_longest.png", longest), QStringList());
    // The heeled frame shares the place of the initial one.
    EXPECT_EQ(CheckTabs("flotan_fit_heeled.png",
                        [&] {
                            longest();
                            form->FrameInitial->setVisible(false);
                            form->FrameHeeled->setVisible(true);
                        }),
              QStringList());
}

// The part of a widget its ancestors let show, in the widget's own
// coordinates.
QRect ShownPart(QWidget *w) {
    QRect r = w->rect();
    for (QWidget *a = w->parentWidget(); a; a = a->parentWidget()) {
        r &= QRect(w->mapFrom(a, QPoint()), a->size());
        if (a->isWindow()) break;
    }
    return r;
}

// The texts of a window that its edges or a scrolled page's edges cut.
QStringList CutTexts(QWidget *window) {
    QStringList cut;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->window() != window) continue;
        const TextPlace p = PlaceOf(w);
        if (p.text.isEmpty() || ShownPart(w).contains(p.rect)) continue;
        cut << w->metaObject()->className() + QStringLiteral(" ") + w->objectName() + " \"" + p.text + "\"";
    }
    return cut;
}

// On a screen of 1280 x 1024 the window shows every page whole; it can be
// made as small as its design size, where the pages scroll and every
// number is still whole once scrolled to.
TEST_F(TextFitTest, WindowFitsAScreenOf1280By1024AndScrollsAtItsSmallestSize) {
    form->hull.LengthUnit = "m";
    form->hull.WeightUnit = "kg";
    Apply(Input::Sink, "3.9");
    ASSERT_GE(form->hull.Displ, 100000.f);
    const QSize start = form->size();
    std::printf("start %d x %d, smallest %d x %d, pages need", start.width(), start.height(),
                form->minimumWidth(), form->minimumHeight());
    for (int t = 0; t < form->SSTab1->count(); ++t) {
        if (auto *area = qobject_cast<QScrollArea *>(form->SSTab1->widget(t)))
            std::printf(" %d x %d", area->widget()->minimumSizeHint().width(),
                        area->widget()->minimumSizeHint().height());
    }
    std::printf("\n");
    EXPECT_LE(start.width(), 1280);
    EXPECT_LE(start.height(), 1024);
    EXPECT_LE(form->minimumWidth(), 794);
    EXPECT_LE(form->minimumHeight(), 568);
    const QStringList tabs = {"offsets", "hydrostatics", "sections"};
    for (const QSize size : {QSize(1280, 1024), QSize(1, 1)}) {
        form->resize(size);
        QApplication::processEvents();
        const bool smallest = size.width() == 1;
        if (smallest) {
            EXPECT_EQ(form->size(), form->minimumSize());
        } else {
            EXPECT_EQ(form->size(), size);
        }
        for (int t = 0; t < form->SSTab1->count(); ++t) {
            form->SSTab1->setCurrentIndex(t);
            QApplication::processEvents();
            const QString where = QStringLiteral("%1 at %2 x %3: ")
                                      .arg(form->SSTab1->tabText(t))
                                      .arg(form->width())
                                      .arg(form->height());
            for (const QString &m : Misfits(form.get()))
                ADD_FAILURE() << (where + m).toStdString();
            const QString shot =
                QStringLiteral("flotan_window_%1_%2.png").arg(smallest ? "smallest" : "1280x1024", tabs[t]);
            const QImage img = form->grab().toImage();
            img.save(dir.filePath(shot));
            img.save(QDir::temp().filePath(shot));
            auto *area = qobject_cast<QScrollArea *>(form->SSTab1->widget(t));
            ASSERT_NE(area, nullptr);
            if (!smallest) {
                // Nothing to scroll to: every text shows whole at once.
                EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << where.toStdString();
                EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << where.toStdString();
                for (const QString &c : CutTexts(form.get()))
                    ADD_FAILURE() << (where + "cut " + c).toStdString();
                continue;
            }
            // Every text, scrolled to, shows whole.
            for (QWidget *w : area->widget()->findChildren<QWidget *>()) {
                const TextPlace p = PlaceOf(w);
                if (!w->isVisibleTo(form.get()) || p.text.isEmpty()) continue;
                const QRect text = p.rect.translated(w->mapTo(area->widget(), QPoint()));
                area->ensureVisible(text.center().x(), text.center().y(), text.width() / 2 + 1,
                                    text.height() / 2 + 1);
                QApplication::processEvents();
                if (!ShownPart(w).contains(p.rect))
                    ADD_FAILURE() << (where + "cut when scrolled to: " + w->objectName() + " \"" + p.text +
                                      "\"")
                                         .toStdString();
            }
        }
    }
}

// Every dialog and result window the menus open, checked as it is shown.
TEST_F(TextFitTest, DialogsAndResultWindowsFit) {
    Answerer answer;
    // The barge floating at its weight (1.5 m draft) with sink, trim and
    // heel free, as a model with a known weight opens: every command of
    // the menus is open.
    Hull &h = form->hull;
    h.ModelCGKnown = true;
    h.ModelWeight = float(kWeight);
    h.ModelUnits = 2; // m - kg
    h.CG[0][0] = 10, h.CG[1][0] = 0, h.CG[2][0] = 1;
    ASSERT_TRUE(form->OpenInputFile(barge, 0));
    ASSERT_TRUE(h.SinkFree);
    ASSERT_NEAR(h.Sink, kDraft, 1e-3);
    QStringList bad, seen;
    auto check = [&](QWidget *w) {
        QApplication::processEvents();
        seen << w->objectName();
        for (const QString &m : Misfits(w))
            bad << w->objectName() + ": " + m;
    };
    auto checkAndRefuse = [&](QWidget *w) {
        check(w);
        if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
    };
    auto checkAndAccept = [&](QWidget *w) {
        check(w);
        if (auto *ok = w->findChild<QPushButton *>("CmdOk")) ok->click();
        // A set-up that refused its values stays open: the messages tell.
        if (w->isVisible())
            if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
    };
    for (QAction *a :
         {form->MnuEditUnits, form->MnuEditOrientation, form->MnuEditCritPts, form->MnuEditPreferences,
          form->MnuEditAddWt, form->MnuToolsZCGfromRMPD, form->MnuToolsFreeboards, form->MnuToolsDrafts,
          form->findChild<QAction *>("MnuHelpAbout")}) {
        ASSERT_TRUE(a && a->isEnabled()) << (a ? a->objectName().toStdString() : "missing");
        answer.Then(checkAndRefuse);
        a->trigger();
        QApplication::processEvents();
    }
    // The set-up dialogs, then the result windows they lead to.
    for (QAction *a : {form->MnuCurvesForm, form->MnuCurvesStability}) {
        answer.Then(checkAndAccept);
        answer.Then(checkAndRefuse);
        a->trigger();
        QApplication::processEvents();
    }
    answer.Then(checkAndRefuse);
    form->MnuCurvesSection->trigger();
    QApplication::processEvents();
    EXPECT_GE(seen.size(), 14) << seen.join(", ").toStdString();
    EXPECT_EQ(bad, QStringList());
    for (const auto &m : answer.messages)
        ADD_FAILURE() << "unexpected message: " << m.text.toStdString();
}

} // namespace
