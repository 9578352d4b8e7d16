// The polar camera view bound to a model document: home camera and scene
// size from the model, the camera status texts, zoom-all and the axes.
#pragma once

#include "document/doc_view.h"
#include "views/polar_view.h"
#include "views/set_view_fields.h"

#include <QPointer>
#include <QString>
#include <vector>

class QMdiSubWindow;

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
    // The box of the visible objects that evaluate, with the model's
    // symmetry images unless told otherwise.
    bool ModelBox(double *mn, double *mx, bool withImages = true);
    bool IsShownInView(kx_OBJ object) const;
    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;
    void AfterRefresh() override;
    void DrawCameraDragExtras() override;
    // The model box's axes in colour 17 when they are shown.
    void DrawModelAxes();

    // Status pane texts.
    QString LatText() const;
    QString LonText() const;
    QString RadiusText() const;
    static QString RadiusLabel(double radius);

    // The fields of the Set View dialog.
    using SetViewFields = ::SetViewFields;
    SetViewFields SetViewFromCamera() const;
    // Applies the dialog's fields: the camera goes where the user put it.
    // False (nothing changed) for a lens or radius of zero or less.
    bool ApplySetView(const SetViewFields &f);
    void OnSetView();

    // View/Set View/Along and Normal To. What the selection allows: the
    // kind of object the direction comes from, or None (the item is
    // disabled).
    enum class AlongKind { None, Frame, Plane, Bead, Line, TwoPoints, Curve, Magnet, Surface, ThreePoints };
    AlongKind ViewAlongKind(bool normal) const;
    // The direction the camera looks along (unit), before the dialog's
    // reversal; false when it cannot be computed.
    bool ViewAlongDirection(bool normal, int axis, double d[3]) const;
    // Turns the camera to look along (or normal to) the selection, in
    // orthographic projection; with zoom, fits or centres on it. False
    // (nothing changed) when the direction cannot be computed.
    bool ApplyViewAlong(bool normal, int axis, bool reverse, bool zoom);
    // The dialog, then ApplyViewAlong; the choices stay with the model.
    void OnViewAlong(bool normal);
    // The box of a list of objects: 0 none; 2 a box with a size (a its
    // maximum corner, b its minimum); 1 a box without size, with a = b =
    // the location when the first object is a point that evaluates.
    int GetSelectionBox(const std::vector<kx_OBJ> &objects, double *a, double *b) const;

    void ToggleAxes();
    void SetOrtho(int on);
    void ZoomAll();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    // The first showing ties the view to its child frame's activation.
    void showEvent(QShowEvent *e) override;
    // Activation of the view's frame: the document's support-pick prompt
    // (or nothing, when it waits for none) becomes the status text.
    void OnActivateView(bool active);

public:
    int m_axesShown = 0;
    int m_symmetryImages = 0;
    std::vector<int> m_viewLayers;

private:
    QPointer<QMdiSubWindow> m_activationFrame;
};
