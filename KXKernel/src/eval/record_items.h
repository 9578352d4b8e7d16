// The items of an object's record found with one expansion of its pattern
// letters: the n-th object support and the n-th real are then taken by
// place. An evaluator that reads every point or every knot of a long record
// does the expansion once, not once a value (which makes its work grow with
// the square of the record's length).
#ifndef KXKERNEL_EVAL_RECORD_ITEMS_H
#define KXKERNEL_EVAL_RECORD_ITEMS_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/pattern_util.h"
#include "core/work_counts.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/object.h"

namespace kxi {

class RecordItems {
public:
    explicit RecordItems(kx_OBJ o) : o_(o) {
        const Pattern &p = parsePattern(o->type);
        int k = 0;
        auto take = [&](const std::string &kinds) {
            for (char c : kinds) {
                if (c == 'o')
                    objects_.push(k++);
                else if (c == 'v')
                    values_.push(k++);
            }
        };
        take(p.fixedKinds);
        for (int j = 0; j < int(p.groupKinds.size()); ++j)
            for (int n = listSize(o, j); n > 0; --n)
                take(p.groupKinds[size_t(j)]);
        countWork(KXW_PATTERN_LETTERS, uint64_t(k));
        items_ = o->sups.items ? o->sups.reals + o->sups.supports : 0;
    }
    // As kx_GetObjectUnrealSup: the n-th object support, null when the item
    // is no support.
    kx_OBJ support(int n) const {
        if (n >= 0 && n < objects_.size()) {
            const int k = objects_[n];
            return k < items_ && (o_->sups.items[k].kind & 1) ? o_->sups.items[k].value.obj : nullptr;
        }
        kx_OBJ s = nullptr;
        kx_GetObjectUnrealSup(o_, n, &s);
        return s;
    }
    // As readReal: the n-th real in the given unit.
    int real(int n, Unit unit, double *value) const {
        if (n < 0 || n >= o_->sups.reals + o_->sups.realSupports) return KX_ERR_OUT_OF_RANGE;
        if (n < values_.size() && values_[n] < items_) return readRealItem(o_, values_[n], unit, value);
        return readReal(o_, n, unit, value);
    }

private:
    // Item places: a short record's kept in place, a long one's on the heap.
    class Places {
    public:
        void push(int k) {
            if (n_ < kInPlace)
                inPlace_[n_] = k;
            else
                more_.push_back(k);
            ++n_;
        }
        int size() const { return n_; }
        int operator[](int i) const { return i < kInPlace ? inPlace_[i] : more_[size_t(i - kInPlace)]; }

    private:
        static constexpr int kInPlace = 8;
        int inPlace_[kInPlace];
        int n_ = 0;
        std::vector<int> more_;
    };
    kx_OBJ o_;
    Places objects_, values_;
    int items_ = 0;
};

} // namespace kxi

#endif
