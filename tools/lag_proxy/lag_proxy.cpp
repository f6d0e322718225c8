/*
 * Relays TCP connections from a listening socket to one target, holding the bytes of each
 * direction in a DelayedPipe until they are due. The constructor does the setup and then starts
 * one thread, which runs Serve until the destructor writes to the wake-up descriptor. A round
 * waits in epoll for socket events or the next release, accepts and reads, then pumps the
 * connections: it writes what is due, closes those that ended and registers for the events still
 * wanted. The connection map belongs to that thread until it is joined; other threads see only the
 * open count and the gauge.
 */
#include "tools/lag_proxy/lag_proxy.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace velorin::tools {

namespace {

using Clock = DelayedPipe::Clock;

// Tags of the epoll events: the wake-up, the listener, and each connection's
// two sockets as (id << 1) | side.
constexpr std::uint64_t kWakeTag = 0;
constexpr std::uint64_t kListenerTag = 1;
// The side is the lowest bit of the tag. Ids start at 1, so the first connection has tags 2 and 3
// and no connection can collide with the wake-up's 0 or the listener's 1.
constexpr std::uint64_t kClientSide = 0;
constexpr std::uint64_t kServerSide = 1;

[[noreturn]] void ThrowSystemError(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void CheckDirection(const DirectionLag& lag, const std::string& name) {
    // Written so that NaN fails too.
    if (!(lag.delay_ms >= 0.0) || !(lag.jitter_ms >= 0.0)) {
        throw std::invalid_argument(name + " delay and jitter must be at least 0 ms");
    }
}

// Hands back its argument so that the check can run inside the constructor's initializer list,
// before any descriptor is open that a throw would leak.
const LagSettings& Checked(const LagSettings& settings) {
    CheckDirection(settings.up, "the up (client to server)");
    CheckDirection(settings.down, "the down (server to client)");
    if (settings.most_held_bytes == 0) {
        throw std::invalid_argument("the bound on held bytes must be at least 1");
    }
    return settings;
}

// Game messages are small and each one counts: never wait to batch them.
void SendAtOnce(int socket) {
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A close that the peer sees as a reset, as the other side of the connection failed.
void Abort(int socket) {
    // Lingering switched on with a time of 0 makes close drop unsent data and send a reset; the
    // option has to be set before the close.
    const linger now{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    close(socket);
}

}  // namespace

// One client socket paired with its socket to the target. It has no destructor that closes them,
// so a connection must leave the map through LagProxy::Close or its descriptors leak.
struct LagProxy::Connection {
    Connection(std::uint64_t connection_id, int client_socket, int server_socket, bool connected,
               const LagSettings& settings, std::uint64_t up_seed, std::uint64_t down_seed,
               HeldBytesGauge& gauge)
        : id(connection_id),
          client(client_socket),
          server(server_socket),
          connecting(!connected),
          up(ReleaseSchedule(settings.up, up_seed), settings.most_held_bytes, gauge),
          down(ReleaseSchedule(settings.down, down_seed), settings.most_held_bytes, gauge) {}

    const std::uint64_t id;
    const int client;
    const int server;
    // True from a connect still in progress until the server socket's first event reports success.
    // Meanwhile nothing is written to either side, but the client may already be read.
    bool connecting;
    DelayedPipe up;    // client to server
    DelayedPipe down;  // server to client
    // The events each socket is registered for; 0 when it is not registered.
    std::uint32_t client_events = 0;
    std::uint32_t server_events = 0;
};

// The initializers follow the declaration order in the class: settings_ must come before both
// addresses and the seeds, which are read from it.
LagProxy::LagProxy(LagSettings settings)
    : settings_(Checked(settings)),
      listening_(ParseLoopbackAddress(settings_.listen, "listening address", true)),
      target_(ParseLoopbackAddress(settings_.target, "target", false)),
      seeds_(settings_.seed) {
    listener_ = socket(listening_.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // A constructor that throws gets no destructor call, so the descriptors opened so far are
    // closed here. close may change errno, hence the saved copy that ThrowSystemError then reads.
    const auto fail = [this](const std::string& what) {
        const int error = errno;
        for (const int fd : {listener_, epoll_, wake_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        errno = error;
        ThrowSystemError(what);
    };
    if (listener_ < 0 || epoll_ < 0 || wake_ < 0) {
        fail("lag proxy: cannot make its sockets");
    }
    // Lets the proxy take a fixed port again while old connections on it are still in TIME_WAIT.
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&listening_.address),
             listening_.length) != 0 ||
        listen(listener_, SOMAXCONN) != 0) {
        fail("lag proxy: cannot listen on " + settings_.listen);
    }
    // With port 0 the kernel picks the port at bind time, so the address is read back; otherwise
    // Port() would go on answering 0.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
    listening_.address = bound;
    epoll_event wake{EPOLLIN, {.u64 = kWakeTag}};
    epoll_event listener{EPOLLIN, {.u64 = kListenerTag}};
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wake) != 0 ||
        epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &listener) != 0) {
        fail("lag proxy: cannot watch its sockets");
    }
    // Started last, because Serve uses the descriptors and the connection map from its first step.
    thread_ = std::thread([this] { Serve(); });
}

