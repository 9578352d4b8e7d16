// The surface curvature view: one surface coloured by a field computed over
// its point table (normal curvature in a direction, Gaussian or mean
// curvature, velocity, mesh angle or clearance to a second object), from
// blue (low) to red (high) over the legend's range, with the surface's
// normal at its middle, direction lines for the directional kinds and the
// zero contour of the field. The whole picture is drawn in one step.
#pragma once

#include "views/model_view.h"

#include <QByteArray>
#include <QString>
#include <vector>

class CSurfLegend;
struct s_Array;

class CSurfaceCurvature : public CVZGLView {
    Q_OBJECT
public:
    explicit CSurfaceCurvature(QWidget *parent = nullptr);
    ~CSurfaceCurvature() override;

    // Makes a view on the document's selection (one surface, or a surface
    // and a second object) the way the menu command does: the kind dialog
    // unless quiet. Null, with *error set, when the selection does not serve
    // or the user cancels (empty error).
    static CSurfaceCurvature *Create(CVzfDoc *doc, bool quiet, QWidget *dialogParent, QString *error);
    // Whether the selection serves (Tools/Surface Curvatures... is enabled):
    // one or two objects, the first a surface that is not a system object,
    // a second one that clearance can be measured to.
    static bool SelectionServes(CVzfDoc *doc);

    void OnInitialUpdate();
    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;
    // The field over the table; false when it cannot be computed.
    bool ComputeValues();
    // Kind 0 to 4 (to 5 with a second object) and angle; false when refused
    // or the values cannot be computed.
    bool SetCurvatureKind(int kind, float angle);
    QString GetTitlePrefix() const { return m_description + QStringLiteral(":  "); }
    const QString &Description() const { return m_description; }
    // Tools/Change Surface Curvatures... and Settings/Color Range...
    void OnChangeSurfaceCurvatures();
    void OnColorRange();

    // The field at table point (i, j), 0 <= i <= nu, 0 <= j <= nv.
    double Value(int i, int j) const { return m_values[size_t(i) * size_t(m_nv + 1) + size_t(j)]; }
    int Nu() const { return m_nu; }
    int Nv() const { return m_nv; }
    float Minimum() const { return m_minimum; }
    float Maximum() const { return m_maximum; }
    bool RangeSignificant() const { return m_rangeSignificant != 0; }
    int Kind() const { return m_kind; }
    kx_OBJ Surface() const { return m_surface; }
    // The object clearance is measured to (null for the other kinds' views
    // of one surface).
    kx_OBJ Second() const { return m_second; }
    // The table point (i, j) of the surface as the view colours it.
    void TablePoint(int i, int j, double *p) const;
    // The colour parameter of a value in the legend's range (0..1).
    double RampParameter(double v) const;
    bool Closing() const { return m_closing; }

    CSurfLegend *m_legend = nullptr;
    int m_takeRange = 1;
    // Makes the legend of the frame this view's: the view computes its
    // values and, taking the range the first time, sets the legend's range
    // (later computations keep it); then the legend draws.
    void AttachLegend(CSurfLegend *legend);

signals:
    // The description (the start of the frame's title) has changed.
    void descriptionChanged();

protected:
    void FillLogicalPalette() override;
    void SetupGLState() override;
    void PreScene() override;
    int DrawOneElement() override;
    int RenderIntoDIB() override;
    void DrawCameraDragExtras() override;
    void DrawSceneAtOnce() override {}

private:
    void DrawColourMap();
    void SetDescription();
    void QueueClose(const QString &message = QString());
    QString m_title = QStringLiteral("Surface Curvature");
    kx_OBJ m_surface = nullptr, m_second = nullptr;
    int m_objectCount = 1;
    QByteArray m_names[2];
    int m_kind = -1;
    float m_angle = 0;
    QString m_description;
    const s_Array *m_table = nullptr;
    s_Array *m_ownTable = nullptr;
    int m_nu = 0, m_nv = 0;
    std::vector<double> m_values;
    float m_minimum = 0, m_maximum = 0;
    int m_rangeSignificant = 0;
    double m_size = 0;
    bool m_closing = false;
};
