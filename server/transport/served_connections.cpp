/*
 * Accepts connections, keeps a record of each one, and shuts down those that break a limit. Accept
 * creates the record, Identify marks it as greeted or playing when a call arrives, and Check
 * periodically compares it with the kernel's and gRPC's counters. Records are keyed by descriptor,
 * with indexes by peer name and by id, and a per-address entry holds the open count and handshake
 * budget; all change together under one mutex. The descriptors stay gRPC's to close, so a record
 * can outlive its socket, and the code compares the socket's current peer with the recorded one
 * before CutOff or Check acts on it.
 */
#include "server/transport/served_connections.h"

// The kernel's tcp_info, which has the acknowledged byte count the C library's
// does not.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include <fmt/core.h>

namespace velorin::server {

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Accept calls this only for an actual refusal, so in practice the default covers kAddressShare
// alone.
CutOffCause CauseOf(Refusal refusal) {
    switch (refusal) {
        case Refusal::kDescriptors:
            return CutOffCause::kDescriptors;
        case Refusal::kAddressHandshakes:
            return CutOffCause::kAddressPace;
        default:
            return CutOffCause::kAddressShare;
    }
}

}  // namespace

ServedConnections::ServedConnections(ConnectionLimits limits) : limits_(limits) {}

ServedConnections::Accepted ServedConnections::Accept(int listener, int fd_limit,
                                                      Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    Accepted accepted;
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&address), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // errno is read before any other call can overwrite it; fd keeps its default of -1.
        accepted.error = errno;
        return accepted;
    }
    // A number gRPC closed may come back now: what was known of it is over.
    if (const auto old = by_fd_.find(fd); old != by_fd_.end()) {
        // The old record has to go first: the emplace at the end does not replace an existing key,
        // so the new connection would be left with the old one's id, name and budgets.
        EraseClosed(old, now);
    }
    std::optional<PeerName> name = NameOfPeer(reinterpret_cast<const sockaddr*>(&address), length);
    if (!name) {
        // Not TCP over IP: nothing the server serves.
        close(fd);
        accepted.refusal = Refusal::kAddressShare;
        counts_.CutOff(CauseOf(accepted.refusal));
        return accepted;
    }
    // Copied now because the name is moved into the connection's record further down.
    accepted.peer = name->peer;
    // An address seen for the first time starts with a full budget: with the default limits, 20
    // handshakes coming back at 20 / 10 s = 2 a second. A known address keeps its entry, spent
    // budget and bar included.
    auto [it, added] = addresses_.try_emplace(
        name->address,
        Address{0,
                RateBudget(
                    limits_.handshakes_per_address /
                        std::chrono::duration<double>(ConnectionLimits::kHandshakeWindow).count(),
                    limits_.handshakes_per_address, now),
                now, Clock::time_point{}});
    // This reference stays valid through EvictIdle, since erasing a connection lowers its
    // address's open count but leaves the entry in the map.
    Address& source = it->second;
    // Set for refused attempts too, so an address that keeps trying is not forgotten by Check.
    source.last_accept = now;
    // Out of descriptors: a connection that has not started playing makes room.
    if (fd >= fd_limit && !EvictIdle(now)) {
        accepted.refusal = Refusal::kDescriptors;
    } else if (now < source.barred_until || !source.handshakes.Spend(1.0, now)) {
        // A barred address is refused before Spend runs, so its attempts cost no budget. A
        // connection refused below for its address's share has already paid for its handshake.
        accepted.refusal = Refusal::kAddressHandshakes;
    } else if (source.open >= limits_.per_address) {
        // With the default of 16, the 17th connection open at once is refused. An eviction just
        // above may have lowered this count if it hit the same address.
        accepted.refusal = Refusal::kAddressShare;
    }
    if (accepted.refusal != Refusal::kNone) {
        close(fd);
        counts_.CutOff(CauseOf(accepted.refusal));
        return accepted;
    }
    ++source.open;
    counts_.open.Add(1);
    const std::uint64_t id = next_id_++;
    // Budgets hold two seconds' worth: by default 400 calls, refilled at 200 a second, and 120
    // cancels, refilled at 60.
    const double burst = 2.0;
    // Must come before name is moved from below. If an older record has the same peer name, the
    // newest connection takes over the entry.
    by_peer_[name->peer] = fd;
    by_id_[id] = fd;
    by_fd_.emplace(
        fd, Connection{
                id, std::move(*name), now, std::nullopt, 0, now, StreamCounts{},
                RateBudget(limits_.calls_per_second, burst * limits_.calls_per_second, now),
                RateBudget(limits_.cancels_per_second, burst * limits_.cancels_per_second, now)});
    accepted.fd = fd;
    return accepted;
}

