// Dragging in the wireframe view: a selected point-class object follows the
// mouse through the drag solver, its dependents are evaluated again and the
// picture is redrawn at every move; the release asks to confirm, and the
// change is kept as one edit (one undo image, one history line). Also the
// dragging of a whole selection set and the keyboard nudge.
#include "commands/command_table.h"
#include "dialogs/edit_reals_dlg.h"
#include "document/edit_transaction.h"
#include "document/program_settings.h"
#include "views/profile_bar.h"
#include "views/view_host.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/vecmath.h>

#include <GL/gl.h>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <cmath>

namespace {
const ProgramSettings *Settings() {
    ViewHost *app = ViewHost::Current();
    return app ? &app->Settings() : nullptr;
}

QString TitleOf(kx_OBJ o) {
    const char *t = kx_GetTypeName(kx_GetObjectType(o));
    const char *n = kx_GetObjectName(o);
    return QString::fromLatin1(t ? t : "") + QLatin1Char(' ') + QString::fromLatin1(n ? n : "");
}

std::vector<double> DraggedReals(kx_OBJ o, int n) {
    std::vector<double> v(size_t(std::max(0, n)));
    for (int i = 0; i < n; ++i)
        kx_GetObjectReal(o, i, &v[size_t(i)]);
    return v;
}

int DraggedRealsCount(kx_OBJ o) {
    int r = 0, i = 0, s = 0;
    kx_GetDragDimensions(kx_GetObjectType(o), &r, &i, &s);
    return r;
}

// The history line of a drag or nudge of the object.
QString DragHistory(kx_OBJ o, const QStringList &labels, int places) {
    const int n = DraggedRealsCount(o);
    QStringList names = labels;
    while (names.size() < n)
        names << QString();
    std::vector<int> ints;
    QStringList intNames;
    if (kx_GetObjectType(o) == KX_TYPE_TMABSMAGNET) {
        int32_t tri = 0;
        kx_GetObjectInt(o, 0, &tri);
        ints.push_back(tri);
        intNames << QStringLiteral("tri");
    }
    return CVzfDoc::FormatParameterChange(TitleOf(o), QStringLiteral("dragged"), intNames, ints, names,
                                          DraggedReals(o, n), places);
}

// The parameter prompt on the dragged reals; false when cancelled. Accepted
// values are written to the object while the view still holds it (held is
// the view's field, cleared when the object goes under the prompt).
bool PromptReals(QWidget *parent, kx_OBJ o, const kx_OBJ &held, const QString &title,
                 const QStringList &labels, int modelPlaces) {
    CEditRealsDlg dlg(parent);
    dlg.m_title = title;
    dlg.m_labels = labels;
    dlg.m_values = DraggedReals(o, DraggedRealsCount(o));
    dlg.m_places = DragShowsSixPlaces(kx_GetObjectType(o)) ? 6 : modelPlaces;
    if (dlg.exec() != QDialog::Accepted || held != o) return false;
    for (size_t i = 0; i < dlg.m_values.size(); ++i)
        kx_SetObjectReal(o, int(i), dlg.m_values[i]);
    return true;
}
} // namespace

void CWireView::RedrawNow() {
    if (!MakeCurrent()) return;
    ClearPostDraws();
    InitViewport();
    PreScene();
    while (DrawOneElement()) {
    }
    glFlush();
    PostScene();
    m_complete = 1;
    m_restartPending = 0;
    DoneCurrent();
    if (ViewHost *host = ViewHost::Current()) host->RemoveFromRedrawQueue(this);
    BlitBuffer();
}

void CWireView::ApplySolution(kx_OBJ o, const DragSolution &s) {
    for (int i = 0; i < s.nReals; ++i)
        kx_SetObjectReal(o, i, s.reals[i]);
    for (int i = 0; i < s.nInts; ++i)
        kx_SetObjectInt(o, i, s.ints[i]);
    kx_InvalidateObjectAndDependencies(o);
    ForgetDrawnForm(o, true);
}

