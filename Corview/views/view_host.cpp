#include "views/view_host.h"

namespace {
ViewHost *g_host = nullptr;
}

ViewHost *ViewHost::Current() { return g_host; }

void ViewHost::SetCurrent(ViewHost *host) { g_host = host; }
