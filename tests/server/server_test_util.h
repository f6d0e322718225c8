#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <spdlog/logger.h>

#include "proto/velorin_service.pb.h"
#include "server/world/world_file.pb.h"
#include "tests/server/child_process.h"

namespace velorin::test {

// A small world whose numbers the tests work with by hand: an earth of radius 100
// at the origin without gravity (mass 0), one berry (mass 1) and one crystal
// (mass 8) lying on its surface, start mass 10, radius 0.5 * cbrt(mass), no
// living cost, eat_speed 2, max_upgrade_grow 5, victory at 20, timeout 10 s,
// boost 1 s then 2 s of cooldown for 0.5 mass, food back after 5 s, max_speed
// 1000 and tolerance 2, dead characters gone after 3 s, names up to 16 bytes,
// at most 4 characters and 8 streams, of which one connection may hold 4 each.
server::WorldFile SmallWorld();

// A world with gravity for real-time play: an earth of radius 20 pulling at about
// 10 units/s² at its surface, 120 berries, the game's default speeds.
server::WorldFile PlayWorld();

// Lets one address hold all the world holds: for players that all come from
// this machine (benchmarks, many bots), with max_characters and max_streams
// as they are set.
void LetOneAddressHoldAll(server::WorldFile& world);

// A logger whose lines the test reads.
class CapturedLog {
  public:
    CapturedLog();
    std::shared_ptr<spdlog::logger> Logger() const { return logger_; }
    std::vector<std::string> Lines() const;
    // Lines that start with prefix.
    std::vector<std::string> StartingWith(const std::string& prefix) const;

  private:
    class Sink;
    std::shared_ptr<Sink> sink_;
    std::shared_ptr<spdlog::logger> logger_;
};

// Removes an environment variable for the lifetime of the object (TLS clients
// read GRPC_DEFAULT_SSL_ROOTS_FILE_PATH, which some machines set).
class ScopedUnsetVariable {
  public:
    explicit ScopedUnsetVariable(std::string name);
    ~ScopedUnsetVariable();
    ScopedUnsetVariable(const ScopedUnsetVariable&) = delete;
    ScopedUnsetVariable& operator=(const ScopedUnsetVariable&) = delete;

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

// The port a velorin-server started on "HOST:0" says it listens on, once it
// says so; 0 when it has not said so within 20 seconds. host as the server
// writes it: "127.0.0.1", "[::1]".
int ListeningPort(const ChildProcess& server, const std::string& host = "127.0.0.1");

proto::CreateCharacterRequest MakeCreateRequest(const std::string& name);
proto::ReportInGameRequest MakeReport(const std::string& name, const proto::Vector3& position,
                                      const proto::Vector3& velocity = {},
                                      const std::string& hit = "");

}  // namespace velorin::test
