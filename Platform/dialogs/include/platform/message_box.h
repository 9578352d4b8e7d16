// Message boxes in the shape the programs expect: a text, a caption, one
// button set, one icon and the default button (the one Return presses: the
// first unless a flag names another), answering the button pressed. A hook
// lets a test or a batch run answer in place of the user; every box shown
// is also told to the hook's observers.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

enum MbFlags {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200
};
enum MbResult { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct MessageRecord {
    QString text;
    QString caption;
    int flags = 0;
};

// Shows the box (modal) and returns the button. With a hook installed the
// hook answers and no window is shown; without a window system the default
// button is the answer.
int MessageBox(const QString &text, const QString &caption = {}, int flags = MB_OK,
               QWidget *parent = nullptr);
// The answer of the box's default button (IDYES for the first button of
// a Yes/No box, IDNO for its second, ...).
int DefaultAnswer(int flags);
// Installs (or, with an empty function, removes) the answering hook.
void SetMessageBoxHook(std::function<int(const MessageRecord &)> hook);
// True while a hook answers in place of the user.
bool HasMessageBoxHook();

// The caption used when none is given ("Vesmar" for the modelling program).
void SetDefaultCaption(const QString &caption);

// Beeps of the given kind (MB_OK, MB_ICONWARNING, ...).
void Beep(int kind = MB_OK);
// Installs (or, with an empty function, removes) a hook that hears each
// beep in place of the speaker.
void SetBeepHook(std::function<void(int)> hook);

// Wait cursor for the length of a scope.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    void restore();

private:
    bool m_on = false;
};

} // namespace platform
