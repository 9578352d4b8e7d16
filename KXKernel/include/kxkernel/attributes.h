/* Attributes: typed named values registered on a model and held by the model
 * and its objects.
 *
 * Return conventions: every int function returns 0 on success or an
 * attribute error code (KX_ERR_ATTR_*, KX_ERR_OUT_OF_MEMORY); definitions
 * and values come back through "out" parameters, written only on success. */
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

/* (model, name, kind, properties, out definition): 600 for a kind outside 0..3, 601 for properties of 8 or
 * more (taken unsigned), 602 when the model already has a definition of that name, 608 when the definition
 * is written to the model file (not temporary) and its name could not be read back from it (empty, longer
 * than 255 characters, or holding a blank, a control character or one of the characters " ( ) . , ; : / * -).
 * Otherwise appends a new definition, stores it in the out-parameter and 2 when out of memory. */
KXAPI int kx_RegisterAttribute(kx_MODEL model, const char *name, int kind, int properties, s_AttributeDef **out);
/* (definition): deletes the definition's value from every object of its model that holds any attribute
 * value, then from the model, removes the definition from the model's list and frees it. 604 when it is not
 * in the list. */
KXAPI int kx_UnregisterAttribute(s_AttributeDef *def);
/* (model, name, out definition or null): looks the name up in the model's definitions (hash first, then
 * exact byte comparison, first match in registration order); 0 with the definition, or 604 with null */
KXAPI int kx_FindAttribute(kx_MODEL model, const char *name, s_AttributeDef **out);
/* (definition, out name pointer, out kind, out properties (each may be null)): the name points into the
 * definition; 0 */
KXAPI int kx_GetAttributeData(const s_AttributeDef *def, const char **name, int *kind, int *properties);
/* (definition, out model): 0 */
KXAPI int kx_GetAttributeModel(const s_AttributeDef *def, kx_MODEL *model);
/* (definition, properties): 601 for 8 or more; otherwise replaces the properties */
KXAPI int kx_SetAttributeProperties(s_AttributeDef *def, int properties);
/* (owner, definition, text or null): stores a copy of the text (size = length + 1); a null text empties the
 * value */
KXAPI int kx_SetStringAttribute(kx_OBJ owner, s_AttributeDef *def, const char *text);
/* (owner, definition, size, data or null): stores a copy of size bytes; null data empties the value; 610 for
 * more than 256 bytes on a definition written to the model file (the reader keeps no more) */
KXAPI int kx_SetBytesAttribute(kx_OBJ owner, s_AttributeDef *def, int size, const void *data);
/* (owner, definition, integer): stores the integer */
KXAPI int kx_SetIntegerAttribute(kx_OBJ owner, s_AttributeDef *def, int32_t value);
/* (owner, definition, double): stores the double */
KXAPI int kx_SetDoubleAttribute(kx_OBJ owner, s_AttributeDef *def, double value);
/* The string and byte getters copy into a caller buffer of bufSize bytes;
 * 607 when the value does not fit (nothing is written then). */
KXAPI int kx_GetStringAttribute(kx_OBJ owner, const s_AttributeDef *def, char *buf, size_t bufSize);
/* (owner, definition, buffer): 603 unless BYTE; 605 without a value; copies size bytes */
KXAPI int kx_GetBytesAttribute(kx_OBJ owner, const s_AttributeDef *def, void *buf, size_t bufSize);
/* Pointer into kernel storage (valid until the value changes), or null. */
KXAPI const char *kx_GetStringAttributePtr(kx_OBJ owner, const s_AttributeDef *def);
/* (owner, definition, out integer): 603 unless INTEGER; 605 without a value */
KXAPI int kx_GetIntegerAttribute(kx_OBJ owner, const s_AttributeDef *def, int32_t *value);
/* (owner, definition, out double): 603 unless DOUBLE; 605 without a value */
KXAPI int kx_GetDoubleAttribute(kx_OBJ owner, const s_AttributeDef *def, double *value);
/* (owner, definition, out size): 605 without a value. Otherwise the size: string length + 1 (0 for an empty
 * string), the byte count, 4 or 8. */
KXAPI int kx_GetAttributeSize(kx_OBJ owner, const s_AttributeDef *def, int *size);
/* (owner, definition): 0 when the owner holds a value of the definition, 605 when not (note the sense) */
KXAPI int kx_HasAttrInstance(kx_OBJ owner, const s_AttributeDef *def);
/* (owner, definition): 605 without a value. Otherwise removes the value and frees it (with its data for
 * STRING and BYTE). */
KXAPI int kx_DeleteAttribute(kx_OBJ owner, s_AttributeDef *def);
/* (object): the number of values the object holds */
KXAPI int kx_GetObjectAttrCount(kx_OBJ obj);
/* (model): the number of model-level values (not of definitions) */
KXAPI int kx_GetModelAttrCount(kx_MODEL model);
/* (object or model, index, out definition): the definition of the owner's value at that 0-based index (in
 * the order the values were added); 606 with null when the index is not below the count */
KXAPI int kx_GetObjectAttr(kx_OBJ obj, int index, s_AttributeDef **out);
/* (object or model, index, out definition): the definition of the owner's value at that 0-based index (in
 * the order the values were added); 606 with null when the index is not below the count */
KXAPI int kx_GetModelAttr(kx_MODEL model, int index, s_AttributeDef **out);
/* (object): frees every value of the object 0 */
KXAPI int kx_DelAllAttrInstancesFromObject(kx_OBJ obj);
/* (model): frees every model-level value 0 */
KXAPI int kx_DelAllAttrInstancesFromModel(kx_MODEL model);
/* (model): frees every definition and empties the list (values must already be gone); 0 */
KXAPI int kx_DelAllAttributesFromModel(kx_MODEL model);
/* (destination object, source object, overwrite flag): as kx_CopyObjectAttribs2 with the keep flag 0 */
KXAPI int kx_CopyObjectAttribs(kx_OBJ dst, kx_OBJ src, int overwrite);
/* (destination, source, overwrite flag, keep flag): nothing when destination and source are the same object.
 * With the overwrite flag set and the keep flag clear, first deletes all of the destination's values. Then,
 * for each value of the source in order, gives the destination a value of the same definition with the
 * source's data, through the setter of the kind. The first error ends the copy and is returned. */
KXAPI int kx_CopyObjectAttribs2(kx_OBJ dst, kx_OBJ src, int overwrite, int keep);
/* (destination model, source model, replace flag): with the flag set, first frees the destination's
 * model-level values. Then, for each model-level value of the source: finds the definition of that name in
 * the destination; registers one with the source definition's kind and properties when it is missing; skips
 * the value when the destination's definition has another kind; otherwise copies the value. The first error
 * is returned. */
KXAPI int kx_CopyModelAttribs(kx_MODEL dst, kx_MODEL src, int replace);
/* Value text of the owner's value: text form or byte form. Returns the full
 * length; the text is cut to fit bufSize. -1 without a value. */
KXAPI int kx_FormatAttributeValue(kx_OBJ owner, const s_AttributeDef *def, char *buf, size_t bufSize);
/* (model, open text file): the same lines written to the file; 0, or 84 when a write fails */
KXAPI int kx_SaveModelAttributes(kx_MODEL model, FILE *file);

KX_END_DECLS

#endif
