// The support-cycle guard: one stack of objects under computation a channel.
#include "core/cycle_guard.h"

#include <algorithm>
#include <vector>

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

} // namespace kxi
