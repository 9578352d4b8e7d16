#include "app/main_frame.h"

#include "app/corview_app.h"
#include "app/program_help.h"
#include "dialogs/message_box.h"
#include "document/doc_template.h"
#include "document/vzf_doc.h"
#include "profile/profile.h"
#include "views/offsets_view.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>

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
    CCorviewApp *app = CCorviewApp::Instance();
    CMainFrame *frame = app ? app->MainFrame() : nullptr;
    // The last view of a document closes the document, after asking to save.
    int views = 0;
    if (frame)
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
            if (auto *c = qobject_cast<CMDIChildWndT *>(w); c && c->Document() == m_doc) ++views;
    if (views <= 1 && frame) {
        if (!m_doc->SaveModified()) {
            e->ignore();
            return;
        }
        e->accept();
        CVzfDoc *doc = m_doc;
        if (auto *v = dynamic_cast<CDocView *>(widget())) doc->RemoveView(v);
        frame->CloseDocument(doc);
        return;
    }
    if (auto *v = dynamic_cast<CDocView *>(widget())) m_doc->RemoveView(v);
    e->accept();
    if (frame)
        QMetaObject::invokeMethod(
            frame, [frame, doc = m_doc] { frame->RenumberFrames(doc); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- main frame

CMainFrame::CMainFrame(CCorviewApp *app) : m_app(app), m_mdi(new QMdiArea(this)) {
    setWindowTitle(QStringLiteral("Vesmar"));
    setObjectName(QStringLiteral("MainFrame"));
    setCentralWidget(m_mdi);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    BuildMenus();
    BuildStatusBar();
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { UpdateCommandUINow(); });
    connect(app, &CCorviewApp::statusTextChanged, this, [this](const QString &t) {
        if (m_message) m_message->setText(t);
    });
    resize(1200, 900);
}

CMainFrame::~CMainFrame() {
    // The MDI area outlives this part of the frame while the base class
    // destroys it: its signals must not reach us any more.
    disconnect(m_mdi, nullptr, this, nullptr);
    disconnect(m_app, nullptr, this, nullptr);
    for (CVzfDoc *doc : m_app->Documents())
        CloseDocumentFrames(doc);
}

void CMainFrame::BuildMenus() {
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&New"), QKeySequence::New, this, [this] { m_app->OnFileNew(); });
    file->addAction(QStringLiteral("&Open..."), QKeySequence::Open, this, [this] { m_app->OnFileOpen(); });
    m_close = file->addAction(QStringLiteral("&Close"), this, [this] {
        if (QMdiSubWindow *w = m_mdi->activeSubWindow()) w->close();
    });
    m_save = file->addAction(QStringLiteral("&Save"), QKeySequence::Save, this, [this] {
        if (CVzfDoc *d = ActiveDocument()) d->OnFileSave();
    });
    m_saveAs = file->addAction(QStringLiteral("Save &As..."), this, [this] {
        if (CVzfDoc *d = ActiveDocument()) d->OnFileSaveAs();
    });
    QMenu *saveOffsets = file->addMenu(QStringLiteral("Save Offsets"));
    const std::pair<const char *, int> offsetsLayouts[3] = {
        {"OF&4...", 2}, {"OF&E...", 1}, {"&ASCPIAS...", 3}};
    for (const auto &[text, layout] : offsetsLayouts)
        saveOffsets->addAction(QLatin1String(text), this, [this, layout = layout] {
            QMdiSubWindow *w = m_mdi->activeSubWindow();
            if (auto *v = w ? qobject_cast<COffsetsView *>(w->widget()) : nullptr)
                OnFileSaveOffsets(v, layout);
        });
    connect(saveOffsets, &QMenu::aboutToShow, this, [this, saveOffsets] {
        QMdiSubWindow *w = m_mdi->activeSubWindow();
        const bool on = w && qobject_cast<COffsetsView *>(w->widget());
        for (QAction *a : saveOffsets->actions())
            a->setEnabled(on);
    });
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    m_undo = edit->addAction(QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), this, [this] {
        if (CVzfDoc *d = ActiveDocument()) d->OnEditUndo();
        UpdateCommandUINow();
    });
    m_redo = edit->addAction(QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y), this, [this] {
        if (CVzfDoc *d = ActiveDocument()) d->OnEditRedo();
        UpdateCommandUINow();
    });

    edit->addSeparator();
    m_annotate = edit->addAction(QStringLiteral("Annotate &History..."), this, [this] {
        CVzfDoc *d = ActiveDocument();
        if (!d || !d->HasHistory()) return;
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Annotate History"), QString(),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok) d->AnnotateHistory(text);
    });

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    m_wireframe = view->addAction(QStringLiteral("&Wireframe"), QKeySequence(Qt::CTRL | Qt::Key_W), this,
                                  &CMainFrame::OnViewWireframe);
    view->addAction(QStringLiteral("&Offsets"), this, [this] {
        // An open offsets view of the document is brought up as it is.
        if (CVzfDoc *d = ActiveDocument(); d && !ActivateViewOfClass(d, COffsetsView::staticMetaObject))
            OpenOffsetsView(this, d);
    });
    QAction *axesItem = view->addAction(QStringLiteral("&Axes"), this, [this] {
        if (CWireView *v = ActiveWireView()) v->ToggleAxes();
    });
    axesItem->setCheckable(true);
    QMenu *setView = view->addMenu(QStringLiteral("Set &View"));
    setView->addAction(QStringLiteral("&Parameters..."), this, [this] {
        if (CWireView *v = ActiveWireView()) v->OnSetView();
    });
    QAction *gridItem = view->addAction(QStringLiteral("&Grid"), this, [this] {
        if (CWireView *v = ActiveWireView()) v->ToggleGrid();
    });
    gridItem->setCheckable(true);
    view->addAction(QStringLiteral("&Zoom All"), QKeySequence(Qt::Key_F9), this, [this] {
        if (CWireView *v = ActiveWireView()) v->ZoomAll();
    });
    view->addAction(QStringLiteral("&Force Redraw"), this, [this] {
        if (CWireView *v = ActiveWireView()) v->RestartDrawing();
    });
    QAction *statusItem = view->addAction(QStringLiteral("&Status Bar"), this, [this] {
        const bool show = !statusBar()->isVisible();
        plat::Profile &p = m_app->Profile();
        if (p.getYes(QStringLiteral("StatusBar"), QStringLiteral("Visible"), QStringLiteral("yes")) != show)
            p.writeYesNo(QStringLiteral("StatusBar"), QStringLiteral("Visible"), show);
        statusBar()->setVisible(show);
    });
    statusItem->setCheckable(true);
    connect(view, &QMenu::aboutToShow, this, [this, statusItem, axesItem, gridItem] {
        statusItem->setChecked(statusBar()->isVisible());
        // Axes and Grid are checked while the active view shows them.
        const CWireView *v = ActiveWireView();
        axesItem->setChecked(v && v->m_axesShown);
        gridItem->setChecked(v && v->m_gridSwitch);
    });

    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    QMenu *spin = tools->addMenu(QStringLiteral("&Spin"));
    QAction *go = spin->addAction(QStringLiteral("&Go"), this, [this] {
        if (CWireView *v = ActiveWireView()) v->StartSpin(m_app->m_settings.spinPeriod);
    });
    QAction *stop = spin->addAction(QStringLiteral("&Stop"), this, [this] {
        if (CWireView *v = ActiveWireView()) v->SetSpin(false);
    });
    connect(spin, &QMenu::aboutToShow, this, [this, go, stop] {
        CWireView *v = ActiveWireView();
        go->setEnabled(v && !v->Spinning());
        stop->setEnabled(v && v->Spinning());
    });

    QMenu *settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    QMenu *prefs = settings->addMenu(QStringLiteral("&Preferences"));
    prefs->addAction(QStringLiteral("&Program..."), this, [this] { m_app->OnProgramSettings(); });

    QMenu *window = menuBar()->addMenu(QStringLiteral("&Window"));
    window->addAction(QStringLiteral("&Cascade"), m_mdi, &QMdiArea::cascadeSubWindows);
    window->addAction(QStringLiteral("&Tile"), m_mdi, &QMdiArea::tileSubWindows);
    connect(window, &QMenu::aboutToShow, this, [this, window] { ListWindows(window); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&Help Topics"), QKeySequence(Qt::Key_F1), this, [] { ShowProgramHelp(); });
    help->addSeparator();
    help->addAction(QStringLiteral("&About Vesmar..."), this, [] {
        plat::MessageBox(QStringLiteral("Program Version 5.0.3\nKernel Version ") +
                             QString::fromLatin1(kx_KernelVersion()) + QStringLiteral("\nBuild #172 "),
                         QStringLiteral("About Vesmar"));
    });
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
        a->setChecked(w == m_mdi->activeSubWindow());
        QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            m_mdi->setActiveSubWindow(target);
        });
    }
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