void CWireView::BeginDrag(kx_OBJ object, QPoint press) {
    CVzfDoc *doc = GetDocument();
    double p[3];
    ComputeMatrices();
    if (!doc || !kx_EvalPoint(object, p) || !Project(p, m_dragStartWin)) return;
    // The cursor is not moved onto the object (not every display allows
    // it): the press point stands for the object's start, so the object
    // keeps its offset from the cursor.
    m_dragPress = press;
    m_dragging = 1;
    m_dragObject = object;
    // Moves come in with the button up too, so that a release that went
    // elsewhere shows at the next move.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    grabMouse();
    m_crosshair = QPointF(m_dragStartWin[0], m_dragStartWin[1]);
    m_crosshairShown = true;
    update();
    m_dragLabels = DragLabels(object);
    m_dragTitle = TitleOf(object);
    doc->TrapObjectErrors(1);
    doc->SetDragging(true);
    const int n = kx_NRealsAndRealSups(object);
    m_savedReals.assign(size_t(std::max(0, n)), 0.0);
    for (int i = 0; i < n; ++i)
        kx_GetObjectReal(object, i, &m_savedReals[size_t(i)]);
    m_savedInts.clear();
    if (kx_GetObjectType(object) == KX_TYPE_TMABSMAGNET) {
        int32_t v = 0;
        kx_GetObjectInt(object, 0, &v);
        m_savedInts.push_back(v);
    } // The objects that stay are drawn once now; the steps draw the moving
    // ones over them.
    BeginDragLayers(HandleList{object});
}

void CWireView::EndDragFeedback() {
    CVzfDoc *doc = GetDocument();
    releaseMouse();
    EndDragLayers();
    m_crosshairShown = false;
    update();
    if (ViewHost *host = ViewHost::Current()) host->ClearViewStatusText(this);
    if (doc) doc->ShowPickPrompt(1);
    m_dragTitle.clear();
    m_dragLabels.clear();
    m_dragging = 0;
    if (!m_ssDrag && !m_windowSelecting) setMouseTracking(false);
    unsetCursor();
}

void CWireView::RestoreDraggedValues() {
    kx_OBJ o = m_dragObject;
    if (!o) return;
    for (size_t i = 0; i < m_savedReals.size(); ++i)
        kx_SetObjectReal(o, int(i), m_savedReals[i]);
    for (size_t i = 0; i < m_savedInts.size(); ++i)
        kx_SetObjectInt(o, int(i), m_savedInts[i]);
    kx_InvalidateObjectAndDependencies(o);
    ForgetDrawnForm(o, true);
    if (CVzfDoc *doc = GetDocument()) {
        doc->SetDragging(false);
        doc->TrapObjectErrors(0);
        doc->UpdateViewsAndItems(nullptr, HINT_MODEL_CHANGED, nullptr);
        AfterRefresh();
    }
}

void CWireView::DragMove(QPoint cursor) {
    CVzfDoc *doc = GetDocument();
    kx_OBJ o = m_dragObject;
    if (!doc || !o) return;
    int dx = cursor.x() - m_dragPress.x(), dy = cursor.y() - m_dragPress.y();
    if (m_ortho) {
        if (std::abs(dx) >= std::abs(dy))
            dy = 0;
        else
            dx = 0;
    }
    const double s = PixelScale();
    DragSolution sol;
    ComputeMatrices();
    ++m_dragSteps;
    if (!SolveDragTarget(o, Matrices(), m_dragStartWin[0] + dx * s, m_dragStartWin[1] - dy * s,
                         m_dragStartWin[2], m_snaps, sol)) {
        EndDragFeedback();
        RestoreDraggedValues();
        m_dragObject = nullptr;
        kx_InvalidateAllObjects(doc->Model());
        ForgetDrawnForms();
        doc->SaveUndoImage();
        doc->Host().Ask(
            QStringLiteral("Error occurred while dragging point.\nPoint will be restored to its original "
                           "position."));
        doc->UpdateViewsAndItems(nullptr, HINT_MODEL_CHANGED, nullptr);
        return;
    }
    double w[3];
    if (Project(sol.location, w)) m_crosshair = QPointF(std::floor(w[0]), std::floor(w[1]));
    ApplySolution(o, sol);
    RedrawDragged();
    if (ViewHost *host = ViewHost::Current())
        host->SetViewStatusText(this, DragStatusText(m_dragTitle, kx_GetObjectType(o), sol, m_dragLabels));
    // The other views follow each step; the commands' states and the bars
    // do not change while the point moves and are brought up to date when
    // the drag ends.
    doc->UpdateViewsAndItems(this, HINT_REDRAW_ALL, nullptr);
}

