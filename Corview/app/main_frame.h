// The main window: the MDI area with one child frame per view, the menus,
// the status bar with its panes, and the close sequence.
#pragma once

#include <QMainWindow>
#include <QMdiSubWindow>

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

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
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
    void OnViewWireframe();
    // Fills the Window menu's list of open windows.
    void ListWindows(QMenu *window);

    CCorviewApp *m_app;
    QMdiArea *m_mdi;
    QLabel *m_message = nullptr;
    QLabel *m_panes[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    QAction *m_save = nullptr, *m_saveAs = nullptr, *m_close = nullptr;
    QAction *m_undo = nullptr, *m_redo = nullptr, *m_wireframe = nullptr, *m_annotate = nullptr;
};