bool CMainFrame::CreateModelFrame(CVzfDoc *doc) {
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
    UpdateCommandUINow();
    return true;
}

void CMainFrame::RenumberFrames(CVzfDoc *doc) {
    std::vector<CMDIChildWndT *> frames;
    for (QMdiSubWindow *w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto *c = qobject_cast<CMDIChildWndT *>(w); c && c->Document() == doc) frames.push_back(c);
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

void CMainFrame::CloseDocument(CVzfDoc *doc) {
    CloseDocumentFrames(doc);
    doc->OnCloseDocument();
    doc->deleteLater();
    m_app->ModelTemplate()->RemoveDocument(doc);
    UpdateCommandUINow();
}

void CMainFrame::ActivateDocument(CVzfDoc *doc) {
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
    auto *c = qobject_cast<CMDIChildWndT *>(m_mdi->activeSubWindow());
    if (!c) {
        const auto list = m_mdi->subWindowList();
        if (list.size() == 1) c = qobject_cast<CMDIChildWndT *>(list.first());
    }
    return c ? c->Document() : nullptr;
}

CWireView *CMainFrame::ActiveWireView() const {
    QMdiSubWindow *w = m_mdi->activeSubWindow();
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
    CVzfDoc *doc = ActiveDocument();
    CWireView *view = ActiveWireView();
    m_panes[0]->setText(doc ? QStringLiteral("L:%1").arg(doc->CurrentLayer()) : QString());
    m_panes[1]->setText(view ? view->GridText() : QString());
    m_panes[2]->setText(view ? view->LatText() : QString());
    m_panes[3]->setText(view ? view->LonText() : QString());
    m_panes[4]->setText(view ? view->RadiusText() : QString());
    if (m_undo) {
        m_undo->setEnabled(doc && doc->CanUndo());
        m_redo->setEnabled(doc && doc->CanRedo());
        m_save->setEnabled(doc != nullptr);
        m_saveAs->setEnabled(doc != nullptr);
        m_close->setEnabled(doc != nullptr);
        m_wireframe->setEnabled(doc != nullptr);
        m_annotate->setEnabled(doc && doc->HasHistory());
    }
}

void CMainFrame::closeEvent(QCloseEvent *e) {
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
