/* Models: the model list, model properties, layers, counts and extents. */
#ifndef KXKERNEL_MODEL_H
#define KXKERNEL_MODEL_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

struct RTree;

KXAPI kx_MODEL kx_CreateModel(const char *application, void *hostRef);
KXAPI void kx_DestroyModel(kx_MODEL model);
KXAPI int kx_NModels(void);
KXAPI kx_MODEL kx_GetModelAtIndex(int index);
KXAPI void *kx_GetModelUpRef(kx_MODEL model);
KXAPI void *kx_SetModelUpRef(kx_MODEL model, void *ref);
KXAPI struct RTree *kx_GetModelRTree(kx_MODEL model);

KXAPI const char *kx_GetModelApplication(kx_MODEL model);
KXAPI int kx_SetModelApplication(kx_MODEL model, const char *text);
KXAPI double kx_GetModelTolerance(kx_MODEL model, int kind);
KXAPI void kx_SetModelTolerance(kx_MODEL model, int kind, double value);
KXAPI int kx_GetModelUnits(kx_MODEL model);
KXAPI int kx_SetModelUnits(kx_MODEL model, int code);
KXAPI int kx_GetModelPlaces(kx_MODEL model);
KXAPI int kx_SetModelPlaces(kx_MODEL model, int places);
KXAPI int kx_GetModelDivMult(kx_MODEL model);
KXAPI int kx_SetModelDivMult(kx_MODEL model, int value);
KXAPI double kx_GetModelLat(kx_MODEL model);
KXAPI double kx_GetModelLon(kx_MODEL model);
KXAPI int kx_SetModelLat(kx_MODEL model, double angle);
KXAPI int kx_SetModelLon(kx_MODEL model, double angle);
KXAPI int kx_GetModelOrtho(kx_MODEL model);
KXAPI int kx_SetModelOrtho(kx_MODEL model, int flag);
KXAPI int kx_GetModelHomeView(kx_MODEL model, double *lat, double *lon, int *ortho);
KXAPI int kx_SetModelHomeView(kx_MODEL model, double lat, double lon, int ortho);
KXAPI const int32_t *kx_GetModelSymmetry(kx_MODEL model);
KXAPI int kx_SetModelSymmetry(kx_MODEL model, int any, int mx, int my, int mz, int axis, int copies);
KXAPI int kx_SetModelBBox(kx_MODEL model, const BBox *box);
KXAPI int kx_NModelComments(kx_MODEL model);
KXAPI const char *kx_GetModelComment(kx_MODEL model, int index);
KXAPI int kx_AddModelComment(kx_MODEL model, const char *text);
KXAPI int kx_NModelPostLines(kx_MODEL model);
KXAPI const char *kx_GetModelPostLine(kx_MODEL model, int index);
KXAPI int kx_AddModelPostLine(kx_MODEL model, const char *text);
KXAPI int kx_ClearModelPostLines(kx_MODEL model);
KXAPI const char *kx_GetPostLine(kx_MODEL model, const char *prefix);
KXAPI int kx_SetPostLine(kx_MODEL model, const char *prefix, const char *text);
/* buf holds 260 characters. */
KXAPI void kx_GetModelFilename(kx_MODEL model, char *buf);
KXAPI int kx_SetModelFilename(kx_MODEL model, const char *path);
/* buf holds 260 characters. */
KXAPI int kx_GetModelTitle(kx_MODEL model, char *buf);
KXAPI int kx_GetModelPath(kx_MODEL model, char *buf);
KXAPI int kx_NeedsAccurateEval(kx_OBJ obj);
KXAPI void kx_SetModelAccObjs(kx_MODEL model, const SDAH *list);
KXAPI void kx_ClearModelAccObjs(kx_MODEL model);
KXAPI int kx_AddModelAccObjs(kx_MODEL model, const SDAH *list);
KXAPI int kx_RemoveModelAccObjs(kx_MODEL model, const SDAH *list);
KXAPI int kx_GetUseEvalTable(kx_MODEL model, int bits);
KXAPI void kx_SetUseEvalTable(kx_MODEL model, int mask);
KXAPI int kx_GetModelSuspendLastObj(kx_MODEL model);
KXAPI int kx_SetModelSuspendLastObj(kx_MODEL model, int value);

KXAPI int kx_GetLayerState(kx_MODEL model, int layer);
KXAPI int kx_SetLayerState(kx_MODEL model, int layer, int on);
KXAPI int kx_SetAllLayers(kx_MODEL model, int on);
/* buf holds kx_LAYERNAME_SIZE characters. */
KXAPI int kx_GetLayerName(kx_MODEL model, int layer, char *buf);
KXAPI int kx_SetLayerName(kx_MODEL model, int layer, const char *text);
KXAPI int kx_GetLayerNumber(kx_MODEL model, const char *name);

KXAPI int kx_NObjects(kx_MODEL model);
KXAPI kx_OBJ kx_GetModelFirstObj(kx_MODEL model);
KXAPI int kx_NObjectsOfType(kx_MODEL model, int type);
KXAPI int kx_NObjectsOfSubClass(kx_MODEL model, char subclass);
KXAPI int kx_NObjectsOfClass(kx_MODEL model, int cls, int shown);
KXAPI int kx_ListObjectsOfClass(kx_MODEL model, int cls, int shown, SDAH *list);
KXAPI int kx_ListVisibleEntities(kx_MODEL model, const SDAI *layers, SDAH *list);
KXAPI kx_OBJ kx_GetModelLastObjOfType(kx_MODEL model, int type);
KXAPI kx_OBJ kx_GetModelLastObjOfClass(kx_MODEL model, int cls);
KXAPI kx_OBJ kx_GetModelLastObjOfSubClass(kx_MODEL model, char subclass);
KXAPI kx_OBJ *kx_GetModelBBoxObjects(kx_MODEL model);

KXAPI int kx_GetModelBBox(kx_MODEL model, int symmetry, BBox *box);
KXAPI int kx_ApplySymmetryToBBox(kx_MODEL model, BBox *box);
KXAPI double kx_GetModelSize(kx_MODEL model);
KXAPI int kx_GetModelSignificantFigures(kx_MODEL model, double *largest);

KXAPI double kx_GetObjectTolerance(kx_OBJ obj);
KXAPI int kx_SetObjectTolerance(kx_OBJ obj, double value);

KX_END_DECLS

#endif
