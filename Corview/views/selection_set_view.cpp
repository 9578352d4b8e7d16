/*
 * Shows the document's current selection set beside the objects that may join it, and turns button
 * clicks into edits of that set. The document holds the real state: a slot changes its HandleList
 * or calls one of its commands, and the editing slots then announce HINT_SELECTION. OnUpdate
 * answers a hint it does not ignore by having Refill rebuild both lists from the document. These
 * steps share m_selectedRow: a slot that moves or removes an entry sets it before the refresh,
 * because Refill restores the list's current row from it and UpdateButtons enables buttons by it.
 */
#include "views/selection_set_view.h"

#include "document/object_edit.h"
#include "document/selection_set.h"
#include "document/vzf_doc.h"
#include "views/report_view.h"
#include "views/view_host.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <platform/message_box.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// The widgets are made without a parent and get this view as theirs when the layouts are installed
// at the end. Button() relies on that, since it searches the view's children by object name.
CSelectionSetView::CSelectionSetView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SelectionSetView"));
    // Its buttons edit objects and end picks that create them: not under a
    // computation.
    GuardWhileBusy(this);
    m_selected = new QListWidget;
    m_selected->setObjectName(QStringLiteral("SelectedList"));
    m_available = new QListWidget;
    m_available->setObjectName(QStringLiteral("AvailableList"));
    m_available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorted by the view itself at every refill (Refill), system lines
    // included, so that creations, renames and undo keep the order.
    m_available->setSortingEnabled(false);
    m_selectedCaption = new QLabel;
    m_availableCaption = new QLabel;
    m_general = new QRadioButton(QStringLiteral("General Selection Set"));
    m_supports = new QRadioButton(QStringLiteral("Supports Selection Set"));
    // The object name given here is the key that Button() looks up. With autoDefault off, Enter in
    // a surrounding dialog does not press one of these buttons by accident.
    auto button = [](const char *text, const char *name) {
        auto *b = new QPushButton(QLatin1String(text));
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_accept = button("Accept Supports", "AcceptSupports");
    m_cancel = button("Cancel Supports", "CancelSupports");
    m_clear = button("Clear Set", "ClearSet");
    m_add = button("<< Add To Set", "AddToSet");
    m_up = button("Move Up", "MoveUp");
    m_down = button("Move Down", "MoveDown");
    m_remove = button("Remove From Set", "RemoveFromSet");
    m_reverse = button("Reverse Set", "ReverseSet");
    m_edit = button("Edit Current", "EditCurrent");
    connect(m_add, &QPushButton::clicked, this, &CSelectionSetView::OnAddToSet);
    connect(m_remove, &QPushButton::clicked, this, &CSelectionSetView::OnRemoveFromSet);
    connect(m_up, &QPushButton::clicked, this, &CSelectionSetView::OnMoveUp);
    connect(m_down, &QPushButton::clicked, this, &CSelectionSetView::OnMoveDown);
    connect(m_reverse, &QPushButton::clicked, this, &CSelectionSetView::OnReverseSet);
    connect(m_edit, &QPushButton::clicked, this, &CSelectionSetView::OnEditCurrent);
    // The first press of a double click has already made the row current, so the slot can work
    // from m_selectedRow and needs no item.
    connect(m_selected, &QListWidget::itemDoubleClicked, this, &CSelectionSetView::OnEditCurrent);
    connect(m_available, &QListWidget::itemDoubleClicked, this, &CSelectionSetView::OnAddToSet);
    // Row -1 (no current row) is not stored, so the last real row is still remembered; Refill is
    // the place that resets it when the list is empty.
    connect(m_selected, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) m_selectedRow = row;
        UpdateButtons();
    });
    // The radio buttons and the three set buttons are the document's own
    // commands.
    connect(m_general, &QRadioButton::clicked, this, [this] {
        if (CVzfDoc *d = GetDocument()) d->OnUseGeneralSet();
    });
    // The signal is clicked and not toggled: setChecked does not emit clicked, so when
    // UpdateButtons ticks a radio button to match the document, the document's command is not run
    // again.
    connect(m_supports, &QRadioButton::clicked, this, [this] {
        if (CVzfDoc *d = GetDocument()) d->OnUseSupportSet();
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (CVzfDoc *d = GetDocument()) d->OnClearSelection();
    });
    connect(m_accept, &QPushButton::clicked, this, [this] {
        if (CVzfDoc *d = GetDocument()) d->OnAcceptSupportsSet();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (CVzfDoc *d = GetDocument()) d->OnCancelSupportsSet();
    });

    // The two list columns have stretch 1 and share the spare width equally; the button column
    // between them keeps its natural width.
    auto *left = new QVBoxLayout;
    left->addWidget(m_selectedCaption);
    left->addWidget(m_selected, 1);
    left->addWidget(m_general);
    left->addWidget(m_supports);
    auto *middle = new QVBoxLayout;
    for (QPushButton *b : {m_accept, m_cancel, m_clear, m_add, m_up, m_down, m_remove, m_reverse, m_edit})
        middle->addWidget(b);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(m_availableCaption);
    right->addWidget(m_available, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(middle);
    layout->addLayout(right, 1);
}

