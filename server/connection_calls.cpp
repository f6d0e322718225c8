/*
 * Limits the unary calls a connection has open by counting them in a map under a mutex. Start
 * counts a call and gives it a Reactor; the Reactor's OnDone takes the count back through Done, so
 * this object must outlive its reactors.
 */
#include "server/connection_calls.h"

#include "server/thread_handoff.h"

namespace velorin::server {

class ConnectionCalls::Reactor final : public grpc::ServerUnaryReactor {
  public:
    Reactor(ConnectionCalls& calls, std::string connection)
        : calls_(calls), connection_(std::move(connection)) {
        MarkHandedOver(this);
    }
    void OnDone() override {
        MarkTakenOver(this);
        // Done gets a reference to this reactor's own string, so it must run before the delete.
        calls_.Done(connection_);
        delete this;
    }
    // A cancelled call still counts until OnDone.
    void OnCancel() override {}

  private:
    ConnectionCalls& calls_;
    const std::string connection_;
};

ConnectionCalls::ConnectionCalls(std::size_t limit_per_connection) : limit_(limit_per_connection) {}

grpc::ServerUnaryReactor* ConnectionCalls::Start(const std::string& connection) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t& count = in_flight_[connection];
        if (count >= limit_) {
            return nullptr;
        }
        ++count;
    }
    return new Reactor(*this, connection);
}

std::size_t ConnectionCalls::InFlight(const std::string& connection) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = in_flight_.find(connection);
    return found == in_flight_.end() ? 0 : found->second;
}

void ConnectionCalls::Done(const std::string& connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = in_flight_.find(connection);
    // The entry goes with its last call, so the map does not grow with connections that have left.
    if (found != in_flight_.end() && --found->second == 0) {
        in_flight_.erase(found);
    }
}

}  // namespace velorin::server
