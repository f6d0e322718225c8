#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "proto/vector_math.pb.h"

namespace velorin {

// Where characters are drawn, against where the client's world has them. A
// snapshot puts another player somewhere a little off from where the client
// had drawn it by its last velocity, and a correction of the server puts the
// own character back where the server has it: drawn as they come, both are
// jumps. Each such change is kept as an offset from the new place that fades
// over a few frames, so the sphere glides there; a change too large to hide
// (a respawn, a long stall) is drawn at once. Not thread-safe: the world's
// lock guards it.
class DrawSmoothing {
  public:
    // The offset falls to 1/e of itself in this time (about 6 frames at 60 Hz).
    static constexpr double kFadeSeconds = 0.1;
    // Changes of place longer than this are drawn at once.
    static constexpr double kSnapDistance = 5.0;

    // What to add, at now (seconds), to where the world has the character.
    proto::Vector3 OffsetAt(std::string_view name, double now) const;
    // At now the character, drawn at drawn until then, is placed at placed.
    void Moved(const std::string& name, const proto::Vector3& drawn, const proto::Vector3& placed,
               double now);
    void Forget(std::string_view name);
    // Forgets every character for which keep is false.
    void Retain(const std::function<bool(const std::string&)>& keep);
    void Clear() { offsets_.clear(); }

  private:
    struct Offset {
        proto::Vector3 offset;
        double at = 0.0;
    };
    std::map<std::string, Offset, std::less<>> offsets_;
};

}  // namespace velorin
