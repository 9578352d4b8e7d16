// The commands the wireframe view carries out besides picking and dragging:
// snaps and ortho with the Drag Settings dialog, zoom to the selection,
// forced redraw, the profile graphs, orientation marks, name-tag switches,
// the 2-D mask, control-point relaxation and the relabel commands; and
// their binding to the frame's command table with enabling rules and check
// states.
#include "document/program_settings.h"
#include "commands/command_table.h"
#include "dialogs/drag_settings_dlg.h"
#include "dialogs/sim_label_dlg.h"
#include "document/edit_transaction.h"
#include "document/vzf_doc.h"
#include "views/profile_bar.h"
#include "views/view_host.h"
#include "views/wire_view.h"
#include <platform/message_box.h>
#include <platform/profile.h>

#include <kxkernel/access.h>
#include <kxkernel/bbox.h>
#include <kxkernel/clearance.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/sda.h>
#include <kxkernel/shaping.h>

#include <QKeyEvent>
#include <algorithm>

namespace {

int ClassOf(kx_OBJ o) { return kx_GetTypeClass(kx_GetObjectType(o)); }
char SubClassOf(kx_OBJ o) { return kx_GetTypeSubClass(kx_GetObjectType(o)); }

// The profile keys of the snap flags and increments, in the order X, Y, Z,
// T, U, V.
const char *const kSnapKeys[6] = {"X", "Y", "Z", "T", "U", "V"};
const char *const kIncKeys[6] = {"XInc", "YInc", "ZInc", "TInc", "UInc", "VInc"};

// The messages of a failed relaxation, by the kernel's answer.
QString RelaxFailure(int e) {
    // An answer outside 1 to 5 gives an empty text.
    switch (e) {
    case 1:
        return QStringLiteral("Could not relax control point because selected point could not be evaluated.");
    case 2:
        return QStringLiteral("Could not relax control point because curve could not be evaluated.");
    case 3:
        return QStringLiteral("Could not relax control point because selected point is a bead or ring that "
                              "could not be evaluated.");
    case 4:
        return QStringLiteral(
            "Could not relax control point because fixed coordinate is in the same plane as the curve.");
    case 5:
        return QStringLiteral(
            "Could not relax control point because a new position for the point could not be determined.");
    default:
        return QString();
    }
}

QString TypeName(kx_OBJ o) {
    // A type without a name gives an empty string rather than a null pointer.
    const char *t = kx_GetTypeName(kx_GetObjectType(o));
    return QString::fromLatin1(t ? t : "");
}

QString Name(kx_OBJ o) {
    const char *n = kx_GetObjectName(o);
    return QString::fromLatin1(n ? n : "");
}

} // namespace

void CWireView::WarningBeep() { ViewBeep(kAskWarning); }

// The beep is counted in m_beeps even when there is no document to sound it.
void CWireView::ViewBeep(int kind) {
    ++m_beeps;
    if (CVzfDoc *doc = GetDocument()) doc->Host().Beep(kind);
}

// ---------------------------------------------------------------- snaps

int CWireView::AllSnapsState(bool on) const {
    // The check state of the two commands for all snaps on and all snaps off. A mixture gives 2
    // for both, the partly checked state. With no snap on, the "on" command gets 0 and the "off"
    // command 1; with all six on it is the other way round.
    const auto n = std::count_if(m_snaps.on.begin(), m_snaps.on.end(), [](int f) { return f != 0; });
    if (n != 0 && n != 6) return 2;
    return (n == 6) == on ? 1 : 0;
}

void CWireView::SetAllSnaps(bool on) { m_snaps.on.fill(on ? 1 : 0); }

void CWireView::ToggleSnap(int k) {
    // An index outside 0 to 5 is ignored.
    if (k >= 0 && k < 6) m_snaps.on[size_t(k)] = !m_snaps.on[size_t(k)];
}

void CWireView::ToggleOrtho() { m_ortho = !m_ortho; }

