// The Select menu on the main frame: its commands bound to the active
// document, their enabling and check marks (menu items and toolbar
// buttons), the dialogs of By Name, By Layer and Class Filters, and the
// windows of pending support picks.
#pragma once

#include <functional>
#include <map>

class CMainFrame;
class CVzfDoc;
class QWidget;

// Binds the Select commands and the enabling tests of their items.
void BindSelectCommands(CMainFrame *frame, std::map<int, std::function<bool()>> &enablers);
// Brings the check marks of the Select items and filter buttons up to date
// (called with every update of the command states).
void UpdateSelectMarks(CMainFrame *frame);

// Select/By Name, Select/By Layer and Select/Class Filters on a document:
// the dialog, then the document applies it. False when cancelled.
bool OnSelectByName(CVzfDoc &doc, QWidget *parent);
bool OnSelectByLayer(CVzfDoc &doc, QWidget *parent);
bool OnClassFilters(CVzfDoc &doc, QWidget *parent);
