/* Components: groups of objects saved to a component file (".VC2") with the
 * outside objects they are built on, inserted into another model with a name
 * prefix, scales and a placing frame, and, while component tracking (kernel
 * switch 0) is on, gathered in an ObjectList that can be contracted before a
 * model is saved and expanded again from the file after it is read. */
#ifndef KXKERNEL_COMPONENTS_H
#define KXKERNEL_COMPONENTS_H

#include <stdio.h>

#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* Results of kx_LoadComponent and kx_CreateComponentObjects. */
enum {
    KX_COMP_OK = 0,
    KX_COMP_SUPPORT_NOT_FOUND = 1,
    KX_COMP_SUPPORT_CANNOT_SERVE = 2, /* or the last chosen object is not a frame */
    KX_COMP_NAME_USED = 3,
    KX_COMP_UNDEFINED_NAMES = 4,
    KX_COMP_CYCLE = 5,
    KX_COMP_PREFIX_TOO_LONG = 6,
    KX_COMP_CANNOT_OPEN = 7, /* missing, not a regular file, or refused */
    KX_COMP_NOT_COMPONENT = 8
};

/* (selection, support lines out, ancestors out, objects in error out): 1 when the component can be made;
 * the selection is left without duplicates in dependency order */
KXAPI int kx_MakeComponentFromSS(SDAH *selection, SDAS *supportLines, SDAH *ancestors, SDAH *errors);
/* (log file or null, selection, gathered out, allowed supports or null, unused supports out or null): the
 * selection and, pass after pass, every non-system support of a gathered object that is not allowed; 1 when
 * done (0 for a missing selection or output). The log lists each pass and the allowed supports not used */
KXAPI int kx_GatherForComponent(FILE *log, const SDAH *selection, SDAH *gathered, const SDAH *allowed,
                                SDAH *unused);
/* (open file, precision, source model name, comment lines or null, support lines, objects, ancestors or
 * null): 1 when everything was written, 0 on a failed write */
KXAPI int kx_WriteComponentFile(FILE *file, int precision, const char *sourceName, const SDAS *comments,
                                const SDAS *supportLines, const SDAH *objects, const SDAH *ancestors);
/* (open file, record line counts out, names out (supports, then objects), pattern letters out (a blank
 * and one letter per support; malloc'd, the caller frees it), support dimensions out (four per Real
 * support, else four zeros), version out (at least 16 characters) or null, comment lines out or null,
 * longest object name out or null): the number of object records, 0 when it is not a component file */
KXAPI int kx_ParseComponentText(FILE *file, SDAI *lineCounts, SDAS *names, char **letters, SDAI *dims,
                                char *version, SDAS *comments, int *longest);
/* (model, pattern letters, support names, chosen objects or null, matched out): 0 when every support is
 * matched, else 2 (a chosen object cannot serve) or 1 (a support not found by name), the first failure */
KXAPI int kx_MatchComponentSupports(kx_MODEL model, const char *letters, const SDAS *supportNames,
                                    const SDAH *chosen, SDAH *matched);
/* (model, file name, chosen supports (the last is the placing frame), prefix, scales x y z, ObjectList out
 * or null): one of the results above. A relative file name is taken in the folder of the model's file */
KXAPI int kx_LoadComponent(kx_MODEL model, const char *fileName, const SDAH *chosen, const char *prefix,
                           const double scales[3], kx_OBJ *objectList);
/* (model, open component file, its path (kept by the tracking ObjectList), object count, support count,
 * names (supports, then objects, as kx_ParseComponentText gives them), new names (in: the names of the objects
 * matched to the supports; out: followed by the objects' prefixed names), prefix, an unused argument, record
 * line counts, created objects out (appended, may be null), scales x y z, placing frame, ObjectList out or
 * null): creates the objects from the records after "//Objects", renamed, and places them with the frame;
 * with component tracking on, gathers them in a tracking ObjectList. 0, KX_COMP_UNDEFINED_NAMES or
 * KX_COMP_CYCLE (the objects are made in error), KX_COMP_NOT_COMPONENT for missing or short inputs */
KXAPI int kx_CreateComponentObjects(kx_MODEL model, FILE *file, const char *filePath, int objectCount,
                                    int supportCount, const SDAS *names, SDAS *newNames, const char *prefix,
                                    void *unused, const SDAI *lineCounts, SDAH *created,
                                    const double scales[3], kx_OBJ frame, kx_OBJ *objectList);
/* (ObjectList): removes the tracking values; the last removal's result */
KXAPI int kx_FreezeComponent(kx_OBJ objectList);
/* (ObjectList): 1 when the members were removed and the ObjectList alone stands for the component, 0 when
 * it had to be frozen (members with outside dependents) */
KXAPI int kx_ContractComponent(kx_OBJ objectList);
/* (model): the number of components contracted */
KXAPI int kx_ContractModelComponents(kx_MODEL model);
/* (address of a contracted ObjectList): reads the component again; 0 and the new ObjectList at the address,
 * or a result above (the old ObjectList stays) */
KXAPI int kx_ExpandComponent(kx_OBJ *objectList);
/* (model, new ObjectLists out, results out): expands every contracted component; their number */
KXAPI int kx_ExpandModelComponents(kx_MODEL model, SDAH *expanded, SDAI *results);

KX_END_DECLS

#endif
