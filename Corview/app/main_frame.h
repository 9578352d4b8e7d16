// The main window: the MDI area with one child frame per view, the menus,
// the status bar with its panes, and the close sequence.
#pragma once

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMdiArea;
class CCorviewApp;
class CVzfDoc;
class CWireView;
class CVZFToolBar;
class CPaletteBar;
#include <functional>
#include <map>
class CommandInterpreter;

// The child frame of a view: its title is the view's prefix, the document's
// title and, when the document has several such windows, ":" and a number.
class CMDIChildWndT : public QMdiSubWindow {
    Q_OBJECT
public:
    CMDIChildWndT(CVzfDoc *doc, QWidget *view, const QString &prefix);
    CVzfDoc *Document() const { return m_doc; }
    void OnUpdateFrameTitle();
    QSize sizeHint() const override;
    int m_windowNumber = 0;
    // Set once the frame has agreed to close: it may linger until it is
    // deleted, but it no longer counts among the document's windows.
    bool m_closed = false;

protected:
    void closeEvent(QCloseEvent *e) override;
    void moveEvent(QMoveEvent *e) override;

private:
    CVzfDoc *m_doc;
    QString m_prefix;
    // A close that came under a computation waits for its end.
    bool m_closeWaiting = false;
};

class COffsetsView;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // When a menu item is enabled (and, for the status-bar item, checked).
    enum class MenuRule {
        Always,
        Document,
        CanUndo,
        CanRedo,
        History,
        OffsetsView,
        Spinning,
        NotSpinning,
        StatusBarCheck,
        AxesCheck,
        GridCheck,
        NoStopDialog,
        // Edit/Transform/Rotate/Line and Settings/Accurate.
        LastSelectedLine,
        AccurateCheck,
        ComponentSave,
        FreezeFit,
        Replace,
        CreateCopies,
        CreateLast,
        // Edit/Move Point and Edit/Transmute.
        MovePoint,
        Transmute
    };

    explicit CMainFrame(CCorviewApp *app);
    ~CMainFrame() override;

    bool CreateModelFrame(CVzfDoc *doc);
    void CloseDocumentFrames(CVzfDoc *doc);
    void ActivateDocument(CVzfDoc *doc);
    // Brings up the frame of the document's first view whose class is
    // exactly the given one (restored when minimised); false when the
    // document has no such view.
    bool ActivateViewOfClass(CVzfDoc *doc, const QMetaObject &viewClass);
    CVzfDoc *ActiveDocument() const;
    CWireView *ActiveWireView() const;
    COffsetsView *ActiveOffsetsView() const;
    // Runs a command of the command table on the active document.
    void RunMenuCommand(int command);
    // The menu items as "menu path/label" with their command identifiers,
    // in the order of the menu table.
    static std::vector<std::pair<QString, int>> MenuItems();
    QMdiArea *MdiArea() const { return m_mdi; }
    // Brings the panes and the command states up to date at once.
    void UpdateCommandUINow();
    // The File menu's list of recently used files (at most nine, the
    // newest first), kept in the profile's "Recent File List" section.
    QStringList RecentFiles() const { return m_recentFiles; }
    void AddToRecentFileList(const QString &path);
    // Closes one document: its frames, its contents and the document.
    void CloseDocument(CVzfDoc *doc);
    void RenumberFrames(CVzfDoc *doc);
    QString StatusMessage() const;

    // Toolbars, palettes and the workspace commands (toolbars.cpp,
    // workspace_commands.cpp).
    CVZFToolBar *MainToolBar() const { return m_mainToolBar; }
    CVZFToolBar *CreatePalette() const { return m_createPalette; }
    CPaletteBar *CameraPalette() const { return m_cameraPalette; }
    // False when a bar could not be made (the frame is then not used).
    bool CreationSucceeded() const { return m_barsMade; }
    // The menu of a path such as "&Create/Surface" (null when none).
    QMenu *FindMenu(const QString &path) const;
    // The popup of a Create-palette button, shown at a point.
    QMenu *CreatePalettePopup(int button);
    // The layouts of the two toolbars (registry) and the docking state of
    // the bars (profile, "CtrlbarSettings"): saved on close, restored when
    // the bars are made.
    void SaveBarLayouts();

    // ---- the command language: the interpreter, Window/Command, macros
    CommandInterpreter &Interpreter() { return *m_interp; }
    // Window/Command: prompts for lines and runs them until one succeeds
    // or the user cancels.
    void OnWindowCommand();
    // Puts a line at the top of the recent commands (and the profile).
    void RememberCommand(const QString &line);
    // Rebuilds the macro items after Tools/Macros...
    void RebuildMacros();

    // ---- check states of commands (the wireframe view's snaps, ortho,
    // orientation, name tags, Auto Orientation): by identifier, 0 clear, 1
    // checked, 2 indeterminate (shown unchecked with a dash mark).
    int CommandCheckState(int command) const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    // Model files dropped on the window are opened.
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    // A new native window (the first OpenGL view makes one) keeps its
    // contents while dialogs cover it.
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    // Activation rebuilds the macro items (another copy may have changed
    // the macros meanwhile).
    void changeEvent(QEvent *e) override;

