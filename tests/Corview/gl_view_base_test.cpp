// The OpenGL view base as the window shows it: the overlays go over the
// finished picture and are dropped when the next one starts, a blit
// interval of 0 copies only the finished picture, and a window of no size
// keeps its picture without drawing it again.
#include "views/gl_view.h"

#include "support/fixture.h"

#include <GL/gl.h>
#include <QTest>

namespace {

// Clears to blue, then fills one horizontal band red per element; the last
// pass marks the picture with a white line and a text.
class BandView : public CGLView {
public:
    explicit BandView(int elements) : m_elements(elements) {}
    int paints = 0;
    QString longText;
    void Resize(int w, int h) { resizeGL(w, h); }

protected:
    void PreScene() override {
        m_next = 0;
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    int DrawOneElement() override {
        if (m_next >= m_elements) return 0;
        const QSize s = PictureSize();
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, m_next * s.height() / m_elements, s.width(), s.height() / m_elements);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        ++m_next;
        return 1;
    }
    void PostScene() override {
        // GL window coordinates: y upwards, so y = 10 is near the bottom.
        AddPostLine(0, 10, PictureSize().width() - 1, 10, 17, 3);
        AddPostText(20, PictureSize().height() - 5, longText.isEmpty() ? QStringLiteral("Mark") : longText,
                    17);
        // A hollow circle about the middle in colour 1 of the 16-colour
        // table (codes other than 16 and 17 wrap to it).
        AddPostCircle(PictureSize().width() / 2, PictureSize().height() / 2, 20, 33, 3);
    }
    void paintGL() override {
        ++paints;
        CGLView::paintGL();
    }

private:
    int m_elements;
    int m_next = 0;
};

class GLViewBaseTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
    }
    void Show(BandView &view) {
        view.resize(200, 160);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 120000));
    }
    void WaitIdle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app->IdleActive(); }, 120000));
    }
    // Waits until the view's picture is whole and no idle work is left.
    bool WaitComplete(BandView &view) {
        return QTest::qWaitFor([&] { return view.IsComplete() && !app->IdleActive(); }, 120000);
    }
};

bool IsColour(const QImage &img, int x, int y, QRgb c) {
    return (img.pixel(x, y) & 0xffffff) == (c & 0xffffff);
}

} // namespace

TEST_F(GLViewBaseTest, OverlaysGoOverTheFinishedPictureAndLeaveWithTheNextStart) {
    BandView view(4);
    Show(view);
    WaitIdle();
    ASSERT_TRUE(view.IsComplete());
    QImage img = view.grabFramebuffer();
    const int h = img.height();
    // The bands cover the picture; the line, 10 pixels above the bottom in
    // GL coordinates, lies over them in white.
    EXPECT_TRUE(IsColour(img, 100, h / 2, qRgb(255, 0, 0)));
    EXPECT_TRUE(IsColour(img, 100, h - 1 - 10, qRgb(255, 255, 255)));
    EXPECT_TRUE(IsColour(img, 100, h - 1 - 30, qRgb(255, 0, 0)));
    // The circle is hollow: its middle keeps the picture.
    const QColor ring = view.ColourFromCode(1);
    EXPECT_EQ(view.ColourFromCode(33), ring);
    EXPECT_NE(ring.rgb() & 0xffffff, 0xff0000u);
    EXPECT_TRUE(IsColour(img, img.width() / 2 + 20, h / 2, ring.rgb()));
    EXPECT_TRUE(IsColour(img, img.width() / 2, h / 2, qRgb(255, 0, 0)));
    EXPECT_EQ(view.PostDrawCounts(), (std::array<int, 3>{1, 1, 1}));

    // A new start drops the overlays at its first step, and a picture under
    // way shows none of the last one's.
    view.RestartDrawing();
    ASSERT_EQ(app->RedrawQueueLength(), 1u);
    view.RestartDrawing(); // under way: still queued once
    EXPECT_EQ(app->RedrawQueueLength(), 1u);
    view.DrawNextStep();
    EXPECT_EQ(view.PostDrawCounts(), (std::array<int, 3>{0, 0, 0}));
    EXPECT_FALSE(view.IsComplete());
    img = view.grabFramebuffer();
    EXPECT_TRUE(IsColour(img, 100, h - 1 - 10, qRgb(0, 0, 255)));
    WaitIdle();
    img = view.grabFramebuffer();
    EXPECT_TRUE(IsColour(img, 100, h - 1 - 10, qRgb(255, 255, 255)));
}

