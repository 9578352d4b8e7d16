/* Many objects at once from existing ones: copies of a template with one
 * support replaced by each candidate, and copies of a set of objects with all
 * their ancestors, wired to each other. */
#ifndef KXKERNEL_COPIES_H
#define KXKERNEL_COPIES_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* Results of kx_CreateCopies. */
enum {
    KX_COPIES_DONE = 0,
    KX_COPIES_TOO_FEW = 1,      /* fewer than two objects in the list */
    KX_COPIES_NO_TEMPLATE = 2,  /* the template cannot be evaluated */
    KX_COPIES_NO_CANDIDATE = 3, /* no candidate can serve as the replaced support */
    KX_COPIES_NAME_LONG = 4,    /* base name plus the largest number exceed 16 characters */
    KX_COPIES_NAME_USED = 5,    /* a name the copies would take is in use */
    KX_COPIES_NO_SUPPORT = 6,   /* the template has no such support */
    KX_COPIES_BAD_BASE = 7      /* the base name is not a valid object name */
};

/* (list: template then candidates, support number (1, 2, ...; 0 for the first after the display integers),
 * base name or "*", first number, take display settings, copies made out, copies out or null): one of the
 * results above */
KXAPI int kx_CreateCopies(const SDAH *list, int supportNumber, const char *baseName, int firstNumber,
                          int takeDisplay, int *made, SDAH *copies);
/* (list, pattern letter, support index, base name, first number, take display settings, copies out or
 * null): copies of the template for every candidate that can serve as the letter; their number */
KXAPI int kx_CreateCopiesMakeCopies(const SDAH *list, char letter, int supportIndex, const char *baseName,
                                    int firstNumber, int takeDisplay, SDAH *copies);
/* (objects, set out, copies out): the objects and all their ancestors are copied under unique names made
 * from theirs; each copy uses the copies of its supports. The set and the copies line up. 0, or 2 when a
 * copy cannot be made (the copies made so far remain) */
KXAPI int kx_CopyObjectsAndAncestors(const SDAH *objects, SDAH *set, SDAH *copies);

KX_END_DECLS

#endif
