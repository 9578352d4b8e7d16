#include "app/main_frame.h"

#include "dialogs/analysis_dlgs.h"
#include "dialogs/export_commands.h"
#include <QActionGroup>

#include "app/corview_app.h"
#include "app/program_help.h"
#include "app/select_commands.h"
#include "app/split_frame.h"
#include "app/toolbars.h"
#include "commands/command_table.h"
#include "dialogs/command_dlgs.h"
#include "dialogs/create_copies_dlg.h"
#include "dialogs/fitted_curve_dlgs.h"
#include "dialogs/offsets_options_dlg.h"
#include "dialogs/replace_dlg.h"
#include "dialogs/slider_panel.h"
#include "dialogs/transform_dlg.h"
#include "dialogs/transmute_dlg.h"
#include "document/create_copies.h"
#include "document/doc_template.h"
#include "document/fitted_curves.h"
#include "document/freeze_fit.h"
#include "document/measure_commands.h"
#include "document/model_settings.h"
#include "document/object_edit.h"
#include "document/open_warnings.h"
#include "document/replace_support.h"
#include "document/selection_set.h"
#include "document/transform_commands.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/animation.h"
#include "views/curvature_view.h"
#include "views/dependency_view.h"
#include "views/error_view.h"
#include "views/offsets_view.h"
#include "views/render_view.h"
#include "views/report_view.h"
#include "views/selection_set_view.h"
#include "views/surf_legend.h"
#include "views/wire_view.h"
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <platform/message_box.h>
#include <platform/profile.h>

#include <kxkernel/access.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <map>

// ---------------------------------------------------------------- child frame

CMDIChildWndT::CMDIChildWndT(CVzfDoc *doc, QWidget *view, const QString &prefix)
    : m_doc(doc), m_prefix(prefix) {
    setWidget(view);
    setAttribute(Qt::WA_DeleteOnClose);
    // The frame's own Close item answers Ctrl+F4: Ctrl+W is View/Wireframe,
    // and two owners of one key would leave it doing nothing.
    if (QMenu *m = systemMenu())
        for (QAction *a : m->actions())
            if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
                a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    OnUpdateFrameTitle();
    connect(doc, &CVzfDoc::titleChanged, this, &CMDIChildWndT::OnUpdateFrameTitle);
}

QSize CMDIChildWndT::sizeHint() const {
    // A view has no natural size of its own: Window/Cascade gives every
    // frame three quarters of the MDI area.
    if (QMdiArea *area = mdiArea()) return area->viewport()->size() * 3 / 4;
    return QMdiSubWindow::sizeHint();
}

void CMDIChildWndT::OnUpdateFrameTitle() {
    QString title = m_prefix + m_doc->GetTitle();
    if (m_windowNumber > 0) title += QStringLiteral(":%1").arg(m_windowNumber);
    if (windowTitle() != title) setWindowTitle(title);
}

