// The frame of a surface curvature view: a child frame split into a narrow
// legend pane on the left and the curvature view on the right. The frame's
// title starts with the view's description.
#pragma once

#include "app/main_frame.h"

class CSurfaceCurvature;
class CSurfLegend;
class QMdiSubWindow;
class QSplitter;
class QWidget;

// The view of a child frame: the curvature view of a split frame, else the
// frame's widget (null for no frame).
QWidget *FrameView(QMdiSubWindow *child);

// The view of the frame's active child frame (the one child frame when none
// is active), as FrameView gives it.
QWidget *ActiveFrameView(const CMainFrame *frame);

class CSplitFrame : public CMDIChildWndT {
    Q_OBJECT
public:
    CSplitFrame(CVzfDoc *doc, CSurfaceCurvature *view);
    CSurfaceCurvature *View() const { return m_view; }
    CSurfLegend *Legend() const { return m_legend; }
    // Puts the view's description in front of the title again.
    void RefreshTitle();

private:
    CSurfaceCurvature *m_view;
    CSurfLegend *m_legend;
    QSplitter *m_splitter;
    bool m_retitling = false;
};