// Scans every record, so its cost grows with the number of connections, but it runs only when the
// new descriptor reaches the limit. The caller must hold the lock.
bool ServedConnections::EvictIdle(Clock::time_point now) {
    auto oldest = by_fd_.end();
    for (auto it = by_fd_.begin(); it != by_fd_.end(); ++it) {
        const Connection& connection = it->second;
        if (!connection.played && now - connection.accepted >= kEvictableAfter &&
            (oldest == by_fd_.end() || connection.accepted < oldest->second.accepted)) {
            oldest = it;
        }
    }
    if (oldest == by_fd_.end()) {
        return false;
    }
    ++evicted_;
    counts_.CutOff(CutOffCause::kDescriptors);
    Close(oldest);
    return true;
}

void ServedConnections::Forget(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto found = by_fd_.find(fd); found != by_fd_.end()) {
        Erase(found);
    }
}

// The one place where a record leaves all the maps, so they stay in step; the caller holds the
// lock. The iterator is invalid afterwards.
void ServedConnections::Erase(ByFd::iterator it) {
    const Connection& connection = it->second;
    const auto peer = by_peer_.find(connection.name.peer);
    // A newer connection may have taken over this peer name; its entry must survive the removal of
    // the older one.
    if (peer != by_peer_.end() && peer->second == it->first) {
        by_peer_.erase(peer);
    }
    by_id_.erase(connection.id);
    if (const auto source = addresses_.find(connection.name.address); source != addresses_.end()) {
        --source->second.open;
    }
    // Last of the maps, because connection refers into this element and the lookups above read
    // from it.
    by_fd_.erase(it);
    counts_.open.Add(-1);
}

void ServedConnections::EraseClosed(ByFd::iterator it, Clock::time_point now) {
    // A connection that never made a call and lasted at least the greeting time is taken as one
    // gRPC gave up on. One that vanished sooner is erased without being counted.
    if (!it->second.greeted && now - it->second.accepted >= limits_.greeting) {
        counts_.CutOff(CutOffCause::kGreetingTimeout);
    }
    Erase(it);
}

void ServedConnections::Close(ByFd::iterator it) {
    // Shut down, not closed: gRPC still owns the descriptor, and closing it here would let the
    // kernel reuse the number while gRPC is using it.
    shutdown(it->first, SHUT_RDWR);
    Erase(it);
}

Caller ServedConnections::CallerOf(const Connection& connection) const {
    return {connection.id, fmt::format("{} #{}", connection.name.peer, connection.id),
            connection.name.peer, connection.name.address, connection.round_trip};
}

Caller ServedConnections::Identify(const std::string& peer, bool playing) {
    return Identify(peer, playing, Clock::now());
}

Caller ServedConnections::Identify(const std::string& peer, bool playing, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = by_peer_.find(peer);
    if (found == by_peer_.end()) {
        // Id 0 is never given out, as ids start at 1, so CutOff finds no connection for such a
        // caller.
        return {0, peer, peer, ""};
    }
    Connection& connection = by_fd_.at(found->second);
    // A call can only arrive once the greeting is finished, so this connection will not be counted
    // as a greeting timeout.
    connection.greeted = true;
    if (playing) {
        connection.played = now;
    }
    return CallerOf(connection);
}

bool ServedConnections::CutOff(const Caller& caller, CutOffCause cause) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto id = by_id_.find(caller.id);
    if (id == by_id_.end()) {
        return false;
    }
    const auto it = by_fd_.find(id->second);
    // The number may already name another socket: only that peer is shut down.
    const auto name = NameOfSocketPeer(it->first);
    if (!name || name->peer != it->second.name.peer) {
        // gRPC has already closed it, so the record is dropped without counting a cut-off.
        Erase(it);
        return false;
    }
    counts_.CutOff(cause);
    Close(it);
    return true;
}

