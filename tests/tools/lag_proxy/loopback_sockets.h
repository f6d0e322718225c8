#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace velorin::test {

// A socket closed on destruction.
class Socket {
  public:
    explicit Socket(int descriptor = -1) : descriptor_(descriptor) {}
    ~Socket();
    Socket(Socket&& other) noexcept : descriptor_(other.Release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int Get() const { return descriptor_; }
    int Release();
    // Closes so that the peer sees a reset rather than the end of the stream.
    void Abort();

  private:
    int descriptor_;
};

// A listening TCP socket on a free port of host ("127.0.0.1" or "::1"); a
// receive_buffer above 0 sets the buffer of the connections it accepts.
class LoopbackListener {
  public:
    explicit LoopbackListener(const std::string& host = "127.0.0.1", int receive_buffer = 0);

    int Port() const { return port_; }
    // The next connection, or an invalid socket when none came within limit.
    Socket Accept(std::chrono::milliseconds limit = std::chrono::seconds(10));

  private:
    Socket socket_;
    int port_ = 0;
};

// A blocking connection to port on host ("127.0.0.1" or "::1"); throws
// std::runtime_error when it cannot be made.
Socket ConnectTo(const std::string& host, int port);

// Writes all of bytes, blocking.
void WriteAll(const Socket& socket, const std::string& bytes);

// Reads until size bytes came, the stream ended or limit passed.
std::string ReadUpTo(const Socket& socket, std::size_t size,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));

// What the socket reads until its peer ends the stream ("end"), resets it
// ("reset"), or limit passes (nothing).
struct StreamEnd {
    std::string bytes;
    std::string how;
};
std::optional<StreamEnd> ReadToEnd(const Socket& socket,
                                   std::chrono::milliseconds limit = std::chrono::seconds(10));

// Polls predicate until it holds or limit passes; returns its last value.
bool WaitFor(const std::function<bool()>& predicate,
             std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace velorin::test
