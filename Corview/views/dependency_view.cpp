/*
 * One object fills the widget: its text in a label, its supports and dependents in two lists that
 * ShowObject rebuilds from the kernel. The object is held both as a handle and as a name, and the
 * methods that choose it set the two together, because a reload leaves only the name usable.
 * OnInitialUpdate takes the object from the selection; after that OnUpdate turns the document's
 * hints into a refill, a new lookup, a freeze or the end of the view. A double click reads the
 * name out of the row's text, makes that object the shown one and goes through OnUpdate as well.
 */
#include "views/dependency_view.h"
#include "views/report_view.h"

#include "document/doc_host.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>
#include <utility>

namespace {

// The letters of a support pattern that stand for one support each.
constexpr const char *kSupportLetters = "qhremGWSpFnNlLXyajCcZsAJRzEMBukvwXxoIDOQ";

// The class name the i-th support letter (counted from 1) of a type's
// pattern asks for; a repeated group "(...)" is scanned again and again.
QString PatternClassOf(int type, int i) {
    // The buffer starts zeroed, so a type for which nothing is written reads as an empty pattern
    // and the answer is an empty string.
    char pattern[64] = {0};
    kx_GetTypePattern(type, pattern);
    const int len = int(std::strlen(pattern));
    int count = 0;
    // Minus one means that no "(" has been met yet; a ")" met in that state ends the scan.
    int groupStart = -1;
    bool letterInGroup = false;
    for (int p = 0; p < len;) {
        const char c = pattern[p];
        if (c == '(') {
            groupStart = p + 1;
            letterInGroup = false;
            ++p;
            continue;
        }
        if (c == ')') {
            // A group without a support letter would send the scan round
            // for ever.
            if (groupStart < 0 || !letterInGroup) break;
            p = groupStart;
            continue;
        }
        // The scan stops at strlen, so c is never the terminating zero, which strchr would
        // otherwise find in the letter string.
        if (std::strchr(kSupportLetters, c)) {
            letterInGroup = true;
            // With the pattern "h(q)" and i = 3, h counts 1 and q counts 2, the ")" sends the scan
            // back to q, and q counts 3 and is described.
            if (++count == i) {
                char description[256] = {0};
                kx_PatternCharService(c, 0, nullptr, description);
                return QString::fromLatin1(description);
            }
        }
        ++p;
    }
    // Reached when the pattern runs out before the i-th letter. SupportEntry then shows its mark
    // without a class in front.
    return QString();
}

// Empty parts are dropped, so extra blanks do not shift the count: "Curve  c1" gives "c1". An
// entry of one word gives an empty string.
QString SecondWord(const QString &entry) {
    const QStringList words = entry.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() > 1 ? words[1] : QString();
}

} // namespace

CDependencyView::CDependencyView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DependencyView"));
    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("ObjectText"));
    m_supports = new QListWidget;
    m_supports->setObjectName(QStringLiteral("Supports"));
    m_dependents = new QListWidget;
    m_dependents->setObjectName(QStringLiteral("Dependents"));
    m_addSupports = new QPushButton(QStringLiteral("Supports"));
    m_addObject = new QPushButton(QStringLiteral("Object"));
    m_addDependents = new QPushButton(QStringLiteral("Dependents"));

    // The widgets above were made without a parent; the layouts hand them to this view or to the
    // group box once installed, so Qt deletes them together with the view.
    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Supports")), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Dependents")), 0, 1);
    lists->addWidget(m_supports, 1, 0);
    lists->addWidget(m_dependents, 1, 1);
    auto *group = new QGroupBox(QStringLiteral("Add to Selection Set"));
    auto *buttons = new QHBoxLayout(group);
    buttons->addWidget(m_addSupports);
    buttons->addWidget(m_addObject);
    buttons->addWidget(m_addDependents);
    auto *top = new QVBoxLayout(this);
    top->addWidget(m_text);
    top->addLayout(lists, 1);
    top->addWidget(group);

    // The view is the context object of each connection, so Qt drops the connections when it is
    // destroyed and no lambda runs on a dead view.
    connect(m_addSupports, &QPushButton::clicked, this, [this] { OnAddSupports(); });
    connect(m_addObject, &QPushButton::clicked, this, [this] { OnAddObject(); });
    connect(m_addDependents, &QPushButton::clicked, this, [this] { OnAddDependents(); });
    connect(m_supports, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { OnSupportDoubleClicked(item); });
    connect(m_dependents, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { OnDependentDoubleClicked(item); });
}

