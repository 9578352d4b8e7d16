// Kernel start and stop, host callbacks, switches, diagnostic settings and the
// eight system objects; the assertion report.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/kx_internal.h"
#include "core/trace_files.h"
#include "kxkernel/access.h"
#include "kxkernel/object.h"
#include "kxkernel/undo.h"
#include "nurbs/nurbs_internal.h"

extern "C" {
// Holds the kernel's process-wide state and its eight system objects, the shared default, empty,
// bead, plane and uniform handles that other code compares by address. Start resets the settings,
// prepares the type table and makes the objects anew; stop frees them, so the handles are null
// before the first start and after a stop. Each handle is kept twice, in its global variable and
// in the kernel state, and start and stop update both and then the address range that speeds up
// lookups. Switches, callbacks and diagnostic settings are plain reads and writes of that state,
// and a failed assertion goes to the log file and then to the host's callback.
kx_OBJ kx_DEFAULTOBJECT = nullptr;
kx_OBJ kx_INVALIDOBJECT = nullptr;
kx_OBJ kx_BEAD0OBJECT = nullptr;
kx_OBJ kx_BEAD1OBJECT = nullptr;
kx_OBJ kx_PLANEX0OBJECT = nullptr;
kx_OBJ kx_PLANEY0OBJECT = nullptr;
kx_OBJ kx_PLANEZ0OBJECT = nullptr;
kx_OBJ kx_UNIFORM_OBJECT = nullptr;
const char kx_DEFAULTOBJECT_NAME[] = "*";
const char kx_INVALIDOBJECT_NAME[] = "*EMPTY*";
const char kx_BEAD0_NAME[] = "*0";
const char kx_BEAD1_NAME[] = "*1";
const char kx_PLANEX0_NAME[] = "*X=0";
const char kx_PLANEY0_NAME[] = "*Y=0";
const char kx_PLANEZ0_NAME[] = "*Z=0";
const char kx_UNIFORM_NAME[] = "*UNIFORM";
// Not in systemNames, so kx_SystemObject does not find this name.
const char kx_RAWOBJECT_NAME[] = "**NO INIT**";
}

namespace {

// The order is a contract: systemNames and KernelState::system use the same indexes, kernelStarted
// tests index 0, and kx_WhichSystemPlane expects the three planes at 4 to 6.
kx_OBJ *const systemHandles[8] = {&kx_DEFAULTOBJECT, &kx_INVALIDOBJECT, &kx_BEAD0OBJECT,
                                  &kx_BEAD1OBJECT,   &kx_PLANEX0OBJECT, &kx_PLANEY0OBJECT,
                                  &kx_PLANEZ0OBJECT, &kx_UNIFORM_OBJECT};
const char *const systemNames[8] = {kx_DEFAULTOBJECT_NAME, kx_INVALIDOBJECT_NAME, kx_BEAD0_NAME,
                                    kx_BEAD1_NAME,         kx_PLANEX0_NAME,       kx_PLANEY0_NAME,
                                    kx_PLANEZ0_NAME,       kx_UNIFORM_NAME};

// The fits of the NURBS family report failed argument checks through the
// assertion routine below.
[[maybe_unused]] const bool fitAssertionsReported = (kx::nurbs::SetAssertReporter(kx_Assert), true);

// The lowest and highest address among the system objects: most objects
// asked about lie outside and are answered by two comparisons.
uintptr_t systemLow = 1, systemHigh = 0;

// Must run whenever the handles change, since systemIndex trusts this range. With no object left,
// low stays above high and every address is rejected.
void noteSystemRange() {
    systemLow = UINTPTR_MAX;
    systemHigh = 0;
    for (int i = 0; i < 8; ++i)
        if (const kx_OBJ o = *systemHandles[i]) {
            systemLow = std::min(systemLow, reinterpret_cast<uintptr_t>(o));
            systemHigh = std::max(systemHigh, reinterpret_cast<uintptr_t>(o));
        }
}

// The range test also turns away a null object, which would otherwise match a handle that is still
// null.
int systemIndex(kx_OBJ o) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(o);
    if (a < systemLow || a > systemHigh) return -1;
    for (int i = 0; i < 8; ++i)
        if (*systemHandles[i] == o) return i;
    return -1;
}

} // namespace

