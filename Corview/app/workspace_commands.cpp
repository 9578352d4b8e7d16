// The workspace commands of the main frame: Edit/Model File, Settings/Model,
// Settings/Layers, the Errors, selection-set and history views, the
// report's Save As Text, and the toolbars and palettes with their
// visibility commands.
#include "app/corview_app.h"
#include "app/main_frame.h"
#include "app/toolbars.h"
#include "app/window_contents.h"
#include "commands/command_table.h"
#include "dialogs/layer_dlg.h"
#include "dialogs/model_file_dlg.h"
#include "dialogs/model_options_dlg.h"
#include "document/model_file_edit.h"
#include "document/model_settings.h"
#include "document/open_warnings.h"
#include "document/vzf_doc.h"
#include "views/error_view.h"
#include "views/model_view.h"
#include "views/report_view.h"
#include "views/selection_set_view.h"

#include <platform/message_box.h>
#include <platform/profile.h>

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

namespace {

const char *kMainDefault = "1,2,3,0,63,64,65,0,27,28,0,6,0,37,0,4,5,0,8,13,0,52,53,54,55,56,0,62,60,61,0,38,39,40,41,42,43,"
                           "44,45,46,0";
const char *kPalette0Default = "23,29,24,32,26,31,22,30,25";
const char *kPalette1Default = "23,33,24,36,26,35,22,34,25";

QString CommandText(int command) {
    for (const ToolbarRow &r : ToolbarTable())
        if (r.command == command) return QLatin1String(r.text);
    if (const CommandRow *row = CommandTable::Program().Find(command)) return QLatin1String(row->name);
    for (const CreatePaletteButton &b : CreatePaletteButtons())
        if (b.id == command) return QLatin1String(b.text);
    return QString::number(command);
}

// The camera buttons of the bars: the commands of the model views' keys.
struct CameraButton {
    int command;
    int key;
    Qt::KeyboardModifiers mods;
};
const CameraButton kCameraButtons[] = {
    {32772, Qt::Key_Up, Qt::NoModifier},     {32771, Qt::Key_Down, Qt::NoModifier},
    {32775, Qt::Key_Right, Qt::NoModifier},  {32773, Qt::Key_Left, Qt::NoModifier},
    {32777, Qt::Key_PageUp, Qt::NoModifier}, {32778, Qt::Key_PageDown, Qt::NoModifier},
    {33000, Qt::Key_F8, Qt::NoModifier},     {32795, Qt::Key_Up, Qt::AltModifier},
    {32796, Qt::Key_Down, Qt::AltModifier},  {32794, Qt::Key_Right, Qt::AltModifier},
    {32793, Qt::Key_Left, Qt::AltModifier},
};

const CameraButton *CameraButtonOf(int command) {
    for (const CameraButton &b : kCameraButtons)
        if (b.command == command) return &b;
    return nullptr;
}

} // namespace

bool CMainFrame::CommandEnabled(int command) const {
    if (command == 0) return true;
    const CommandTable &t = CommandTable::Program();
    const CommandRow *row = t.Find(command);
    if (!row || !t.Bound(*row)) return false;
    if ((row->flags & kNeedsModel) && !ActiveDocument()) return false;
    const auto it = m_enablers.find(command);
    return it == m_enablers.end() || it->second();
}

QMenu *CMainFrame::FindMenu(const QString &path) const {
    QList<QAction *> actions = menuBar()->actions();
    QMenu *found = nullptr;
    for (const QString &part : path.split(QLatin1Char('/'))) {
        found = nullptr;
        for (QAction *a : actions)
            if (a->menu() && a->text() == part) {
                found = a->menu();
                break;
            }
        if (!found) return nullptr;
        actions = found->actions();
    }
    return found;
}

