// A stand-in for the modelling program's automation, for the tests and for
// trying the hydrostatics program without the modelling program: it owns
// "Vesmar.Application" on the session bus and answers the members the
// hydrostatics program calls at start-up. Its model and answers are set on
// the command line; every call it receives is appended to a log file.
//
//   automation_standin [--offsets FILE] [--view-type N] [--model-name NAME]
//       [--model-path DIR] [--cgdata W,MX,MY,MZ] [--units N] [--comment TEXT]
//       [--no-model] [--export-fails] [--log FILE]
//
// ExportOffsetFile copies the --offsets file to the path it is given.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <clocale>

#include "platform/automation.h"

namespace am = platform::automation;

namespace {

// Stays empty without --log, and Log then does nothing. main sets it before the server starts, so
// no call can arrive earlier.
QString logPath;

// Opens and closes the file for each line, so another process can read every finished line while
// this one still runs. Appending keeps the lines of earlier runs.
void Log(const QString &line) {
    if (logPath.isEmpty()) return;
    QFile f(logPath);
    if (f.open(QIODevice::Append | QIODevice::Text)) QTextStream(&f) << line << "\n";
}

struct Model {
    QString offsets, name = "Sloop.vz2", path, comment;
    int viewType = 2, units = 0;
    bool noModel = false, exportFails = false;
    // Weight first, then its moments about the origin, not the centre itself: 184770 with a first
    // moment of 1847700 puts the centre at 1847700 / 184770 = 10.
    double cg[4] = {0, 0, 0, 0};
};

// One object answering a fixed set of members by their lower-case names.
class Object : public am::Target {
public:
    using Handler = std::function<bool(am::CallKind, const QVariantList &, QVariant &, am::Error &)>;
    // Keys must be lower case: Invoke compares them exactly as they stand.
    std::map<QString, Handler> members;
    bool Invoke(const QString &member, am::CallKind kind, const QVariantList &args, QVariant &result,
                am::Error &error) override {
        const auto it = members.find(member);
        // False with the error left unset marks an unknown member; a handler that refuses for its
        // own reason fills in the error first.
        if (it == members.end()) return false;
        return it->second(kind, args, result, error);
    }
};

QString Text(const QVariant &v) {
    if (v.metaType() == QMetaType::fromType<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
    return v.toString();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Must follow the QCoreApplication constructor, which on Unix adopts the environment's locale;
    // the C number functions then keep the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser p;
    p.addOptions({{"offsets", "", "file"},
                  {"view-type", "", "n"},
                  {"model-name", "", "name"},
                  {"model-path", "", "dir"},
                  {"cgdata", "", "list"},
                  {"units", "", "n"},
                  {"comment", "", "text"},
                  {"no-model", ""},
                  {"export-fails", ""},
                  {"log", "", "file"}});
    p.process(app);
    Model m;
    m.offsets = p.value("offsets");
    if (p.isSet("view-type")) m.viewType = p.value("view-type").toInt();
    if (p.isSet("model-name")) m.name = p.value("model-name");
    m.path = p.isSet("model-path") ? p.value("model-path") : QDir::currentPath();
    if (p.isSet("cgdata")) {
        const QStringList parts = p.value("cgdata").split(',');
        // A short list leaves the remaining values at 0, and extra entries are ignored.
        for (int i = 0; i < 4 && i < parts.size(); ++i)
            m.cg[i] = parts[i].toDouble();
    }
    m.units = p.value("units").toInt();
    // The shell passes backslash sequences as plain characters, so "First line\r\nSecond line"
    // becomes two lines only here.
    m.comment = p.value("comment").replace("\\r", "\r").replace("\\n", "\n");
    m.noModel = p.isSet("no-model");
    m.exportFails = p.isSet("export-fails");
    logPath = p.value("log");

    // Declared before the server, so they are destroyed after it and its pointers stay valid.
    Object application, model, views, view;
    // Copies the value when the member is set up, so the options must be parsed by then. Anything
    // but a property read is refused.
    auto get = [](QVariant value) {
        return [value](am::CallKind k, const QVariantList &, QVariant &r, am::Error &) {
            if (k != am::CallKind::PropertyGet) return false;
            r = value;
            return true;
        };
    };
    application.members["interactive"] = [](am::CallKind k, const QVariantList &a, QVariant &, am::Error &e) {
        if (k != am::CallKind::PropertyPut || a.size() != 1) {
            e = {am::kErrWrongArguments, am::StandardDescription(am::kErrWrongArguments)};
            return false;
        }
        Log(QString("Interactive=") + (a[0].toBool() ? "true" : "false"));
        return true;
    };
    application.members["activemodel"] = [&](am::CallKind k, const QVariantList &, QVariant &r,
                                             am::Error &e) {
        if (k != am::CallKind::PropertyGet) return false;
        if (m.noModel) {
            e = {91, "No model is active"};
            return false;
        }
        // Callers reach the next object through the returned path, so it must match a path
        // registered below.
        r = QVariant::fromValue(QDBusObjectPath("/Model"));
        return true;
    };
    model.members["views"] = get(QVariant::fromValue(QDBusObjectPath("/Model/Views")));
    model.members["path"] = get(m.path);
    model.members["name"] = get(m.name);
    model.members["units"] = get(QVariant::fromValue<qint16>(qint16(m.units)));
    model.members["comment"] = get(m.comment);
    model.members["cgdata"] = [&](am::CallKind k, const QVariantList &a, QVariant &r, am::Error &e) {
        // The count is tested before a[0] is read, and the range before it indexes cg: an index of
        // 9 gives the wrong-arguments error.
        if (k != am::CallKind::PropertyGet || a.size() != 1 || a[0].toInt() < 0 || a[0].toInt() > 3) {
            e = {am::kErrWrongArguments, am::StandardDescription(am::kErrWrongArguments)};
            return false;
        }
        r = m.cg[a[0].toInt()];
        return true;
    };
    model.members["exportoffsetfile"] = [&](am::CallKind k, const QVariantList &a, QVariant &, am::Error &e) {
        if (k != am::CallKind::Method || a.size() != 1) return false;
        const QString target = Text(a[0]);
        // Logged before the outcome is known, so a failed export also leaves its line.
        Log("ExportOffsetFile " + target);
        if (m.exportFails) {
            e = {1001, "The offsets view holds no stations"};
            return false;
        }
        // QFile::copy does not overwrite, so an existing target has to go first.
        QFile::remove(target);
        if (!QFile::copy(m.offsets, target)) {
            e = {1002, "Cannot write " + target};
            return false;
        }
        return true;
    };
    views.members["activeview"] = get(QVariant::fromValue(QDBusObjectPath("/Model/Views/Active")));
    view.members["type"] = get(QVariant::fromValue<qint16>(qint16(m.viewType)));

    am::Server server;
    // All objects are registered before Start takes the bus name, since clients treat the name's
    // appearance as the sign that calls can be made.
    server.Register("/Application", &application);
    server.Register("/Model", &model);
    server.Register("/Model/Views", &views);
    server.Register("/Model/Views/Active", &view);
    QString why;
    if (!server.Start("Vesmar.Application", &why)) {
        QTextStream(stderr) << why << "\n";
        return 1;
    }
    // Written once the name is owned; the start-up tests drop this line when they read the calls.
    Log("ready");
    return app.exec();
}
