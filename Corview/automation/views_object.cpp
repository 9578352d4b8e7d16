// The Views collection of a model and its View objects.
#include "automation/auto_objects.h"

#include "commands/command_table.h"
#include "dialogs/offsets_options_dlg.h"
#include "document/doc_view.h"
#include "document/vzf_doc.h"
#include "views/curvature_view.h"
#include "views/error_view.h"
#include "views/offsets_view.h"
#include "views/render_view.h"
#include "views/report_view.h"
#include "views/selection_set_view.h"
#include "views/ship_lines.h"
#include "views/two_dd_view.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>
#include <kxkernel/kxkernel_core.h>

#include <QDBusObjectPath>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace corview::automation {

namespace {

// Slot of the kernel's object-error callback.
constexpr int kObjectErrorSlot = 2;

// Stands in the kernel's object-error slot while SuppressErrorView is on. It drops the error's
// details and only sets a static flag, which needs no collection to write to and which
// ErrorWhileErrorViewSuppressed reads later.
void RecordSuppressedError(void *) { AutomationHost::s_errorWhileSuppressed = 1; }

// Climbs the parent chain starting with the widget itself, so a pane nested inside a splitter
// still finds its frame. A null widget, or one outside any frame, gives null, and callers test for
// that.
QMdiSubWindow *FrameOf(QObject *widget) {
    for (QObject *o = widget; o; o = o->parent())
        if (auto *f = qobject_cast<QMdiSubWindow *>(o)) return f;
    return nullptr;
}

// The active view of the main window's active child frame.
QObject *ActiveViewWidget(AutomationApp &app) {
    QMdiArea *children = app.ChildWindows();
    if (!children) return nullptr;
    QMdiSubWindow *w = children->currentSubWindow();
    if (!w) {
        // There may be no current frame although one exists. A single frame is then an unambiguous
        // answer; with two or more nothing is chosen and no view counts as active.
        const auto list = children->subWindowList();
        if (list.size() == 1) w = list.first();
    }
    if (!w) return nullptr;
    // A frame split into panes (the curvature view and its legend) answers
    // with the pane that is the document's view.
    QWidget *widget = w->widget();
    if (widget && !dynamic_cast<CDocView *>(widget))
        for (QWidget *pane : widget->findChildren<QWidget *>())
            if (dynamic_cast<CDocView *>(pane)) return pane;
    // A frame without any CDocView answers with its own widget, which ActiveView() then fails to
    // match to a wrapper.
    return widget;
}

// These numbers are positions, counted from 1, in the member table that the CModelViewsAuto
// constructor passes, and Call() switches on them. Insert or move a row in one and the other must
// change too. VS_ALIAS only holds the place of the nameless row after "View", which carries
// VS_VIEW as its number; without it VS_OPEN would be 23 instead of 24.
enum ViewsMember {
    VS_APPLICATION = 1,
    VS_COUNT,
    VS_MODEL,
    VS_ACTIVEVIEW,
    VS_ADDBOTTOM,
    VS_ADDDECK,
    VS_GAP,
    VS_MONOCOLORRENDER,
    VS_MONOCHROMERENDER,
    VS_BGCOLORRENDER,
    VS_SHOWCONTOURS,
    VS_SHOWSNAKES,
    VS_SHOWCURVES,
    VS_SHOWMESH,
    VS_XBODYDIV,
    VS_BODYFACTOR,
    VS_STYLESHIPLINES,
    VS_MONOCHROMESHIPLINES,
    VS_MONOCOLORSHIPLINES,
    VS_ERRORWHILESUPPRESSED,
    VS_SUPPRESS,
    VS_VIEW,
    VS_ALIAS,
    VS_OPEN
};

// Follows the order of the table in the CModelViewAuto constructor. The order differs from the
// collection's: Model is 1 here, while Application is 1 there.
enum ViewMember { VW_MODEL = 1, VW_APPLICATION, VW_TYPE, VW_CLOSE };

} // namespace

// ---- Views ---------------------------------------------------------------------