// Returns the first rule broken, in the order stall, call rate, cancels, no play, idle. It also
// updates the connection's round trip, progress and stream counts, so each call moves the baseline
// for the next. The caller must hold the lock.
std::optional<ServedConnections::Breach> ServedConnections::Breaks(
    int fd, Connection& connection, Clock::time_point now,
    const std::map<std::string, StreamCounts, std::less<>>& counts) {
    tcp_info info{};
    socklen_t length = sizeof(info);
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0) {
        // The kernel gives microseconds: 25000 becomes 0.025 s.
        connection.round_trip = info.tcpi_rtt / 1e6;
        const bool waiting = info.tcpi_notsent_bytes > 0 || info.tcpi_unacked > 0;
        // A stall needs all three at once: data waiting, a receive window of zero, and no newly
        // acknowledged bytes. If any of them fails, the grace period starts again.
        if (!waiting || info.tcpi_snd_wnd > 0 || info.tcpi_bytes_acked != connection.acked) {
            connection.acked = info.tcpi_bytes_acked;
            connection.progress = now;
        } else if (now - connection.progress >= limits_.stall_grace) {
            return Breach{CutOffCause::kStalledReader,
                          fmt::format("it read nothing for {:g} s", Seconds(limits_.stall_grace))};
        }
    }
    if (const auto found = counts.find(connection.name.peer); found != counts.end()) {
        const StreamCounts& seen = found->second;
        connection.greeted = true;
        // gRPC's counts are running totals, so only the growth since the last check is charged:
        // 440 then 500 started calls spend 60. A total that did not grow spends nothing.
        const std::int64_t started = seen.started - connection.streams.started;
        const std::int64_t unanswered = seen.unanswered - connection.streams.unanswered;
        connection.streams = seen;
        if (started > 0 && !connection.calls.Spend(static_cast<double>(started), now)) {
            return Breach{CutOffCause::kCallRate,
                          fmt::format("it started calls faster than {:g} a second",
                                      limits_.calls_per_second)};
        }
        if (unanswered > 0 && !connection.cancels.Spend(static_cast<double>(unanswered), now)) {
            return Breach{
                CutOffCause::kResets,
                fmt::format("it cancelled calls before their answers faster than {:g} a second",
                            limits_.cancels_per_second)};
        }
    }
    // The time to start playing runs from the accept. Once something is played, only the idle rule
    // below applies, measured from the latest play.
    if (!connection.played && now - connection.accepted >= limits_.first_play) {
        return Breach{CutOffCause::kNoPlay,
                      fmt::format("it made no character and opened no update stream within {:g} s",
                                  Seconds(limits_.first_play))};
    }
    if (connection.played && now - *connection.played >= limits_.idle) {
        return Breach{CutOffCause::kIdle,
                      fmt::format("it played nothing for {:g} s", Seconds(limits_.idle))};
    }
    return std::nullopt;
}

void ServedConnections::Check(Clock::time_point now,
                              const std::map<std::string, StreamCounts, std::less<>>& counts,
                              const Said& said) {
    std::vector<std::pair<std::string, std::string>> cut;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = by_fd_.begin(); it != by_fd_.end();) {
            // Advanced before the body runs, because both ways of dropping a connection erase the
            // current element.
            const auto current = it++;
            const auto name = NameOfSocketPeer(current->first);
            if (!name || name->peer != current->second.name.peer) {
                EraseClosed(current, now);  // closed, or no longer that connection
                continue;
            }
            if (auto breach = Breaks(current->first, current->second, now, counts)) {
                if (breach->cause == CutOffCause::kCallRate ||
                    breach->cause == CutOffCause::kResets) {
                    // The entry must exist: the sweep below removes only addresses with no open
                    // connection, and this one is still open.
                    Address& source = addresses_.at(current->second.name.address);
                    source.barred_until = now + limits_.barred_after_flood;
                    // Emptied as well as barred, so the address does not return with a saved-up
                    // burst. With the defaults, the 10 s bar is also the time the 20 handshakes
                    // take to come back.
                    source.handshakes.Drain(now);
                }
                counts_.CutOff(breach->cause);
                // The peer name is copied here, before Close destroys the record holding it.
                cut.emplace_back(current->second.name.peer, std::move(breach->why));
                Close(current);
            }
        }
        // Addresses with nothing open, whose budget has come back, are forgotten.
        for (auto it = addresses_.begin(); it != addresses_.end();) {
            const Address& source = it->second;
            // After a full window without an attempt the budget is full again, so a fresh entry
            // made later by Accept behaves the same as the one dropped here.
            const bool quiet = source.open == 0 &&
                               now - source.last_accept >= ConnectionLimits::kHandshakeWindow &&
                               now >= source.barred_until;
            it = quiet ? addresses_.erase(it) : std::next(it);
        }
    }
    // Said outside the lock: whatever said does, accepting never waits for it.
    for (const auto& [peer, why] : cut) {
        said(peer, why);
    }
}

std::uint64_t ServedConnections::Evicted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return evicted_;
}

std::size_t ServedConnections::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return by_fd_.size();
}

std::size_t ServedConnections::CountFrom(const std::string& address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = addresses_.find(address);
    return found == addresses_.end() ? 0 : static_cast<std::size_t>(found->second.open);
}

}  // namespace velorin::server
