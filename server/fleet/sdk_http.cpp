/*
 * Makes one blocking HTTP exchange over a TCP socket of its own: connect, send the whole request,
 * read as far as the status line, close. No state is kept between calls. A step that fails returns
 * status 0 with the reason, which Failure words from errno, so callers can tell a refusal from a
 * missing answer.
 */
#include "server/fleet/sdk_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/core.h>

namespace velorin::server {

namespace {

// Closes the socket on every way out.
class Socket {
  public:
    Socket() : descriptor_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Descriptor() const { return descriptor_; }

  private:
    int descriptor_;
};

std::string Failure(const char* what) {
    // Copied before anything else runs, as formatting may change errno. A socket timeout appears
    // as EAGAIN, or as EINPROGRESS from connect.
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS) {
        return fmt::format("{}: no answer in time", what);
    }
    return fmt::format("{}: {}", what, std::strerror(error));
}

}  // namespace

std::string SdkAnswer::Describe() const {
    return status != 0 ? fmt::format("HTTP {}", status) : error;
}

SdkAnswer SendToSdk(int port, const std::string& method, const std::string& path,
                    const std::string& json, std::chrono::milliseconds timeout) {
    const Socket socket;
    if (socket.Descriptor() < 0) {
        return {0, Failure("no socket")};
    }
    // On Linux the send timeout bounds connect too.
    timeval limit{};
    // Split into whole seconds and microseconds: 1500 ms gives 1 and 500000. A zero timeval means
    // no limit.
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    setsockopt(socket.Descriptor(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    setsockopt(socket.Descriptor(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket.Descriptor(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
        0) {
        return {0, Failure("cannot connect")};
    }
    const std::string request = fmt::format(
        "{} {} HTTP/1.1\r\nHost: localhost:{}\r\nContent-Type: application/json\r\n"
        "Content-Length: {}\r\nConnection: close\r\n\r\n{}",
        method, path, port, json.size(), json);
    std::size_t sent = 0;
    // send may take only a part, so each round goes on from the first unsent byte. With
    // MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE.
    while (sent < request.size()) {
        const ssize_t n =
            send(socket.Descriptor(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return {0, Failure("cannot send")};
        }
        sent += static_cast<std::size_t>(n);
    }
    // The status line is all that is read: "HTTP/1.1 200 OK".
    std::string answer;
    char buffer[256];
    // The line end may arrive split over two reads, so the whole answer is searched again each
    // round.
    while (answer.find("\r\n") == std::string::npos && answer.size() < 1024) {
        const ssize_t n = recv(socket.Descriptor(), buffer, sizeof buffer, 0);
        if (n < 0) {
            return {0, Failure("no answer")};
        }
        if (n == 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string line = answer.substr(0, answer.find("\r\n"));
    int status = 0;
    // The code sits at offset 9, after "HTTP/1.1 ", so a line needs 12 characters to hold it; the
    // size is tested before sscanf reads there.
    if (line.rfind("HTTP/1.", 0) != 0 || line.size() < 12 ||
        std::sscanf(line.c_str() + 9, "%3d", &status) != 1 || status < 100 || status > 599) {
        return {0, fmt::format("not an HTTP answer: \"{}\"", line.substr(0, 64))};
    }
    return {status, ""};
}

}  // namespace velorin::server