void CMDIChildWndT::closeEvent(QCloseEvent *e) {
    // A frame asked to close again (a second close request arrived before
    // it was deleted) has nothing more to do.
    if (m_closed) {
        e->accept();
        return;
    }
    // A computation that lets events through (its Stop dialog is up) works
    // on the model: its windows stay until it ends, and the close is kept
    // until then.
    if (CommandTable::Program().Busy()) {
        e->ignore();
        if (!m_closeWaiting) {
            m_closeWaiting = true;
            CommandTable::Program().WhenIdle(this, [this] {
                m_closeWaiting = false;
                close();
            });
        }
        if (CCorviewApp *app = CCorviewApp::Instance())
            app->ShowTimedStatusMessage(CommandTable::BusyText() +
                                        QStringLiteral(" The window closes when it has finished."));
        platform::Beep(platform::MB_ICONWARNING);
        return;
    }
    CCorviewApp *app = CCorviewApp::Instance();
    CMainFrame *frame = app ? app->MainFrame() : nullptr;
    // The animation of this window's view stops first (its beads go back
    // before the model is offered for saving), and a keyboard nudge or a
    // drag in it ends as the key or button release would end it.
    QWidget *view = FrameView(this);
    if (CAnimation::Instance().Running() && view &&
        static_cast<QWidget *>(CAnimation::Instance().AnimatedView()) == view)
        CAnimation::Instance().Stop();
    if (auto *wire = qobject_cast<CWireView *>(view)) {
        if (wire->NudgedObject()) wire->EndDrag(1);
        // A drag of the mouse (the button still held) ends as letting go
        // ends it.
        if (wire->IsDragging() || wire->IsSetDragging()) {
            const QPointF global = QCursor::pos();
            QMouseEvent up(QEvent::MouseButtonRelease, wire->mapFromGlobal(global), global, Qt::LeftButton,
                           Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(wire, &up);
        }
    }
    // The last view of a document closes the document, after asking to save.
    int views = 0;
    if (frame)
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
            if (auto *c = qobject_cast<CMDIChildWndT *>(w); c && c->Document() == m_doc && !c->m_closed)
                ++views;
    if (views <= 1 && frame) {
        if (!m_doc->SaveModified()) {
            e->ignore();
            return;
        }
        e->accept();
        m_closed = true;
        CVzfDoc *doc = m_doc;
        if (auto *v = dynamic_cast<CDocView *>(widget())) doc->RemoveView(v);
        frame->CloseDocument(doc);
        return;
    }
    if (auto *v = dynamic_cast<CDocView *>(widget())) m_doc->RemoveView(v);
    e->accept();
    m_closed = true;
    if (frame)
        QMetaObject::invokeMethod(
            frame, [frame, doc = m_doc] { frame->RenumberFrames(doc); }, Qt::QueuedConnection);
}

void CMDIChildWndT::moveEvent(QMoveEvent *e) {
    QMdiSubWindow::moveEvent(e);
    // The Stop window of an animation stays on the top-left corner of its
    // view.
    QWidget *view = FrameView(this);
    QDialog *stop = CAnimation::Instance().StopDialog();
    if (stop && view && static_cast<QWidget *>(CAnimation::Instance().AnimatedView()) == view)
        stop->move(view->mapToGlobal(QPoint(0, 0)));
}

// ---------------------------------------------------------------- main frame

CMainFrame::CMainFrame(CCorviewApp *app) : m_app(app), m_mdi(new QMdiArea(this)) {
    setWindowTitle(QStringLiteral("Vesmar"));
    setObjectName(QStringLiteral("MainFrame"));
    setCentralWidget(m_mdi);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    m_interp = std::make_unique<CommandInterpreter>();
    BindLanguageCommands();
    BindCommands();
    BindWorkspaceCommands();
    BindShadedViewCommands(this, app);
    // File/Export 3D.
    BindExport3DCommands(app->DocumentHost());
    BindAnalysisCommands(app->DocumentHost(), m_enablers);
    // When the measuring and the Show/Hide commands are enabled.
    AddObjectCommandEnablers([this] { return ActiveDocument(); }, m_enablers);
    BindDependencyAndAnimationCommands(this);
    BindTransformCommands(
        CommandTable::Program(), [this] { return ActiveDocument(); }, this);
    BindReplaceCommand(
        CommandTable::Program(), [this] { return ActiveDocument(); }, this);
    BindCreateCopiesCommand(
        CommandTable::Program(), [this] { return ActiveDocument(); }, this);
    BindPointCommands(
        CommandTable::Program(), [this] { return ActiveDocument(); }, this);
    // The Select menu, the filter buttons, Model Parameters and the
    // support-pick windows.
    BindSelectCommands(this, m_enablers);
    // The wireframe view's commands (after the frame's own: View/Force
    // Redraw keeps a nudge first).
    BindWireViewCommands([this] { return ActiveWireView(); }, m_enablers, m_commandChecks);
    // Printing, View Along and Normal To, the projections.
    BindViewCommands(this, m_enablers, m_commandChecks);
    // Tools/Special Auto Curve and BCurve Fit (Similar Label is the
    // wireframe view's).
    BindFittedCurveCommands(
        CommandTable::Program(), [this] { return ActiveDocument(); }, this);
    m_enablers[kCmdAutoCurve] = [this] { return ActiveDocument() && CanAutoCurve(*ActiveDocument()); };
    m_enablers[kCmdBCurveFit] = [this] { return ActiveDocument() && CanBCurveFit(*ActiveDocument()); };
    // Tools/Surface Curvatures...: one surface, or a surface and an object
    // to measure clearance to.
    m_enablers[32960] = [this] { return CSurfaceCurvature::SelectionServes(ActiveDocument()); };
    // The commands of the shaded views answer only in their own view.
    m_enablers[33014] = [this] { return qobject_cast<CRenderView *>(ActiveFrameView(this)) != nullptr; };
    for (int id : {33009, 33006})
        m_enablers[id] = [this] {
            return qobject_cast<CSurfaceCurvature *>(ActiveFrameView(this)) != nullptr;
        };
    // Edit/Attributes: a current selection set of selectable objects.
    m_enablers[32774] = [this] {
        CVzfDoc *doc = ActiveDocument();
        HandleList *set = doc ? doc->GetCurrentSelectionSet() : nullptr;
        if (!set || set->empty()) return false;
        return std::all_of(set->begin(), set->end(), [](kx_OBJ o) { return IsObjectSelectable(o) != 0; });
    };
    // Edit/Delete Selection Set: something selected, and no animation
    // stepping objects of the model.
    m_enablers[32934] = [this] {
        CVzfDoc *doc = ActiveDocument();
        return doc && doc->GetCurrentSelectionSetSize() > 0 && !doc->Host().StopWindowOpen();
    };
    // File/Save: a changed model whose file is a model file (".VZ2" in any
    // case); a new model or a component is saved with Save As.
    m_enablers[57603] = [this] {
        CVzfDoc *doc = ActiveDocument();
        return doc && doc->IsModified() &&
               QFileInfo(doc->GetPathName()).suffix().compare(QLatin1String("VZ2"), Qt::CaseInsensitive) == 0;
    };
    // Tools/Animation: Setup in a graphics view; Go there when its model
    // has a setup and does not animate; Stop while the Stop window is up.
    auto graphicsDoc = [this]() -> CVzfDoc * {
        auto *view = qobject_cast<CVZGLView *>(ActiveFrameView(this));
        return view ? view->GetDocument() : nullptr;
    };
    m_enablers[33241] = [graphicsDoc] { return graphicsDoc() != nullptr; };
    m_enablers[33242] = [graphicsDoc] {
        CVzfDoc *doc = graphicsDoc();
        return doc && !AnimationOf(doc).animating && !AnimationOf(doc).text.isEmpty();
    };
    m_enablers[33243] = [graphicsDoc] { return graphicsDoc() && CAnimation::Instance().Running(); };
    // Edit/Last: there is an object edited last.
    m_enablers[32935] = [this] { return ActiveDocument() && ActiveDocument()->LastEdited() != nullptr; };
    BuildMenus();
    ReadRecentFiles();
    setAcceptDrops(true);
    m_barsMade = CreateBars();
    BuildStatusBar();
    RebuildMacros();
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
        // A window activated takes over from a model without one.
        if (w) m_windowlessActive = nullptr;
        UpdateCommandUINow();
    });
    // A key with Ctrl held is matched against the menu shortcuts right
    // after this filter sees it: the entries' enabled states are brought up
    // to date first, so that Ctrl+Z undoes a drag that has just ended.
    qApp->installEventFilter(this);
    connect(app, &CCorviewApp::statusTextChanged, this, [this](const QString &t) {
        if (m_message) m_message->setText(t);
    });
    resize(1200, 900);
}

CMainFrame::~CMainFrame() {
    // Views that go with the frame's children refresh their documents: the
    // menus and panes are not brought up to date any more.
    m_closing = true;
    m_items.clear();
    UnbindCommands();
    SetModelOptionsPrompt({});
    SetOpenWarningsViewer({});
    // The MDI area outlives this part of the frame while the base class
    // destroys it: its signals must not reach us any more.
    disconnect(m_mdi, nullptr, this, nullptr);
    disconnect(m_app, nullptr, this, nullptr);
    for (CVzfDoc *doc : m_app->Documents())
        CloseDocumentFrames(doc);
}

// ---------------------------------------------------------------- menus

