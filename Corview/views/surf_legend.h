// The colour legend of the surface curvature view: a ramp from blue at the
// bottom to red at the top with eleven value labels. The legend owns the
// range (low, high) that the curvature view colours by.
#pragma once

#include "views/gl_view.h"

// The colour of t in [0, 1]: blue at 0, cyan at 0.25, green at 0.5, yellow
// at 0.75 and red at 1, linear in between (an order-2 B-spline basis of
// five functions on the clamped uniform knots).
void RampColour(double t, float *red, float *green, float *blue);

class CSurfLegend : public CGLView {
    Q_OBJECT
public:
    explicit CSurfLegend(QWidget *parent = nullptr);
    float m_high = 0; // value at the top (red)
    float m_low = 0;  // value at the bottom (blue)
    // The curvature view of the same frame: it takes the focus back.
    CGLView *m_view = nullptr;
    // The label of the j-th row from the bottom (0 to 10).
    QString Label(int j) const;
    // Links the legend to the curvature view of its frame (which has taken
    // the legend's range already: CSurfaceCurvature::AttachLegend) and
    // draws it.
    void OnInitialUpdate(CGLView *view);

protected:
    void FillLogicalPalette() override;
    void InitViewport() override;
    int DrawOneElement() override;
    void focusInEvent(QFocusEvent *e) override;
};
