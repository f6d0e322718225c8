#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include <grpcpp/completion_queue.h>
#include <grpcpp/server_builder.h>

namespace velorin::server {

// The server's completion queues, each with the one thread that polls it and
// runs what completes there: a call is read, answered and its answer written
// on one thread, with no hand-over between gRPC's pollers and executors.
class CallQueues {
  public:
    // Adds count queues to builder, before it builds the server.
    CallQueues(grpc::ServerBuilder& builder, std::size_t count);
    // Stops first.
    ~CallQueues();
    CallQueues(const CallQueues&) = delete;
    CallQueues& operator=(const CallQueues&) = delete;

    std::size_t Count() const { return queues_.size(); }
    grpc::ServerCompletionQueue* Queue(std::size_t index) const { return queues_[index].get(); }
    // Starts the threads, once the server runs.
    void Start();
    // False while the queues are being shut down: no operation may start on
    // them any more, and what completes only frees its call.
    bool Open() const { return open_; }
    // After the server's Shutdown: stops the threads, shuts the queues down and
    // completes what is left on them. Idempotent.
    void Stop();

  private:
    void Serve(grpc::ServerCompletionQueue* queue);

    std::vector<std::unique_ptr<grpc::ServerCompletionQueue>> queues_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> open_{true};
    bool stopped_ = false;
};

// One queue per core the process may run on.
std::size_t DefaultQueueCount();

}  // namespace velorin::server
