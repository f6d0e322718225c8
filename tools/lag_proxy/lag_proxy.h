#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>

#include "tools/lag_proxy/delayed_pipe.h"
#include "tools/lag_proxy/lag_settings.h"
#include "tools/lag_proxy/loopback_address.h"

namespace velorin::tools {

// A TCP proxy on loopback that delays every byte, each direction by its own
// delay and jitter, so that a game played on this machine plays as it would
// from far away. Bytes keep their order; each direction of a connection holds
// at most a bounded number of bytes, and past that the proxy reads no more from
// that side. One thread serves every connection.
class LagProxy {
  public:
    // Listens at once and starts serving. Throws std::invalid_argument for
    // settings it refuses (an address off loopback, a negative delay or
    // jitter, a bound of 0) and std::system_error when it cannot listen.
    explicit LagProxy(LagSettings settings);
    // Stops serving and closes every connection.
    ~LagProxy();
    LagProxy(const LagProxy&) = delete;
    LagProxy& operator=(const LagProxy&) = delete;

    // The port it listens on (the one picked when the settings said 0).
    int Port() const { return listening_.Port(); }
    // "127.0.0.1:PORT" or "[::1]:PORT", with the port it listens on.
    std::string ListeningAddress() const { return listening_.Text(); }
    // The bytes held now, over all connections and both directions.
    std::size_t HeldBytes() const { return gauge_.now.load(); }
    // The most bytes one direction of one connection has held at once.
    std::size_t PeakHeldBytes() const { return gauge_.peak_of_one_direction.load(); }
    // The connections open now.
    std::size_t Connections() const { return connections_open_.load(); }

  private:
    struct Connection;

    void Serve();
    void Accept();
    void OnSocketEvent(std::uint64_t tag, std::uint32_t events);
    // Writes what is due, ends a finished connection and asks for the events
    // the connection now waits for. False when the connection is gone.
    bool Pump(Connection& connection, DelayedPipe::Clock::time_point now);
    void Watch(Connection& connection);
    void Close(std::uint64_t id);
    int MillisecondsToNextRelease(DelayedPipe::Clock::time_point now) const;

    const LagSettings settings_;
    LoopbackAddress listening_;  // with the port it got once it listens
    const LoopbackAddress target_;
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;
    std::mt19937_64 seeds_;
    std::uint64_t next_id_ = 1;
    bool accepting_paused_ = false;
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    HeldBytesGauge gauge_;
    std::atomic<std::size_t> connections_open_{0};
    std::thread thread_;
};

}  // namespace velorin::tools
