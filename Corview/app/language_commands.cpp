// The main frame's side of the command language: Window/Command with its
// recent commands, Tools/Macros... and the macro items of the Tools menu.
#include "app/corview_app.h"
#include "app/macros.h"
#include "app/main_frame.h"
#include "commands/command_table.h"
#include "dialogs/command_dlgs.h"
#include "app/macro_dlg.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include <platform/message_box.h>
#include <platform/profile.h>

#include <QEvent>
#include <QMenuBar>
#include <QPointer>

namespace {
constexpr int kRecentCommands = 32;
}

void CMainFrame::BindLanguageCommands() {
    CommandTable &t = CommandTable::Program();
    t.Bind(QStringLiteral("Window/Command"), [this](CommandCall &) { OnWindowCommand(); });
    t.Bind(QStringLiteral("Tools/Macros"), [this](CommandCall &) {
        CMacroDlg dlg(
            m_app->Profile(), [this] { RebuildMacros(); }, this);
        dlg.exec();
    });
}

void CMainFrame::RebuildMacros() {
    platform::Profile &profile = m_app->Profile();
    RebuildMacrosMenu(menuBar(), profile, [this](int k) {
        platform::Profile &p = m_app->Profile();
        const int n = MenuMacroNumber(p, k);
        if (n > 0)
            StartMacro(p, n, this);
        else
            platform::MessageBox(QStringLiteral("Cannot run macro: "), QString(), platform::MB_ICONWARNING);
    });
}

void CMainFrame::changeEvent(QEvent *e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && !m_closing) RebuildMacros();
}

void CMainFrame::RememberCommand(const QString &line) {
    if (line.isEmpty()) return;
    QStringList &recent = m_app->m_settings.recentCommands;
    while (recent.size() < kRecentCommands)
        recent << QString();
    platform::Profile &profile = m_app->Profile();
    // Pushes the entries down from the top until the line's earlier copy
    // (dropped) or the first empty entry; the 32nd falls off.
    QString carry = line;
    for (int i = 0; i < kRecentCommands; ++i) {
        const QString old = recent[i];
        recent[i] = carry;
        profile.writeString(QStringLiteral("RecentCommands"), QStringLiteral("Command%1").arg(i), carry);
        if (old == line) break;
        carry = old;
        if (carry.isEmpty()) break;
    }
    profile.sync();
}

void CMainFrame::OnWindowCommand() {
    QPointer<CVzfDoc> target = m_app->GetDocumentCount() > 0 ? ActiveDocument() : nullptr;
    for (;;) {
        const QStringList &recent = m_app->m_settings.recentCommands;
        QString line = recent.isEmpty() ? QString() : recent.first();
        int silent = 0;
        if (RunCommandDialog(line, silent, recent, this) != QDialog::Accepted) return;
        const int code = m_interp->ExecuteCommand(line, silent != 0, CommandSource::User);
        if (line.compare(QLatin1String("File.Close"), Qt::CaseInsensitive) == 0 && code == 0) {
            target = nullptr;
        } else if (target) {
            platform::WaitCursor wait;
            target->UpdateViewsAndItems(nullptr, HINT_MODEL_CHANGED, nullptr);
            // The views are drawn whole before the next prompt.
            for (int guard = 0; m_app->RedrawQueueLength() > 0 && guard < 1000000; ++guard)
                m_app->OnIdle(1);
        }
        // A line that went wrong for a reason of its own (its code stays 0:
        // a refused deletion, an index out of range) is told as a command
        // file's report tells it, unless its message has just said so or
        // the line was run silent.
        const CommandInterpreter::LineOutcome &outcome = m_interp->LastOutcome();
        const QString failure = code == 0 && silent == 0 && !outcome.shown.contains(outcome.failure.trimmed())
                                    ? outcome.failure.trimmed()
                                    : QString();
        if (code != 0) {
            QString text = QStringLiteral("Command error %1\n").arg(code);
            if (code == 1)
                text += QStringLiteral("Unknown command:\n") + line;
            else if (code == 2)
                text += QStringLiteral("No open model.");
            platform::MessageBox(text, QString(), platform::MB_OK, this);
        } else if (!failure.isEmpty()) {
            platform::MessageBox(QStringLiteral("The command failed:\n") + failure, QString(), platform::MB_OK, this);
        }
        RememberCommand(line);
        UpdateCommandUINow();
        if (code == 0) return;
    }
}
