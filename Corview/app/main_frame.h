// The main window: the MDI area with one child frame per view, the menus,
// the status bar with its panes, and the close sequence.
#pragma once

#include <QMainWindow>
#include <QMdiSubWindow>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMdiArea;
class CCorviewApp;
class CVzfDoc;
class CWireView;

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

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    CVzfDoc *m_doc;
    QString m_prefix;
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
        // Edit/Transform/Rotate/Line and Settings/Accurate.
        LastSelectedLine,
        AccurateCheck,
        ComponentSave,
        FreezeFit,
        Replace,
        CreateCopies,
        CreateLast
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
    // Closes one document: its frames, its contents and the document.
    void CloseDocument(CVzfDoc *doc);
    void RenumberFrames(CVzfDoc *doc);
    QString StatusMessage() const;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void BuildMenus();
    void BuildStatusBar();
    void BindCommands();
    void UnbindCommands();
    bool RuleHolds(MenuRule rule) const;
    void UpdateMenuItems();
    void OnViewWireframe();
    // Fills the Window menu's list of open windows.
    void ListWindows(QMenu *window);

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
};

class COffsetsView;
// View/Offsets on a document: the check and options, then a new child frame
// with the offsets view; the view, or null when it did not open (or closed
// itself at once).
COffsetsView *OpenOffsetsView(CMainFrame *frame, CVzfDoc *doc);
