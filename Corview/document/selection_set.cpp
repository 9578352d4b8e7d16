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
#include <kxkernel/sda.h>
#include <kxkernel/strutil.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {
uint32_t g_defaultFilter = FILTER_ALL_CLASSES | FILTER_VISIBLE | FILTER_HIDDEN;

bool Contains(const HandleList &list, kx_OBJ o) { return std::find(list.begin(), list.end(), o) != list.end(); }

char SubClassOf(kx_OBJ o) { return kx_GetTypeSubClass(kx_GetObjectType(o)); }

QString NameOf(kx_OBJ o) {
    const char *n = kx_GetObjectName(o);
    return QString::fromLatin1(n ? n : "");
}
} // namespace

uint32_t DefaultSelectionFilter() { return g_defaultFilter; }
void SetDefaultSelectionFilter(uint32_t word) { g_defaultFilter = word; }

uint32_t FilterClassBit(kx_OBJ object) {
    const int type = kx_GetObjectType(object);
    switch (kx_GetTypeClass(type)) {
    case KX_CLASS_POINT:
        return FILTER_POINTS;
    case KX_CLASS_CURVE: {
        const char sc = kx_GetTypeSubClass(type);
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

void CVzfDoc::SetCurrentSelectionSet(int which) {
    if (which == 1 && m_supportsSet)
        m_currentSet = m_supportsSet;
    else
        m_currentSet = &m_selection;
}

void CVzfDoc::ClearSelection() {
    m_currentSet->clear();
    ShowPickPrompt(1);
}

int CVzfDoc::AppendToSelection(kx_OBJ object) {
    if (SupportsSetIsCurrent() && object && !kx_IsSystemObject(object) && kx_HasSyntaxError(object))
        return int(m_currentSet->size());
    m_currentSet->push_back(object);
    m_lastSelected = object;
    return int(m_currentSet->size());
}

int CVzfDoc::SelectObject(kx_OBJ object, int force) {
    if (!kx_IsSystemObject(object) && !PassesFilters(object, 1) && !force) return 0;
    if (SupportsSetIsCurrent()) {
        const bool single = m_callbackChain && !m_callbackChain->several;
        if (single || (m_currentSet->size() == 1 && (*m_currentSet)[0] == kx_INVALIDOBJECT)) ClearSelection();
        if (!kx_IsSystemObject(object) && kx_HasSyntaxError(object)) return 0;
    }
    m_currentSet->push_back(object);
    return 1;
}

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
        pass = (v < 0 || (w & FILTER_VISIBLE)) && (v > 0 || (w & FILTER_HIDDEN));
    }
    if (pass && testLayers) {
        pass = kx_IsOnEnabledLayer(object) != 0;
        if (pass && (w & FILTER_CURRENT_LAYER)) pass = kx_GetObjectLayer(object) == m_currentLayer;
    }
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
    RefreshAllViews(nullptr, HINT_SELECTION_CLEARED, nullptr);
}

void CVzfDoc::OnInvertSelection() {
    // A set of the old selection keeps this linear in the model's size.
    const std::unordered_set<kx_OBJ> old(m_currentSet->begin(), m_currentSet->end());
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
        GetSelectionArray(saved, 1, 1);
        if (option == 0) ClearSelection();
    }
    auto apply = [&](kx_OBJ o) {
        if (option == 2) return RemoveFromSelection(o);
        if (SupportsSetIsCurrent()) return SelectObject(o, 1);
        AppendToSelection(o);
        return 1;
    };
    for (const QString &word : words) {
        if (word.contains(QLatin1Char('?')) || word.contains(QLatin1Char('*'))) {
            HandleList found;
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
        if (!ignoreFilters && !PassesFilters(o, 0)) continue;
        if (!ignoreLayers && !kx_IsOnEnabledLayer(o)) continue;
        apply(o);
    }
    if (SupportsSetIsCurrent() && m_currentSet->empty()) {
        Host().Beep(kAskWarning);
        if (option == 0) SetSelectionFromArray(saved);
        if (option == 2) m_currentSet->push_back(kx_INVALIDOBJECT);
    }
    RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    if (missing) Host().Tell(notFound);
    m_nameIgnoreFilters = ignoreFilters;
    m_nameIgnoreLayers = ignoreLayers;
    if (!names.isEmpty()) {
        m_recentNames.removeAll(names);
        m_recentNames.prepend(names);
        while (m_recentNames.size() > 16)
            m_recentNames.removeLast();
    }
}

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

int CVzfDoc::CheckLockedObjects(int transformCommand, int wholeModel) {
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
    auto *r = new SupportRequest;
    r->next = m_callbackChain;
    r->callback = callback;
    r->letter = static_cast<signed char>(letter);
    r->several = several;
    r->field = field;
    r->creating = creating;
    r->object = object;
    r->working = working;
    r->savedSupportsSet = m_supportsSet;
    r->savedSupportsFilter = m_supportsFilter;
    r->label = label;
    r->picked = list;
    m_callbackChain = r;
    UpdatePickPrompt();
    m_supportsSet = list;
    if (location) std::copy(location, location + 4, r->location);
    m_supportsFilter = (DefaultSelectionFilter() & ~uint32_t(FILTER_INVERT)) | FILTER_LEGAL_SUPPORTS;
    OnUseSupportSet();
    UpdateExcludedSupports();
    RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

int CVzfDoc::CanAcceptSupports() const {
    if (!m_callbackChain || !m_supportsSet || m_supportsSet->empty()) return 0;
    return (m_callbackChain->several || m_supportsSet->size() == 1) ? 1 : 0;
}

int CVzfDoc::IsExcludedSupport(kx_OBJ object) const { return Contains(m_excludedSupports, object) ? 1 : 0; }

kx_OBJ CVzfDoc::PendingSupportObject() const { return m_callbackChain ? m_callbackChain->object : nullptr; }

int CVzfDoc::IsIllegalSupportPick(kx_OBJ object) const {
    if (!m_callbackChain) return 0;
    char accepted[64] = {0}, description[64] = {0};
    kx_PatternCharService(char(m_callbackChain->letter), 0, accepted, description);
    const char sc = SubClassOf(object);
    if (!std::strchr(accepted, sc) || sc == 0) return 1;
    if (IsExcludedSupport(object)) return 1;
    return object == m_callbackChain->object ? 1 : 0;
}

void CVzfDoc::UpdateExcludedSupports() {
    m_excludedSupports.clear();
    if (!m_callbackChain) {
        kx_Assert("callback_chain != NULL", "vzfdoc", __LINE__);
        return;
    }
    CollectExcludedSupports(m_callbackChain->object);
}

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

void CVzfDoc::UpdatePickPrompt() {
    m_pickPrompt.clear();
    if (m_callbackChain) {
        std::vector<SupportRequest *> chain;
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

void CVzfDoc::ShowPickPrompt(int show) {
    if (show && !m_pickPrompt.isEmpty())
        Host().Status(m_pickPrompt);
    else
        Host().Status(QString());
}

namespace {
void PopAndCall(CVzfDoc *doc, SupportRequest *&chain, HandleList *&supportsSet, uint32_t &supportsFilter,
                uint32_t &generalFilter, HandleList *currentSet, int result) {
    SupportRequest *r = chain;
    chain = r->next;
    doc->UpdatePickPrompt();
    if (chain) doc->UpdateExcludedSupports();
    HandleList *picked = supportsSet;
    supportsSet = r->savedSupportsSet;
    supportsFilter = r->savedSupportsFilter;
    if (!r->savedSupportsSet) generalFilter &= ~uint32_t(FILTER_LEGAL_SUPPORTS);
    if (picked == currentSet) {
        if (supportsSet)
            doc->OnUseSupportSet();
        else
            doc->OnUseGeneralSet();
    }
    if (r->callback)
        r->callback(doc, r->object, result, r->working, r->field, r->creating, picked, r->location);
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

void CVzfDoc::DropSupportRequest(const HandleList *list) {
    SupportRequest *above = nullptr;
    for (SupportRequest *r = m_callbackChain; r; above = r, r = r->next) {
        if (r->picked != list) continue;
        if (above) {
            // The request above now restores what this one saved.
            above->next = r->next;
            above->savedSupportsSet = r->savedSupportsSet;
            above->savedSupportsFilter = r->savedSupportsFilter;
            delete r;
            UpdatePickPrompt();
        } else {
            r->callback = nullptr;
            PopAndCall(this, m_callbackChain, m_supportsSet, m_supportsFilter, m_generalFilter, m_currentSet, 2);
        }
        return;
    }
}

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
}

// Nudge step and change texts.

void CVzfDoc::SetNudgeStep(double step) {
    if (!m_model) return;
    s_AttributeDef *def = nullptr;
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

QString CVzfDoc::FormatParameterChange(const QString &subject, const QString &verb, const QStringList &intNames,
                                       const std::vector<int> &ints, const QStringList &realNames,
                                       const std::vector<double> &reals, int places) {
    QString text = subject + QStringLiteral(" was ") + verb + QStringLiteral(" to ");
    for (size_t i = 0; i < ints.size() && int(i) < intNames.size(); ++i)
        text += intNames[int(i)] + QString::asprintf(" = %d ", ints[i]);
    static const QString axes = QStringLiteral("XYZxyz"), deltas = QStringLiteral("dXdYdZdxdydz");
    for (size_t i = 0; i < reals.size() && int(i) < realNames.size(); ++i) {
        const QString &name = realNames[int(i)];
        const int p = (axes.contains(name) || deltas.contains(name)) ? places : 6;
        text += name + QString::asprintf(" = %.*f ", p, reals[i]);
    }
    return text;
}