// The document can be gone before the view, so the stored pointer is tested with DocumentAlive
// before RemoveView is called through it.
CSelectionSetView::~CSelectionSetView() {
    if (DocumentAlive(GetDocument())) GetDocument()->RemoveView(this);
}

// Gives null for a name that no button carries.
QPushButton *CSelectionSetView::Button(const char *name) const {
    return findChild<QPushButton *>(QLatin1String(name));
}

// System objects are tested first and get their bare name, without a type. An object that is not
// formatted gets no line, which keeps it out of both lists.
QString CSelectionSetView::ObjectLine(kx_OBJ object) {
    if (!object) return {};
    if (kx_IsSystemObject(object)) return QString::fromLatin1(kx_SystemObjectName(object));
    if (!kx_GetObjectFormatted(object)) return {};
    const QString type = QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(object)));
    QString name = ObjectEditor::GetObjectNick(object);
    if (name.isEmpty()) name = QString::fromLatin1(kx_GetObjectName(object));
    // The cut applies to type and name together: a type of 9 characters and the space leave 20 for
    // the name. The line is therefore for display, and Refill stores the full name beside it.
    return (type + QLatin1Char(' ') + name).left(30);
}

void CSelectionSetView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

// Hints not singled out below end in a full Refill, which is also how OnInitialUpdate fills the
// lists the first time, with hint 0 and no object.
void CSelectionSetView::OnUpdate(CDocView *, int hint, kx_OBJ object) {
    switch (hint) {
    // Hints 17 and 18 are the pair OnEditCurrent sends around an edit; neither they nor the others
    // here rebuild the lists.
    case 9: case 14: case 17: case 18: case 19: case 20:
        return;
    case HINT_OBJECT_DESTROYED:
        // One of many objects going at once: the lists are filled again
        // with the refresh that follows the edit.
        if (GetDocument() && GetDocument()->ObjectBatchOpen()) return;
        // ObjectLine reads the object to build the text to look for, so this hint has to arrive
        // while the handle can still be read.
        if (object) {
            // Only the lines of the object go.
            const QString line = ObjectLine(object);
            // The rows are walked from last to first, so that taking one out does not shift those
            // still to be looked at. takeItem gives up ownership, hence the delete.
            for (QListWidget *list : {m_selected, m_available})
                for (int i = list->count() - 1; i >= 0; --i)
                    if (list->item(i)->text() == line) delete list->takeItem(i);
            return;
        }
        // Without an object there is no line to look for, so both lists are rebuilt.
        break;
    default:
        break;
    }
    Refill();
}