TEST_F(GLViewBaseTest, BlitIntervalZeroCopiesOnlyTheFinishedPicture) {
    BandView view(5);
    view.SetBlitInterval(0);
    Show(view);
    WaitIdle();
    // Stepped by hand: no step before the last asks the window to paint.
    app->RemoveFromRedrawQueue(&view);
    view.RestartDrawing();
    app->RemoveFromRedrawQueue(&view);
    QCoreApplication::processEvents();
    const int before = view.paints;
    int steps = 0;
    while (view.DrawNextStep()) {
        ++steps;
        QCoreApplication::processEvents();
        EXPECT_EQ(view.paints, before) << "step " << steps;
    }
    EXPECT_EQ(steps, 6); // the start and the five bands; the step after them ends it
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.paints > before; }, 120000));
    EXPECT_TRUE(view.IsComplete());
    EXPECT_TRUE(IsColour(view.grabFramebuffer(), 100, 80, qRgb(255, 0, 0)));
}

TEST_F(GLViewBaseTest, AWindowOfNoSizeKeepsItsPicture) {
    BandView view(3);
    Show(view);
    WaitIdle();
    const QSize picture = view.PictureSize();
    ASSERT_FALSE(picture.isEmpty());
    for (QSize s : {QSize(0, 0), QSize(0, 100), QSize(100, 0)}) {
        view.Resize(s.width(), s.height());
        EXPECT_EQ(view.PictureSize(), picture) << s.width() << "x" << s.height();
        EXPECT_TRUE(view.IsComplete());
        EXPECT_EQ(app->RedrawQueueLength(), 0u);
    }
    EXPECT_TRUE(IsColour(view.grabFramebuffer(), 100, 80, qRgb(255, 0, 0)));
}

TEST_F(GLViewBaseTest, ALongOverlayTextIsWrittenWhole) {
    BandView view(1);
    view.longText = QString(120, QLatin1Char('W'));
    view.resize(900, 160);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 120000));
    WaitIdle();
    const QImage img = view.grabFramebuffer();
    // Text pixels well past the first 400 pixels of the line.
    int far = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 500; x < img.width(); ++x)
            if (IsColour(img, x, y, qRgb(255, 255, 255))) ++far;
    EXPECT_GT(far, 20);
}

TEST_F(GLViewBaseTest, AViewMovedToAnotherWindowDrawsItsPictureAgain) {
    // The move takes the window's context and the picture in it; the view
    // makes both anew and draws the picture again without being asked.
    auto *view = new BandView(3);
    QWidget first, second;
    view->setParent(&first);
    view->resize(200, 160);
    first.resize(200, 160);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first, 120000));
    ASSERT_TRUE(WaitComplete(*view));
    view->setParent(&second);
    second.resize(200, 160);
    view->show();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second, 120000));
    EXPECT_TRUE(WaitComplete(*view));
    EXPECT_EQ(view->PictureSize(), QSize(200, 160) * view->devicePixelRatioF());
    const QImage img = view->grabFramebuffer();
    EXPECT_TRUE(IsColour(img, img.width() / 2, img.height() / 3, qRgb(255, 0, 0)));
    EXPECT_TRUE(IsColour(img, 100, img.height() - 1 - 10, qRgb(255, 255, 255)));
}
