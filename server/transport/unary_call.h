#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <grpcpp/completion_queue.h>
#include <grpcpp/server_context.h>
#include <grpcpp/support/async_unary_call.h>

#include "server/transport/call_queues.h"
#include "server/transport/caller.h"
#include "server/transport/completion_tag.h"
#include "server/transport/connection_calls.h"
#include "server/transport/traffic.h"

namespace velorin::server {

// One unary method as the server serves it: how to ask gRPC for its next call,
// how to answer one, and the bounds on what one connection may have in flight.
template <typename Request, typename Response>
struct UnaryMethod {
    using Writer = grpc::ServerAsyncResponseWriter<Response>;
    // Asks gRPC for the method's next call on queue, completing tag.
    using Ask = std::function<void(grpc::ServerContext*, Request*, Writer*,
                                   grpc::ServerCompletionQueue* queue, void* tag)>;
    // The status of the call of caller, filling the response when it is OK.
    using Answer = std::function<grpc::Status(const Caller& caller, const Request&, Response&)>;
    // Called for a connection that has more calls in flight than it may.
    using Refused = std::function<void(const Caller& caller)>;

    Ask ask;
    Answer answer;
    ConnectionCalls* calls = nullptr;
    Refused refused;
    // Who is behind each call.
    CallerDirectory* callers = nullptr;
    // Whether a call of the method is a player's (which keeps its connection
    // from being closed as idle).
    bool playing = false;
    // Where its answers are counted; none when null.
    Traffic* traffic = nullptr;
};

// One call of a unary method, from gRPC's offer of it until its answer has gone
// out. Each call, when it arrives, first asks for the next one on its queue, so
// the queue always has one waiting. Deletes itself.
template <typename Request, typename Response>
class UnaryCall {
  public:
    // Waits for the method's next call on queue.
    static void Await(const UnaryMethod<Request, Response>& method, const CallQueues& queues,
                      grpc::ServerCompletionQueue* queue) {
        auto* call = new UnaryCall(method, queues, queue);
        method.ask(&call->context_, &call->request_, &call->writer_, queue, call->arrived_.Hand());
    }

  private:
    UnaryCall(const UnaryMethod<Request, Response>& method, const CallQueues& queues,
              grpc::ServerCompletionQueue* queue)
        : method_(method), queues_(queues), queue_(queue), writer_(&context_) {}

    void Arrived(bool ok) {
        // Not ok: the server is shutting down and the call never started.
        if (!ok || !queues_.Open()) {
            delete this;
            return;
        }
        Await(method_, queues_, queue_);
        caller_ = method_.callers->Identify(context_.peer(), method_.playing);
        counted_ = method_.calls->Start(caller_.id);
        if (!counted_) {
            if (method_.refused) {
                method_.refused(caller_);
            }
            // Not counted: answered at once, with no message to wait for the client.
            writer_.FinishWithError({grpc::StatusCode::RESOURCE_EXHAUSTED,
                                     "too many calls in flight on this connection"},
                                    finished_.Hand());
            return;
        }
        const grpc::Status status = method_.answer(caller_, request_, response_);
        if (status.ok()) {
            answer_bytes_ = response_.ByteSizeLong();
            writer_.Finish(response_, status, finished_.Hand());
        } else {
            writer_.FinishWithError(status, finished_.Hand());
        }
    }

    void Finished(bool ok) {
        if (ok && answer_bytes_ && method_.traffic != nullptr) {
            method_.traffic->messages.Add();
            method_.traffic->bytes.Add(*answer_bytes_);
        }
        if (counted_) {
            method_.calls->Done(caller_.id);
        }
        delete this;
    }

    const UnaryMethod<Request, Response>& method_;
    const CallQueues& queues_;
    grpc::ServerCompletionQueue* const queue_;
    grpc::ServerContext context_;
    Request request_;
    Response response_;
    grpc::ServerAsyncResponseWriter<Response> writer_;
    Caller caller_;
    bool counted_ = false;
    // The size of the answer sent, when one was.
    std::optional<std::size_t> answer_bytes_;
    MemberTag<UnaryCall, &UnaryCall::Arrived> arrived_{this};
    MemberTag<UnaryCall, &UnaryCall::Finished> finished_{this};
};

}  // namespace velorin::server
