// The wireframe views: objects as wires and points in the 18 colours of the
// wire palette over the background of the settings, drawn one object per
// drawing step.
#pragma once

#include "document/drag_solver.h"
#include "document/vzf_doc.h"
#include "views/model_view.h"

#include <QCursor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct DrawnFormsCache;
struct DrawnForm;

class CKXWireView : public CVZGLView {
    Q_OBJECT
public:
    explicit CKXWireView(QWidget *parent = nullptr);
    // Highlight mode: 0 the document's selection, 1 every object, 2 none.
    int m_highlightMode = 0;
    int m_erase = 0;
    int m_gridSwitch = 0;
    int m_gridDrawn = 0; // 1 drawn, 2 asked for where its lines cannot be counted
    double m_gridSpacing = 0;
    // Set while drawing for GL selection (names are loaded only then): the
    // name of an object is its place in m_pickIds plus 1.
    int m_selecting = 0;
    std::vector<kx_OBJ> m_pickIds;
    // The pick rectangle of the selection pass in window coordinates
    // (left, bottom, right, top).
    double m_pickRect[4] = {0, 0, 0, 0};
    // The culls of the selection pass and the screen forms (off: every
    // object is drawn in full in selection mode, as a reference for them).
    bool m_pickCulls = true;

    int GetSceneBox(double *mx, double *mn) override;
    void OnInitialUpdate();
    // Draws one object; 1 when it passed the visibility rules, 0 when skipped.
    int DrawObject(kx_OBJ object);
    // How DrawObjects draws a list. entry: the colour each object finds
    // (null: the one the object before leaves); pass: objects that draw
    // nothing but leave their colour as if drawn; colourIn receives the
    // colour each object found; shown receives 1 for each object that
    // passed the visibility rules, else 0.
    struct DrawList {
        const std::array<float, 4> *entry = nullptr;
        const std::unordered_set<kx_OBJ> *pass = nullptr;
        std::array<float, 4> *colourIn = nullptr;
        char *shown = nullptr;
    };
    // Draws the objects in their order as DrawObject draws them one by one,
    // from their kept drawn forms where the view keeps them (rendering, not
    // selecting or erasing or writing to a file); the number drawn
    // (passed the visibility rules and not passed over).
    int DrawObjects(const kx_OBJ *objects, size_t n, const DrawList &how);
    int DrawObjects(const kx_OBJ *objects, size_t n) { return DrawObjects(objects, n, DrawList()); }
    // The kept drawn forms: all of them, or the object's (with its
    // dependents) let go; those of objects no longer valid let go.
    void ForgetDrawnForms();
    void ForgetDrawnForm(kx_OBJ object, bool dependents);
    void ForgetInvalidDrawnForms();
    // The object's kept form when it was recorded for the object's present
    // state (not evaluated again since), else null.
    DrawnForm *CurrentDrawnForm(kx_OBJ object);
    // Forms recorded since the view was made (tests).
    long DrawnFormsRecorded() const;
    // Off: every picture draws each object vertex by vertex, as a reference
    // for the kept forms (a view that keeps none ignores it).
    void SetKeepDrawnForms(bool on);
    void ToggleSymmetryImages();
    // View/Symmetry Images is offered while the model's symmetry asks for a
    // mirror image or a rotation axis.
    bool SymmetryImagesAllowed() const;
    void ToggleGrid();
    // The grid of orthographic axis views, with its labels.
    void DrawGrid();
    // The grid, then the model's axes: what every picture starts from.
    void DrawGridAndAxes();
    void DrawCameraDragExtras() override;
    // The five-character label of a grid spacing.
    static QString GridLabel(double spacing);
    QString GridText() const;

    // Whether the object is drawn highlighted under the highlight mode.
    bool IsHighlighted(kx_OBJ object) const;
    // The selection pass's drawing of a curve by its Bezier segments: as
    // the picture draws it, without the segments that cannot reach the
    // pick rectangle.
    void PickCurveBezier(kx_OBJ object, const int32_t *sym);
    // False when no image of the point-class object falls in the pick
    // rectangle (a point is hit by its place alone).
    bool PointMayBePicked(kx_OBJ object, const int32_t *sym) const;
    // Window coordinates of a model point for the culls of the selection
    // pass; false when it is not in front of the eye.
    bool PickWindow(const double *p, double *x, double *y) const;
    // Clip coordinates (x, y, z, w) of a model point under the view's
    // matrices.
    void PickClip(const double *p, double *c) const;
    // The sides of the pick rectangle's volume a model point lies beyond,
    // in clip coordinates, so that points behind the eye count too: bit 0
    // left, 1 right, 2 below, 3 above, 4 nearer than the near plane, 5
    // beyond the far one. A line whose ends share a side is clipped away.
    int PickOutcode(const double *p) const;

