// What the views need of the application: the program settings, the redraw
// queue of the progressive drawing, the spin list, and a way to bring the
// command states up to date. The application implements it; views never
// reach the application object itself.
#pragma once

class QString;
struct ProgramSettings;
class CDIBBufferedView;
class CPolarGLView;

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
};
