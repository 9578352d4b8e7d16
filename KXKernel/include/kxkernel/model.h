/* Models: the model list, model properties, layers, counts and extents.
 *
 * Return conventions: setters returning int give 0 on success or the kernel
 * error code their line names (kxkernel/error_codes.h); getters return the
 * value; counts and "1 when" answers are stated on their lines. Output
 * parameters are named "out" in each line's argument list; text buffers
 * are written with their terminating zero. */
#ifndef KXKERNEL_MODEL_H
#define KXKERNEL_MODEL_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

struct RTree;

/* (application name, host reference): the new model, or null (name null, empty, of 64 characters or more
 * or holding a blank, tab or line end, which the model file could not give back as its first word; out of
 * memory) */
KXAPI kx_MODEL kx_CreateModel(const char *application, void *hostRef);
/* (model or null): no result */
KXAPI void kx_DestroyModel(kx_MODEL model);
/* number of models in the list */
KXAPI int kx_NModels(void);
/* (index): the model at that place, or null outside 0 to count-1 */
KXAPI kx_MODEL kx_GetModelAtIndex(int index);
/* (model (and value)): the host reference (set returns the value stored) */
KXAPI void *kx_GetModelUpRef(kx_MODEL model);
/* (model (and value)): the host reference (set returns the value stored) */
KXAPI void *kx_SetModelUpRef(kx_MODEL model, void *ref);
/* (model): the model's R-tree or null */
KXAPI struct RTree *kx_GetModelRTree(kx_MODEL model);

/* (model): the application name (a pointer to the field) */
KXAPI const char *kx_GetModelApplication(kx_MODEL model);
/* (model, text): 44 when the text is null or has 64 characters or more; 71 when it is empty or holds a
 * blank, tab or line end (the model file's first word could not carry it) */
KXAPI int kx_SetModelApplication(kx_MODEL model, const char *text);
/* (model, tolerance kind): the tolerance for kind 0; 0.0 for any other kind */
KXAPI double kx_GetModelTolerance(kx_MODEL model, int kind);
/* (model, tolerance kind, value): stores the value only when kind is 0 and the value is finite, 0 or more
 * (a negative zero is stored as 0) */
KXAPI void kx_SetModelTolerance(kx_MODEL model, int kind, double value);
/* (model): units code */
KXAPI int kx_GetModelUnits(kx_MODEL model);
/* (model, code): 57 outside 0 to 8 */
KXAPI int kx_SetModelUnits(kx_MODEL model, int code);
/* (model): decimal places */
KXAPI int kx_GetModelPlaces(kx_MODEL model);
/* (model, places): 62 when the value, taken as unsigned, is above 15 (so also for a negative value) */
KXAPI int kx_SetModelPlaces(kx_MODEL model, int places);
/* (model): divisions multiplier */
KXAPI int kx_GetModelDivMult(kx_MODEL model);
/* (model, value): 64 for 0; 65 when the value, taken as unsigned, is above 10 */
KXAPI int kx_SetModelDivMult(kx_MODEL model, int value);
/* (model): the angle */
KXAPI double kx_GetModelLat(kx_MODEL model);
/* (model): the angle */
KXAPI double kx_GetModelLon(kx_MODEL model);
/* (model, angle): stores the latitude; 0, 74 (nothing stored) for an angle that is not finite, 59 outside
 * -90 to 90 (the range the model file's reader takes) */
KXAPI int kx_SetModelLat(kx_MODEL model, double angle);
/* (model, angle): stores the longitude; 0, 74 (nothing stored) for an angle that is not finite, 60
 * outside -360 to 360 (the range the model file's reader takes) */
KXAPI int kx_SetModelLon(kx_MODEL model, double angle);
/* (model): orthographic flag */
KXAPI int kx_GetModelOrtho(kx_MODEL model);
/* (model, flag): stores the orthographic flag as 0 or 1 (any nonzero flag is 1); 0 */
KXAPI int kx_SetModelOrtho(kx_MODEL model, int flag);
/* (model, out latitude, out longitude, out flag): fills the three; returns the flag */
KXAPI int kx_GetModelHomeView(kx_MODEL model, double *lat, double *lon, int *ortho);
/* (model, latitude, longitude, flag): sets the three in this order and returns 0; nothing is set when an
 * angle is refused as by kx_SetModelLat and kx_SetModelLon (74, 59, 60) */
KXAPI int kx_SetModelHomeView(kx_MODEL model, double lat, double lon, int ortho);
/* (model): pointer to the six-integer symmetry record */
KXAPI const int32_t *kx_GetModelSymmetry(kx_MODEL model);
/* Most rotational copies a model's symmetry holds (the copies box of the program's settings, the model
 * file and the legacy file's "/R" option all stop here) */
