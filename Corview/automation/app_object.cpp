// The Application object and the Models collection with its enumerator.
#include "automation/auto_objects.h"

#include "commands/command_table.h"
#include "document/doc_template.h"
#include "document/vzf_doc.h"
#include "automation/kx_objects.h"
#include "language/command_interpreter.h"

#include <kxkernel/array.h>
#include <kxkernel/fit.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>
#include <cmath>

namespace corview::automation {

bool MainWindowVisible(AutomationHost &host) {
    QMainWindow *frame = host.App().MainWindow();
    return frame && frame->isVisible();
}

void SetMainWindowVisible(AutomationHost &host, bool on) {
    QMainWindow *frame = host.App().MainWindow();
    if (!frame) return;
    if (on && !frame->isVisible()) {
        frame->setAttribute(Qt::WA_ShowWithoutActivating, true);
        frame->show();
        frame->setAttribute(Qt::WA_ShowWithoutActivating, false);
    } else if (!on && frame->isVisible()) {
        frame->hide();
    }
    host.NoteHidden(!on);
}

// ---- Application ---------------------------------------------------------------

namespace {
enum AppMember {
    APP_MODELS = 1,
    APP_APPLICATION,
    APP_ACTIVEMODEL,
    APP_INTERACTIVE,
    APP_FULLNAME,
    APP_NAME,
    APP_VISIBLE,
    APP_VERSION,
    APP_QUIT,
    APP_BCURVEFIT,
    APP_COMMAND,
    APP_PARENT = 13
};
} // namespace

// BCurveFit(points, degree, control points, reverse, passes, tolerance,
// control points out, fit out): a least-squares B-spline fit of the points
// (an n x 3 array of doubles indexed from 1); answers Nothing, the control
// points (1..nc, 1..3) and the fit error (-1 when no fit can be made).
namespace {
QVariant ApplicationBCurveFit(const QVariantList &args) {
    ArgCount(args, 6);
    AutoArray pts;
    if (!ReadAutoArray(args[0], pts) || pts.Dims() != 2 || pts.lower[0] != 1 || pts.lower[1] != 1 ||
        pts.upper[1] < 3 || (pts.type != QLatin1String("R8") && pts.type != QLatin1String("VARIANT")))
        Raise(kErrTypeMismatch,
              QStringLiteral("Type mismatch: the points must be a two-dimensional array of doubles indexed from 1, "
                             "one point (x, y, z) a row."));
    const int degree = ToI2(args[1]);
    const int nc = ToI2(args[2]);
    const int reverse = ToBool(args[3]) ? 1 : 0;
    const int passes = ToI2(args[4]);
    const double tol = ToR8(args[5]);
    const int n = pts.upper[0];
    kx::ScopedArray P, C;
    double fit = -1.0;
    if (n >= 1 && kx_Redim(P.get(), 2, 0, n - 1, 1, 3) == 0) {
        // A point that is no finite number has no fit.
        bool finite = true;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= 3; ++j) {
                const double v = ToR8(pts.At(i, j));
                finite = finite && std::isfinite(v);
                kx::A2(P.get(), i - 1, j) = v;
            }
        if (finite && nc >= 1 && kx_Redim(C.get(), 2, 1, nc, 1, 3) == 0)
            fit = kx_BCurveFitSVD(P.get(), degree, nc, reverse, passes, tol, C.get());
    }
    QVariant control = Nothing();
    if (fit >= 0.0) {
        QVariantList values;
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= nc; ++i)
                values << kx::A2(C.get(), i, j);
        control = MakeAutoArray("R8", {1, 1}, {nc, 3}, values);
    }
    return QVariantList{Nothing(), control, fit};
}
} // namespace

CApplicationAuto::CApplicationAuto(AutomationHost &host)
    : AutoObject(host, {{"Models", kGet},
                        {"Application", kGet},
                        {"ActiveModel", kGet},
                        {"Interactive", kGet | kPut},
                        {"FullName", kGet},
                        {"Name", kGet},
                        {"Visible", kGet | kPut},
                        {"Version", kGet},
                        {"Quit", kMethod},
                        {"BCurveFit", kMethod},
                        {"Command", kMethod},
                        {"", 0}, // a retired row keeps the numbers of the rows after it
                        {"Parent", kGet}}) {}