void CWireView::DragRelease() {
    // Under a computation the drag's end (its prompt, its change) waits
    // until the computation has ended.
    if (CommandTable::Program().Busy()) {
        CommandTable::Program().WhenIdle(this, [this] {
            if (m_dragging) DragRelease();
        });
        return;
    }
    CVzfDoc *doc = GetDocument();
    kx_OBJ o = m_dragObject;
    const QScopedValueRollback<bool> releasing(m_endingRelease, true);
    releaseMouse();
    if (!doc || !o) {
        EndDragFeedback();
        return;
    }
    const ProgramSettings *s = Settings();
    const int places = kx_GetModelPlaces(doc->Model());
    const QStringList labels = m_dragLabels;
    const QString title = m_dragTitle;
    bool keep = true;
    if (!s || s->promptAfterDrag) {
        keep = PromptReals(this, o, m_dragObject, title, labels, places);
        // The object went while the prompt was open: the drag is over.
        if (m_dragObject != o) return;
        if (!keep) {
            EndDragFeedback();
            RestoreDraggedValues();
            m_dragObject = nullptr;
            return;
        }
    }
    const QString line = DragHistory(o, labels, places);
    doc->SetDragging(false);
    EndDragFeedback();
    // One change: the dependents evaluated again, one refresh, one undo
    // image, one history line. The trap stays on through it, so that an
    // error the drag left is told once, after the history line.
    EditTransaction edit(*doc, line, HINT_MODEL_CHANGED);
    edit.Touch(o);
    edit.Commit();
    const bool trapped = doc->ObjectErrorTrapped();
    doc->TrapObjectErrors(0);
    if (trapped) {
        kx_InvalidateObjectAndDependencies(o);
        ForgetDrawnForm(o, true);
        doc->UpdateViewsAndItems(nullptr, HINT_MODEL_CHANGED, nullptr);
    }
    m_dragObject = nullptr;
}

void CWireView::BeginSetDrag(const HandleList &moved, const HandleList &dependents, QPoint press) {
    m_ssDrag = 1;
    setMouseTracking(true);
    // The moved objects are held until the release: no Undo, model edit or
    // bus caller may put another model under them meanwhile.
    if (CVzfDoc *doc = GetDocument()) doc->SetDragging(true);
    m_ssPress = m_ssCursor = press;
    m_ssMoved = moved;
    m_ssDependents = dependents;
    ComputeMatrices();
    m_ssStartWin.assign(moved.size(), {0, 0, 0});
    for (size_t i = 0; i < moved.size(); ++i) {
        double p[3];
        if (kx_EvalPoint(moved[i], p)) Project(p, m_ssStartWin[i].data());
    }
    grabMouse();
    BeginDragLayers(moved);
}

void CWireView::SetDragMove(QPoint cursor) {
    CVzfDoc *doc = GetDocument();
    if (!doc) return;
    const double s = PixelScale();
    const double dx = (cursor.x() - m_ssPress.x()) * s, dy = (cursor.y() - m_ssPress.y()) * s;
    ComputeMatrices();
    const ScreenMatrices m = Matrices();
    for (size_t i = 0; i < m_ssMoved.size(); ++i) {
        if (!m_ssMoved[i]) continue;
        DragSolution sol;
        const auto &w = m_ssStartWin[i];
        if (SolveDragTarget(m_ssMoved[i], m, w[0] + dx, w[1] - dy, w[2], m_snaps, sol))
            ApplySolution(m_ssMoved[i], sol);
    }
    ++m_dragSteps;
    m_ssCursor = cursor;
    RedrawDragged();
    AfterRefresh();
    doc->RefreshAllViews(this, HINT_REDRAW_ALL, nullptr);
}

// Keyboard nudging.

void CWireView::SaveSnaps() { m_savedSnapFlags = m_snaps.on; }

void CWireView::RestoreSnaps() { m_snaps.on = m_savedSnapFlags; }

