// The automation server: the bus name, the routing of calls to objects by
// path, the callers that own objects or hold the program non-interactive,
// and the message boxes of calls made while it is non-interactive.
#include "automation/automation_host.h"
#include "commands/command_errors.h"
#include "commands/command_table.h"

#include "document/object_edit.h"
#include "document/vzf_doc.h"
#include <platform/message_box.h>

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <platform/file_dialog.h>
#include <unistd.h>

namespace corview::automation {

// ---- Errors ------------------------------------------------------------------

QString ErrorText(int number) {
    const QString text = CommandErrorText(number);
    return text.isEmpty() ? pa::StandardDescription(number) : text;
}

void Raise(int number, const QString &text) { throw AutoError{number, text}; }
void Raise(int number) { throw AutoError{number, ErrorText(number)}; }
void RaiseNotAvailable(const char *member) {
    throw AutoError{
        kErrNotAvailable,
        QStringLiteral("%1 is not available in this version of the program.").arg(QLatin1String(member))};
}

bool StartedForAutomation(const QStringList &arguments) {
    for (const QString &a : arguments) {
        if (a.size() < 2 || (a[0] != QLatin1Char('/') && a[0] != QLatin1Char('-'))) continue;
        const QString w = a.mid(1);
        if (w.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0 ||
            w.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// ---- Values --------------------------------------------------------------------

int ArgCount(const QVariantList &args, int needed) {
    if (args.size() < needed) Raise(pa::kErrWrongArguments);
    return static_cast<int>(args.size());
}

namespace {
bool IsNumberLike(const QVariant &v) {
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
// A value converted as automation converts it: numbers, booleans and
// strings that read as numbers; anything else is a type mismatch.
double ToNumber(const QVariant &v) {
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? -1.0 : 0.0;
    if (IsNumberLike(v)) return v.toDouble();
    if (IsString(v)) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return d;
    }
    Raise(kErrTypeMismatch);
}
} // namespace

bool IsString(const QVariant &v) { return v.metaType().id() == QMetaType::QString; }

qint16 ToI2(const QVariant &v) {
    const double d = ToNumber(v);
    const double r = std::nearbyint(d);
    if (!(r >= -32768.0 && r <= 32767.0)) Raise(6, QStringLiteral("Overflow"));
    return static_cast<qint16>(r);
}
qint32 ToI4(const QVariant &v) {
    const double r = std::nearbyint(ToNumber(v));
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) Raise(6, QStringLiteral("Overflow"));
    return static_cast<qint32>(r);
}
double ToR8(const QVariant &v) { return ToNumber(v); }

float ToR4(const QVariant &v) {
    const double d = ToNumber(v);
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) Raise(kErrTypeMismatch);
    return static_cast<float>(d);
}

QVariant RunCommand(const QString &name, CVzfDoc *doc, const QVariantList &words, bool registerChanges) {
    CommandCall call;
    call.doc = doc;
    call.words = words;
    call.quiet = true;
    call.registerChanges = registerChanges;
    if (!CommandTable::Program().Run(name, call))
        Raise(call.error, call.errorText.isEmpty() ? ErrorText(call.error) : call.errorText);
    return call.result;
}
bool ToBool(const QVariant &v) {
    if (IsString(v)) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    }
    return ToNumber(v) != 0.0;
}
QVariant ObjectPath(const QString &path) { return QVariant::fromValue(QDBusObjectPath(path)); }
QVariant Nothing() { return ObjectPath(QStringLiteral("/")); }

QVariant MakeArray(const char *type, int lower, const QVariantList &values) {
    return QVariantList{QString::fromLatin1(type),
                        QVariantList{lower, lower + static_cast<int>(values.size()) - 1}, QVariant(values)};
}

bool ReadArray(const QVariant &v, int &lower, QVariantList &values) {
    if (v.metaType().id() != QMetaType::QVariantList) return false;
    const QVariantList l = v.toList();
    if (l.size() == 3 && IsString(l[0]) && l[1].metaType().id() == QMetaType::QVariantList &&
        l[2].metaType().id() == QMetaType::QVariantList) {
        const QVariantList bounds = l[1].toList();
        if (bounds.size() != 2) return false; // one dimension only here
        lower = bounds[0].toInt();
        values = l[2].toList();
        return values.size() == bounds[1].toInt() - lower + 1;
    }
    lower = 0;
    values = l;
    return true;
}

// ---- Objects -------------------------------------------------------------------

namespace {

// Members that change no model: they read, compute or write files only, or
// step an enumeration. Every other method, and every put but those of the
// program's window, may close, replace or edit a model.
bool ChangesNoModel(const char *name, bool put) {
    static const char *const kPuts[] = {"Interactive", "Visible"};
    static const char *const kMethods[] = {"BCurveFit",
                                           "Next",
                                           "Skip",
                                           "Reset",
                                           "Clone",
                                           "ClosestPtInSurfTable",
                                           "EvalSurface",
                                           "EvalCurve",
                                           "EvalPlane",
                                           "IsCurveLine",
                                           "IsSurfacePlanar",
                                           "UniqueName",
                                           "IsSupportSet",
                                           "ExportOffsetFile",
                                           "ExportPATFile",
                                           "Export3DAFile",
                                           "ExportNBSFile",
                                           "ExportRULFile",
                                           "ExportPLXFile",
                                           "Export3DDXFFile",
                                           "Hydrostatics",
                                           "Picture",
                                           "Model"};
    const QLatin1String member(name);
    if (put)
        return std::any_of(std::begin(kPuts), std::end(kPuts),
                           [&](const char *m) { return member == QLatin1String(m); });
    return std::any_of(std::begin(kMethods), std::end(kMethods),
                       [&](const char *m) { return member == QLatin1String(m); });
}

// Why the models cannot be changed from outside at this moment: a box or
// dialog waits for the user (the code that opened it holds the model on
// its way, a "Save changes?" box of a close among them), an object is being
// dragged, edited or animated, or a computation that lets events through
// is under way (an import under its progress dialog, a computation under
// its Stop dialog). Empty when nothing waits.
QString WaitingForTheUser(AutomationApp &app) {
    if (QApplication::activeModalWidget())
        return QStringLiteral("A box or dialog of the program waits for the user's answer");
    for (CVzfDoc *doc : app.Documents()) {
        if (doc->Dragging()) return QStringLiteral("The user is dragging an object of the model");
        // An animation steps objects of the model until its Stop.
        if (doc->Host().StopWindowOpen()) return QStringLiteral("An animation of the model is running");
        // Ctrl+arrows hold a change that is recorded only when Ctrl comes
        // up: a nudge of the selection, a value edit of the profile bar.
        if (doc->Nudging())
            return QStringLiteral("The user is nudging objects of the model with the keyboard");
        if (doc->ValueEditing()) return QStringLiteral("The user is editing a value in the profile bar");
        // An object dialog open, or waiting while the user picks supports
        // in a view: the edit holds objects of the model.
        if (doc->Editor().CountPendingEdits() > 0)
            return QStringLiteral("An edit of an object of the model is under way");
    }
    if (CommandTable::Program().Busy()) return QStringLiteral("A computation is under way");
    return {};
}

} // namespace

int AutoObject::Lookup(const QString &memberLower) const {
    if (memberLower.isEmpty()) return m_default;
    if (memberLower.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const int n = memberLower.mid(1).toInt(&ok);
        if (!ok) return 0;
        if (n == 0) return m_default;
        if (n == -4) {
            for (const MemberRow &r : m_table)
                if (r.name &&
                    QLatin1String(r.name).compare(QLatin1String("_NewEnum"), Qt::CaseInsensitive) == 0)
                    return -4;
            return 0;
        }
        if (n < 1 || n > static_cast<int>(m_table.size())) return 0;
        const MemberRow &r = m_table[n - 1];
        return r.name ? n : r.aliasOf;
    }
    for (std::size_t i = 0; i < m_table.size(); ++i) {
        const MemberRow &r = m_table[i];
        if (r.name && QLatin1String(r.name).compare(memberLower, Qt::CaseInsensitive) == 0)
            return QLatin1String(r.name) == QLatin1String("_NewEnum") ? -4 : static_cast<int>(i + 1);
    }
    return 0;
}

bool AutoObject::Invoke(const QString &memberLower, pa::CallKind kind, const QVariantList &args,
                        QVariant &result, pa::Error &error) {
    try {
        // An object whose model or view has gone answers every call so.
        CheckAlive();
        const int number = Lookup(memberLower);
        if (number == 0) Raise(pa::kErrNoSuchMember);
        const MemberRow *row = nullptr;
        if (number == -4) {
            for (const MemberRow &r : m_table)
                if (r.name && QLatin1String(r.name) == QLatin1String("_NewEnum")) row = &r;
        } else {
            row = &m_table[number - 1];
        }
        const bool put = kind == pa::CallKind::PropertyPut;
        if (put && !(row->kinds & kPut)) Raise(pa::kErrNoSuchMember);
        if (!put && !(row->kinds & (kGet | kMethod))) Raise(pa::kErrNoSuchMember);
        if (put && args.isEmpty()) Raise(pa::kErrWrongArguments);
        // A model the user is in the middle of (a box or dialog open for
        // it, an edit under way) is not closed, replaced or edited under
        // them: the call changes nothing and says so.
        if ((put || !(row->kinds & kGet)) && !ChangesNoModel(row->name, put)) {
            const QString why = WaitingForTheUser(m_host.App());
            if (!why.isEmpty())
                Raise(kCommandBusy,
                      why + QStringLiteral("; the models are busy and this call changed nothing. "
                                           "Call again once the user has answered."));
        }
        result = Call(number, put, args);
        return true;
    } catch (const AutoError &e) {
        error.Number = e.number;
        error.Description = e.text;
        return false;
    }
}

// ---- Routing -------------------------------------------------------------------

class AutomationHost::Router : public QDBusVirtualObject {
public:
    explicit Router(AutomationHost &host) : m_host(host) {}

