#include "server/transport/call_queues.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "server/transport/completion_tag.h"

namespace velorin::server {

namespace {

// How often a serving thread looks up from its queue to see whether it should
// stop: the longest a stop waits for it.
constexpr auto kStopCheckEvery = std::chrono::milliseconds(100);

}  // namespace

CallQueues::CallQueues(grpc::ServerBuilder& builder, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        queues_.push_back(builder.AddCompletionQueue());
    }
}

CallQueues::~CallQueues() {
    Stop();
}

void CallQueues::Start() {
    for (const auto& queue : queues_) {
        threads_.emplace_back([this, queue = queue.get()] { Serve(queue); });
    }
}

void CallQueues::Serve(grpc::ServerCompletionQueue* queue) {
    void* tag = nullptr;
    bool ok = false;
    while (!stopping_) {
        const auto status =
            queue->AsyncNext(&tag, &ok, std::chrono::system_clock::now() + kStopCheckEvery);
        if (status == grpc::CompletionQueue::GOT_EVENT) {
            static_cast<CompletionTag*>(tag)->Complete(ok);
        } else if (status == grpc::CompletionQueue::SHUTDOWN) {
            return;
        }
    }
}

void CallQueues::Stop() {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    stopping_ = true;
    for (auto& thread : threads_) {
        thread.join();
    }
    // No thread runs a tag any more, so nothing can start an operation between
    // closing and shutting the queues down.
    open_ = false;
    for (const auto& queue : queues_) {
        queue->Shutdown();
        void* tag = nullptr;
        bool ok = false;
        while (queue->Next(&tag, &ok)) {
            static_cast<CompletionTag*>(tag)->Complete(ok);
        }
    }
}

std::size_t DefaultQueueCount() {
    // The cores this process may run on (taskset), not all the machine's.
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof(cores), &cores) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&cores)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace velorin::server