// Rebuilds both lists from the document. What the user would lose by it, the scroll position and
// the chosen rows, has to be read before the lists are cleared and is put back after they are
// filled.
void CSelectionSetView::Refill() {
    CVzfDoc *doc = GetDocument();
    if (!doc) return;
    setUpdatesEnabled(false);
    // Without the blockers, clearing and filling m_selected would run the currentRowChanged
    // handler and overwrite m_selectedRow, which is needed below to restore the row.
    const QSignalBlocker b1(m_selected), b2(m_available);
    m_supportsSet = doc->SupportsSetIsCurrent();
    m_availableTop = m_available->verticalScrollBar()->value();
    m_selected->clear();
    const HandleList *set = doc->GetCurrentSelectionSet();
    for (kx_OBJ o : *set) {
        const QString line = ObjectLine(o);
        if (!line.isEmpty()) m_selected->addItem(line);
    }
    if (m_selected->count() > 0) {
        // A row past the end goes back to the first line, not the last: row 4 in a set that shrank
        // to 3 lines becomes 0. OnRemoveFromSet limits the row itself beforehand to avoid that
        // jump.
        if (m_selectedRow < 0 || m_selectedRow >= m_selected->count()) m_selectedRow = 0;
        m_selected->setCurrentRow(m_selectedRow);
    } else {
        m_selectedRow = -1;
    }
    // A supports set that begins with kx_INVALIDOBJECT is captioned as 0, whatever the list shows.
    const int shown = (m_supportsSet && !set->empty() && set->front() == kx_INVALIDOBJECT) ? 0 : m_selected->count();
    m_selectedCaption->setText(QStringLiteral("Selected objects (%1)").arg(shown));
    // Remembered by text, since the items themselves are deleted by the clear() further down.
    QStringList chosen;
    for (int i = 0; i < m_available->count(); ++i)
        if (m_available->item(i)->isSelected()) chosen << m_available->item(i)->text();
    // Each line carries the name of its object: the line shows a nickname
    // when the object has one, and is cut at 30 characters.
    std::vector<std::pair<QString, QString>> lines;
    if (kx_MODEL model = doc->Model())
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
            if (!doc->PassesFilters(o, 1)) continue;
            const QString line = ObjectLine(o);
            if (!line.isEmpty()) lines.emplace_back(line, QString::fromLatin1(kx_GetObjectName(o)));
        }
    if (m_supportsSet) {
        // The system objects that can serve as the pending support.
        const char letter = char(doc->PendingSupportLetter());
        // Stays empty when no object is asking for a support; the searches in it then fail and no
        // bead lines are offered.
        char pattern[256] = {0};
        if (kx_OBJ asking = doc->PendingSupportObject()) kx_GetTypePattern(kx_GetObjectType(asking), pattern);
        const QString t = QString::fromLatin1(pattern);
        // Stores the bare system name with the line, whatever text is shown, so that OnAddToSet
        // can find the object through kx_SystemObject.
        auto system = [&lines](const char *name, const QString &line) {
            lines.emplace_back(line.isEmpty() ? QString::fromLatin1(name) : line, QString::fromLatin1(name));
        };
        // The letter is tested for zero first because strchr also finds the terminating zero of
        // its string, so a letter of 0 would count as a match. The tests overlap: 'j' gets the
        // default object and the three planes, 'k' the default object and the uniform one.
        if (letter && std::strchr("pcjJvkhFB", letter)) {
            char description[256] = {0};
            kx_PatternCharService(letter, 0, nullptr, description);
            system(kx_DEFAULTOBJECT_NAME, QStringLiteral("%1 (default %2)").arg(QLatin1String(kx_DEFAULTOBJECT_NAME),
                                                                               QString::fromLatin1(description)));
        }
        if (letter && std::strchr("AJOaj", letter))
            for (const char *n : {kx_PLANEX0_NAME, kx_PLANEY0_NAME, kx_PLANEZ0_NAME}) system(n, {});
        // The beads are offered where the pattern repeats the letter, either doubled or in
        // parentheses: with letter W, a pattern containing "WW" or "(W)" gets them, one with a
        // lone W does not. Letter e also accepts "Ee" and "Re".
        const bool beads = (letter == 'W' && (t.contains(QLatin1String("WW")) || t.contains(QLatin1String("(W)")))) ||
                           (letter == 'e' && (t.contains(QLatin1String("ee")) || t.contains(QLatin1String("(e)")) ||
                                              t.contains(QLatin1String("Ee")) || t.contains(QLatin1String("Re")))) ||
                           (letter == 'r' && (t.contains(QLatin1String("rr")) || t.contains(QLatin1String("(r)"))));
        if (beads)
            for (const char *n : {kx_BEAD0_NAME, kx_BEAD1_NAME}) system(n, {});
        if (letter == 'k') system(kx_UNIFORM_NAME, {});
    }
    // A sorted list, as a list box sorts: without regard to case first.
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
        // Lines equal but for case are then ordered by character code, so "Arc 1" comes before
        // "arc 1". Identical lines keep the order in which they were collected, thanks to the
        // stable sort.
        const int c = a.first.compare(b.first, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.first < b.first;
    });
    m_available->clear();
    for (const auto &[line, name] : lines) {
        auto *item = new QListWidgetItem(line);
        item->setData(Qt::UserRole, name);
        m_available->addItem(item);
    }
    // The rows the user had chosen stay chosen.
    for (const QString &t : chosen)
        for (QListWidgetItem *it : m_available->findItems(t, Qt::MatchExactly))
            it->setSelected(true);
    if (m_availableTop >= 0) {
        // Near the end of the list the view returns to the top: with 40 lines a position of 27 is
        // kept (13 remain), while 28 becomes 0.
        if (m_available->count() - m_availableTop < 13) m_availableTop = 0;
        m_available->verticalScrollBar()->setValue(m_availableTop);
    }
    m_availableCaption->setText(QStringLiteral("Available objects (%1)").arg(m_available->count()));
    setUpdatesEnabled(true);
    // The blockers are still in force, so the row handler has not done this.
    UpdateButtons();
}