CModelViewsAuto::CModelViewsAuto(AutomationHost &host, CModelAuto &model)
    : AutoObject(host,
                 {{"Application", kGet},
                  {"Count", kGet},
                  {"Model", kGet},
                  {"ActiveView", kGet | kPut},
                  {"AddBottomForOffsets", kGet | kPut},
                  {"AddDeckForOffsets", kGet | kPut},
                  {"GapForOffsets", kGet | kPut},
                  {"MonoColorForRender", kGet | kPut},
                  {"MonochromeForRender", kGet | kPut},
                  {"BGColorForRender", kGet | kPut},
                  {"ShowContoursForRender", kGet | kPut},
                  {"ShowSnakesForRender", kGet | kPut},
                  {"ShowCurvesForRender", kGet | kPut},
                  {"ShowMeshForRender", kGet | kPut},
                  {"XBodyDivForShipLines", kGet | kPut},
                  {"BodyFactorForShipLines", kGet | kPut},
                  {"StyleForShipLines", kGet | kPut},
                  {"MonochromeForShipLines", kGet | kPut},
                  {"MonoColorForShipLines", kGet | kPut},
                  {"ErrorWhileErrorViewSuppressed", kGet},
                  {"SuppressErrorView", kGet | kPut},
                  {"View", kGet},
                  {nullptr, 0, VS_VIEW},
                  {"Open", kMethod},
                  {"_NewEnum", kGet}},
                 VS_VIEW),
      m_model(model) {}

// The returned document is not used, so any refusal for a closed model has to come from Doc()
// itself.
void CModelViewsAuto::CheckAlive() { m_model.Doc(); }

// Puts back the callback saved when suppression was switched on. Clearing m_suppress makes a
// repeated call do nothing, so it cannot overwrite a callback installed since.
void CModelViewsAuto::EndSuppression() {
    if (!m_suppress) return;
    if (m_saved) kx_SetCallback(kObjectErrorSlot, m_savedCallback);
    m_suppress = false;
}

// Brings the wrappers into line with the document's current views. Wrappers of views still present
// are reused, so a client's object path stays valid, and the list takes the order of doc->Views(),
// on which the numeric index of View depends.
void CModelViewsAuto::Refresh() {
    CVzfDoc *doc = m_model.Doc();
    const std::vector<CDocView *> &views = doc->Views();
    std::vector<std::unique_ptr<CModelViewAuto>> next;
    for (CDocView *v : views) {
        // Wrappers already moved into next leave null entries behind, hence the test of w. Alive()
        // is tested as well because a new view may be allocated at the address of one that has
        // gone, and the pointer alone would then match the wrong wrapper.
        auto it = std::find_if(m_wrappers.begin(), m_wrappers.end(),
                               [v](const auto &w) { return w && w->Alive() && w->View() == v; });
        if (it != m_wrappers.end()) {
            next.push_back(std::move(*it));
        } else {
            auto w = std::make_unique<CModelViewAuto>(Host(), m_model, v, dynamic_cast<QObject *>(v));
            next.push_back(std::move(w));
        }
    }
    // Wrappers of views that went keep their path and answer with an error.
    for (auto &old : m_wrappers)
        if (old) {
            // Whatever is left non-null here matched no current view. It is marked closed and its
            // ownership goes to the host.
            old->MarkClosed();
            // The path is copied first, since old is moved from in the same call that needs the
            // path.
            const QString path = old->Path();
            Host().Keep(std::move(old), path);
        }
    m_wrappers = std::move(next);
    // Only new wrappers have an empty path. The serial number grows and is not reused: if views 1
    // and 2 exist, 1 closes and another opens, the survivor keeps /View/2 and the newcomer becomes
    // /View/3.
    for (auto &w : m_wrappers)
        if (w->Path().isEmpty())
            Host().Register(w.get(), Path() + QStringLiteral("/View/%1").arg(++m_serial));
}

// Refreshes first, so the list matches the document at this moment. The pointers are borrowed from
// m_wrappers, and an index into one list need not fit the next.
std::vector<CModelViewAuto *> CModelViewsAuto::Live() {
    Refresh();
    std::vector<CModelViewAuto *> out;
    for (auto &w : m_wrappers)
        out.push_back(w.get());
    return out;
}

// Compares the program's active view with this model's wrappers. When the active frame shows
// another model's view nothing matches, and the answer is Nothing(), not an error.
QVariant CModelViewsAuto::ActiveView() {
    QObject *active = ActiveViewWidget(Host().App());
    for (CModelViewAuto *w : Live())
        if (active && w->Widget() == active) return ObjectPath(w->Path());
    return Nothing();
}