enum { kx_SYMMETRY_COPIES_MAX = 1000 };
/* (model, any, mirror x, y, z, rotation axis, copies less one): stores the symmetry; 0, or 58 (nothing
 * stored) unless the axis is 0 to 3, the copies less one 0 with no axis and 0 to kx_SYMMETRY_COPIES_MAX - 1
 * with one. A nonzero mirror flag is stored as 1, and the any-symmetry flag as 1 exactly when a mirror or a
 * rotation is set, whatever was passed, as the model file gives them back */
KXAPI int kx_SetModelSymmetry(kx_MODEL model, int any, int mx, int my, int mz, int axis, int copies);
/* (model, box (six doubles and valid flag)): copies the box into the extents; 74 (nothing copied) for a valid
 * box with a corner that is not finite, 67 for one with a minimum above its maximum */
KXAPI int kx_SetModelBBox(kx_MODEL model, const BBox *box);
/* (model (, index)): count; the comment, or null outside 0 to count-1 */
KXAPI int kx_NModelComments(kx_MODEL model);
/* (model (, index)): count; the comment, or null outside 0 to count-1 */
KXAPI const char *kx_GetModelComment(kx_MODEL model, int index);
/* (model, text or null): appends a copy; null removes every comment. A text the model file cannot
 * carry is refused: 608 with a line break, 610 longer than KX_TEXTVALUE_MAX (255) characters */
KXAPI int kx_AddModelComment(kx_MODEL model, const char *text);
/* (model (, index)): count; the line, or null outside 0 to count-1 */
KXAPI int kx_NModelPostLines(kx_MODEL model);
/* (model (, index)): count; the line, or null outside 0 to count-1 */
KXAPI const char *kx_GetModelPostLine(kx_MODEL model, int index);
/* (model, text or null): appends a copy; null removes every post line. Refused: 608 with a line
 * break, 610 longer than KX_POSTLINE_MAX (254) characters */
KXAPI int kx_AddModelPostLine(kx_MODEL model, const char *text);
/* (model): removes every post line; returns the number there was */
KXAPI int kx_ClearModelPostLines(kx_MODEL model);
/* (model, prefix): the first post line that begins with the prefix, or null */
/* (model, prefix): the first post line that begins with the prefix, or null (also for a null prefix) */
KXAPI const char *kx_GetPostLine(kx_MODEL model, const char *prefix);
/* (model, prefix, text): text null or prefix empty: nothing, 0. Otherwise replaces the first line that
 * begins with the prefix by the text and returns 1, or appends the text and returns 0; 608 or 610 for
 * a text refused as by kx_AddModelPostLine */
KXAPI int kx_SetPostLine(kx_MODEL model, const char *prefix, const char *text);
/* (model, buffer of 260 characters out): copies the model's file name (empty when it has none); no result */
KXAPI void kx_GetModelFilename(kx_MODEL model, char *buf);
/* (model, path): stores the file name; 0, or 87 when the path has 259 characters or more */
KXAPI int kx_SetModelFilename(kx_MODEL model, const char *path);
/* (model, buffer of 260 characters out): the file name without folder and extension, in capitals;
 * returns its length */
KXAPI int kx_GetModelTitle(kx_MODEL model, char *buf);
/* (model, buffer out): 0 (empty buffer) when there is no file name; else the folder of the file name including
 * its last separator, and 1 */
KXAPI int kx_GetModelPath(kx_MODEL model, char *buf);
/* (object): 1 when the object is in its model's accurate-evaluation list */
KXAPI int kx_NeedsAccurateEval(kx_OBJ obj);
/* (model (, SDAH)): copy a list in; empty it */
KXAPI void kx_SetModelAccObjs(kx_MODEL model, const SDAH *list);
/* (model (, SDAH)): copy a list in; empty it */
KXAPI void kx_ClearModelAccObjs(kx_MODEL model);
/* (model, SDAH): append every handle of the list (a handle already there is appended again); remove each
 * handle of the list, last first; both return the new size */
KXAPI int kx_AddModelAccObjs(kx_MODEL model, const SDAH *list);
/* (model, SDAH): append every handle of the list (a handle already there is appended again); remove each
 * handle of the list, last first; both return the new size */
KXAPI int kx_RemoveModelAccObjs(kx_MODEL model, const SDAH *list);
/* (model, bits): bits 0: the whole mask; otherwise 1 when the mask and the bits have a bit in common (and
 * the common part is positive as a signed number), else 0 */
KXAPI int kx_GetUseEvalTable(kx_MODEL model, int bits);
/* (model, mask): stores the mask and invalidates every object of the model */
KXAPI void kx_SetUseEvalTable(kx_MODEL model, int mask);
/* (model (, value)): the flag (set returns the value) */
KXAPI int kx_GetModelSuspendLastObj(kx_MODEL model);
/* (model (, value)): the flag (set returns the value) */
KXAPI int kx_SetModelSuspendLastObj(kx_MODEL model, int value);

