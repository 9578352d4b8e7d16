// Printing a model view and pointing its camera along or normal to picked
// objects, on a real display (run under Xvfb). Printing goes to a PDF file
// that pdftoppm turns back into a picture: the view's picture must sit at
// the page's top left corner, fill 95 % of the page's width or height and
// keep the window's proportions. The camera's direction is checked through
// the view's own projection: a point and the point moved along the wanted
// direction land on the same pixel, the moved one deeper.
#include "app/main_frame.h"
#include "dialogs/view_along_dlg.h"
#include "document/vzf_doc.h"
#include "views/render_view.h"
#include "views/wire_view.h"

#include "support/fixture.h"
#include "support/write_failures.h"

#include <platform/file_viewer_dlg.h>
#include <platform/printer.h>

#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

namespace {

// Pictures kept for looking at by eye when VIEW_PRINT_SHOTS names a folder.
void Keep(const QImage &img, const QString &name) {
    const QByteArray folder = qgetenv("VIEW_PRINT_SHOTS");
    if (!folder.isEmpty()) img.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name);
}

class ViewPrintTest : public CorviewFixture {
protected:
    void TearDown() override {
        platform::SetPrintDialogFunction({});
        platform::SetPrintPreviewFunction({});
        CorviewFixture::TearDown();
    }
    void Open(const QString &path) {
        StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        WaitIdle();
    }
    void OpenWorkBoat() {
        const QString path = Path(QStringLiteral("workboat.vz2"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"), path));
        Open(path);
    }
    void WaitIdle() {
        QElapsedTimer t;
        t.start();
        while (app->IdleActive() && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(app->IdleActive()) << "waited 120 s for the idle work to end, which never came";
        QCoreApplication::processEvents();
    }
    QAction *Action(int command) const {
        for (QAction *m : frame->menuBar()->actions())
            if (QAction *a = Find(m->menu(), command)) return a;
        return nullptr;
    }
    static QAction *Find(QMenu *menu, int command) {
        if (!menu) return nullptr;
        for (QAction *a : menu->actions()) {
            if (a->data().toInt() == command && !a->menu()) return a;
            if (QAction *s = Find(a->menu(), command)) return s;
        }
        return nullptr;
    }
    kx_OBJ Obj(const char *name) { return kx_GetObjectFromName(doc->Model(), name); }
    // The page printed into a PDF file, as pdftoppm draws it (72 dpi).
    static QImage PdfPage(const QString &pdf) {
        const QString prefix = pdf + QStringLiteral("-page");
        QProcess p;
        p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), pdf, prefix});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
        return QImage(prefix + QStringLiteral(".png"));
    }
    // The box of the pixels that are not white.
    static QRect Inked(const QImage &img) {
        int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 245 && c.green() > 245 && c.blue() > 245) continue;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
    }
    // Pixels inside the box that are neither the black background nor white:
    // the drawing of the hull.
    static int Drawn(const QImage &img, const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                const int m = std::max({c.red(), c.green(), c.blue()});
                if (m > 60 && !(c.red() > 245 && c.green() > 245 && c.blue() > 245)) ++n;
            }
        return n;
    }
    // Prints with File/Print into a PDF file of the given orientation and
    // checks the page: the picture at the top left, 95 % of the page across
    // (a picture wider than the page) or down (a taller one), in the
    // picture's proportions, with the hull drawn; the screen picture is then
    // drawn again at its size.
    void PrintAndCheck(CDIBBufferedView *view, QPageLayout::Orientation orientation, const QString &name) {
        const QSize screen = view->PictureSize();
        ASSERT_FALSE(screen.isEmpty());
        const QString pdf = Path(name + QStringLiteral(".pdf"));
        platform::SetPrintDialogFunction([&](QWidget *, QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setResolution(150);
            printer.setFullPage(true);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(orientation);
            return true;
        });
        QAction *print = Action(57607);
        ASSERT_NE(print, nullptr);
        frame->UpdateCommandUINow();
        ASSERT_TRUE(print->isEnabled());
        print->trigger();
        EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
        const QImage page = PdfPage(pdf);
        ASSERT_FALSE(page.isNull()) << pdf.toStdString();
        Keep(page, name + QStringLiteral(".png"));
        const QRect ink = Inked(page);
        ASSERT_TRUE(ink.isValid());
        const double a = double(screen.width()) / screen.height();
        const double p = double(page.width()) / page.height();
        EXPECT_LE(ink.left(), 1);
        EXPECT_LE(ink.top(), 1);
        if (a >= p) {
            EXPECT_NEAR(double(ink.width()) / page.width(), 0.95, 0.01);
        } else {
            EXPECT_NEAR(double(ink.height()) / page.height(), 0.95, 0.01);
        }
        EXPECT_NEAR(double(ink.width()) / ink.height(), a, 0.02 * a);
        EXPECT_GT(Drawn(page, ink), 200);
        // The screen picture is made again at its old size and drawn.
        EXPECT_EQ(view->PictureSize(), screen);
        WaitIdle();
        EXPECT_TRUE(view->IsComplete());
    }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
};

} // namespace