bool CDependencyView::OnInitialUpdate() {
    CVzfDoc *doc = GetDocument();
    if (!doc || doc->GetCurrentSelectionSetSize() != 1) {
        kx_Assert("GetDocument()->GetCurrentSelectionSetSize() == 1", "dependency_view", __LINE__);
        return false;
    }
    // Handle and name are stored as a pair: FindAgain looks for the name first and uses the handle
    // only within the same model.
    m_object = doc->GetSelectedObject(0);
    const char *name = kx_GetObjectName(m_object);
    m_objectName = QString::fromLatin1(name ? name : "");
    m_title = QStringLiteral("Dependency");
    setWindowTitle(m_title);
    ShowObject();
    return true;
}

QString CDependencyView::SupportEntry(kx_OBJ object, int i, kx_OBJ support) {
    // These two handles mark a support that is no object of the model, so the class word has to
    // come from the type's pattern. A default support of class "Curve" reads "Curve * (default)".
    if (support == kx_DEFAULTOBJECT || support == kx_INVALIDOBJECT) {
        const QString cls = PatternClassOf(kx_GetObjectType(object), i);
        if (support == kx_DEFAULTOBJECT) return cls + QStringLiteral(" * (default)");
        return cls + QLatin1Char(' ') + QString::fromLatin1(kx_SystemObjectName(kx_INVALIDOBJECT));
    }
    return CVzfDoc::ObjectTypeAndName(support);
}

void CDependencyView::ShowObject() {
    // While frozen, the rows stay as they were; the hint that ends the freeze clears the flag
    // before it asks for a refill.
    if (m_frozen) return;
    if (!m_object) {
        kx_Assert("m_object != NULL", "dependency_view", __LINE__);
        return;
    }
    m_text->setText(CVzfDoc::ObjectTypeAndName(m_object));
    m_supports->clear();
    const int ns = kx_NSupports(m_object);
    m_addSupports->setEnabled(ns > 0);
    for (int i = 0; i < ns; ++i) {
        kx_OBJ s = nullptr;
        // A support that cannot be read gets no row, so a row's position need not match the
        // support's index. The double-click handler therefore works from the text.
        if (kx_GetObjectSup(m_object, i, &s) != 0 || !s) continue;
        // The kernel counts supports from 0, the pattern scan from 1.
        m_supports->addItem(SupportEntry(m_object, i + 1, s));
    }
    m_dependents->clear();
    const int nd = kx_NDependents(m_object);
    m_addDependents->setEnabled(nd > 0);
    for (int i = 0; i < nd; ++i) {
        kx_OBJ d = nullptr;
        if (kx_GetObjectDep(m_object, i, &d) == 0 && d) m_dependents->addItem(CVzfDoc::ObjectTypeAndName(d));
    }
}

CDependencyView::~CDependencyView() {
    // However its window went, the view leaves its model's list.
    if (DocumentAlive(GetDocument())) GetDocument()->RemoveView(this);
}

void CDependencyView::CloseFrame() {
    // Set first, so that a hint arriving before the deferred deletion is ignored. With document
    // and object also cleared, the button handlers return at once.
    m_closed = true;
    if (CVzfDoc *doc = GetDocument()) doc->RemoveView(this);
    SetDocument(nullptr);
    m_object = nullptr;
    // The nearest MDI frame above the view is deleted and takes the view with it; a view without
    // such a frame deletes itself at the end. Both use deleteLater, so a caller still running
    // inside the view can finish.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *frame = qobject_cast<QMdiSubWindow *>(w)) {
            // The frame goes without asking to save: the document keeps its
            // other views.
            frame->setAttribute(Qt::WA_DeleteOnClose, true);
            frame->hide();
            frame->deleteLater();
            return;
        }
    deleteLater();
}

void CDependencyView::FindAgain(bool sameModel) {
    CVzfDoc *doc = GetDocument();
    const QByteArray name = m_objectName.toLatin1();
    kx_OBJ found = doc && doc->Model() ? kx_GetObjectFromName(doc->Model(), name.constData()) : nullptr;
    // A change that renamed the shown object (a replacement that hands its
    // name on) leaves it in the model under its new name. After a reload the
    // old handle means nothing.
    if (!found && sameModel && doc && doc->Model() && m_object)
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o && !found; o = kx_GetObjectNextObj(o))
            if (o == m_object) found = o;
    if (!found) {
        CloseFrame();
        return;
    }
    // From here the name is read anew from the object, since one found by its handle carries a
    // different name from the one stored.
    m_object = found;
    const char *now = kx_GetObjectName(found);
    m_objectName = QString::fromLatin1(now ? now : "");
    ShowObject();
}

