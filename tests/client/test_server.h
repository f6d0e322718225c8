#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <grpcpp/grpcpp.h>

#include "proto/velorin_service.grpc.pb.h"

namespace velorin::test {

// A scripted game server. The newest update stream sends the snapshots pushed by the
// test, in order, and otherwise stays silent until the client cancels it or the
// test ends it. Every request is recorded for inspection.
class TestService final : public proto::VelorinService::Service {
  public:
    grpc::Status Update(grpc::ServerContext* context, const proto::UpdateRequest* request,
                        grpc::ServerWriter<proto::UpdateResponse>* writer) override;
    grpc::Status ReportInGame(grpc::ServerContext* context,
                              const proto::ReportInGameRequest* request,
                              proto::ReportInGameResponse* response) override;
    grpc::Status CreateCharacter(grpc::ServerContext* context,
                                 const proto::CreateCharacterRequest* request,
                                 proto::CreateCharacterResponse* response) override;
    grpc::Status Ping(grpc::ServerContext* context, const proto::PingRequest* request,
                      proto::PingResponse* response) override;

    void PushSnapshot(const proto::UpdateResponse& snapshot);
    // Once the queued snapshots are sent, the open stream and every later one end
    // with this status.
    void EndStreams(const grpc::Status& status);
    void SetPingAnswer(const grpc::Status& status, const proto::PingResponse& response);
    void SetCreateCharacterAnswer(const grpc::Status& status,
                                  const proto::CreateCharacterResponse& response);
    void SetReportStatus(const grpc::Status& status);
    // Reports get no answer until the client cancels them.
    void SetReportsHang(bool hang);
    // Pings likewise.
    void SetPingsHang(bool hang);
    // Character creations likewise.
    void SetCreatesHang(bool hang);

    // Each waits up to a few seconds for at least n items and returns what arrived.
    std::vector<proto::UpdateRequest> WaitForUpdateRequests(std::size_t n);
    std::vector<proto::ReportInGameRequest> WaitForReports(std::size_t n);
    // How many reports have arrived so far, without waiting.
    std::size_t ReportCount() const;
    // How many reports are held unanswered right now (SetReportsHang).
    std::size_t HangingReports() const;
    std::vector<proto::PingRequest> WaitForPings(std::size_t n);
    // Update streams that ended because the client cancelled them.
    std::size_t WaitForCancelledStreams(std::size_t n);
    std::vector<proto::PingRequest> PingRequests() const;
    std::vector<proto::CreateCharacterRequest> CreateCharacterRequests() const;

    // Releases every waiting handler.
    void Stop();

  private:
    template <typename Predicate>
    void WaitFor(std::unique_lock<std::mutex>& lock, Predicate predicate);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<proto::UpdateResponse> snapshots_;
    std::size_t next_snapshot_ = 0;
    std::optional<grpc::Status> end_status_;
    grpc::Status ping_status_;
    proto::PingResponse ping_response_;
    grpc::Status create_status_;
    proto::CreateCharacterResponse create_response_;
    grpc::Status report_status_;
    bool reports_hang_ = false;
    bool pings_hang_ = false;
    bool creates_hang_ = false;
    std::vector<proto::UpdateRequest> update_requests_;
    std::vector<proto::ReportInGameRequest> reports_;
    std::vector<proto::PingRequest> pings_;
    std::vector<proto::CreateCharacterRequest> creates_;
    std::size_t cancelled_streams_ = 0;
    std::size_t hanging_reports_ = 0;
};

// The service on a loopback port chosen by the system.
class TestServer {
  public:
    explicit TestServer(
        std::shared_ptr<grpc::ServerCredentials> credentials = grpc::InsecureServerCredentials());
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    TestService& Service() { return service_; }
    int Port() const { return port_; }
    // "127.0.0.1:<port>".
    std::string Address() const;

  private:
    TestService service_;
    int port_ = 0;
    std::unique_ptr<grpc::Server> server_;
};

}  // namespace velorin::test