namespace kxi {

// The state is built on the first call, so code that runs during static initialisation can use it
// whatever the order of the source files.
KernelState &state() {
    static KernelState s;
    return s;
}

bool kernelStarted() { return state().system[0] != nullptr; }

// Returns 0 when callbacks are switched off and 1 when one was called. With no callback in the
// slot, or a slot out of range, it returns the enable value itself, which need not be 1.
int invokeCallback(int slot, void *arg) {
    KernelState &s = state();
    if (s.callbacksEnabled == 0) return 0;
    if (slot >= 0 && slot < KXCB_NSLOTS && s.callbacks[slot]) {
        s.callbacks[slot](arg);
        return 1;
    }
    return s.callbacksEnabled;
}

// The copy comes from malloc, so the caller releases it with free. The result is null for a null
// text and also when memory runs out.
char *dupString(const char *s) {
    if (!s) return nullptr;
    const size_t n = std::strlen(s) + 1;
    char *p = static_cast<char *>(std::malloc(n));
    if (p) std::memcpy(p, s, n);
    return p;
}

} // namespace kxi

extern "C" {

int kx_AccessInit(const int32_t *typeList) {
    kxi::KernelState &s = kxi::state();
    kx_SetDiagnosticPrint(nullptr, nullptr);
    s.switches = 0;
    s.mcReversal = 1;
    // The host's callbacks are dropped here, so they have to be set after the start. The
    // callbacksEnabled value is not touched.
    for (auto &cb : s.callbacks)
        cb = nullptr;
    kxi::undoKernelStarted();
    kxi::prepareTypeTable();
    if (typeList) {
        // A list marks every type unsupported, then the listed numbers
        // supported again; the list ends at its -1.
        kxi::markAllTypesSupported(false);
        // A list holding just -1 leaves all types unsupported; one without the closing -1 would be
        // read past its end.
        for (const int32_t *p = typeList; *p != -1; ++p)
            kxi::setTypeSupported(*p, true);
    }
    for (int i = 0; i < 8; ++i) {
        // A repeated start replaces the objects, so handles the host copied earlier are no longer
        // valid.
        if (*systemHandles[i]) kxi::freeObject(*systemHandles[i]);
        kx_OBJ o = kxi::allocObject(-1);
        if (o) {
            std::snprintf(o->name, sizeof o->name, "%s", systemNames[i]);
            o->flags = 266;
            o->id = -1;
        }
        *systemHandles[i] = o;
        s.system[i] = o;
    }
    noteSystemRange();
    kx_RedimSDAP(&s.models, 0);
    return 0;
}

int kx_AccessDone(void) {
    kxi::KernelState &s = kxi::state();
    for (int i = 0; i < 8; ++i) {
        if (*systemHandles[i]) kxi::freeObject(*systemHandles[i]);
        *systemHandles[i] = nullptr;
        s.system[i] = nullptr;
    }
    noteSystemRange();
    // The journals of the models still in the list are closed (their files
    // removed) before the list forgets them.
    kx_UndoEnable(0);
    kx_RedimSDAP(&s.models, 0);
    return 0;
}

const char *kx_KernelVersion(void) { return "2.81"; }

const char *kx_GetCopyrightNotice(void) {
    return "KXKernel geometry kernel. All rights reserved by its makers.";
}

// Returns the function passed in, not the one it replaces, even when the slot is out of range and
// nothing is stored.
kx_CallbackFn kx_SetCallback(int slot, kx_CallbackFn fn) {
    if (slot >= 0 && slot < KXCB_NSLOTS) kxi::state().callbacks[slot] = fn;
    return fn;
}

kx_CallbackFn kx_GetCallback(int slot) {
    return (slot >= 0 && slot < KXCB_NSLOTS) ? kxi::state().callbacks[slot] : nullptr;
}

// Returns the previous value, so a caller can switch callbacks off for a while and then restore
// it.
int kx_SetCallbacksEnabled(int value) {
    const int old = kxi::state().callbacksEnabled;
    kxi::state().callbacksEnabled = value;
    return old;
}

int kx_GetCallbacksEnabled(void) { return kxi::state().callbacksEnabled; }

int kx_InvokeCallback(int slot, void *arg) { return kxi::invokeCallback(slot, arg); }

int kx_SetMCReversal(int value) { return kxi::state().mcReversal = value; }
int kx_GetMCReversal(void) { return kxi::state().mcReversal; }
uint32_t kx_SetKernelSwitches(uint32_t word) { return kxi::state().switches = word; }
uint32_t kx_GetKernelSwitches(void) { return kxi::state().switches; }

void kx_SetKernelSwitch(int bit, int on) {
    if (bit < 0 || bit > 31) return;
    if (on)
        kxi::state().switches |= (1u << bit);
    else
        kxi::state().switches &= ~(1u << bit);
}

int kx_GetKernelSwitch(int bit) {
    if (bit < 0 || bit > 31) return 0;
    return (kxi::state().switches >> bit) & 1u;
}

void kx_RTreeEnable(void) { kxi::state().rtreeSwitch = 1; }

void kx_SetDiagnosticPrint(const char *folder, const SDAI *traces) {
    kxi::KernelState &s = kxi::state();
    if (!folder) {
        s.diagFolder[0] = '\0';
    } else {
        // The folder holds at most 319 characters; a longer text is cut.
        std::snprintf(s.diagFolder, sizeof s.diagFolder, "%s", folder);
        size_t n = std::strlen(s.diagFolder);
        // Trailing separators of either kind go, so "logs//" is kept as "logs".
        while (n > 0 && (s.diagFolder[n - 1] == '\\' || s.diagFolder[n - 1] == '/'))
            s.diagFolder[--n] = '\0';
    }
    for (auto &t : s.traces)
        t = 0;
    if (traces) {
        // Only the first ten entries are looked at, and the positive ones are packed to the front:
        // 0, 5, -2, 7 is stored as 5, 7 with zeros after.
        const int n = traces->count < 10 ? traces->count : 10;
        int slot = 0;
        for (int i = 0; i < n; ++i)
            if (traces->data[i] > 0) s.traces[slot++] = traces->data[i];
    }
}

const char *kx_GetDiagnosticFolder(void) { return kxi::state().diagFolder; }

int kx_IsDiagnosticObject(int trace) {
    // Unused trace slots hold 0, so without this test a trace of 0 would be found.
    if (trace <= 0) return 0;
    for (int t : kxi::state().traces)
        if (t == trace) return 1;
    return 0;
}

kx_OBJ kx_SystemObject(const char *name) {
    if (!name) return nullptr;
    for (int i = 0; i < 8; ++i)
        if (std::strcmp(name, systemNames[i]) == 0) return *systemHandles[i];
    return nullptr;
}

// Returns 8 even when the list could not be sized, so the caller has to check the list's data.
int kx_ListSystemObjects(SDAH *list) {
    kx_RedimSDAH(list, 8);
    for (int i = 0; i < 8 && list->data; ++i)
        list->data[i] = *systemHandles[i];
    return 8;
}

int kx_IsSystemObject(kx_OBJ obj) { return systemIndex(obj) >= 0 ? 1 : 0; }

const char *kx_SystemObjectName(kx_OBJ obj) {
    const int i = systemIndex(obj);
    return i >= 0 ? systemNames[i] : "";
}

int kx_WhichSystemPlane(kx_OBJ obj) {
    const int i = systemIndex(obj);
    // Index 4, 5 or 6 becomes 1, 2 or 3 for the X, Y or Z plane: "*Y=0" has index 5 and gives 2.
    // Anything else gives 0.
    return (i >= 4 && i <= 6) ? i - 3 : 0;
}

int kx_IsPlane(kx_OBJ obj) {
    if (!obj) return 0;
    if (kx_WhichSystemPlane(obj)) return 1;
    // The other system objects are answered here, before the class is asked for.
    if (kx_IsSystemObject(obj)) return 0;
    const int c = kx_GetObjectClass(obj);
    return (c == 5 || c == 6) ? 1 : 0;
}

int kx_Assert(const char *expression, const char *file, int line) {
    if (!expression) expression = "";
    if (!file) file = "";
    char text[800];
    std::snprintf(text, sizeof text, "%s\nFile: %s Line %i\n", expression, file, line);
    // The log goes only into the diagnostic folder the host set (none by
    // default); it may be unwritable or no regular file, and the report still
    // goes to the host.
    if (FILE *f = kxi::openLogForAppend(kxi::diagnosticFilePath("vzferror.txt"))) {
        char stamp[64];
        std::time_t t = std::time(nullptr);
        std::tm tmv{};
        localtime_r(&t, &tmv);
        static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // The ctime layout, with English names whatever the locale.
        std::snprintf(stamp, sizeof stamp, "%s %s %2d %02d:%02d:%02d %d\n", days[tmv.tm_wday],
                      months[tmv.tm_mon], tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec,
                      tmv.tm_year + 1900);
        std::fprintf(f, "\n%s%s", stamp, text);
        std::fclose(f);
    }
    // The note lives on this stack frame and borrows the caller's texts, so a callback that needs
    // them later must copy them.
    KXAssertNote note{file, line, expression};
    return kxi::invokeCallback(KXCB_ASSERTION, &note);
}

} // extern "C"
