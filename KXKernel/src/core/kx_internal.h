// Internal records of the kernel: the object and model records, the support
// list, class operations and the process-wide state. Only kernel sources
// include this header; hosts use the accessors of the public headers.
#ifndef KXKERNEL_KX_INTERNAL_H
#define KXKERNEL_KX_INTERNAL_H

#include <cstdlib>
#include <string>
#include <vector>

#include "base/slab_pool.h"
#include "kxkernel/array.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/geomtypes.h"
#include "kxkernel/kxkernel_core.h"
#include "kxkernel/sda.h"

struct s_HashTable;
struct s_AttributeDef;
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

// The rarely set parts of an object, kept out of the record in a block of
// their own (tagKX_OBJ::side) that the first writer makes and the object's
// free operation releases. An object without the block has no remark, no
// error details, no strings, no attribute values and no list sizes.
struct KXObjSide {
    char *remark;
    char *errDetails;
    SDAS strs;
    SDAP attrs;
    int32_t *listSizes; // one size a list of the type (malloc'd), or null
};

// The object record. The common head comes first; visible types use the
// visible extension; `ext` points at the class extension (owned, created by
// the class's initialise operation and released by its free operation).
struct tagKX_OBJ {
    int32_t type;
    uint32_t flags;
    char name[kx_OBJNAME_SIZE];
    uint8_t layer;
    int32_t error; // fills the head's tail: the record has no padding
    KXObjSide *side; // null until a remark, error details, string, attribute value or list sizes are set
    SDAI ints;
    SDAH deps;
    SDARS sups;
    kx_MODEL model;
    kx_OBJ prev;
    kx_OBJ next;
    int32_t id;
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
// Every object of a model has a record: its bytes count at 10^6 objects.
static_assert(sizeof(tagKX_OBJ) == 224, "object record size");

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

// Unit label of the report writers, such as "lb/ft^3" for a weight over a
// cubic length (units.cpp). Not in the public headers; exported only so that
// the kernel tests reach it.
extern "C" KXAPI int kx_FormatUnitLabel(kx_MODEL model, int lengthFirst, int wpow, int lpow, char *label);

namespace kxi {

// A name kx_MakeTempName gives: "@" and decimal digits.
bool isTemporaryName(const char *name);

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
// True between kx_AccessInit and kx_AccessDone: the type table and the
// system objects exist.
bool kernelStarted();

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
const TypeRec *typeRec(int typeNo); // null for no type
int typePosition(int typeNo);       // position in the sorted table, -1 for no type
int subclassIndex(char letter);     // 0..25, -1 without index
void prepareTypeTable();
void markAllTypesSupported(bool on);
void setTypeSupported(int typeNo, bool on);
const s_ClassOps *classOpsOf(int typeNo); // record 0 for -1, null for no type
const s_ClassOps *classOpsRecord(int index);
s_ClassOps *mutableClassOpsRecord(int index); // evaluators install their operations
void baseClear(kx_OBJ o);

// R-tree upkeep of an object's box (does nothing unless KXOF_IN_RTREE).
void rtreeRemoveObject(kx_OBJ o);
// An object that arrives valid (read back with its computed state) joins the
// model's extents and R-tree as an evaluated one does; false when the R-tree
// refuses it.
bool enterEvaluated(kx_OBJ o);
// What a forced evaluation does with its outcome: a valid object is marked
// so and enters the extents and R-tree (the outcome turns 0 when the tree
// refuses it), the host hears of the evaluation, the changed mark goes.
int concludeEvaluation(kx_OBJ o, int result);
RTree *rtreeCreate();
void rtreeDestroy(RTree *t);
bool rtreeOverallBox(RTree *t, BBox *box); // false when the tree is null or empty

// Value and unit dimensions of a Real object (Variable, Formula and the
// other real-class types); 0 or the evaluation error.
int evalReal(kx_OBJ o, double *value, int32_t *dims);

// Clears an object's computed state (the invalidation of one object).
void invalidateObject(kx_OBJ o);
// Invalidates the objects and everything that depends on them in one walk:
// an object reached from several of them is cleared once (evaluation.cpp).
void invalidateObjectsAndDependencies(const kx_OBJ *objects, size_t count);

// Dependents lists (object_props.cpp). Removes `count` entries of dep from
// the dependents of o: one entry is searched from both ends of the list at
// once, so that a dependent near either end leaves without a scan of the
// list; several leave in one pass. For a dependent leaving o altogether,
// which of its entries goes first does not matter. Answers the number
// removed.
int removeDependentEntries(kx_OBJ o, kx_OBJ dep, int count);
// Removes from the dependents of o, in one pass, the first take[d] entries
// of each dependent d listed in take; the others keep their order.
void removeDependentsInOnePass(kx_OBJ o, const kx_OBJ *deps, const int *take, size_t n);

// kx_ReplaceObject (replace.cpp). With `changed`, the dependents whose
// supports moved are appended there, for the caller to invalidate in one
// walk after many replacements; without, they are invalidated at once.
int replaceObject(kx_OBJ oldObj, kx_OBJ newObj, int flags, std::vector<kx_OBJ> *changed);

// Pattern helpers.
bool isValueLetter(char c);   // d t f K
bool isObjectLetter(char c);  // the 40 object letters
bool isIntegerLetter(char c); // i T b
bool isStringLetter(char c);  // g

// The side block of an object (KXObjSide). The readers answer the empty
// values for an object without one; sideFor makes the block on first need
// (null when memory is short); releaseSide gives back the block, whose
// contents the caller has freed.
inline constexpr KXObjSide kNoSide{};
inline const char *objRemark(const tagKX_OBJ *o) { return o->side ? o->side->remark : nullptr; }
inline const char *objErrDetails(const tagKX_OBJ *o) { return o->side ? o->side->errDetails : nullptr; }
inline const SDAS &objStrs(const tagKX_OBJ *o) { return o->side ? o->side->strs : kNoSide.strs; }
inline const SDAP &objAttrs(const tagKX_OBJ *o) { return o->side ? o->side->attrs : kNoSide.attrs; }
inline KXObjSide *sideFor(kx_OBJ o) {
    if (!o->side) o->side = static_cast<KXObjSide *>(kxb::slabAlloc(sizeof(KXObjSide)));
    return o->side;
}
inline void releaseSide(kx_OBJ o) {
    if (o->side) kxb::slabFree(o->side, sizeof(KXObjSide));
    o->side = nullptr;
}
// The list sizes of an object (null when it has none). setObjListSizes
// gives the object the array p (malloc'd, or null) in place of its own,
// which it frees; when memory is short for the side block, p is freed and
// the answer is false. takeObjListSizes hands the array to the caller.
inline int32_t *objListSizes(const tagKX_OBJ *o) { return o->side ? o->side->listSizes : nullptr; }
inline bool setObjListSizes(kx_OBJ o, int32_t *p) {
    if (o->side) {
        std::free(o->side->listSizes);
        o->side->listSizes = p;
        return true;
    }
    if (!p) return true;
    KXObjSide *side = sideFor(o);
    if (!side) {
        std::free(p);
        return false;
    }
    side->listSizes = p;
    return true;
}
inline int32_t *takeObjListSizes(kx_OBJ o) {
    if (!o->side) return nullptr;
    int32_t *p = o->side->listSizes;
    o->side->listSizes = nullptr;
    return p;
}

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
// The supports of an object that are not system objects, in slot order
// (dependency.cpp).
std::vector<kx_OBJ> supportsOf(kx_OBJ o);

// Models (models.cpp).
void joinCaches(kx_OBJ o);
void leaveCaches(kx_OBJ o);
void setLayerWords(kx_MODEL m, const uint32_t words[8]);

// Record codes of the undo journal.
enum UndoCode : int {
    kUndoCreated = 0,
    kUndoDestroyed = 1,
    kUndoName = 2,
    kUndoColour = 3,
    kUndoVisibility = 4,
    kUndoLayer = 5,
    kUndoLocked = 6,
    kUndoUIFlag = 7,
    kUndoRemark = 8,
    kUndoUnitWt = 9,
    kUndoAttrAdded = 10,
    kUndoAttrChanged = 11,
    kUndoAttrDeleted = 12,
    kUndoSupports = 13,
    kUndoDependents = 14,
    kUndoContent = 15,
    kUndoAppName = 16,
    kUndoExtents = 17,
    kUndoSymmetry = 18,
    kUndoUnits = 19,
    kUndoPlaces = 20,
    kUndoComments = 21,
    kUndoPostLines = 22,
    kUndoHomeLat = 23,
    kUndoHomeLon = 24,
    kUndoOrtho = 25,
    kUndoLayerWords = 26,
    kUndoDivMult = 27,
    kUndoAttrRegistered = 28,
    kUndoAttrUnregistered = 29,
    kUndoModelAttrAdded = 30,
    kUndoModelAttrChanged = 31,
    kUndoModelAttrDeleted = 32,
    kUndoForeign = 33,
    // The model's distance tolerance (a double), written when a tolerance is
    // changed inside a transaction: a scaling of the model changes it beside
    // the lengths it scales, and its undo gives it back with them.
    kUndoTolerance = 34
};

// Undo journal hooks (undo_journal.cpp).
// Every setter calls its hook before it changes anything. `def` names the
// attribute of codes 10 to 12 and 28 to 32; `extra` is the new name for code
// 2 and the attribute definition for codes 10 to 12.
void undoLogModelChange(kx_MODEL m, int code, const s_AttributeDef *def = nullptr);
void undoLogObjectChange(kx_OBJ o, int code, const void *extra = nullptr);
// kx_SetObjectName; `given` false for a name the object held before, which
// is not held to the read-back rule of new names.
int renameObject(kx_OBJ o, const char *name, bool given);
// 29 for a name model text would read as a number or a built-in function.
int nameReadsAsOther(const char *name);
// 29 for a word that model text cannot carry as one name, wherever it
// stands (object records, "Attribute:" lines, "A:" tags): a blank, a control
// character or punctuation the reader splits words at, a lone bracket, or
// one of the words that open and close the model part; else 0. Length is
// the caller's rule.
int nameWordRule(const char *name);
// The rule a name given to a new or renamed object is held to: that of
// kx_ValidObjectName without the in-use test.
int newObjectNameRule(const char *name);
// Stores the item count of a variable-length list (and its list-size
// attributes) as it stands, without the checks of kx_SetObjectVLListSize:
// for the kernel's own edits, which pass through counts the stores do not
// hold yet, or empty lists, on their way.
int setListSize(kx_OBJ o, int list, int size);
void undoLogCreation(kx_OBJ o);
void undoLogDestruction(kx_OBJ o);
// A new model gets its journal files while the journal is on; a destroyed
// one loses them.
void undoModelCreated(kx_MODEL m);
void undoModelDestroyed(kx_MODEL m);
// A kernel start leaves the journal switched off (and no longer shut down).
void undoKernelStarted();

// A hidden undo transaction for a kernel operation, opened only when none is
// open and closed when the scope ends.
class HiddenTransaction {
public:
    explicit HiddenTransaction(kx_MODEL m);
    ~HiddenTransaction();
    HiddenTransaction(const HiddenTransaction &) = delete;
    HiddenTransaction &operator=(const HiddenTransaction &) = delete;

private:
    kx_MODEL model_;
    int id_ = 0;
    bool opened_ = false;
};
bool undoSuspend(kx_MODEL m); // returns the previous suspension
void undoRestore(kx_MODEL m, bool wasSuspended);

// List-size attributes of variable-length lists ("KXKListCount",
// "KXKListSize%d"; attributes.cpp). Results are 0 or an attribute error.
int storeListSizeAttrs(kx_OBJ o, int list, int size);
int readListSizeAttrs(kx_MODEL m, kx_OBJ o, SDAI *out);

// Unregisters an attribute definition as kx_UnregisterAttribute does; when
// no object can hold a value of it (a definition registered a moment ago
// and given only the model's value), without the walk over the objects.
int unregisterAttribute(s_AttributeDef *def, bool objectsMayHoldValues);

// The raw bytes of an attribute value (false when the owner has none), and
// setting a value back from them (0 or an attribute error).
bool attrRawValue(kx_OBJ owner, const s_AttributeDef *def, std::string &out);
int attrSetRaw(kx_OBJ owner, s_AttributeDef *def, const std::string &bytes);

// Frees every attribute value of a model or object without journalling.
void freeObjectAttrValues(kx_OBJ o);
// Frees the values of a list and its block (an object's list not yet given
// to its record).
void freeAttrValueList(SDAP *list);

// Callback dispatch.
int invokeCallback(int slot, void *arg);

// Text helpers.
char *dupString(const char *s); // malloc'd copy or null

// Replaces the remark of an object by a copy of the text (none for null),
// without journalling.
inline void replaceRemark(kx_OBJ o, const char *text) {
    if (o->side) {
        std::free(o->side->remark);
        o->side->remark = nullptr;
    }
    if (text)
        if (KXObjSide *side = sideFor(o)) side->remark = dupString(text);
}

} // namespace kxi

#endif