QMenu *CMainFrame::CreatePalettePopup(int button) {
    for (const CreatePaletteButton &b : CreatePaletteButtons()) {
        if (b.id != button) continue;
        QMenu *source = FindMenu(QLatin1String(b.menu));
        if (!source) return nullptr;
        auto *popup = new QMenu(this);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        for (QAction *a : source->actions())
            if (!(b.dropLoftedSubmenu && a->menu())) popup->addAction(a);
        return popup;
    }
    return nullptr;
}

bool CMainFrame::CreateBars() {
    platform::Profile &profile = m_app->Profile();
    // Main toolbar.
    std::vector<int> rows;
    if (!ReadButtonList(profile, QStringLiteral("Standard_Toolbar_DefaultButtons"), QLatin1String(kMainDefault),
                        QStringLiteral("Toolbar"), rows))
        return false;
    // A camera button moves the camera of the active model view as its key
    // does there; every other button runs its command.
    auto run = [this](int command) {
        if (const CameraButton *camera = CameraButtonOf(command)) {
            if (CVZGLView *view = ActiveModelView(this)) view->CameraCommand(camera->key, camera->mods);
            UpdateCommandUINow();
            return;
        }
        RunMenuCommand(command);
    };
    m_mainToolBar = new CVZFToolBar(QStringLiteral("Main Tool Bar"), QStringLiteral("Standard"), this);
    m_mainToolBar->onCommand = run;
    m_mainToolBar->textOf = CommandText;
    std::vector<int> commands;
    for (int r : rows)
        commands.push_back(ToolbarTable()[std::size_t(r)].command);
    m_mainToolBar->SetButtons(commands);
    m_mainToolBar->m_savedButtons = MainToolbarCommands();
    m_mainToolBar->RestoreLayout();
    addToolBar(Qt::TopToolBarArea, m_mainToolBar);
    m_mainToolBar->setVisible(profile.getYes(QStringLiteral("Toolbar"), QStringLiteral("Visible"), QStringLiteral("yes")));

    // Create palette: each button pops up its submenu of the Create menu.
    m_createPalette = new CVZFToolBar(QStringLiteral("Create Palette"), QStringLiteral("Create"), this);
    m_createPalette->textOf = CommandText;
    std::vector<int> createIds;
    for (const CreatePaletteButton &b : CreatePaletteButtons())
        createIds.push_back(b.id);
    m_createPalette->onCommand = [this](int id) {
        QMenu *popup = CreatePalettePopup(id);
        if (!popup) {
            platform::MessageBox(QStringLiteral("Problem loading a menu or submenu."));
            return;
        }
        popup->popup(QCursor::pos());
    };
    m_createPalette->SetButtons(createIds);
    m_createPalette->m_savedButtons = createIds;
    m_createPalette->RestoreLayout();
    // A row of its own under the main toolbar.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_createPalette);
    // It floats, laid out across, with its top-left corner at the screen
    // point (2, 72) until the user docks it (the saved bar state then puts
    // it back where it was left).
    m_createPalette->setOrientation(Qt::Horizontal);
    m_createPalette->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // A floating bar is no main window: the program ends when the frame
    // closes, whether the bars float or not.
    m_createPalette->setAttribute(Qt::WA_QuitOnClose, false);
    m_mainToolBar->setAttribute(Qt::WA_QuitOnClose, false);
    m_createPalette->adjustSize();
    m_createPalette->move(2, 72);
    m_createPalette->setVisible(
        profile.getYes(QStringLiteral("Create_Palette"), QStringLiteral("Visible"), QStringLiteral("yes")));

    // Camera palette: both lists are read (the second is never shown).
    if (!ReadButtonList(profile, QStringLiteral("Palette"), QLatin1String(kPalette0Default), QStringLiteral("Palette0"),
                        m_paletteList0) ||
        !ReadButtonList(profile, QStringLiteral("Palette"), QLatin1String(kPalette1Default), QStringLiteral("Palette1"),
                        m_paletteList1))
        return false;
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    const int left = profile.getInt(QStringLiteral("Palette"), QStringLiteral("Left"), screen.width() - 140);
    // The screen height times the single-precision 0.04, cut: a screen 1200
    // pixels high gives 47 (the product is 47.9999989...).
    const int top = profile.getInt(QStringLiteral("Palette"), QStringLiteral("Top"),
                                   int(double(screen.height()) * double(0.04f)));
    m_cameraPalette = new CPaletteBar(this);
    m_cameraPalette->onCommand = run;
    // Closed by its own close button, it stays closed at the next start.
    m_cameraPalette->onClosed = [this] {
        m_app->Profile().writeYesNo(QStringLiteral("Palette"), QStringLiteral("Visible"), false);
        UpdateCommandUINow();
    };
    m_cameraPalette->SetButtons(m_paletteList0, profile.getInt(QStringLiteral("Palette"), QStringLiteral("Columns"), 3));
    m_cameraPalette->move(left, top);
    m_cameraPalette->setVisible(false);
    RestoreBarState();
    return true;
}

