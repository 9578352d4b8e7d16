#include "commands/command_table.h"

#include "document/vzf_doc.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

std::vector<CommandRow> ProgramRows() {
    return {
#define CMD(id, name, minWords, maxWords, flags, help) {id, name, minWords, maxWords, flags, help},
#include "commands/command_rows.inc"
#undef CMD
    };
}

} // namespace

CommandTable::CommandTable(std::vector<CommandRow> rows)
    : m_rows(std::move(rows)), m_handlers(m_rows.size()) {}

CommandTable &CommandTable::Program() {
    static CommandTable table = [] {
        CommandTable t(ProgramRows());
        BindModelCommands(t);
        return t;
    }();
    return table;
}

const CommandRow *CommandTable::Find(int id) const {
    if (id == 0) return nullptr;
    for (const CommandRow &r : m_rows)
        if (r.id == id) return &r;
    return nullptr;
}

const CommandRow *CommandTable::Find(const QString &name) const {
    for (const CommandRow &r : m_rows)
        if (name.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

ComputationScope::ComputationScope() : m_wasBusy(CommandTable::Program().Busy()) {
    CommandTable::Program().SetBusy(true);
}

ComputationScope::~ComputationScope() { CommandTable::Program().SetBusy(m_wasBusy); }

QString CommandTable::BusyText() {
    return QStringLiteral("A computation is under way: press Stop or wait until it finishes.");
}

void CommandTable::SetBusy(bool busy) {
    const bool ended = m_busy && !busy;
    m_busy = busy;
    if (ended && !m_idleWork.empty()) ScheduleIdleWork();
}

void CommandTable::WhenIdle(QObject *context, std::function<void()> work) {
    m_idleWork.push_back({QPointer<QObject>(context), std::move(work)});
    if (!m_busy) ScheduleIdleWork();
}

void CommandTable::ScheduleIdleWork(int delayMs) {
    if (m_idleRunScheduled || !QCoreApplication::instance()) return;
    m_idleRunScheduled = true;
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [this] { RunIdleWork(); });
}

void CommandTable::RunIdleWork() {
    m_idleRunScheduled = false;
    // A computation that reports its progress frees the program between
    // its reports; the work waits for the next time it is free in the
    // event loop, which is the next report's pumping while the computation
    // lasts, and runs once the computation has returned.
    if (m_busy || m_idleWork.empty()) return;
    if (m_freeTest && !m_freeTest()) {
        ScheduleIdleWork(100);
        return;
    }
    std::vector<IdleWork> work;
    work.swap(m_idleWork);
    for (std::size_t i = 0; i < work.size(); ++i) {
        // A piece of work may start a computation of its own: what is left
        // waits for its end in turn.
        if (m_busy) {
            m_idleWork.insert(m_idleWork.begin(), std::make_move_iterator(work.begin() + std::ptrdiff_t(i)),
                              std::make_move_iterator(work.end()));
            return;
        }
        if (work[i].context) work[i].work();
    }
}

void CommandTable::Bind(const QString &name, CommandHandler handler) {
    const CommandRow *row = Find(name);
    if (!row) return;
    m_handlers[static_cast<std::size_t>(row - m_rows.data())] = std::move(handler);
}

bool CommandTable::Bound(const CommandRow &row) const {
    return static_cast<bool>(m_handlers[static_cast<std::size_t>(&row - m_rows.data())]);
}

bool CommandTable::Run(const CommandRow &row, CommandCall &call) const {
    call.error = 0;
    call.errorText.clear();
    const CommandHandler &handler = m_handlers[static_cast<std::size_t>(&row - m_rows.data())];
    const int words = static_cast<int>(call.words.size());
    if (m_busy) {
        call.Fail(kCommandBusy, BusyText());
    } else if (words < row.minWords || (row.maxWords >= 0 && words > row.maxWords)) {
        call.Fail(kCommandWrongWords);
    } else if ((row.flags & kNeedsModel) && (!call.doc || !call.doc->Model())) {
        call.Fail(kCommandNeedsModel);
    } else if ((row.flags & kNeedsSelection) &&
               (!call.doc ||
                (call.doc->Selection().empty() && call.doc->GetCurrentSelectionSetSize() == 0))) {
        // While a pick waits the current set is its supports set, which the
        // Show, Hide and Delete items act on; the tools of the wireframe
        // view keep to the general set. Each handler checks its own set.
        call.Fail(kCommandNeedsSelection);
    } else if (!handler) {
        call.Fail(kCommandNoHandler, QStringLiteral("%1 is not available in this version of the program.")
                                         .arg(QLatin1String(row.name)));
    } else {
        handler(call);
    }
    return !call.Failed();
}

bool CommandTable::Run(const QString &name, CommandCall &call) const {
    const CommandRow *row = Find(name);
    if (!row) {
        call.Fail(kCommandNoHandler,
                  QStringLiteral("%1 is not available in this version of the program.").arg(name));
        return false;
    }
    return Run(*row, call);
}

bool CommandTable::Run(int id, CommandCall &call) const {
    const CommandRow *row = Find(id);
    if (!row) {
        call.Fail(kCommandNoHandler);
        return false;
    }
    return Run(*row, call);
}