void CWireView::OnNudge(int key, bool small) {
    // A nudge (of the selected point or of the profile bar's value) moves
    // nothing under a computation.
    if (RefusedWhileBusy()) return;
    CVzfDoc *doc = GetDocument();
    if (m_dragging || m_endingNudge || !doc || !doc->Model()) return;
    // After a click into the profile bar the keys edit the bar's values
    // until the next click into the view, wherever the focus went between.
    if (m_frame && m_frame->HoldsKeys()) {
        switch (key) {
        case Qt::Key_Down:
            m_frame->EditProfileValue(small ? 33122 : 33120);
            break;
        case Qt::Key_Up:
            m_frame->EditProfileValue(small ? 33123 : 33121);
            break;
        case Qt::Key_Left:
            m_frame->EditProfileValue(33124);
            break;
        case Qt::Key_Right:
            m_frame->EditProfileValue(33126);
            break;
        default:
            break;
        }
        return;
    }
    const bool depth = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    const HandleList &sel = *doc->GetCurrentSelectionSet();
    kx_OBJ o = sel.size() == 1 ? sel[0] : nullptr;
    if (!o || kx_IsSystemObject(o) || !kx_IsDraggableType(kx_GetObjectType(o)) || kx_GetObjectLocked(o) ||
        (depth && kx_GetTypeSubClass(kx_GetObjectType(o)) != 'p')) {
        WarningBeep();
        return;
    }
    double step = doc->GetNudgeStep();
    if (small) step /= 10;
    double dx = 0, dy = 0, dz = 0;
    if (depth) {
        dz = key == Qt::Key_PageUp ? step : -step;
    } else {
        double p[3], w[3], q[3];
        ComputeMatrices();
        if (!kx_EvalPoint(o, p)) {
            doc->Host().Ask(QStringLiteral("kx_Point failed"), QString(), kAskWarning);
            return;
        }
        const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
        if (!Project(p, w)) return;
        w[vertical ? 1 : 0] += 1;
        if (!Unproject(w, q)) return;
        const double dist = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                      (q[2] - p[2]) * (q[2] - p[2]));
        if (dist == 0) return;
        const double d = step / dist;
        if (key == Qt::Key_Up) dy = d;
        if (key == Qt::Key_Down) dy = -d;
        if (key == Qt::Key_Left) dx = -d;
        if (key == Qt::Key_Right) dx = d;
    }
    // Nudges never snap; the flags in force before the nudge come back at
    // its end.
    if (!m_nudgeObject) {
        SaveSnaps();
        doc->TrapObjectErrors(1);
    }
    m_snaps.on = {0, 0, 0, 0, 0, 0};
    NudgeObject(o, dx, dy, dz);
    doc->RefreshAllViews(this, HINT_MODEL_CHANGED, nullptr);
}

void CWireView::NudgeObject(kx_OBJ o, double dx, double dy, double depth) {
    CVzfDoc *doc = GetDocument();
    int nReals = 0, nInts = 0, sum = 0;
    kx_GetDragDimensions(kx_GetObjectType(o), &nReals, &nInts, &sum);
    if (!m_nudgeObject) {
        m_nudgeObject = o;
        doc->SetNudging(true);
        m_nudgeStart = DraggedReals(o, nReals);
        // A mesh magnet may cross into another triangle: its triangle comes
        // back with its reals when the nudge is given up.
        m_nudgeStartInts.clear();
        for (int i = 0; i < nInts; ++i) {
            int32_t v = 0;
            kx_GetObjectInt(o, i, &v);
            m_nudgeStartInts.push_back(v);
        }
        m_dragLabels = DragLabels(o);
        m_dragTitle = TitleOf(o);
    }
    double p[3];
    if (!kx_EvalPoint(o, p)) {
        doc->Host().Ask(QStringLiteral("kx_Point failed"), QString(), kAskWarning);
        return;
    }
    DragSolution sol;
    sol.nReals = nReals;
    sol.nInts = nInts;
    sol.sumOfDims = sum;
    ComputeMatrices();
    if (depth != 0) {
        double move[3];
        kx_Polar2Cartesian(m_cam.lat, m_cam.lon, depth, move);
        double q[3];
        for (int k = 0; k < 3; ++k) {
            q[k] = p[k] + move[k];
            sol.reals[k] = 0;
            kx_GetObjectReal(o, k, &sol.reals[k]);
        }
        // Coordinates a FramePoint fixes keep their reals (the solver
        // leaves them as given).
        if (!PointRealsFromLocation(o, q, sol.reals, sol.location)) return;
    } else {
        double w[3];
        if (!Project(p, w)) return;
        w[0] += dx;
        w[1] += dy;
        m_crosshair = QPointF(w[0], w[1]);
        if (!SolveDragTarget(o, Matrices(), w[0], w[1], w[2], m_snaps, sol)) return;
    }
    ++m_dragSteps;
    ApplySolution(o, sol);
    RedrawNow();
    if (ViewHost *host = ViewHost::Current())
        host->SetViewStatusText(this, DragStatusText(m_dragTitle, kx_GetObjectType(o), sol, m_dragLabels));
}

