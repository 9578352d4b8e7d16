/*
 * Keeps at most one small window per document in step with its support pick. SyncSupportPickWindow
 * asks the document whether a pick is pending, then opens, swaps, refills or closes the window,
 * which a holder object owned by the document remembers. The buttons only call the document; the
 * window goes at the next sync that finds no pick pending.
 */
#include "dialogs/support_pick_dlg.h"

#include "document/object_edit.h"
#include "document/vzf_doc.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CSupListDlg::CSupListDlg(CVzfDoc *doc, QWidget *parent)
    : CSupListDlg(doc, parent, QStringLiteral("Picked Supports")) {}

CSupListDlg::CSupListDlg(CVzfDoc *doc, QWidget *parent, const QString &title) : QDialog(parent), m_pDoc(doc) {
    setModal(false);
    setWindowTitle(title);
    m_list = new QListWidget;
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    // Both buttons test for a pending pick first, because the window stays up from the end of a
    // request until the next sync.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (m_pDoc && m_pDoc->IsSupportPickPending()) m_pDoc->OnAcceptSupportsSet();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_pDoc && m_pDoc->IsSupportPickPending()) m_pDoc->OnCancelSupportsSet();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    if (m_pDoc && !m_pDoc->PickPrompt().isEmpty()) setWindowTitle(m_pDoc->PickPrompt());
}

CSupSnglDlg::CSupSnglDlg(CVzfDoc *doc, QWidget *parent)
    : CSupListDlg(doc, parent, QStringLiteral("Picked Support")) {
    // Room for two text lines plus 8 pixels: a font height of 16 gives 40.
    List()->setMaximumHeight(List()->fontMetrics().height() * 2 + 8);
}

// Rebuilds the whole list, so it may be called at any time; without a set the list stays empty and
// OK is disabled.
void CSupListDlg::Fill() {
    m_list->clear();
    const HandleList *set = m_pDoc ? m_pDoc->SupportsSet() : nullptr;
    if (set)
        for (kx_OBJ o : *set)
            m_list->addItem(CVzfDoc::ObjectTypeAndName(o));
    m_list->scrollToBottom();
    m_ok->setEnabled(set && !set->empty());
}

// The base reject is not called, so Esc does not hide the window by itself.
void CSupListDlg::reject() { m_cancel->click(); }

namespace {

// The window of one document: goes with the document.
class PickWindowHolder : public QObject {
public:
    explicit PickWindowHolder(CVzfDoc *doc) : QObject(doc) {
        setObjectName(QStringLiteral("supportPickWindow"));
    }
    ~PickWindowHolder() override { Close(); }
    void Close() {
        if (window) {
            window->hide();
            // Deferred, so that Close may run while a handler of one of the window's own buttons
            // is still on the stack.
            window->deleteLater();
        }
        // Cleared by hand, since the pointer would stay set until the deferred deletion; the sync
        // can then make a new window in the same call.
        window = nullptr;
    }
    QPointer<CSupListDlg> window;
};

PickWindowHolder *HolderOf(CVzfDoc *doc, bool make) {
    if (!doc) return nullptr;
    QObject *o = doc->findChild<QObject *>(QStringLiteral("supportPickWindow"), Qt::FindDirectChildrenOnly);
    // The holder class has no Q_OBJECT, so the search goes by object name and the C++ cast settles
    // the type.
    auto *h = dynamic_cast<PickWindowHolder *>(o);
    return h || !make ? h : new PickWindowHolder(doc);
}

} // namespace

void SyncSupportPickWindow(CVzfDoc *doc, QWidget *parent) {
    // A null document or one that never had a pick gets no holder and stops at the next line.
    PickWindowHolder *h = HolderOf(doc, doc && doc->IsSupportPickPending());
    if (!h) return;
    if (!doc->IsSupportPickPending()) return h->Close();
    // Whether the request takes several supports: the pending edit's own,
    // when the supports set is the edit's.
    bool several = true;
    if (PendingEdit *edit = doc->Editor().Current();
        edit && edit->linked && &edit->supports == doc->SupportsSet())
        several = edit->several;
    // One or several is fixed by the window's class, so a change of kind needs a new window.
    if (h->window && h->window->Several() != several) h->Close();
    if (!h->window) {
        h->window = several ? new CSupListDlg(doc, parent) : new CSupSnglDlg(doc, parent);
        h->window->show();
    }
    h->window->setWindowTitle(doc->PickPrompt());
    h->window->Fill();
}

CSupListDlg *SupportPickWindow(CVzfDoc *doc) {
    PickWindowHolder *h = HolderOf(doc, false);
    return h ? h->window.data() : nullptr;
}