// The dialog works on copies of the view's values, which are taken back only when it is accepted.
// The callback for the defaults writes to the program settings and the profile by itself, so what
// it stored stays even if the dialog is then cancelled.
void CWireView::OnDragSettings() {
    CVzfDoc *doc = GetDocument();
    ViewHost *host = ViewHost::Current();
    CDragSettingsDlg dlg(this);
    dlg.m_snap = m_snaps.on;
    for (size_t k = 0; k < 6; ++k) {
        dlg.m_inc[k] = m_snaps.inc[k];
        dlg.m_incText[k] = CDragSettingsDlg::IncrementText(m_snaps.inc[k]);
    }
    dlg.m_ortho = m_ortho;
    // Without a host the prompt is shown as on, and without a document the nudge step starts at
    // 0.1.
    dlg.m_promptAfterDrag = host ? host->Settings().promptAfterDrag : 1;
    dlg.m_nudge = doc ? doc->GetNudgeStep() : 0.1;
    dlg.m_onUseAsDefault = [host](const CDragSettingsDlg &d) {
        // The defaults of new views and of later starts; the nudge step
        // belongs to the model and is not written.
        if (!host) return;
        ProgramSettings &s = host->ChangeableSettings();
        // Both tables follow the order of kSnapKeys and kIncKeys, and of the dialog's arrays:
        // index k ties a setting to its profile key. Reordering one of them alone would store a
        // value under the wrong axis.
        bool *flags[6] = {&s.snapX, &s.snapY, &s.snapZ, &s.snapT, &s.snapU, &s.snapV};
        double *incs[6] = {&s.xInc, &s.yInc, &s.zInc, &s.tInc, &s.uInc, &s.vInc};
        platform::Profile &p = host->SettingsProfile();
        const QString snap = QStringLiteral("Snap");
        for (size_t k = 0; k < 6; ++k) {
            *flags[k] = d.m_snap[k] != 0;
            *incs[k] = d.m_inc[k];
            p.writeYesNo(snap, QLatin1String(kSnapKeys[k]), d.m_snap[k] != 0);
            // The profile gets the increment as the dialog's text, while the settings get the
            // number.
            p.writeString(snap, QLatin1String(kIncKeys[k]), d.m_incText[k]);
        }
        s.promptAfterDrag = d.m_promptAfterDrag != 0;
        s.orthoDrag = d.m_ortho != 0;
        p.writeYesNo(QStringLiteral("Settings"), QStringLiteral("PromptAfterDrag"), s.promptAfterDrag);
        p.writeYesNo(snap, QStringLiteral("OrthoDrag"), s.orthoDrag);
        p.sync();
    };
    if (dlg.exec() != QDialog::Accepted) return;
    m_snaps.on = dlg.m_snap;
    m_snaps.inc = dlg.m_inc;
    m_ortho = dlg.m_ortho;
    // This is a setting of the program, not of the view. Accepting the dialog changes it for the
    // running program; only the callback above writes it to the profile.
    if (host) host->ChangeableSettings().promptAfterDrag = dlg.m_promptAfterDrag != 0;
    // A step left as it was is not stored again: the model is not marked
    // changed by a dialog that changed nothing of it.
    if (doc && dlg.m_nudge != doc->GetNudgeStep()) doc->SetNudgeStep(dlg.m_nudge);
}

// ---------------------------------------------------------------- view

