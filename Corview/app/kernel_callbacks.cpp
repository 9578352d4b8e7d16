// The assertion box of the kernel's assertion slot; the other slots go to
// the documents.
#include "app/kernel_callbacks.h"

#include "document/kernel_events.h"

#include <platform/message_box.h>

#include <kxkernel/kxkernel_core.h>

#include <cstdlib>

namespace {

void KernelAssertionCallback(void *arg) {
    const auto *note = static_cast<const KXAssertNote *>(arg);
    const int answer =
        platform::MessageBox(AssertionText(note->file, note->line), QStringLiteral("Assertion failed"),
                             platform::MB_YESNO | platform::MB_ICONERROR);
    if (answer == platform::IDNO) std::_Exit(3);
}

} // namespace

QString AssertionText(const char *file, int line) {
    QString first =
        QStringLiteral("File: %1 Line %2\n\n").arg(QString::fromLatin1(file ? file : "")).arg(line);
    first = first.left(200);
    return first +
           QStringLiteral(
               "Vesmar has trapped an internal error. Choose No to terminate the program and lose "
               "changes. If you choose Yes, the program may be in an unstable state - save\n"
               "your work in a new file and exit as soon as possible. If upon restarting Vesmar there "
               "is unusual program behavior, then switch to any other open applications (press "
               "Alt+Tab),\n"
               "save your work, exit, then restart Windows.\n"
               "See the section \"Assertions, long filenames and things that go bump in the night.\" "
               "of the manual; if the error persists, contact Norvane support.\n");
}

void InstallKernelCallbacks() { InstallKernelCallbacks(&KernelAssertionCallback); }
