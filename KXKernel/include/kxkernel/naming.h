/* Object names made by the kernel: letter codes, unique names and name sets,
 * temporary names, the next name after a given one, and the wildcard matcher.
 * Output buffers hold at least 17 characters (kx_OBJNAME_SIZE). */
#ifndef KXKERNEL_NAMING_H
#define KXKERNEL_NAMING_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* (n, code out): the letter code of n (0 A, 25 Z, 26 AA, ...; at most the last four letters); its length */
KXAPI int kx_NameString(unsigned n, char *code);
/* (model): "@" and a random number that no object of the model has; the text lives in one static buffer that
 * the next call overwrites */
KXAPI const char *kx_MakeTempName(kx_MODEL model);
/* (model, root, name out): 1 and the first free root + letter code, or 0 when none fits in 16 characters */
KXAPI int kx_MakeUniqueName(kx_MODEL model, const char *root, char *name);
/* (model, root, first, last, objects whose names count as free or null, name out): 1 and a root + code such
 * that it and it + k for k = first to last are free, or 0 */
KXAPI int kx_MakeUniqueNameSet(kx_MODEL model, const char *root, int first, int last, SDAH *ignore, char *name);
/* as kx_MakeUniqueNameSet, also with the names code + i + "_" + j for j = first to lastJ */
KXAPI int kx_MakeUnique2DNameSet(kx_MODEL model, const char *root, int first, int lastI, int lastJ,
                                 SDAH *ignore, char *name);
/* (model, old name or null, sub-class letter, name out): the next name after the old one, else the letter
 * followed by the first free number from 0; the length of the name, or 0 (name emptied) */
KXAPI int kx_NewNameBrief(kx_MODEL model, const char *oldName, char letter, char *name);
/* the same with the base word of the sub-class letter ("curve", "pt", ...) and numbers from start */
KXAPI int kx_NewNameLong(kx_MODEL model, const char *oldName, char letter, int start, char *name);
/* (pattern, text): 1 when the text matches; "?" one character, "*" last in the pattern any run, elsewhere
 * one or more characters; case-sensitive */
KXAPI int kx_MatchWildcard(const char *pattern, const char *text);

KX_END_DECLS

#endif
