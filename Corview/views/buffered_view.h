// A view that draws into a persistent off-screen picture (a framebuffer
// object) one step at a time and copies the picture to its window. Steps
// are run by the application's idle work through the redraw queue.
#pragma once

#include <QOpenGLWidget>
#include <memory>

class QOpenGLFramebufferObject;

class CDIBBufferedView : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit CDIBBufferedView(QWidget *parent = nullptr);
    ~CDIBBufferedView() override;

    // One drawing step; nonzero while more steps remain.
    int DrawNextStep();
    // Starts the picture again from the beginning at the next step.
    void RestartDrawing();
    bool IsComplete() const { return m_complete != 0; }
    bool HasPicture() const { return m_picture != nullptr; }
    QSize PictureSize() const;
    // Copies the picture to the window (at the next paint).
    void BlitBuffer();

protected:
    // One drawing step into the picture; nonzero while more steps remain.
    virtual int RenderIntoDIB() { return 0; }
    // Rebuilds what depends on the picture after it was made anew.
    virtual void RecreateDIB() {}
    // Paints what goes over the picture (overlays).
    virtual void PaintOverlays(class QPainter &) {}
    // Binds the picture as the drawing target (context made current).
    bool BindPicture();
    void ReleasePicture();

    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    int m_restartPending = 0;
    int m_complete = 0;

private:
    std::unique_ptr<QOpenGLFramebufferObject> m_picture;
};
