// Models whose objects stand on each other. No setter makes a support cycle
// (each refuses one with 42), but a model file may hold one: its records
// name objects defined further on. The reader marks every object of a cycle
// with 42; tests that ask such objects again clear the marks first, as an
// edit upstream would.
#ifndef KXKERNEL_TESTS_CYCLIC_MODELS_H
#define KXKERNEL_TESTS_CYCLIC_MODELS_H

#include <string>

#include "kxkernel/kxkernel.h"
#include "support/model_text_support.h"

namespace kxtest {

// The model of the records (lines of model text between "BeginModel;" and
// "EndModel;"), or null.
inline kx_MODEL readRecords(const std::string &records, bool clearCycleMarks = true) {
    kx_MODEL m = readText("Vesmar 1.34\nUnits: none\nBeginModel;\n" + records + "EndModel;\n");
    if (m && clearCycleMarks)
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectError(o) == KX_ERR_CYCLIC_DEPENDENCY) kx_ClearObjectError(o);
    return m;
}

} // namespace kxtest

#endif
