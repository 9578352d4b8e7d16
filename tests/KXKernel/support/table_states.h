// The states in which a query or a writer meets an object's tables, for the
// sweeps: read from an IGES file (a B-spline patch keeps only its exact
// form, its point table owed), its tables owed, restored from an object
// stream (deleted and brought back by the undo journal), and over the table
// budget (an owed table cannot be made, or the object cannot be evaluated).
#ifndef KXKERNEL_TESTS_TABLE_STATES_H
#define KXKERNEL_TESTS_TABLE_STATES_H

#include <cstring>
#include <string>
#include <vector>

#include "../../../KXKernel/src/core/table_budget.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/undo.h"

namespace kxtest {

// Writes every object of the model that IGES takes (the writer leaves out
// the others) to path; the writer's result.
inline int writeModelIges(kx_MODEL model, const std::string &path) {
    IGESOutputParameters p;
    kx_InitIGESOutputParameters(&p);
    p.model = model;
    SDAH list{0, nullptr};
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (kx_IsVisibleType(kx_GetObjectType(o)) && kx_GetObjectValid(o) && !kx_GetObjectError(o))
            kx_AppendToSDAH(&list, o);
    p.objects = list;
    p.fileName = path.c_str();
    p.productText = "Vesmar";
    const int rc = kx_WriteIGES(&p);
    kx_RedimSDAH(&list, 0);
    return rc;
}

// A new model holding what the IGES file reads into, every entity type
// taken; null when the read fails.
inline kx_MODEL readIgesModel(const std::string &path, int lightweight) {
    tagKX_IGES_IMPORT opt;
    std::memset(&opt, 0, sizeof opt);
    opt.typeMask = 0xFFFFFFFFu;
    opt.lightweightNurbs = lightweight;
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    if (kx_ReadIges(path.c_str(), m, &opt) != 0) {
        kx_DestroyModel(m);
        return nullptr;
    }
    return m;
}

// Evaluated, then left as a file reader leaves it: the tables its exact
// form can make again owed.
inline void oweTables(kx_OBJ o) {
    kx_InvalidateObjectAndDependencies(o);
    kx_ForceValidTable(o);
    kxt_DropFormTables(o);
}

// The named object deleted and brought back by the undo journal, which
// restores it from its stream as it stood (tables owed included); null
// when that fails. The journal is on only while it works.
inline kx_OBJ streamedBack(kx_MODEL m, const char *name) {
    kx_OBJ o = kx_GetObjectFromName(m, name);
    if (!o) return nullptr;
    kx_UndoEnable(1);
    int id = 0;
    kx_OBJ back = nullptr;
    if (kx_UndoStartTransaction(m, "delete", 6, 0, &id) == 1) {
        kx_ObjectDestroy(o);
        kx_UndoEndTransaction(m, id);
        if (kx_Undo(m) == 1) back = kx_GetObjectFromName(m, name);
    }
    kx_UndoEnable(0);
    return back;
}

// The table budget set for a scope, the machine's budget back after it.
struct TableBudgetScope {
    explicit TableBudgetScope(size_t bytes) { kxt_SetTableBudget(bytes); }
    ~TableBudgetScope() { kxt_SetTableBudget(0); }
    TableBudgetScope(const TableBudgetScope &) = delete;
    TableBudgetScope &operator=(const TableBudgetScope &) = delete;
};

} // namespace kxtest

#endif