/* (model, layer): 1 when the layer is 0 to 255 and on, else 0 */
KXAPI int kx_GetLayerState(kx_MODEL model, int layer);
/* (model, layer, on): 86 for a layer of 256 or more (taken as unsigned) */
KXAPI int kx_SetLayerState(kx_MODEL model, int layer, int on);
/* (model, on): every layer word := all ones when on is nonzero, else 0; returns 0 */
KXAPI int kx_SetAllLayers(kx_MODEL model, int on);
/* (model, layer, buffer of kx_LAYERNAME_SIZE characters out): copies the layer's name (empty when it has
 * none); 1 */
KXAPI int kx_GetLayerName(kx_MODEL model, int layer, char *buf);
/* (model, layer, text or null): 1 on success, 0 when refused */
KXAPI int kx_SetLayerName(kx_MODEL model, int layer, const char *text);
/* (model, name): the lowest layer 0 to 255 whose name equals the text (case-sensitive), or -1; the empty
 * text finds the first layer without a name */
KXAPI int kx_GetLayerNumber(kx_MODEL model, const char *name);

/* (model): object count */
KXAPI int kx_NObjects(kx_MODEL model);
/* (model): first object or null */
KXAPI kx_OBJ kx_GetModelFirstObj(kx_MODEL model);
/* (model, type number): cached count; 0 for no type */
/* (model, type number): cached count of the model's objects of the type; 0 for no type */
KXAPI int kx_NObjectsOfType(kx_MODEL model, int type);
/* (model, subclass letter): cached count; 0 for a letter without index */
KXAPI int kx_NObjectsOfSubClass(kx_MODEL model, char subclass);
/* (model, class (0 to 14), shown flag): shown flag 0: cached count. Otherwise the number of objects of the
 * class whose type is visible, whose visibility is above 0, whose layer is on and which are formatted */
KXAPI int kx_NObjectsOfClass(kx_MODEL model, int cls, int shown);
/* (model, class, shown flag, SDAH): appends (without emptying it first) the objects of the class that pass
 * the same test as above when the flag is set (all of the class when it is 0); returns the number appended */
KXAPI int kx_ListObjectsOfClass(kx_MODEL model, int cls, int shown, SDAH *list);
/* (model, SDAI of layers or null, SDAH): resizes the SDAH to and fills it with the objects in model order
 * whose visibility is above 0, that are not in error and are formatted, and whose layer is in the given list
 * (a null or empty list: whose layer is on); returns their number */
KXAPI int kx_ListVisibleEntities(kx_MODEL model, const SDAI *layers, SDAH *list);
/* (model, type number): cached last object, or null for no type */
KXAPI kx_OBJ kx_GetModelLastObjOfType(kx_MODEL model, int type);
/* (model, class): cached last object, or null outside 0 to 14 */
KXAPI kx_OBJ kx_GetModelLastObjOfClass(kx_MODEL model, int cls);
/* (model, subclass letter): cached last object, or null for a letter without index */
KXAPI kx_OBJ kx_GetModelLastObjOfSubClass(kx_MODEL model, char subclass);
/* (model): pointer to the model's six extents objects */
KXAPI kx_OBJ *kx_GetModelBBoxObjects(kx_MODEL model);

/* (model, symmetry flag, box out): fills the box and returns its valid flag: the R-tree's overall box
 * (single precision widened to double) when the model has an R-tree holding at least one entry, else the
 * stored extents; widened by kx_ApplySymmetryToBBox when the flag is set */
KXAPI int kx_GetModelBBox(kx_MODEL model, int symmetry, BBox *box);
/* (model, box): widens the box in place; 0 for an invalid box, which stays unchanged; callers use no other
 * result */
KXAPI int kx_ApplySymmetryToBBox(kx_MODEL model, BBox *box);
/* (model): kx_GetBBoxSize of the symmetry-widened box (the mean edge length; 0 when not valid) */
KXAPI double kx_GetModelSize(kx_MODEL model);
/* (model, out largest value or null): 10 when the box is not valid; else the number of digits */
KXAPI int kx_GetModelSignificantFigures(kx_MODEL model, double *largest);

/* (object): the object's own "DistTol" double attribute when it has one, else the model's tolerance */
KXAPI double kx_GetObjectTolerance(kx_OBJ obj);
/* (object, value): registers "DistTol" on the model when it is missing (kind DOUBLE, properties 4), then
 * sets the object's value; 0, 3 for an object outside a model, 74 for a value not finite, or the attribute error */
KXAPI int kx_SetObjectTolerance(kx_OBJ obj, double value);

KX_END_DECLS

#endif
