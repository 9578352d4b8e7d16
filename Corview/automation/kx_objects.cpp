// The KXObjects collection of a model, its enumerator, the kernel reports
// that keep it in step with the model, and the values the object members
// share (error texts, arrays of several dimensions).
#include "automation/kx_objects.h"

#include "automation/auto_objects.h"
#include "commands/command_table.h"
#include "document/object_edit.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/dependency.h>
#include <kxkernel/kxkernel_core.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/naming.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>

#include <QDBusObjectPath>
#include <QTimer>
#include <algorithm>

namespace corview::automation {

// ---- Errors ---------------------------------------------------------------------

void RaiseObject(int number) { Raise(number, ObjectErrorText(number)); }

void RaiseObject(int number, const QString &fill) {
    QString text = ObjectErrorText(number);
    const int at = std::max(text.indexOf(QLatin1String("%s")), text.indexOf(QLatin1String("%d")));
    if (at >= 0) text.replace(at, 2, fill);
    Raise(number, text);
}

// ---- Arrays ---------------------------------------------------------------------

const QVariant &AutoArray::At(int i, int j) const {
    if (Dims() == 1) return values[i - lower[0]];
    return values[(i - lower[0]) + static_cast<qsizetype>(j - lower[1]) * Extent(0)];
}

bool ReadAutoArray(const QVariant &v, AutoArray &out) {
    // A list of strings comes off the bus as such (a Python list of names).
    if (v.metaType().id() == QMetaType::QStringList) return ReadAutoArray(QVariant(v.toList()), out);
    if (v.metaType().id() != QMetaType::QVariantList) return false;
    const QVariantList l = v.toList();
    if (l.size() == 3 && IsString(l[0]) && l[1].metaType().id() == QMetaType::QVariantList &&
        l[2].metaType().id() == QMetaType::QVariantList) {
        const QVariantList bounds = l[1].toList();
        if (bounds.isEmpty() || bounds.size() % 2 != 0 || bounds.size() > 2 * 8) return false;
        out.type = l[0].toString().toUpper();
        out.lower.clear();
        out.upper.clear();
        qint64 count = 1;
        for (qsizetype d = 0; d < bounds.size(); d += 2) {
            bool ok1 = false, ok2 = false;
            const int lo = bounds[d].toInt(&ok1), hi = bounds[d + 1].toInt(&ok2);
            // An empty dimension has its upper bound one below its lower.
            if (!ok1 || !ok2 || hi < lo - 1) return false;
            out.lower.push_back(lo);
            out.upper.push_back(hi);
            count *= qint64(hi) - lo + 1;
            if (count > (qint64(1) << 26)) return false;
        }
        out.values = l[2].toList();
        return out.values.size() == count;
    }
    // A plain list: a one-dimensional array of variants from 0.
    out.type = QStringLiteral("VARIANT");
    out.lower = {0};
    out.upper = {static_cast<int>(l.size()) - 1};
    out.values = l;
    return true;
}

QVariant MakeAutoArray(const char *type, const std::vector<int> &lower, const std::vector<int> &upper,
                       const QVariantList &values) {
    QVariantList bounds;
    for (std::size_t d = 0; d < lower.size(); ++d)
        bounds << lower[d] << upper[d];
    return QVariantList{QString::fromLatin1(type), bounds, QVariant(values)};
}

// ---- Kernel reports -------------------------------------------------------------

namespace {

// Every collection alive; the kernel's reports go to each (an object is in
// at most one).
std::vector<CKXObjectsAuto *> &Collections() {
    static std::vector<CKXObjectsAuto *> all;
    return all;
}

kx_CallbackFn g_nextCreated = nullptr;
kx_CallbackFn g_nextDestroyed = nullptr;
kx_CallbackFn g_nextReplaced = nullptr;
bool g_chained = false;

void OnCreated(void *arg) {
    auto object = static_cast<kx_OBJ>(arg);
    if (object && kx_GetObjectType(object) != 0)
        for (CKXObjectsAuto *c : Collections())
            c->AddObject(object);
    if (g_nextCreated) g_nextCreated(arg);
}

void OnDestroyed(void *arg) {
    // First among the steps: no wrapper may outlive its object.
    auto object = static_cast<kx_OBJ>(arg);
    for (CKXObjectsAuto *c : Collections())
        c->RemoveObject(object);
    if (g_nextDestroyed) g_nextDestroyed(arg);
}

void OnReplaced(void *arg) {
    const auto *note = static_cast<const KXReplacedNote *>(arg);
    for (CKXObjectsAuto *c : Collections())
        c->ReplaceObject(note->oldObject, note->newObject);
    if (g_nextReplaced) g_nextReplaced(arg);
}

// Puts the collections' handlers in front of the handlers the program
// installed at start-up, which keep running after them.
void ChainKernelReports() {
    if (g_chained) return;
    g_chained = true;
    g_nextCreated = kx_GetCallback(KXCB_OBJECT_CREATED);
    g_nextDestroyed = kx_GetCallback(KXCB_OBJECT_DESTROYED);
    g_nextReplaced = kx_GetCallback(KXCB_OBJECT_REPLACED);
    kx_SetCallback(KXCB_OBJECT_CREATED, &OnCreated);
    kx_SetCallback(KXCB_OBJECT_DESTROYED, &OnDestroyed);
    kx_SetCallback(KXCB_OBJECT_REPLACED, &OnReplaced);
}

enum ObjectsMember {
    OS_MODEL = 1,
    OS_APPLICATION,
    OS_COUNT,
    OS_ADD,
    OS_UNIQUENAME,
    OS_REMOVE,
    OS_KXOBJECT,
    OS_NEWENUM = 10
};

} // namespace

// ---- KXObjects ------------------------------------------------------------------

CKXObjectsAuto::CKXObjectsAuto(AutomationHost &host, CModelAuto &model)
    : AutoObject(host,
                 {{"Model", kGet},
                  {"Application", kGet},
                  {"Count", kGet},
                  {"Add", kMethod},
                  {"UniqueName", kMethod},
                  {"Remove", kMethod},
                  {"KXObject", kGet},
                  {nullptr, 0, OS_KXOBJECT},
                  {nullptr, 0, OS_KXOBJECT},
                  {"_NewEnum", kGet}},
                 OS_KXOBJECT),
      m_model(model) {
    ChainKernelReports();
    Collections().push_back(this);
    // A model read again (undo, redo, an edited model file) or emptied is
    // destroyed without reporting its objects one by one, and the next
    // model may be given the same address: every wrapper goes at once, so
    // that none is taken for an object of the new model.
    if (m_model.Open()) {
        CVzfDoc *doc = m_model.Doc();
        QObject::connect(doc, &CVzfDoc::modelReplaced, &Host(), [this] { RemoveAll(); });
        QObject::connect(doc, &CVzfDoc::contentsDeleted, &Host(), [this] { RemoveAll(); });
    }
}

CKXObjectsAuto::~CKXObjectsAuto() {
    auto &all = Collections();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // The host is going too: its paths are not touched any more.
}

void CKXObjectsAuto::CheckAlive() { Doc(); }

CVzfDoc *CKXObjectsAuto::Doc() {
    CVzfDoc *doc = m_model.Doc(); // raises when the model has closed
    Sync();
    return doc;
}

void CKXObjectsAuto::Sync() {
    kx_MODEL model = m_model.Open() ? m_model.Doc()->Model() : nullptr;
    if (m_built && model == m_builtFor) return;
    // A model read again (undo, redo) or a first use: every wrapper anew.
    RemoveAll();
    m_builtFor = model;
    m_built = true;
    Build();
}

void CKXObjectsAuto::Build() {
    SDAH system{0, nullptr};
    kx_ListSystemObjects(&system);
    for (int i = 0; i < system.count; ++i)
        Append(system.data[i]);
    kx_RedimSDAH(&system, 0);
    if (!m_builtFor) return;
    for (kx_OBJ o = kx_GetModelFirstObj(m_builtFor); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectType(o) != 0) Append(o);
}

void CKXObjectsAuto::Append(kx_OBJ object) {
    if (m_index.count(object)) return;
    auto wrapper = std::make_unique<CKXObjectAuto>(Host(), *this, object);
    Host().Register(wrapper.get(), Path() + QStringLiteral("/%1").arg(++m_serial));
    m_index[object] = wrapper.get();
    m_list.push_back(std::move(wrapper));
}

void CKXObjectsAuto::AddObject(kx_OBJ object) {
    // Objects of other models (an undo image being read, another document)
    // are not this collection's; before the first use nothing is kept.
    if (!m_built || !m_builtFor || kx_GetObjectModel(object) != m_builtFor) return;
    Append(object);
}

void CKXObjectsAuto::RemoveObject(kx_OBJ object) {
    const auto it = m_index.find(object);
    if (it == m_index.end()) return;
    CKXObjectAuto *wrapper = it->second;
    m_index.erase(it);
    Host().Unregister(wrapper->Path());
    const auto at =
        std::find_if(m_list.begin(), m_list.end(),
                     [wrapper](const std::unique_ptr<CKXObjectAuto> &w) { return w.get() == wrapper; });
    if (at == m_list.end()) return;
    // The wrapper may be the object whose member is running: it is deleted
    // once the call has returned.
    if (m_gone.empty()) QTimer::singleShot(0, &Host(), [this] { m_gone.clear(); });
    m_gone.push_back(std::move(*at));
    m_list.erase(at);
}

void CKXObjectsAuto::ReplaceObject(kx_OBJ oldObject, kx_OBJ newObject) {
    const auto it = m_index.find(oldObject);
    if (it == m_index.end() || oldObject == newObject) return;
    CKXObjectAuto *wrapper = it->second;
    m_index.erase(it);
    if (!newObject || m_index.count(newObject)) {
        m_index[oldObject] = wrapper;
        RemoveObject(oldObject);
        return;
    }
    wrapper->SetObject(newObject);
    m_index[newObject] = wrapper;
}

void CKXObjectsAuto::RemoveAll() {
    for (auto &w : m_list) {
        Host().Unregister(w->Path());
        if (m_gone.empty()) QTimer::singleShot(0, &Host(), [this] { m_gone.clear(); });
        m_gone.push_back(std::move(w));
    }
    m_list.clear();
    m_index.clear();
    m_built = false;
    m_builtFor = nullptr;
}

QVariant CKXObjectsAuto::PathOf(kx_OBJ object) {
    if (!object) return Nothing();
    Sync();
    const auto it = m_index.find(object);
    if (it == m_index.end()) {
        // An object the kernel made without reporting it (a placeholder of
        // a record) is given its wrapper when first handed out.
        if (!kx_IsSystemObject(object) && kx_GetObjectModel(object) != m_builtFor) return Nothing();
        Append(object);
        return ObjectPath(m_index[object]->Path());
    }
    return ObjectPath(it->second->Path());
}

kx_OBJ CKXObjectsAuto::ObjectOfPath(const QVariant &v) {
    if (v.metaType() != QMetaType::fromType<QDBusObjectPath>()) return nullptr;
    const QString path = v.value<QDBusObjectPath>().path();
    // Only the wrappers of this collection: another model's object or a
    // path of another kind of object is not taken for one.
    auto *w = dynamic_cast<CKXObjectAuto *>(Host().Find(path));
    if (!w) return nullptr;
    const auto it = m_index.find(w->Object());
    return it != m_index.end() && it->second == w ? w->Object() : nullptr;
}

int CKXObjectsAuto::Count() {
    Sync();
    return static_cast<int>(m_list.size());
}

QString CKXObjectsAuto::PathAt(int position) {
    Sync();
    if (position < 0 || position >= static_cast<int>(m_list.size())) return {};
    return m_list[position]->Path();
}

CKXObjectAuto *CKXObjectsAuto::Find(const QVariant &v, bool indexAsDouble) {
    if (IsString(v)) {
        const QByteArray name = v.toString().toLatin1();
        for (const auto &w : m_list)
            if (name == kx_GetObjectName(w->Object())) return w.get();
        return nullptr;
    }
    if (v.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        kx_OBJ o = ObjectOfPath(v);
        return o ? m_index[o] : nullptr;
    }
    const int id = v.metaType().id();
    const bool integer = id == QMetaType::Short || id == QMetaType::Int || id == QMetaType::UShort ||
                         id == QMetaType::UChar || id == QMetaType::LongLong || id == QMetaType::UInt;
    if (!integer &&
        !(indexAsDouble && (id == QMetaType::Double || id == QMetaType::Float || id == QMetaType::Bool)))
        return nullptr;
    qint16 index = 0;
    try {
        index = ToI2(v);
    } catch (const AutoError &) {
        return nullptr;
    }
    if (index < 0 || index >= static_cast<int>(m_list.size())) return nullptr;
    return m_list[index].get();
}

QVariant CKXObjectsAuto::Add(const QVariant &text) {
    if (!IsString(text)) RaiseObject(11501);
    CommandCall call;
    call.doc = Doc();
    call.words = {text};
    call.quiet = true;
    call.registerChanges = m_model.m_registerChanges;
    if (!CommandTable::Program().Run(QStringLiteral("KXObjects.Add"), call))
        Raise(call.error, call.errorText.isEmpty() ? ObjectErrorText(call.error) : call.errorText);
    if (DocHost *host = DocHost::Program()) host->ParameterGroupsChanged();
    return PathOf(static_cast<kx_OBJ>(call.result.value<void *>()));
}

QVariant CKXObjectsAuto::UniqueName(const QVariant &prefix, const QVariant &suffix) {
    kx_MODEL model = Doc()->Model();
    const QByteArray pre = IsString(prefix) ? prefix.toString().toLatin1() : QByteArray();
    const QByteArray post = IsString(suffix) ? suffix.toString().toLatin1() : QByteArray();
    // Names are tried while the varying letter code still shows within the
    // 16 characters of a name; past that every name repeats one tried.
    constexpr int kMaxName = 16;
    constexpr unsigned kCodes = 26u + 26u * 26u + 26u * 26u * 26u + 26u * 26u * 26u * 26u;
    for (unsigned i = 0; i < kCodes; ++i) {
        char code[kx_OBJNAME_SIZE + 1] = {0};
        const int length = kx_NameString(i, code);
        if (i > 0 && pre.size() + length > kMaxName) break;
        const QByteArray name = (pre + QByteArray(code) + post).left(kMaxName);
        if (kx_IsNameUnique(model, name.constData(), nullptr)) return QString::fromLatin1(name);
    }
    Raise(5, QStringLiteral("Invalid procedure call or argument: no unused name fits in 16 characters."));
}

void CKXObjectsAuto::Remove(const QVariant &v) {
    CVzfDoc *doc = Doc();
    const int id = v.metaType().id();
    const bool taken = IsString(v) || id == QMetaType::Short || id == QMetaType::Int ||
                       v.metaType() == QMetaType::fromType<QDBusObjectPath>();
    CKXObjectAuto *w = taken ? Find(v, false) : nullptr;
    if (!w) RaiseObject(11500);
    kx_OBJ object = w->Object();
    if (kx_IsSystemObject(object)) RaiseObject(11505);
    // A record kept in error as its text names its supports without
    // holding them as a dependent does: it keeps the object all the same.
    if (kx_NDependents(object) > 0 || (doc && doc->Editor().NamedByKeptRecord(object))) RaiseObject(11505);
    RunCommand(QStringLiteral("KXObjects.Remove"), doc, {QVariant::fromValue<void *>(object)},
               m_model.m_registerChanges);
    if (DocHost *host = DocHost::Program()) host->ParameterGroupsChanged();
}

QVariant CKXObjectsAuto::Call(int number, bool, const QVariantList &args) {
    Doc();
    switch (number) {
    case OS_MODEL:
        return ObjectPath(m_model.Path());
    case OS_APPLICATION:
        return Host().NewApplication();
    case OS_COUNT:
        return static_cast<qint32>(Count());
    case OS_ADD:
        ArgCount(args, 1);
        return Add(args[0]);
    case OS_UNIQUENAME:
        return UniqueName(args.value(0), args.value(1));
    case OS_REMOVE:
        ArgCount(args, 1);
        Remove(args[0]);
        return {};
    case OS_KXOBJECT: {
        ArgCount(args, 1);
        CKXObjectAuto *w = Find(args[0], true);
        if (!w) RaiseObject(11500);
        return ObjectPath(w->Path());
    }
    case -4:
        return Host().Adopt(std::make_unique<CEnumObjectsAuto>(Host(), *this, m_model), "Enum");
    default:
        Raise(pa::kErrNoSuchMember);
    }
}

// ---- Enumerator -----------------------------------------------------------------

namespace {
enum EnumMember { EN_NEXT = 1, EN_SKIP, EN_RESET, EN_CLONE };
}

CEnumObjectsAuto::CEnumObjectsAuto(AutomationHost &host, CKXObjectsAuto &objects, CModelAuto &model)
    : AutoObject(host, {{"Next", kMethod}, {"Skip", kMethod}, {"Reset", kMethod}, {"Clone", kMethod}}),
      m_objects(objects), m_model(model) {}

void CEnumObjectsAuto::CheckAlive() { m_model.Doc(); }

QVariant CEnumObjectsAuto::Call(int number, bool, const QVariantList &args) {
    const int size = m_objects.Count();
    // Objects removed meanwhile leave the position past the end at worst.
    switch (number) {
    case EN_NEXT: {
        const int count = args.isEmpty() ? 1 : ToI4(args[0]);
        if (count < 0) Raise(pa::kErrWrongArguments);
        QVariantList out;
        while (static_cast<int>(out.size()) < count && m_position < size)
            out.push_back(ObjectPath(m_objects.PathAt(m_position++)));
        return out;
    }
    case EN_SKIP: {
        const int count = args.isEmpty() ? 1 : ToI4(args[0]);
        if (count < 0) Raise(pa::kErrWrongArguments);
        const int room = std::max(0, size - m_position);
        m_position += std::min(count, room);
        return count <= room;
    }
    case EN_RESET:
        m_position = 0;
        return {};
    case EN_CLONE: {
        auto copy = std::make_unique<CEnumObjectsAuto>(Host(), m_objects, m_model);
        copy->m_position = m_position;
        return Host().Adopt(std::move(copy), "Enum");
    }
    default:
        Raise(pa::kErrNoSuchMember);
    }
}

} // namespace corview::automation
