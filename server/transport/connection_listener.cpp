/*
 * Binds every address the host resolves to, then runs one thread that polls the listening sockets,
 * accepts through ServedConnections and passes each descriptor to gRPC. The same thread checks the
 * connection rules between polls and sums up refusals, so the per-report counts need no lock;
 * refused_ is atomic because Refused may be read from elsewhere. Construction binds, Start
 * launches the thread, and Stop wakes it through a pipe and joins it before closing the sockets it
 * polls.
 */
#include "server/transport/connection_listener.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <stdexcept>

#include <fmt/core.h>

namespace velorin::server {

namespace {

// Descriptors kept for the process itself (gRPC's own, the log, files): at
// least this many, or a sixteenth of the limit when that is more.
constexpr int kReservedDescriptors = 32;
// A peer that leaves sent data unacknowledged this long is gone.
constexpr int kUserTimeoutMs = 20000;
// Refusals within this time of the last report are added up for the next one.
constexpr auto kReportEvery = std::chrono::seconds(5);
// How often the connections are looked at for the rules they may break.
constexpr int kCheckEveryMs = 250;

[[noreturn]] void CannotListen(const std::string& address, const std::string& why) {
    throw std::runtime_error(fmt::format("could not listen on {}: {}", address, why));
}

// Caps the soft limit at 1 << 20 (1048576), so that an unlimited or huge value still fits an int
// and the reserve worked out from it stays moderate.
int DescriptorLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur == RLIM_INFINITY
               ? 1 << 20
               : static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

// The lowest descriptor number a served connection may have: the system hands
// out the lowest free number, so a connection numbered above it means the table
// is nearly full.
int FirstReservedDescriptor() {
    const int limit = DescriptorLimit();
    // With a limit of 1024 the reserve is max(32, 64) = 64 and the result 960; with 256 it is
    // max(32, 16) = 32 and the result 224.
    return limit - std::max(kReservedDescriptors, limit / 16);
}

// Steady time, so setting the system clock neither holds back nor hurries a report.
std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// A failed raise is not an error: the limit is read again afterwards, so the result is what is in
// force, capped as in DescriptorLimit.
int RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return DescriptorLimit();
}

ConnectionListener::ConnectionListener(const std::string& address, ServedConnections& served,
                                       Report report)
    : report_(std::move(report)), served_(served) {
    // Tested before the split at the colon, which would otherwise take "unix" for a host name.
    // rfind from position 0 matches at the start or not at all.
    if (address.rfind("unix:", 0) == 0 || address.rfind("unix-abstract:", 0) == 0) {
        CannotListen(address,
                     "clients on a Unix socket cannot be told apart, and a character belongs to "
                     "its client's connection; listen on HOST:PORT");
    }
    std::string host;
    std::string port;
    if (!address.empty() && address[0] == '[') {
        // For "[::1]:5555" the match is at 4, so the host is the 3 characters from 1, "::1", and
        // the port starts at 6.
        const auto close = address.find("]:");
        if (close == std::string::npos) {
            CannotListen(address, "an IPv6 address is written [HOST]:PORT");
        }
        host = address.substr(1, close - 1);
        port = address.substr(close + 2);
    } else {
        // The last colon divides host and port; ":5555" gives an empty host, which below means
        // every local address.
        const auto colon = address.rfind(':');
        if (colon == std::string::npos) {
            CannotListen(address, "the address is HOST:PORT");
        }
        host = address.substr(0, colon);
        port = address.substr(colon + 1);
    }
    // The order matters: at most five characters, all digits, are left when std::stoi runs, so it
    // can neither throw nor overflow (99999 at most).
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(port) > 65535) {
        CannotListen(address, "the port is a number from 0 to 65535");
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int error =
            getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found)) {
        CannotListen(address, gai_strerror(error));
    }
    // These point into the list getaddrinfo allocated, so it is freed after the last bind. The
    // whole list is gone through first because has_ipv4 must be known before any IPv6 socket is
    // set up, whichever family comes first.
    std::vector<addrinfo*> addresses;
    bool has_ipv4 = false;
    std::set<std::string> seen;
    for (addrinfo* a = found; a; a = a->ai_next) {
        const std::string bytes(reinterpret_cast<const char*>(a->ai_addr), a->ai_addrlen);
        // An address listed twice would fail its second bind as already in use, and that error
        // ends the constructor.
        if (seen.insert(bytes).second) {
            addresses.push_back(a);
            has_ipv4 |= a->ai_family == AF_INET;
        }
    }
    std::string failure;
    for (addrinfo* a : addresses) {
        // With port 0 the system picks a port for the first socket, and the others must take the
        // same one for Port() to be true of all: if the first got 40001, the next binds 40001 too.
        if (port_ != 0) {
            const auto bound = htons(static_cast<std::uint16_t>(port_));
            if (a->ai_family == AF_INET) {
                reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_port = bound;
            } else if (a->ai_family == AF_INET6) {
                reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_port = bound;
            }
        }
        // Non-blocking, since Accept goes on until the queue is empty and must then get an error
        // back instead of waiting.
        const int fd = socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            failure = std::strerror(errno);
            continue;
        }
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (a->ai_family == AF_INET6) {
            // Both stacks on one socket only when no IPv4 socket takes the port.
            const int v6_only = has_ipv4 ? 1 : 0;
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6_only, sizeof(v6_only));
        }
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
            // Saved first, as close may overwrite errno.
            const int error = errno;
            close(fd);
            // A host may name an address family this machine does not have.
            if (error == EADDRNOTAVAIL || error == EAFNOSUPPORT) {
                failure = std::strerror(error);
                continue;
            }
            // Any other error, such as a port in use, fails the whole listener. The destructor
            // does not run for a constructor that throws, so the list and the sockets opened so
            // far are released here.
            freeaddrinfo(found);
            for (const int listener : listeners_) {
                close(listener);
            }
            CannotListen(address, std::strerror(error));
        }
        // Asks for the port really bound, which differs from the requested one when that was 0.
        sockaddr_storage local{};
        socklen_t length = sizeof(local);
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        port_ =
            ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
        listeners_.push_back(fd);
    }
    freeaddrinfo(found);
    // One usable address is enough; with none, the last reason noted is the one told.
    if (listeners_.empty()) {
        CannotListen(address, failure.empty() ? "no address to listen on" : failure);
    }
    // The accept thread has no other signal to end: Stop makes the read end readable.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        for (const int listener : listeners_) {
            close(listener);
        }
        CannotListen(address, std::strerror(errno));
    }
}

