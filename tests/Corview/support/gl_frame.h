// A main frame on the screen with one model open in its wireframe view,
// drawn to its end: the set-up of the tests that look at the view's picture
// or drive it with the mouse.
#pragma once

#include "app/main_frame.h"
#include "document/vzf_doc.h"
#include "views/wire_view.h"

#include "support/fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QTest>

class GlFrameFixture : public CorviewFixture {
protected:
    // Starts the program on the profile ini, shows a main frame of the given
    // size, saves text as fileName in the test's folder and opens it. The
    // frame goes to *frameOut when asked for.
    CWireView *OpenInFrame(const QString &ini, const QString &fileName, const QByteArray &text, QSize size,
                           CMainFrame **frameOut = nullptr) {
        StartApp(ini);
        CMainFrame *frame = app->CreateMainFrame();
        if (frameOut) *frameOut = frame;
        frame->resize(size);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        const QString path = Path(fileName);
        EXPECT_TRUE(WriteAll(path, text));
        doc = app->OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr);
        CWireView *view = frame->ActiveWireView();
        EXPECT_NE(view, nullptr);
        if (!view) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view, 120000));
        // The idle work draws the picture to its end, then stops.
        EXPECT_TRUE(WaitDrawn(view));
        return view;
    }
    bool WaitDrawn(CWireView *view) {
        QElapsedTimer t;
        t.start();
        while (!(view->IsComplete() && !app->IdleActive()) && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(view->IsComplete() && !app->IdleActive())
            << "after 120 s the picture was still not complete or idle work was left";
        return view->IsComplete() && !app->IdleActive();
    }

    // The number of pixels in which two pictures of one size differ (-1
    // for pictures of different sizes); when they differ, both are saved in
    // the test's folder as tag-nameA.png and tag-nameB.png.
    int Differing(const QImage &a, const QImage &b, const QString &tag, const char *nameA,
                  const char *nameB) {
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        if (n) {
            a.save(Path(tag + QLatin1Char('-') + QLatin1String(nameA) + QStringLiteral(".png")));
            b.save(Path(tag + QLatin1Char('-') + QLatin1String(nameB) + QStringLiteral(".png")));
        }
        return n;
    }

    CVzfDoc *doc = nullptr;
};
