#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include <grpcpp/client_context.h>
#include <grpcpp/support/status.h>

#include "client/network/world_simulator.h"
#include "proto/client_parameter.pb.h"
#include "proto/velorin_play.grpc.pb.h"
#include "proto/velorin_service.grpc.pb.h"

namespace vessa {
class Logger;
}

namespace velorin {

// The client's connection to a game server. Construction opens the channel and
// starts a task that reads the server's snapshots into the embedded world and
// reports the own character after each; the other calls are made on demand.
// Network calls never throw: failures are logged and returned as values.
//
// The task plays on the server's play stream (VelorinPlay: the world comes as
// the changes since the last frame, turned back into whole snapshots here, and
// reports and requests for characters go up the same stream) unless the
// server does not offer it (UNIMPLEMENTED) or the parameters ask for
// VelorinService alone; then on VelorinService's Update stream, with a
// ReportInGame call after each snapshot.
//
// Locks: the client lock, then the world lock, never the other way round.
class VelorinClient {
  public:
    // How long CreateCharacter and ReportInGame wait for the server's answer:
    // both are called on the main thread, whose frame must go on when a server
    // accepts a call and never answers it.
    static constexpr std::chrono::seconds kCallDeadline{3};

    // An empty server falls back to parameter.server_name. Throws when TLS is on,
    // GRPC_DEFAULT_SSL_ROOTS_FILE_PATH is unset and "asset/txt/cert.pem" cannot be
    // found or read.
    VelorinClient(const std::string& server, const proto::ClientParameter& parameter);
    // Cancels the open calls and waits for the update task and for every call
    // made on other threads to return.
    ~VelorinClient();
    VelorinClient(const VelorinClient&) = delete;
    VelorinClient& operator=(const VelorinClient&) = delete;
    VelorinClient(VelorinClient&&) = delete;
    VelorinClient& operator=(VelorinClient&&) = delete;

    // False once the update stream has ended; it never becomes true again.
    bool IsConnected() const;
    // A new client to the same server with the same settings: a client whose
    // stream has ended is never reused.
    std::unique_ptr<VelorinClient> Reconnect() const;
    double GetServerTime() const;
    WorldSimulator& GetWorld();
    std::string GetCharacterName() const;
    // The colours of the game rules; empty before a successful Ping.
    std::vector<proto::ColorParameter> GetColorParameters() const;
    // Returns the server's value, or 0 when the call failed. Only a non-zero
    // answer keeps the game rules and the server time it carries.
    std::int32_t Ping(std::int32_t value);
    // Ping(value) for a thread that may still run after the client is gone (the
    // ping dialog's): the call holds the client through a gate that destruction
    // closes, so it returns 0 at once once the client is being destroyed, and
    // destruction cancels it and waits for it when it is under way.
    std::function<std::int32_t()> DetachedPing(std::int32_t value);
    // OK when the server made the character; the client then plays it.
    // Otherwise why not: the server's refusal with its code and message,
    // DEADLINE_EXCEEDED when it did not answer within kCallDeadline, UNAVAILABLE
    // when the connection ended. On the play stream the request goes up the
    // stream at once and a frame brings the answer.
    grpc::Status Create(const std::string& name, const proto::Vector3& color);
    // Create, for callers that want no more than the code of a failure.
    bool CreateCharacter(const std::string& name, const proto::Vector3& color,
                         grpc::StatusCode* code = nullptr);
    // Create for a thread that may still run after the client is gone (the
    // character dialog's), held through the same gate as DetachedPing: once
    // the client is being destroyed it fails at once with UNAVAILABLE, and a
    // creation under way is cancelled and waited for.
    std::function<grpc::Status(const std::string&, const proto::Vector3&)> DetachedCreate();
    // Sends the own character as the world holds it, with the pending potential
    // hit (on the play stream: with the next frame's report, as every frame
    // has one).
    void ReportInGame();
    // Whether the client plays on the play stream: false on VelorinService,
    // and before the server's first answer.
    bool OnPlayStream() const;
    // Called with each snapshot as the client holds it, before the world takes
    // it (from the update task).
    void SetSnapshotObserver(std::function<void(const proto::UpdateResponse&)> observer);
    // The name the next report gives as touched.
    void SetPotentialHit(const std::string& name);
    // The next snapshot's copy of that character is taken whole.
    void ForgetCharacter(const std::string& name);

    // The server's corrections the own character took: how many, and how far
    // each put it from where the client had predicted it.
    struct Corrections {
        std::uint64_t count = 0;
        double total_distance = 0.0;
        double largest_distance = 0.0;
    };
    Corrections GetCorrections() const;

    // Takes one snapshot into the world the way the update task does, without
    // the report that follows it. Its elements and characters move into the
    // world: response is left holding the world's previous ones, whose memory
    // the next snapshot read into it reuses.
    void IngestSnapshot(proto::UpdateResponse& response);

  private:
    class OpenCall;
    struct DetachedGate {
        std::shared_mutex mutex;
        VelorinClient* client;
    };
    // How the update task plays.
    enum class Protocol { kDeciding, kPlayStream, kVelorinService, kEnded };

    void UpdateLoop();
    // Plays on the play stream until it ends; false, having done nothing, when
    // the server does not offer it.
    bool PlayStreamLoop();
    void VelorinServiceLoop();
    void SetProtocol(Protocol protocol);
    // The report of the own character as the world holds it, with the pending
    // potential hit (which it takes). The client lock is held.
    proto::ReportInGameRequest TakeReport();
    grpc::Status CreateOnPlayStream(const proto::CreateCharacterRequest& request,
                                    std::chrono::steady_clock::time_point deadline);
    // Turns an incoming character seen before into the one to store: the own
    // character keeps its local simulation. The client lock is held.
    void MergeOwnCharacter(proto::Character& incoming);

    mutable std::mutex client_mutex_;
    proto::ClientParameter parameter_;
    proto::ReportInGameRequest report_request_;
    std::map<std::string, proto::Character> seen_characters_;
    // A character was made and no snapshot has shown it yet.
    bool awaiting_first_copy_ = false;
    Corrections corrections_;
    std::string server_address_;
    std::string character_name_;
    std::atomic<double> server_time_{0.0};
    std::unique_ptr<proto::VelorinService::Stub> stub_;
    vessa::Logger* logger_;
    WorldSimulator world_;
    // Contexts of the calls in flight, so that destruction can cancel them and
    // wait for their end.
    std::mutex call_mutex_;
    std::condition_variable calls_ended_;
    std::set<grpc::ClientContext*> open_calls_;
    bool closing_ = false;
    std::shared_ptr<DetachedGate> detached_gate_;
    std::unique_ptr<proto::VelorinPlay::Stub> play_stub_;
    // The play stream while the update task reads it; every write to it
    // holds the lock, as gRPC allows one write at a time.
    std::mutex play_write_mutex_;
    grpc::ClientReaderWriter<proto::PlayUp, proto::PlayDown>* play_stream_ = nullptr;
    // Under the client lock: the protocol, a create waiting to go up the play
    // stream and its answer.
    Protocol protocol_ = Protocol::kDeciding;
    std::optional<proto::CreateCharacterRequest> pending_create_;
    bool pending_create_sent_ = false;
    std::optional<proto::Created> create_answer_;
    std::condition_variable client_changed_;
    std::function<void(const proto::UpdateResponse&)> snapshot_observer_;
    std::future<void> update_task_;
    std::atomic<bool> end_{false};
};

}  // namespace velorin