namespace {

struct MenuRow {
    const char *path;
    const char *label;
    const char *accelerator;
    int command;
    CMainFrame::MenuRule rule;
};

constexpr CMainFrame::MenuRule kRuleAlways = CMainFrame::MenuRule::Always;
constexpr CMainFrame::MenuRule kRuleDocument = CMainFrame::MenuRule::Document;
constexpr CMainFrame::MenuRule kRuleCanUndo = CMainFrame::MenuRule::CanUndo;
constexpr CMainFrame::MenuRule kRuleCanRedo = CMainFrame::MenuRule::CanRedo;
constexpr CMainFrame::MenuRule kRuleHistory = CMainFrame::MenuRule::History;
constexpr CMainFrame::MenuRule kRuleOffsetsView = CMainFrame::MenuRule::OffsetsView;
constexpr CMainFrame::MenuRule kRuleSpinning = CMainFrame::MenuRule::Spinning;
constexpr CMainFrame::MenuRule kRuleNotSpinning = CMainFrame::MenuRule::NotSpinning;
constexpr CMainFrame::MenuRule kRuleStatusBarCheck = CMainFrame::MenuRule::StatusBarCheck;
constexpr CMainFrame::MenuRule kRuleAxesCheck = CMainFrame::MenuRule::AxesCheck;
constexpr CMainFrame::MenuRule kRuleGridCheck = CMainFrame::MenuRule::GridCheck;
constexpr CMainFrame::MenuRule kRuleNoStopDialog = CMainFrame::MenuRule::NoStopDialog;
constexpr CMainFrame::MenuRule kRuleLastSelectedLine = CMainFrame::MenuRule::LastSelectedLine;
constexpr CMainFrame::MenuRule kRuleAccurateCheck = CMainFrame::MenuRule::AccurateCheck;
constexpr CMainFrame::MenuRule kRuleComponentSave = CMainFrame::MenuRule::ComponentSave;
constexpr CMainFrame::MenuRule kRuleFreezeFit = CMainFrame::MenuRule::FreezeFit;
constexpr CMainFrame::MenuRule kRuleReplace = CMainFrame::MenuRule::Replace;
constexpr CMainFrame::MenuRule kRuleCreateCopies = CMainFrame::MenuRule::CreateCopies;
constexpr CMainFrame::MenuRule kRuleCreateLast = CMainFrame::MenuRule::CreateLast;
constexpr CMainFrame::MenuRule kRuleMovePoint = CMainFrame::MenuRule::MovePoint;
constexpr CMainFrame::MenuRule kRuleTransmute = CMainFrame::MenuRule::Transmute;

const MenuRow kMenuRows[] = {
#define MENU(path, label, accelerator, command, rule) {path, label, accelerator, command, rule},
#include "app/menu_rows.inc"
#undef MENU
};

} // namespace

std::vector<std::pair<QString, int>> CMainFrame::MenuItems() {
    std::vector<std::pair<QString, int>> items;
    for (const MenuRow &r : kMenuRows)
        items.emplace_back(QLatin1String(r.path) + QLatin1Char('/') + QLatin1String(r.label), r.command);
    return items;
}

void CMainFrame::BuildMenus() {
    // Every item is a row of the menu table; what it does is its command's
    // row in the command table, and when it is enabled is its rule.
    std::map<QString, QMenu *> menus;
    auto menuOf = [&](const QString &path) {
        QMenu *parent = nullptr;
        QString sofar;
        for (const QString &part : path.split(QLatin1Char('/'))) {
            sofar += (sofar.isEmpty() ? QString() : QStringLiteral("/")) + part;
            QMenu *&m = menus[sofar];
            if (!m) {
                m = parent ? parent->addMenu(part) : menuBar()->addMenu(part);
                connect(m, &QMenu::aboutToShow, this, [this] {
                    UpdateMenuItems();
                    // The bar toggles' checks: a bar may have been hidden
                    // from its own context menu or with the frame.
                    UpdateWorkspaceItems();
                    UpdateCommandChecks();
                });
            }
            parent = m;
        }
        return parent;
    };
    for (const MenuRow &r : kMenuRows) {
        QMenu *menu = menuOf(QLatin1String(r.path));
        if (QLatin1String(r.label) == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(QLatin1String(r.label));
        action->setProperty("commandId", r.command);
        // "Ctrl+Z;Alt+Backspace": the menu shows the first, every one works.
        if (*r.accelerator) {
            QList<QKeySequence> keys;
            for (const QString &k : QString::fromLatin1(r.accelerator).split(QLatin1Char(';')))
                keys << QKeySequence(k);
            action->setShortcuts(keys);
        }
        if (r.rule == MenuRule::StatusBarCheck || r.rule == MenuRule::AxesCheck ||
            r.rule == MenuRule::GridCheck || r.rule == MenuRule::AccurateCheck)
            action->setCheckable(true);
        const int command = r.command;
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { RunMenuCommand(command); });
        m_items.push_back({action, r.rule});
    }
    // The projections are a pair of radio items.
    auto *projections = new QActionGroup(this);
    projections->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const MenuItem &item : m_items)
        if (const int id = item.action->data().toInt(); id == 32915 || id == 32916) {
            item.action->setCheckable(true);
            projections->addAction(item.action);
        }
    // Exit, with the separator above it, ends the File menu, below the
    // entries whose rows come later in the table (exports, components).
    if (QMenu *file = menus[QStringLiteral("&File")]) {
        const QList<QAction *> all = file->actions();
        for (int i = 0; i < all.size(); ++i)
            if (all[i]->data().toInt() == 57665) {
                QAction *separator = i > 0 && all[i - 1]->isSeparator() ? all[i - 1] : nullptr;
                if (separator) {
                    file->removeAction(separator);
                    file->addAction(separator);
                }
                file->removeAction(all[i]);
                file->addAction(all[i]);
                break;
            }
    }
    // The recently used files stand above Exit.
    if (QMenu *file = menus[QStringLiteral("&File")])
        connect(file, &QMenu::aboutToShow, this, [this, file] { ListRecentFiles(file); });
    // The Window menu ends with the list of the open windows.
    if (QMenu *window = menus[QStringLiteral("&Window")])
        connect(window, &QMenu::aboutToShow, this, [this, window] { ListWindows(window); });
}

void CMainFrame::RunMenuCommand(int command) {
    // A text view takes Select/All (Ctrl+A) before the model does: it offers
    // no selection of all, and only beeps.
    constexpr int kCmdSelectAll = 32781;
    if (command == kCmdSelectAll)
        if (QMdiSubWindow *w = m_mdi->currentSubWindow(); w && qobject_cast<CFixedEditView *>(w->widget())) {
            platform::Beep(platform::MB_ICONWARNING);
            return;
        }
    CommandCall call;
    call.doc = ActiveDocument();
    // A menu item or key that slips through while its entry is greyed
    // under a computation is refused in words, not silently.
    if (!CommandTable::Program().Run(command, call) && call.error == kCommandBusy) {
        m_app->ShowTimedStatusMessage(call.errorText);
        platform::Beep(platform::MB_ICONWARNING);
    }
    UpdateCommandUINow();
}

