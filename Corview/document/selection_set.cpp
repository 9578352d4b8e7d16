// The document's selection sets: the general set and the supports set of a
// pending support pick, their filter words, the Select menu's commands on
// them, and the support requests of object edits.
#include "document/selection_set.h"

#include <kxkernel/access.h>
#include <kxkernel/attributes.h>
#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/model.h>
#include <kxkernel/naming.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/sda.h>
#include <kxkernel/strutil.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace {
// Works out to 0x1ffff8: the class bits 0x1fffe0 plus 0x8 and 0x10. Invert, legal supports and
// current layer start switched off.
uint32_t g_defaultFilter = FILTER_ALL_CLASSES | FILTER_VISIBLE | FILTER_HIDDEN;

bool Contains(const HandleList &list, kx_OBJ o) { return std::find(list.begin(), list.end(), o) != list.end(); }

char SubClassOf(kx_OBJ o) { return kx_GetTypeSubClass(kx_GetObjectType(o)); }

QString NameOf(kx_OBJ o) {
    const char *n = kx_GetObjectName(o);
    return QString::fromLatin1(n ? n : "");
}
} // namespace

namespace {
PickDialogUi *g_pickUi = nullptr;

// Makes the dialog of the newest request (none when no request waits); it
// stays hidden while the document's selection-set view is active.
void RefreshPickDialog(CVzfDoc &doc, const SupportRequest *newest) {
    DestroyPickDialog(doc);
    if (!newest || !g_pickUi) return;
    // Kind 2 is for several supports, kind 1 for a single one. Creation comes before the fill,
    // because FillPickDialogList returns at once while the kind is 0.
    g_pickUi->Create(doc, newest->several ? 2 : 1, newest->label);
    FillPickDialogList(doc);
    g_pickUi->Show(doc, !g_pickUi->SelectionSetViewActive(doc));
}
} // namespace

void SetPickDialogUi(PickDialogUi *ui) { g_pickUi = ui; }
PickDialogUi *GetPickDialogUi() { return g_pickUi; }

int PickDialogKind(const CVzfDoc &doc) { return g_pickUi ? g_pickUi->Kind(doc) : 0; }

void FillPickDialogList(CVzfDoc &doc) {
    if (!g_pickUi || !g_pickUi->Kind(doc)) return;
    QStringList lines;
    const HandleList *set = doc.SupportsSet();
    if (set)
        for (kx_OBJ o : *set)
            lines << CVzfDoc::ObjectTypeAndName(o);
    g_pickUi->Fill(doc, lines, set && !set->empty());
}

void ShowPickDialog(CVzfDoc &doc, bool show) {
    if (g_pickUi && g_pickUi->Kind(doc)) g_pickUi->Show(doc, show);
}

void DestroyPickDialog(CVzfDoc &doc) {
    if (g_pickUi && g_pickUi->Kind(doc)) g_pickUi->Destroy(doc);
}

uint32_t DefaultSelectionFilter() { return g_defaultFilter; }
void SetDefaultSelectionFilter(uint32_t word) { g_defaultFilter = word; }

// Maps an object to the one class bit that PassesFilters tests. A type without a bit gives 0,
// which fails the class test whatever the filter word holds.
uint32_t FilterClassBit(kx_OBJ object) {
    const int type = kx_GetObjectType(object);
    switch (kx_GetTypeClass(type)) {
    case KX_CLASS_POINT:
        return FILTER_POINTS;
    case KX_CLASS_CURVE: {
        const char sc = kx_GetTypeSubClass(type);
        // Snakes share the curve class and are told apart by the subclass letter alone.
        return (sc == 'n' || sc == 'N') ? FILTER_SNAKES : FILTER_CURVES;
    }
    case KX_CLASS_SURFACE:
        return FILTER_SURFACES;
    case KX_CLASS_CONTOURS:
        return FILTER_CONTOURS;
    case KX_CLASS_PLANE:
        return FILTER_PLANES;
    case KX_CLASS_FRAME:
        return FILTER_FRAMES;
    case KX_CLASS_SOLID:
        return FILTER_SOLIDS;
    case KX_CLASS_COMPOSITE:
        return FILTER_BREPS;
    case KX_CLASS_REAL:
        return FILTER_REALS;
    case KX_CLASS_LIST:
        return FILTER_OBJECTLISTS;
    case KX_CLASS_KNOTLIST:
        return FILTER_KNOTLISTS;
    case KX_CLASS_RELABEL:
        return FILTER_RELABELS;
    case KX_CLASS_GRAPH:
        return FILTER_GRAPHS;
    case KX_CLASS_TRIMESH:
        return FILTER_TRIMESHES;
    default:
        return type == KX_TYPE_WIREFRAME ? uint32_t(FILTER_WIREFRAMES) : 0u;
    }
}

// Unlike PassesFilters this ignores the filter word and the layers. An object with an error still
// counts when the error is a name clash or a code from KX_ERR_PROGRAM_MATH upwards; other codes
// rule it out.
int IsObjectSelectable(kx_OBJ object) {
    if (!object || kx_IsSystemObject(object) || kx_GetObjectType(object) == KX_TYPE_COMMENT) return 0;
    const int e = kx_GetObjectError(object);
    return (e == KX_ERR_NONE || e == KX_ERR_NAME_IN_USE || e >= KX_ERR_PROGRAM_MATH) ? 1 : 0;
}

int IsTwoPointSelection(const HandleList &list) {
    if (list.size() != 2) return 0;
    for (kx_OBJ o : list) {
        if (!o || o == kx_INVALIDOBJECT) return 0;
        if (o != kx_DEFAULTOBJECT && kx_GetTypeClass(kx_GetObjectType(o)) != KX_CLASS_POINT) return 0;
    }
    return 1;
}

// Moves the set pointer and leaves the filter pointer alone, unlike OnUseGeneralSet and
// OnUseSupportSet. Asking for the supports set when there is none selects the general set.
void CVzfDoc::SetCurrentSelectionSet(int which) {
    if (which == 1 && m_supportsSet)
        m_currentSet = m_supportsSet;
    else
        m_currentSet = &m_selection;
}

void CVzfDoc::ClearSelection() {
    // Empties whichever set is current, which during a pick can be the caller's own list behind
    // m_supportsSet. The prompt is written again afterwards so that a waiting pick keeps its text
    // in the status line.
    m_currentSet->clear();
    ShowPickPrompt(1);
}

