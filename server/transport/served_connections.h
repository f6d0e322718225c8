#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace velorin::server {

// The sockets the server has handed to gRPC, known by their peer as gRPC names
// it ("ipv4:127.0.0.1:5555"), so that a connection that abuses the server can
// be cut off: the socket is shut down under gRPC, which then frees all the
// connection holds. A number may name another socket later, so each is checked
// to still be that peer before anything is done to it. Thread-safe.
class ServedConnections {
  public:
    using Clock = std::chrono::steady_clock;

    // stall_grace: how long a peer may read nothing while data waits for it.
    explicit ServedConnections(Clock::duration stall_grace);

    void Watch(int fd);
    // Shuts down the connection of peer; false when it is not (or no longer) one.
    bool Close(const std::string& peer);
    // Shuts down the connections whose peer has stopped reading: data waits to
    // be sent, its window stays shut and nothing more is acknowledged for the
    // whole grace. gRPC would go on reading such a client's calls and keep every
    // answer it cannot send. Says each with said(peer).
    void CloseStalled(Clock::time_point now, const std::function<void(const std::string&)>& said);

  private:
    struct Connection {
        std::string peer;
        unsigned long long acked = 0;
        Clock::time_point progress;
    };

    // Erases fd and its peer.
    void Forget(std::map<int, Connection>::iterator it);

    const Clock::duration stall_grace_;
    std::mutex mutex_;
    std::map<int, Connection> by_fd_;
    std::map<std::string, int, std::less<>> by_peer_;
};

}  // namespace velorin::server