private:
    bool CreateBars();
    void RestoreBarState();
    void BindWorkspaceCommands();
    void UpdateWorkspaceItems();
    bool CommandEnabled(int command) const;
    void HookDocument(CVzfDoc *doc);
    CVZFToolBar *m_mainToolBar = nullptr;
    CVZFToolBar *m_createPalette = nullptr;
    CPaletteBar *m_cameraPalette = nullptr;
    bool m_barsMade = true;
    // Extra enabling tests of commands, by identifier.
    std::map<int, std::function<bool()>> m_enablers;
    std::vector<int> m_paletteList0, m_paletteList1;

    void BuildMenus();
    void BuildStatusBar();
    void BindCommands();
    void UnbindCommands();
    bool RuleHolds(MenuRule rule) const;
    void UpdateMenuItems();
    void OnViewWireframe();
    // Fills the Window menu's list of open windows.
    void ListWindows(QMenu *window);
    // The recently used files: read from the profile, written back, and
    // listed in the File menu above Exit.
    void ReadRecentFiles();
    void WriteRecentFiles();
    void ListRecentFiles(QMenu *file);
    void OpenRecentFile(const QString &path);
    QStringList m_recentFiles;

    CCorviewApp *m_app;
    QMdiArea *m_mdi;
    QLabel *m_message = nullptr;
    QLabel *m_panes[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    struct MenuItem {
        QAction *action;
        MenuRule rule;
    };
    std::vector<MenuItem> m_items;
    bool m_closing = false;
    // A close (Quit) that came under a computation waits for its end.
    bool m_closeWaiting = false;
    std::unique_ptr<CommandInterpreter> m_interp;
    void BindLanguageCommands();
    std::map<int, std::function<int()>> m_commandChecks;
    // Models opened for a script or an outside program on a display without
    // OpenGL: they have no window. The newest is the active model until a
    // window is activated (or another such model is activated by name).
    std::vector<QPointer<CVzfDoc>> m_windowless;
    QPointer<CVzfDoc> m_windowlessActive;
    bool IsWindowless(const CVzfDoc *doc) const;
    // Shows the check states on the menu items and toolbar buttons.
    void UpdateCommandChecks();
};

class COffsetsView;
// View/Offsets on a document: the check and options, then a new child frame
// with the offsets view; the view, or null when it did not open (or closed
// itself at once).
// False, after telling the user as a view whose drawing context cannot be
// made is told, when views drawn with OpenGL cannot be shown on this
// display; such a view is then never made.
// A quiet caller (a script, automation) is told nothing: why says it.
bool CanOpenGLView(QString *why = nullptr);
COffsetsView *OpenOffsetsView(CMainFrame *frame, CVzfDoc *doc);

// View/Errors and View/Selection Set: bring up the document's view of the
// kind, opening one when it has none.
class CErrorView;
class CSelectionSetView;
CErrorView *OpenErrorView(CMainFrame *frame, CVzfDoc *doc);
CSelectionSetView *OpenSelectionSetView(CMainFrame *frame, CVzfDoc *doc);

// The render and surface curvature views: View/Render brings the document's
// render view to the front or opens one; Tools/Surface Curvatures opens a
// curvature view of the selected surface in a split frame with its legend.
// A quiet caller (automation) is asked nothing. The view, or null.
class CRenderView;
class CSurfaceCurvature;
CRenderView *OpenRenderView(CMainFrame *frame, CVzfDoc *doc, bool quiet);
CSurfaceCurvature *OpenCurvatureView(CMainFrame *frame, CVzfDoc *doc, bool quiet, QString *error);
// Binds the commands of the render and curvature views.
void BindShadedViewCommands(CMainFrame *frame, CCorviewApp *app);

// The model view (wireframe, render or curvature) of the active window, or
// null; printing a buffered view on one page of a printer (false with the
// reason when the job failed); and the binding of the view commands the
// frame carries (printing, View Along and Normal To, the projections).
class CVZGLView;
class CDIBBufferedView;
class QPrinter;
CVZGLView *ActiveModelView(const CMainFrame *frame);
bool PrintView(CDIBBufferedView *view, QPrinter &printer, QString *error);
void BindViewCommands(CMainFrame *frame, std::map<int, std::function<bool()>> &enablers,
                      std::map<int, std::function<int()>> &checks);

class CDependencyView;
// View/Dependency on a document whose selection holds exactly one object: a
// new child frame with the dependency view of that object; null (after a
// warning beep) otherwise.
CDependencyView *OpenDependencyView(CMainFrame *frame, CVzfDoc *doc);
// Binds the commands of the dependency view, the parameter slider panel and
// parameter animation (called once the frame is built).
void BindDependencyAndAnimationCommands(CMainFrame *frame);
