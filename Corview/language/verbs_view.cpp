// The verbs of views and display: the camera of the active model view, its
// spin, zooms, symmetry images and orthographic projection, the view's own
// layers, the render transparency and the display switches of the program.
#include "language/command_context.h"

#include "dialogs/command_dlgs.h"
#include "document/program_settings.h"
#include "document/render_colors.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "language/language_host.h"
#include "views/animation.h"
#include "views/model_view.h"
#include "views/view_host.h"
#include "views/wire_view.h"
#include <platform/profile.h>

#include <kxkernel/bbox.h>
#include <kxkernel/clearance.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/sda.h>

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// OFF in any letter case counts as off. Callers treat every other word as on, so a misspelt OFF
// switches the feature on.
bool IsOff(const std::string &w) {
    return QString::fromStdString(w).compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0;
}


// The Stop dialog over a spinning view: Stop ends the spin at its next
// step. A spin ended another way (Tools/Spin/Stop, the view closed) takes
// the dialog with it, so that Window/Command comes back.
void ShowSpinStop(CVZGLView *view) {
    // Widgets need a QApplication; under a plain QCoreApplication the spin runs with no dialog.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return;
    if (!CStopDlg::Current()) {
        auto *dlg = new CStopDlg();
        // The timer is a child of the dialog, so it is deleted with it and cannot fire for a
        // dialog that is gone.
        auto *watch = new QTimer(dlg);
        watch->setInterval(250);
        // QPointer turns null when the view is destroyed, which lets the timer's test recognise a
        // closed view without touching freed memory.
        QPointer<CVZGLView> spun(view);
        QObject::connect(watch, &QTimer::timeout, dlg, [dlg, spun] {
            // An animation that runs under the dialog keeps it.
            const CAnimation &animation = CAnimation::Instance();
            if (animation.Running() && animation.StopDialog() == dlg) return;
            if (!spun || !spun->Spinning()) dlg->close();
        });
        watch->start();
        if (ViewHost *host = ViewHost::Current()) host->UpdateCommandUI();
    }
    // Reached for a new dialog and for one already up, so an existing Stop dialog is pointed at
    // this view instead of a second one being opened.
    CStopDlg::SetAnimatedView(view);
}

// ctx.n counts the verb itself, so a period is present from n = 2 on; without one the spin uses
// 15.0. The view must not be spinning already, since a running spin is refused rather than
// replaced.
void Spin(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    CVZGLView *view = ctx.modelView;
    if (!ctx.NeedView(view, "model")) return;
    double period = 15.0;
    bool cancel = false;
    if (ctx.n >= 2) {
        period = RealWord(ctx.Word(1));
        if (period == 0.0) {
            ctx.message = QStringLiteral("Spin period must be a non-zero number.");
            ctx.interp->FailLine(ctx.message.Text());
            ctx.interp->ReportMessage(ctx);
            // A flag rather than a return, so the test for a running spin still follows: a zero
            // period given over a spinning view reports both messages.
            cancel = true;
        }
    }
    if (view->Spinning()) {
        ctx.message = QStringLiteral("Please stop the current spin before entering another Spin command.");
        ctx.interp->FailLine(ctx.message.Text());
        ctx.interp->ReportMessage(ctx);
        return;
    }
    if (!cancel) {
        view->StartSpin(period);
        ShowSpinStop(view);
    }
}

// The interpreter keeps the setting even when no wireframe view is active; an active one also gets
// its own flag changed and is redrawn at once.
void SetSymmetry(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const bool on = !IsOff(ctx.Word(1));
    ctx.interp->SetSymmetry(on);
    if (CWireView *v = ctx.wireView) {
        v->m_symmetryImages = on ? 1 : 0;
        v->RestartDrawing();
    }
}

void SetOrtho(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (!ctx.NeedView(ctx.wireView, "wireframe")) return;
    ctx.wireView->SetOrtho(IsOff(ctx.Word(1)) ? 0 : 1);
}

// Moves the camera's target either to three given coordinates (n = 4, the verb included) or, for
// the bare verb with exactly one object selected at entry, to the middle of that object's bounding
// box. A box spanning 2 to 10 on an axis gives 6 there. Any other combination fails the line and
// leaves the camera alone.
void SetLook(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    CVZGLView *view = ctx.modelView;
    if (!ctx.NeedView(view, "model")) return;
    double look[3];
    if (ctx.n == 4) {
        for (int i = 0; i < 3; ++i)
            look[i] = RealWord(ctx.Word(i + 1));
    } else if (ctx.n == 1 && ctx.selectionAtEntry == 1) {
        BBox box{};
        kx_GetObjectBBox(ctx.doc->GetSelectedObject(0), &box);
        // An object without a valid box leaves the camera as it was, with nothing reported.
        if (!box.valid) return;
        for (int i = 0; i < 3; ++i)
            look[i] = (box.min[i] + box.max[i]) * 0.5;
    } else {
        // Nothing changes; a script's report says why.
        ctx.interp->FailLine(
            QStringLiteral("SetLook takes three coordinates, or none with one object selected."));
        return;
    }
    // Called before the target is written, as in the other camera verbs here, so that it sees the
    // camera as it was.
    view->RememberCamera(1);
    for (int i = 0; i < 3; ++i)
        view->Cam().target[i] = look[i];
    view->RefreshView();
}

