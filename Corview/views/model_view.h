// The polar camera view bound to a model document: home camera and scene
// size from the model, the camera status texts, zoom-all and the axes.
#pragma once

#include "document/doc_view.h"
#include "views/polar_view.h"

#include <QString>
#include <vector>

class CVZGLView : public CPolarGLView, public CDocView {
    Q_OBJECT
public:
    explicit CVZGLView(QWidget *parent = nullptr);
    ~CVZGLView() override;

    void SetHomeCamera() override;
    void ZoomAllModel();
    double ComputeSceneSize();
    // The model's bounding box (evaluating the model as needed); false when
    // it has none.
    bool ModelBox(double *mn, double *mx);
    bool IsShownInView(kx_OBJ object) const;
    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;
    void AfterRefresh() override;
    void DrawCameraDragExtras() override;

    // Status pane texts.
    QString LatText() const;
    QString LonText() const;
    QString RadiusText() const;
    static QString RadiusLabel(double radius);

    // The fields of the Set View dialog (single precision, as the dialog
    // keeps them): camera position, angles, radius, lens and tilt.
    struct SetViewFields {
        float x = 0, y = 0, z = 0, lat = 0, lon = 0, radius = 0, lens = 0, tilt = 0;
    };
    SetViewFields SetViewFromCamera() const;
    // Applies the dialog's fields: the camera goes where the user put it.
    // False (nothing changed) for a lens or radius of zero or less.
    bool ApplySetView(const SetViewFields &f);
    void OnSetView();

    void ToggleAxes();
    void SetOrtho(int on);
    void ZoomAll();

    int m_axesShown = 0;
    int m_symmetryImages = 0;
    std::vector<int> m_viewLayers;
};