void CWireView::OnZoomToSelection() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return;
    HandleList sel;
    // With nothing selected the command only beeps and the camera stays as it is.
    doc->GetSelectionArray(sel, 0, 0);
    if (sel.empty()) {
        WarningBeep();
        return;
    }
    // A temporary list for the kernel's combined box; it is emptied again as soon as the box has
    // been computed, before any of the early returns below.
    SDAH list{0, nullptr};
    for (kx_OBJ o : sel)
        kx_AppendToSDAH(&list, o);
    BBox box;
    kx_InitBBox(&box);
    kx_GetCombinedBBox(&list, &box);
    kx_RedimSDAH(&list, 0);
    // Without a valid box the method leaves before RememberCamera, so no camera is stored for a
    // zoom that did not happen.
    if (!box.valid) return;
    if (kx_GetBBoxSize(&box) > 0) {
        double lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            // Widens the box by 15 percent of its extent on each side: 0 to 10 becomes -1.5 to
            // 11.5.
            lo[k] = 1.15 * box.min[k] - 0.15 * box.max[k];
            hi[k] = 1.15 * box.max[k] - 0.15 * box.min[k];
        }
        // The camera is remembered before it changes; afterwards the old one would be lost.
        RememberCamera(1);
        ZoomToBox(lo, hi);
    } else {
        double p[3];
        // A box of no size gives nothing to zoom to. If the first selected object is a point, the
        // camera is only aimed at it; otherwise the view is left alone.
        if (ClassOf(sel[0]) != KX_CLASS_POINT || !kx_EvalPoint(sel[0], p)) return;
        RememberCamera(1);
        std::copy(p, p + 3, m_cam.target);
    }
    RefreshView();
}

void CWireView::OnForceRedraw() {
    // A drag in progress is ended before the picture is started anew.
    EndDrag(1);
    RestartDrawing();
}

// ---------------------------------------------------------------- profiles

bool ProfileObjectsSuit(kx_OBJ a, kx_OBJ b, int kind) {
    // Tells whether a, with b as an optional second object, can feed the given kind of profile.
    // The order matters: a is the object selected first. Kinds 0 to 3 want a alone, kinds 4 and 5
    // need both, and a system object in either place is refused.
    if (!a || kx_IsSystemObject(a) || (b && kx_IsSystemObject(b))) return false;
    switch (kind) {
    case 0: // curvature
    case 1: // velocity
        return !b && ClassOf(a) == KX_CLASS_CURVE && SubClassOf(a) != 'N';
    case 2: // graph
        return !b && SubClassOf(a) == 'h';
    case 3: // relabel
        return !b && SubClassOf(a) == 'v';
    case 4: // tangency
        return b && SubClassOf(a) == 'n' && ClassOf(b) == KX_CLASS_SURFACE;
    case 5: { // clearance
        if (!b) return false;
        const char first = SubClassOf(a);
        const int second = ClassOf(b);
        // Besides the listed classes, a composite surface is accepted by its type.
        return (first == 'c' || first == 'l' || first == 'n') &&
               (second == KX_CLASS_CURVE || second == KX_CLASS_SURFACE || second == KX_CLASS_PLANE ||
                second == KX_CLASS_FRAME || second == KX_CLASS_TRIMESH ||
                kx_GetObjectType(b) == KX_TYPE_COMPSURF);
    }
    default:
        return false;
    }
}

// Gives the profile kind that the command would show for the current selection, or -1. It serves
// both the enabling rule and OnProfileCommand, so the two cannot disagree.
int CWireView::ProfileKindAllowed(int command) const {
    CVzfDoc *doc = GetDocument();
    if (!doc) return -1;
    const HandleList &sel = doc->Selection();
    // An empty selection or one of more than two objects leaves a null, which ProfileObjectsSuit
    // refuses for each kind.
    kx_OBJ a = !sel.empty() && sel.size() <= 2 ? sel[0] : nullptr, b = sel.size() == 2 ? sel[1] : nullptr;
    int kinds[2] = {-1, -1};
    switch (command) {
    case 32959:
        kinds[0] = 0;
        break;
    case 32990:
        kinds[0] = 1;
        break;
    case 33233:
        // One command serves two kinds, told apart by the selected object: subclass 'h' gives kind
        // 2 and 'v' gives kind 3.
        kinds[0] = 2;
        kinds[1] = 3;
        break; // graph or relabel
    case 33247:
        kinds[0] = 4;
        break;
    case 33270:
        kinds[0] = 5;
        break;
    default:
        break;
    }
    for (int kind : kinds)
        if (kind >= 0 && ProfileObjectsSuit(a, b, kind)) return kind;
    return -1;
}

