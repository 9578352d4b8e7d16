// The handlers of the kernel's host callback slots that concern documents:
// read reports, object errors, temporary file names, objects created,
// destroyed and replaced.
#pragma once

#include <kxkernel/kxkernel_core.h>

// Installs the handlers in the order 0, 2, 1, 3, 4, 6, 7; the assertion
// slot gets the given handler (null: the assertion is written to the error
// stream and the program goes on).
void InstallKernelCallbacks(kx_CallbackFn assertion);