QVariant CModelViewsAuto::Open(const QVariantList &args) {
    ArgCount(args, 1);
    // Cleared before anything runs, so that a reply without the expected three values below does
    // not return the codes of an earlier call.
    m_offsetsResult = 0;
    m_offsetsProblems = 0;
    // The render, curvature and ship-lines views open as their menu
    // commands open them (asking nothing); the dependency view through its
    // command when the program has it. Each answers an empty dispatch.
    const int type = ToI2(args[0]);
    const QVariantList none{Nothing(), QVariant::fromValue<qint16>(0), QVariant::fromValue<qint16>(0)};
    if (type == 1 || type == 3 || type == 4) {
        RunCommand(type == 1   ? QStringLiteral("View/Render")
                   : type == 3 ? QStringLiteral("Tools/Surface Curvatures")
                               : QStringLiteral("View/Ship Lines"),
                   m_model.Doc(), {});
        return none;
    }
    if (type == 6) {
        CommandTable &table = CommandTable::Program();
        const CommandRow *row = table.Find(QStringLiteral("View/Dependency"));
        // The dependency view needs exactly one selected object. With none or several, or with no
        // handler bound, control falls through to Views.Open, which gives the answer.
        if (m_model.Doc()->Selection().size() == 1 && row && table.Bound(*row)) {
            RunCommand(QStringLiteral("View/Dependency"), m_model.Doc(), {});
            return none;
        }
    }
    // The command answers, for an offsets view, whether it opened and the
    // view's result code and problem bits (the view tells them to this
    // caller instead of in message boxes).
    const QVariantList opened =
        RunCommand(QStringLiteral("Views.Open"), m_model.Doc(), {int(ToI2(args[0]))}).toList();
    QVariant result = Nothing();
    // The reply is read as opened, result code, problem bits. A view is returned only when it
    // opened with code 0: a reply of true, 3, 0 gives Nothing(), 3, 0. The new view is found
    // through ActiveView(), so it must be the active one by the time the command returns.
    if (opened.size() == 3) {
        m_offsetsResult = static_cast<int16_t>(opened[1].toInt());
        m_offsetsProblems = static_cast<int16_t>(opened[2].toInt());
        if (opened[0].toBool() && m_offsetsResult == 0) result = ActiveView();
    }
    return QVariantList{result, QVariant::fromValue(m_offsetsResult), QVariant::fromValue(m_offsetsProblems)};
}