QVariant CApplicationAuto::Call(int number, bool put, const QVariantList &args) {
    AutomationHost &host = Host();
    switch (number) {
    case APP_MODELS:
        return host.Adopt(std::make_unique<CModelsAuto>(host), "Models");
    case APP_APPLICATION:
    case APP_PARENT:
        return ObjectPath(Path());
    case APP_ACTIVEMODEL: {
        CVzfDoc *doc = host.App().ActiveDocument();
        if (!doc) Raise(10000);
        return host.ModelPath(doc);
    }
    case APP_INTERACTIVE:
        if (!put) return m_interactive;
        m_interactive = ToBool(args.last());
        if (m_interactive)
            host.ReleaseNonInteractive();
        else
            host.HoldNonInteractive(this);
        return {};
    case APP_FULLNAME:
        return QCoreApplication::applicationFilePath();
    case APP_NAME:
        return QStringLiteral("Vesmar");
    case APP_VISIBLE:
        if (!put) return MainWindowVisible(host);
        SetMainWindowVisible(host, ToBool(args.last()));
        return {};
    case APP_VERSION:
        return QStringLiteral("5.0.3");
    case APP_QUIT:
        // The close runs once this call has been answered, so that the
        // answer reaches the caller before the program ends.
        if (QMainWindow *frame = host.App().MainWindow())
            QTimer::singleShot(0, frame, [frame] { frame->close(); });
        return {};
    case APP_BCURVEFIT:
        return ApplicationBCurveFit(args);
    case APP_COMMAND: {
        ArgCount(args, 1);
        // Only a string is a command line.
        if (!IsString(args[0])) Raise(kErrTypeMismatch, QStringLiteral("Type mismatch: the command line must be a string."));
        CommandInterpreter &interp = ProgramInterpreter();
        const int result = interp.ExecuteCommand(args[0].toString(), true, CommandSource::Automation);
        // A line that ran and failed for a reason of its own (result 0)
        // answers with that reason, as a command file's report gives it,
        // never with the 0 of a line that did its work.
        if (result == 0 && !interp.LastOutcome().failure.isEmpty()) {
            // The caller knows its line: the message's echo of it goes.
            QString why = interp.LastOutcome().failure.trimmed();
            const QString echo = QStringLiteral("Command: ") + args[0].toString() + QLatin1Char('\n');
            if (why.startsWith(echo)) why = why.mid(echo.size()).trimmed();
            Raise(kCommandLineFailed, why);
        }
        return QVariant::fromValue(static_cast<qint16>(result));
    }
    default:
        Raise(pa::kErrNoSuchMember);
    }
}

// ---- Models --------------------------------------------------------------------

namespace {
enum ModelsMember { MS_APPLICATION = 1, MS_COUNT, MS_ADD, MS_OPENX, MS_MODEL };

// The path of a model matched against a name the way Models.Model does: a
// name without a folder separator is compared with the file name, one
// without a dot too with the file name up to its first dot.
bool NameMatches(const QString &s, const QString &fullPath, Qt::CaseSensitivity cs) {
    auto isSep = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    const bool hasSep = std::any_of(s.begin(), s.end(), isSep);
    QString name = fullPath;
    if (!hasSep) {
        int cut = -1;
        for (int i = 0; i < name.size(); ++i)
            if (isSep(name[i])) cut = i;
        name = name.mid(cut + 1);
        if (!s.contains(QLatin1Char('.'))) {
            const int dot = name.indexOf(QLatin1Char('.'));
            name = dot >= 0 ? name.left(dot) : QString();
        }
    }
    return name.compare(s, cs) == 0;
}
} // namespace

CModelsAuto::CModelsAuto(AutomationHost &host)
    : AutoObject(host,
                 {{"Application", kGet},
                  {"Count", kGet},
                  {"Add", kMethod},
                  {"OpenX", kMethod},
                  {"Model", kGet},
                  {"_NewEnum", kGet},
                  {nullptr, 0, MS_MODEL}},
                 MS_MODEL) {}

