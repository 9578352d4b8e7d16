// Internal records of the kernel: the object and model records, the support
// list, class operations and the process-wide state. Only kernel sources
// include this header; hosts use the accessors of the public headers.
#ifndef KXKERNEL_KX_INTERNAL_H
#define KXKERNEL_KX_INTERNAL_H

#include "kxkernel/array.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/geomtypes.h"
#include "kxkernel/kxkernel_core.h"
#include "kxkernel/sda.h"

struct s_HashTable;
struct RTree;
struct TableChain;

// Class-operations record: instance size and the five operations.
struct s_ClassOps {
    int32_t size;
    void (*init)(kx_OBJ);
    void (*free)(kx_OBJ);
    void (*clear)(kx_OBJ);
    int (*evaluate)(kx_OBJ);
    int (*stream)(kx_OBJ, void *ctx);
};

// The object record. The common head comes first; visible types use the
// visible extension; `ext` points at the class extension (owned, created by
// the class's initialise operation and released by its free operation).
struct tagKX_OBJ {
    int32_t type;
    uint32_t flags;
    char name[kx_OBJNAME_SIZE];
    uint8_t layer;
    char *remark;
    SDAI ints;
    SDAH deps;
    SDARS sups;
    SDAS strs;
    SDAP attrs;
    kx_MODEL model;
    int32_t error;
    char *errDetails;
    kx_OBJ prev;
    kx_OBJ next;
    int32_t id;
    int32_t *listSizes;
    uint32_t walkEpoch; // the last invalidation walk that reached the object
    // Visible extension.
    BBox box;
    TableChain *chain;
    double unitWt;
    int32_t colour;
    int32_t vis;
    // Class extension.
    const s_ClassOps *ops;
    void *ext;
};

// Undo state kept per model; the journal itself lives in the undo component.
struct KXUndoState {
    int enabled;
    int suspended;
    int playing; // nonzero while undoing or redoing
    void *journal;
};

enum { kx_NSUBCLASSES = 26, kx_NCLASSES = 15, kx_MAXTYPES = 194 };

struct tagKX_MODEL {
    char app[64];
    double tolerance;
    BBox extents;
    int32_t symmetry[6];
    int32_t units;
    int32_t places;
    SDAS comments;
    SDAS postLines;
    double homeLat;
    double homeLon;
    int32_t ortho;
    uint32_t layers[8];
    int32_t divMult;
    SDAP attrDefs;
    SDAP attrValues;
    char fileName[260];
    kx_OBJ first;
    kx_OBJ last;
    int32_t nObjects;
    kx_OBJ lastOfType[kx_MAXTYPES];
    kx_OBJ lastOfClass[kx_NCLASSES];
    kx_OBJ lastOfSubClass[kx_NSUBCLASSES];
    int32_t countOfType[kx_MAXTYPES];
    int32_t countOfClass[kx_NCLASSES];
    int32_t countOfSubClass[kx_NSUBCLASSES];
    void *upRef;
    SDAH accObjs;
    int32_t useEvalTable;
    s_HashTable *names;
    RTree *rtree;
    KXUndoState undo;
    int32_t nextId;
    kx_OBJ extentsObjs[6];
    int32_t suspendLastObj;
};

namespace kxi {

// Process-wide state.
struct KernelState {
    SDAP models{0, nullptr};
    kx_CallbackFn callbacks[14]{};
    int32_t callbacksEnabled = 1;
    int32_t mcReversal = 1;
    uint32_t switches = 0;
    int32_t rtreeSwitch = 0;
    char diagFolder[320]{};
    int32_t traces[10]{};
    kx_OBJ system[8]{};
};
KernelState &state();

// Entity type table (entity_types.cpp).
struct TypeRec {
    const char *name;
    int16_t number;
    uint8_t cls;
    char subclass;
    uint8_t flags;
    char pattern[27];
    int8_t ops;
};
enum { TF_SUPPORTED = 1, TF_VISIBLE = 2, TF_DRAGGABLE = 4, TF_WEIGHT = 8 };
const TypeRec *typeRec(int typeNo);        // null for no type
int typePosition(int typeNo);              // position in the sorted table, -1 for no type
int subclassIndex(char letter);            // 0..25, -1 without index
void prepareTypeTable();
void markAllTypesSupported(bool on);
void setTypeSupported(int typeNo, bool on);
const s_ClassOps *classOpsOf(int typeNo);  // record 0 for -1, null for no type
const s_ClassOps *classOpsRecord(int index);
s_ClassOps *mutableClassOpsRecord(int index); // evaluators install their operations
void baseClear(kx_OBJ o);

// R-tree upkeep of an object's box (does nothing unless KXOF_IN_RTREE).
void rtreeRemoveObject(kx_OBJ o);
RTree *rtreeCreate();
void rtreeDestroy(RTree *t);
bool rtreeOverallBox(RTree *t, BBox *box); // false when the tree is null or empty

// Value and unit dimensions of a Real object (Variable, Formula and the
// other real-class types); 0 or the evaluation error.
int evalReal(kx_OBJ o, double *value, int32_t *dims);

// Clears an object's computed state (the invalidation of one object).
void invalidateObject(kx_OBJ o);

// Pattern helpers.
bool isValueLetter(char c);   // d t f K
bool isObjectLetter(char c);  // the 40 object letters
bool isIntegerLetter(char c); // i T b
bool isStringLetter(char c);  // g

// Objects (objects.cpp).
kx_OBJ allocObject(int typeNo); // zero-filled record, initialised; null for no type
void freeObject(kx_OBJ o);      // class free operation, then the record
void baseInit(kx_OBJ o);
void baseFree(kx_OBJ o);
bool isTransient(kx_OBJ o);

// SolveSets (dependency.cpp): the declared number of free objects of a
// SolveSet (0 for any other object), and the SolveSet that varies an object
// (null when none does).
int nFreeObjects(kx_OBJ o);
kx_OBJ freeObjectSolveSet(kx_OBJ o);

// Models (models.cpp).
void joinCaches(kx_OBJ o);
void leaveCaches(kx_OBJ o);
void setLayerWords(kx_MODEL m, const uint32_t words[8]);

// Undo journal hooks (undo_journal.cpp); they write no record yet.
void undoLogModelChange(kx_MODEL m, int code);
void undoLogObjectChange(kx_OBJ o, int kind);
void undoLogCreation(kx_OBJ o);
void undoLogDestruction(kx_OBJ o);
bool undoSuspend(kx_MODEL m); // returns the previous suspension
void undoRestore(kx_MODEL m, bool wasSuspended);

// List-size attributes of variable-length lists ("KXKListCount",
// "KXKListSize%d"; attributes.cpp). Results are 0 or an attribute error.
int storeListSizeAttrs(kx_OBJ o, int list, int size);
int readListSizeAttrs(kx_MODEL m, kx_OBJ o, SDAI *out);

// Frees every attribute value of a model or object without journalling.
void freeObjectAttrValues(kx_OBJ o);

// Callback dispatch.
int invokeCallback(int slot, void *arg);

// Text helpers.
char *dupString(const char *s); // malloc'd copy or null

} // namespace kxi

#endif
