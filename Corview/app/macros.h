// User macros: outside programs installed in the profile (section
// "Macros", keys "Macro<n>:<field>") and started from the Macros dialog or
// from their items at the end of the Tools menu. A macro's program is
// started with an argument list, never through a shell.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QMenuBar;
class QWidget;
namespace platform {
class Profile;
}

struct MacroRecord {
    QString name;
    QString command;
    QString arguments;
    QString argsPrompt;
    bool promptForArgs = false;
    bool onMenu = false;
};

inline constexpr int kMacrosMenuId = 33071; // Tools/Macros...
inline constexpr int kFirstMacroId = 33072; // slot 1; slot k is 33071 + k
inline constexpr int kMacroSlots = 15;

// Macro n (from 1). forRunning: a missing prompt reads as the default
// prompt "Enter command line argument(s):" (empty when read for editing).
MacroRecord ReadMacro(const platform::Profile &profile, int n, bool forRunning);
void WriteMacro(platform::Profile &profile, int n, const MacroRecord &m);
// Deletes the six keys of macro n from the profile.
void ClearMacro(platform::Profile &profile, int n);
// The macros from 1 up to the first with an empty name.
int MacroCount(const platform::Profile &profile);
// Exchanges macros a and b in the profile.
void SwapMacros(platform::Profile &profile, int a, int b);
// The name a macro gets from its command: the file name after the last
// folder separator, up to its last full stop.
QString MacroFileTitle(const QString &command);

// Deletes the items after Tools/Macros... in the menu and adds a separator
// and one item per macro shown on the menu (at most 15, identifiers 33072
// on); run(k) is called with the rank k of the chosen item.
void RebuildMacrosMenu(QMenuBar *bar, const platform::Profile &profile, const std::function<void(int)> &run);
// The macro number of the k-th macro shown on the menu (0 when none).
int MenuMacroNumber(const platform::Profile &profile, int k);

// The program and the arguments of a macro's command line: the command
// and the arguments text split like a command line (double quotes group
// blanks; no other character has a meaning).
QStringList MacroArgumentList(const QString &arguments);
// Asks before a flattening program runs on large trimmed surfaces; true
// to go on.
bool ConfirmMacroRun(const QString &command);
// Starts macro n: asks for its arguments when it prompts (Cancel: false
// without a start) and starts its program without waiting. A program that
// cannot be started shows "Cannot run macro: " and the name. True when it
// started.
bool StartMacro(platform::Profile &profile, int n, QWidget *parent);
// Starts a macro's program with the given arguments text, not waiting for
// it; "Cannot run macro: " and the name when it cannot be started.
bool StartMacroProgram(const MacroRecord &m, const QString &arguments);
// The program and arguments of the last start (for the tests).
QStringList LastMacroStart();
