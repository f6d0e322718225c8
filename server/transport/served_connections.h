#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "server/transport/caller.h"
#include "server/transport/connection_counts.h"
#include "server/transport/peer_name.h"
#include "server/transport/rate_budget.h"
#include "server/transport/stream_counts.h"

namespace velorin::server {

// What one connection, and one address, may hold of the server.
struct ConnectionLimits {
    using Clock = std::chrono::steady_clock;

    // Connections one address may have open at once.
    int per_address = 16;
    // New connections (and so TLS handshakes) one address may open per
    // kHandshakeWindow, in a burst or spread out.
    int handshakes_per_address = 20;
    static constexpr Clock::duration kHandshakeWindow = std::chrono::seconds(10);
    // How long a new connection has to make a character or open an update
    // stream, and how long a connection may then play nothing (make no
    // character, report nothing, open no stream) before it is closed.
    Clock::duration first_play = std::chrono::seconds(30);
    Clock::duration idle = std::chrono::minutes(10);
    // How long a peer may read nothing while data waits for it.
    Clock::duration stall_grace = std::chrono::seconds(2);
    // How long gRPC gives a new connection to finish its TLS and HTTP/2
    // greeting before it closes it.
    Clock::duration greeting = std::chrono::seconds(10);
    // Calls one connection may start a second, and calls it may cancel before
    // their answers, each over any window with a burst of twice as many. A
    // player starts about 31 a second (a report per snapshot, now and then a
    // ping or a character) and cancels one only when an answer is late.
    double calls_per_second = 200.0;
    double cancels_per_second = 60.0;
    // How long an address whose connection was cut off for flooding the server
    // with calls may not connect.
    Clock::duration barred_after_flood = std::chrono::seconds(10);
};

// Why a connection that waited to be accepted was closed at once.
enum class Refusal {
    kNone,
    // It would have taken one of the last descriptors.
    kDescriptors,
    // Its address has as many connections open as it may.
    kAddressShare,
    // Its address opened as many connections as it may lately, or is barred.
    kAddressHandshakes,
};

// The connections the server has handed to gRPC, each with the number that
// makes it a connection of its own, and the rules on them: the share of each
// address, the time a connection has to start playing, idle connections,
// connections whose peer stopped reading, and connections that start or cancel
// calls faster than any player. A connection breaking a rule is cut off: its
// socket is shut down under gRPC, which then frees all it holds. Thread-safe:
// one lock around everything, held across accepting, so that no descriptor
// number can change hands between a check and a shutdown.
class ServedConnections final : public CallerDirectory {
  public:
    using Clock = std::chrono::steady_clock;
    // Told the peer of each connection cut off, and why.
    using Said = std::function<void(const std::string& peer, const std::string& why)>;

    struct Accepted {
        // The connection to serve, or -1.
        int fd = -1;
        // errno of accept4 when it took no connection (EAGAIN: none waits).
        int error = 0;
        Refusal refusal = Refusal::kNone;
        std::string peer;
    };

    explicit ServedConnections(ConnectionLimits limits);

    // Takes the next connection waiting on listener (non-blocking): served,
    // refused (closed at once), or none. fd_limit: the lowest descriptor
    // number a served connection may not have; a connection numbered above it
    // is served only when the oldest connection that has not started playing
    // makes room for it (cut off: the descriptors it had go back as gRPC lets
    // it go, out of the reserve above fd_limit meanwhile).
    Accepted Accept(int listener, int fd_limit, Clock::time_point now);
    // Forgets the connection on fd, after it could not be handed over.
    void Forget(int fd);

    Caller Identify(const std::string& peer, bool playing) override;
    Caller Identify(const std::string& peer, bool playing, Clock::time_point now);
    // Cuts off the connection of caller for cause; false when it is not (or no
    // longer) open.
    bool CutOff(const Caller& caller, CutOffCause cause);
    // Applies the rules at now, cutting off the connections that break them;
    // each is said with why. counts: what gRPC counts of the connections'
    // streams (ReadStreamCounts), to bound how fast they start and cancel calls.
    void Check(Clock::time_point now,
               const std::map<std::string, StreamCounts, std::less<>>& counts, const Said& said);

    std::size_t Count() const;
    std::size_t CountFrom(const std::string& address) const;
    // Connections cut off to make room for a newcomer, in all.
    std::uint64_t Evicted() const;
    // The connections open and those cut off by cause (each refused one
    // too), readable without the lock. A connection gRPC closes with its
    // greeting unfinished is counted as the rules next look at it.
    const ConnectionCounts& Counts() const { return counts_; }

  private:
    struct Connection {
        std::uint64_t id = 0;
        PeerName name;
        Clock::time_point accepted;
        // Last made a character, reported or opened a stream; empty before.
        std::optional<Clock::time_point> played;
        // Bytes the peer acknowledged, and when that last changed.
        unsigned long long acked = 0;
        Clock::time_point progress;
        StreamCounts streams;
        RateBudget calls;
        RateBudget cancels;
        // Known to have finished its greeting: it made a call, or gRPC counts
        // its streams.
        bool greeted = false;
        // The kernel's smoothed round trip at the last check, in seconds.
        double round_trip = 0.0;
    };
    // A rule a connection breaks.
    struct Breach {
        CutOffCause cause;
        std::string why;
    };
    struct Address {
        int open = 0;
        RateBudget handshakes;
        Clock::time_point last_accept;
        Clock::time_point barred_until;
    };

    // A connection this young is still greeting: it is not taken for idle.
    static constexpr Clock::duration kEvictableAfter = std::chrono::seconds(2);

    using ByFd = std::map<int, Connection>;
    // Cuts off the oldest connection that has not started playing, when there
    // is one old enough.
    bool EvictIdle(Clock::time_point now);
    // Shuts the connection down under gRPC and forgets it.
    void Close(ByFd::iterator it);
    void Erase(ByFd::iterator it);
    // Forgets a connection that closed under gRPC (as of now), counting it
    // when gRPC gave up on its greeting.
    void EraseClosed(ByFd::iterator it, Clock::time_point now);
    // The rule the connection breaks at now, or nothing.
    std::optional<Breach> Breaks(int fd, Connection& connection, Clock::time_point now,
                                 const std::map<std::string, StreamCounts, std::less<>>& counts);
    Caller CallerOf(const Connection& connection) const;

    const ConnectionLimits limits_;
    mutable std::mutex mutex_;
    std::uint64_t next_id_ = 1;
    std::uint64_t evicted_ = 0;
    ByFd by_fd_;
    std::map<std::string, int, std::less<>> by_peer_;
    std::map<std::uint64_t, int> by_id_;
    std::map<std::string, Address, std::less<>> addresses_;
    ConnectionCounts counts_;
};

}  // namespace velorin::server
