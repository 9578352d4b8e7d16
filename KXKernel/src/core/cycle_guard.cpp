// The support-cycle guard: one stack of objects under computation a channel.
#include "core/cycle_guard.h"

#include <algorithm>
#include <vector>

#include "core/class_records.h"

namespace kxi {

namespace {
std::vector<kx_OBJ> &computing(CycleChannel channel) {
    static std::vector<kx_OBJ> stacks[3];
    return stacks[static_cast<int>(channel)];
}
} // namespace

CycleGuard::CycleGuard(kx_OBJ o, CycleChannel channel) : channel_(channel), cycle_(false) {
    std::vector<kx_OBJ> &now = computing(channel_);
    cycle_ = std::find(now.begin(), now.end(), o) != now.end();
    if (!cycle_) now.push_back(o);
}

CycleGuard::~CycleGuard() {
    if (!cycle_) computing(channel_).pop_back();
}

EvaluationPause::EvaluationPause(kx_OBJ o) : obj_(o), evaluating_(o && (o->flags & KXOF_EVALUATING)) {
    if (!o) return;
    for (int c = 0; c < 3; ++c) {
        std::vector<kx_OBJ> &now = computing(static_cast<CycleChannel>(c));
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] == o) {
                now[i] = nullptr; // the place stays: the guards above it pop their own
                slots_.emplace_back(c, i);
            }
    }
    o->flags &= ~uint32_t(KXOF_EVALUATING);
}

EvaluationPause::~EvaluationPause() {
    for (const auto &[c, i] : slots_)
        computing(static_cast<CycleChannel>(c))[i] = obj_;
    if (evaluating_) obj_->flags |= KXOF_EVALUATING;
}

} // namespace kxi
