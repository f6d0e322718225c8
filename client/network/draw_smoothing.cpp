/*
 * Keeps one offset and its start time per name and works out the fade on each read, so nothing has
 * to run per frame. Moved replaces an entry instead of adding to it, so the drawn position passed
 * in must already include the current offset.
 */
#include "client/network/draw_smoothing.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "rules/vector_math.h"

namespace velorin {

namespace {

// An offset this short is gone.
constexpr double kNegligible = 1e-3;

}  // namespace

proto::Vector3 DrawSmoothing::OffsetAt(std::string_view name, double now) const {
    const auto found = offsets_.find(name);
    if (found == offsets_.end()) {
        return {};
    }
    // A time before the stored one counts as zero elapsed, or the offset would grow. After 0.2 s
    // an offset of 1 is about 0.135.
    const double elapsed = std::max(now - found->second.at, 0.0);
    return found->second.offset * std::exp(-elapsed / kFadeSeconds);
}

void DrawSmoothing::Moved(const std::string& name, const proto::Vector3& drawn,
                          const proto::Vector3& placed, double now) {
    const proto::Vector3 offset = drawn - placed;
    const double length = Length(offset);
    // Not a number compares false: such an offset is dropped too.
    if (!(length > kNegligible && length <= kSnapDistance)) {
        Forget(name);
        return;
    }
    offsets_[name] = Offset{offset, now};
}

void DrawSmoothing::Forget(std::string_view name) {
    if (const auto found = offsets_.find(name); found != offsets_.end()) {
        offsets_.erase(found);
    }
}

void DrawSmoothing::Retain(const std::function<bool(const std::string&)>& keep) {
    for (auto it = offsets_.begin(); it != offsets_.end();) {
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        it = keep(it->first) ? std::next(it) : offsets_.erase(it);
    }
}

}  // namespace velorin
