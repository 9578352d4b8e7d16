// What the views need of the application: the program settings, the redraw
// queue of the progressive drawing, the spin list, and a way to bring the
// command states up to date. The application implements it; views never
// reach the application object itself.
#pragma once

#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QString;
class QWidget;
struct ProgramSettings;
class CDIBBufferedView;
class CPolarGLView;
class CVzfDoc;
namespace platform {
class Profile;
}

class ViewHost {
public:
    virtual ~ViewHost() = default;
    virtual const ProgramSettings &Settings() const = 0;
    virtual void AddToRedrawQueue(CDIBBufferedView *view) = 0;
    virtual void RemoveFromRedrawQueue(CDIBBufferedView *view) = 0;
    virtual void AddToSpinList(CPolarGLView *view) = 0;
    virtual void RemoveFromSpinList(CPolarGLView *view) = 0;
    // Menus, bars and panes catch up with a change of the view.
    virtual void UpdateCommandUI() = 0;
    // A message in the status bar for a few seconds.
    virtual void ShowTimedStatusMessage(const QString &text) = 0;
    // A status text that stays until its owner clears it (a drag's line).
    virtual void SetViewStatusText(const void *owner, const QString &text) {
        (void)owner;
        ShowTimedStatusMessage(text);
    }
    virtual void ClearViewStatusText(const void *owner) { (void)owner; }

    // The host of the views of this process (null: views stand alone).
    static ViewHost *Current();
    static void SetCurrent(ViewHost *host);

    // ---- the views that open child frames of their own (report texts),
    // the parameter animation, and the defaults a view stores for the user
    // (Drag Settings, Name Tags, Auto Orientation).
    // The documents open in the program.
    virtual std::vector<CVzfDoc *> Documents() const = 0;
    // The area of the main window that holds the child frames (null while
    // there is no main window).
    virtual QMdiArea *ChildFrameArea() const = 0;
    // A new child frame around a view of the document, its title the prefix
    // and the document's title; the caller puts it in the area.
    virtual QMdiSubWindow *NewChildFrame(CVzfDoc *doc, QWidget *view, const QString &prefix) = 0;
    // The settings for a view to change, and the profile they are kept in
    // (the view writes the keys it changed).
    virtual ProgramSettings &ChangeableSettings() = 0;
    virtual platform::Profile &SettingsProfile() = 0;
    // Tools/Auto Orientation: stores and writes a changed mode and refreshes
    // the views of every model.
    virtual void SetOrientationMarks(int mode) = 0;
    // Runs the pending idle work (the steps of the progressive drawing) now.
    virtual void RunPendingIdleWork() = 0;
    // Draws every picture of the redraw queue to its end now, as the idle
    // work would (with the beep of each finished picture when asked for).
    virtual void FinishRedrawQueue() = 0;
};

// A view that must go while the document tells its views of a change (its
// object was destroyed, or is in error) has let go of what it held; this
// closes its child frame once the telling is over, after the words for the
// user when there are any (a message box with the given icon). No box may
// come up inside an update: its own event loop would run whatever work is
// waiting, in which the document may tell its views again and the view, its
// frame and the model may go while the update is still on the stack.
void CloseViewFrameLater(QWidget *view, const QString &message = QString(), int icon = 0);

// While a computation that lets events through holds the program busy (its
// Stop dialog is up), a road by which the user would change the model (a
// key, a press of the mouse in a view, a control of a panel) is refused:
// the busy words go to the status bar with a beep. True when refused.
bool RefusedWhileBusy();

// Guards a modeless window whose controls change the model (the parameter
// slider panel) as the views are guarded: while the program is busy a
// press, a key, a turn of the wheel or a close given to it or to a widget
// in it is refused as above, a move of a drag begun before is dropped, and
// the release that ends that drag is kept until the computation has ended.
// The guard goes with the window.
void GuardWhileBusy(QWidget *window);