LagProxy::~LagProxy() {
    // Any nonzero count makes the eventfd readable, which ends the epoll wait even when it has no
    // timeout.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
    // Only after the join may this thread touch connections_. The epoll descriptor must outlive
    // the loop below, since Close may put a paused listener back into the set.
    thread_.join();
    while (!connections_.empty()) {
        Close(connections_.begin()->first);
    }
    close(listener_);
    close(epoll_);
    close(wake_);
}

void LagProxy::Serve() {
    std::array<epoll_event, 64> events{};
    for (;;) {
        // The timeout runs to the earliest release. An interrupted wait gives -1, so the event
        // loop is skipped and the round goes on to pump.
        const int count = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()),
                                     MillisecondsToNextRelease(Clock::now()));
        if (count < 0 && errno != EINTR) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            const std::uint64_t tag = events[static_cast<std::size_t>(i)].data.u64;
            if (tag == kWakeTag) {
                return;
            }
            if (tag == kListenerTag) {
                Accept();
            } else {
                OnSocketEvent(tag, events[static_cast<std::size_t>(i)].events);
            }
        }
        // Every connection, not only those with events: held chunks come due by time.
        const auto now = Clock::now();
        // Close erases from the map, which would invalidate an iterator in use, so the round walks
        // a copy of the ids. Each pass removes at most its own id, so at() finds the later ones.
        std::vector<std::uint64_t> ids;
        ids.reserve(connections_.size());
        for (const auto& [id, connection] : connections_) {
            ids.push_back(id);
        }
        for (const std::uint64_t id : ids) {
            if (!Pump(*connections_.at(id), now)) {
                Close(id);
            }
        }
    }
}

void LagProxy::Accept() {
    // Takes all waiting clients, until the non-blocking listener reports EAGAIN.
    for (;;) {
        const int client = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the listener stays readable, so
                // it leaves the set until a connection closes, rather than spin.
                epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
                accepting_paused_ = true;
            }
            return;
        }
        const int server = socket(target_.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (server < 0) {
            close(client);
            return;
        }
        SendAtOnce(client);
        SendAtOnce(server);
        const int connected =
            connect(server, reinterpret_cast<const sockaddr*>(&target_.address), target_.length);
        // EINPROGRESS is the usual answer of a non-blocking connect, and its outcome arrives later
        // as an event. Another error ends this client with a reset and moves on to the next one.
        if (connected != 0 && errno != EINPROGRESS) {
            Abort(client);
            close(server);
            continue;
        }
        // Drawn in two statements to fix their order, as function arguments may be evaluated in
        // any order. The same settings seed thus gives the same pair to the first connection that
        // gets here, the second, and so on.
        const std::uint64_t up_seed = seeds_();
        const std::uint64_t down_seed = seeds_();
        // Ids are not reused, unlike descriptors: a late event for a closed connection finds no
        // entry instead of hitting a newer one that got the same descriptor number.
        const std::uint64_t id = next_id_++;
        connections_.emplace(
            id, std::make_unique<Connection>(id, client, server, connected == 0, settings_, up_seed,
                                             down_seed, gauge_));
        ++connections_open_;
    }
}

void LagProxy::OnSocketEvent(std::uint64_t tag, std::uint32_t events) {
    const auto found = connections_.find(tag >> 1);
    if (found == connections_.end()) {
        return;  // closed earlier in this round of events
    }
    Connection& connection = *found->second;
    const bool client_side = (tag & 1) == kClientSide;
    const auto now = Clock::now();
    if (!client_side && connection.connecting) {
        // An event on a connecting socket means the attempt is over, and SO_ERROR tells how: 0 is
        // success. Writing starts with the Pump of the same round.
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(connection.server, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            Close(found->first);
            return;
        }
        connection.connecting = false;
        return;
    }
    // Seen from the socket with the event: what the client sends enters up and what it receives
    // leaves down; for the server it is the other way round.
    DelayedPipe& from_here = client_side ? connection.up : connection.down;
    DelayedPipe& to_here = client_side ? connection.down : connection.up;
    const int socket = client_side ? connection.client : connection.server;
    // After a hang-up or an error the next write tells what became of the
    // socket, rather than waiting for a writable event that may never come.
    if ((events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) != 0) {
        to_here.SinkWritable();
    }
    // A hang-up or an error shows in the read too: the end of the stream or the error.
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 && from_here.WantsRead() &&
        !from_here.ReadFrom(socket, now)) {
        Close(found->first);
    }
}

