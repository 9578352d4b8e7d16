#include "views/buffered_view.h"

#include "document/program_settings.h"
#include "views/view_host.h"

#include <GL/gl.h>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <algorithm>
#include <cmath>

CDIBBufferedView::CDIBBufferedView(QWidget *parent) : QOpenGLWidget(parent) { setMinimumSize(16, 16); }

bool CDIBBufferedView::OpenGLUsable() {
    // A context of the views' format is made and let go; no surface is made
    // for it (an offscreen surface would be a window of its own on some
    // displays, left behind unmapped).
    static const bool usable = [] {
        QOpenGLContext context;
        context.setFormat(QSurfaceFormat::defaultFormat());
        return context.create() && context.isValid();
    }();
    return usable;
}

QString CDIBBufferedView::NoOpenGLText() {
    return QStringLiteral("This display offers no OpenGL: no view of a model can be opened.");
}

CDIBBufferedView::~CDIBBufferedView() {
    QObject::disconnect(m_contextWatch);
    if (ViewHost *app = ViewHost::Current()) app->RemoveFromRedrawQueue(this);
    if (m_picture || m_kept) {
        makeCurrent();
        m_kept.reset();
        m_picture.reset();
        doneCurrent();
    }
}

QSize CDIBBufferedView::PictureSize() const { return m_picture ? m_picture->size() : QSize(); }

void CDIBBufferedView::initializeGL() {
    // The window's context goes when the view moves to another top-level
    // window, and the picture with it: it is let go with its context and
    // made anew, and drawn again, in the new one.
    QObject::disconnect(m_contextWatch);
    m_contextWatch = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        if (!m_picture && !m_kept) return;
        makeCurrent();
        m_kept.reset();
        m_picture.reset();
        m_pictureLost = true;
        doneCurrent();
    });
    if (m_pictureLost) {
        m_pictureLost = false;
        const qreal dpr = devicePixelRatioF();
        RecreatePicture(QSize(static_cast<int>(width() * dpr), static_cast<int>(height() * dpr)));
    }
}

void CDIBBufferedView::resizeGL(int w, int h) {
    // A minimised window keeps its old picture.
    const qreal dpr = devicePixelRatioF();
    const int pw = static_cast<int>(w * dpr), ph = static_cast<int>(h * dpr);
    if (pw < 1 || ph < 1) return;
    if (m_picture && m_picture->size() == QSize(pw, ph)) return;
    RecreatePicture(QSize(pw, ph));
}

void CDIBBufferedView::RecreatePicture(QSize size) {
    if (size.width() < 1 || size.height() < 1) return;
    makeCurrent();
    QOpenGLFramebufferObjectFormat fmt;
    fmt.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    fmt.setSamples(0);
    m_kept.reset();
    m_picture.reset();
    m_picture = std::make_unique<QOpenGLFramebufferObject>(size, fmt);
    if (!m_picture->isValid()) m_picture.reset();
    RecreateDIB();
    RestartDrawing();
}

bool CDIBBufferedView::BindPicture() {
    if (!m_picture) return false;
    makeCurrent();
    ++m_pictureBinds;
    if (!m_picture->bind()) return false;
    glViewport(0, 0, m_picture->width(), m_picture->height());
    return true;
}

void CDIBBufferedView::ReleasePicture() {
    if (m_picture) m_picture->release();
}

