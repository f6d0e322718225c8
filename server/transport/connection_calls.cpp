/*
 * Keeps one count per connection under a mutex, raised by Start and lowered by Done, which drops
 * the entry at zero.
 */
#include "server/transport/connection_calls.h"

namespace velorin::server {

ConnectionCalls::ConnectionCalls(std::size_t limit_per_connection) : limit_(limit_per_connection) {}

bool ConnectionCalls::Start(std::uint64_t connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t& count = in_flight_[connection];
    // With a limit of 64, the 64th call raises 63 to 64; the 65th is refused and leaves 64, so it
    // must not reach Done.
    if (count >= limit_) {
        return false;
    }
    ++count;
    return true;
}

std::size_t ConnectionCalls::InFlight(std::uint64_t connection) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = in_flight_.find(connection);
    return found == in_flight_.end() ? 0 : found->second;
}

void ConnectionCalls::Done(std::uint64_t connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = in_flight_.find(connection);
    if (found != in_flight_.end() && --found->second == 0) {
        in_flight_.erase(found);
    }
}

}  // namespace velorin::server