// Runs after the reads of a round, so a chunk without delay can leave in that same round. On false
// the caller must call Close; Watch has then been skipped.
bool LagProxy::Pump(Connection& connection, Clock::time_point now) {
    if (!connection.connecting) {
        if (!connection.up.WriteTo(connection.server, now) ||
            !connection.down.WriteTo(connection.client, now)) {
            return false;
        }
        // Both directions must be finished, so one side can end its stream while the other still
        // sends.
        if (connection.up.Finished() && connection.down.Finished()) {
            return false;
        }
    }
    Watch(connection);
    return true;
}

// Compares the wanted events with those last registered and calls epoll only on a change. For
// example, a client going from EPOLLIN to 0 is removed, and added again once it wants something.
void LagProxy::Watch(Connection& connection) {
    const auto watch = [this](int socket, std::uint64_t tag, std::uint32_t wanted,
                              std::uint32_t& registered) {
        if (wanted == registered) {
            return;
        }
        epoll_event event{wanted, {.u64 = tag}};
        // A socket with nothing to wait for leaves the set: epoll reports a
        // hang-up whatever the events asked for, which would spin the loop.
        const int operation =
            wanted == 0 ? EPOLL_CTL_DEL : (registered == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD);
        epoll_ctl(epoll_, operation, socket, &event);
        registered = wanted;
    };
    const std::uint32_t client_wants = (connection.up.WantsRead() ? EPOLLIN : 0u) |
                                       (connection.down.WaitsForSink() ? EPOLLOUT : 0u);
    // The end of a connect, good or bad, shows as a writable event, so that is what a connecting
    // server socket waits for.
    const std::uint32_t server_wants = connection.connecting
                                           ? static_cast<std::uint32_t>(EPOLLOUT)
                                           : (connection.down.WantsRead() ? EPOLLIN : 0u) |
                                                 (connection.up.WaitsForSink() ? EPOLLOUT : 0u);
    watch(connection.client, (connection.id << 1) | kClientSide, client_wants,
          connection.client_events);
    watch(connection.server, (connection.id << 1) | kServerSide, server_wants,
          connection.server_events);
}

// The id must be in the map. Closing the sockets also takes them out of the epoll set, so they
// need no removal of their own.
void LagProxy::Close(std::uint64_t id) {
    const auto found = connections_.find(id);
    const Connection& connection = *found->second;
    const bool finished = connection.up.Finished() && connection.down.Finished();
    for (const int socket : {connection.client, connection.server}) {
        if (finished) {
            close(socket);
        } else {
            Abort(socket);
        }
    }
    connections_.erase(found);
    --connections_open_;
    // Two descriptors have just been freed, so accepting can resume. Clients still queued are
    // reported by the next wait, as the listener is level-triggered.
    if (accepting_paused_) {
        epoll_event listener{EPOLLIN, {.u64 = kListenerTag}};
        epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &listener);
        accepting_paused_ = false;
    }
}

int LagProxy::MillisecondsToNextRelease(Clock::time_point now) const {
    std::optional<Clock::time_point> next;
    for (const auto& [id, connection] : connections_) {
        // Bytes for a server still connecting cannot be written yet. Counting their release once
        // overdue would give a timeout of 0 and spin until the connect ends.
        for (const auto release :
             {connection->connecting ? std::nullopt : connection->up.NextRelease(),
              connection->down.NextRelease()}) {
            if (release && (!next || *release < *next)) {
                next = release;
            }
        }
    }
    // A timeout of -1 lets epoll_wait sleep until an event comes.
    if (!next) {
        return -1;
    }
    if (*next <= now) {
        return 0;
    }
    // Rounded up: waking a little late is lag, waking early spins.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
    // The cap keeps the value within an int. With 90 s to go the loop wakes after 60 s, finds
    // nothing due and waits for the remaining 30 s.
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), 60'000));
}

}  // namespace velorin::tools