void CWireView::OnProfileCommand(int command) {
    CVzfDoc *doc = GetDocument();
    const int kind = ProfileKindAllowed(command);
    if (!doc || kind < 0) return;
    AttachWireframeFrame(this);
    // The profile is shown only if the view has its frame after the call above; otherwise the
    // failure is reported and nothing is shown.
    if (!m_frame) {
        kx_Assert("m_frame", "Wireview", __LINE__);
        return;
    }
    const HandleList &sel = doc->Selection();
    // The kind was found from this same selection, so it holds at least one object here.
    ShowProfile(sel[0], sel.size() > 1 ? sel[1] : nullptr, kind);
}

// ---------------------------------------------------------------- marks and tags

bool CWireView::OrientationShown() const {
    // Both null and kx_DEFAULTOBJECT mean that no object shows its orientation.
    return m_orientationObject && m_orientationObject != kx_DEFAULTOBJECT;
}

bool CWireView::OrientationEnabled() const {
    // While marks are shown the command stays enabled whatever is selected, so that they can be
    // switched off.
    if (OrientationShown()) return true;
    CVzfDoc *doc = GetDocument();
    if (!doc) return false;
    const HandleList &sel = doc->Selection();
    return sel.size() == 1 && !kx_IsSystemObject(sel[0]) && HasOrientationMarks(sel[0]);
}

void CWireView::OnOrientation() {
    CVzfDoc *doc = GetDocument();
    // Works as a toggle. A single suitable object other than the present one gets the marks;
    // choosing the present one again, or having no suitable single selection, leaves
    // kx_DEFAULTOBJECT here and clears them.
    kx_OBJ chosen = kx_DEFAULTOBJECT;
    if (doc) {
        const HandleList &sel = doc->Selection();
        if (sel.size() == 1 && sel[0] != m_orientationObject && HasOrientationMarks(sel[0])) chosen = sel[0];
    }
    SetOrientationObject(chosen);
}

void CWireView::ToggleNameTag(int bit) {
    // Only the low seven bits are switches; other bits passed in have no effect.
    m_nameTags ^= bit & 0x7f;
    RestartDrawing();
}

void CWireView::OnToggle2DMask() {
    // Without mask points there is nothing to show or hide, so the command beeps and the switch
    // keeps its state.
    if (m_2DMask.x.empty()) {
        WarningBeep();
        return;
    }
    m_maskShown = !m_maskShown;
    RestartDrawing();
}

// ---------------------------------------------------------------- relax

kx_OBJ CWireView::RelaxCurve(kx_OBJ *point) const {
    CVzfDoc *doc = GetDocument();
    if (!doc) return nullptr;
    // The general selection: the point first, then (optionally) its curve.
    const HandleList &sel = doc->Selection();
    if (sel.empty() || sel.size() > 2) return nullptr;
    // With only the point selected, the curve goes in as null; it is passed by address so that
    // kx_QualifyForRelax can supply it.
    kx_OBJ curve = sel.size() > 1 ? sel[1] : nullptr;
    if (!kx_QualifyForRelax(&curve, sel[0])) return nullptr;
    // Written only on success; RelaxEnabled passes null because it needs just the curve.
    if (point) *point = sel[0];
    return curve;
}

// An XCURVE whose second integer is not zero allows only the mode of that number: with 2, mode 2
// is enabled and 0, 1 and 3 are not. If the integer is zero or cannot be read, and for other curve
// types, each mode is allowed.
bool CWireView::RelaxEnabled(int mode) const {
    kx_OBJ curve = RelaxCurve(nullptr);
    if (!curve) return false;
    if (kx_GetObjectType(curve) == KX_TYPE_XCURVE) {
        int32_t k = 0;
        if (kx_GetObjectInt(curve, 2, &k) == 0 && k != 0) return mode == k;
    }
    return true;
}

