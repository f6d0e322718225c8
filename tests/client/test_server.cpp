/*
 * Plays the server side of the game protocol in-process, with the test as its script. Handlers run
 * on gRPC's threads and share one mutex and one condition variable with the test thread: each
 * handler records its request, wakes waiters, then answers from the state the test has set. Waits
 * in handlers are cut into short polls, because a client's cancellation doesn't signal the
 * condition variable. The server wrapper binds the service to a free port and, on destruction,
 * releases held handlers before shutting down.
 */
#include "tests/client/test_server.h"

#include <chrono>
#include <stdexcept>

namespace velorin::test {

namespace {

// Long enough for a loaded machine, short enough that a failing test ends soon.
constexpr auto kWaitLimit = std::chrono::seconds(10);
// Handlers re-check for cancellation this often.
constexpr auto kPollPeriod = std::chrono::milliseconds(5);

}  // namespace

// The wait's result is dropped: on a timeout the callers return what has arrived, and the test's
// own assertions show the shortfall. The lock is held again on return, so callers copy their list
// under it.
template <typename Predicate>
void TestService::WaitFor(std::unique_lock<std::mutex>& lock, Predicate predicate) {
    changed_.wait_for(lock, kWaitLimit, predicate);
}

// Runs one update stream until it is cancelled, stopped, ended by the test or no longer writable.
// Each round picks at most one snapshot under the lock and writes it outside.
grpc::Status TestService::Update(grpc::ServerContext* context, const proto::UpdateRequest* request,
                                 grpc::ServerWriter<proto::UpdateResponse>* writer) {
    std::size_t stream = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        update_requests_.push_back(*request);
        // The stream's number is the request count including its own. The first stream gets 1 and
        // stops being the newest once a second request makes the count 2.
        stream = update_requests_.size();
    }
    changed_.notify_all();
    while (true) {
        proto::UpdateResponse snapshot;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Only the newest stream sends: an older one may belong to a client that
            // is gone but whose cancellation has not reached the server yet.
            const auto newest = [&] { return stream == update_requests_.size(); };
            changed_.wait_for(lock, kPollPeriod, [&] {
                return stopping_ || (newest() && next_snapshot_ < snapshots_.size()) || end_status_;
            });
            // Cancellation is checked before stopping_, so a stream that finds both still counts
            // as cancelled.
            if (context->IsCancelled()) {
                ++cancelled_streams_;
                changed_.notify_all();
                return grpc::Status::CANCELLED;
            }
            if (stopping_) {
                return {grpc::StatusCode::UNAVAILABLE, "test server stopping"};
            }
            // An older stream ends as soon as an end status is set, but the newest first drains
            // the queue. With two snapshots queued it sends indexes 0 and 1, and returns the
            // status when next_snapshot_ reaches 2.
            if (!newest() || next_snapshot_ == snapshots_.size()) {
                if (end_status_) {
                    return *end_status_;
                }
                continue;
            }
            // The position belongs to the service, not the stream, so a client that reconnects
            // gets the next snapshot rather than the first again.
            snapshot = snapshots_[next_snapshot_++];
        }
        // Write can block, so it runs without the mutex; otherwise a slow client would stall the
        // test and the other handlers.
        if (!writer->Write(snapshot)) {
            return grpc::Status::CANCELLED;
        }
    }
}

grpc::Status TestService::ReportInGame(grpc::ServerContext* context,
                                       const proto::ReportInGameRequest* request,
                                       proto::ReportInGameResponse*) {
    std::unique_lock<std::mutex> lock(mutex_);
    reports_.push_back(*request);
    changed_.notify_all();
    // The lock is held from the recording up to the first wait, so a thread woken by the notify
    // sees both the report and this count. A report that isn't held goes up and down under one
    // lock, and HangingReports never shows it.
    ++hanging_reports_;
    while (reports_hang_ && !stopping_ && !context->IsCancelled()) {
        changed_.wait_for(lock, kPollPeriod);
    }
    --hanging_reports_;
    // Read after the hold, so a status set while the report hangs is the one it gets.
    return report_status_;
}

