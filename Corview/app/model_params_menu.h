// Edit/Model Parameters: the parameter groups of a model (ObjectLists whose
// members are all Variables the slider panel can move), one menu item per
// group after "Selection Set" (identifiers 38002 to 39000), and the panel
// opened on the selection or on a group.
#pragma once

#include "document/vzf_doc.h"

#include <functional>
#include <map>

class CMainFrame;
class QMenuBar;
class QMenu;

inline constexpr int kParamsSelectionSet = 38001;
inline constexpr int kFirstParameterGroup = 38002;
inline constexpr int kLastParameterGroup = 39000;

// True for an ObjectList whose every support is a slider Variable (a list
// without supports counts).
bool IsParameterGroup(kx_OBJ object);
// Appends the model's parameter groups in model order; the new count.
int GetParameterGroups(CVzfDoc &doc, HandleList &groups);
// The submenu that holds "Selection Set" (38001) in a menu bar, or null.
QMenu *ModelParametersMenu(QMenuBar *bar);
// Deletes the items after "Selection Set" and appends one item per group
// of the document (none without a document).
void RebuildModelParametersMenu(QMenuBar *bar, CVzfDoc *doc);
// Opens the panel for an item: the selection (38001) or the group of the
// identifier, listed again now. The panel, or null.
QWidget *OnModelParameters(CVzfDoc &doc, int id, QWidget *parent);
// "Selection Set" is enabled while the document has no open panel, its
// current set is not empty and every selected object is a slider Variable.
bool ParametersSelectionSetEnabled(CVzfDoc &doc);
// Binds the enabling of 38001 and the rebuilding of the submenu when it
// opens.
void BindModelParametersMenu(CMainFrame *frame, std::map<int, std::function<bool()>> &enablers);