void CWireView::OnRelax(int mode) {
    CVzfDoc *doc = GetDocument();
    kx_OBJ point = nullptr;
    kx_OBJ curve = RelaxCurve(&point);
    // The enabling rule is tested again here, so the command keeps to it even when it is run
    // without its enabler being asked.
    if (!doc || !curve || !RelaxEnabled(mode)) return;
    const int e = kx_RelaxControlPoint(doc->Model(), curve, point, 1.0, mode);
    if (e != 0) {
        doc->Host().Ask(RelaxFailure(e));
        return;
    }
    // The kernel has changed the point by now. The transaction opens only after that succeeded, so
    // a failed relaxation leaves no edit behind; Touch names the point as the changed object
    // before the commit.
    EditTransaction edit(*doc,
                         QStringLiteral("Relax control %1 which supports %2")
                             .arg(CVzfDoc::ObjectTypeAndName(point), CVzfDoc::ObjectTypeAndName(curve)),
                         HINT_MODEL_CHANGED);
    edit.Touch(point);
    edit.Commit();
    doc->SetLastPicked(point);
}

// ---------------------------------------------------------------- relabel

bool CWireView::SimilarLabelEnabled() const {
    CVzfDoc *doc = GetDocument();
    if (!doc) return false;
    const HandleList &sel = doc->Selection();
    // The order of selection gives the roles: OnSimilarLabel offers the first curve as the source
    // and the second as the destination.
    return sel.size() == 2 && ClassOf(sel[0]) == KX_CLASS_CURVE && ClassOf(sel[1]) == KX_CLASS_CURVE;
}

bool CWireView::ArcLengthRelabelEnabled() const {
    CVzfDoc *doc = GetDocument();
    if (!doc) return false;
    const HandleList &sel = doc->Selection();
    return sel.size() == 1 && ClassOf(sel[0]) == KX_CLASS_CURVE;
}

// Carries out both relabel commands. kx_DEFAULTOBJECT as the source stands for relabeling by arc
// length and also selects the wording of the messages; any other source is a curve whose labels
// the destination is to follow.
void CWireView::Relabel(kx_OBJ source, kx_OBJ destination, const QString &title) {
    CVzfDoc *doc = GetDocument();
    const bool arcLength = source == kx_DEFAULTOBJECT;
    const int r = kx_SimilarLabel(source, destination, 0, 0, 0, "", nullptr);
    if (r != 0) {
        // An answer other than 1, 2 or 3 leaves the reason empty; the title and the closing line
        // are still shown.
        QString reason;
        if (r == 1) reason = QStringLiteral("Source curve evaluation failed.");
        if (r == 2)
            reason = arcLength ? QStringLiteral("Error evaluating curve.")
                               : QStringLiteral("Destination curve evaluation failed.");
        if (r == 3)
            reason = arcLength ? QStringLiteral("Curve has zero-velocity points.")
                               : QStringLiteral("Zero velocity on destination curve.");
        doc->Host().Ask(title + QLatin1Char('\n') + reason +
                        QStringLiteral("\nRelabeling failed; no change."));
        return;
    }
    const QString line =
        arcLength ? QStringLiteral("%1 %2 has been relabeled in proportion to arc length.")
                        .arg(TypeName(destination), Name(destination))
                  : QStringLiteral("%1 %2 has been relabeled similar to %3 %4.")
                        .arg(TypeName(destination), Name(destination), TypeName(source), Name(source));
    // The new relabel changes the curve and all that hangs on it: one change.
    EditTransaction edit(*doc, line, HINT_MODEL_CHANGED);
    edit.Touch(destination);
    edit.Commit();
    doc->SetLastPicked(destination);
    doc->ShowStatusMessage(line);
}

void CWireView::OnSimilarLabel() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !SimilarLabelEnabled()) return;
    CSimLabelDlg dlg(this);
    dlg.m_source = doc->Selection()[0];
    dlg.m_destination = doc->Selection()[1];
    if (dlg.exec() != QDialog::Accepted) return;
    // The curves are read back from the dialog, not from the selection, so whatever it holds when
    // accepted is what counts.
    Relabel(dlg.m_source, dlg.m_destination, QStringLiteral("Similar Label"));
}