grpc::Status TestService::CreateCharacter(grpc::ServerContext* context,
                                          const proto::CreateCharacterRequest* request,
                                          proto::CreateCharacterResponse* response) {
    std::unique_lock<std::mutex> lock(mutex_);
    creates_.push_back(*request);
    changed_.notify_all();
    // The request is already recorded, so a test can see a creation that is still held. Switching
    // the hang off, stopping or a cancellation ends the loop, and the answer is copied only then.
    while (creates_hang_ && !stopping_ && !context->IsCancelled()) {
        changed_.wait_for(lock, kPollPeriod);
    }
    *response = create_response_;
    return create_status_;
}

grpc::Status TestService::Ping(grpc::ServerContext* context, const proto::PingRequest* request,
                               proto::PingResponse* response) {
    std::unique_lock<std::mutex> lock(mutex_);
    pings_.push_back(*request);
    changed_.notify_all();
    // Held the same way as creations. Each wait lasts at most one poll period, which bounds how
    // late a cancellation is noticed.
    while (pings_hang_ && !stopping_ && !context->IsCancelled()) {
        changed_.wait_for(lock, kPollPeriod);
    }
    *response = ping_response_;
    return ping_status_;
}

void TestService::PushSnapshot(const proto::UpdateResponse& snapshot) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        snapshots_.push_back(snapshot);
    }
    changed_.notify_all();
}

void TestService::EndStreams(const grpc::Status& status) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        end_status_ = status;
    }
    changed_.notify_all();
}

// Needs no notify, because no wait depends on the answer; a held ping reads it once released.
void TestService::SetPingAnswer(const grpc::Status& status, const proto::PingResponse& response) {
    std::lock_guard<std::mutex> lock(mutex_);
    ping_status_ = status;
    ping_response_ = response;
}

void TestService::SetCreateCharacterAnswer(const grpc::Status& status,
                                           const proto::CreateCharacterResponse& response) {
    std::lock_guard<std::mutex> lock(mutex_);
    create_status_ = status;
    create_response_ = response;
}

void TestService::SetReportStatus(const grpc::Status& status) {
    std::lock_guard<std::mutex> lock(mutex_);
    report_status_ = status;
}

void TestService::SetReportsHang(bool hang) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_hang_ = hang;
    }
    // Wakes held reports at once when the hang is switched off, instead of at their next poll.
    changed_.notify_all();
}

void TestService::SetCreatesHang(bool hang) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        creates_hang_ = hang;
    }
    changed_.notify_all();
}

void TestService::SetPingsHang(bool hang) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pings_hang_ = hang;
    }
    changed_.notify_all();
}

std::vector<proto::PingRequest> TestService::WaitForPings(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitFor(lock, [&] { return pings_.size() >= n; });
    return pings_;
}

std::vector<proto::UpdateRequest> TestService::WaitForUpdateRequests(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitFor(lock, [&] { return update_requests_.size() >= n; });
    return update_requests_;
}

std::vector<proto::ReportInGameRequest> TestService::WaitForReports(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitFor(lock, [&] { return reports_.size() >= n; });
    return reports_;
}

// The count rises when a handler notices the cancellation, which may be a poll period after the
// client cancelled, so tests wait for it.
std::size_t TestService::WaitForCancelledStreams(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitFor(lock, [&] { return cancelled_streams_ >= n; });
    return cancelled_streams_;
}

std::size_t TestService::HangingReports() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hanging_reports_;
}

std::size_t TestService::ReportCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_.size();
}

std::vector<proto::PingRequest> TestService::PingRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pings_;
}

std::vector<proto::CreateCharacterRequest> TestService::CreateCharacterRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return creates_;
}

// Nothing clears stopping_, so handlers that start later don't hang either.
void TestService::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

TestServer::TestServer(std::shared_ptr<grpc::ServerCredentials> credentials) {
    grpc::ServerBuilder builder;
    // Port 0 asks the system for a free port, and port_ receives the chosen number when the server
    // starts. It stays 0 if binding fails, hence the check below.
    builder.AddListeningPort("127.0.0.1:0", std::move(credentials), &port_);
    builder.RegisterService(&service_);
    server_ = builder.BuildAndStart();
    if (!server_ || port_ == 0) {
        throw std::runtime_error("test server did not start");
    }
}

// Stop comes first so that held handlers return by themselves; Shutdown cancels calls still
// running after one second. Wait then returns once the server is down, while service_ is still
// alive, as it is declared before server_ and so destroyed after it.
TestServer::~TestServer() {
    service_.Stop();
    server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
    server_->Wait();
}

std::string TestServer::Address() const {
    return "127.0.0.1:" + std::to_string(port_);
}

}  // namespace velorin::test