ConnectionListener::~ConnectionListener() {
    // The thread polls wake_[0], so it must have ended before the pipe is closed.
    Stop();
    close(wake_[0]);
    close(wake_[1]);
}

int ConnectionListener::MostConnections() const {
    return FirstReservedDescriptor();
}

void ConnectionListener::Start(
    std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor) {
    // Set before the thread exists, which then uses it without a lock.
    acceptor_ = std::move(acceptor);
    thread_ = std::thread([this] { AcceptLoop(); });
}

void ConnectionListener::Stop() {
    if (thread_.joinable()) {
        // Nobody reads this byte, so the pipe stays readable and ends both the wait in Accept and
        // the next poll of AcceptLoop. A second Stop finds no thread to join and no listeners to
        // close.
        const char wake = 1;
        (void)!write(wake_[1], &wake, 1);
        thread_.join();
    }
    for (const int listener : listeners_) {
        close(listener);
    }
    listeners_.clear();
}

void ConnectionListener::AcceptLoop() {
    std::vector<pollfd> watched;
    for (const int listener : listeners_) {
        watched.push_back({listener, POLLIN, 0});
    }
    // Kept last: the loop below tests back() for it and accepts on all entries before it.
    watched.push_back({wake_[0], POLLIN, 0});
    auto next_check = std::chrono::steady_clock::now();
    for (;;) {
        for (auto& w : watched) {
            w.revents = 0;
        }
        const int ready = poll(watched.data(), watched.size(), kCheckEveryMs);
        const auto now = std::chrono::steady_clock::now();
        // Comes before the test of ready, so the rules are checked after quiet polls and busy ones
        // alike; next_check keeps a stream of arrivals from running the check more than once per
        // interval.
        if (now >= next_check) {
            served_.Check(now, ReadStreamCounts(),
                          [this](const std::string& peer, const std::string& why) {
                              report_(fmt::format("cut off {}: {}", peer, why));
                          });
            next_check = now + std::chrono::milliseconds(kCheckEveryMs);
        }
        if (ready <= 0) {
            continue;
        }
        // Looked at before the listeners, so that no further connections are taken once Stop has
        // written.
        if (watched.back().revents != 0) {
            return;
        }
        for (std::size_t i = 0; i + 1 < watched.size(); ++i) {
            if (watched[i].revents != 0) {
                Accept(watched[i].fd);
            }
        }
    }
}