    QString introspect(const QString &path) const override {
        if (!m_host.Find(path)) return {};
        return QStringLiteral("<interface name=\"%1\"><method name=\"%2\">"
                              "<arg name=\"member\" type=\"s\" direction=\"in\"/>"
                              "<arg name=\"kind\" type=\"i\" direction=\"in\"/>"
                              "<arg name=\"arguments\" type=\"av\" direction=\"in\"/>"
                              "<arg name=\"result\" type=\"av\" direction=\"out\"/>"
                              "</method></interface>")
            .arg(QLatin1String(pa::kInterface), QLatin1String(pa::kInvoke));
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        if (message.interface() != QLatin1String(pa::kInterface) ||
            message.member() != QLatin1String(pa::kInvoke))
            return false;
        auto replyError = [&](const pa::Error &e) {
            connection.send(message.createErrorReply(QLatin1String(pa::kErrorName), e.Text()));
            return true;
        };
        // Only programs of this user reach the objects. A caller's unique
        // name is never given to another connection while the bus runs, so
        // it is asked about once and remembered until it leaves.
        if (!m_host.m_trusted.count(message.service())) {
            const QDBusReply<uint> uid = connection.interface()
                                             ? connection.interface()->serviceUid(message.service())
                                             : QDBusReply<uint>();
            if (!uid.isValid() || uid.value() != static_cast<uint>(::getuid())) {
                connection.send(message.createErrorReply(QDBusError::AccessDenied,
                                                         QStringLiteral("Caller is not of this user")));
                return true;
            }
            m_host.WatchCaller(message.service());
            m_host.m_trusted.insert(message.service());
        }
        const QVariantList in = message.arguments();
        if (in.size() != 3)
            return replyError({pa::kErrWrongArguments, pa::StandardDescription(pa::kErrWrongArguments)});
        AutoObject *target = m_host.Find(message.path());
        if (!target)
            return replyError({pa::kErrObjectRequired, pa::StandardDescription(pa::kErrObjectRequired)});
        const int kind = in[1].toInt();
        if (kind != int(pa::CallKind::Method) && kind != int(pa::CallKind::PropertyGet) &&
            kind != int(pa::CallKind::PropertyPut))
            return replyError({pa::kErrWrongArguments, pa::StandardDescription(pa::kErrWrongArguments)});
        const QVariantList args = pa::FromBus(in[2]).toList();
        QVariant result;
        pa::Error error;
        // A member that waits in a modal loop may see another call arrive
        // meanwhile: the state of the outer call is put back afterwards.
        const QString outerCaller = m_host.m_caller;
        const bool outerInCall = m_host.m_inCall;
        QStringList outerMessages, outerQuestions;
        outerMessages.swap(m_host.m_callMessages);
        outerQuestions.swap(m_host.m_callQuestions);
        std::vector<platform::MessageRecord> outerInternalErrors;
        outerInternalErrors.swap(m_host.m_callInternalErrors);
        m_host.BeginCall(message.service());
        // While a call from the bus runs, no box and no file prompt waits
        // for the user: a box's text goes to the caller with the box's
        // safest answer, a prompt is cancelled.
        const bool ownBoxHook = !platform::HasMessageBoxHook();
        const bool ownPromptHook = !platform::HasFileDialogHook();
        if (ownBoxHook)
            platform::SetMessageBoxHook(
                [this](const platform::MessageRecord &m) { return m_host.CollectBox(m); });
        if (ownPromptHook)
            platform::SetFileDialogHook([](const QString &, const QString &) { return QString(); });
        const bool ok =
            target->Invoke(in[0].toString().toLower(), static_cast<pa::CallKind>(kind), args, result, error);
        if (ownBoxHook) platform::SetMessageBoxHook({});
        if (ownPromptHook) platform::SetFileDialogHook({});
        QStringList boxes = m_host.EndCall();
        // An internal error met on the way was answered Yes for the call to
        // go on; in a program that is the user's, the user still gets the
        // box with its own Yes and No once the caller has its answer.
        const std::vector<platform::MessageRecord> internalErrors = m_host.TakeInternalErrors();
        if (!m_host.NonInteractive() && !internalErrors.empty()) {
            m_host.AskLater(internalErrors);
            if (ok)
                for (const platform::MessageRecord &r : internalErrors)
                    boxes.removeOne(r.text);
        }
        // The program belongs to the user: the texts of a call that went
        // well are shown once the caller has its answer.
        // A question was answered for the caller with its safest answer
        // (the open warnings' "view the report?": No): shown later with an
        // OK button it would ask what nobody can answer, so it is not.
        if (ok && !m_host.NonInteractive() && !boxes.isEmpty()) {
            for (const QString &q : m_host.m_callQuestions)
                boxes.removeOne(q);
            if (!boxes.isEmpty()) m_host.ShowLater(boxes);
            boxes.clear();
        }
        m_host.m_callQuestions.swap(outerQuestions);
        m_host.m_caller = outerCaller;
        m_host.m_inCall = outerInCall;
        m_host.m_callMessages.swap(outerMessages);
        m_host.m_callInternalErrors.swap(outerInternalErrors);
        if (!ok) {
            if (!boxes.isEmpty()) error.Description += QLatin1Char('\n') + boxes.join(QLatin1Char('\n'));
            return replyError(error);
        }
        if (!boxes.isEmpty()) return replyError({pa::kErrAutomation, boxes.join(QLatin1Char('\n'))});
        QVariantList out;
        if (result.isValid()) out.push_back(result);
        connection.send(message.createReply(QVariant::fromValue(out)));
        return true;
    }

private:
    AutomationHost &m_host;
};

// ---- Host ----------------------------------------------------------------------

int AutomationHost::s_errorWhileSuppressed = 0;

AutomationHost::AutomationHost(AutomationApp &app, QObject *parent)
    : QObject(parent), m_app(app), m_router(std::make_unique<Router>(*this)) {}

AutomationHost::~AutomationHost() {
    Stop();
    if (m_hookInstalled) platform::SetMessageBoxHook({});
}

bool AutomationHost::Start(QString *why) {
    // Only the user's own session bus on a local socket: never the system
    // bus and never a bus that listens on the network.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.contains("tcp:")) {
        if (why)
            *why = QStringLiteral("The session bus is reached over the network; automation is not offered.");
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (why) *why = QStringLiteral("No session bus: ") + bus.lastError().message();
        return false;
    }
    if (!bus.registerVirtualObject(QStringLiteral("/"), m_router.get(), QDBusConnection::SubPath)) {
        if (why) *why = QStringLiteral("Cannot register the automation objects.");
        return false;
    }
    if (!bus.registerService(QLatin1String(kProgId))) {
        bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        if (why) *why = QStringLiteral("Cannot own the name ") + QLatin1String(kProgId);
        return false;
    }
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &AutomationHost::OnCallerGone);
    RegisterRunningApplication();
    m_running = true;
    return true;
}

