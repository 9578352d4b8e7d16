// The items of an object's record found with one expansion of its pattern
// letters: the n-th object support and the n-th real are then taken by
// place. An evaluator that reads every point or every knot of a long record
// does the expansion once, not once a value (which makes its work grow with
// the square of the record's length).
#ifndef KXKERNEL_EVAL_RECORD_ITEMS_H
#define KXKERNEL_EVAL_RECORD_ITEMS_H

#include <vector>

#include "core/pattern_util.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/object.h"

namespace kxi {

class RecordItems {
public:
    explicit RecordItems(kx_OBJ o) : o_(o) {
        const std::vector<ExpandedLetter> letters = expandSdarsLetters(o, parsePattern(o->type));
        for (int k = 0; k < int(letters.size()); ++k) {
            if (isObjectLetter(letters[size_t(k)].letter))
                objects_.push_back(k);
            else if (isValueLetter(letters[size_t(k)].letter))
                values_.push_back(k);
        }
        items_ = o->sups.items ? o->sups.reals + o->sups.supports : 0;
    }
    // As kx_GetObjectUnrealSup: the n-th object support, null when the item
    // is no support.
    kx_OBJ support(int n) const {
        if (n >= 0 && n < int(objects_.size())) {
            const int k = objects_[size_t(n)];
            return k < items_ && (o_->sups.items[k].kind & 1) ? o_->sups.items[k].value.obj : nullptr;
        }
        kx_OBJ s = nullptr;
        kx_GetObjectUnrealSup(o_, n, &s);
        return s;
    }
    // As readReal: the n-th real in the given unit.
    int real(int n, Unit unit, double *value) const {
        if (n < 0 || n >= o_->sups.reals + o_->sups.realSupports) return KX_ERR_OUT_OF_RANGE;
        if (n < int(values_.size()) && values_[size_t(n)] < items_)
            return readRealItem(o_, values_[size_t(n)], unit, value);
        return readReal(o_, n, unit, value);
    }

private:
    kx_OBJ o_;
    std::vector<int> objects_, values_;
    int items_ = 0;
};

} // namespace kxi

#endif