TEST(PrintPicture, SizedToThePageAndStretchedTo95PercentOfIt) {
    struct Case {
        QSize picture, page, print, stretch;
    } cases[] = {
        // Wider than the page: half the page's width, then 95 % of it.
        {{800, 400}, {1000, 1400}, {500, 250}, {950, 475}},
        // Taller than the page: half its height, then 95 % of it.
        {{300, 900}, {1000, 1400}, {233, 700}, {443, 1330}},
        // The same ratio as the page counts as wider.
        {{500, 700}, {1000, 1400}, {500, 700}, {950, 1330}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CDIBBufferedView::PrintPictureSize(c.picture, c.page), c.print) << c.picture.width();
        EXPECT_EQ(CDIBBufferedView::PrintStretchRect(c.picture, c.page), QRect(QPoint(0, 0), c.stretch))
            << c.picture.width();
    }
    EXPECT_TRUE(CDIBBufferedView::PrintPictureSize(QSize(), QSize(10, 10)).isEmpty());
}

TEST_F(ViewPrintTest, WireframeAndRenderViewsPrintAtThePagesRatio) {
    OpenWorkBoat();
    CWireView *wire = frame->ActiveWireView();
    ASSERT_NE(wire, nullptr);
    ASSERT_TRUE(wire->IsComplete());
    // A wide window on a portrait page fills the page's width.
    PrintAndCheck(wire, QPageLayout::Portrait, QStringLiteral("wireframe_portrait"));

    CRenderView *render = OpenRenderView(frame, doc, true);
    ASSERT_NE(render, nullptr);
    // A narrow, tall render window.
    QWidget *child = render->parentWidget();
    while (child && !qobject_cast<QMdiSubWindow *>(child))
        child = child->parentWidget();
    ASSERT_NE(child, nullptr);
    child->resize(420, 640);
    WaitIdle();
    render->ZoomAll();
    WaitIdle();
    ASSERT_TRUE(render->IsComplete());
    // The render window is narrower than a landscape page: its height fills
    // the page.
    ASSERT_LT(double(render->PictureSize().width()) / render->PictureSize().height(), std::sqrt(2.0));
    PrintAndCheck(render, QPageLayout::Landscape, QStringLiteral("render_landscape"));
}

TEST_F(ViewPrintTest, PrintPreviewDrawsTheSamePageAndSetupKeepsThePrinter) {
    OpenWorkBoat();
    CWireView *wire = frame->ActiveWireView();
    ASSERT_NE(wire, nullptr);
    const QString pdf = Path(QStringLiteral("preview.pdf"));
    int pages = 0;
    platform::SetPrintPreviewFunction([&](QWidget *, const platform::PrintPaintFunction &paint) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setFullPage(true);
        paint(printer);
        ++pages;
    });
    QAction *preview = Action(57609);
    ASSERT_NE(preview, nullptr);
    preview->trigger();
    EXPECT_EQ(pages, 1);
    const QImage page = PdfPage(pdf);
    ASSERT_FALSE(page.isNull());
    const QRect ink = Inked(page);
    EXPECT_NEAR(double(ink.width()) / page.width(), 0.95, 0.01);
    EXPECT_GT(Drawn(page, ink), 200);

    // Print Setup goes through the printer's dialog; cancelling it leaves
    // the printer as it was.
    bool asked = false;
    platform::SetPrintDialogFunction([&](QWidget *, QPrinter &) {
        asked = true;
        return false;
    });
    const auto before = platform::CurrentPrinter().pageLayout().orientation();
    QAction *setup = Action(57606);
    ASSERT_NE(setup, nullptr);
    setup->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(platform::CurrentPrinter().pageLayout().orientation(), before);
}