void CWireView::OnArcLengthRelabel() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !ArcLengthRelabelEnabled()) return;
    Relabel(kx_DEFAULTOBJECT, doc->Selection()[0], QStringLiteral("Arc-Length Relabel"));
}

// ---------------------------------------------------------------- nudge commands

namespace {
// Ties a nudge command to the arrow or page key it stands for. The flag is handed to OnNudge with
// the key: 33121 is the Up key with false, 33123 the same key with true.
struct NudgeRow {
    int id, key;
    bool small;
};
const NudgeRow kNudges[] = {
    {33120, Qt::Key_Down, false},  {33121, Qt::Key_Up, false},       {33122, Qt::Key_Down, true},
    {33123, Qt::Key_Up, true},     {33124, Qt::Key_Left, false},     {33125, Qt::Key_Left, true},
    {33126, Qt::Key_Right, false}, {33127, Qt::Key_Right, true},     {33220, Qt::Key_PageUp, false},
    {33221, Qt::Key_PageUp, true}, {33222, Qt::Key_PageDown, false}, {33223, Qt::Key_PageDown, true},
};
} // namespace

void CWireView::OnNudgeCommand(int id) {
    // A command goes through the same OnNudge as its key; an id that is not in the table does
    // nothing.
    for (const NudgeRow &r : kNudges)
        if (r.id == id) OnNudge(r.key, r.small);
}

// ---------------------------------------------------------------- binding