namespace {
// Colour and depth copied pixel for pixel, all of the picture or a region
// of it (a copy is not clipped by a scissor box left on).
void CopyPicture(QOpenGLFramebufferObject *to, QOpenGLFramebufferObject *from,
                 const QRect &region = QRect()) {
    const QRect r =
        region.isEmpty() ? QRect(QPoint(0, 0), from->size()) : region & QRect(QPoint(0, 0), from->size());
    if (r.isEmpty()) return;
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    QOpenGLFramebufferObject::blitFramebuffer(
        to, r, from, r, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}
} // namespace

bool CDIBBufferedView::KeepPicture() {
    if (!m_picture) return false;
    makeCurrent();
    if (!m_kept || m_kept->size() != m_picture->size()) {
        QOpenGLFramebufferObjectFormat fmt;
        fmt.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        fmt.setSamples(0);
        m_kept = std::make_unique<QOpenGLFramebufferObject>(m_picture->size(), fmt);
        if (!m_kept->isValid()) {
            m_kept.reset();
            return false;
        }
    }
    CopyPicture(m_kept.get(), m_picture.get());
    return m_picture->bind();
}

bool CDIBBufferedView::RestoreKeptPicture(const QRect &region) {
    if (!m_picture || !m_kept || m_kept->size() != m_picture->size()) return false;
    makeCurrent();
    CopyPicture(m_picture.get(), m_kept.get(), region);
    return m_picture->bind();
}

void CDIBBufferedView::DropKeptPicture() {
    if (!m_kept) return;
    makeCurrent();
    m_kept.reset();
}

int CDIBBufferedView::DrawNextStep() { return RenderIntoDIB(); }

void CDIBBufferedView::RestartDrawing() {
    m_restartPending = 1;
    m_complete = 0;
    // Only a view with a picture can draw; one without gets here again when
    // its first size arrives.
    if (m_picture)
        if (ViewHost *app = ViewHost::Current()) app->AddToRedrawQueue(this);
    update();
}

void CDIBBufferedView::BlitBuffer() { update(); }

QSize CDIBBufferedView::PrintPictureSize(QSize picture, QSize page) {
    if (picture.isEmpty() || page.isEmpty()) return {};
    const double a = double(picture.width()) / picture.height();
    const double p = double(page.width()) / page.height();
    if (a >= p) {
        const int w = page.width() / 2;
        return {w, std::max(1, static_cast<int>(std::lround(w / a)))};
    }
    const int h = page.height() / 2;
    return {std::max(1, static_cast<int>(std::lround(a * h))), h};
}

QRect CDIBBufferedView::PrintStretchRect(QSize picture, QSize page) {
    if (picture.isEmpty() || page.isEmpty()) return {};
    const double a = double(picture.width()) / picture.height();
    const double p = double(page.width()) / page.height();
    if (a >= p) {
        const int w = static_cast<int>(std::lround(0.95 * page.width()));
        return {0, 0, w, static_cast<int>(std::lround(w / a))};
    }
    const int h = static_cast<int>(std::lround(0.95 * page.height()));
    return {0, 0, static_cast<int>(std::lround(a * h)), h};
}

QImage CDIBBufferedView::RenderPrintPicture(QSize page) {
    if (!m_picture) return {};
    const QSize old = m_picture->size();
    const QSize size = PrintPictureSize(old, page);
    if (size.isEmpty()) return {};
    // A picture larger than the renderer takes is not made: the view would
    // lose its screen picture with it.
    makeCurrent();
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    if (most > 0 && (size.width() > most || size.height() > most)) return {};
    RecreatePicture(size);
    QImage image;
    if (m_picture) {
        // The whole picture at once; no step copies it to the window.
        while (RenderIntoDIB()) {
        }
        makeCurrent();
        image = m_picture->toImage();
        // What goes over the picture on the screen goes over it on paper.
        QPainter painter(&image);
        const qreal dpr = devicePixelRatioF();
        painter.scale(dpr, dpr);
        PaintOverlays(painter);
    }
    RecreatePicture(old);
    return image;
}

void CDIBBufferedView::paintGL() {
    const qreal dpr = devicePixelRatioF();
    const int w = static_cast<int>(width() * dpr), h = static_cast<int>(height() * dpr);
    glViewport(0, 0, w, h);
    if (m_picture) {
        // The picture copied over the whole window, pixel for pixel (a
        // picture of another size, kept while the window is minimised, is
        // stretched to it).
        QOpenGLExtraFunctions *f = context()->extraFunctions();
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        if (scissor) glDisable(GL_SCISSOR_TEST);
        f->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_picture->handle());
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        f->glBlitFramebuffer(0, 0, m_picture->width(), m_picture->height(), 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        f->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        if (scissor) glEnable(GL_SCISSOR_TEST);
    } else {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    QPainter painter(this);
    PaintOverlays(painter);
    m_painterLeftState = true;
}
