#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <grpcpp/grpcpp.h>

#include "proto/velorin_service.grpc.pb.h"

namespace velorin::lag_lab {

// How often the server sent a character as refused (STATUS_LOADING) once it
// had played: a pull-back its player saw.
struct RefusedShare {
    std::uint64_t snapshots = 0;
    std::uint64_t refused = 0;
};

// A characterless stream on the server itself (no lag), which sees the whole
// world every tick and counts, by character name, the snapshots that showed the
// character refused. A character is counted from its first accepted report to
// its death or its leaving; the drop of a new character is not a refusal.
class Watcher {
  public:
    explicit Watcher(const std::string& server);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    RefusedShare Of(const std::string& name) const;

  private:
    struct Life {
        bool playing = false;
        RefusedShare share;
    };
    void Read();

    std::unique_ptr<proto::VelorinService::Stub> stub_;
    grpc::ClientContext context_;
    std::unique_ptr<grpc::ClientReader<proto::UpdateResponse>> reader_;
    mutable std::mutex mutex_;
    std::map<std::string, Life> lives_;
    std::thread thread_;
};

}  // namespace velorin::lag_lab