bool CMainFrame::RuleHolds(MenuRule rule) const {
    CVzfDoc *doc = ActiveDocument();
    switch (rule) {
    case MenuRule::Always:
    case MenuRule::StatusBarCheck:
    case MenuRule::AxesCheck:
    case MenuRule::GridCheck:
        return true;
    case MenuRule::Document:
        return doc != nullptr;
    case MenuRule::CanUndo:
        return doc && doc->CanUndo();
    case MenuRule::CanRedo:
        return doc && doc->CanRedo();
    case MenuRule::History:
        return doc && doc->HasHistory();
    case MenuRule::OffsetsView:
        return ActiveOffsetsView() != nullptr;
    case MenuRule::NoStopDialog:
        // A running animation's Stop window counts as the Stop dialog.
        return CStopDlg::Current() == nullptr && !CAnimation::Instance().Running();
    case MenuRule::Spinning:
    case MenuRule::NotSpinning: {
        CWireView *v = ActiveWireView();
        return v && v->Spinning() == (rule == MenuRule::Spinning);
    }
    case MenuRule::LastSelectedLine:
        return doc && RotationLine(*doc) != nullptr;
    case MenuRule::AccurateCheck:
        return doc != nullptr;
    case MenuRule::ComponentSave:
        return doc && doc->CanSaveComponent();
    case MenuRule::FreezeFit:
        return doc && CanFreezeFit(*doc);
    case MenuRule::Replace:
        return doc && CanEditReplace(*doc);
    case MenuRule::CreateCopies:
        return doc && CanCreateCopies(*doc);
    case MenuRule::CreateLast:
        return doc && doc->Editor().LastCreated() != -1;
    case MenuRule::MovePoint:
        return MovePointEnabled(doc);
    case MenuRule::Transmute:
        return TransmuteEnabled(doc);
    }
    return true;
}

void CMainFrame::UpdateMenuItems() {
    // Select/Supports and Select/Dependents: their headers are greyed while
    // there is nothing to start from (an empty general set) or the supports
    // set of a pending pick is current.
    if (CVzfDoc *doc = ActiveDocument())
        for (const MenuItem &item : m_items) {
            const int id = item.action->data().toInt();
            auto *submenu = qobject_cast<QMenu *>(item.action->parent());
            if ((id != 33061 && id != 33062) || !submenu || submenu->actions().value(0) != item.action)
                continue;
            submenu->menuAction()->setEnabled(!doc->SupportsSetIsCurrent() && !doc->Selection().empty());
        }
    for (const MenuItem &item : m_items) {
        // A command whose behaviour is not in the program stays disabled.
        // Nothing starts while a computation lets events through.
        item.action->setEnabled(!CommandTable::Program().Busy() && RuleHolds(item.rule) &&
                                CommandEnabled(item.action->data().toInt()));
        // Axes and Grid are checked while the active view shows them.
        const CWireView *v = nullptr;
        switch (item.rule) {
        case MenuRule::StatusBarCheck:
            item.action->setChecked(statusBar()->isVisible());
            break;
        case MenuRule::AxesCheck:
            v = ActiveWireView();
            item.action->setChecked(v && v->m_axesShown);
            break;
        case MenuRule::GridCheck:
            v = ActiveWireView();
            item.action->setChecked(v && v->m_gridSwitch);
            break;
        case MenuRule::AccurateCheck: {
            const CVzfDoc *d = ActiveDocument();
            item.action->setChecked(d && d->AccurateEvaluation());
            break;
        }
        default:
            break;
        }
    }
}

COffsetsView *CMainFrame::ActiveOffsetsView() const {
    QMdiSubWindow *w = m_mdi->currentSubWindow();
    return w ? qobject_cast<COffsetsView *>(w->widget()) : nullptr;
}

void CMainFrame::ListWindows(QMenu *window) {
    // The items of the last listing go; each open window gets a numbered
    // item, the active one checked.
    for (QAction *a : window->actions())
        if (a->property("windowListItem").toBool()) {
            window->removeAction(a);
            a->deleteLater();
        }
    const auto frames = m_mdi->subWindowList(QMdiArea::CreationOrder);
    int n = 0;
    for (QMdiSubWindow *w : frames) {
        if (!w->isVisible() && !w->isMinimized()) continue;
        if (n == 0) window->addSeparator()->setProperty("windowListItem", true);
        ++n;
        QString text = w->windowTitle();
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction *a = window->addAction(n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(text)
                                              : QStringLiteral("%1 %2").arg(n).arg(text));
        a->setProperty("windowListItem", true);
        a->setCheckable(true);
        a->setChecked(w == m_mdi->currentSubWindow());
        QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            m_mdi->setActiveSubWindow(target);
        });
    }
}

// ---------------------------------------------------------------- recent files

namespace {
constexpr int kRecentFiles = 9;
const QString kRecentSection = QStringLiteral("Recent File List");
} // namespace

void CMainFrame::ReadRecentFiles() {
    m_recentFiles.clear();
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString path =
            m_app->Profile().getString(kRecentSection, QStringLiteral("File%1").arg(i), QString());
        if (!path.isEmpty() && !m_recentFiles.contains(path)) m_recentFiles << path;
    }
}

void CMainFrame::WriteRecentFiles() {
    platform::Profile &profile = m_app->Profile();
    for (int i = 1; i <= kRecentFiles; ++i)
        profile.writeString(kRecentSection, QStringLiteral("File%1").arg(i), m_recentFiles.value(i - 1));
    m_app->WriteProfileOrSay();
}

void CMainFrame::AddToRecentFileList(const QString &path) {
    if (path.isEmpty()) return;
    const QString full = QFileInfo(path).absoluteFilePath();
    if (m_recentFiles.value(0) == full) return;
    m_recentFiles.removeAll(full);
    m_recentFiles.prepend(full);
    while (m_recentFiles.size() > kRecentFiles)
        m_recentFiles.removeLast();
    WriteRecentFiles();
}

