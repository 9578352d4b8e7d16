/*
 * Draws the colour ramp and its value labels for the curvature range. Nothing is drawn until
 * OnInitialUpdate has been given a view; from then on DrawOneElement puts out the whole picture in
 * one call. Label reads m_low and m_high at that moment, so a new range shows only once the legend
 * is drawn again.
 */
#include "views/surf_legend.h"

#include <kxkernel/array.h>
#include <kxkernel/nurbs.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>

// Each channel is a sum of neighbouring hat functions, which gives the straight rises and falls
// between the five key colours. For t = 0.6 only functions 3 and 4 count, with 0.6 and 0.4: red is
// 0.4, green 1 and blue 0. A t outside 0 to 1 takes the colour of the nearer end.
void RampColour(double t, float *red, float *green, float *blue) {
    s_Array knots, basis;
    kx_InitializeArray(&knots, kx_ARRAY_DOUBLE);
    kx_InitializeArray(&basis, kx_ARRAY_DOUBLE);
    kx_Redim(&knots, 1, 1, 7);
    kx_Redim(&basis, 2, 1, 5, 1, 2);
    kx_KNOTS(2, 5, &knots);
    kx_COXD(2, 5, &knots, std::clamp(t, 0.0, 1.0), &basis);
    double n[6];
    for (int i = 1; i <= 5; ++i)
        n[i] = kx::A2(&basis, i, 2);
    *red = float(n[4] + n[5]);
    *green = float(n[2] + n[3] + n[4]);
    *blue = float(n[1] + n[2]);
    kx_Redim(&knots, 0);
    kx_Redim(&basis, 0);
}

CSurfLegend::CSurfLegend(QWidget *parent) : CGLView(parent) {
    m_blitInterval = 0;
    setFocusPolicy(Qt::ClickFocus);
}

void CSurfLegend::FillLogicalPalette() {
    // Overlay colour codes only: the ramp is drawn in RGB.
    m_colours.assign(18, {0, 0, 0});
}

QString CSurfLegend::Label(int j) const {
    // The C library writes two exponent digits here: the label's form.
    return QString::asprintf("%.2e", double(m_low) + (double(m_high) - double(m_low)) * 0.1 * j);
}

void CSurfLegend::OnInitialUpdate(CGLView *view) {
    m_view = view;
    if (!view) return;
    RestartDrawing();
}

void CSurfLegend::InitViewport() {
    const QSize s = PictureSize();
    glViewport(0, 0, s.width(), s.height());
    CheckGLError("CSurfLegend::InitViewport: glViewport");
    glMatrixMode(GL_PROJECTION);
    CheckGLError("CSurfLegend::InitViewport: glMatrixMode(GL_PROJECTION)");
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);
    CheckGLError("CSurfLegend::InitViewport: gluOrtho2D");
    glMatrixMode(GL_MODELVIEW);
    CheckGLError("CSurfLegend::InitViewport: glMatrixMode(GL_MODELVIEW)");
    glLoadIdentity();
}

int CSurfLegend::DrawOneElement() {
    if (!m_view) return 0;
    // The window's painter may have left its own matrices since the picture
    // began.
    InitViewport();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= 10; ++i) {
        const double y = 1 - 0.1 * i;
        float r, g, b;
        RampColour(y, &r, &g, &b);
        glColor3f(r, g, b);
        glVertex2d(0, y);
        glVertex2d(1, y);
    }
    glEnd();
    // The rows divide the height by 11: at 220 pixels they lie 20 apart, from 15 for the low value
    // to 215 for the high one.
    const int h = PictureSize().height();
    for (int j = 0; j <= 10; ++j)
        AddPostText(5, (j + 1) * h / 11 - 5, Label(j), 0);
    CheckGLError("CSurfLegend::DrawOneElement");
    return 0;
}

void CSurfLegend::focusInEvent(QFocusEvent *e) {
    // Commands always reach the curvature view: it takes the focus back.
    CGLView::focusInEvent(e);
    if (m_view) m_view->setFocus();
}