namespace {

// The docking state of the bars in the profile: where each toolbar docks
// (side, row, order) or floats, and where the camera palette floats.
const QString kBarStateSection = QStringLiteral("CtrlbarSettings");
constexpr int kBarStateVersion = 1;

} // namespace

void CMainFrame::RestoreBarState() {
    platform::Profile &profile = m_app->Profile();
    const QByteArray state = QByteArray::fromBase64(
        profile.getString(kBarStateSection, QStringLiteral("State"), QString()).toLatin1());
    if (!state.isEmpty()) restoreState(state, kBarStateVersion);
    // The visibility switches of the bars stay the profile's own keys.
    m_mainToolBar->setVisible(
        profile.getYes(QStringLiteral("Toolbar"), QStringLiteral("Visible"), QStringLiteral("yes")));
    m_createPalette->setVisible(
        profile.getYes(QStringLiteral("Create_Palette"), QStringLiteral("Visible"), QStringLiteral("yes")));
    const QStringList at = profile.getString(kBarStateSection, QStringLiteral("CameraPalette"), QString())
                               .split(QLatin1Char(' '));
    bool okX = false, okY = false;
    const int x = at.value(0).toInt(&okX), y = at.value(1).toInt(&okY);
    if (at.size() == 2 && okX && okY) m_cameraPalette->move(x, y);
    // A floating bar kept where the screen no longer reaches (the last run
    // had a larger screen) comes back onto it.
    auto keepOnScreen = [](QWidget *bar) {
        QScreen *screen = QGuiApplication::screenAt(bar->frameGeometry().center());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect room = screen->availableGeometry();
        const QRect g = bar->frameGeometry();
        if (room.contains(g)) return;
        const int left = std::max(room.left(), std::min(g.left(), room.right() + 1 - g.width()));
        const int top = std::max(room.top(), std::min(g.top(), room.bottom() + 1 - g.height()));
        bar->move(bar->pos() + QPoint(left - g.left(), top - g.top()));
    };
    keepOnScreen(m_cameraPalette);
    for (QToolBar *bar : {static_cast<QToolBar *>(m_mainToolBar), static_cast<QToolBar *>(m_createPalette)})
        if (bar->isFloating()) keepOnScreen(bar);
}

void CMainFrame::SaveBarLayouts() {
    if (m_mainToolBar) m_mainToolBar->SaveLayout();
    if (m_createPalette) m_createPalette->SaveLayout();
    if (!m_mainToolBar || !m_createPalette || !m_cameraPalette) return;
    platform::Profile &profile = m_app->Profile();
    profile.writeString(kBarStateSection, QStringLiteral("State"),
                        QString::fromLatin1(saveState(kBarStateVersion).toBase64()));
    const QPoint at = m_cameraPalette->pos();
    profile.writeString(kBarStateSection, QStringLiteral("CameraPalette"),
                        QStringLiteral("%1 %2").arg(at.x()).arg(at.y()));
}

