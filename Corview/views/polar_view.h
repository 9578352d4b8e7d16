// The polar camera: a camera circling a target at a radius, in the
// direction of a longitude and latitude, turned by a roll, seeing through a
// lens in perspective or orthographically; box fitting, keyboard and mouse
// gestures, previous view, spin and the coordinate axes.
#pragma once

#include "views/gl_view.h"

#include <array>

struct Camera {
    double lon = 25, lat = 30, roll = 0;
    double target[3] = {0, 0, 0};
    double radius = 30, lens = 42;
    int ortho = 0;
};

class CPolarGLView : public CGLView {
    Q_OBJECT
public:
    explicit CPolarGLView(QWidget *parent = nullptr);
    ~CPolarGLView() override;

    Camera &Cam() { return m_cam; }
    const Camera &Cam() const { return m_cam; }
    double SceneSize() const { return m_sceneSize; }

    virtual void RememberCamera(int flag);
    virtual void RefreshView();
    virtual void ZoomToBox(const double *a, const double *b);
    virtual int GetSceneBox(double *, double *) { return 0; }
    virtual void SetHomeCamera();
    virtual void DrawSceneAtOnce() {}
    virtual void DrawCameraDragExtras() {}
    virtual void AfterRefresh() {}

    // Computes the projection and model-view of the camera for the picture
    // size (no GL needed) and loads them when the context is current.
    void ComputeMatrices();
    // Window coordinates (x right, y up, z depth 0..1) of a model point.
    bool Project(const double *p, double *win) const;
    // The model point at window coordinates (x, y, depth 0..1).
    bool Unproject(const double *win, double *p) const;
    void PanByPixels(double dx, double dy, double dz);
    int DepthRange(double *nearD, double *farD);
    void DrawAxes(const double *boxMin, const double *boxMax);
    void SetSpin(bool on);
    void StartSpin(double period) {
        m_spinPeriod = period;
        SetSpin(true);
    }
    bool Spinning() const { return m_spinning != 0; }
    double SpinPeriod() const { return m_spinPeriod; }
    void StepSpin();
    void OnInitialUpdate();
    // Rotates the camera by an eye-space rotation (column-major 4x4) about
    // the target and derives longitude, latitude and roll from the result.
    void RotateEye(const std::array<double, 16> &eyeRotation);
    void ZoomToRectangle(QPoint a, QPoint b);
    // The camera commands by key.
    bool CameraCommand(int key, Qt::KeyboardModifiers mods);
    // False for a letter typed with Ctrl, Alt or Meta: that is a menu's.
    static bool TakesLetterKey(int key, Qt::KeyboardModifiers mods);
    // The status text that names the mouse gestures of the camera.
    static QString MouseBindingsText();

protected:
    void InitViewport() override;
    void SetProjection();
    void FitRadius(const double *a, const double *b);
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void resizeGL(int w, int h) override;
    void DrawDragFrame();
    void PaintOverlays(QPainter &painter) override;

    Camera m_cam;
    Camera m_previous;
    int m_refitCount = 0;
    double m_fitMin[3] = {0, 0, 0}, m_fitMax[3] = {0, 0, 0};
    double m_sceneSize = 4;
    double m_degreeIncrement = 10;
    int m_beep = 0;
    int m_cameraDrag = 0;
    QPoint m_lastMouse;
    int m_spinning = 0;
    double m_spinPeriod = 15;
    double m_spinStart = 0, m_spinStartLon = 0;
    int m_savedBlitInterval = 1;
    int m_boxZoom = 0;
    QPoint m_boxStart, m_boxEnd;
    std::array<double, 16> m_modelView{};
    std::array<double, 16> m_projection{};
    std::array<int, 4> m_viewport{};
};

// The system time in seconds (only differences are used).
double CurrentTimeSeconds();