void BindWireViewCommands(std::function<CWireView *()> activeView, std::map<int, std::function<bool()>> &enablers,
                          std::map<int, std::function<int()>> &checks) {
    // Fills the command table and the two maps once for all wireframe views. The active view is
    // looked up each time a command runs or a state is asked for, not at binding, so the commands
    // follow the user from view to view.
    CommandTable &t = CommandTable::Program();
    auto view = [activeView] { return activeView ? activeView() : nullptr; };
    auto bind = [&t, view](int id, std::function<void(CWireView *)> f) {
        // An id without a row in the command table is passed over, and a bound command does
        // nothing while no wireframe view is active.
        const CommandRow *row = t.Find(id);
        if (!row) return;
        t.Bind(QLatin1String(row->name), [view, f](CommandCall &) {
            if (CWireView *v = view()) f(v);
        });
    };
    // Turns a rule about a view into an enabler that answers false while no wireframe view is
    // active.
    auto onView = [view](std::function<bool(CWireView *)> f) {
        return [view, f] {
            CWireView *v = view();
            return v && f(v);
        };
    };
    // The same for check states: 0 without a view, otherwise the value of the rule, which may be 2
    // for partly checked.
    auto check = [view](std::function<int(const CWireView *)> f) {
        return [view, f] {
            const CWireView *v = view();
            return v ? f(v) : 0;
        };
    };
    // The snaps and ortho: always enabled while a wireframe view is active.
    bind(33035, [](CWireView *v) { v->SetAllSnaps(true); });
    bind(33036, [](CWireView *v) { v->SetAllSnaps(false); });
    checks[33035] = check([](const CWireView *v) { return v->AllSnapsState(true); });
    checks[33036] = check([](const CWireView *v) { return v->AllSnapsState(false); });
    // Ids 33037 to 33042 stand for X, Y, Z, T, U and V in the order of m_snaps; 33039, for
    // instance, switches k = 2, the Z snap.
    for (int k = 0; k < 6; ++k) {
        bind(33037 + k, [k](CWireView *v) { v->ToggleSnap(k); });
        checks[33037 + k] = check([k](const CWireView *v) { return v->m_snaps.on[size_t(k)] ? 1 : 0; });
    }
    bind(33044, [](CWireView *v) { v->ToggleOrtho(); });
    checks[33044] = check([](const CWireView *v) { return v->m_ortho ? 1 : 0; });
    bind(33027, [](CWireView *v) { v->OnDragSettings(); });
    for (const NudgeRow &r : kNudges)
        bind(r.id, [id = r.id](CWireView *v) { v->OnNudgeCommand(id); });
    for (int id : {33035, 33036, 33037, 33038, 33039, 33040, 33041, 33042, 33044, 33027})
        enablers[id] = onView([](CWireView *) { return true; });

    // View commands.
    bind(32912, [](CWireView *v) {
        // Asked again when the command runs, so that the images are not switched where the view
        // does not allow them, even if the enabler was not consulted.
        if (v->SymmetryImagesAllowed()) v->ToggleSymmetryImages();
    });
    enablers[32912] = onView([](CWireView *v) { return v->SymmetryImagesAllowed(); });
    checks[32912] = check([](const CWireView *v) { return v->m_symmetryImages ? 1 : 0; });
    bind(33128, [](CWireView *v) { v->OnZoomToSelection(); });
    bind(32999, [](CWireView *v) { v->OnForceRedraw(); });
    bind(33129, [](CWireView *v) { v->OnEscape(); });
    // Enabled exactly when the selection suits one of the command's kinds, since kind 0 is valid
    // and -1 means none.
    for (int id : {32959, 32990, 33233, 33247, 33270}) {
        bind(id, [id](CWireView *v) { v->OnProfileCommand(id); });
        enablers[id] = onView([id](CWireView *v) { return v->ProfileKindAllowed(id) >= 0; });
    }
    bind(32961, [](CWireView *v) { v->OnOrientation(); });
    enablers[32961] = onView([](CWireView *v) { return v->OrientationEnabled(); });
    checks[32961] = check([](const CWireView *v) { return v->OrientationShown() ? 1 : 0; });
    // The orientation mode belongs to the program, so these three bypass the helper and go to the
    // host: they work without an active wireframe view. Ids 33141 to 33143 give modes 0 to 2, and
    // the check marks the one in force.
    for (int mode = 0; mode < 3; ++mode) {
        const int id = 33141 + mode;
        t.Bind(QLatin1String(t.Find(id)->name), [mode](CommandCall &) {
            if (ViewHost *host = ViewHost::Current()) host->SetOrientationMarks(mode);
        });
        checks[id] = [mode] {
            ViewHost *host = ViewHost::Current();
            return host && host->Settings().orientationMarks == mode ? 1 : 0;
        };
    }
    // The bits do not follow the order of the ids: 33195 switches 64, while the higher id 33207
    // switches 8. Each bit must lie within the seven that ToggleNameTag lets through.
    const std::pair<int, int> tags[5] = {{33164, 1}, {33165, 2}, {33167, 4}, {33195, 64}, {33207, 8}};
    for (const auto &[id, bit] : tags) {
        // The bit is copied under its own name because a structured binding cannot be captured
        // directly before C++20.
        bind(id, [bit = bit](CWireView *v) { v->ToggleNameTag(bit); });
        checks[id] = check([bit = bit](const CWireView *v) { return (v->m_nameTags & bit) ? 1 : 0; });
    }
    bind(33224, [](CWireView *v) { v->OnToggle2DMask(); });
    // Ids 33131 to 33134 give the relaxation modes 0 to 3, so 33133 runs mode 2. The enabler is
    // asked per mode because a curve may allow just one of them.
    for (int mode = 0; mode < 4; ++mode) {
        bind(33131 + mode, [mode](CWireView *v) { v->OnRelax(mode); });
        enablers[33131 + mode] = onView([mode](CWireView *v) { return v->RelaxEnabled(mode); });
    }
    bind(33218, [](CWireView *v) { v->OnSimilarLabel(); });
    enablers[33218] = onView([](CWireView *v) { return v->SimilarLabelEnabled(); });
    bind(33219, [](CWireView *v) { v->OnArcLengthRelabel(); });
    enablers[33219] = onView([](CWireView *v) { return v->ArcLengthRelabelEnabled(); });
}
