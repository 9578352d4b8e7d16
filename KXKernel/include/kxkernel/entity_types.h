/* The entity type table, support patterns and the pattern letter service.
 *
 * Return conventions: lookups by type number answer for "no type" as each
 * line says (null, 0, '0' or -1); counts are returned as int; text
 * buffers ("out") must hold at least 27 characters and are always
 * terminated. */
#ifndef KXKERNEL_ENTITY_TYPES_H
#define KXKERNEL_ENTITY_TYPES_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

KXAPI extern const char kx_PATTERN_CHARS_OBJECT[];

/* number of types (194) */
KXAPI int kx_NTypes(void);
/* (type name): its number, or -1; the name comparison ignores letter case */
KXAPI int kx_GetTypeNo(const char *name);
/* (type number): the name, or null for no type */
KXAPI const char *kx_GetTypeName(int type);
/* (type number): class 0 to 14, or 0 for no type */
KXAPI int kx_GetTypeClass(int type);
/* (type number): subclass letter, or '0' for no type */
KXAPI char kx_GetTypeSubClass(int type);
/* (type number): the supported flag (0 or 1); 1 for no type */
KXAPI int kx_IsSupportedType(int type);
/* (type number): the flag (0 or 1); 0 for no type */
KXAPI int kx_IsVisibleType(int type);
/* (type number): the flag (0 or 1); 0 for no type */
KXAPI int kx_IsDraggableType(int type);
/* (type number, reals count out, integers count out, location size out): the leading reals and integers
 * of an object of the type that a drag rewrites, and how many of the location values x, y, z, t, u, v
 * describe the dragged location (3 a point, 4 adds t, 5 adds u and v, 6 adds t, u and v). The integers count
 * is set to 0 first. A type that cannot be dragged, or a point or magnet type outside the drag table, logs an
 * assertion; a subclass outside the table leaves the reals count and the location size unchanged. */
KXAPI void kx_GetDragDimensions(int type, int *reals, int *integers, int *sumOfDims);
/* (type number): the flag (0 or 1); 0 for no type */
KXAPI int kx_IsWeightType(int type);
/* Copies the pattern into buf (at least 27 characters); returns its length. */
KXAPI int kx_GetTypePattern(int type, char *buf);
/* (type number, new pattern): 1 after replacing the pattern; 0 (nothing changed) for no type or a pattern of
 * more than 25 characters */
KXAPI int kx_SetTypePattern(int type, const char *pattern);
/* (SDAI): resizes it to the number of types and fills it with the type numbers in name order; returns the
 * count */
KXAPI int kx_ListAllTypes(SDAI *list);
/* (open text file): writes the table of numbers and names; returns the number of types */
KXAPI int kx_ListTypesToFile(FILE *file);
/* (letter, strict flag, accepted-set buffer or null, description buffer or null): fills the buffers that are
 * given (see the letter table); returns nothing */
KXAPI void kx_PatternCharService(char letter, int strict, char *accepted, char *description);
/* (description text): the object letter whose description equals the text exactly, 'f' for "real", or the
 * character 0 */
KXAPI char kx_SubClassNameToPatternToken(const char *description);
/* (object handle, letter, strict flag): 1 when the object may fill that letter, else 0 */
KXAPI int kx_CanServeAs(kx_OBJ obj, char letter, int strict);
/* (type number): the number of object, real (d t f K), integer (i T b) or text (g) letters before the first
 * "("; 0 for an empty pattern */
KXAPI int kx_NFixedSupports(int type);
/* (type number): the number of object, real (d t f K), integer (i T b) or text (g) letters before the first
 * "("; 0 for an empty pattern */
KXAPI int kx_NFixedReals(int type);
/* (type number): the number of object, real (d t f K), integer (i T b) or text (g) letters before the first
 * "("; 0 for an empty pattern */
KXAPI int kx_NFixedIntegers(int type);
/* (type number): the number of object, real (d t f K), integer (i T b) or text (g) letters before the first
 * "("; 0 for an empty pattern */
KXAPI int kx_NFixedStrings(int type);
/* (type number): the number of object letters in the whole pattern, groups included (each group letter once) */
KXAPI int kx_MinSupportsRequired(int type);
/* (type number, out fixed-support count, out fixed-real count, out group letters (at least 27 characters)):
 * 1 when the pattern has a group: copies the letters between the first "(" and the next ")" and counts the
 * object and real letters of the pattern without the group and its parentheses; 0 when it has none (then all
 * its letters are counted and the group text is empty) */
KXAPI int kx_HasVariableRealSups(int type, int *fixedSupports, int *fixedReals, char *group);
/* (object handle, set of letters): 0 when no letter of the object's pattern is in the set; else 1 plus the
 * number of object letters that stand before the first pattern letter that is in the set (the 1-based
 * support position of that letter) */
KXAPI int kx_GetObjectSupportIndex(kx_OBJ obj, const char *letters);

KX_END_DECLS

#endif
