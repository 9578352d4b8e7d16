/* Counts of the work done by the kernel's loops whose cost must stay in
 * proportion to their input: the characters of a line copied for read
 * reports, the entries of dependents lists scanned or shifted when
 * dependents leave a support, the objects visited by invalidation walks,
 * the steps of STL edge pairing, the name lookups of OFE imports, the
 * record letters expanded to find an argument's item, the name sets
 * tried for new objects' names and the placeholder uses kept between
 * records read one at a time, and the steps of IGES arrays and of the
 * clean-up of their definitions, the end matching of contour lines, and
 * the lines of point files read for tabulated objects, and the tables of
 * curves built, and the bucket entries passed over in tables keyed by
 * numbers from a file, the points of procedural curves traced, and the
 * points of curves, snakes and surfaces worked out by their own types'
 * evaluators, and the members of variable-length lists opened, moved or
 * counted when items are set or removed.
 * Tests read them to check how work grows with input without timing
 * anything. The counts belong to the calling thread. */
#ifndef KXKERNEL_WORK_COUNTS_H
#define KXKERNEL_WORK_COUNTS_H

#include <stdint.h>

#include "kxkernel/kxbase.h"

enum {
    KXW_LINE_BYTES_COPIED = 0,   /* characters of the current line copied for read reports */
    KXW_DEPENDENT_ENTRIES = 1,   /* dependents-list entries scanned or moved on removals */
    KXW_INVALIDATE_VISITS = 2,   /* objects visited by invalidation walks */
    KXW_STL_REPAIR_STEPS = 3,    /* tree nodes visited and edges compared by STL edge pairing */
    KXW_OFE_NAME_LOOKUPS = 4,    /* names looked up while an OFE import names its objects */
    KXW_PATTERN_LETTERS = 5,     /* record letters expanded to map an argument to its item */
    KXW_NAME_SET_PROBES = 6,     /* candidate roots tried for a unique set of numbered names */
    KXW_PLACEHOLDER_USES = 7,    /* uses of placeholders stored, moved or read back between record reads */
    KXW_IGES_INSTANCE_STEPS = 8, /* positions and listed positions of IGES array instances, and objects
                                    looked at by the clean-up of subfigure definitions */
    KXW_CONTOUR_JOIN_STEPS =
        9, /* points looked at and candidates taken by the end matching of contour lines */
    KXW_POINT_FILE_LINES = 10, /* lines of point files read for tabulated objects */
    KXW_CURVE_TABLES = 11,     /* curve tables built (each evaluation of a curve or snake as a whole) */
    KXW_HASH_PROBES = 12,      /* entries of a bucket passed over by lookups in tables keyed by numbers from a
                                  file (STL edge pairing's cells, a triangle mesh's links) */
    KXW_PROC_POINTS = 13, /* points of procedural curves and snakes traced (a step of the stepwise trace or
                             a point of an offset chain worked out in one pass) */
    KXW_EVALUATED_POINTS = 14, /* points (parameters, or (u, v) nodes) of curves, snakes and surfaces handed
                                  to their types' own evaluators rather than read from tables or kept forms */
    KXW_LIST_MEMBERS = 15, /* members of variable-length lists opened, moved or counted by the list setters */
    KXW_NCOUNTS = 16
};

KX_BEGIN_DECLS
/* The count `which` since the last reset; 0 for an unknown count. */
KXAPI uint64_t kxw_GetWorkCount(int which);
KXAPI void kxw_ResetWorkCounts(void);
KX_END_DECLS

#ifdef __cplusplus
namespace kxi {
extern constinit thread_local uint64_t workCounts[KXW_NCOUNTS];
inline void countWork(int which, uint64_t n) { workCounts[which] += n; }
} // namespace kxi
#endif

#endif
