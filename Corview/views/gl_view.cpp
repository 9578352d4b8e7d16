/*
 * Draws an OpenGL picture in small steps and paints texts, circles and lines over it once it is
 * finished. RecreateDIB fills the colour table and sets up the GL state for a new picture.
 * RenderIntoDIB then does one piece of work per call: a pending restart clears the overlays and
 * runs PreScene, later calls run DrawOneElement until it returns 0, and PostScene closes the
 * picture. Overlay items are stored in picture pixels with y downwards, and PaintOverlays draws
 * them only while m_complete is set.
 */
#include "views/gl_view.h"

#include "views/kx_gl_draw.h"
#include <platform/message_box.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTimer>

CGLView::CGLView(QWidget *parent) : CDIBBufferedView(parent) {}

CGLView::~CGLView() = default;

void CGLView::FillLogicalPalette() {
    // Entries past the first sixteen stay green; the first sixteen become a red ramp in steps of
    // 16, so index 15 is (240, 0, 0).
    m_colours.assign(static_cast<size_t>(m_nNumColors), {0, 255, 0});
    for (int i = 0; i < 16 && i < m_nNumColors; ++i)
        m_colours[static_cast<size_t>(i)] = {static_cast<uint8_t>(16 * i), 0, 0};
}

void CGLView::RebuildPalette() {
    FillLogicalPalette();
    RestartDrawing();
}

QColor CGLView::IndexColour(int index) const {
    if (index < 0 || index >= static_cast<int>(m_colours.size())) return QColor();
    const auto &c = m_colours[static_cast<size_t>(index)];
    return QColor(c[0], c[1], c[2]);
}

// Codes 16 and 17 are the view's background and foreground. Any other code wraps into the sixteen
// palette colours, negative ones too: 18 gives 2 and -1 gives 15.
QColor CGLView::ColourFromCode(int code) const {
    if (code == 16) return QColor(m_background[0], m_background[1], m_background[2]);
    if (code == 17) return QColor(m_foreground[0], m_foreground[1], m_foreground[2]);
    float r = 0, g = 0, b = 0;
    kx_gl_PaletteColor(((code % 16) + 16) % 16, &r, &g, &b);
    return QColor(int(r * 255 + 0.5f), int(g * 255 + 0.5f), int(b * 255 + 0.5f));
}

bool CGLView::MakeCurrent() {
    if (m_failed || !BindPicture()) return false;
    // The next step of the picture is drawn with the view's own state, as
    // its first step was, not with what the window's painter left.
    if (m_painterLeftState && !m_colours.empty()) {
        // While the colour table is still empty the flag stays set, so the state is restored by a
        // later call.
        m_painterLeftState = false;
        SetupGLState();
    }
    kx_gl_SetColourTable(reinterpret_cast<const uint8_t(*)[3]>(m_colours.data()),
                         static_cast<int>(m_colours.size()));
    return true;
}

void CGLView::DoneCurrent() { ReleasePicture(); }

// Reads the first error code for the report, then empties GL's error queue so that old errors are
// not blamed on the next step checked. The report is allowed again when RenderIntoDIB starts a new
// picture.
bool CGLView::CheckGLError(const char *what) {
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR) return true;
    while (glGetError() != GL_NO_ERROR) {
    }
    // One report per picture: a failing step would otherwise raise a box on
    // every idle call.
    if (!m_glErrorShown) {
        m_glErrorShown = true;
        const QString text =
            QStringLiteral("%1 had error: #(%2) %3\r\n")
                .arg(QString::fromLatin1(what))
                .arg(code)
                .arg(QString::fromLatin1(reinterpret_cast<const char *>(gluErrorString(code))));
        // The box waits for the event loop, so it does not open in the middle of a drawing step;
        // with this as context it is dropped if the view is destroyed first.
        QTimer::singleShot(0, this, [text] { platform::MessageBox(text); });
    }
    return false;
}

// Rounds to whole pixels and turns y over: in a picture 600 high, y = 100.4 becomes 500.
QPoint CGLView::ToPicture(double x, double y) const {
    const QSize s = PictureSize();
    return QPoint(static_cast<int>(x + 0.5), s.height() - static_cast<int>(y + 0.5));
}

void CGLView::AddPostText(int x, int y, const QString &text, int colourCode) {
    const QPoint p = ToPicture(x, y);
    m_posts.push_back({PostDraw::Text, p.x(), p.y(), 0, 0, colourCode, 0, text});
}