    // Name tags of the picture, written over it after the other overlays
    // (GL window coordinates: x right, y up to the text's top).
    struct NameTag {
        int x, y;
        int colour;
        QString text;
    };
    // The names the last picture tagged, in the order written.
    QStringList TagTexts() const;
    const std::vector<NameTag> &Tags() const { return m_tags; }

protected:
    // Whether the view keeps drawn forms (the view must then let them go
    // when objects change: see ForgetDrawnForm).
    bool m_keepForms = false, m_formsAllowed = true;
    std::shared_ptr<DrawnFormsCache> m_drawnForms;
    // What DrawObject draws once the object passed the visibility rules.
    void DrawObjectBody(kx_OBJ object, bool highlighted);
    void FillLogicalPalette() override;
    void SetupGLState() override;
    void PaintOverlays(QPainter &painter) override;
    // The highlighted objects of the picture being drawn.
    void CollectHighlighted();
    std::unordered_set<kx_OBJ> m_highlighted;
    std::vector<NameTag> m_tags;
    bool m_opaqueTags = false;
};

// Whether the objects (the second null for the one-object kinds) suit the
// profile kind: what the profile commands ask of the selection, and what
// the profile bar asks again of the objects it finds after a reload.
bool ProfileObjectsSuit(kx_OBJ a, kx_OBJ b, int kind);