void AutomationHost::Stop() {
    if (!m_running) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QLatin1String(kProgId));
    bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    m_running = false;
}

AutoObject *AutomationHost::Find(const QString &path) const {
    const auto it = m_paths.find(path);
    return it == m_paths.end() ? nullptr : it->second;
}

void AutomationHost::WatchCaller(const QString &name) {
    if (!m_watcher || name.isEmpty() || m_watcher->watchedServices().contains(name)) return;
    m_watcher->addWatchedService(name);
    // A caller that left before the watch was in place is never reported:
    // ask once whether it is still there.
    QDBusConnectionInterface *bus = m_watcher->connection().interface();
    const QDBusReply<bool> there = bus ? bus->isServiceRegistered(name) : QDBusReply<bool>();
    if (there.isValid() && !there.value())
        QMetaObject::invokeMethod(
            this, [this, name] { OnCallerGone(name); }, Qt::QueuedConnection);
}

QVariant AutomationHost::Adopt(std::unique_ptr<AutoObject> object, const char *kind) {
    const QString path = QStringLiteral("/%1/%2").arg(QLatin1String(kind)).arg(++m_serial);
    object->SetPath(path);
    m_paths[path] = object.get();
    WatchCaller(m_caller);
    m_owned[m_caller].push_back(std::move(object));
    return ObjectPath(path);
}