void CMainFrame::UpdateWorkspaceItems() {
    // A button is enabled as its menu item is (the menus' rules), or by
    // its command alone when it has no menu item.
    std::map<int, bool> menuState;
    for (const MenuItem &item : m_items)
        menuState[item.action->data().toInt()] = item.action->isEnabled();
    const bool modelView = ActiveModelView(this) != nullptr;
    auto enabled = [&](int id) {
        if (CameraButtonOf(id)) return modelView && !CommandTable::Program().Busy();
        const auto it = menuState.find(id);
        return it != menuState.end() ? it->second : CommandEnabled(id);
    };
    for (CVZFToolBar *bar : {m_mainToolBar, m_createPalette}) {
        if (!bar) continue;
        for (QAction *a : bar->actions())
            if (!a->isSeparator()) {
                const int id = a->data().toInt();
                // The Create palette's buttons work while a model view (the
                // wireframe, render or curvature view) is active.
                a->setEnabled(bar == m_createPalette ? modelView && !CommandTable::Program().Busy()
                                                     : enabled(id));
            }
    }
    if (m_cameraPalette)
        for (QAction *a : m_cameraPalette->Actions())
            a->setEnabled(enabled(a->data().toInt()));
    // The bar toggles carry a check while their bar is shown.
    for (const MenuItem &item : m_items) {
        const int id = item.action->data().toInt();
        QWidget *bar = id == 59392 ? static_cast<QWidget *>(m_mainToolBar)
                       : id == 33110 ? static_cast<QWidget *>(m_createPalette)
                       : id == 33011 ? static_cast<QWidget *>(m_cameraPalette)
                                     : nullptr;
        if (!bar) continue;
        item.action->setCheckable(true);
        item.action->setChecked(bar->isVisible());
    }
}

void CMainFrame::HookDocument(CVzfDoc *doc) {
    if (doc->property("workspaceHooked").toBool()) return;
    doc->setProperty("workspaceHooked", true);
    connect(doc, &CVzfDoc::errorViewWanted, this, [this, doc] {
        if (!m_closing) OpenErrorView(this, doc);
    });
}

