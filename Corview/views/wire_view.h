// The wireframe views: objects as wires and points in the 18 colours of the
// wire palette over the background of the settings, drawn one object per
// drawing step.
#pragma once

#include "document/drag_solver.h"
#include "document/vzf_doc.h"
#include "views/model_view.h"

#include <QPoint>
#include <array>
#include <unordered_set>
#include <vector>

class CKXWireView : public CVZGLView {
    Q_OBJECT
public:
    explicit CKXWireView(QWidget *parent = nullptr);
    // Highlight mode: 0 the document's selection, 1 every object, 2 none.
    int m_highlightMode = 0;
    int m_erase = 0;
    int m_gridSwitch = 0;
    int m_gridDrawn = 0;
    double m_gridSpacing = 0;
    // Set while drawing for GL selection (names are loaded only then): the
    // name of an object is its place in m_pickIds plus 1.
    int m_selecting = 0;
    std::vector<kx_OBJ> m_pickIds;

    int GetSceneBox(double *mx, double *mn) override;
    void OnInitialUpdate();
    // Draws one object; 1 when it passed the visibility rules, 0 when skipped.
    int DrawObject(kx_OBJ object);
    void ToggleSymmetryImages();
    void ToggleGrid();
    // The grid of orthographic axis views, with its labels.
    void DrawGrid();
    void DrawCameraDragExtras() override;
    // The five-character label of a grid spacing.
    static QString GridLabel(double spacing);
    QString GridText() const;

protected:
    void FillLogicalPalette() override;
    void SetupGLState() override;
    // The highlighted objects of the picture being drawn.
    void CollectHighlighted();
    std::unordered_set<kx_OBJ> m_highlighted;
};

class CWireView : public CKXWireView {
    Q_OBJECT
public:
    explicit CWireView(QWidget *parent = nullptr);
    ~CWireView() override;
    // Objects drawn in the last picture (passed the visibility rules).
    int DrawnCount() const { return m_drawn; }
    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;

    // Picking. Positions are client pixels (y down). The hits are the
    // objects in hit-record order; the result is the hit count, or -1 when
    // more than maxHits objects were hit.
    int PickObjects(QPointF at, double w, double h, int maxHits, HandleList &hits,
                    const HandleList *only = nullptr);
    int RemoveObjectsInWindow(HandleList &candidates, double x1, double x2, double y1, double y2);
    int RemoveObjectsCrossingRing(HandleList &candidates, double x, double y, double w, double h);
    // The object a click chooses, or null (screen: where the choice opens).
    kx_OBJ ResolvePick(QPoint screen, const HandleList &hits, int hitCount, bool deselect, bool noDialog);
    void FinishBoxSelect(QPoint p);
    static QString PickStatusText(kx_OBJ object, bool deselected, int places);
    // Window selection of the rectangle between two client points.
    void SelectInWindow(QPoint start, QPoint end, bool add, bool always);

    // Dragging.
    ScreenMatrices Matrices() const;
    bool IsDragging() const { return m_dragging != 0; }
    bool IsWindowSelecting() const { return m_windowSelecting != 0; }
    bool IsSetDragging() const { return m_ssDrag != 0; }
    kx_OBJ DraggedObject() const { return m_dragObject; }
    DragSnaps m_snaps;
    int m_ortho = 0;
    // Ends a keyboard nudge, keeping (1) or restoring (0) its result.
    void EndDrag(int keep);
    // One nudge step of the selected object: dx, dy in pixels of window
    // coordinates, or a depth step in model units.
    void OnNudge(int key, bool small);
    kx_OBJ NudgedObject() const { return m_nudgeObject; }
    void SaveSnaps();
    void RestoreSnaps();
    // Esc: ends a nudge without keeping it, closes a two-click box or
    // clears the selection, or cancels a pending support pick.
    void OnEscape();
    // The drag and nudge steps counted since the view was made (tests).
    int DragSteps() const { return m_dragSteps; }
    // The whole scene drawn now into the picture and copied to the window.
    void RedrawNow();

protected:
    void PreScene() override;
    int DrawOneElement() override;
    void PostScene() override;
    void DrawSceneAtOnce() override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void PaintOverlays(QPainter &painter) override;

private:
    void BeginDrag(kx_OBJ object, QPoint press);
    void DragMove(QPoint cursor);
    void DragRelease();
    void EndDragFeedback();
    void RestoreDraggedValues();
    void ApplySolution(kx_OBJ object, const DragSolution &s);
    void BeginSetDrag(const HandleList &moved, const HandleList &dependents, QPoint press);
    void SetDragMove(QPoint cursor);
    void NudgeObject(kx_OBJ object, double dx, double dy, double depth);
    // y of a client point in window coordinates (counted from the bottom).
    double WindowY(double clientY) const;
    double PixelScale() const;

    kx_OBJ m_next = nullptr;
    int m_drawn = 0;
    // Window selection and the two-click box.
    int m_windowSelecting = 0;
    int m_boxSelecting = 0;
    QPoint m_selStart, m_selCorner;
    // Single-object drag.
    int m_dragging = 0;
    kx_OBJ m_dragObject = nullptr;
    double m_dragStartWin[3] = {0, 0, 0};
    QPoint m_dragPress;
    QPointF m_crosshair;
    bool m_crosshairShown = false;
    QString m_dragTitle;
    QStringList m_dragLabels;
    std::vector<double> m_savedReals;
    std::vector<int> m_savedInts;
    // Selection-set drag.
    int m_ssDrag = 0;
    QPoint m_ssPress, m_ssCursor;
    HandleList m_ssMoved, m_ssDependents;
    std::vector<std::array<double, 3>> m_ssStartWin;
    // Keyboard nudge.
    kx_OBJ m_nudgeObject = nullptr;
    std::vector<double> m_nudgeStart;
    std::array<int, 6> m_savedSnapFlags{};
    int m_dragSteps = 0;
};