// Derives the button states from m_selectedRow and the document. In a set of 3, row 0 can only
// move down and row 2 only up, as 2 + 1 is not below 3.
void CSelectionSetView::UpdateButtons() {
    CVzfDoc *doc = GetDocument();
    if (!doc) return;
    const int size = doc->GetCurrentSelectionSetSize();
    m_up->setEnabled(m_selectedRow >= 1);
    m_down->setEnabled(m_selectedRow >= 0 && m_selectedRow + 1 < size);
    m_edit->setEnabled(m_selectedRow >= 0);
    m_reverse->setEnabled(size > 1);
    m_accept->setEnabled(doc->CanAcceptSupports() != 0);
    m_cancel->setEnabled(doc->IsSupportPickPending() != 0);
    // Radio buttons under one parent exclude each other, and the checked one refuses to be
    // unchecked directly. When the supports set becomes current, it is the tick on m_supports
    // below that clears this one.
    m_general->setChecked(!doc->SupportsSetIsCurrent());
    m_supports->setEnabled(doc->SupportsSet() != nullptr);
    m_supports->setChecked(doc->SupportsSetIsCurrent());
}

void CSelectionSetView::OnAddToSet() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return;
    m_availableTop = m_available->verticalScrollBar()->value();
    // These are pointers to the list's own items, which Refill deletes; the views are therefore
    // refreshed once, after the loop.
    const auto chosen = m_available->selectedItems();
    for (QListWidgetItem *item : chosen) {
        // The object by the name its line carries (the line itself may
        // show a nickname, or a name cut short).
        const QByteArray name = item->data(Qt::UserRole).toString().toLatin1();
        if (name.isEmpty()) continue;
        // System names come first, because the lines Refill adds for a pending support stand for
        // objects outside the model's own list.
        kx_OBJ o = kx_SystemObject(name.constData());
        if (!o) o = kx_GetObjectFromName(doc->Model(), name.constData());
        if (!o) continue;
        // Objects with a syntax error are refused for the supports set alone; the general set
        // takes them. A refusal skips this object and the loop goes on with the next.
        if (doc->SupportsSetIsCurrent() && kx_HasSyntaxError(o)) {
            platform::Beep(platform::MB_ICONWARNING);
            platform::MessageBox(QStringLiteral("%1\nThis object cannot be selected as a support\nbecause it has a model "
                                                "file error (%2).\n This can only be fixed in Edit/ Model File.")
                                     .arg(item->text())
                                     .arg(kx_GetErrorNumber(kx_GetObjectError(o))),
                                 {}, platform::MB_ICONWARNING, this);
            continue;
        }
        doc->SelectObject(o, 0);
    }
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