void CMainFrame::BindWorkspaceCommands() {
    CommandTable &t = CommandTable::Program();
    auto bind = [&t](const char *name, CommandHandler h) { t.Bind(QLatin1String(name), std::move(h)); };
    CCorviewApp *app = m_app;

    // The options of a new model are asked while the frame lives; the
    // warnings report after an open is shown in a text view.
    SetModelOptionsPrompt([this](ModelOptions &options) {
        CModelOptionsDlg dlg(this);
        dlg.m_options = options;
        if (dlg.exec() != QDialog::Accepted) return false;
        options = dlg.m_options;
        return true;
    });
    SetOpenWarningsViewer([](CVzfDoc *doc, const QString &title, const QString &path) {
        OpenReportView(doc, title, path, {}, false);
    });

    bind("Edit/Model File", [this](CommandCall &call) {
        call.doc->OnEditModelFile([this](ModelTextEdit &edit) {
            CModelEditDlg dlg(this);
            dlg.m_modelText = edit.text;
            dlg.m_searchText = edit.search;
            dlg.m_replacementText = edit.replacement;
            dlg.m_title = edit.title;
            dlg.m_readOnly = edit.readOnly;
            dlg.m_refusal = edit.refusal;
            const bool ok = dlg.exec() == QDialog::Accepted;
            edit.search = dlg.m_searchText;
            edit.replacement = dlg.m_replacementText;
            if (ok) edit.text = dlg.m_modelText;
            return ok;
        });
    });
    m_enablers[32975] = [this] {
        CVzfDoc *d = ActiveDocument();
        return d && d->CanEditModelFile();
    };
    bind("Settings/Model", [this](CommandCall &call) {
        CVzfDoc *doc = call.doc;
        CModelOptionsDlg dlg(this);
        dlg.m_options = ReadModelOptions(doc->Model());
        // The extents of an open model can be brought up to date from here.
        dlg.m_options.updateExtents = 1;
        dlg.m_updateExtents = [doc] { doc->UpdateExtents(true); };
        const ModelOptions was = dlg.m_options;
        if (dlg.exec() != QDialog::Accepted) return;
        doc->ApplyModelSettings(was, dlg.m_options);
    });
    bind("Settings/Layers", [this](CommandCall &call) {
        CVzfDoc *doc = call.doc;
        CLayerFiltersDlg dlg(doc->Model(), doc->CurrentLayer(), this);
        if (dlg.exec() != QDialog::Accepted) return;
        doc->ApplyLayerSettings(dlg.m_settings);
        UpdateCommandUINow();
    });
    bind("View/Errors", [this](CommandCall &call) { OpenErrorView(this, call.doc); });
    bind("View/Selection Set", [this](CommandCall &call) { OpenSelectionSetView(this, call.doc); });
    bind("View/History", [](CommandCall &call) {
        CVzfDoc *doc = call.doc;
        if (doc->GetHistoryFileName().isEmpty()) return;
        OpenReportView(doc, QStringLiteral("History"), doc->GetHistoryFileName(), {}, false);
    });
    m_enablers[33003] = [this] {
        CVzfDoc *d = ActiveDocument();
        return d && !d->GetHistoryFileName().isEmpty();
    };
    bind("File/Save As Text", [this](CommandCall &) {
        QMdiSubWindow *w = m_mdi->currentSubWindow();
        if (auto *v = w ? qobject_cast<CFixedEditView *>(w->widget()) : nullptr) v->OnSaveAsText();
    });
    m_enablers[33005] = [this] {
        QMdiSubWindow *w = m_mdi->currentSubWindow();
        return w && qobject_cast<CFixedEditView *>(w->widget()) != nullptr;
    };
    bind("Settings/Preferences/Toolbar", [this](CommandCall &) {
        if (m_mainToolBar) m_mainToolBar->OnCustomize();
    });
    bind("View/Toolbar", [this, app](CommandCall &) {
        if (!m_mainToolBar) return;
        const bool show = !m_mainToolBar->isVisible();
        if (app->Profile().getYes(QStringLiteral("Toolbar"), QStringLiteral("Visible"), QStringLiteral("yes")) != show)
            app->Profile().writeYesNo(QStringLiteral("Toolbar"), QStringLiteral("Visible"), show);
        m_mainToolBar->setVisible(show);
    });
    bind("View/Create Palette", [this, app](CommandCall &) {
        if (!m_createPalette) return;
        const bool show = !m_createPalette->isVisible();
        app->Profile().writeYesNo(QStringLiteral("Create_Palette"), QStringLiteral("Visible"), show);
        m_createPalette->setVisible(show);
    });
    bind("View/View Palette", [this, app](CommandCall &) {
        if (!m_cameraPalette) return;
        const bool show = !m_cameraPalette->isVisible();
        m_cameraPalette->setVisible(show);
        app->Profile().writeYesNo(QStringLiteral("Palette"), QStringLiteral("Visible"), show);
    });
}

bool CMainFrame::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::WinIdChange:
        KeepWindowContents(this);
        break;
    default:
        break;
    }
    return QMainWindow::event(e);
}

void CMainFrame::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    KeepWindowContents(this);
    // The floating camera palette goes with the frame.
    if (m_cameraPalette)
        m_cameraPalette->setVisible(
            m_app->Profile().getYes(QStringLiteral("Palette"), QStringLiteral("Visible"), QStringLiteral("yes")));
    // The floating bars stand above the frame once it is on the screen (a
    // display without a window manager stacks the window mapped last on top).
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_cameraPalette && m_cameraPalette->isVisible()) m_cameraPalette->raise();
            for (QToolBar *bar :
                 {static_cast<QToolBar *>(m_mainToolBar), static_cast<QToolBar *>(m_createPalette)})
                if (bar && bar->isFloating() && bar->isVisible()) bar->raise();
        },
        Qt::QueuedConnection);
}

void CMainFrame::hideEvent(QHideEvent *e) {
    QMainWindow::hideEvent(e);
    if (m_cameraPalette) m_cameraPalette->hide();
}
