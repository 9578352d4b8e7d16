/*
 * Keeps the process-wide host pointer, null until set and never deleted here.
 */
#include "language/language_host.h"

namespace {
LanguageHost *g_host = nullptr;
}

LanguageHost *LanguageHost::Current() { return g_host; }

void LanguageHost::SetCurrent(LanguageHost *host) { g_host = host; }
