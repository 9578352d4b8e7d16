// A view that draws into a persistent off-screen picture (a framebuffer
// object) one step at a time and copies the picture to its window. Steps
// are run by the application's idle work through the redraw queue.
#pragma once

#include <QImage>
#include <QOpenGLWidget>
#include <QRect>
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

    // Printing. The picture is drawn anew for a page of the given size in
    // printer pixels: half the page's width (or height, for a picture
    // taller than the page) in the screen picture's aspect, drawn to its
    // end at once. The screen picture is then made again at its old size
    // and drawn again by the idle work. A null image when the view has no
    // picture or the print picture cannot be made.
    QImage RenderPrintPicture(QSize page);
    // The size of that print picture for a screen picture and a page.
    // Whether views drawn with OpenGL can be put into a window on this
    // display: a context of the default format can be made (asked once). Without one, a view put into a window takes the whole
    // window down with it as the window is drawn.
    static bool OpenGLUsable();
    // What a script or an outside program is told when a view is asked for
    // and OpenGL is not usable.
    static QString NoOpenGLText();
    static QSize PrintPictureSize(QSize picture, QSize page);
    // Where the print picture goes on the page: at the top left corner,
    // 95 % of the page's width (or height) in the picture's aspect.
    static QRect PrintStretchRect(QSize picture, QSize page);

protected:
    // One drawing step into the picture; nonzero while more steps remain.
    virtual int RenderIntoDIB() { return 0; }
    // Rebuilds what depends on the picture after it was made anew.
    virtual void RecreateDIB() {}
    // Paints what goes over the picture (overlays).
    virtual void PaintOverlays(class QPainter &) {}
    // Binds the picture as the drawing target (context made current).
    bool BindPicture();
    // Set once the window's painter has run in the view's context: it
    // leaves its own GL state (depth test off, depth function GL_LESS),
    // which the next step of the picture must not inherit.
    bool m_painterLeftState = false;
    void ReleasePicture();
    // A kept copy of the picture, colour and depth (the parts of a scene
    // that stay while others move): made from the picture as it stands,
    // copied back over it (all of it, or a region in picture pixels with y
    // upwards), let go. False when there is no picture or no copy of its
    // size.
    bool KeepPicture();
    bool RestoreKeptPicture(const QRect &region = QRect());
    // Counts the times the picture was bound for drawing: a count that
    // moved on shows that something drew into it since it was taken.
    unsigned long PictureBinds() const { return m_pictureBinds; }
    void DropKeptPicture();
    bool HasKeptPicture() const { return m_kept != nullptr; }
    // Makes the picture anew at a size in pixels (nothing for an empty
    // size) and restarts the drawing.
    void RecreatePicture(QSize size);

    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    int m_restartPending = 0;
    int m_complete = 0;

private:
    std::unique_ptr<QOpenGLFramebufferObject> m_picture;
    std::unique_ptr<QOpenGLFramebufferObject> m_kept;
    unsigned long m_pictureBinds = 0;
    QMetaObject::Connection m_contextWatch;
    bool m_pictureLost = false;
};