// One step into -180..180: above 180 loses 360, then below -180 gains 360.
double OneTurn(double a) {
    // 190 becomes -170 and -200 becomes 160, while 180 and -180 stay. A single turn is enough for
    // input within -540..540.
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return a;
}

void SetLatLonRad(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    CVZGLView *view = ctx.modelView;
    if (!ctx.NeedView(view, "model") || ctx.n < 2) return;
    view->RememberCamera(1);
    view->Cam().lat = OneTurn(RealWord(ctx.Word(1)));
    // Longitude and radius are optional and positional: words left off the end keep the camera's
    // present values, and a radius can only follow a longitude.
    if (ctx.n >= 3) view->Cam().lon = OneTurn(RealWord(ctx.Word(2)));
    if (ctx.n >= 4) view->Cam().radius = RealWord(ctx.Word(3));
    view->RefreshView();
}

// Frames either the visible objects or the selection. A box with real extent is zoomed to; a
// selection that collapses to one point only moves the camera's target there, because there is no
// extent to fit.
void ZoomToObjects(CommandContext &ctx, bool visible) {
    if (!ctx.NeedModel()) return;
    CVZGLView *view = ctx.modelView;
    if (!ctx.NeedView(view, "model")) return;
    BBox box{};
    HandleList selected;
    if (visible) {
        kx_GetVisibleBBox(ctx.model, &box);
    } else {
        if (ctx.selectionAtEntry == 0) {
            ctx.interp->FailLine(QStringLiteral("Zoom needs selected objects; nothing is selected."));
            return;
        }
        ctx.doc->GetSelectionArray(selected, 0, 1);
        // The list borrows the vector's storage, so selected must outlive the call and the list
        // must not be freed or resized through the kernel.
        SDAH list{static_cast<int32_t>(selected.size()), selected.data()};
        kx_GetCombinedBBox(&list, &box);
    }
    if (!box.valid) return;
    // Coincidence is judged against the model's size: points a rounding
    // apart (one ulp) are one point, as the exact pair is.
    double scale = kx_GetModelSize(ctx.model);
    // Rounding error grows with the distance from the origin, so the largest coordinate counts as
    // well as the model's size. With size 100 and a corner at 2000, scale is 2000 and boxes up to
    // 0.000002 count as a point.
    for (int i = 0; i < 3; ++i)
        scale = std::max({scale, std::fabs(box.min[i]), std::fabs(box.max[i])});
    if (kx_GetBBoxSize(&box) > scale * 1e-9) {
        view->RememberCamera(1);
        view->ZoomToBox(box.max, box.min);
        view->RefreshView();
        return;
    }
    // A box of no size: a single point becomes the look point.
    if (selected.empty()) return;
    double p[3];
    // Looking at the first object is enough, because everything in a box of no size lies at the
    // same place. Anything but a point that evaluates leaves the camera unchanged.
    if (kx_GetObjectClass(selected.front()) != KX_CLASS_POINT || !kx_EvalPoint(selected.front(), p)) return;
    view->RememberCamera(1);
    for (int i = 0; i < 3; ++i)
        view->Cam().target[i] = p[i];
    view->RefreshView();
}

void Zoom(CommandContext &ctx) { ZoomToObjects(ctx, false); }
void ZoomVisible(CommandContext &ctx) { ZoomToObjects(ctx, true); }

void SetViewLayers(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    CVZGLView *view = ctx.modelView;
    if (!ctx.NeedView(view, "model")) return;
    // The words replace the former list rather than add to it; the bare verb leaves it empty.
    view->m_viewLayers.clear();
    for (int i = 1; i < ctx.n; ++i)
        view->m_viewLayers.push_back(IntWord(ctx.Word(i)));
    view->RestartDrawing();
}

// The display switches: each flips a setting, writes it to the profile and
// reports (or not) what it became.
struct Switch {
    // A pointer to member lets Toggle flip any bool of ProgramSettings through one piece of code.
    bool ProgramSettings::*value;
    const char *section;
    const char *key;
    const char *format; // null: nothing reported
    const char *on;
    const char *off;
    bool refreshAll;
};