// The row is used as an index into the set, and is checked against the set's size because the
// document may have changed the set since the row was stored.
void CSelectionSetView::OnRemoveFromSet() {
    CVzfDoc *doc = GetDocument();
    if (!doc || m_selectedRow < 0) return;
    HandleList *set = doc->GetCurrentSelectionSet();
    const int k = m_selectedRow;
    if (k >= int(set->size())) return;
    set->erase(set->begin() + k);
    // The row stays where it was, so the next entry moves under it; removing row 4 of 5 gives
    // min(4, 3) = 3, the new last one.
    m_selectedRow = set->empty() ? -1 : std::min(k, int(set->size()) - 1);
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

// The row follows the moved object, so repeated clicks carry the same one upwards: A, B, C with
// row 2 becomes A, C, B with row 1.
void CSelectionSetView::OnMoveUp() {
    CVzfDoc *doc = GetDocument();
    if (!doc || m_selectedRow < 1) return;
    HandleList *set = doc->GetCurrentSelectionSet();
    const int k = m_selectedRow;
    if (k >= int(set->size())) return;
    std::swap((*set)[std::size_t(k)], (*set)[std::size_t(k - 1)]);
    m_selectedRow = k - 1;
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

// The mirror of OnMoveUp; the last row has no neighbour below and is left alone.
void CSelectionSetView::OnMoveDown() {
    CVzfDoc *doc = GetDocument();
    if (!doc || m_selectedRow < 0) return;
    HandleList *set = doc->GetCurrentSelectionSet();
    const int k = m_selectedRow;
    if (k + 1 >= int(set->size())) return;
    std::swap((*set)[std::size_t(k)], (*set)[std::size_t(k + 1)]);
    m_selectedRow = k + 1;
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

// The row number is kept, so it now marks a different object: in A, B, C, D row 0 goes from A to
// D.
void CSelectionSetView::OnReverseSet() {
    CVzfDoc *doc = GetDocument();
    if (!doc) return;
    HandleList *set = doc->GetCurrentSelectionSet();
    if (set->size() < 2) return;
    std::reverse(set->begin(), set->end());
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

void CSelectionSetView::OnEditCurrent() {
    CVzfDoc *doc = GetDocument();
    if (!doc) return;
    if (m_selectedRow < 0) {
        platform::Beep(platform::MB_ICONINFORMATION);
        return;
    }
    // The handle comes from the document's set by row, not from the text of the line, which may be
    // cut or show a nickname.
    const kx_OBJ o = doc->GetSelectedObject(m_selectedRow);
    if (o && IsObjectSelectable(o)) {
        doc->UpdateViewsAndItems(nullptr, 17, nullptr);
        doc->Editor().EditObject(o, false);
        doc->UpdateViewsAndItems(nullptr, 18, nullptr);
        return;
    }
    // Reached with no object or one that cannot be edited. The beep covers both cases, and the box
    // follows when a syntax error is the reason.
    platform::Beep(platform::MB_ICONINFORMATION);
    if (o && kx_HasSyntaxError(o))
        platform::MessageBox(
            QStringLiteral("The selected object has syntax error %1.\nObjects with syntax errors are ineligible for "
                           "interactive\nediting. Many syntax errors can be corrected (with care!)\nin Edit/Model "
                           "File. Alternatively, you may have to close\nthe model and correct the VZ2 file in an "
                           "external text\neditor, such as NotePad.")
                .arg(kx_GetErrorNumber(kx_GetObjectError(o))),
            {}, platform::MB_OK, this);
}
