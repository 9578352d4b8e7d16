// A model view printed as a printer at 1200 dpi prints it: on white, its
// lines wide enough to see, with the model's and the view's names and the
// scale (an orthographic view) or the word that it has none. The page is
// read back with pdftotext and drawn at 300 dpi with pdftoppm.
#include "app/main_frame.h"
#include "document/vzf_doc.h"
#include "views/wire_view.h"

#include "support/fixture.h"

#include <platform/printer.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// Opens a copy of an example model in the real main frame, triggers the print command from the
// menu and judges the resulting PDF with outside tools. Print returns the path of the PDF, which
// Text and Page then read back as words and as pixels. Print searches the menus of frame, so the
// frame must exist first, and WaitIdle must let the view finish before it is printed.
class ViewPaperPrint : public CorviewFixture {
protected:
    void TearDown() override {
        // The function that Print installs holds a reference to a local of that call, so it must
        // not stay installed for a later test.
        platform::SetPrintDialogFunction({});
        CorviewFixture::TearDown();
    }
    void WaitIdle() {
        QElapsedTimer t;
        t.start();
        while (app->IdleActive() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(app->IdleActive()) << "waited 60 s for the idle work to end, which never came";
        QCoreApplication::processEvents();
    }
    // Searches depth first for the item whose data holds the command number. An item that owns a
    // submenu is never returned itself, only searched, and the null menu of a plain item ends the
    // recursion.
    QAction *Action(QMenu *menu, int command) {
        if (!menu) return nullptr;
        for (QAction *a : menu->actions()) {
            if (a->data().toInt() == command && !a->menu()) return a;
            if (QAction *s = Action(a->menu(), command)) return s;
        }
        return nullptr;
    }
    // File/Print into a PDF file at 1200 dpi.
    QString Print(const QString &name) {
        const QString pdf = Path(name + QStringLiteral(".pdf"));
        platform::SetPrintDialogFunction([&](QWidget *, QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // One device pixel is 0.06 point here, a quarter of a pixel at 300 dpi, so lines left
            // one pixel wide would show up as too thin.
            printer.setResolution(1200);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(QPageLayout::Landscape);
            return true;
        });
        QAction *print = nullptr;
        for (QAction *m : frame->menuBar()->actions())
            if ((print = Action(m->menu(), 57607))) break;
        EXPECT_NE(print, nullptr);
        // An ASSERT cannot be used in a function that returns a value, hence the explicit return
        // of an empty path.
        if (!print) return {};
        // Triggering a disabled action does nothing, so its state is refreshed first.
        frame->UpdateCommandUINow();
        print->trigger();
        return pdf;
    }
    static QString Text(const QString &pdf) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(60000)) ADD_FAILURE() << "pdftotext did not end within 60 s";
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static QImage Page(const QString &pdf, int dpi) {
        const QString prefix = pdf + QStringLiteral("-page");
        // With -singlefile only one page is drawn and no page number is added to the name, so the
        // picture is at prefix.png. If it was not written, the image returned is null.
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi),
                                                       QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                                                       prefix});
        const QImage img(prefix + QStringLiteral(".png"));
        const QByteArray keep = qgetenv("VIEW_PRINT_SHOTS");
        if (!keep.isEmpty()) img.save(QString::fromLocal8Bit(keep) + QStringLiteral("/paper_") + QFileInfo(pdf).baseName() + ".png");
        return img;
    }
    CMainFrame *frame = nullptr;
};

bool White(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }

TEST_F(ViewPaperPrint, WireframePrintsOnWhiteWithVisibleLinesTitleAndScale) {
    StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    frame = app->CreateMainFrame();
    frame->resize(1000, 760);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    const QString path = Path(QStringLiteral("workboat.vz2"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"), path));
    CVzfDoc *doc = app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    WaitIdle();
    CWireView *wire = frame->ActiveWireView();
    ASSERT_NE(wire, nullptr);

    // Perspective comes first because the view is printed as it opened; only the second pass
    // changes the projection.
    for (const bool ortho : {false, true}) {
        if (ortho) {
            wire->SetOrtho(1);
            WaitIdle();
        }
        ASSERT_TRUE(wire->IsComplete());
        const QString pdf = Print(ortho ? QStringLiteral("ortho") : QStringLiteral("perspective"));
        EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
        const QString text = Text(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("workboat.vz2"))) << text.toStdString();
        EXPECT_TRUE(text.contains(ortho ? QStringLiteral("Scale: bar = ") : QStringLiteral("not to scale")))
            << text.toStdString();

        // The picture's part of the page: mostly white paper, and the lines
        // that cross a row or a column of it are runs of several pixels at
        // 300 dpi (a line of 0.6 point is 2.5 pixels), not faint slivers.
        const QImage page = Page(pdf, 300);
        ASSERT_FALSE(page.isNull());
        // A4 landscape at 300 dpi is about 3508 by 2480 pixels, so this takes some 2806 by 992 of
        // them from the upper half, clear of the margins.
        const QRect r(page.width() / 10, page.height() / 10, page.width() * 8 / 10, page.height() * 4 / 10);
        long white = 0, all = 0;
        std::vector<int> runs;
        for (int y = r.top(); y <= r.bottom(); y += 7) {
            int run = 0;
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb c = page.pixel(x, y);
                ++all;
                // White ends a run and dark pixels lengthen it; the greys between do neither, so
                // soft edges do not count as width. A run still open at the right edge is dropped.
                if (White(c)) {
                    ++white;
                    if (run > 0) runs.push_back(run);
                    run = 0;
                } else if (qGray(c) < 160) {
                    ++run;
                }
            }
        }
        EXPECT_GT(double(white) / double(all), 0.6) << "the page is not white";
        // Stops a nearly empty page from passing as white, and makes the middle index below valid.
        ASSERT_GT(runs.size(), 50u);
        std::sort(runs.begin(), runs.end());
        // The median is used so that a few long runs along flat lines, or a few thin ones, do not
        // decide the result.
        EXPECT_GE(runs[runs.size() / 2], 2) << "lines of " << runs[runs.size() / 2] << " pixels at 300 dpi";
    }
}

} // namespace