void Toggle(CommandContext &ctx, const Switch &s) {
    LanguageHost *host = LanguageHost::Current();
    if (!host) return;
    // A reference into the host's settings, so the flip below takes effect there before the new
    // value is written to the profile.
    bool &value = host->Settings().*s.value;
    value = !value;
    host->WriteSetting(QLatin1String(s.section), QLatin1String(s.key), value);
    if (s.format) {
        ctx.message = QString::fromLatin1(s.format).arg(QLatin1String(value ? s.on : s.off));
        ctx.interp->ReportMessage(ctx);
    }
    if (s.refreshAll) host->RefreshAllDocuments(HINT_SETTINGS);
}

void ToggleBezierDraw(CommandContext &ctx) {
    Toggle(ctx,
           {&ProgramSettings::drawBezier, "Settings", "DrawBezier", "Bezier Draw %1", "on", "off", true});
}
void ToggleSSDrag(CommandContext &ctx) {
    Toggle(ctx, {&ProgramSettings::ssDrag, "Settings", "SSDrag", "Selection set dragging %1", "enabled",
                 "disabled", false});
}
void ToggleClickToClear(CommandContext &ctx) {
    Toggle(ctx, {&ProgramSettings::clickToClear, "Settings", "ClickToClear",
                 "Clearing of selection set by\nclicking in empty space %1", "enabled", "disabled", false});
}
void ToggleTrimSurfNormals(CommandContext &ctx) {
    // The null format makes Toggle skip the report, so the two empty words are never used.
    Toggle(ctx, {&ProgramSettings::displayTrimSurfNormals, "Dialogs", "DisplayTrimSurfNormals", nullptr, "",
                 "", false});
}
void ToggleBoldHighlight(CommandContext &ctx) {
    Toggle(ctx, {&ProgramSettings::boldHighlight, "Display", "BoldHighlight", "BoldHighlight %1", "on", "off",
                 true});
}

// Without a value the verb only reports the present transparency. A given one is clamped to 0..1,
// so 1.7 is stored as 1.0, and it is set even when no model view is active.
void SetTransparency(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.n < 2) {
        ctx.message.Format("Render transparency = %5.3f", double(RenderTransparency()));
        ctx.interp->ReportMessage(ctx);
        return;
    }
    double value = RealWord(ctx.Word(1));
    if (value >= 1.0) value = 1.0;
    if (value <= 0.0) value = 0.0;
    // The stored value is a float: 0.3 comes back about 0.00000001 off. The tolerance keeps a
    // repeated command from redrawing for that difference.
    if (std::fabs(value - double(RenderTransparency())) < 1e-6) return;
    SetRenderTransparency(float(value));
    if (ctx.modelView) ctx.modelView->RestartDrawing();
}

// Colour tables for rendering from a file, or none.
void RenderColors(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const std::vector<std::string> words = SplitQuoted(ctx.line.toStdString());
    if (words.size() >= 2) {
        const QString path = ctx.interp->MakeCommandPath(QString(), QString::fromStdString(words[1]),
                                                         QStringLiteral(".TXT"));
        QString error;
        const QFileInfo file(path);
        // Negative means failure and is kept when the file cannot be opened for reading; zero is a
        // successful read that coloured no surface.
        int count = -1;
        if (file.isFile() && file.isReadable())
            count = ReadRenderColors(ctx.doc, path);
        else
            error = QStringLiteral("The render colors file %1 cannot be read.").arg(path);
        if (count < 0) {
            ctx.message += QStringLiteral("\n") + error;
            // The colours stay as they were; a script sees the line fail.
            ctx.interp->FailLine(error);
        } else {
            ctx.message += QStringLiteral("\n");
            ctx.message += QString::asprintf("Render colors were read for %d surface%s.", count,
                                             count == 1 ? "" : "s");
        }
    } else {
        ClearRenderColors(ctx.doc);
        ctx.message += QStringLiteral("\nRender color assignments were cleared.");
    }
    // Runs after reading, clearing and failure alike.
    ctx.doc->RefreshAllViews(nullptr, 0, nullptr);
    ctx.interp->ReportMessage(ctx);
}

// Ties each verb number to its handler; a new verb of this group needs a row here to be reachable
// through ViewDisplayVerbs.
const VerbHandlerRow kRows[] = {
    {17, Spin},
    {22, SetSymmetry},
    {47, SetOrtho},
    {48, SetLook},
    {49, SetLatLonRad},
    {79, Zoom},
    {80, ZoomVisible},
    {83, SetViewLayers},
    {104, ToggleBezierDraw},
    {112, ToggleSSDrag},
    {113, ToggleClickToClear},
    {130, ToggleTrimSurfNormals},
    {140, RenderColors},
    {152, SetTransparency},
    {155, ToggleBoldHighlight},
};

} // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const VerbHandlerRow> ViewDisplayVerbs() { return kRows; }