class CWireframeFrame;
struct PickFormsCache;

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
    // Picks are answered from the objects' screen forms, kept until the
    // camera, the view or an object changes; this lets them go (they are
    // captured again a little later in idle time, a part at a time).
    void ForgetPickForms();
    // Captures the screen forms now, at most `limit` objects more; true
    // when they are whole and current.
    bool CapturePickForms(size_t limit = size_t(-1));
    // Whether picks are answered from whole and current screen forms.
    bool PickFormsReady();
    // Off: picks always draw the objects near the pick rectangle in
    // selection mode, as they do while the forms are not ready.
    bool m_pickFromForms = true;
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
    // The nudged object is going (deleted, replaced or the model reloaded):
    // the nudge ends without touching it, asking or recording anything.
    void AbandonNudge();
    // The same for the object of a mouse drag.
    void AbandonDrag();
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
    // Objects drawn into the picture by the last redraw while dragging (the
    // moving ones and those that share their window box), and whether the
    // picture of the objects that stay was kept for the drag.
    int LastDragStepDrawn() const { return m_layers.stepDrawn; }
    bool DragLayersKept() const { return m_layers.valid; }

    // Drawing passes and overlays.
    // Name-tag bits: 1 points, 2 curves, 4 surfaces, 8 solids, 16
    // contours, 32 frames, 64 planes.
    int m_nameTags = 0;
    // The object whose orientation marks are always drawn (the default
    // object: none).
    kx_OBJ m_orientationObject = nullptr;
    // The curvature porcupine: scale (0 off) and quill count.
    double m_porcupineScale = 0;
    int m_quillCount = 100;
    // A 2-D drawing shown over the picture: points with their pens (0
    // moves, a positive pen draws in that colour code).
    struct Mask2D {
        int nDim = 2;
        std::vector<double> x, y;
        std::vector<int> pen;
    };
    Mask2D m_2DMask;
    int m_maskShown = 0;
    int m_lightBackground = 0;
    static bool HasOrientationMarks(kx_OBJ object);
    void DrawSelectedOrientationMarks(kx_OBJ object, int colour);
    void DrawSurfaceOrientationMark(kx_OBJ surface, int colour, int width, int flip, const double *model,
                                    const double *proj, const int *viewport);
    void DrawFaceListOrientationMarks(const struct BRep *faces, int colour, int width, int flip,
                                      const double *model, const double *proj, const int *viewport);
    void DrawCompositeOrientationMarks(kx_OBJ object, int colour, int width, const double *model,
                                       const double *proj, const int *viewport);
    void DrawTriMeshOrientationMark(kx_OBJ mesh, int colour, int width, int flip, const double *model,
                                    const double *proj, const int *viewport);
    void DrawTriMeshOrientationMarkDefault(kx_OBJ mesh, int colour, int width, const double *model,
                                           const double *proj, const int *viewport);
    // An arrow head at (x1, y1) opening away from (x2, y2).
    void AddPostArrowHead(double x1, double y1, double x2, double y2, int colour, int width);
    // The name tags of the shown objects of the switched-on classes.
    void DrawNameTags();
    void DrawPorcupine();
    void Draw2DMask();
    void DrawNudgeCrossHair();
    // The redraw of a selection change over the picture: the objects whose
    // highlight changed, or the whole picture when they are many.
    void OnSelectionChanged();
    // The whole picture drawn again now for a new selection; the screen
    // forms of the picks stay (they do not depend on the highlight).
    void RedrawForSelection();
    // From the screen forms of the picks (false when they are not ready):
    // the box (x0, y0, x1, y1, window coordinates) of what the objects
    // draw, empty (x0 > x1) when they draw nothing; the objects whose forms
    // meet a box, in model order.
    bool PickFormsBox(const HandleList &objects, double *box);
    bool PickFormsObjectsIn(const double *box, std::vector<kx_OBJ> &objects);
    // The Nametags command.
    void OnNametags();
    void SetNameTags(int bits);
    // The orientation object (Tools/Orientation); null or the default
    // object: none.
    void SetOrientationObject(kx_OBJ object);
    // Samples a profile of the objects (kind 0 curvature, 1 velocity, 2
    // graph, 3 relabel, 4 tangency, 5 clearance) at n + 1 samples into
    // table [-1..n+1][0..3]; 1, or 0 on failure.
    int ComputeProfile(kx_OBJ objects[2], int kind, int n, struct s_Array *table, double *minimum,
                       double *maximum, struct s_Array *breakParams, struct s_Array *breakCodes);
    // The frame's profile bar (null until the view is in a frame).
    CWireframeFrame *Frame() const { return m_frame; }
    void SetFrame(CWireframeFrame *frame) { m_frame = frame; }
    // Shows the profile bar of the frame for the objects.
    void ShowProfile(kx_OBJ a, kx_OBJ b, int kind);
    // What the frame's profile bar follows of the view's news: the picture
    // or the model changed, an object was destroyed, the model is about to
    // be reloaded or has been, objects were replaced.
    enum class ProfileNews { Changed, ObjectDestroyed, AboutToReload, Reloaded, ObjectReplaced };
    void TellProfileBar(ProfileNews news, kx_OBJ object = nullptr, kx_OBJ replacement = nullptr);
    void RefreshView() override;
    // The cursor of the view's state: the drag's while a single object is
    // dragged, busy while the picture is being drawn, else the plain one.
    QCursor GetViewCursor() const;
    // The wireframe view's initial update: the base's, then the name-tag
    // bits and the frame's profile bar.
    void OnInitialUpdate();

    // Commands of the view (wire_commands.cpp).
    // The check state of Set All Snaps (on) or Clear All Snaps (!on): 1
    // when all six snaps are so, 0 when all are the other way, 2 mixed.
    int AllSnapsState(bool on) const;
    void SetAllSnaps(bool on);
    void ToggleSnap(int k);
    void ToggleOrtho();
    void OnDragSettings();
    void OnZoomToSelection();
    // View/Force Redraw: a nudge is kept, then the picture drawn again.
    void OnForceRedraw();
    // The profile kind a profile command shows for the selection, -1 when
    // the command is not available.
    int ProfileKindAllowed(int command) const;
    void OnProfileCommand(int command);
    bool OrientationShown() const;
    bool OrientationEnabled() const;
    void OnOrientation();
    void ToggleNameTag(int bit);
    void OnToggle2DMask();
    // The curve a relaxation of the selected point works on (null when the
    // selection does not qualify); the point is written to *point.
    kx_OBJ RelaxCurve(kx_OBJ *point) const;
    bool RelaxEnabled(int mode) const;
    void OnRelax(int mode);
    bool SimilarLabelEnabled() const;
    bool ArcLengthRelabelEnabled() const;
    void OnSimilarLabel();
    void OnArcLengthRelabel();
    // A nudge command by its identifier.
    void OnNudgeCommand(int id);
    // The beeps the view gave, of every kind (tests).
    int BeepCount() const { return m_beeps; }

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
    void leaveEvent(QEvent *e) override;
    void PaintOverlays(QPainter &painter) override;

