#include "views/buffered_view.h"

#include "app/program_settings.h"
#include "views/view_host.h"

#include <GL/gl.h>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <algorithm>
#include <cmath>

CDIBBufferedView::CDIBBufferedView(QWidget *parent) : QOpenGLWidget(parent) { setMinimumSize(16, 16); }

CDIBBufferedView::~CDIBBufferedView() {
    if (ViewHost *app = ViewHost::Current()) app->RemoveFromRedrawQueue(this);
    if (m_picture) {
        makeCurrent();
        m_picture.reset();
        doneCurrent();
    }
}

QSize CDIBBufferedView::PictureSize() const { return m_picture ? m_picture->size() : QSize(); }

void CDIBBufferedView::initializeGL() {}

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
    fmt.setAttachment(QOpenGLFramebufferObject::Depth);
    fmt.setSamples(0);
    m_picture.reset();
    m_picture = std::make_unique<QOpenGLFramebufferObject>(size, fmt);
    if (!m_picture->isValid()) m_picture.reset();
    RecreateDIB();
    RestartDrawing();
}

bool CDIBBufferedView::BindPicture() {
    if (!m_picture) return false;
    makeCurrent();
    if (!m_picture->bind()) return false;
    glViewport(0, 0, m_picture->width(), m_picture->height());
    return true;
}

void CDIBBufferedView::ReleasePicture() {
    if (m_picture) m_picture->release();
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
    glViewport(0, 0, static_cast<int>(width() * dpr), static_cast<int>(height() * dpr));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (m_picture) {
        // Copy the picture as a textured quad over the whole window.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_picture->texture());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glEnd();
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glBindTexture(GL_TEXTURE_2D, 0);
        glPopAttrib();
    }
    QPainter painter(this);
    PaintOverlays(painter);
}
