/* Kernel start and stop, host callbacks, switches, diagnostics and the
 * system objects.
 *
 * Return conventions: kx_AccessInit and kx_AccessDone return 0; getters
 * return the value (texts are never null unless the line says so); "1
 * when" answers are 0 for no; setters return nothing unless their line
 * says otherwise. */
#ifndef KXKERNEL_ACCESS_H
#define KXKERNEL_ACCESS_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

KXAPI extern kx_OBJ kx_DEFAULTOBJECT;
KXAPI extern kx_OBJ kx_INVALIDOBJECT;
KXAPI extern kx_OBJ kx_BEAD0OBJECT;
KXAPI extern kx_OBJ kx_BEAD1OBJECT;
KXAPI extern kx_OBJ kx_PLANEX0OBJECT;
KXAPI extern kx_OBJ kx_PLANEY0OBJECT;
KXAPI extern kx_OBJ kx_PLANEZ0OBJECT;
KXAPI extern kx_OBJ kx_UNIFORM_OBJECT;
KXAPI extern const char kx_DEFAULTOBJECT_NAME[];
KXAPI extern const char kx_INVALIDOBJECT_NAME[];
KXAPI extern const char kx_BEAD0_NAME[];
KXAPI extern const char kx_BEAD1_NAME[];
KXAPI extern const char kx_PLANEX0_NAME[];
KXAPI extern const char kx_PLANEY0_NAME[];
KXAPI extern const char kx_PLANEZ0_NAME[];
KXAPI extern const char kx_UNIFORM_NAME[];
KXAPI extern const char kx_RAWOBJECT_NAME[];

/* (optional pointer to a list of 32-bit type numbers ended by -1, or null): 0 */
KXAPI int kx_AccessInit(const int32_t *typeList);
/* 0 */
KXAPI int kx_AccessDone(void);
/* the version text "2.81" */
KXAPI const char *kx_KernelVersion(void);
/* the maker's fixed notice text (a static text owned by the kernel) */
KXAPI const char *kx_GetCopyrightNotice(void);

/* (slot (0 to 13), function or null): the function passed */
KXAPI kx_CallbackFn kx_SetCallback(int slot, kx_CallbackFn fn);
/* (slot): the function stored, or null */
KXAPI kx_CallbackFn kx_GetCallback(int slot);
/* (new value): the previous value */
KXAPI int kx_SetCallbacksEnabled(int value);
/* the current value */
KXAPI int kx_GetCallbacksEnabled(void);
/* calls the host's callback of the slot when callbacks are enabled; returns 0 when they are disabled, else
 * nonzero (also for an empty slot). Slot 1 takes the record {model handle, path of 260 characters} into
 * which the host writes the model file's path. */
KXAPI int kx_InvokeCallback(int slot, void *arg);

/* (new value): the value stored */
KXAPI int kx_SetMCReversal(int value);
/* the current value */
KXAPI int kx_GetMCReversal(void);
/* (whole word): the word stored */
KXAPI uint32_t kx_SetKernelSwitches(uint32_t word);
/* the kernel switch word */
KXAPI uint32_t kx_GetKernelSwitches(void);
/* (bit number (0 to 31), on flag): no result; sets the bit when on is nonzero, else clears it */
KXAPI void kx_SetKernelSwitch(int bit, int on);
/* (bit number): 1 when the bit is set, else 0 */
KXAPI int kx_GetKernelSwitch(int bit);
/* no result; sets the R-tree switch (there is no way to clear it) */
KXAPI void kx_RTreeEnable(void);

/* (folder text or null; SDAI of trace numbers or null): no result */
KXAPI void kx_SetDiagnosticPrint(const char *folder, const SDAI *traces);
/* the stored folder text (never null) */
KXAPI const char *kx_GetDiagnosticFolder(void);
/* (trace number (positive)): 1 when the number is in the trace list, else 0; a negative number gives 0 */
KXAPI int kx_IsDiagnosticObject(int trace);

/* (name): the system object with exactly that name (case-sensitive), or null */
KXAPI kx_OBJ kx_SystemObject(const char *name);
/* (SDAH to fill): 8; the SDAH is resized to 8 and filled in table order */
KXAPI int kx_ListSystemObjects(SDAH *list);
/* (object handle): 1 for any of the eight, else 0 */
KXAPI int kx_IsSystemObject(kx_OBJ obj);
/* (object handle): its name, or the empty text for any other object */
KXAPI const char *kx_SystemObjectName(kx_OBJ obj);
/* (object handle): 1 for "*X=0", 2 for "*Y=0", 3 for "*Z=0", else 0 */
KXAPI int kx_WhichSystemPlane(kx_OBJ obj);
/* (object handle): 1 for a system plane or any object of the plane class (5) or the frame class (6), else 0 */
KXAPI int kx_IsPlane(kx_OBJ obj);

/* (expression, source file, line): appends the time, the expression and the
 * place to "vzferror.txt" in the diagnostic folder (kx_SetDiagnosticPrint;
 * nothing is logged while none is set or the log cannot be opened), then
 * raises callback 7 with a KXAssertNote; the result of kx_InvokeCallback. */
KXAPI int kx_Assert(const char *expression, const char *file, int line);

KX_END_DECLS

#endif