// Takes connections from one listener until an accept yields neither a descriptor nor a refusal,
// then reports refusals if a report is due.
void ConnectionListener::Accept(int listener) {
    for (;;) {
        const auto accepted =
            served_.Accept(listener, FirstReservedDescriptor(), std::chrono::steady_clock::now());
        if (accepted.fd < 0 && accepted.refusal == Refusal::kNone) {
            const int error = accepted.error;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                // The connection waits in the queue; try again in a moment.
                ++refused_;
                ++refused_descriptors_;
                ++refused_since_report_;
                // The queued connection keeps the listener readable, so without this pause the
                // loop would spin. Waiting on the wake pipe rather than sleeping lets Stop cut the
                // 100 ms short.
                pollfd wake{wake_[0], POLLIN, 0};
                poll(&wake, 1, 100);
            } else if (error == EINTR || error == ECONNABORTED || error == EPROTO) {
                // These concern the one attempt or the one connection, so the next in the queue is
                // tried at once.
                continue;
            }
            // Usually the queue is empty; after any other error the next poll leads back here.
            break;
        }
        if (accepted.refusal != Refusal::kNone) {
            ++refused_;
            ++refused_since_report_;
            if (accepted.refusal == Refusal::kDescriptors) {
                ++refused_descriptors_;
            } else {
                ++refused_addresses_[accepted.refusal == Refusal::kAddressShare
                                         ? "its address has its share of connections open"
                                         : "its address opened connections too fast"];
            }
            continue;
        }
        const int fd = accepted.fd;
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof(kUserTimeoutMs));
        grpc::experimental::ExternalConnectionAcceptor::NewConnectionParameters connection;
        connection.listener_fd = listener;
        connection.fd = fd;
        // From here the descriptor is gRPC's: it is neither kept nor closed by this class.
        acceptor_->HandleNewConnection(&connection);
    }
    // Reached when a listener had something to accept, so the last refusals of a burst wait for a
    // later arrival to be reported.
    if (refused_since_report_ != 0 &&
        NowSeconds() - last_report_ >= std::chrono::seconds(kReportEvery).count()) {
        std::string why;
        if (refused_descriptors_ != 0) {
            why = fmt::format(
                "{} of them as {} descriptors are the limit, {} of them for "
                "connections",
                refused_descriptors_, DescriptorLimit(), FirstReservedDescriptor());
        }
        // Three refusals for descriptors and two for an address's share, at a limit of 1024, read
        // "3 of them as 1024 descriptors are the limit, 960 of them for connections; 2 as its
        // address has its share of connections open".
        for (const auto& [reason, count] : refused_addresses_) {
            why += fmt::format("{}{} as {}", why.empty() ? "" : "; ", count, reason);
        }
        report_(fmt::format("refused {} connections: {}", refused_since_report_, why));
        refused_since_report_ = 0;
        refused_descriptors_ = 0;
        refused_addresses_.clear();
        last_report_ = NowSeconds();
    }
}

}  // namespace velorin::server