void CDependencyView::OnUpdate(CDocView *, int hint, kx_OBJ object) {
    if (m_closed) return;
    switch (hint) {
    case 1: case 2: case 7: case 9: case 11: case 14: case 17: case 18:
        return;
    case 3:
        FindAgain(true);
        return;
    case 4:
        if (object == m_object) CloseFrame();
        // One of many objects going at once: shown again with the refresh
        // that follows the edit.
        else if (!GetDocument() || !GetDocument()->ObjectBatchOpen()) ShowObject();
        return;
    case 5: case 20:
        // The flag must fall before FindAgain, whose ShowObject would otherwise return without
        // refilling the lists.
        m_frozen = false;
        FindAgain(false);
        return;
    case 13: case 19:
        m_frozen = true;
        return;
    case 16: {
        // The shown object was replaced: the view follows the new one.
        CVzfDoc *doc = GetDocument();
        // Only a replacement of the shown object concerns this view; for any other object the
        // lists stay untouched.
        if (!doc || !object || doc->ReplacedObject() != m_object) return;
        m_object = object;
        const char *name = kx_GetObjectName(object);
        m_objectName = QString::fromLatin1(name ? name : "");
        ShowObject();
        return;
    }
    default:
        // 0, 6, 8, 10, 12, 15 and the hints above 20.
        ShowObject();
    }
}

void CDependencyView::OnAddSupports() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !m_object) return;
    bool failed = false;
    const int ns = kx_NSupports(m_object);
    for (int i = 0; i < ns; ++i) {
        kx_OBJ s = nullptr;
        // System objects are passed over silently: they are ordinary supports but do not go into
        // the selection set.
        if (kx_GetObjectSup(m_object, i, &s) != 0 || !s || kx_IsSystemObject(s)) continue;
        if (!doc->SelectObject(s, 0)) failed = true;
    }
    // However many objects were refused, there is one beep, and the views are refreshed once after
    // the loop.
    if (failed) doc->Host().Beep(kAskWarning);
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

void CDependencyView::OnAddObject() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !m_object) return;
    if (!doc->SelectObject(m_object, 0)) doc->Host().Beep(kAskWarning);
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

void CDependencyView::OnAddDependents() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !m_object) return;
    bool failed = false;
    const int nd = kx_NDependents(m_object);
    for (int i = 0; i < nd; ++i) {
        kx_OBJ d = nullptr;
        if (kx_GetObjectDep(m_object, i, &d) != 0 || !d) continue;
        // Unlike among the supports, a system object is not expected here, so it is reported
        // before being skipped.
        if (kx_IsSystemObject(d)) {
            kx_Assert("!kx_IsSystemObject( temp)", "dependency_view", __LINE__);
            continue;
        }
        if (!doc->SelectObject(d, 0)) failed = true;
    }
    if (failed) doc->Host().Beep(kAskWarning);
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

void CDependencyView::OnSupportDoubleClicked(QListWidgetItem *item) {
    CVzfDoc *doc = GetDocument();
    if (!doc || !item) return;
    const QString entry = item->text();
    const QString first = entry.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    // Two tests keep the walk on real objects: this one stops rows that begin with a system
    // object's name, the next one stops rows whose class word is followed by the name of the
    // default or invalid object.
    if (kx_SystemObject(first.toLatin1().constData())) {
        doc->Host().Beep(kAskWarning);
        return;
    }
    const QString name = SecondWord(entry);
    if (name == QString::fromLatin1(kx_SystemObjectName(kx_DEFAULTOBJECT)) ||
        name == QString::fromLatin1(kx_SystemObjectName(kx_INVALIDOBJECT))) {
        doc->Host().Beep(kAskWarning);
        return;
    }
    kx_OBJ temp = kx_GetObjectFromName(doc->Model(), name.toLatin1().constData());
    if (!temp) {
        kx_Assert("temp", "dependency_view", __LINE__);
        return;
    }
    m_object = temp;
    // The name has to change with the handle, or the next FindAgain would go back to the object
    // shown before.
    m_objectName = name;
    OnUpdate(nullptr, HINT_REDRAW_ALL, nullptr);
}

void CDependencyView::OnDependentDoubleClicked(QListWidgetItem *item) {
    CVzfDoc *doc = GetDocument();
    if (!doc || !item) return;
    // Dependent rows are written by ObjectTypeAndName alone, without placeholder rows, so the
    // second word is looked up directly.
    const QString name = SecondWord(item->text());
    kx_OBJ temp = kx_GetObjectFromName(doc->Model(), name.toLatin1().constData());
    if (!temp) {
        kx_Assert("m_object", "dependency_view", __LINE__);
        return;
    }
    m_object = temp;
    m_objectName = name;
    OnUpdate(nullptr, HINT_REDRAW_ALL, nullptr);
}
