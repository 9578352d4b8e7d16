// The child windows of the main window that the commands bound beside the
// dialogs open for a model: the window side sets the maker of its child
// window class at start-up.
#pragma once

#include <functional>

class CVzfDoc;
class QMdiSubWindow;
class QString;
class QWidget;

// Makes a child window of doc's that shows view, titled after the prefix
// (not yet added to the main window).
using ChildWindowMaker = std::function<QMdiSubWindow *(CVzfDoc *doc, QWidget *view, const QString &titlePrefix)>;

void SetChildWindowMaker(ChildWindowMaker maker);
// The child window from the maker; null when none is set.
QMdiSubWindow *MakeChildWindow(CVzfDoc *doc, QWidget *view, const QString &titlePrefix);
