/* Attributes: typed named values registered on a model and held by the model
 * and its objects. */
#ifndef KXKERNEL_ATTRIBUTES_H
#define KXKERNEL_ATTRIBUTES_H

#include "error_codes.h"
#include "kxkernel_core.h"

KX_BEGIN_DECLS

enum { KX_ATTR_STRING = 0, KX_ATTR_BYTE = 1, KX_ATTR_INTEGER = 2, KX_ATTR_DOUBLE = 3 };
enum { KX_ATTR_TEMPORARY = 1, KX_ATTR_HEX = 2, KX_ATTR_SYSTEM = 4 };
/* A text holding a double quote, CR or LF, refused for a definition that is
 * written to the model file (one that is not TEMPORARY). */
enum { KX_ATTR_BADTEXT = KX_ERR_ATTR_BAD_TEXT };

typedef struct s_AttributeDef s_AttributeDef;
typedef struct s_AttributeValue s_AttributeValue;

KXAPI int kx_RegisterAttribute(kx_MODEL model, const char *name, int kind, int properties, s_AttributeDef **out);
KXAPI int kx_UnregisterAttribute(s_AttributeDef *def);
KXAPI int kx_FindAttribute(kx_MODEL model, const char *name, s_AttributeDef **out);
KXAPI int kx_GetAttributeData(const s_AttributeDef *def, const char **name, int *kind, int *properties);
KXAPI int kx_GetAttributeModel(const s_AttributeDef *def, kx_MODEL *model);
KXAPI int kx_SetAttributeProperties(s_AttributeDef *def, int properties);
KXAPI int kx_SetStringAttribute(kx_OBJ owner, s_AttributeDef *def, const char *text);
KXAPI int kx_SetBytesAttribute(kx_OBJ owner, s_AttributeDef *def, int size, const void *data);
KXAPI int kx_SetIntegerAttribute(kx_OBJ owner, s_AttributeDef *def, int32_t value);
KXAPI int kx_SetDoubleAttribute(kx_OBJ owner, s_AttributeDef *def, double value);
/* The string and byte getters copy into a caller buffer of bufSize bytes;
 * 607 when the value does not fit (nothing is written then). */
KXAPI int kx_GetStringAttribute(kx_OBJ owner, const s_AttributeDef *def, char *buf, size_t bufSize);
KXAPI int kx_GetBytesAttribute(kx_OBJ owner, const s_AttributeDef *def, void *buf, size_t bufSize);
/* Pointer into kernel storage (valid until the value changes), or null. */
KXAPI const char *kx_GetStringAttributePtr(kx_OBJ owner, const s_AttributeDef *def);
KXAPI int kx_GetIntegerAttribute(kx_OBJ owner, const s_AttributeDef *def, int32_t *value);
KXAPI int kx_GetDoubleAttribute(kx_OBJ owner, const s_AttributeDef *def, double *value);
KXAPI int kx_GetAttributeSize(kx_OBJ owner, const s_AttributeDef *def, int *size);
KXAPI int kx_HasAttrInstance(kx_OBJ owner, const s_AttributeDef *def);
KXAPI int kx_DeleteAttribute(kx_OBJ owner, s_AttributeDef *def);
KXAPI int kx_GetObjectAttrCount(kx_OBJ obj);
KXAPI int kx_GetModelAttrCount(kx_MODEL model);
KXAPI int kx_GetObjectAttr(kx_OBJ obj, int index, s_AttributeDef **out);
KXAPI int kx_GetModelAttr(kx_MODEL model, int index, s_AttributeDef **out);
KXAPI int kx_DelAllAttrInstancesFromObject(kx_OBJ obj);
KXAPI int kx_DelAllAttrInstancesFromModel(kx_MODEL model);
KXAPI int kx_DelAllAttributesFromModel(kx_MODEL model);
KXAPI int kx_CopyObjectAttribs(kx_OBJ dst, kx_OBJ src, int overwrite);
KXAPI int kx_CopyObjectAttribs2(kx_OBJ dst, kx_OBJ src, int overwrite, int keep);
KXAPI int kx_CopyModelAttribs(kx_MODEL dst, kx_MODEL src, int replace);
/* Value text of the owner's value: text form or byte form. Returns the full
 * length; the text is cut to fit bufSize. -1 without a value. */
KXAPI int kx_FormatAttributeValue(kx_OBJ owner, const s_AttributeDef *def, char *buf, size_t bufSize);
KXAPI int kx_SaveModelAttributes(kx_MODEL model, FILE *file);

KX_END_DECLS

#endif