QVariant CModelsAuto::Model(const QVariant &v) {
    const std::vector<CVzfDoc *> docs = Host().App().Documents();
    if (docs.empty()) Raise(10500);
    if (IsString(v)) {
        const QString s = v.toString();
        // The name as written first: on Linux HULLM.vz2 and hullm.vz2 may
        // both be open, and each name finds its own model; a name in
        // another case still finds a model when no name matches exactly.
        for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
            for (CVzfDoc *doc : docs)
                if (NameMatches(s, doc->GetPathName(), cs)) return Host().ModelPath(doc);
        Raise(10500);
    }
    qint16 index = 0;
    try {
        index = ToI2(v);
    } catch (const AutoError &) {
        Raise(10500); // a value that cannot be an index matches nothing
    }
    if (index < 1 || index > static_cast<int>(docs.size())) Raise(10500);
    return Host().ModelPath(docs[index - 1]);
}

QVariant CModelsAuto::OpenX(const QVariantList &args) {
    // Only a file name opens a model: anything else (a number) opens
    // nothing and answers Nothing, without an error.
    if (!IsString(args[0])) return Nothing();
    CommandCall call;
    call.words = {args[0].toString()};
    call.quiet = true;
    if (!CommandTable::Program().Run(QStringLiteral("File/Open"), call))
        Raise(call.error, call.errorText.isEmpty() ? ErrorText(call.error) : call.errorText);
    auto *doc = static_cast<CVzfDoc *>(call.result.value<void *>());
    return doc ? Host().ModelPath(doc) : Nothing();
}

QVariant CModelsAuto::Call(int number, bool, const QVariantList &args) {
    AutomationHost &host = Host();
    switch (number) {
    case MS_APPLICATION:
        return host.NewApplication();
    case MS_COUNT:
        return static_cast<qint32>(host.App().GetDocumentCount());
    case MS_ADD: {
        host.App().SetAutomationCreation(true);
        CommandCall call;
        call.quiet = true;
        CommandTable::Program().Run(QStringLiteral("File/New"), call);
        host.App().SetAutomationCreation(false);
        const std::vector<CVzfDoc *> docs = host.App().Documents();
        return docs.empty() ? Nothing() : host.ModelPath(docs.back());
    }
    case MS_OPENX:
        ArgCount(args, 1);
        return OpenX(args);
    case MS_MODEL:
        ArgCount(args, 1);
        return Model(args[0]);
    case -4: {
        AutomationHost *h = &host;
        return host.Adopt(std::make_unique<CEnumAuto>(host,
                                                      [h] {
                                                          QStringList paths;
                                                          for (CVzfDoc *d : h->App().Documents())
                                                              paths << h->ModelOf(d).Path();
                                                          return paths;
                                                      }),
                          "Enum");
    }
    default:
        Raise(pa::kErrNoSuchMember);
    }
}

// ---- Enumerators ---------------------------------------------------------------

namespace {
enum EnumMember { EN_NEXT = 1, EN_SKIP, EN_RESET, EN_CLONE };
}

CEnumAuto::CEnumAuto(AutomationHost &host, Source source, std::function<void()> check)
    : AutoObject(host, {{"Next", kMethod}, {"Skip", kMethod}, {"Reset", kMethod}, {"Clone", kMethod}}),
      m_source(std::move(source)), m_check(std::move(check)) {}

void CEnumAuto::CheckAlive() {
    if (m_check) m_check();
}

QVariant CEnumAuto::Call(int number, bool, const QVariantList &args) {
    // The list is taken afresh on every call, so models or views that came
    // or went meanwhile never leave the enumerator on something gone.
    const QStringList items = m_source();
    switch (number) {
    case EN_NEXT: {
        const int count = args.isEmpty() ? 1 : ToI4(args[0]);
        if (count < 0) Raise(pa::kErrWrongArguments);
        QVariantList out;
        while (static_cast<int>(out.size()) < count && m_position < items.size())
            out.push_back(ObjectPath(items[m_position++]));
        return out;
    }
    case EN_SKIP: {
        const int count = args.isEmpty() ? 1 : ToI4(args[0]);
        if (count < 0) Raise(pa::kErrWrongArguments);
        const int room = std::max<int>(0, static_cast<int>(items.size()) - m_position);
        m_position += std::min(count, room);
        return count <= room; // true: all were skipped
    }
    case EN_RESET:
        m_position = 0;
        return {};
    case EN_CLONE: {
        auto copy = std::make_unique<CEnumAuto>(Host(), m_source, m_check);
        copy->m_position = m_position;
        return Host().Adopt(std::move(copy), "Enum");
    }
    default:
        Raise(pa::kErrNoSuchMember);
    }
}

} // namespace corview::automation