void AutomationHost::Keep(std::unique_ptr<AutoObject> object, const QString &path) {
    object->SetPath(path);
    m_paths[path] = object.get();
    m_kept[path] = std::move(object);
}

void AutomationHost::Register(AutoObject *object, const QString &path) {
    object->SetPath(path);
    m_paths[path] = object;
}

void AutomationHost::SetWindowEnabled(bool on) {
    if (QMainWindow *frame = m_app.MainWindow()) frame->setEnabled(on);
}

void AutomationHost::HoldNonInteractive(CApplicationAuto *object) {
    WatchCaller(m_caller);
    m_holds[m_caller].insert(object);
    SetWindowEnabled(false);
    UpdateMessageHook();
}

void AutomationHost::ReleaseNonInteractive() {
    // Interactive = TRUE through any Application object gives the program
    // back to the user, whoever had taken it.
    m_holds.clear();
    SetWindowEnabled(true);
    UpdateMessageHook();
}

void AutomationHost::UpdateMessageHook() {
    const bool want = NonInteractive();
    if (want && !m_hookInstalled && !platform::HasMessageBoxHook()) {
        // A box would wait for a user who cannot reach the program: its text
        // goes to the caller of the call being served (or to the error
        // stream between calls) and the box takes its safest answer.
        platform::SetMessageBoxHook([this](const platform::MessageRecord &m) { return CollectBox(m); });
        m_hookInstalled = true;
    } else if (!want && m_hookInstalled) {
        platform::SetMessageBoxHook({});
        m_hookInstalled = false;
    }
}