// For an assignment the new value is the last argument, so args must not be empty when put is
// true.
QVariant CModelViewsAuto::Call(int number, bool put, const QVariantList &args) {
    const QVariant value = put ? args.last() : QVariant();
    switch (number) {
    case VS_APPLICATION:
        return Host().NewApplication();
    case VS_COUNT:
        return static_cast<qint32>(Live().size());
    case VS_MODEL:
        return ObjectPath(m_model.Path());
    case VS_ACTIVEVIEW: {
        if (!put) return ActiveView();
        // Only a View object of this program is accepted.
        if (value.metaType() != QMetaType::fromType<QDBusObjectPath>()) Raise(13000);
        auto *w = dynamic_cast<CModelViewAuto *>(Host().Find(value.value<QDBusObjectPath>().path()));
        if (!w || !w->Alive()) Raise(13000);
        // A view without a frame is left as it is, and the assignment still succeeds.
        if (QMdiSubWindow *frame = FrameOf(w->Widget()))
            if (QMdiArea *children = Host().App().ChildWindows()) children->setActiveSubWindow(frame);
        return {};
    }
    case VS_ADDBOTTOM:
        // The same command serves both directions: run with no words it answers the current
        // setting, run with one word it sets it.
        if (!put) return RunCommand(QStringLiteral("Views.AddBottomForOffsets"), m_model.Doc(), {});
        RunCommand(QStringLiteral("Views.AddBottomForOffsets"), m_model.Doc(), {ToBool(value)});
        return {};
    case VS_ADDDECK:
        if (!put) return RunCommand(QStringLiteral("Views.AddDeckForOffsets"), m_model.Doc(), {});
        RunCommand(QStringLiteral("Views.AddDeckForOffsets"), m_model.Doc(), {ToBool(value)});
        return {};
    case VS_GAP:
        // The model's export gap under another name.
        if (!put) return RunCommand(QStringLiteral("Model.ExportGap"), m_model.Doc(), {});
        RunCommand(QStringLiteral("Model.ExportGap"), m_model.Doc(), {ToR4(value)});
        return {};
    // The ship-lines options, as the ShipLines Parameters dialog sets them:
    // what the model's next drawing uses (a ship-lines view opened or
    // rebuilt afterwards). A style outside 1 to 6 draws as style 1 and a
    // colour is kept within the dialog's 0 to 15.
    case VS_XBODYDIV:
    case VS_BODYFACTOR:
    case VS_STYLESHIPLINES:
    case VS_MONOCHROMESHIPLINES:
    case VS_MONOCOLORSHIPLINES: {
        CVzfDoc *doc = m_model.Doc();
        // The options are read as a whole, one field is changed and the whole set is written back,
        // so the other fields keep their values.
        ShipLinesParams p = ShipLinesOptions(*doc);
        if (!put) {
            switch (number) {
            case VS_XBODYDIV:
                return p.xbody;
            case VS_BODYFACTOR:
                return p.bfac;
            case VS_STYLESHIPLINES:
                return QVariant::fromValue<qint16>(qint16(p.style));
            case VS_MONOCHROMESHIPLINES:
                return p.monochrome;
            default:
                return QVariant::fromValue<qint16>(qint16(p.colour));
            }
        }
        switch (number) {
        case VS_XBODYDIV:
            p.xbody = ToR8(value);
            break;
        case VS_BODYFACTOR:
            p.bfac = ToR8(value);
            break;
        case VS_STYLESHIPLINES: {
            const int style = ToI2(value);
            // A style out of range falls back to 1 and not to the nearest end, so 7 is stored as
            // 1, whereas a colour of 20 below becomes 15.
            p.style = style >= 1 && style <= 6 ? style : 1;
            break;
        }
        case VS_MONOCHROMESHIPLINES:
            p.monochrome = ToBool(value);
            break;
        default:
            p.colour = std::clamp<int>(ToI2(value), 0, 15);
            break;
        }
        SetShipLinesOptions(*doc, p);
        return {};
    }
    // Settings of views this program keeps for clients: read as fixed
    // values, assignments accepted and ignored.
    case VS_MONOCOLORRENDER:
        return put ? QVariant() : QVariant::fromValue<qint16>(0);
    case VS_MONOCHROMERENDER:
    case VS_SHOWCONTOURS:
    case VS_SHOWSNAKES:
    case VS_SHOWCURVES:
    case VS_SHOWMESH:
        return put ? QVariant() : QVariant(true);
    case VS_BGCOLORRENDER:
        return QVariant(); // empty
    case VS_ERRORWHILESUPPRESSED:
        return AutomationHost::s_errorWhileSuppressed != 0;
    case VS_SUPPRESS:
        if (!put) return m_suppress;
        if (ToBool(value)) {
            // Cleared only when suppression is switched on, so a client can still read whether an
            // error occurred after switching it off.
            AutomationHost::s_errorWhileSuppressed = 0;
            // The callback in force must be fetched before it is replaced, as this copy is what
            // gets restored later.
            m_savedCallback = kx_GetCallback(kObjectErrorSlot);
            m_saved = true;
            kx_SetCallback(kObjectErrorSlot, &RecordSuppressedError);
            m_suppress = true;
            // Remembers which client switched suppression on and has the host watch that client,
            // as the kernel slot is shared by the whole program.
            m_suppressedBy = Host().Caller();
            Host().WatchCaller(m_suppressedBy);
        } else {
            // Without an earlier TRUE nothing was saved: the program's own
            // callback stays in force.
            if (m_saved) kx_SetCallback(kObjectErrorSlot, m_savedCallback);
            m_suppress = false;
        }
        return {};
    case VS_VIEW: {
        ArgCount(args, 1);
        const std::vector<CModelViewAuto *> live = Live();
        // Text is compared with window titles, even when it looks like a number. The match is
        // exact and case-sensitive, and the first of several equal titles wins.
        if (IsString(args[0])) {
            const QString text = args[0].toString();
            for (CModelViewAuto *w : live) {
                QMdiSubWindow *frame = FrameOf(w->Widget());
                if (frame && frame->windowTitle() == text) return ObjectPath(w->Path());
            }
            Raise(13000);
        }
        // The index counts from 0: with three views 0 to 2 are valid, and 3 or -1 raises 13000.
        const qint16 i = ToI2(args[0]);
        if (i < 0 || i >= static_cast<int>(live.size())) Raise(13000);
        return ObjectPath(live[i]->Path());
    }
    case VS_OPEN:
        return Open(args);
    // The number of _NewEnum, the standard dispatch identifier for an enumerator. The first
    // function builds the list of paths afresh whenever it is called and gives an empty one once
    // the model is closed. Both functions hold a bare pointer to this collection, which therefore
    // has to outlive the enumerator.
    case -4: {
        CModelViewsAuto *self = this;
        return Host().Adopt(std::make_unique<CEnumAuto>(
                                Host(),
                                [self] {
                                    QStringList paths;
                                    if (self->m_model.Open())
                                        for (CModelViewAuto *w : self->Live())
                                            paths << w->Path();
                                    return paths;
                                },
                                [self] { self->m_model.Doc(); }),
                            "Enum");
    }
    default:
        Raise(pa::kErrNoSuchMember);
    }
}

