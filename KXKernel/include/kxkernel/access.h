/* Kernel start and stop, host callbacks, switches, diagnostics and the
 * system objects. */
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

KXAPI int kx_AccessInit(const int32_t *typeList);
KXAPI int kx_AccessDone(void);
KXAPI const char *kx_KernelVersion(void);
KXAPI const char *kx_GetCopyrightNotice(void);

KXAPI kx_CallbackFn kx_SetCallback(int slot, kx_CallbackFn fn);
KXAPI kx_CallbackFn kx_GetCallback(int slot);
KXAPI int kx_SetCallbacksEnabled(int value);
KXAPI int kx_GetCallbacksEnabled(void);
KXAPI int kx_InvokeCallback(int slot, void *arg);

KXAPI int kx_SetMCReversal(int value);
KXAPI int kx_GetMCReversal(void);
KXAPI uint32_t kx_SetKernelSwitches(uint32_t word);
KXAPI uint32_t kx_GetKernelSwitches(void);
KXAPI void kx_SetKernelSwitch(int bit, int on);
KXAPI int kx_GetKernelSwitch(int bit);
KXAPI void kx_RTreeEnable(void);

KXAPI void kx_SetDiagnosticPrint(const char *folder, const SDAI *traces);
KXAPI const char *kx_GetDiagnosticFolder(void);
KXAPI int kx_IsDiagnosticObject(int trace);

KXAPI kx_OBJ kx_SystemObject(const char *name);
KXAPI int kx_ListSystemObjects(SDAH *list);
KXAPI int kx_IsSystemObject(kx_OBJ obj);
KXAPI const char *kx_SystemObjectName(kx_OBJ obj);
KXAPI int kx_WhichSystemPlane(kx_OBJ obj);
KXAPI int kx_IsPlane(kx_OBJ obj);

/* Assertions: logs to "./vzferror.txt" and raises callback 7. */
KXAPI int kx_Assert(const char *expression, const char *file, int line);

KX_END_DECLS

#endif