namespace {

// Points, a line through a and c with a bead half way, a plane through a,
// b and d, a frame on a, b, c (x along a-b, z up) and a flat curve.
QByteArray AlongModel() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
           "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
           "AbsPoint d 12 1 / 0 4 2 ;\n"
           "Line ln 1 1 10x1 / * a c ;\n"
           "AbsBead bd 1 1 / ln 0.5 ;\n"
           "Plane3 pl 5 1 / a b d ;\n"
           "Frame3 fr 5 1 / a b c ;\n"
           "BCurve k 10 1 8x2 / * 3\n    { a b c } ;\n"
           "EndModel;\n";
}

} // namespace

TEST_F(ViewPrintTest, ViewAlongAndNormalToTurnTheCameraToThePickedObject) {
    const QString path = Path(QStringLiteral("along.vz2"));
    ASSERT_TRUE(WriteAll(path, AlongModel()));
    Open(path);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    for (const char *name : {"ln", "bd", "pl", "fr", "k"})
        ASSERT_EQ(kx_ForceValidTable(Obj(name)), 1) << name;

    // Runs a command whose dialog the filler sets; the dialog's title is
    // kept. False when no dialog came.
    QString title;
    auto run = [&](int command, const std::function<void(CViewAlongDlg *)> &fill) {
        title.clear();
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<CViewAlongDlg *>(QApplication::activeModalWidget());
            if (!dlg) return;
            seen = true;
            title = dlg->windowTitle();
            fill(dlg);
            Keep(dlg->grab().toImage(), QStringLiteral("dialog_%1.png").arg(command));
            dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QAction *a = Action(command);
        if (!a) return false;
        frame->UpdateCommandUINow();
        if (!a->isEnabled()) return false;
        a->trigger();
        return seen;
    };
    auto check = [](CViewAlongDlg *dlg, const char *box, bool on) {
        dlg->findChild<QCheckBox *>(QLatin1String(box))->setChecked(on);
    };
    auto pick = [&](std::initializer_list<const char *> names) {
        doc->ClearSelection();
        for (const char *n : names)
            doc->AppendToSelection(Obj(n));
        frame->UpdateCommandUINow();
    };
    // The camera looks along v when the view's projection sends the target
    // and the target moved along v to one pixel, the moved one deeper.
    auto looksAlong = [&](const double *v) {
        view->ComputeMatrices();
        const double *t = view->Cam().target;
        const double s = view->SceneSize() / 4;
        const double q[3] = {t[0] + s * v[0], t[1] + s * v[1], t[2] + s * v[2]};
        double w0[3], w1[3];
        if (!view->Project(t, w0) || !view->Project(q, w1)) return ::testing::AssertionFailure() << "no projection";
        if (std::fabs(w0[0] - w1[0]) > 1e-6 * (1 + std::fabs(w0[0])) ||
            std::fabs(w0[1] - w1[1]) > 1e-6 * (1 + std::fabs(w0[1])))
            return ::testing::AssertionFailure()
                   << "moves across the picture: " << w0[0] << "," << w0[1] << " -> " << w1[0] << "," << w1[1];
        if (!(w1[2] > w0[2])) return ::testing::AssertionFailure() << "looks the other way";
        return ::testing::AssertionSuccess();
    };
    const double lineDir[3] = {10 / std::sqrt(116.0), 4 / std::sqrt(116.0), 0};
    const double back[3] = {-lineDir[0], -lineDir[1], 0};

    // Nothing picked: both items disabled.
    pick({});
    EXPECT_FALSE(Action(33228)->isEnabled());
    EXPECT_FALSE(Action(33229)->isEnabled());

    // Along a bead: its tangent, the axis choice disabled; with zoom the
    // target moves to the bead; the view becomes orthographic.
    view->Cam().ortho = 0;
    pick({"bd"});
    bool axisEnabled = true;
    ASSERT_TRUE(run(33228, [&](CViewAlongDlg *d) {
        axisEnabled = d->findChild<QGroupBox *>()->isEnabled();
        check(d, "reverse", false);
        check(d, "zoom", true);
    }));
    EXPECT_EQ(title, QStringLiteral("View Along AbsBead bd"));
    EXPECT_FALSE(axisEnabled);
    EXPECT_TRUE(looksAlong(lineDir));
    EXPECT_EQ(view->Cam().ortho, 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(view->Cam().target[k], (k == 0 ? 5.0 : k == 1 ? 2.0 : 0.0), 1e-9);
    // The choices stay with the model.
    int axis = -1, reverse = -1, zoom = -1;
    doc->GetViewAlongOptions(axis, reverse, zoom);
    EXPECT_EQ(reverse, 0);
    EXPECT_EQ(zoom, 1);

    // Reversed, the line itself: the other way.
    pick({"ln"});
    ASSERT_TRUE(run(33228, [&](CViewAlongDlg *d) { check(d, "reverse", true); }));
    EXPECT_EQ(title, QStringLiteral("View Along Line ln"));
    EXPECT_TRUE(looksAlong(back));

    // Two points: from the first to the second.
    pick({"a", "d"});
    ASSERT_TRUE(run(33228, [&](CViewAlongDlg *d) { check(d, "reverse", false); }));
    const double ad[3] = {0, 4 / std::sqrt(20.0), 2 / std::sqrt(20.0)};
    EXPECT_TRUE(looksAlong(ad));

    // A frame's axes: the dialog offers them; y is (0, 1, 0).
    pick({"fr"});
    ASSERT_TRUE(run(33228, [&](CViewAlongDlg *d) {
        axisEnabled = d->findChild<QGroupBox *>()->isEnabled();
        d->findChild<QRadioButton *>(QStringLiteral("axis1"))->setChecked(true);
    }));
    EXPECT_TRUE(axisEnabled);
    const double y[3] = {0, 1, 0};
    EXPECT_TRUE(looksAlong(y));

    // Normal to the frame's x-y plane: along its z axis.
    ASSERT_TRUE(run(33229, [&](CViewAlongDlg *d) {
        EXPECT_EQ(d->findChild<QGroupBox *>()->title(), QStringLiteral("Plane"));
        EXPECT_EQ(d->findChild<QRadioButton *>(QStringLiteral("axis2"))->text(), QStringLiteral("x-y"));
        d->findChild<QRadioButton *>(QStringLiteral("axis2"))->setChecked(true);
    }));
    EXPECT_EQ(title, QStringLiteral("View Normal To Frame3 fr"));
    const double z[3] = {0, 0, 1};
    EXPECT_TRUE(looksAlong(z));

    // Normal to the plane through a, b, d: along (0, -1, 2) / sqrt 5, one
    // way or, reversed, the other.
    pick({"pl"});
    double n[3] = {0, 0, 0}, p0[3];
    ASSERT_EQ(kx_EvalPlane(Obj("pl"), p0, n), 1);
    EXPECT_NEAR(std::fabs(n[1] * -1 + n[2] * 2) / std::sqrt(5.0), 1.0, 1e-9);
    ASSERT_TRUE(run(33229, [&](CViewAlongDlg *d) { check(d, "reverse", false); }));
    EXPECT_TRUE(looksAlong(n));
    ASSERT_TRUE(run(33229, [&](CViewAlongDlg *d) { check(d, "reverse", true); }));
    const double minusN[3] = {-n[0], -n[1], -n[2]};
    EXPECT_TRUE(looksAlong(minusN));

    // Three points a, b, c: normal to their plane, z = 0.
    pick({"a", "b", "c"});
    ASSERT_TRUE(run(33229, [&](CViewAlongDlg *d) { check(d, "reverse", false); }));
    EXPECT_TRUE(looksAlong(z));

    // A flat curve can be looked at square on, not along; a line cannot be
    // looked at square on; two points are not enough for Normal To.
    pick({"k"});
    EXPECT_FALSE(Action(33228)->isEnabled());
    EXPECT_TRUE(Action(33229)->isEnabled());
    pick({"ln"});
    EXPECT_FALSE(Action(33229)->isEnabled());
    pick({"a", "b"});
    EXPECT_FALSE(Action(33229)->isEnabled());
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ViewPrintTest, ProjectionItemsCarryRadioMarks) {
    const QString path = Path(QStringLiteral("along.vz2"));
    ASSERT_TRUE(WriteAll(path, AlongModel()));
    Open(path);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    QAction *ortho = Action(32915), *persp = Action(32916), *sw = Action(32917);
    ASSERT_NE(ortho, nullptr);
    ASSERT_NE(persp, nullptr);
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(ortho->actionGroup(), nullptr);
    EXPECT_EQ(ortho->actionGroup(), persp->actionGroup());
    EXPECT_TRUE(ortho->actionGroup()->isExclusive() ||
                ortho->actionGroup()->exclusionPolicy() != QActionGroup::ExclusionPolicy::None);
    struct Step {
        QAction *item;
        int ortho;
    } steps[] = {{persp, 0}, {ortho, 1}, {sw, 0}, {sw, 1}};
    for (const Step &s : steps) {
        s.item->trigger();
        frame->UpdateCommandUINow();
        EXPECT_EQ(view->Cam().ortho, s.ortho) << s.item->text().toStdString();
        EXPECT_EQ(ortho->isChecked(), s.ortho == 1);
        EXPECT_EQ(persp->isChecked(), s.ortho == 0);
    }
}

// The two What's New items show the program's own page of what is new, at
// the section of their version, in a window of the program.
TEST_F(ViewPrintTest, WhatsNewItemsOpenTheirVersionsSection) {
    StartApp();
    frame = app->CreateMainFrame();
    const struct {
        int command;
        const char *section;
    } items[] = {{33246, "version-4"}, {33272, "version-5"}};
    for (const auto &item : items) {
        QAction *a = Action(item.command);
        ASSERT_NE(a, nullptr) << item.command;
        frame->UpdateCommandUINow();
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        const QList<CFileViewerDlg *> shown = CFileViewerDlg::OpenViewers();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0]->Anchor(), QLatin1String(item.section));
        const QString page = QString::fromUtf8(ReadAll(shown[0]->FilePath()));
        EXPECT_TRUE(page.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(item.section))));
        shown[0]->close();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(Action(33246)->text(), QStringLiteral("What's &New 4.X Help Topics"));
    EXPECT_EQ(Action(33272)->text(), QStringLiteral("What's &New 5.0 Help Topics"));
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
}