void CMainFrame::ListRecentFiles(QMenu *file) {
    for (QAction *a : file->actions())
        if (a->property("recentFileItem").toBool()) {
            file->removeAction(a);
            a->deleteLater();
        }
    if (m_recentFiles.isEmpty()) return;
    // Above the separator that goes with Exit.
    QAction *before = nullptr;
    const QList<QAction *> all = file->actions();
    for (int i = 0; i < all.size(); ++i)
        if (all[i]->data().toInt() == 57665)
            before = i > 0 && all[i - 1]->isSeparator() ? all[i - 1] : all[i];
    // A separator sets them off from the entries above.
    auto *separator = new QAction(file);
    separator->setSeparator(true);
    separator->setProperty("recentFileItem", true);
    file->insertAction(before, separator);
    for (int i = 0; i < m_recentFiles.size(); ++i) {
        QString text = QDir::toNativeSeparators(m_recentFiles[i]);
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        auto *a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(text), file);
        a->setProperty("recentFileItem", true);
        const QString path = m_recentFiles[i];
        connect(a, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
        // No model opens under a computation that lets events through.
        a->setEnabled(!CommandTable::Program().Busy());
        file->insertAction(before, a);
    }
}

void CMainFrame::OpenRecentFile(const QString &path) {
    if (CommandTable::Program().Busy()) {
        m_app->ShowTimedStatusMessage(CommandTable::BusyText());
        platform::Beep(platform::MB_ICONWARNING);
        return;
    }
    // A file that cannot be opened any more leaves the list (its own
    // message has said why).
    if (!m_app->OpenDocumentFile(path) && m_recentFiles.removeAll(path) > 0) WriteRecentFiles();
    UpdateCommandUINow();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *e) {
    // Nothing opens under a computation that lets events through: the
    // drop is not taken, and the status bar says why.
    if (!e->mimeData()->hasUrls()) return;
    if (CommandTable::Program().Busy()) {
        m_app->ShowTimedStatusMessage(CommandTable::BusyText());
        return;
    }
    for (const QUrl &url : e->mimeData()->urls())
        if (!url.isLocalFile()) return;
    e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent *e) {
    if (!e->mimeData()->hasUrls() || CommandTable::Program().Busy()) return;
    e->acceptProposedAction();
    activateWindow();
    const QList<QUrl> urls = e->mimeData()->urls();
    // Each file opens as File/Open opens it, after the drop has ended.
    QMetaObject::invokeMethod(
        this,
        [this, urls] {
            for (const QUrl &url : urls)
                if (url.isLocalFile())
                    m_app->OpenDocumentFile(QFileInfo(url.toLocalFile()).absoluteFilePath());
            UpdateCommandUINow();
        },
        Qt::QueuedConnection);
}

