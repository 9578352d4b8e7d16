// The support-cycle guard: one stack of objects under computation a channel.
#include "core/cycle_guard.h"

#include <algorithm>
#include <vector>

#include "core/class_records.h"
#include "kxkernel/access.h"
#include "kxkernel/dependency.h"
#include "kxkernel/error_codes.h"

namespace kxi {

namespace {
constexpr int kChannels = 4;
std::vector<kx_OBJ> &computing(CycleChannel channel) {
    static std::vector<kx_OBJ> stacks[kChannels - 1];
    // Direct evaluations run on the thread that asks for values: a stack of
    // each thread's own.
    thread_local std::vector<kx_OBJ> direct;
    return channel == CycleChannel::Direct ? direct : stacks[static_cast<int>(channel)];
}
} // namespace

namespace {
thread_local bool mirroredMoves = false;
} // namespace

MirroredSupportMoves::MirroredSupportMoves() : was_(mirroredMoves) { mirroredMoves = true; }
MirroredSupportMoves::~MirroredSupportMoves() { mirroredMoves = was_; }

namespace {
// Set once a support was stored before its dependent link: an object's
// dependents may then lag behind what stands on it.
std::atomic<bool> linksMayLag{false};
} // namespace

void noteSupportStoredUnlinked(kx_OBJ o, kx_OBJ support) {
    if (!o || !support || kx_IsSystemObject(support) || linksMayLag.load(std::memory_order_relaxed)) return;
    for (int i = 0; i < support->deps.count; ++i)
        if (support->deps.data[i] == o) return;
    linksMayLag.store(true, std::memory_order_relaxed);
}

int supportCycleRefusal(kx_OBJ o, kx_OBJ support) {
    if (!o || !support || kx_IsSystemObject(o) || kx_IsSystemObject(support)) return 0;
    if (support == o) return KX_ERR_CYCLIC_DEPENDENCY;
    // Only an object that something stands on can be reached from a support
    // (every support lists its dependents, unless a caller has yet to move
    // the links of a support it stored).
    if (mirroredMoves || (o->deps.count == 0 && !linksMayLag.load(std::memory_order_relaxed))) return 0;
    return kx_IsAncestor(support, o) ? KX_ERR_CYCLIC_DEPENDENCY : 0;
}

CycleGuard::CycleGuard(kx_OBJ o, CycleChannel channel) : channel_(channel), cycle_(false) {
    std::vector<kx_OBJ> &now = computing(channel_);
    cycle_ = std::find(now.begin(), now.end(), o) != now.end();
    if (!cycle_) now.push_back(o);
}

CycleGuard::~CycleGuard() {
    if (!cycle_) computing(channel_).pop_back();
}

DirectEvaluationGuard::DirectEvaluationGuard(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o)) return;
    std::vector<kx_OBJ> &now = computing(CycleChannel::Direct);
    // Only an object met again walks its supports, so evaluation without a
    // cycle costs no walk.
    if (std::find(now.begin(), now.end(), o) != now.end() && kx_IsAncestor(o, o)) {
        cycle_ = true;
        return;
    }
    now.push_back(o);
    noted_ = true;
}

DirectEvaluationGuard::~DirectEvaluationGuard() {
    if (noted_) computing(CycleChannel::Direct).pop_back();
}

EvaluationPause::EvaluationPause(kx_OBJ o) : obj_(o), evaluating_(o && (o->flags & KXOF_EVALUATING)) {
    if (!o) return;
    for (int c = 0; c < kChannels; ++c) {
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
