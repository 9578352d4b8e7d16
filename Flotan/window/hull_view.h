// One of the three OpenGL hull views (profile, plan, body). It draws the
// hull of the main window's state on every paint: orientation, shaded
// surface or station outlines, mesh lines, the markers of the critical
// points and of the centres, and the waterline.
#pragma once

#include <QOpenGLWidget>
#include <QPointF>
#include <QSurfaceFormat>

#include "view_projection.h"

namespace flotan {

class FormHost;

// The surface format the hull views ask for: a compatibility-profile
// context (legacy drawing calls) with depth and stencil buffers and no
// multisampling, so that exact colours and depths can be read back.
QSurfaceFormat HullViewFormat();

// True when an OpenGL context of the hull views' format can be made and
// made current on this display. Checked once before the main window is
// shown: without one the views could draw nothing.
bool OpenGLUsable();

class HullView : public QOpenGLWidget {
public:
    HullView(FormHost &form, ViewCode code, QWidget *parent);

    ViewCode Code() const { return code_; }
    // Draws the view at once into its framebuffer and waits for the drawing
    // to finish.
    void DrawNow();
    // The two halves of DrawNow, so that several views can be drawn at the
    // same time: Render issues the drawing, Finish waits for it.
    void Render();
    void Finish();
    // Window position (widget pixels, y down) of a point in view
    // coordinates (x, vertical, transverse) under the matrices of the last
    // paint; false before the first paint of a hull.
    bool Project(double x, double y, double z, QPointF &out) const;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    // True when the view's context exists and is current, so that drawing
    // calls have somewhere to go.
    bool ContextReady() const;
    void DrawHullSurface();
    void DrawStationLines();
    void DrawStationOutlines();
    void DrawCritPtMarkers();
    void DrawCentreMarkers();
    void Vertex(int station, int point);

    FormHost &form_;
    ViewCode code_;
    bool painted_ = false;
    double modelview_[16] = {};
    double projection_[16] = {};
    int viewport_[4] = {};
};

} // namespace flotan
