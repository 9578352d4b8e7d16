// CommandInterpreter::ExecuteCommand: the steps every command shares, the
// joined handler rows of the verb groups, and the verbs of the interpreter
// itself (// and Help).
#include "language/command_interpreter.h"

#include "commands/command_table.h"
#include "document/doc_view.h"
#include "document/vzf_doc.h"
#include "language/language_host.h"
#include "language/verb_table.h"
#include "views/model_view.h"
#include "views/wire_view.h"

#include <platform/file_dialog.h>
#include <platform/message_box.h>

#include <kxkernel/sda.h>
#include <kxkernel/strutil.h>

#include <QDir>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>

namespace {

void HelpVerb(CommandContext &ctx);

const VerbHandlerRow kInterpreterVerbs[] = {{kVerbHelp, HelpVerb}};

// Verb number -> handler, joined once from every group's rows.
const std::array<VerbHandler, kVerbCount + 1> &JoinedHandlers() {
    static const std::array<VerbHandler, kVerbCount + 1> table = [] {
        std::array<VerbHandler, kVerbCount + 1> t{};
        const std::span<const VerbHandlerRow> groups[] = {
            kInterpreterVerbs,  PathFileSettingsVerbs(), ViewDisplayVerbs(),    SelectionVerbs(),
            ObjectLayerVerbs(), ModelQueryVerbs(),       ExportVerbs(),         ImportVerbs(),
            ReportVerbs(),      FittingVerbs(),          OffsetsIgesDxfVerbs(), Drawing2DVerbs(),
            MeasurementVerbs(), CheckCountVerbs(),       FreezeKnotVerbs(),     ModellingToolVerbs(),
            TriMeshVerbs(),     ConformingVerbs(),       DiagnosticVerbs()};
        for (const auto &group : groups)
            for (const VerbHandlerRow &row : group)
                if (row.verb >= 1 && row.verb <= kVerbCount && row.handler && !t[row.verb])
                    t[row.verb] = row.handler;
        return t;
    }();
    return table;
}

// Verbs that do nothing without their first arguments, and how many they
// need: a line that gives fewer runs nothing and fails in words.
struct NeededArguments {
    int verb;
    int count;
};
constexpr NeededArguments kNeededArguments[] = {
    {3, 1},   // File.Open filename
    {13, 3},  // SetInteger object index ival
    {14, 3},  // SetFloat object index fval
    {29, 1},  // Create entity [record]
    {42, 1},  // Pause seconds
    {43, 1},  // Message seconds [text]
    {33, 1},  // LayerOn layers
    {34, 1},  // LayerOff layers
    {45, 1},  // MakeBCurve nc
    {7, 1},   // MakeCCurve nc
    {56, 1},  // BCurveFit nc
    {57, 1},  // CountClass class
    {81, 1},  // WFFlotan filename
    {88, 1},  // CurrentLayer layer
    {126, 1}, // LoadComponent filename
    {131, 2}, // MoveLayer source dest
    // The importers and DXFin: filename
    {51, 1},
    {52, 1},
    {136, 1},
    {158, 1},
    {170, 1},
    {171, 1},
    {176, 1},
    {181, 1},
    {182, 1},
    {183, 1},
    {186, 1},
    {189, 1},
    {212, 1},
};

int NeededArgumentCount(int verb) {
    for (const NeededArguments &n : kNeededArguments)
        if (n.verb == verb) return n.count;
    return 0;
}

// The box of a trapped internal error (the kernel's assertion service).
bool IsTrappedError(const platform::MessageRecord &m) {
    return m.caption == QLatin1String("Assertion failed") && (m.flags & 0xF) == platform::MB_YESNO;
}

// Developer verbs that an outside program may not run: a crash on purpose,
// memory eaten and a loop that holds the program.
bool RefusedFromOutside(int verb) { return verb == 19 || verb == 70 || verb == 71; }

std::vector<std::string> SplitBlanks(const std::string &line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else
            word += c;
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Help: the usage text of one verb, or the sorted list of the documented
// (or, after "~", the undocumented) verbs.
void HelpVerb(CommandContext &ctx) {
    const std::string &arg = ctx.Word(1);
    const bool undocumented = arg == "~";
    if (ctx.n >= 2 && !undocumented) {
        ctx.message = GetCommandHelp(QString::fromStdString(arg));
        ctx.interp->ReportMessage(ctx);
        return;
    }
    std::vector<std::string> names;
    const int count = LookupCommand("", nullptr, nullptr);
    for (int n = 1; n <= count; ++n) {
        std::string name;
        int documented = -1;
        char word[16];
        std::snprintf(word, sizeof word, "#%d", n);
        if (LookupCommand(word, &name, &documented) == 0) continue;
        // The comment verb is not listed among the commands.
        if (!undocumented && n == kVerbComment) continue;
        if (documented == (undocumented ? 0 : 1)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    QString text = QStringLiteral("Commands: ");
    for (const std::string &name : names)
        text += QString::fromStdString(name) + QStringLiteral("  ");
    ctx.message = text;
    ctx.interp->ReportMessage(ctx);
}

} // namespace

std::vector<std::string> SplitQuoted(const std::string &line) {
    SDAS fields{};
    int count = 0;
    kx_DQParse(line.c_str(), ' ', &count, &fields);
    std::vector<std::string> words;
    for (int i = 0; i < kx_GetSizeSDAS(&fields); ++i) {
        const char *w = kx_GetAtSDASPtr(&fields, i);
        if (w && *w) words.emplace_back(w);
    }
    kx_RedimSDAS(&fields, 0);
    return words;
}

namespace {
std::atomic<bool> g_stopRequested{false};
} // namespace

void CommandInterpreter::RequestStop() { g_stopRequested.store(true); }
bool CommandInterpreter::StopRequested() { return g_stopRequested.load(); }

VerbHandler CommandInterpreter::FindHandler(int verb) {
    return verb >= 1 && verb <= kVerbCount ? JoinedHandlers()[verb] : nullptr;
}

CommandInterpreter &ProgramInterpreter() {
    if (LanguageHost *host = LanguageHost::Current())
        if (CommandInterpreter *framed = host->FrameInterpreter()) return *framed;
    static CommandInterpreter alone;
    return alone;
}

int CommandInterpreter::ExecuteCommand(const QString &line, bool quiet) {
    return ExecuteCommand(line, quiet, quiet ? CommandSource::CommandFile : CommandSource::User);
}

int CommandInterpreter::ExecuteCommand(const QString &line, bool quiet, CommandSource source) {
    struct Scope {
        CommandSource &slot, saved;
        int &depth;
        ~Scope() {
            slot = saved;
            --depth;
        }
    } scope{m_source, m_source, m_depth};
    if (m_depth == 0) m_outcome = {};
    ++m_depth;
    m_source = source;

    CommandContext ctx;
    ctx.interp = this;
    ctx.line = line;
    ctx.quiet = quiet;
    // Verbs that an outside program may not run read where the line came from.
    ctx.fromAutomation = source == CommandSource::Automation;
    ctx.message = QStringLiteral("Command: ") + line;
    if (!m_commandPath.isEmpty()) QFile::remove(QDir(m_commandPath).filePath(QStringLiteral("%cmdmsg.txt")));
    // A line cut anywhere could run as something else (a trailing word
    // taken for a verb): a line over the limit runs no part of it.
    if (line.size() > kMaxCommandLine) {
        ctx.message = QStringLiteral("The line is %1 characters long; a command line holds at most %2. "
                                     "Nothing of it was run.")
                          .arg(line.size())
                          .arg(kMaxCommandLine);
        ReportMessage(ctx);
        FailLine(ctx.message.Text());
        return 0;
    }

    // The active model document and the active view.
    LanguageHost *host = LanguageHost::Current();
    const bool framed = host && host->HasFrame();
    if (host) {
        const std::vector<CVzfDoc *> docs = host->Documents();
        if (!docs.empty()) {
            if (framed)
                ctx.doc = host->ActiveDocument();
            else if (docs.size() == 1)
                ctx.doc = docs.front();
        }
    }
    if (ctx.doc) {
        ctx.model = ctx.doc->Model();
        ctx.doc->WriteHistory(ctx.message.Text());
        ctx.selectionAtEntry = ctx.doc->GetCurrentSelectionSetSize();
        QWidget *view = framed ? host->ActiveViewWidget() : nullptr;
        // The view of a model closed by an earlier line, whose frame stays
        // until the events run, is no view of the active model.
        if (auto *dv = dynamic_cast<CDocView *>(view); dv && dv->GetDocument() != ctx.doc) view = nullptr;
        if (view) {
            ctx.wireView = qobject_cast<CWireView *>(view);
            ctx.modelView = qobject_cast<CVZGLView *>(view);
            if (view->inherits("CSurfaceCurvature")) ctx.curvatureView = view;
        }
    }

    ctx.words = SplitBlanks(line.toStdString());
    ctx.n = static_cast<int>(ctx.words.size());
    if (ctx.n == 0) return 0;
    std::string verb = ctx.words[0];
    for (char &c : verb)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string name;
    ctx.verb = LookupCommand(verb.c_str(), &name, nullptr);
    if (ctx.verb < 1 || ctx.verb > kVerbCount) return 1;
    ctx.verbName = QString::fromStdString(name);
    if (ctx.verb == kVerbComment) return 0;

    // While a computation lets events through, a line that arrives by any
    // road (the Command window, the queue, automation) would change or
    // close the model under it: it runs nothing and says so, without a box
    // (a box would pump the computation's events once more).
    if (CommandTable::Program().Busy()) {
        ctx.message = QStringLiteral("A computation is under way: press Stop or wait until it finishes. "
                                     "%1 was not run.")
                          .arg(ctx.verbName);
        WriteCommandMessage(true, ctx.line, ctx.message.Text());
        FailLine(ctx.message.Text());
        return 0;
    }

    if (source == CommandSource::Automation && RefusedFromOutside(ctx.verb)) {
        ctx.message += QStringLiteral("\n%1 is not available through automation.").arg(ctx.verbName);
        ReportMessage(ctx);
        FailLine(QStringLiteral("%1 is not available through automation.").arg(ctx.verbName));
        return 0;
    }
    if (const int needed = NeededArgumentCount(ctx.verb); needed > ctx.n - 1) {
        // A verb that needs a model (all but File.Open, Pause and Message)
        // says so first (result 2), as it would without the check.
        if (!ctx.doc && ctx.verb != 3 && ctx.verb != 42 && ctx.verb != 43) return 2;
        const QString usage = GetCommandHelp(ctx.verbName).section(QLatin1Char('\n'), 1);
        ctx.message = QStringLiteral("%1 needs %2 argument%3; nothing was done. Usage:\n%4")
                          .arg(ctx.verbName)
                          .arg(needed)
                          .arg(needed == 1 ? QString() : QStringLiteral("s"))
                          .arg(usage.trimmed());
        // Such a verb does nothing and says nothing; a script's report
        // gives the line as failed.
        FailLine(ctx.message.Text());
        return 0;
    }
    if (VerbHandler handler = FindHandler(ctx.verb)) {
        // A quiet run opens no box and no file prompt, wherever in the
        // program they would come from: a box's text goes into the
        // command's message with the box's safest answer (OK, No or
        // Cancel), a prompt is cancelled.
        QStringList boxes;
        QString trapped;
        const bool ownBoxHook = quiet && !platform::HasMessageBoxHook();
        const bool ownPromptHook = quiet && !platform::HasFileDialogHook();
        if (ownBoxHook)
            platform::SetMessageBoxHook([&boxes, &trapped](const platform::MessageRecord &m) {
                // A trapped internal error (a message cut at its limit, say)
                // fails the line, and the run goes on: a script never ends
                // the program it runs in.
                if (IsTrappedError(m)) {
                    if (trapped.isEmpty()) trapped = m.text.section(QLatin1Char('\n'), 0, 0);
                    return int(platform::IDYES);
                }
                boxes << m.text;
                switch (m.flags & 0xF) {
                case platform::MB_YESNO:
                    return int(platform::IDNO);
                case platform::MB_OKCANCEL:
                case platform::MB_YESNOCANCEL:
                    return int(platform::IDCANCEL);
                default:
                    return int(platform::IDOK);
                }
            });
        if (ownPromptHook)
            platform::SetFileDialogHook([](const QString &, const QString &) { return QString(); });
        struct Unhook {
            bool box, prompt;
            ~Unhook() {
                if (box) platform::SetMessageBoxHook({});
                if (prompt) platform::SetFileDialogHook({});
            }
        };
        bool malformed = false;
        {
            Unhook unhook{ownBoxHook, ownPromptHook};
            try {
                handler(ctx);
            } catch (const MalformedNumber &bad) {
                // A word where the verb reads a number that is not one: the
                // line is refused whole (the verb reads its numbers before
                // it changes anything) and the refusal names the line.
                ctx.message = QStringLiteral("'%1' is not a number: the line \"%2\" was not run.")
                                  .arg(QString::fromStdString(bad.word), ctx.line);
                malformed = true;
            }
        }
        if (malformed) {
            WriteCommandMessage(ctx.quiet, ctx.line, ctx.message.Text());
            FailLine(ctx.message.Text());
            return 0;
        }
        if (!trapped.isEmpty()) {
            const QString why = QStringLiteral("The program trapped an internal error (%1); the line's work may be "
                                               "incomplete.")
                                    .arg(trapped.trimmed());
            // A line that already failed in its own words still tells of
            // the internal error met after: it is never lost behind them.
            if (m_outcome.failure.isEmpty())
                FailLine(why);
            else
                NoteOutcome(why);
        }
        if (!boxes.isEmpty()) {
            ctx.message += QLatin1Char('\n') + boxes.join(QLatin1Char('\n'));
            if (ctx.outcomeKnown)
                WriteCommandMessage(ctx.quiet, ctx.line, ctx.message.Text());
            else
                ReportMessage(ctx);
            // A verb that tells its own outcome and failed: what the boxes
            // said is the reason, under its failure; otherwise notes.
            if (ctx.outcomeKnown && !m_outcome.failure.isEmpty())
                m_outcome.failure += QLatin1Char('\n') + boxes.join(QLatin1Char('\n'));
            else
                for (const QString &box : boxes)
                    NoteOutcome(box);
        }
    } else {
        ctx.message = QStringLiteral("%1 is not available in this version of the program.").arg(ctx.verbName);
        ReportMessage(ctx);
    }
    // Results other than the three of the language are a verb's own
    // failures, which it reports in its message.
    return ctx.result == 1 || ctx.result == 2 ? ctx.result : 0;
}