// Adds without looking at filters or duplicates; SelectObject is the filtered way in. The supports
// set refuses an object with a syntax error, which the caller sees as an unchanged size.
int CVzfDoc::AppendToSelection(kx_OBJ object) {
    if (SupportsSetIsCurrent() && object && !kx_IsSystemObject(object) && kx_HasSyntaxError(object))
        return int(m_currentSet->size());
    m_currentSet->push_back(object);
    m_lastSelected = object;
    return int(m_currentSet->size());
}

int CVzfDoc::SelectObject(kx_OBJ object, int force) {
    // System objects skip the filters, and force skips them for the rest. Callers that have
    // already tested an object by other layer rules pass force so that it is not tested a second
    // time.
    if (!kx_IsSystemObject(object) && !PassesFilters(object, 1) && !force) return 0;
    if (SupportsSetIsCurrent()) {
        const bool single = m_callbackChain && !m_callbackChain->several;
        // In a single-support pick the new object takes the place of the old one. In a pick of
        // several, a lone kx_INVALIDOBJECT is the placeholder for an emptied set and has to go
        // before a real support comes in.
        if (single || (m_currentSet->size() == 1 && (*m_currentSet)[0] == kx_INVALIDOBJECT)) ClearSelection();
        if (!kx_IsSystemObject(object) && kx_HasSyntaxError(object)) return 0;
    }
    m_currentSet->push_back(object);
    return 1;
}

// Takes out the first occurrence, so an object appended twice stays selected once.
int CVzfDoc::RemoveFromSelection(kx_OBJ object) {
    auto it = std::find(m_currentSet->begin(), m_currentSet->end(), object);
    if (it == m_currentSet->end()) return 0;
    m_currentSet->erase(it);
    return 1;
}

kx_OBJ CVzfDoc::GetSelectedObject(int index) const {
    if (index < 0 || index >= int(m_currentSet->size())) return nullptr;
    return (*m_currentSet)[size_t(index)];
}

int CVzfDoc::IsSelected(kx_OBJ object) const { return Contains(*m_currentSet, object) ? 1 : 0; }

// The output list is cleared first, so it must not be the current set itself. Without duplicates
// the first occurrence keeps its place: A, B, A gives A, B.
int CVzfDoc::GetSelectionArray(HandleList &out, int leaveOutSyntaxErrors, int keepDuplicates) const {
    out.clear();
    std::unordered_set<kx_OBJ> seen;
    for (kx_OBJ o : *m_currentSet) {
        if (leaveOutSyntaxErrors && o && !kx_IsSystemObject(o) && kx_HasSyntaxError(o) &&
            kx_GetObjectError(o) != KX_ERR_NAME_IN_USE)
            continue;
        if (!keepDuplicates && !seen.insert(o).second) continue;
        out.push_back(o);
    }
    return int(out.size());
}

// The list must not be the current set: the clear would empty it before AddArrayToSelection makes
// its copy.
int CVzfDoc::SetSelectionFromArray(const HandleList &list) {
    ClearSelection();
    return AddArrayToSelection(list);
}

int CVzfDoc::AddArrayToSelection(const HandleList &list) {
    const HandleList copy = list; // the list may be the current set itself
    for (kx_OBJ o : copy)
        AppendToSelection(o);
    return int(m_currentSet->size());
}

int CVzfDoc::GetSupportsSetArray(HandleList &out) const {
    out.clear();
    if (!m_supportsSet) {
        kx_Assert("support_set", "vzfdoc", __LINE__);
        return 0;
    }
    out = *m_supportsSet;
    return int(out.size());
}

// Null, system objects and comments fail, and KX_TYPE_LSOBJECT passes, before the filter word is
// read, so FILTER_INVERT has no effect on them. For other objects class, legality, visibility and
// layer are joined, and the inversion comes last.
int CVzfDoc::PassesFilters(kx_OBJ object, int testLayers) const {
    if (!object || kx_IsSystemObject(object)) return 0;
    const int type = kx_GetObjectType(object);
    if (type == KX_TYPE_COMMENT) return 0;
    if (type == KX_TYPE_LSOBJECT) return 1;
    const uint32_t w = *m_currentFilter;
    bool pass = (FilterClassBit(object) & w) != 0;
    if (pass && (w & FILTER_LEGAL_SUPPORTS) && m_callbackChain) pass = !IsIllegalSupportPick(object);
    if (pass && kx_IsVisibleType(type)) {
        const int v = kx_GetObjectVis(object);
        // A positive value needs FILTER_VISIBLE, a negative one FILTER_HIDDEN, and 0 needs both.
        // With the word set to visible alone, 1 passes while 0 and -1 fail.
        pass = (v < 0 || (w & FILTER_VISIBLE)) && (v > 0 || (w & FILTER_HIDDEN));
    }
    if (pass && testLayers) {
        pass = kx_IsOnEnabledLayer(object) != 0;
        if (pass && (w & FILTER_CURRENT_LAYER)) pass = kx_GetObjectLayer(object) == m_currentLayer;
    }
    // The joined result is flipped, layer test included: an object that failed above for its
    // disabled layer passes here.
    if (w & FILTER_INVERT) pass = !pass;
    return pass ? 1 : 0;
}

