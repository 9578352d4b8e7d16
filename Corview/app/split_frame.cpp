#include "app/split_frame.h"

#include "document/vzf_doc.h"
#include "views/curvature_view.h"
#include "views/surf_legend.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>

QWidget *FrameView(QMdiSubWindow *child) {
    if (auto *split = qobject_cast<CSplitFrame *>(child)) return split->View();
    return child ? child->widget() : nullptr;
}

QWidget *ActiveFrameView(const CMainFrame *frame) {
    QMdiSubWindow *w = frame->MdiArea()->currentSubWindow();
    if (!w) {
        const auto list = frame->MdiArea()->subWindowList();
        if (list.size() == 1) w = list.first();
    }
    return FrameView(w);
}

CSplitFrame::CSplitFrame(CVzfDoc *doc, CSurfaceCurvature *view)
    : CMDIChildWndT(doc, new QSplitter(Qt::Horizontal), QString()), m_view(view),
      m_legend(new CSurfLegend), m_splitter(qobject_cast<QSplitter *>(widget())) {
    m_splitter->addWidget(m_legend);
    m_splitter->addWidget(m_view);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_legend->setMinimumWidth(77);
    // Wide enough for the labels of the legend ("-2.53e+00").
    m_splitter->setSizes({96, 600});
    // The child frame writes its title without the view's description; the
    // description is put in front whenever it does, and whenever the view
    // changes it.
    connect(this, &QWidget::windowTitleChanged, this, [this] { RefreshTitle(); });
    connect(m_view, &CSurfaceCurvature::descriptionChanged, this, [this] { RefreshTitle(); });
    RefreshTitle();
}

void CSplitFrame::RefreshTitle() {
    if (m_retitling || !m_view) return;
    const QString prefix = m_view->GetTitlePrefix();
    QString title = windowTitle();
    if (title.startsWith(prefix)) return;
    // Drop an older description before the document's title.
    const int at = title.indexOf(QStringLiteral(":  "));
    if (at >= 0) title = title.mid(at + 3);
    m_retitling = true;
    setWindowTitle(prefix + title);
    m_retitling = false;
}
