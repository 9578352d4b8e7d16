// Numbered name sets for a run of objects made one group after another (the
// sections of an imported file): each group gets a free letter code, and the
// search goes on from the last code given out instead of starting again at
// "A", so a run of groups costs about one probe each.
#ifndef KXKERNEL_CORE_NAME_SETS_H
#define KXKERNEL_CORE_NAME_SETS_H

#include <string>
#include <utility>

#include "kxkernel/kxkernel_core.h"

namespace kxi {

// The first letter code k, from `from` on and below `end`, such that root +
// code(k) names no object of the model; `end` when there is none. Names of
// more than kx_OBJNAME_LEN characters count as free. The model remembers how
// far the run of taken codes reaches for each root, so a run of searches
// that each take the code found costs about one look-up a search, however
// many codes are taken before it. Each code looked at counts one
// KXW_NAME_SET_PROBES.
unsigned long firstFreeLetterCode(kx_MODEL m, const std::string &root, unsigned long from, unsigned long end);

class NameSetRun {
public:
    explicit NameSetRun(kx_MODEL model, std::string root = std::string())
        : model_(model), root_(std::move(root)) {}
    // As kx_MakeUniqueNameSet: 1 and in name (at least 40 bytes) a root +
    // code such that it and it + k for k = first to last are free, or 0. A
    // code passed over once is never tried again by this run. With last
    // below first, a single free name root + code.
    int next(int first, int last, const SDAH *ignore, char *name);

private:
    kx_MODEL model_;
    std::string root_;
    unsigned long code_ = 0;
};

} // namespace kxi

#endif
