/* The entity type table, support patterns and the pattern letter service. */
#ifndef KXKERNEL_ENTITY_TYPES_H
#define KXKERNEL_ENTITY_TYPES_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

KXAPI extern const char kx_PATTERN_CHARS_OBJECT[];

KXAPI int kx_NTypes(void);
KXAPI int kx_GetTypeNo(const char *name);
KXAPI const char *kx_GetTypeName(int type);
KXAPI int kx_GetTypeClass(int type);
KXAPI char kx_GetTypeSubClass(int type);
KXAPI int kx_IsSupportedType(int type);
KXAPI int kx_IsVisibleType(int type);
KXAPI int kx_IsDraggableType(int type);
KXAPI int kx_IsWeightType(int type);
/* Copies the pattern into buf (at least 27 characters); returns its length. */
KXAPI int kx_GetTypePattern(int type, char *buf);
KXAPI int kx_SetTypePattern(int type, const char *pattern);
KXAPI int kx_ListAllTypes(SDAI *list);
KXAPI int kx_ListTypesToFile(FILE *file);
KXAPI void kx_PatternCharService(char letter, int strict, char *accepted, char *description);
KXAPI char kx_SubClassNameToPatternToken(const char *description);
KXAPI int kx_CanServeAs(kx_OBJ obj, char letter, int strict);
KXAPI int kx_NFixedSupports(int type);
KXAPI int kx_NFixedReals(int type);
KXAPI int kx_NFixedIntegers(int type);
KXAPI int kx_NFixedStrings(int type);
KXAPI int kx_MinSupportsRequired(int type);
KXAPI int kx_HasVariableRealSups(int type, int *fixedSupports, int *fixedReals, char *group);
KXAPI int kx_GetObjectSupportIndex(kx_OBJ obj, const char *letters);

KX_END_DECLS

#endif