private:
    void BeginDrag(kx_OBJ object, QPoint press);
    void DragMove(QPoint cursor);
    void DragRelease();
    // The release of the button that started a drag or a window never came
    // (the focus went to another window, the pointer left with no button
    // down, a press or a move shows no button held): what the press began
    // ends as the release would have ended it.
    void EndLostRelease();
    // The left button's release at p ends the drag or the window under way.
    void LeftRelease(QPoint p, bool ctrl);
    void EndSetDrag();
    void EndDragFeedback();
    void RestoreDraggedValues();
    void ApplySolution(kx_OBJ object, const DragSolution &s);
    void BeginSetDrag(const HandleList &moved, const HandleList &dependents, QPoint press);
    void SetDragMove(QPoint cursor);
    void NudgeObject(kx_OBJ object, double dx, double dy, double depth);

    // Redrawing while dragging (wire_layers.cpp). The objects that stay are
    // drawn once into a kept picture (colour and depth); each step copies it
    // back and draws over it, inside the window box of the moving objects,
    // the moving objects together with the later objects that reach into
    // that box, all in model order: the same fragments win the depth test
    // as in a whole redraw, ties included (the later object wins).
    struct DragLayers {
        bool valid = false;
        std::unordered_set<kx_OBJ> moving;
        // Model order of every object of the model.
        std::unordered_map<kx_OBJ, int> place;
        // The colour each object finds current when a whole redraw reaches it.
        std::vector<std::array<float, 4>> colourIn;
        // The objects that stay and come after the first moving one, with
        // the window boxes (x0, y0, x1, y1) of what they draw.
        std::vector<kx_OBJ> later;
        std::vector<std::array<float, 4>> laterBoxes;
        int firstMoving = 0;
        int staticDrawn = 0;
        int stepDrawn = 0;
        // The view the kept picture was drawn for.
        std::array<double, 16> modelView{}, projection{};
        std::array<int, 4> viewport{};
        QSize size;
        int gridDrawn = 0;
        double gridSpacing = 0;
        // Where the last step drew (picture pixels, y upwards) and the
        // picture's bind count after it.
        QRect lastRect;
        unsigned long bindsAfterStep = 0;
    };
    DragLayers m_layers;
    // Starts redrawing in layers for the moved objects and their dependents.
    void BeginDragLayers(const HandleList &moved);
    void EndDragLayers();
    // The picture drawn again for the moved state: in layers where they are
    // kept, else whole.
    void RedrawDragged();
    bool BuildDragLayers();
    bool DrawDragStep();
    // The window boxes of what DrawObject draws for each object (empty:
    // x0 > x1).
    void WindowBoxes(const std::vector<kx_OBJ> &objects, std::vector<std::array<float, 4>> &boxes);
    // The window box of the object's model box (with its symmetry images);
    // false when the kernel keeps no box for it.
    bool ModelWindowBox(kx_OBJ object, std::array<float, 4> &box);
    // y of a client point in window coordinates (counted from the bottom).
    double WindowY(double clientY) const;
    double PixelScale() const;
    // The selection pass in GL selection mode (with the culls, only what
    // may reach the pick rectangle is drawn).
    int SelectionPass(QPointF at, double w, double h, int maxHits, HandleList &hits, const HandleList *only);
    std::shared_ptr<PickFormsCache> m_pickForms;

    kx_OBJ m_next = nullptr;
    int m_drawn = 0;
    CWireframeFrame *m_frame = nullptr;
    HandleList m_highlightList;
    int m_profileBusy[6] = {0, 0, 0, 0, 0, 0};
    bool IsInModel(kx_OBJ object) const;
    // Window selection and the two-click box.
    int m_windowSelecting = 0;
    int m_boxSelecting = 0;
    QPoint m_selStart, m_selCorner;
    // Single-object drag.
    int m_dragging = 0;
    // True while a release is being handled (its prompt may take the focus).
    bool m_endingRelease = false;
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
    // True while the end of a nudge asks for its values: a second Ctrl
    // release or a nudge key then does nothing.
    bool m_endingNudge = false;
    std::vector<double> m_nudgeStart;
    std::array<int, 6> m_savedSnapFlags{};
    std::vector<int> m_nudgeStartInts;
    int m_dragSteps = 0;
    int m_beeps = 0;
    void WarningBeep();
    void ViewBeep(int kind);
    // The last pick resolution put up a box or the choice.
    bool m_pickAsked = false;
    // Relabels the destination like the source (the default object: in
    // proportion to arc length), with the messages under the title.
    void Relabel(kx_OBJ source, kx_OBJ destination, const QString &title);
};

// Binds the wireframe view's commands to the command table, with their
// enabling rules and check states (0 clear, 1 checked, 2 indeterminate);
// the commands act on the active wireframe view the frame names.
void BindWireViewCommands(std::function<CWireView *()> activeView,
                          std::map<int, std::function<bool()>> &enablers,
                          std::map<int, std::function<int()>> &checks);

// Puts the view's child frame in charge of a profile bar (once; none when
// the view is not in a child frame).
void AttachWireframeFrame(CWireView *view);
