/* The memory that the tables objects keep from their evaluation (a curve's
 * or snake's table and Bezier points, a surface's table and derivative
 * tables) may hold together, whatever model they belong to: a share of
 * what the machine has (its physical memory, and the address space the
 * process may use when a limit is set). An evaluation whose tables would
 * pass it fails with KX_ERR_OUT_OF_MEMORY ("Out of memory.") before
 * allocating, as does one whose table cannot be allocated. */
#ifndef KXKERNEL_TABLE_BUDGET_H
#define KXKERNEL_TABLE_BUDGET_H

#include <stddef.h>

#include "kxkernel/array.h"
#include "kxkernel/kxbase.h"

KX_BEGIN_DECLS
/* Sets the budget in bytes for the tests; 0 returns to the machine's. */
KXAPI void kxt_SetTableBudget(size_t bytes);
/* The budget in force, in bytes. */
KXAPI size_t kxt_GetTableBudget(void);
/* The bytes the kept tables hold now, those owed included. */
KXAPI size_t kxt_GetTableBytes(void);
/* The part of them whose blocks are made. */
KXAPI size_t kxt_GetTableBytesMade(void);
/* Puts a valid B-spline or NURBS surface in the state a file reader leaves
 * it in: its exact form kept, its point table owed (nothing done for any
 * other object). */
KXAPI void kxt_DropFormTables(kx_OBJ obj);
KX_END_DECLS

#ifdef __cplusplus
#include <initializer_list>

namespace kxi {
/* A table owed (made when first asked for) is counted as if it stood: its
 * bytes are taken from the budget when its object is evaluated, so that a
 * model passes the budget at the same evaluation whether or not the table
 * is ever made, and making it later turns the same bytes into its block. */
/* The budget derived from the machine: a quarter of its physical memory
 * or of the address-space limit, whichever is less. */
size_t machineTableBudget();
/* Gives the kept table a the dimensions of bounds (lower, upper pairs)
 * when the kept tables stay within the budget with it. 0 on success, else
 * KX_ERR_OUT_OF_MEMORY, the table left empty. */
int redimKeptTable(s_Array *a, std::initializer_list<int> bounds);
/* Counts the bytes of a table of the dimensions of bounds for the kept
 * table a, owed: its old block is freed and none is made (redimKeptTable
 * makes it later on the bytes counted here). 0, or KX_ERR_OUT_OF_MEMORY
 * with a left uncounted when they would pass the budget. */
int reserveKeptTable(s_Array *a, std::initializer_list<int> bounds);
/* Frees the block of a kept table and keeps its bytes counted, owed. */
void dropKeptBlock(s_Array *a);
/* Frees an array; a kept table's bytes are no longer counted. */
void releaseKeptTable(s_Array *a);
/* Counts the block a kept table already has (one read back from an undo
 * image), made, whatever the budget: the block stands, and the tables
 * evaluated after it see it counted. Nothing for an empty table. */
void adoptKeptTable(s_Array *a);
/* Counts the bytes of a table of the dimensions of bounds owed by the kept
 * table a (one that an undo image brings back owed), whatever the budget:
 * the object stood with them counted. Its block, if any, is freed. */
void oweKeptTable(s_Array *a, std::initializer_list<int> bounds);
} // namespace kxi
#endif

#endif