void CWireView::EndDrag(int keep) {
    CVzfDoc *doc = GetDocument();
    kx_OBJ o = m_nudgeObject;
    if (!o || !doc || m_endingNudge) return;
    // Under a computation the nudge's end (its prompt, its change) waits
    // until the computation has ended.
    if (CommandTable::Program().Busy()) {
        CommandTable::Program().WhenIdle(this, [this, keep] { EndDrag(keep); });
        return;
    }
    // The prompt below runs its own event loop: one nudge ends once.
    const QScopedValueRollback<bool> ending(m_endingNudge, true);
    const int places = kx_GetModelPlaces(doc->Model());
    const double tol = std::pow(10.0, -(places + 1));
    const ProgramSettings *s = Settings();
    if (!s || s->promptAfterDrag) {
        keep = PromptReals(this, o, m_nudgeObject, m_dragTitle, m_dragLabels, places) ? 1 : 0;
        // The object went while the prompt was open: nothing is left to end.
        if (m_nudgeObject != o) return;
    }
    const std::vector<double> now = DraggedReals(o, int(m_nudgeStart.size()));
    bool moved = false;
    for (size_t i = 0; i < now.size(); ++i)
        moved = moved || std::fabs(now[i] - m_nudgeStart[i]) > tol;
    if (!(moved && keep)) {
        for (size_t i = 0; i < m_nudgeStart.size(); ++i)
            kx_SetObjectReal(o, int(i), m_nudgeStart[i]);
        for (size_t i = 0; i < m_nudgeStartInts.size(); ++i)
            kx_SetObjectInt(o, int(i), m_nudgeStartInts[i]);
        keep = 0;
    }
    doc->TrapObjectErrors(0);
    kx_InvalidateObjectAndDependencies(o);
    ForgetDrawnForm(o, true);
    const QStringList labels = m_dragLabels;
    m_nudgeObject = nullptr;
    doc->SetNudging(false);
    RestoreSnaps();
    m_dragLabels.clear();
    m_dragTitle.clear();
    if (keep) {
        EditTransaction edit(*doc, DragHistory(o, labels, places), HINT_REDRAW_ALL);
        edit.Touch(o);
        edit.Commit();
    } else {
        doc->UpdateViewsAndItems(this, HINT_REDRAW_ALL, nullptr);
    }
    RestartDrawing();
    if (ViewHost *host = ViewHost::Current()) host->ClearViewStatusText(this);
    doc->ShowPickPrompt(1);
}

void CWireView::AbandonNudge() {
    CVzfDoc *doc = GetDocument();
    if (!m_nudgeObject) return;
    m_nudgeObject = nullptr;
    m_nudgeStart.clear();
    m_nudgeStartInts.clear();
    m_dragLabels.clear();
    m_dragTitle.clear();
    RestoreSnaps();
    if (doc) {
        doc->TrapObjectErrors(0);
        doc->SetNudging(false);
    }
    if (ViewHost *host = ViewHost::Current()) host->ClearViewStatusText(this);
}

void CWireView::AbandonDrag() {
    if (!m_dragObject) return;
    m_dragObject = nullptr;
    m_savedReals.clear();
    m_savedInts.clear();
    EndDragFeedback();
    if (CVzfDoc *doc = GetDocument()) {
        doc->SetDragging(false);
        doc->TrapObjectErrors(0);
    }
}

void CWireView::keyReleaseEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Control && !e->isAutoRepeat()) {
        // Without a nudge of its own, the view ends the profile bar's edit
        // while the bar holds the keys.
        const auto end = [this] {
            if (!m_nudgeObject && m_frame && m_frame->HoldsKeys())
                m_frame->EndProfileEdit();
            else
                EndDrag(1);
        };
        // The nudge's change is recorded once the computation under way
        // has ended.
        if (CommandTable::Program().Busy())
            CommandTable::Program().WhenIdle(this, end);
        else
            end();
        return;
    }
    CKXWireView::keyReleaseEvent(e);
}