// Radius and pen width share the size field: radius 5 with pen 2 is stored as 5002. PaintOverlays
// splits it again, so the pen width must stay between 0 and 999.
void CGLView::AddPostCircle(double x, double y, int radius, int colourCode, int penWidth) {
    const QPoint p = ToPicture(x, y);
    m_posts.push_back(
        {PostDraw::Circle, p.x(), p.y(), 0, 0, colourCode, radius * 1000 + penWidth, QString()});
}

void CGLView::AddPostLine(int x1, int y1, int x2, int y2, int colourCode, int penWidth) {
    const QPoint a = ToPicture(x1, y1), b = ToPicture(x2, y2);
    m_posts.push_back({PostDraw::Line, a.x(), a.y(), b.x(), b.y(), colourCode, penWidth, QString()});
}

void CGLView::ClearPostDraws() { m_posts.clear(); }

std::array<int, 3> CGLView::PostDrawCounts() const {
    std::array<int, 3> n{0, 0, 0};
    for (const PostDraw &p : m_posts)
        ++n[p.kind == PostDraw::Text ? 0 : p.kind == PostDraw::Circle ? 1 : 2];
    return n;
}

void CGLView::PaintOverlays(QPainter &painter) {
    if (!m_complete) return;
    const qreal dpr = devicePixelRatioF();
    // Items are in device pixels while the painter works in logical ones; at a ratio of 2 the
    // scale is 0.5.
    painter.scale(1.0 / dpr, 1.0 / dpr);
    painter.setBrush(Qt::NoBrush);
    for (const PostDraw &p : m_posts) {
        const QColor c = ColourFromCode(p.colour);
        switch (p.kind) {
        case PostDraw::Text:
            painter.setPen(c);
            // Written whole from its top-left corner, however long.
            painter.drawText(QRect(p.x, p.y, 400, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                             p.text);
            break;
        case PostDraw::Circle: {
            const int r = p.size / 1000;
            painter.setPen(QPen(c, p.size % 1000));
            painter.drawEllipse(QPoint(p.x, p.y), r, r);
            break;
        }
        case PostDraw::Line:
            painter.setPen(QPen(c, p.size));
            painter.drawLine(p.x, p.y, p.x2, p.y2);
            break;
        }
    }
}

void CGLView::RecreateDIB() {
    if (!HasPicture()) {
        if (!m_failed) {
            // Set before the box is shown, so a further call neither reports nor closes again.
            m_failed = 1;
            platform::MessageBox(
                QStringLiteral("The program has insufficient resources to open the window you "
                               "requested. Please contact Norvane if this problem persists."),
                QString(), platform::MB_ICONWARNING);
            // The child frame that holds the view, also through a splitter.
            for (QWidget *w = parentWidget(); w; w = w->parentWidget())
                if (auto *frame = qobject_cast<QMdiSubWindow *>(w)) {
                    QTimer::singleShot(0, frame, &QWidget::close);
                    break;
                }
        }
        return;
    }
    // The table must be filled first, because MakeCurrent hands it to the drawing code.
    FillLogicalPalette();
    if (!MakeCurrent()) return;
    SetupGLState();
    InitViewport();
    DoneCurrent();
}

// Returns 1 while steps remain and 0 when the picture is finished or cannot be drawn.
int CGLView::RenderIntoDIB() {
    if (m_failed || !MakeCurrent()) return 0;
    if (m_restartPending) {
        m_stepCount = 0;
        m_glErrorShown = false;
        // Cleared ahead of PreScene, so overlays that PreScene adds are kept.
        ClearPostDraws();
        InitViewport();
        PreScene();
        CheckGLError("PreScene");
        if (m_blitInterval != 0) {
            glFlush();
            BlitBuffer();
        }
        m_sinceBlit.start();
        m_restartPending = 0;
        DoneCurrent();
        return 1;
    }
    ++m_stepCount;
    const int more = DrawOneElement();
    if (!more) {
        glFlush();
        PostScene();
        CheckGLError("PostScene");
        // Set before the last copy, since PaintOverlays paints nothing without it.
        m_complete = 1;
        DoneCurrent();
        BlitBuffer();
        return 0;
    }
    // Copies every n-th step, but not more often than 25 times a second:
    // each copy composes the whole window again, which on a software
    // renderer costs far more than drawing a few hundred objects.
    if (m_blitInterval != 0 && m_stepCount % m_blitInterval == 0 && m_sinceBlit.elapsed() >= 40) {
        glFlush();
        BlitBuffer();
        // Restarted after the copy, so the 40 ms do not include the copy's own time.
        m_sinceBlit.restart();
    }
    DoneCurrent();
    return 1;
}
