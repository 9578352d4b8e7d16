/*
 * Stores a numbered list of outside programs in the profile, shows them on a menu and starts them.
 * The list has no stored length: it runs from 1 to the first empty name, and counting, menu
 * building and rank lookup all stop there, so a gap hides what follows. A chosen menu item reports
 * its rank among the macros shown, MenuMacroNumber turns that into a macro number, and StartMacro
 * reads the record, confirms, prompts if asked and launches. Since ranks are worked out from the
 * profile afresh, the menu has to be rebuilt after the list changes.
 */
#include "app/macros.h"

#include "app/corview_app.h"
#include "app/main_frame.h"
#include "dialogs/command_dlgs.h"
#include "document/vzf_doc.h"
#include <platform/message_box.h>
#include <platform/profile.h>

#include <kxkernel/entity_ids.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>

namespace {

const QString kSection = QStringLiteral("Macros");

// Key(3, ":Name") gives "Macro3:Name". Readers, writers and ClearMacro must use the same suffixes,
// or a field is lost or left behind.
QString Key(int n, const char *suffix) {
    return QStringLiteral("Macro%1%2").arg(n).arg(QLatin1String(suffix));
}

// Overwritten at each start attempt, including one that fails.
QStringList g_lastStart;

// The file name of the outside program that flattens surfaces into
// triangle meshes, whose runs on trimmed surfaces are confirmed first.
const char kFlattenerName[] = "qevdar";

} // namespace

MacroRecord ReadMacro(const platform::Profile &p, int n, bool forRunning) {
    MacroRecord m;
    m.name = p.getString(kSection, Key(n, ":Name"), QString());
    m.command = p.getString(kSection, Key(n, ":Command"), QString());
    m.arguments = p.getString(kSection, Key(n, ":Arguments"), QString());
    m.promptForArgs = p.getYes(kSection, Key(n, ":PromptForArgs"), QStringLiteral("no"));
    // Only a read for running fills in the default prompt, so editing or swapping does not write
    // that text back into the profile.
    m.argsPrompt = p.getString(kSection, Key(n, ":ArgsPrompt"),
                               forRunning ? QStringLiteral("Enter command line argument(s):") : QString());
    m.onMenu = p.getYes(kSection, Key(n, ":OnMenu"), QStringLiteral("no"));
    return m;
}

void WriteMacro(platform::Profile &p, int n, const MacroRecord &m) {
    p.writeString(kSection, Key(n, ":Name"), m.name);
    p.writeString(kSection, Key(n, ":Command"), m.command);
    p.writeString(kSection, Key(n, ":Arguments"), m.arguments);
    p.writeYesNo(kSection, Key(n, ":PromptForArgs"), m.promptForArgs);
    p.writeString(kSection, Key(n, ":ArgsPrompt"), m.argsPrompt);
    p.writeYesNo(kSection, Key(n, ":OnMenu"), m.onMenu);
    p.sync();
}

void ClearMacro(platform::Profile &p, int n) {
    for (const char *suffix : {":Name", ":Command", ":Arguments", ":PromptForArgs", ":ArgsPrompt", ":OnMenu"})
        p.remove(kSection, Key(n, suffix));
    p.sync();
}

int MacroCount(const platform::Profile &p) {
    int n = 0;
    // Looks one ahead: with names at 1, 2 and 4 the result is 2.
    while (!p.getString(kSection, Key(n + 1, ":Name"), QString()).isEmpty())
        ++n;
    return n;
}

void SwapMacros(platform::Profile &p, int a, int b) {
    // Macro b is held in memory because the next line overwrites its keys. Both reads pass false
    // to keep the default prompt out of the copies.
    const MacroRecord held = ReadMacro(p, b, false);
    WriteMacro(p, b, ReadMacro(p, a, false));
    WriteMacro(p, a, held);
}

QString MacroFileTitle(const QString &command) {
    // Without a separator both searches give -1, so the name starts at 0 and the whole command is
    // taken.
    const int sep = std::max(command.lastIndexOf(QLatin1Char('\\')), command.lastIndexOf(QLatin1Char('/')));
    const QString file = command.mid(sep + 1);
    // A full stop that begins the file name starts no extension: a name
    // cut there would be empty, and an empty name ends the list of macros.
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    // "C:\tools\mesh.v2.exe" gives "mesh.v2", while ".mesh" (dot at 0) and "mesh" (dot at -1) stay
    // whole.
    return dot > 0 ? file.left(dot) : file;
}