int AutomationHost::CollectBox(const platform::MessageRecord &m) {
    // A trapped internal error (a message cut at its limit, say) is told
    // to the caller, and the program goes on: a caller never ends it.
    if (m.caption == QLatin1String("Assertion failed") && (m.flags & 0xF) == platform::MB_YESNO) {
        if (m_inCall) {
            m_callMessages.push_back(m.text);
            m_callInternalErrors.push_back(m);
        } else
            std::fprintf(stderr, "vezrawin: %s\n", m.text.toLocal8Bit().constData());
        return int(platform::IDYES);
    }
    if (m_inCall) {
        m_callMessages.push_back(m.text);
        if ((m.flags & 0xF) != platform::MB_OK) m_callQuestions.push_back(m.text);
    } else
        std::fprintf(stderr, "vezrawin: %s\n", m.text.toLocal8Bit().constData());
    switch (m.flags & 0xF) {
    case platform::MB_OKCANCEL:
    case platform::MB_YESNOCANCEL:
        return int(platform::IDCANCEL);
    case platform::MB_YESNO:
        return int(platform::IDNO);
    default:
        return int(platform::IDOK);
    }
}

void AutomationHost::ShowLater(const QStringList &texts) {
    QTimer::singleShot(0, this, [this, texts] {
        for (const QString &t : texts) {
            if (platform::HasMessageBoxHook()) {
                platform::MessageBox(t);
                continue;
            }
            // Told, not asked: the box waits for nobody, so it holds no
            // model busy for the callers that come after.
            auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Vesmar"), t, QMessageBox::Ok,
                                        m_app.MainWindow());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
        }
    });
}

std::vector<platform::MessageRecord> AutomationHost::TakeInternalErrors() {
    std::vector<platform::MessageRecord> out;
    out.swap(m_callInternalErrors);
    return out;
}

void AutomationHost::AskLater(const std::vector<platform::MessageRecord> &boxes) {
    QTimer::singleShot(0, this, [this, boxes] {
        for (const platform::MessageRecord &r : boxes) {
            if (platform::HasMessageBoxHook()) {
                if (platform::MessageBox(r.text, r.caption, r.flags) == platform::IDNO)
                    m_app.EndAfterInternalError();
                continue;
            }
            // The box the text describes: Yes and No, Yes first. It waits
            // for nobody, as the other boxes of a call already served, and
            // its answer does what its text says.
            auto *box = new QMessageBox(QMessageBox::Critical, r.caption, r.text,
                                        QMessageBox::Yes | QMessageBox::No, m_app.MainWindow());
            box->setDefaultButton(QMessageBox::Yes);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            connect(box, &QMessageBox::finished, this, [this, box] {
                if (box->clickedButton() == box->button(QMessageBox::No)) m_app.EndAfterInternalError();
            });
            box->show();
        }
    });
}

void AutomationHost::BeginCall(const QString &caller) {
    m_caller = caller;
    m_inCall = true;
    m_callMessages.clear();
    m_callQuestions.clear();
    m_callInternalErrors.clear();
}

QStringList AutomationHost::EndCall() {
    m_inCall = false;
    QStringList out;
    out.swap(m_callMessages);
    return out;
}

} // namespace corview::automation