void CVzfDoc::OnSelectAll() {
    ClearSelection();
    if (m_model)
        for (kx_OBJ o = kx_GetModelFirstObj(m_model); o; o = kx_GetObjectNextObj(o))
            SelectObject(o, 0);
    RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

void CVzfDoc::OnClearSelection() {
    ClearSelection();
    FillPickDialogList(*this);
    RefreshAllViews(nullptr, HINT_SELECTION_CLEARED, nullptr);
}

void CVzfDoc::OnInvertSelection() {
    // A set of the old selection keeps this linear in the model's size.
    const std::unordered_set<kx_OBJ> old(m_currentSet->begin(), m_currentSet->end());
    // Cleared after the copy is taken. The filters play no part in the refill; IsObjectSelectable
    // and the syntax check decide, and model order replaces the order of picking.
    m_currentSet->clear();
    if (m_model)
        for (kx_OBJ o = kx_GetModelFirstObj(m_model); o; o = kx_GetObjectNextObj(o))
            if (!old.count(o) && IsObjectSelectable(o) && !kx_HasSyntaxError(o)) AppendToSelection(o);
    RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

void CVzfDoc::OnToggleFilter(uint32_t bit) {
    *m_currentFilter ^= bit;
    RefreshAllViews(nullptr, 7, nullptr);
}

void CVzfDoc::OnResetFilters() {
    if (*m_currentFilter & FILTER_INVERT) kx_Assert("!current_filters->invert", "vzfdoc", __LINE__);
    // A general word of 0x2e becomes 0x1ffffe here and 0x1ffff8 after the two masks. On the
    // supports set the legal-supports bit survives, giving 0x1ffffa, so a pick goes on refusing
    // illegal objects.
    uint32_t w = *m_currentFilter | FILTER_ALL_CLASSES | FILTER_VISIBLE | FILTER_HIDDEN;
    if (!SupportsSetIsCurrent()) w &= ~uint32_t(FILTER_LEGAL_SUPPORTS);
    w &= ~uint32_t(FILTER_CURRENT_LAYER);
    *m_currentFilter = w;
    RefreshAllViews(nullptr, 7, nullptr);
}

void CVzfDoc::OnUseGeneralSet() {
    m_currentSet = &m_selection;
    m_currentFilter = &m_generalFilter;
    RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

void CVzfDoc::OnUseSupportSet() {
    if (!m_supportsSet) {
        kx_Assert("support_set", "vzfdoc", __LINE__);
        return;
    }
    m_currentSet = m_supportsSet;
    m_currentFilter = &m_supportsFilter;
    RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

int CVzfDoc::FindObjectsByWildcard(const QString &pattern, int applyFilters, int enabledLayersOnly,
                                   HandleList &out) const {
    out.clear();
    if (!m_model) return 0;
    const QByteArray pat = pattern.toLatin1();
    for (kx_OBJ o = kx_GetModelFirstObj(m_model); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectType(o) == KX_TYPE_COMMENT || !kx_GetObjectFormatted(o)) continue;
        const char *name = kx_GetObjectName(o);
        if (!name || !kx_MatchWildcard(pat.constData(), name)) continue;
        if (applyFilters && !PassesFilters(o, 0)) continue;
        if (enabledLayersOnly && !kx_IsOnEnabledLayer(o)) continue;
        out.push_back(o);
    }
    return int(out.size());
}

// Names are separated by blanks, and a word with ? or * is a pattern. Option 0 replaces the
// selection, 2 removes from it and other values add. A supports pick cannot ignore the filters,
// since they carry the legal-supports test.
void CVzfDoc::ApplySelectByName(const QString &names, int option, bool ignoreFilters, bool ignoreLayers) {
    if (SupportsSetIsCurrent()) ignoreFilters = false;
    QString notFound = option == 2 ? QStringLiteral("Following object(s) could not be removed because they could "
                                                    "not be found\n\n")
                                   : QStringLiteral("Following object(s) could not be added because they could "
                                                    "not be found:\n\n");
    int missing = 0;
    const QStringList words = names.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    HandleList saved;
    if (!words.isEmpty()) {
        // Remembered so that a replacement that leaves a supports set empty can be undone below.
        // Objects with syntax errors are left out, while duplicates are kept.
        GetSelectionArray(saved, 1, 1);
        if (option == 0) ClearSelection();
    }
    // Answers 1 for an object added or removed, which the wildcard branch sums. SelectObject is
    // forced because an unforced call would apply the layer test even when layers are to be
    // ignored.
    auto apply = [&](kx_OBJ o) {
        if (option == 2) return RemoveFromSelection(o);
        if (SupportsSetIsCurrent()) return SelectObject(o, 1);
        AppendToSelection(o);
        return 1;
    };
    for (const QString &word : words) {
        if (word.contains(QLatin1Char('?')) || word.contains(QLatin1Char('*'))) {
            HandleList found;
            // A pattern without a match gives a beep and is not listed with the names that were
            // not found.
            if (!FindObjectsByWildcard(word, !ignoreFilters, !ignoreLayers, found)) {
                Host().Beep(kAskWarning);
                continue;
            }
            int counted = 0;
            for (kx_OBJ o : found)
                counted += apply(o);
            if (!counted) Host().Beep(kAskWarning);
            continue;
        }
        kx_OBJ o = m_model ? kx_GetObjectFromName(m_model, word.toLatin1().constData()) : nullptr;
        if (!o) {
            notFound += word + QLatin1Char('\n');
            ++missing;
            continue;
        }
        // An exact name that exists but fails a filter or layer test is passed over silently; it
        // is not reported as missing.
        if (!ignoreFilters && !PassesFilters(o, 0)) continue;
        if (!ignoreLayers && !kx_IsOnEnabledLayer(o)) continue;
        apply(o);
    }
    if (SupportsSetIsCurrent() && m_currentSet->empty()) {
        Host().Beep(kAskWarning);
        if (option == 0) SetSelectionFromArray(saved);
        // The placeholder keeps the supports set from being empty, so CanAcceptSupports agrees and
        // accepting hands kx_INVALIDOBJECT to the callback. SelectObject removes it at the next
        // pick.
        if (option == 2) m_currentSet->push_back(kx_INVALIDOBJECT);
    }
    RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    if (missing) Host().Tell(notFound);
    m_nameIgnoreFilters = ignoreFilters;
    m_nameIgnoreLayers = ignoreLayers;
    if (!names.isEmpty()) {
        // Removing the text first moves a repeated entry to the front instead of listing it twice.
        // With 16 entries a new one makes 17, and the last is dropped.
        m_recentNames.removeAll(names);
        m_recentNames.prepend(names);
        while (m_recentNames.size() > 16)
            m_recentNames.removeLast();
    }
}

// Option values and the handling of an emptied supports set match ApplySelectByName. Text that
// yields no layer numbers leaves the selection as it is.
void CVzfDoc::ApplySelectByLayer(const QString &layers, int option, bool ignoreFilters) {
    const bool supportPick = SupportsSetIsCurrent();
    if (supportPick) ignoreFilters = false;
    SDAI list{0, nullptr};
    const QByteArray text = layers.toLatin1();
    if (kx_ParseIntList(text.constData(), 255, 1, &list) > 0 && list.count > 0) {
        const std::unordered_set<int> wanted(list.data, list.data + list.count);
        HandleList saved;
        GetSelectionArray(saved, 1, 1);
        if (option == 0) ClearSelection();
        if (m_model)
            for (kx_OBJ o = kx_GetModelFirstObj(m_model); o; o = kx_GetObjectNextObj(o)) {
                if (kx_GetObjectType(o) == KX_TYPE_COMMENT || !wanted.count(kx_GetObjectLayer(o))) continue;
                // Layer tests are included here, so naming a disabled layer adds nothing unless
                // filters are ignored or FILTER_INVERT turns the result round.
                if (!ignoreFilters && !PassesFilters(o, 1)) continue;
                if (option == 2)
                    RemoveFromSelection(o);
                else if (supportPick)
                    SelectObject(o, 1);
                else
                    AppendToSelection(o);
            }
        if (supportPick && m_currentSet->empty()) {
            Host().Beep(kAskWarning);
            if (option == 0) SetSelectionFromArray(saved);
            if (option == 2) m_currentSet->push_back(kx_INVALIDOBJECT);
        }
        RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    }
    kx_RedimSDAI(&list, 0);
    m_layerSelectText = layers;
    m_layerIgnoreFilters = ignoreFilters;
}

// Returns 0 when nothing is locked or the user agrees to go on, otherwise the number of locked
// objects: three locked points and Cancel give 3. Nothing is unlocked here.
int CVzfDoc::CheckLockedObjects(int transformCommand, int wholeModel) {
    // Command 32980 gives kind 1, the case that looks at the four types listed below; with other
    // commands every object of the point class is examined.
    const int kind = transformCommand - 32979;
    HandleList objects;
    if (wholeModel) {
        if (m_model)
            for (kx_OBJ o = kx_GetModelFirstObj(m_model); o; o = kx_GetObjectNextObj(o))
                objects.push_back(o);
    } else {
        objects = *m_currentSet;
    }
    auto examined = [kind](kx_OBJ o) {
        const int type = kx_GetObjectType(o);
        if (kind == 1)
            return type == KX_TYPE_ABSPOINT || type == KX_TYPE_ABSBEAD || type == KX_TYPE_ABSRING ||
                   type == KX_TYPE_ABSMAGNET;
        return kx_GetTypeClass(type) == KX_CLASS_POINT;
    };
    QStringList lines;
    for (kx_OBJ o : objects)
        if (o && !kx_IsSystemObject(o) && examined(o) && kx_GetObjectLocked(o)) lines << ObjectTypeAndName(o);
    int count = int(lines.size());
    if (count >= 1) {
        const QString text = QStringLiteral("The following objects are locked.\n If you want the program to "
                                            "temporarily unlock the objects and complete the operation, click OK.") +
                             QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
        if (Host().Ask(text, QStringLiteral("Locked Objects"), kAskOkCancel) == kAnswerOk) count = 0;
    }
    return count;
}

// Support picks.

void CVzfDoc::PushSupportRequest(SupportCallback callback, kx_OBJ object, kx_OBJ working, int field, char letter,
                                 int several, int creating, HandleList *list, const double *location,
                                 const QString &label) {
    // The chain holds the request from here until PopAndCall, DropSupportRequest or
    // FreeSupportRequests deletes it. The list is used through its pointer, so the caller has to
    // keep it alive for as long as the request waits.
    auto *r = new SupportRequest;
    r->next = m_callbackChain;
    r->callback = callback;
    r->letter = static_cast<signed char>(letter);
    r->several = several;
    r->field = field;
    r->creating = creating;
    r->object = object;
    r->working = working;
    // Set and filter of the pick underneath are stored in the new request, so nested picks unwind
    // one level at a time.
    r->savedSupportsSet = m_supportsSet;
    r->savedSupportsFilter = m_supportsFilter;
    r->label = label;
    r->picked = list;
    m_callbackChain = r;
    UpdatePickPrompt();
    m_supportsSet = list;
    if (location) std::copy(location, location + 4, r->location);
    // The default word 0x1ffff8 becomes 0x1ffffa. FILTER_INVERT is taken out because it would turn
    // the legal-supports test round and let in objects that the request cannot use.
    m_supportsFilter = (DefaultSelectionFilter() & ~uint32_t(FILTER_INVERT)) | FILTER_LEGAL_SUPPORTS;
    RefreshPickDialog(*this, r);
    OnUseSupportSet();
    // Has to follow the linking of the request, because the dependents to exclude are those of the
    // newest request's object.
    UpdateExcludedSupports();
    RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

int CVzfDoc::CanAcceptSupports() const {
    if (!m_callbackChain || !m_supportsSet || m_supportsSet->empty()) return 0;
    return (m_callbackChain->several || m_supportsSet->size() == 1) ? 1 : 0;
}

int CVzfDoc::IsExcludedSupport(kx_OBJ object) const { return Contains(m_excludedSupports, object) ? 1 : 0; }

kx_OBJ CVzfDoc::PendingSupportObject() const { return m_callbackChain ? m_callbackChain->object : nullptr; }

// Answers 1 for an object the newest request cannot take: wrong subclass, a dependent of the
// edited object, the object itself or a working copy. Without a request nothing is illegal.
int CVzfDoc::IsIllegalSupportPick(kx_OBJ object) const {
    if (!m_callbackChain) return 0;
    char accepted[64] = {0}, description[64] = {0};
    kx_PatternCharService(char(m_callbackChain->letter), 0, accepted, description);
    const char sc = SubClassOf(object);
    // The test for 0 is needed because strchr also finds the string's own terminator, which would
    // make an object with no subclass look accepted.
    if (!std::strchr(accepted, sc) || sc == 0) return 1;
    if (IsExcludedSupport(object)) return 1;
    if (object == m_callbackChain->object) return 1;
    // The copies that waiting edits work on are no supports: one picked for
    // itself would make the edited object its own support.
    for (const SupportRequest *r = m_callbackChain; r; r = r->next)
        if (object == r->working) return 1;
    return 0;
}

// Rebuilt from the newest request alone, so it has to run again whenever another request comes to
// the front of the chain.
void CVzfDoc::UpdateExcludedSupports() {
    m_excludedSupports.clear();
    if (!m_callbackChain) {
        kx_Assert("callback_chain != NULL", "vzfdoc", __LINE__);
        return;
    }
    CollectExcludedSupports(m_callbackChain->object);
}

// A dependent of the edited object cannot support it, as that would close a circle. Dependents of
// an unaccepted subclass are left out of the list because IsIllegalSupportPick refuses them by
// their letter anyway.
void CVzfDoc::CollectExcludedSupports(kx_OBJ object) {
    if (!object || !m_callbackChain || kx_IsSystemObject(object)) return;
    char accepted[64] = {0}, description[64] = {0};
    kx_PatternCharService(char(m_callbackChain->letter), 0, accepted, description);
    SDAH deps{0, nullptr};
    kx_GetAllDependents(object, &deps);
    for (int i = 0; i < deps.count; ++i) {
        const char sc = SubClassOf(deps.data[i]);
        if (sc && std::strchr(accepted, sc)) m_excludedSupports.push_back(deps.data[i]);
    }
    kx_RedimSDAH(&deps, 0);
}

// Builds one line from the whole chain, such as Editing T 'c1'/ Creating U 'p2' followed by what
// to select, where T and U are type names. With no request the text stays empty and the status
// line is cleared.
void CVzfDoc::UpdatePickPrompt() {
    m_pickPrompt.clear();
    if (m_callbackChain) {
        std::vector<SupportRequest *> chain;
        // The chain runs from newest to oldest; inserting at the front puts the outermost edit
        // first in the text.
        for (SupportRequest *r = m_callbackChain; r; r = r->next)
            chain.insert(chain.begin(), r);
        QStringList parts;
        for (SupportRequest *r : chain) {
            QString name;
            if (r->creating) {
                name = NameOf(r->working);
            } else {
                s_AttributeDef *nick = nullptr;
                if (m_model && kx_FindAttribute(m_model, "__Nick", &nick) == 0 && nick) {
                    const char *n = kx_GetStringAttributePtr(r->working, nick);
                    name = QString::fromLatin1(n ? n : "");
                }
                if (name.isEmpty()) name = NameOf(r->object);
            }
            const char *type = kx_GetTypeName(kx_GetObjectType(r->working));
            parts << QString::fromLatin1(r->creating ? "Creating " : "Editing ") + QString::fromLatin1(type ? type : "") +
                         QStringLiteral(" '") + name + QLatin1Char('\'');
        }
        char accepted[64] = {0}, description[64] = {0};
        kx_PatternCharService(char(m_callbackChain->letter), 0, accepted, description);
        m_pickPrompt = parts.join(QStringLiteral("/ ")) + QStringLiteral(": Select ") +
                       (m_callbackChain->several ? QString() : QStringLiteral(" a ")) +
                       QString::fromLatin1(description) + (m_callbackChain->several ? QStringLiteral("s") : QString()) +
                       QStringLiteral(" or press Esc to cancel");
    }
    ShowPickPrompt(1);
}

// Passing 0 blanks the status line but leaves m_pickPrompt intact, so a later call with 1 brings
// the text back.
void CVzfDoc::ShowPickPrompt(int show) {
    if (show && !m_pickPrompt.isEmpty())
        Host().Status(m_pickPrompt);
    else
        Host().Status(QString());
}

namespace {
// Ends the newest request with result 1 for accept or 2 for cancel. The document is put back to
// the state of the request underneath before the callback runs, so a callback that starts another
// pick finds the chain and sets already restored.
void PopAndCall(CVzfDoc *doc, SupportRequest *&chain, HandleList *&supportsSet, uint32_t &supportsFilter,
                uint32_t &generalFilter, HandleList *currentSet, int result) {
    SupportRequest *r = chain;
    chain = r->next;
    doc->UpdatePickPrompt();
    if (chain) doc->UpdateExcludedSupports();
    HandleList *picked = supportsSet;
    supportsSet = r->savedSupportsSet;
    supportsFilter = r->savedSupportsFilter;
    // With no outer pick left, the general filter drops its legal-supports bit, which has a
    // meaning only during a pick.
    if (!r->savedSupportsSet) generalFilter &= ~uint32_t(FILTER_LEGAL_SUPPORTS);
    // Read before the dialog is destroyed, as it decides whether the next one is shown at the end.
    const bool dialogShown = g_pickUi && g_pickUi->Kind(*doc) && g_pickUi->Visible(*doc);
    DestroyPickDialog(*doc);
    // If the user had switched to the general set during the pick, that choice is kept.
    if (picked == currentSet) {
        if (supportsSet)
            doc->OnUseSupportSet();
        else
            doc->OnUseGeneralSet();
    }
    RefreshPickDialog(*doc, chain);
    // The request is off the chain by now but not yet deleted, because location points into it.
    // The callback gets the picked list on cancel too and has to go by the result.
    if (r->callback)
        r->callback(doc, r->object, result, r->working, r->field, r->creating, picked, r->location);
    // The dialog of the request now newest shows as the old one did.
    ShowPickDialog(*doc, dialogShown);
    delete r;
}
} // namespace

void CVzfDoc::OnAcceptSupportsSet() {
    if (!m_supportsSet) {
        kx_Assert("support_set", "vzfdoc", __LINE__);
        return;
    }
    if (m_supportsSet->empty()) {
        Host().Beep(kAskWarning);
        return;
    }
    if (!m_callbackChain) {
        kx_Assert("callback_chain != NULL", "vzfdoc", __LINE__);
        return;
    }
    PopAndCall(this, m_callbackChain, m_supportsSet, m_supportsFilter, m_generalFilter, m_currentSet, 1);
}

void CVzfDoc::OnCancelSupportsSet() {
    if (!m_callbackChain) {
        kx_Assert("callback_chain != NULL", "vzfdoc", __LINE__);
        return;
    }
    PopAndCall(this, m_callbackChain, m_supportsSet, m_supportsFilter, m_generalFilter, m_currentSet, 2);
}

// Withdraws the request that was pushed with this list, found by the list's address, without
// calling its callback. Other requests stay pending.
void CVzfDoc::DropSupportRequest(const HandleList *list) {
    SupportRequest *above = nullptr;
    for (SupportRequest *r = m_callbackChain; r; above = r, r = r->next) {
        if (r->picked != list) continue;
        // With a chain C, B, A from the newest down, dropping B links C to A and makes C restore
        // A's list and filter instead of B's.
        if (above) {
            // The request above now restores what this one saved.
            above->next = r->next;
            above->savedSupportsSet = r->savedSupportsSet;
            above->savedSupportsFilter = r->savedSupportsFilter;
            delete r;
            UpdatePickPrompt();
        } else {
            // With the callback removed, PopAndCall just restores the sets, filters, prompt and
            // dialog.
            r->callback = nullptr;
            PopAndCall(this, m_callbackChain, m_supportsSet, m_supportsFilter, m_generalFilter, m_currentSet, 2);
        }
        return;
    }
}

// Takes the object out of the lists of all waiting picks, not just the newest. The object and
// working handles of the requests are untouched.
void CVzfDoc::ForgetPickedObject(kx_OBJ object) {
    for (SupportRequest *r = m_callbackChain; r; r = r->next)
        if (r->picked) r->picked->erase(std::remove(r->picked->begin(), r->picked->end(), object), r->picked->end());
    m_excludedSupports.erase(std::remove(m_excludedSupports.begin(), m_excludedSupports.end(), object),
                             m_excludedSupports.end());
    if (m_lastPicked == object) m_lastPicked = nullptr;
}

// An object replaced by its edited copy, or by Replace, stays what it was to
// the pending picks: a dependent of an edited object is still no support for
// it, and the edit waiting on it goes on with it. The kernel destroys a
// replaced object without telling, so nothing may keep its handle.
void CVzfDoc::RefillPickDialog() { FillPickDialogList(*this); }

// Handles are exchanged in place, so picked supports keep their number and order. The dialog text
// is not refreshed here; RefillPickDialog does that.
void CVzfDoc::FollowReplacedPick(kx_OBJ oldObject, kx_OBJ newObject) {
    // An object edited again while its first edit waits is that edit's
    // object still, under its new handle.
    // The supports picked so far are the new object's.
    for (SupportRequest *r = m_callbackChain; r; r = r->next) {
        if (r->object == oldObject) r->object = newObject;
        if (r->working == oldObject) r->working = newObject;
        if (r->picked) std::replace(r->picked->begin(), r->picked->end(), oldObject, newObject);
    }
    std::replace(m_excludedSupports.begin(), m_excludedSupports.end(), oldObject, newObject);
    if (m_lastPicked == oldObject) m_lastPicked = newObject;
}

// No callbacks run and outer picks are not restored one by one; the document falls straight back
// to the general set and filter. The set pointers are reset because they may still refer to a list
// of a deleted request.
void CVzfDoc::FreeSupportRequests() {
    while (m_callbackChain) {
        SupportRequest *r = m_callbackChain;
        m_callbackChain = r->next;
        delete r;
    }
    m_supportsSet = nullptr;
    m_currentSet = &m_selection;
    m_currentFilter = &m_generalFilter;
    m_excludedSupports.clear();
    m_pickPrompt.clear();
    DestroyPickDialog(*this);
}

// Nudge step and change texts.

void CVzfDoc::SetNudgeStep(double step) {
    if (!m_model) return;
    s_AttributeDef *def = nullptr;
    // A model gets the attribute the first time a step is set. If registering gives no definition
    // either, the step is dropped and the document is not marked as modified.
    if (kx_FindAttribute(m_model, "__Nudge", &def) != 0 || !def)
        kx_RegisterAttribute(m_model, "__Nudge", KX_ATTR_DOUBLE, KX_ATTR_SYSTEM, &def);
    if (!def) return;
    SetModifiedFlag(true);
    kx_SetDoubleAttribute(nullptr, def, step);
}

double CVzfDoc::GetNudgeStep() const {
    // A read changes nothing: a model without a stored step answers the
    // default step, and the attribute is made when a step is set.
    s_AttributeDef *def = nullptr;
    double value = 0.1;
    if (m_model && kx_FindAttribute(m_model, "__Nudge", &def) == 0 && def) kx_GetDoubleAttribute(nullptr, def, &value);
    return value;
}

// Names and values are matched by position, stopping at the shorter list. Subject p1, verb moved,
// name X with 1.5 and places 3 give: p1 was moved to X = 1.500, with a trailing blank.
QString CVzfDoc::FormatParameterChange(const QString &subject, const QString &verb, const QStringList &intNames,
                                       const std::vector<int> &ints, const QStringList &realNames,
                                       const std::vector<double> &reals, int places) {
    QString text = subject + QStringLiteral(" was ") + verb + QStringLiteral(" to ");
    for (size_t i = 0; i < ints.size() && int(i) < intNames.size(); ++i)
        text += intNames[int(i)] + QString::asprintf(" = %d ", ints[i]);
    static const QString axes = QStringLiteral("XYZxyz"), deltas = QStringLiteral("dXdYdZdxdydz");
    for (size_t i = 0; i < reals.size() && int(i) < realNames.size(); ++i) {
        const QString &name = realNames[int(i)];
        // Coordinates and their deltas use the caller's number of places, other parameters six: a
        // name Radius with 2 reads Radius = 2.000000. The lookup is a substring search, so dX
        // matches and Radius does not.
        const int p = (axes.contains(name) || deltas.contains(name)) ? places : 6;
        text += name + QString::asprintf(" = %.*f ", p, reals[i]);
    }
    return text;
}

// ---------------------------------------------------------------- Select menu

namespace {

// Runs a collection on the general set, made current for the time, and
// puts the former current set back afterwards.
template <class Collect> void OnGeneralSet(CVzfDoc &doc, bool busy, Collect collect) {
    const bool supportsWereCurrent = doc.SupportsSetIsCurrent();
    // The collectors read the current set, hence the switch before they run. The filter pointer
    // stays where it is, which has no effect here because additions go through AppendToSelection.
    doc.SetCurrentSelectionSet(0);
    HandleList list;
    {
        // The inner block ends the busy state before the user is asked to confirm.
        std::unique_ptr<BusyScope> wait;
        if (busy) wait = std::make_unique<BusyScope>(doc.Host());
        collect(list);
    }
    ConfirmSelectionAdditions(doc, list);
    if (supportsWereCurrent) doc.SetCurrentSelectionSet(1);
}

// The direct supports (or dependents) of every selected object that are not
// system objects, not selected and not collected yet.
void FirstGeneration(CVzfDoc &doc, bool supports, HandleList &list) {
    const HandleList &sel = *doc.GetCurrentSelectionSet();
    const std::unordered_set<kx_OBJ> selected(sel.begin(), sel.end());
    std::unordered_set<kx_OBJ> seen;
    for (kx_OBJ o : sel) {
        if (!o || kx_IsSystemObject(o)) continue;
        const int n = supports ? kx_NSupports(o) : kx_NDependents(o);
        for (int i = 0; i < n; ++i) {
            kx_OBJ s = nullptr;
            if ((supports ? kx_GetObjectSup(o, i, &s) : kx_GetObjectDep(o, i, &s)) != 0 || !s) continue;
            // The insert comes last, so it records just the objects that are listed. With A and B
            // selected and both resting on P, P is listed once.
            if (kx_IsSystemObject(s) || selected.count(s) || !seen.insert(s).second) continue;
            list.push_back(s);
        }
    }
}

// Nothing is sifted here: objects that are selected already, or listed twice, are dropped later by
// ConfirmSelectionAdditions.
void AllGenerations(CVzfDoc &doc, bool supports, HandleList &list) {
    SDAH all{0, nullptr};
    for (kx_OBJ o : *doc.GetCurrentSelectionSet())
        if (o && !kx_IsSystemObject(o)) supports ? kx_GetAllSupports(o, &all) : kx_GetAllDependents(o, &all);
    list.assign(all.data, all.data + all.count);
    kx_RedimSDAH(&all, 0);
}

bool HasObjects(CVzfDoc &doc) { return doc.Model() && kx_GetModelFirstObj(doc.Model()) != nullptr; }
bool GeneralSetInUse(CVzfDoc &doc) { return !doc.SupportsSetIsCurrent() && doc.GetCurrentSelectionSetSize() > 0; }
bool Always(CVzfDoc &) { return true; }

// Sets the two visibility bits; a word that already has them is left
// alone (no refresh).
void SetVisibilityBits(CVzfDoc &doc, uint32_t bits) {
    const uint32_t w = doc.CurrentFilterWord();
    if ((w & (FILTER_VISIBLE | FILTER_HIDDEN)) == bits) return;
    // With a word of 0x1ffff8, asking for visible alone stores 0x1fffe8: both bits are cleared
    // before the wanted one goes in.
    doc.SetCurrentFilterWord((w & ~uint32_t(FILTER_VISIBLE | FILTER_HIDDEN)) | bits);
    doc.RefreshAllViews(nullptr, 7, nullptr);
}

uint32_t VisibilityBits(CVzfDoc &doc) { return doc.CurrentFilterWord() & (FILTER_VISIBLE | FILTER_HIDDEN); }

} // namespace

// Returns how many objects were new to the set, also when the user cancels, so the number does not
// tell whether anything was added. With nothing new the question is still asked, for 0 objects.
int ConfirmSelectionAdditions(CVzfDoc &doc, const HandleList &list) {
    const HandleList &current = *doc.GetCurrentSelectionSet();
    std::unordered_set<kx_OBJ> present(current.begin(), current.end());
    HandleList added;
    QStringList lines;
    for (kx_OBJ o : list) {
        // The lookup set starts with the current selection and grows as it goes, so one insert
        // catches both selected objects and repeats in the list.
        if (!present.insert(o).second) continue;
        added.push_back(o);
        lines << CVzfDoc::ObjectTypeAndName(o);
    }
    const int n = int(added.size());
    const QString text = QString::asprintf("%d object%s will be added to Selection Set:\n", n, n == 1 ? "" : "s") +
                         lines.join(QLatin1Char('\n'));
    if (doc.Host().Ask(text, QStringLiteral("Selection Set Additions"), kAskOkCancel) == kAnswerOk && n > 0) {
        for (kx_OBJ o : added)
            doc.AppendToSelection(o);
        doc.RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    }
    return n;
}

void SelectSupports1stGeneration(CVzfDoc &doc) {
    OnGeneralSet(doc, true, [&](HandleList &l) { FirstGeneration(doc, true, l); });
}
void SelectSupportsAllGenerations(CVzfDoc &doc) {
    OnGeneralSet(doc, false, [&](HandleList &l) { AllGenerations(doc, true, l); });
}
void SelectDependents1stGeneration(CVzfDoc &doc) {
    OnGeneralSet(doc, true, [&](HandleList &l) { FirstGeneration(doc, false, l); });
}
void SelectDependentsAllGenerations(CVzfDoc &doc) {
    OnGeneralSet(doc, false, [&](HandleList &l) { AllGenerations(doc, false, l); });
}

bool SelectionHasObjectList(CVzfDoc &doc) {
    HandleList sel;
    doc.GetSelectionArray(sel, 1, 1);
    for (kx_OBJ o : sel)
        if (o && !kx_IsSystemObject(o) && kx_GetTypeClass(kx_GetObjectType(o)) == KX_CLASS_LIST) return true;
    return false;
}

// Replaces the current set with the expanded one. Selected objects with syntax errors are not
// handed to the kernel and so drop out of the selection.
void ExpandSelectedObjectLists(CVzfDoc &doc, int allGenerations) {
    HandleList sel;
    doc.GetSelectionArray(sel, 1, 1);
    SDAH items{0, nullptr};
    kx_RedimSDAH(&items, int(sel.size()));
    for (size_t i = 0; i < sel.size(); ++i)
        items.data[i] = sel[i];
    const int n = kx_ExpandObjectLists(&items, allGenerations);
    doc.ClearSelection();
    for (int i = 0; i < n && i < items.count; ++i)
        doc.AppendToSelection(items.data[i]);
    kx_RedimSDAH(&items, 0);
    doc.RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

void OnSelectVisible(CVzfDoc &doc) { SetVisibilityBits(doc, FILTER_VISIBLE); }
void OnSelectHidden(CVzfDoc &doc) { SetVisibilityBits(doc, FILTER_HIDDEN); }
void OnSelectBoth(CVzfDoc &doc) { SetVisibilityBits(doc, FILTER_VISIBLE | FILTER_HIDDEN); }

// Flips all sixteen class bits at once, including one without a box in ClassFilterBoxes, and
// leaves the visibility, layer and other low bits alone.
void OnInvertClassFilters(CVzfDoc &doc) {
    doc.SetCurrentFilterWord(doc.CurrentFilterWord() ^ uint32_t(FILTER_ALL_CLASSES));
    doc.RefreshAllViews(nullptr, 7, nullptr);
}

// The table is also the list of bits that ApplyClassFilters may change, so a new box widens that
// mask by itself.
const std::vector<ClassFilterBox> &ClassFilterBoxes() {
    static const std::vector<ClassFilterBox> boxes = {
        {"&Points", FILTER_POINTS},         {"&Curves", FILTER_CURVES},         {"S&nakes", FILTER_SNAKES},
        {"&Surfaces", FILTER_SURFACES},     {"Solids", FILTER_SOLIDS},          {"C&ontours", FILTER_CONTOURS},
        {"&Frames", FILTER_FRAMES},         {"P&lanes", FILTER_PLANES},         {"&Graphs", FILTER_GRAPHS},
        {"&Knotlists", FILTER_KNOTLISTS},   {"&Relabels", FILTER_RELABELS},     {"&Wireframes", FILTER_WIREFRAMES},
        {"&ObjectLists", FILTER_OBJECTLISTS}, {"R&eals", FILTER_REALS},         {"&TriMeshes", FILTER_TRIMESHES},
    };
    return boxes;
}

void ApplyClassFilters(CVzfDoc &doc, bool ok, uint32_t classBits) {
    if (ok) {
        uint32_t mask = 0;
        for (const ClassFilterBox &b : ClassFilterBoxes())
            mask |= b.bit;
        // A class bit without a box, FILTER_BREPS, keeps its value, and stray bits in classBits
        // are masked off.
        doc.SetCurrentFilterWord((doc.CurrentFilterWord() & ~mask) | (classBits & mask));
    }
    doc.RefreshAllViews(nullptr, 7, nullptr);
}

// Each entry holds the command number, its menu path, the action, a test for enabling it and a
// test for its check mark, null where it has none.
const std::vector<SelectCommand> &SelectCommands() {
    // A filter toggle: its bit flips, checked while set.
#define TOGGLE(id, name, bit)                                                                                          \
    {                                                                                                                  \
        id, name, [](CVzfDoc &d) { d.OnToggleFilter(bit); }, Always,                                                  \
            [](CVzfDoc &d) { return (d.CurrentFilterWord() & (bit)) != 0; }                                            \
    }
    // Legal Supports is written out instead of using TOGGLE because it needs its own enabling
    // test: a pick has to be waiting while the general set is current.
    static const std::vector<SelectCommand> commands = {
        {32781, "Select/All", [](CVzfDoc &d) { d.OnSelectAll(); }, HasObjects, nullptr},
        {32803, "Select/Clear Selection Set", [](CVzfDoc &d) { d.OnClearSelection(); },
         [](CVzfDoc &d) { return d.GetCurrentSelectionSetSize() > 0; }, nullptr},
        {32943, "Select/Invert Selection Set", [](CVzfDoc &d) { d.OnInvertSelection(); },
         [](CVzfDoc &d) { return HasObjects(d) && !d.IsSupportPickPending(); }, nullptr},
        {33061, "Select/Supports/1st Generation", SelectSupports1stGeneration, GeneralSetInUse, nullptr},
        {32783, "Select/Supports/All Generations", SelectSupportsAllGenerations, GeneralSetInUse, nullptr},
        {33062, "Select/Dependents/1st Generation", SelectDependents1stGeneration, GeneralSetInUse, nullptr},
        {32785, "Select/Dependents/All Generations", SelectDependentsAllGenerations, GeneralSetInUse, nullptr},
        {33266, "Select/Expand ObjectLists/1st Generation", [](CVzfDoc &d) { ExpandSelectedObjectLists(d, 0); },
         SelectionHasObjectList, nullptr},
        {33267, "Select/Expand ObjectLists/All Generations", [](CVzfDoc &d) { ExpandSelectedObjectLists(d, 1); },
         SelectionHasObjectList, nullptr},
        {32941, "Select/Use General Set", [](CVzfDoc &d) { d.OnUseGeneralSet(); }, Always,
         [](CVzfDoc &d) { return !d.SupportsSetIsCurrent(); }},
        {32942, "Select/Use Support Set", [](CVzfDoc &d) { d.OnUseSupportSet(); },
         [](CVzfDoc &d) { return d.SupportsSet() != nullptr; }, [](CVzfDoc &d) { return d.SupportsSetIsCurrent(); }},
        {33028, "Select/Reset All Filters", [](CVzfDoc &d) { d.OnResetFilters(); }, Always, nullptr},
        {32962, "Select/Visible", OnSelectVisible, Always,
         [](CVzfDoc &d) { return VisibilityBits(d) == FILTER_VISIBLE; }},
        {32963, "Select/Hidden", OnSelectHidden, Always, [](CVzfDoc &d) { return VisibilityBits(d) == FILTER_HIDDEN; }},
        {33010, "Select/Both", OnSelectBoth, Always,
         [](CVzfDoc &d) { return VisibilityBits(d) == (FILTER_VISIBLE | FILTER_HIDDEN); }},
        {32956, "Select/Legal Supports", [](CVzfDoc &d) { d.OnToggleFilter(FILTER_LEGAL_SUPPORTS); },
         [](CVzfDoc &d) { return d.IsSupportPickPending() && !d.SupportsSetIsCurrent(); },
         [](CVzfDoc &d) { return (d.CurrentFilterWord() & FILTER_LEGAL_SUPPORTS) != 0; }},
        TOGGLE(33032, "Select/Current Layer Only", FILTER_CURRENT_LAYER),
        TOGGLE(32945, "Select/Filter/Points", FILTER_POINTS),
        TOGGLE(32944, "Select/Filter/Curves", FILTER_CURVES),
        TOGGLE(32947, "Select/Filter/Snakes", FILTER_SNAKES),
        TOGGLE(32946, "Select/Filter/Surfaces", FILTER_SURFACES),
        TOGGLE(33140, "Select/Filter/Solids", FILTER_SOLIDS),
        TOGGLE(32948, "Select/Filter/Contours", FILTER_CONTOURS),
        TOGGLE(32949, "Select/Filter/Frames", FILTER_FRAMES),
        TOGGLE(32950, "Select/Filter/Graphs", FILTER_GRAPHS),
        TOGGLE(32951, "Select/Filter/Knotlists", FILTER_KNOTLISTS),
        TOGGLE(32952, "Select/Filter/Planes", FILTER_PLANES),
        TOGGLE(32953, "Select/Filter/Relabels", FILTER_RELABELS),
        TOGGLE(32954, "Select/Filter/Wireframes", FILTER_WIREFRAMES),
        TOGGLE(33227, "Select/Filter/Reals", FILTER_REALS),
        {33030, "Select/Invert Class Filters", OnInvertClassFilters, Always, nullptr},
    };
#undef TOGGLE
    return commands;
}