void RebuildMacrosMenu(QMenuBar *bar, const platform::Profile &profile, const std::function<void(int)> &run) {
    if (!bar) return;
    // The menu holding Tools/Macros..., menus and items searched from the
    // last; only the first found is rebuilt.
    QMenu *menu = nullptr;
    QAction *macrosItem = nullptr;
    const QList<QAction *> tops = bar->actions();
    for (int i = tops.size() - 1; i >= 0 && !menu; --i) {
        QMenu *m = tops[i]->menu();
        if (!m) continue;
        const QList<QAction *> items = m->actions();
        for (int j = items.size() - 1; j >= 0; --j)
            if (items[j]->property("commandId").toInt() == kMacrosMenuId) {
                menu = m;
                macrosItem = items[j];
                break;
            }
    }
    if (!menu) return;
    // Only the items this function made go: the menu's other items belong
    // to the frame's menu table, which keeps pointers to them.
    for (QAction *item : menu->actions())
        if (item->property("macroItem").toBool()) {
            menu->removeAction(item);
            // Deletion waits for the event loop, so an item whose own signal led to this rebuild
            // is not destroyed while still emitting.
            item->deleteLater();
        }
    // The macro items follow Tools/Macros... directly.
    QAction *before = nullptr;
    {
        // Looked up after the old items are gone, so the insertion point cannot be one of them.
        // When the macros item is last, it stays null and new items are appended.
        const QList<QAction *> rest = menu->actions();
        const qsizetype at = rest.indexOf(macrosItem);
        if (at >= 0 && at + 1 < rest.size()) before = rest[at + 1];
    }
    auto place = [&](QAction *a) {
        if (before) menu->insertAction(before, a);
        else menu->addAction(a);
        return a;
    };
    int slot = 0;
    for (int n = 1;; ++n) {
        const MacroRecord m = ReadMacro(profile, n, false);
        if (m.name.isEmpty()) break;
        // Made with the first macro, so an empty list adds no separator.
        if (n == 1) {
            QAction *sep = new QAction(menu);
            sep->setSeparator(true);
            sep->setProperty("macroItem", true);
            place(sep);
        }
        // Hidden macros use no slot. With macros 1 to 3 and 2 hidden, macro 3 gets slot 2 and
        // identifier 33073.
        if (!m.onMenu || slot >= kMacroSlots) continue;
        ++slot;
        QAction *a = place(new QAction(m.name, menu));
        a->setProperty("macroItem", true);
        a->setProperty("commandId", kMacrosMenuId + slot);
        // The handler needs its own copy, as slot goes on changing in the loop.
        const int k = slot;
        QObject::connect(a, &QAction::triggered, menu, [run, k] { run(k); });
    }
}

// Must count as RebuildMacrosMenu does, or an item would start the wrong macro. The count is
// raised before it is compared, so a k of 0 or less matches nothing and gives 0.
int MenuMacroNumber(const platform::Profile &profile, int k) {
    int count = 0;
    for (int n = 1;; ++n) {
        const MacroRecord m = ReadMacro(profile, n, false);
        if (m.name.isEmpty()) return 0;
        if (m.onMenu && ++count == k) return n;
    }
}

QStringList MacroArgumentList(const QString &arguments) { return QProcess::splitCommand(arguments); }

bool ConfirmMacroRun(const QString &command) {
    // Compares the bare file title, so folder, extension and case make no difference; other
    // programs go ahead unasked.
    if (MacroFileTitle(command).compare(QLatin1String(kFlattenerName), Qt::CaseInsensitive) != 0) return true;
    CCorviewApp *app = CCorviewApp::Instance();
    CMainFrame *frame = app ? app->MainFrame() : nullptr;
    CVzfDoc *doc = frame ? frame->ActiveDocument() : nullptr;
    if (!doc || !doc->Model()) return true;
    HandleList selected;
    doc->GetSelectionArray(selected, 1, 1);
    int trimmed = 0;
    for (kx_OBJ o : selected)
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) ++trimmed;
    // The question needs both a multiplier above 1 and at least one trimmed surface selected.
    if (kx_GetModelDivMult(doc->Model()) <= 1 || trimmed == 0) return true;
    const QString text =
        trimmed == 1
            ? QStringLiteral(
                  "There is a Trimmed Surface in the selection set and\nthe model divisions multiplier is "
                  "greater than 1.\nFlattening this surface could take a significant amount of time\nand/or "
                  "yield a large number of mesh triangles.\nContinue?")
            : QStringLiteral(
                  "There are Trimmed Surfaces in the selection set and\nthe model divisions multiplier is "
                  "greater than 1.\nFlattening these surfaces could take a significant amount of "
                  "time\nand/or "
                  "yield a large number of mesh triangles.\nContinue?");
    return platform::MessageBox(text, QString(), platform::MB_YESNO | platform::MB_ICONQUESTION) ==
           platform::IDYES;
}

bool StartMacro(platform::Profile &profile, int n, QWidget *parent) {
    const MacroRecord m = ReadMacro(profile, n, true);
    // Asked before the arguments prompt, so a user who declines has typed nothing in vain.
    if (!ConfirmMacroRun(m.command)) return false;
    QString arguments = m.arguments;
    if (m.promptForArgs) {
        CCmdLineArgsDlg dlg(parent);
        dlg.m_prompt = m.argsPrompt;
        if (dlg.exec() != QDialog::Accepted) return false;
        // The typed text replaces the stored arguments rather than adding to them.
        arguments = dlg.m_arguments;
    }
    return StartMacroProgram(m, arguments);
}

bool StartMacroProgram(const MacroRecord &m, const QString &arguments) {
    // The command is taken whole as the program and not split, so a path with blanks needs no
    // quotes.
    const QString program = m.command.trimmed();
    const QStringList args = MacroArgumentList(arguments);
    g_lastStart = QStringList{program} + args;
    // True from startDetached means only that the process was launched; its later exit status is
    // not seen here.
    if (program.isEmpty() || !QProcess::startDetached(program, args)) {
        platform::MessageBox(QStringLiteral("Cannot run macro: ") + m.name, QString(),
                             platform::MB_ICONWARNING);
        return false;
    }
    return true;
}

QStringList LastMacroStart() { return g_lastStart; }
