/*
 * Opens, accepts, reads and closes real TCP sockets on loopback for tests that play both the
 * client and the server. Each descriptor belongs to one Socket, which closes it unless it was
 * released or moved away first. A listener binds to port 0 and reads back the port it was given,
 * which the test then passes on to whoever should connect. Accepting and reading wait in poll
 * against a deadline, so a silent peer costs the test its limit and does not hang it, whereas
 * connecting and writing block and throw std::runtime_error on failure.
 */
#include "tests/tools/lag_proxy/loopback_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace velorin::test {

namespace {

using Clock = std::chrono::steady_clock;

// sockaddr_storage has room for either family; length is the size of the one in use, as bind and
// connect expect it.
struct SocketAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
};

SocketAddress AddressOf(const std::string& host, int port) {
    SocketAddress result;
    auto& ip4 = reinterpret_cast<sockaddr_in&>(result.address);
    auto& ip6 = reinterpret_cast<sockaddr_in6&>(result.address);
    // IPv4 is tried first, then IPv6. inet_pton takes numeric addresses only, so a name such as
    // "localhost" ends in the exception and is never looked up.
    if (inet_pton(AF_INET, host.c_str(), &ip4.sin_addr) == 1) {
        ip4.sin_family = AF_INET;
        ip4.sin_port = htons(static_cast<std::uint16_t>(port));
        result.length = sizeof ip4;
    } else if (inet_pton(AF_INET6, host.c_str(), &ip6.sin6_addr) == 1) {
        ip6.sin6_family = AF_INET6;
        ip6.sin6_port = htons(static_cast<std::uint16_t>(port));
        result.length = sizeof ip6;
    } else {
        throw std::runtime_error("not a numeric host: " + host);
    }
    return result;
}

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline that has passed gives 0, which makes poll look once and return. A negative number
    // would make it wait for ever.
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the socket has something to read (or its end); false at the deadline.
bool Readable(const Socket& socket, Clock::time_point deadline) {
    pollfd wanted{socket.Get(), POLLIN, 0};
    // poll also reports a hang-up or an error without being asked, so a reset connection counts as
    // readable and the recv that follows gets to see the error.
    return poll(&wanted, 1, MillisecondsLeft(deadline)) == 1;
}

}  // namespace

Socket::~Socket() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed before the new one is taken over. Without the
        // self-assignment check, a Socket moved onto itself would close the descriptor it goes on
        // holding.
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        descriptor_ = other.Release();
    }
    return *this;
}

int Socket::Release() {
    const int descriptor = descriptor_;
    // -1 marks the Socket as empty, so its destructor leaves the descriptor to the caller.
    descriptor_ = -1;
    return descriptor;
}

void Socket::Abort() {
    // Lingering switched on with a time of 0 makes close discard unsent data and send a reset
    // instead of the normal end.
    const linger now{1, 0};
    setsockopt(descriptor_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    // Release empties the Socket first, so the destructor does not close the same number again,
    // which may belong to another socket by then.
    close(Release());
}

LoopbackListener::LoopbackListener(const std::string& host, int receive_buffer) {
    SocketAddress address = AddressOf(host, 0);
    socket_ = Socket(socket(address.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (receive_buffer > 0) {
        // Set before listening, so that accepted connections start with it.
        setsockopt(socket_.Get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    // The order matters: getsockname overwrites address with what bind chose, including the real
    // port in place of 0. The chain stops at the first call that fails, so errno describes that
    // call.
    if (bind(socket_.Get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) !=
            0 ||
        listen(socket_.Get(), 16) != 0 ||
        getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address.address),
                    &address.length) != 0) {
        throw std::runtime_error("cannot listen on " + host + ": " + std::strerror(errno));
    }
    port_ = address.address.ss_family == AF_INET6
                ? ntohs(reinterpret_cast<const sockaddr_in6&>(address.address).sin6_port)
                : ntohs(reinterpret_cast<const sockaddr_in&>(address.address).sin_port);
}

Socket LoopbackListener::Accept(std::chrono::milliseconds limit) {
    if (!Readable(socket_, Clock::now() + limit)) {
        return Socket();
    }
    // A failed accept4 returns -1, which gives the same empty Socket as a timeout; callers check
    // Get() for both.
    return Socket(accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
}

Socket ConnectTo(const std::string& host, int port) {
    const SocketAddress address = AddressOf(host, port);
    Socket result(socket(address.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The system completes the handshake for a listening socket by itself, so one thread can
    // connect first and call Accept afterwards.
    if (connect(result.Get(), reinterpret_cast<const sockaddr*>(&address.address),
                address.length) != 0) {
        throw std::runtime_error("cannot connect to port " + std::to_string(port) + ": " +
                                 std::strerror(errno));
    }
    return result;
}

void WriteAll(const Socket& socket, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error that is thrown below;
        // otherwise SIGPIPE would end the whole test program.
        const ssize_t sent =
            send(socket.Get(), bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (sent < 0) {
            throw std::runtime_error(std::string("cannot write: ") + std::strerror(errno));
        }
        written += static_cast<std::size_t>(sent);
    }
}

std::string ReadUpTo(const Socket& socket, std::size_t size, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < size && Readable(socket, deadline)) {
        // Never asks for more than is still missing, so later bytes stay in the socket for the
        // next read. For 70000 bytes the requests are at most 65536 and then the remainder.
        const ssize_t got =
            recv(socket.Get(), buffer, std::min(sizeof buffer, size - bytes.size()), 0);
        if (got <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

std::optional<StreamEnd> ReadToEnd(const Socket& socket, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    StreamEnd end;
    char buffer[65536];
    while (Readable(socket, deadline)) {
        const ssize_t got = recv(socket.Get(), buffer, sizeof buffer, 0);
        if (got == 0) {
            end.how = "end";
            return end;
        }
        if (got < 0) {
            end.how = errno == ECONNRESET ? "reset" : std::strerror(errno);
            return end;
        }
        end.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    // At the deadline the bytes read so far are dropped, and the caller learns only that no end
    // came.
    return std::nullopt;
}

bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!predicate()) {
        if (Clock::now() >= deadline) {
            // One last look, as the predicate may have come true since the check that led here.
            return predicate();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace velorin::test