// ---- View ----------------------------------------------------------------------

CModelViewAuto::CModelViewAuto(AutomationHost &host, CModelAuto &model, CDocView *view, QObject *widget)
    : AutoObject(host, {{"Model", kGet}, {"Application", kGet}, {"Type", kGet}, {"Close", kMethod}}),
      m_model(model), m_view(view), m_widget(widget) {}

// Gives the raw pointer only while the widget exists, so callers must expect null.
CDocView *CModelViewAuto::View() const { return m_widget ? m_view : nullptr; }

// Raises 13000, "View not found.", if the wrapper is marked dead, the model is closed or the
// document no longer lists the view. Open() is tested before Doc() so that a closed model gives
// this same error.
void CModelViewAuto::CheckAlive() {
    if (!Alive()) Raise(13000);
    // The view may have been closed since the collection last looked.
    if (!m_model.Open()) Raise(13000);
    const std::vector<CDocView *> &views = m_model.Doc()->Views();
    // Only the pointer's value is compared; m_view is not dereferenced, as the view may already be
    // gone.
    if (std::find(views.begin(), views.end(), m_view) == views.end()) Raise(13000);
}

// Derives the type number from the widget's class. Numbers 1, 3, 4 and 6 are the ones
// CModelViewsAuto::Open() takes for the same kinds of view. A widget that has gone fails each test
// and gives -1.
int CModelViewAuto::Type() const {
    if (qobject_cast<CWireView *>(m_widget.data())) return 0;
    if (qobject_cast<CRenderView *>(m_widget.data())) return 1;
    if (qobject_cast<COffsetsView *>(m_widget.data())) return 2;
    if (qobject_cast<CSurfaceCurvature *>(m_widget.data())) return 3;
    if (qobject_cast<CShipLinesView *>(m_widget.data())) return 4;
    if (qobject_cast<CSelectionSetView *>(m_widget.data())) return 5;
    // Tested by class name, which needs no declaration of the class here; renaming the class would
    // silently turn this answer into -1.
    if (m_widget && m_widget->inherits("CDependencyView")) return 6;
    // A report view answers by the words of its title, looked for in this
    // order; a report of another kind is none of the types.
    if (auto *report = qobject_cast<CFixedEditView *>(m_widget.data())) {
        static const struct {
            const char *word;
            int type;
        } kReports[] = {{"Mass Properties", 7}, {"Hydrostatics", 8}, {"Weight Schedule", 9}, {"History", 10}};
        // The first word found decides, with case respected: a title holding both "Mass
        // Properties" and "History" answers 7.
        for (const auto &r : kReports)
            if (report->Title().contains(QLatin1String(r.word))) return r.type;
        return -1;
    }
    if (qobject_cast<CErrorView *>(m_widget.data())) return 11;
    return -1;
}

QVariant CModelViewAuto::Call(int number, bool, const QVariantList &) {
    switch (number) {
    case VW_MODEL:
        return ObjectPath(m_model.Path());
    case VW_APPLICATION:
        return Host().NewApplication();
    case VW_TYPE:
        return QVariant::fromValue<qint16>(static_cast<qint16>(Type()));
    // Success means only that the close was queued. Until the event loop runs it the view still
    // counts in the collection, and the frame may refuse to close. Without a frame nothing
    // happens.
    case VW_CLOSE:
        // The frame closes once this call is answered, as a user's close.
        if (QMdiSubWindow *frame = FrameOf(m_widget.data()))
            QTimer::singleShot(0, frame, [f = QPointer<QMdiSubWindow>(frame)] {
                if (f) f->close();
            });
        return {};
    default:
        Raise(pa::kErrNoSuchMember);
    }
}

} // namespace corview::automation
