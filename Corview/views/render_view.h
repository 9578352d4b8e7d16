// The render view: surfaces, solids, triangle meshes and composites drawn as
// lit, filled polygons in the object colours (or in one colour), with their
// mesh lines when asked, curves, snakes and contours as unlit lines, the
// model's symmetry images, transparency, or false colours from the
// document's render colour tables. One shaded object per drawing step.
#pragma once

#include "dialogs/render_options_dlg.h"
#include "views/model_view.h"

#include <QString>
#include <vector>

struct s_Array;
class CKXWireView;

class CRenderView : public CVZGLView {
    Q_OBJECT
public:
    explicit CRenderView(QWidget *parent = nullptr);
    ~CRenderView() override;

    // Makes a render view on a document the way the menu command does: the
    // question when no surface or solid is shown, then the options dialog.
    // A quiet caller (automation) is asked neither. Null when the user
    // cancels either.
    // Make Default of the options dialog writes into settings and profile
    // (either may be null).
    static CRenderView *Create(CVzfDoc *doc, bool quiet, QWidget *dialogParent = nullptr,
                               ProgramSettings *settings = nullptr, platform::Profile *profile = nullptr);
    // The number of shown objects of the shaded classes (surfaces, solids,
    // composites, triangle meshes).
    static int CountShadedObjects(CVzfDoc *doc);

    // The camera comes from the wireframe view that was active when the
    // view was asked for (when it shows the same document), else from the
    // document's last wireframe view.
    void OnInitialUpdate(CKXWireView *activeView = nullptr);
    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;
    // View/Set Render Options...: the dialog on this view; a change re-lights
    // and redraws it. The dialog's result (0, 1 or 2).
    int OnSetRenderOptions();
    // Applies options as the dialog does (a change re-lights and redraws).
    void SetOptions(const RenderOptions &options);
    const RenderOptions &Options() const { return m_options; }
    const QString &Title() const { return m_title; }

    // Light i (0 or 1) as sent to GL: x, y, z, w (w 0 directional).
    const float *LightPosition(int i) const { return m_lights[i]; }
    void ComputeLightPositions();
    // Objects shaded in the last complete picture.
    int ShadedCount() const { return m_shaded; }
    // Shades one object now (context current); nonzero when it drew.
    int ShadeObject(kx_OBJ object);
    int GetSceneBox(double *mx, double *mn) override;

    // The symmetry images of a model point and normal, in drawing order
    // (mirrors outermost, rotated copies innermost): each image's point,
    // normal and mirror sign. Used by the shading routines and the tests.
    struct Image {
        double p[3];
        double n[3];
        int sign;
    };
    static std::vector<Image> SymmetryImages(const int32_t *sym, bool on, const double *p, const double *n);

protected:
    void FillLogicalPalette() override;
    void SetupGLState() override;
    void InitViewport() override;
    void PreScene() override;
    int DrawOneElement() override;
    void PostScene() override;
    int RenderIntoDIB() override;
    void DrawSceneAtOnce() override;
    void DrawCameraDragExtras() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    struct Ctx;
    void ApplyBackground();
    int ShadeSurface(kx_OBJ s, int c, const double *d, bool mesh, int vis);
    int ShadeSurfaceTable(kx_OBJ s, int c, const double *d, bool mesh, const s_Array *colours);
    int ShadeSolid(kx_OBJ s, int c, const double *d, bool mesh);
    int ShadeTriMesh(kx_OBJ s, int c, const double *d, bool mesh);
    int ShadeContours(kx_OBJ s, int c, const double *d);
    int ShadeCurveTable(kx_OBJ s, int c, const double *d);
    int ShadeCurveBezier(kx_OBJ s, int c, const double *d);
    // The triangles of a TrimSurf lifted by lift × d, with the vertex
    // normals when asked.
    void DrawTrimMesh(kx_OBJ s, int c, double lift, const double *d, bool normals);
    bool HostShown(kx_OBJ s) const;
    const int32_t *Symmetry() const;
    bool UseRenderColours() const;
    void SetCameraFrom(CPolarGLView *source);

    QString m_title;
    RenderOptions m_options;
    int m_monochrome = -1; // -1 until the first creation took the settings
    float m_shininess = 75;
    float m_lights[2][4] = {{0, 0, 1, 0}, {0, 0, -1, 0}};
    kx_OBJ m_next = nullptr;
    int m_shaded = 0;
    int m_shadedSoFar = 0;
    ProgramSettings *m_settingsToWrite = nullptr;
    platform::Profile *m_profile = nullptr;
};