// File/Print of the wireframe view into a PDF file that meets a full disk, a
// folder that takes no file and a folder of the file's name: each failure is
// told once, naming the file, leaves the folder as it was, and the next
// print of the session, to a good file, writes its page.
TEST_F(ViewPrintTest, APrintThatCannotBeWrittenIsToldAndTheNextPrintSucceeds) {
    OpenWorkBoat();
    CWireView *wire = frame->ActiveWireView();
    ASSERT_NE(wire, nullptr);
    const QString folder = Path(QStringLiteral("prints"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QString target;
    platform::SetPrintDialogFunction([&](QWidget *, QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        printer.setResolution(150);
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    });
    QAction *print = Action(57607);
    ASSERT_NE(print, nullptr);
    auto printTo = [&](const QString &path) {
        target = path;
        messages.clear();
        frame->UpdateCommandUINow();
        print->trigger();
        WaitIdle();
        return MessageTexts();
    };
    const QString good = folder + QStringLiteral("/view.pdf");
    ASSERT_TRUE(printTo(good).isEmpty());
    ASSERT_FALSE(PdfPage(good).isNull());
    QFile::remove(good + QStringLiteral("-page.png"));
    const qint64 size = QFileInfo(good).size();
    int n = 0;
    for (write_failures::Kind kind : write_failures::kKinds) {
        SCOPED_TRACE(write_failures::KindName(kind));
        QString into = good;
        if (kind == write_failures::Kind::TargetIsFolder) {
            into = folder + QStringLiteral("/folder.pdf");
            QDir().mkpath(into);
        }
        const auto before = write_failures::Snapshot(folder);
        QStringList told;
        if (kind == write_failures::Kind::FullDisk) {
            write_failures::FileSizeLimit limit(rlim_t(size / 2));
            told = printTo(into);
        } else if (kind == write_failures::Kind::ReadOnlyFolder) {
            write_failures::ReadOnlyFolder readOnly(folder);
            told = printTo(into);
        } else {
            told = printTo(into);
        }
        ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(told[0].contains(QFileInfo(into).fileName())) << told[0].toStdString();
        EXPECT_EQ(write_failures::Differences(before, write_failures::Snapshot(folder)), QString());
        const QString next = Path(QStringLiteral("after%1.pdf").arg(++n));
        EXPECT_TRUE(printTo(next).isEmpty());
        EXPECT_FALSE(PdfPage(next).isNull());
    }
}
