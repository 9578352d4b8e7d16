// Automation between the programs of the system over the per-user session
// bus (never the system bus, never a network transport).
//
// A program that offers automation owns a well-known bus name (for the
// modelling program, "Vesmar.Application") and registers each automation
// object under an object path; the application object lives at
// "/Application". Every member of every object is reached through one bus
// method, Invoke(member, kind, arguments) on the interface
// "Vesmar.Automation": the member is looked up by name without regard to
// case, the arguments and the result are variants, and an object returned
// by a member travels as its object path. A failed call comes back as the
// bus error "Vesmar.Automation.Error" whose text is the automation error
// number, ": " and its description.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>

namespace platform::automation {

inline constexpr const char *kInterface = "Vesmar.Automation";
inline constexpr const char *kInvoke = "Invoke";
inline constexpr const char *kErrorName = "Vesmar.Automation.Error";
inline constexpr const char *kApplicationPath = "/Application";

// How a member is used, as the caller's syntax decides.
enum class CallKind : int { Method = 1, PropertyGet = 2, PropertyPut = 4 };

// Error numbers of the automation layer itself.
inline constexpr int kErrCannotCreateObject = 429; // no program owns the name
inline constexpr int kErrNoSuchMember = 438;
inline constexpr int kErrWrongArguments = 450;
inline constexpr int kErrObjectRequired = 424;
inline constexpr int kErrAutomation = 440; // transport failure of a call

struct Error {
    int Number = 0;
    QString Description;
    bool IsSet() const { return Number != 0; }
    QString Text() const { return QString::number(Number) + QStringLiteral(": ") + Description; }
};

// The standard description of an error number of this layer.
QString StandardDescription(int number);

// Values on the bus: QDBusArgument and QDBusVariant wrappers are unpacked
// into plain QVariants, nested lists recursively.
QVariant FromBus(const QVariant &v);
QVariantList FromBus(const QVariantList &v);

// ---- Client side ----------------------------------------------------------

// A reference to an automation object of a running program.
class Object {
public:
    Object() = default;
    Object(QDBusConnection connection, QString service, QString path);

    bool IsNull() const { return path_.isEmpty(); }
    const QString &Path() const { return path_; }
    const QString &Service() const { return service_; }

    // Property read (with optional index arguments), property write and
    // method call. On failure the error is filled and an invalid QVariant
    // (or false) is returned.
    QVariant Get(const QString &member, const QVariantList &args, Error &error) const;
    QVariant Get(const QString &member, Error &error) const { return Get(member, {}, error); }
    bool Put(const QString &member, const QVariant &value, Error &error) const;
    QVariant Call(const QString &member, const QVariantList &args, Error &error) const;

    // A result that names an object, as a reference to it; a null
    // reference with error 424 when the value is not an object.
    Object ObjectFrom(const QVariant &value, Error &error) const;

    // How long one call may take before it counts as failed (ms).
    static constexpr int kCallTimeout = 10 * 60 * 1000;

private:
    QVariant Invoke(const QString &member, CallKind kind, const QVariantList &args, Error &error) const;
    QDBusConnection connection_{QString()};
    QString service_;
    QString path_;
};

// Attaches to the running program that owns the bus name of a
// programmatic identifier ("Vesmar.Application"): its application object.
// Error 429 when no program of this user owns the name or there is no
// session bus.
Object AttachRunning(const QString &progId, Error &error);
// The same on a given connection (tests use private buses).
Object AttachRunning(QDBusConnection connection, const QString &progId, Error &error);

// ---- Server side ----------------------------------------------------------

// One automation object a program offers. Members are looked up by their
// lower-case name; kind tells a property read, write or a method call. A
// result that is an object is returned as a QDBusObjectPath of a
// registered object.
class Target {
public:
    virtual ~Target() = default;
    virtual bool Invoke(const QString &memberLower, CallKind kind, const QVariantList &args, QVariant &result,
                        Error &error) = 0;
};

// The dispatcher a program uses to offer its objects: it owns the bus name
// and routes every Invoke on a registered path to its Target. Calls from a
// peer that runs as another user are refused.
class Server {
public:
    explicit Server(QDBusConnection connection = QDBusConnection::sessionBus());
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Registers the dispatcher and claims the service name. False with a
    // description when the bus or the name is not available.
    bool Start(const QString &serviceName, QString *why = nullptr);
    void Stop();

    // Objects may be added and removed at any time; the server does not own
    // them.
    void Register(const QString &path, Target *target);
    void Unregister(const QString &path);

private:
    class Dispatcher;
    std::unique_ptr<Dispatcher> dispatcher_;
    QDBusConnection connection_;
    QString service_;
};

} // namespace platform::automation