void CMainFrame::BuildStatusBar() {
    m_message = new QLabel(IdlePrompt());
    statusBar()->addWidget(m_message, 1);
    statusBar()->setVisible(m_app->Profile().getYes(QStringLiteral("StatusBar"), QStringLiteral("Visible"),
                                                    QStringLiteral("yes")));
    const char *indicators[5] = {"L:255", "Grid: 000e000", "Lat -000.0", "Lon -000.0", "Radius 0000.0"};
    for (int i = 0; i < 5; ++i) {
        m_panes[i] = new QLabel;
        m_panes[i]->setMinimumWidth(
            m_panes[i]->fontMetrics().horizontalAdvance(QLatin1String(indicators[i])) + 8);
        m_panes[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addPermanentWidget(m_panes[i]);
    }
}

QString CMainFrame::StatusMessage() const { return m_message ? m_message->text() : QString(); }

bool CanOpenGLView(QString *why) {
    if (CDIBBufferedView::OpenGLUsable()) return true;
    if (why) {
        *why = CDIBBufferedView::NoOpenGLText();
        return false;
    }
    platform::MessageBox(QStringLiteral("The program has insufficient resources to open the window you "
                                        "requested. Please contact Norvane if this problem persists."),
                         QString(), platform::MB_ICONWARNING);
    return false;
}

bool CMainFrame::CreateModelFrame(CVzfDoc *doc) {
    if (!CDIBBufferedView::OpenGLUsable() && m_app->UnattendedOpen()) {
        // A script or an outside program works on the model without
        // looking at it: the model stays open without a window and is the
        // active model; a command that needs a view says it has none.
        if (!IsWindowless(doc)) m_windowless.emplace_back(doc);
        m_windowlessActive = doc;
        HookDocument(doc);
        UpdateCommandUINow();
        if (doc->ShowErrors()) doc->ShowErrorView();
        return true;
    }
    if (!CanOpenGLView()) {
        // As a view whose context cannot be made closes its frame: the
        // document, left without a view, closes once it is opened.
        QPointer<CVzfDoc> closing(doc);
        QTimer::singleShot(0, this, [this, closing] {
            if (!closing) return;
            const std::vector<CVzfDoc *> open = m_app->Documents();
            if (std::find(open.begin(), open.end(), closing.data()) != open.end())
                CloseDocument(closing.data());
        });
        return true;
    }
    auto *view = new CWireView;
    doc->AddView(view);
    auto *frame = new CMDIChildWndT(doc, view, QStringLiteral("Wireframe "));
    m_mdi->addSubWindow(frame);
    const QRect area = m_mdi->viewport()->rect();
    frame->setGeometry(0, 0, area.width(), static_cast<int>(area.height() * 0.96));
    RenumberFrames(doc);
    frame->show();
    view->OnInitialUpdate();
    m_mdi->setActiveSubWindow(frame);
    // A report the user asked to see while the model was read (the open
    // warnings) was shown before this window: it comes back in front.
    for (QMdiSubWindow *w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto *text = qobject_cast<CFixedEditView *>(w->widget()); text && text->GetDocument() == doc)
            m_mdi->setActiveSubWindow(w);
    UpdateCommandUINow();
    // An object error while loading shows the Errors view with the model.
    HookDocument(doc);
    if (doc->ShowErrors()) doc->ShowErrorView();
    return true;
}

void CMainFrame::RenumberFrames(CVzfDoc *doc) {
    std::vector<CMDIChildWndT *> frames;
    for (QMdiSubWindow *w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto *c = qobject_cast<CMDIChildWndT *>(w); c && c->Document() == doc && !c->m_closed)
            frames.push_back(c);
    int n = 0;
    for (CMDIChildWndT *c : frames) {
        c->m_windowNumber = frames.size() > 1 ? ++n : 0;
        c->OnUpdateFrameTitle();
    }
}

void CMainFrame::CloseDocumentFrames(CVzfDoc *doc) {
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        if (auto *c = qobject_cast<CMDIChildWndT *>(w); c && c->Document() == doc) {
            if (auto *v = qobject_cast<CKXWireView *>(c->widget())) {
                // The view may be half way through a picture of a model that
                // is about to go: it draws no further step of it.
                m_app->RemoveFromRedrawQueue(v);
                doc->RemoveView(v);
                v->SetDocument(nullptr);
            }
            c->setAttribute(Qt::WA_DeleteOnClose, false);
            c->hide();
            c->deleteLater();
        }
}

bool CMainFrame::IsWindowless(const CVzfDoc *doc) const {
    return doc && std::any_of(m_windowless.begin(), m_windowless.end(),
                              [doc](const QPointer<CVzfDoc> &w) { return w.data() == doc; });
}

void CMainFrame::CloseDocument(CVzfDoc *doc) {
    std::erase_if(m_windowless, [doc](const QPointer<CVzfDoc> &w) { return !w || w.data() == doc; });
    if (m_windowlessActive == doc) m_windowlessActive = nullptr;
    CloseDocumentFrames(doc);
    doc->OnCloseDocument();
    doc->deleteLater();
    m_app->ModelTemplate()->RemoveDocument(doc);
    UpdateCommandUINow();
}

void CMainFrame::ActivateDocument(CVzfDoc *doc) {
    if (IsWindowless(doc)) m_windowlessActive = doc;
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        if (auto *c = qobject_cast<CMDIChildWndT *>(w); c && c->Document() == doc) {
            if (c->isMinimized()) c->showNormal();
            m_mdi->setActiveSubWindow(c);
            return;
        }
}

bool CMainFrame::ActivateViewOfClass(CVzfDoc *doc, const QMetaObject &viewClass) {
    for (CDocView *v : doc->Views()) {
        auto *w = dynamic_cast<QWidget *>(v);
        if (!w || w->metaObject() != &viewClass) continue;
        for (QMdiSubWindow *c : m_mdi->subWindowList())
            if (c->widget() == w) {
                if (c->isMinimized()) c->showNormal();
                m_mdi->setActiveSubWindow(c);
                return true;
            }
    }
    return false;
}

CVzfDoc *CMainFrame::ActiveDocument() const {
    if (m_windowlessActive && IsWindowless(m_windowlessActive)) return m_windowlessActive;
    // The frames of a closed model stay in the area until the events run
    // (a command file runs none between its lines): they no longer count,
    // and the frame active before them takes their place.
    const std::vector<CVzfDoc *> open = m_app->ModelTemplate()->Documents();
    auto live = [&open](QMdiSubWindow *w) -> CMDIChildWndT * {
        auto *c = qobject_cast<CMDIChildWndT *>(w);
        return c && std::find(open.begin(), open.end(), c->Document()) != open.end() ? c : nullptr;
    };
    CMDIChildWndT *c = nullptr;
    if (QMdiSubWindow *current = m_mdi->currentSubWindow()) {
        c = live(current);
        if (!c) {
            const auto history = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
            for (auto it = history.rbegin(); it != history.rend() && !c; ++it)
                c = live(*it);
        }
    } else {
        std::vector<CMDIChildWndT *> frames;
        for (QMdiSubWindow *w : m_mdi->subWindowList())
            if (CMDIChildWndT *f = live(w)) frames.push_back(f);
        if (frames.size() == 1) c = frames.front();
    }
    if (c) return c->Document();
    // No window is active: the newest model without one.
    for (auto it = m_windowless.rbegin(); it != m_windowless.rend(); ++it)
        if (*it) return it->data();
    return nullptr;
}

CWireView *CMainFrame::ActiveWireView() const {
    QMdiSubWindow *w = m_mdi->currentSubWindow();
    if (!w) {
        const auto list = m_mdi->subWindowList();
        if (list.size() == 1) w = list.first();
    }
    return w ? qobject_cast<CWireView *>(w->widget()) : nullptr;
}

void CMainFrame::OnViewWireframe() {
    CVzfDoc *doc = ActiveDocument();
    if (!doc) {
        kx_Assert("pMDIActive != NULL", "mainfrm", __LINE__);
        return;
    }
    // The document's wireframe view comes to the front; when it has none
    // (it was closed while another view stayed), a new one opens.
    if (!ActivateViewOfClass(doc, CWireView::staticMetaObject)) CreateModelFrame(doc);
}

void CMainFrame::UpdateCommandUINow() {
    if (m_closing) return;
    CVzfDoc *doc = ActiveDocument();
    CWireView *view = ActiveWireView();
    m_panes[0]->setText(doc ? QStringLiteral("L:%1").arg(doc->CurrentLayer()) : QString());
    m_panes[1]->setText(view ? view->GridText() : QString());
    m_panes[2]->setText(view ? view->LatText() : QString());
    m_panes[3]->setText(view ? view->LonText() : QString());
    m_panes[4]->setText(view ? view->RadiusText() : QString());
    UpdateMenuItems();
    UpdateWorkspaceItems();
    UpdateSelectMarks(this);
    UpdateCommandChecks();
}

int CMainFrame::CommandCheckState(int command) const {
    const auto it = m_commandChecks.find(command);
    return it == m_commandChecks.end() ? 0 : it->second();
}

void CMainFrame::UpdateCommandChecks() {
    // A dash marks the indeterminate state (a menu has no third check
    // state of its own).
    static const QIcon dash = [] {
        QPixmap pm(12, 12);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.fillRect(2, 5, 8, 2, Qt::black);
        return QIcon(pm);
    }();
    auto show = [&](QAction *a) {
        const int id = a->data().toInt();
        const auto it = m_commandChecks.find(id);
        if (it == m_commandChecks.end()) return;
        const int state = it->second();
        a->setCheckable(true);
        a->setChecked(state == 1);
        a->setProperty("checkState", state);
        if (!a->property("ownIcon").isValid()) a->setProperty("ownIcon", !a->icon().isNull());
        if (!a->property("ownIcon").toBool()) a->setIcon(state == 2 ? dash : QIcon());
    };
    for (const MenuItem &item : m_items)
        show(item.action);
    if (m_mainToolBar)
        for (QAction *a : m_mainToolBar->actions())
            if (!a->isSeparator()) show(a);
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *e) {
    // Every key that may be a menu accelerator (Ctrl or Alt held, Del, the
    // function keys) brings the entries' states up to date before it is
    // matched, so that a key acts on what the model is now.
    if (e->type() == QEvent::ShortcutOverride && !m_closing) {
        const auto *k = static_cast<QKeyEvent *>(e);
        const int key = k->key();
        if ((k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || key == Qt::Key_Delete ||
            (key >= Qt::Key_F1 && key <= Qt::Key_F35)) {
            UpdateMenuItems();
            // Under a computation the entries are greyed: the key of one
            // says why it does nothing (once, as the event that no widget
            // took reaches the window).
            if (watched == this && CommandTable::Program().Busy()) {
                const QKeySequence pressed(k->keyCombination());
                for (const MenuItem &item : m_items)
                    if (item.action->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
                        m_app->ShowTimedStatusMessage(CommandTable::BusyText());
                        platform::Beep(platform::MB_ICONWARNING);
                        break;
                    }
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void CMainFrame::closeEvent(QCloseEvent *e) {
    // A close (Quit, the window's close button, a client's Quit) under a
    // computation that lets events through is kept: the program closes
    // once the computation has ended.
    if (CommandTable::Program().Busy()) {
        e->ignore();
        if (!m_closeWaiting) {
            m_closeWaiting = true;
            CommandTable::Program().WhenIdle(this, [this] {
                m_closeWaiting = false;
                close();
            });
        }
        m_app->ShowTimedStatusMessage(CommandTable::BusyText() +
                                      QStringLiteral(" The program closes when it has finished."));
        platform::Beep(platform::MB_ICONWARNING);
        return;
    }
    // The bar layouts are kept whether or not the close goes on.
    SaveBarLayouts();
    for (CVzfDoc *doc : m_app->Documents()) {
        if (!doc->SaveModified()) {
            e->ignore();
            return;
        }
    }
    for (CVzfDoc *doc : m_app->Documents())
        CloseDocument(doc);
    e->accept();
}

// ---------------------------------------------------------------- offsets view

COffsetsView *OpenOffsetsView(CMainFrame *frame, CVzfDoc *doc) {
    if (!frame || !doc) return nullptr;
    if (PrepareOffsetsView(doc) != 0) return nullptr;
    if (!CanOpenGLView()) return nullptr;
    auto *view = new COffsetsView;
    doc->AddView(view);
    auto *child = new CMDIChildWndT(doc, view, QStringLiteral("Offsets: "));
    frame->MdiArea()->addSubWindow(child);
    const QRect area = frame->MdiArea()->viewport()->rect();
    child->setGeometry(0, 0, area.width(), static_cast<int>(area.height() * 0.96));
    frame->RenumberFrames(doc);
    child->show();
    frame->MdiArea()->setActiveSubWindow(child);
    QPointer<COffsetsView> guard(view);
    view->OnInitialUpdate();
    if (!guard || view->Closed()) return nullptr;
    frame->UpdateCommandUINow();
    return view;
}

// ---------------------------------------------------------------- errors and selection-set views

CErrorView *OpenErrorView(CMainFrame *frame, CVzfDoc *doc) {
    if (!frame || !doc) return nullptr;
    for (CDocView *v : doc->Views())
        if (auto *e = dynamic_cast<CErrorView *>(v)) {
            frame->ActivateViewOfClass(doc, CErrorView::staticMetaObject);
            return e;
        }
    auto *view = new CErrorView;
    doc->AddView(view);
    auto *child = new CMDIChildWndT(doc, view, QStringLiteral("Errors: "));
    frame->MdiArea()->addSubWindow(child);
    child->adjustSize();
    // Bottom-right corner of the MDI area.
    const QRect area = frame->MdiArea()->viewport()->rect();
    child->move(std::max(0, area.width() - child->width()), std::max(0, area.height() - child->height()));
    frame->RenumberFrames(doc);
    child->show();
    frame->MdiArea()->setActiveSubWindow(child);
    view->OnInitialUpdate();
    return view;
}

CSelectionSetView *OpenSelectionSetView(CMainFrame *frame, CVzfDoc *doc) {
    if (!frame || !doc) return nullptr;
    for (CDocView *v : doc->Views())
        if (auto *s = dynamic_cast<CSelectionSetView *>(v)) {
            frame->ActivateViewOfClass(doc, CSelectionSetView::staticMetaObject);
            return s;
        }
    auto *view = new CSelectionSetView;
    doc->AddView(view);
    auto *child = new CMDIChildWndT(doc, view, QStringLiteral("Selection Set: "));
    frame->MdiArea()->addSubWindow(child);
    child->adjustSize();
    // The left edge of the MDI area, its bottom at the area's bottom.
    const QRect area = frame->MdiArea()->viewport()->rect();
    child->move(0, std::max(0, area.height() - child->height()));
    frame->RenumberFrames(doc);
    child->show();
    frame->MdiArea()->setActiveSubWindow(child);
    view->OnInitialUpdate();
    return view;
}

// ---------------------------------------------------------------- render and curvature views

namespace {

// A new child frame of the document around a view, as the other view kinds
// get theirs.
void ShowViewFrame(CMainFrame *frame, CVzfDoc *doc, QMdiSubWindow *child) {
    frame->MdiArea()->addSubWindow(child);
    const QRect area = frame->MdiArea()->viewport()->rect();
    child->setGeometry(0, 0, area.width(), static_cast<int>(area.height() * 0.96));
    frame->RenumberFrames(doc);
    child->show();
    frame->MdiArea()->setActiveSubWindow(child);
}

} // namespace

CRenderView *OpenRenderView(CMainFrame *frame, CVzfDoc *doc, bool quiet) {
    if (!frame || !doc) return nullptr;
    platform::WaitCursor wait;
    // An open render view of the document comes to the front.
    for (CDocView *v : doc->Views())
        if (auto *r = dynamic_cast<CRenderView *>(v))
            for (QMdiSubWindow *c : frame->MdiArea()->subWindowList())
                if (c->widget() == r) {
                    if (c->isMinimized()) c->showNormal();
                    frame->MdiArea()->setActiveSubWindow(c);
                    return r;
                }
    wait.restore();
    // The camera comes from the wireframe view the command was given in.
    QPointer<CWireView> cameraSource = frame->ActiveWireView();
    if (!CanOpenGLView()) return nullptr;
    CCorviewApp *app = CCorviewApp::Instance();
    CRenderView *view = CRenderView::Create(doc, quiet, frame, app ? &app->m_settings : nullptr,
                                            app ? &app->Profile() : nullptr);
    if (!view) return nullptr;
    doc->AddView(view);
    ShowViewFrame(frame, doc, new CMDIChildWndT(doc, view, QStringLiteral("Rendering: ")));
    view->OnInitialUpdate(cameraSource.data());
    frame->UpdateCommandUINow();
    return view;
}

CSurfaceCurvature *OpenCurvatureView(CMainFrame *frame, CVzfDoc *doc, bool quiet, QString *error) {
    if (!frame || !doc || !CanOpenGLView()) return nullptr;
    CSurfaceCurvature *view = CSurfaceCurvature::Create(doc, quiet, frame, error);
    if (!view) return nullptr;
    doc->AddView(view);
    auto *child = new CSplitFrame(doc, view);
    ShowViewFrame(frame, doc, child);
    view->OnInitialUpdate();
    view->AttachLegend(child->Legend());
    view->setFocus();
    frame->UpdateCommandUINow();
    return view;
}

void BindShadedViewCommands(CMainFrame *frame, CCorviewApp *app) {
    (void)app;
    CommandTable &t = CommandTable::Program();
    auto active = [frame]() -> QWidget * { return ActiveFrameView(frame); };
    // A quiet caller is told, in place of the warning box, when the
    // display has no OpenGL to draw these views with.
    auto refusedWithoutOpenGL = [](CommandCall &call) {
        QString why;
        if (!call.quiet || CanOpenGLView(&why)) return false;
        call.Fail(kCommandLineFailed, why);
        return true;
    };
    t.Bind(QStringLiteral("View/Render"), [frame, refusedWithoutOpenGL](CommandCall &call) {
        CVzfDoc *doc = call.doc;
        if (!doc) return call.Fail(kCommandNeedsModel);
        if (refusedWithoutOpenGL(call)) return;
        if (call.quiet) frame->ActivateDocument(doc);
        OpenRenderView(frame, doc, call.quiet);
    });
    t.Bind(QStringLiteral("View/Set Render Options"), [active](CommandCall &) {
        if (auto *v = qobject_cast<CRenderView *>(active())) v->OnSetRenderOptions();
    });
    t.Bind(QStringLiteral("Tools/Surface Curvatures"), [frame, refusedWithoutOpenGL](CommandCall &call) {
        CVzfDoc *doc = call.doc;
        if (!doc) return call.Fail(kCommandNeedsModel);
        if (refusedWithoutOpenGL(call)) return;
        if (call.quiet) frame->ActivateDocument(doc);
        QString error;
        if (!OpenCurvatureView(frame, doc, call.quiet, &error) && !error.isEmpty()) {
            if (call.quiet)
                call.Fail(kCommandNeedsSelection, error);
            else if (error != QLatin1String("Object is in error!"))
                platform::MessageBox(error, QString(), platform::MB_ICONWARNING, frame);
        }
    });
    t.Bind(QStringLiteral("Tools/Change Surface Curvatures"), [active](CommandCall &) {
        if (auto *v = qobject_cast<CSurfaceCurvature *>(active())) v->OnChangeSurfaceCurvatures();
    });
    t.Bind(QStringLiteral("Settings/Color Range"), [active](CommandCall &) {
        if (auto *v = qobject_cast<CSurfaceCurvature *>(active())) v->OnColorRange();
    });
}

// ---------------------------------------------------------------- dependency view

CDependencyView *OpenDependencyView(CMainFrame *frame, CVzfDoc *doc) {
    if (!frame || !doc) return nullptr;
    if (doc->GetCurrentSelectionSetSize() != 1) {
        doc->Host().Beep(kAskWarning);
        return nullptr;
    }
    auto *view = new CDependencyView;
    view->SetDocument(doc);
    if (!view->OnInitialUpdate()) {
        delete view;
        return nullptr;
    }
    doc->AddView(view);
    auto *child = new CMDIChildWndT(doc, view, QStringLiteral("Dependency: "));
    frame->MdiArea()->addSubWindow(child);
    // The frame fits the form.
    child->resize(child->minimumSizeHint().expandedTo(QSize(420, 360)));
    frame->RenumberFrames(doc);
    child->show();
    frame->MdiArea()->setActiveSubWindow(child);
    frame->UpdateCommandUINow();
    return view;
}

void BindDependencyAndAnimationCommands(CMainFrame *frame) {
    CommandTable &t = CommandTable::Program();
    t.Bind(QStringLiteral("View/Dependency"), [frame](CommandCall &call) {
        CVzfDoc *doc = call.doc ? call.doc : frame->ActiveDocument();
        if (!doc) return call.Fail(kCommandNeedsModel);
        call.result = OpenDependencyView(frame, doc) != nullptr;
    });
    t.Bind(QStringLiteral("Edit/Model Parameters/Selection Set"), [frame](CommandCall &call) {
        CVzfDoc *doc = call.doc ? call.doc : frame->ActiveDocument();
        if (!doc) return call.Fail(kCommandNeedsModel);
        // One panel a document, on a selection of Variables it can move.
        CParamDlg *panel = OpenParameterPanel(doc, frame);
        if (!panel) doc->Host().Beep(kAskWarning);
        call.result = panel != nullptr;
    });
    // Animation runs from a graphics view of the document (wireframe,
    // offsets, render or curvature view).
    t.Bind(QStringLiteral("Tools/Animation/Setup"), [frame](CommandCall &call) {
        auto *view = qobject_cast<CVZGLView *>(ActiveFrameView(frame));
        if (!view || !view->GetDocument()) return call.Fail(kCommandNeedsModel);
        CAnimation::Instance().Setup(view->GetDocument(), view, frame);
    });
    t.Bind(QStringLiteral("Tools/Animation/Go"), [frame](CommandCall &call) {
        auto *view = qobject_cast<CVZGLView *>(ActiveFrameView(frame));
        if (!view || !view->GetDocument()) return call.Fail(kCommandNeedsModel);
        CAnimation::Instance().Go(view->GetDocument(), view, frame);
    });
    t.Bind(QStringLiteral("Tools/Animation/Stop"), [](CommandCall &) {
        if (CAnimation::Instance().Running()) CAnimation::Instance().Stop();
    });
}
