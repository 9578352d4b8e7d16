/* Records and constants of the kernel's object model shared by every family:
 * object flags, callback slots and their records, units codes, the support
 * list (SDARS) and name sizes.
 *
 * No functions are declared here; the headers of the families state their
 * return conventions. */
#ifndef KXKERNEL_CORE_H
#define KXKERNEL_CORE_H

#include "geomtypes.h"
#include "sda.h"

KX_BEGIN_DECLS

enum {
    kx_OBJNAME_LEN = 16,
    kx_OBJNAME_SIZE = 17,
    kx_LAYERNAME_SIZE = 32
};

/* Object flag word. */
enum {
    KXOF_VALID = 1,
    KXOF_LOCKED = 2,
    KXOF_EVALUATING = 4,
    KXOF_CHANGED = 8,
    KXOF_IN_MODEL = 16,
    KXOF_FORMATTED = 32,
    KXOF_PLACEHOLDER = 64,
    KXOF_IN_RTREE = 128,
    KXOF_WALK1 = 256,
    KXOF_WALK2 = 512,
    KXOF_WALK3 = 1024,
    KXOF_TRANSIENT = 2048,
    KXOF_UI_OWNED = 4096,
    KXOF_SOLVING = 8192
};

/* Host callback slots. */
enum {
    KXCB_READ_REPORT = 0,
    KXCB_TEMP_FILE_NAME = 1,
    KXCB_OBJECT_ERROR = 2,
    KXCB_OBJECT_CREATED = 3,
    KXCB_OBJECT_DESTROYED = 4,
    KXCB_OBJECT_EVALUATED = 5,
    KXCB_OBJECT_REPLACED = 6,
    KXCB_ASSERTION = 7,
    KXCB_SURFACE_FIT = 8,
    KXCB_UNDO_SAVE_FOREIGN = 9,
    KXCB_UNDO_RESTORE_FOREIGN = 10,
    KXCB_PLAYBACK_BEGIN = 11,
    KXCB_PLAYBACK_END = 12,
    KXCB_UNDO_ERROR = 13,
    KXCB_NSLOTS = 14
};

typedef void (*kx_CallbackFn)(void *arg);

typedef struct KXReadReport {
    int32_t kind;
    kx_MODEL model;
    int32_t error;
    int32_t line;
    const char *text1;
    const char *text2;
    const char *text3;
    const char *lineText;
    int32_t tokens;
} KXReadReport;

typedef struct KXFileNameRequest {
    kx_MODEL model;
    char fileName[260];
} KXFileNameRequest;

typedef struct KXEvaluatedNote {
    kx_OBJ object;
    int32_t changed;
} KXEvaluatedNote;

typedef struct KXReplacedNote {
    kx_OBJ oldObject;
    kx_OBJ newObject;
} KXReplacedNote;

typedef struct KXAssertNote {
    const char *file;
    int32_t line;
    const char *expression;
} KXAssertNote;

/* Units codes. */
enum {
    KXU_NONE = 0,
    KXU_FT_LB = 1,
    KXU_M_KG = 2,
    KXU_FT_ST = 3,
    KXU_FT_LT = 4,
    KXU_M_MT = 5,
    KXU_IN_LB = 6,
    KXU_MM_G = 7,
    KXU_CM_G = 8
};

/* Support-list item kinds. */
enum {
    KXRS_SUPPORT = 1,      /* plain support */
    KXRS_REAL_SUPPORT = 3, /* a Real object standing for a number */
    KXRS_LITERAL = 6       /* literal real */
};

/* One item of an object's supports-and-reals list. */
typedef struct s_RealSupItem {
    union {
        double real;
        kx_OBJ obj;
    } value;
    uint8_t kind;
} s_RealSupItem;

/* SDARS: ordered supports and attached reals. */
typedef struct SDARS {
    int32_t reals;
    int32_t supports;
    int32_t realSupports;
    s_RealSupItem *items;
} SDARS;

/* Member of one item of a variable-length list. */
typedef struct VLListItemMember {
    int32_t kind; /* 0 integer, 1 string, 2 SDARS item */
    union {
        int32_t i;
        char *s;
        s_RealSupItem item;
    } value;
} VLListItemMember;

KX_END_DECLS

#endif
