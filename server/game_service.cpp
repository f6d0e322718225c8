/*
 * Connects the RPC methods to the world, the snapshot hub and the clock. The constructor describes
 * each method once: how gRPC is asked for its next call and, for the unary ones, which member
 * function answers it. Serve then puts these descriptions to work on every completion queue.
 * Reports and character creation run under the world's lock, while pings are answered without it,
 * and all four methods share one traffic count.
 */
#include "server/game_service.h"

#include <optional>

namespace velorin::server {

namespace {

// A method's answer as a member function of the service.
template <typename Request, typename Response>
auto AnswerBy(GameService* service,
              grpc::Status (GameService::*member)(const Caller&, const Request&, Response&)) {
    // Binds the member to the service by raw pointer, so the service must outlive the calls it
    // answers.
    return [service, member](const Caller& caller, const Request& request, Response& response) {
        return (service->*member)(caller, request, response);
    };
}

const grpc::Status kConnectionClosing(grpc::StatusCode::UNAVAILABLE, "the connection is closing");

}  // namespace

// The descriptions capture this and point at members, so the service must stay where it was built.
// The player parameter is read from the world once, under its lock, so a later change in the world
// does not show in ping answers.
GameService::GameService(SharedWorld& world, SnapshotHub& hub, CallerDirectory& callers,
                         std::function<double()> clock, CutOff cut_off)
    : world_(world),
      hub_(hub),
      clock_(std::move(clock)),
      player_parameter_(world.With([](GameWorld& w) { return w.GetPlayerParameter(); })),
      calls_(kCallsInFlightPerConnection),
      cut_off_(std::move(cut_off)) {
    // The queue is passed twice because gRPC takes one for the call's own events and one for the
    // notice that a call has arrived; here both are the same.
    update_ = {[this](grpc::ServerContext* context, grpc::ByteBuffer* request,
                      LatestStream::Writer* writer, grpc::ServerCompletionQueue* queue,
                      void* tag) { RequestUpdate(context, request, writer, queue, queue, tag); },
               {},
               &hub_,
               &callers,
               true,
               &traffic_};
    // Shared by the three unary methods, as is calls_, so their calls count against one limit
    // together. An empty cut_off is allowed and does nothing.
    const auto refused = [this](const Caller& caller) {
        if (cut_off_) {
            cut_off_(caller);
        }
    };
    report_ = {
        [this](grpc::ServerContext* context, proto::ReportInGameRequest* request,
               decltype(report_)::Writer* writer, grpc::ServerCompletionQueue* queue,
               void* tag) { RequestReportInGame(context, request, writer, queue, queue, tag); },
        AnswerBy(this, &GameService::Report),
        &calls_,
        refused,
        &callers,
        true,
        &traffic_};
    create_ = {
        [this](grpc::ServerContext* context, proto::CreateCharacterRequest* request,
               decltype(create_)::Writer* writer, grpc::ServerCompletionQueue* queue,
               void* tag) { RequestCreateCharacter(context, request, writer, queue, queue, tag); },
        AnswerBy(this, &GameService::Create),
        &calls_,
        refused,
        &callers,
        true,
        &traffic_};
    ping_ = {[this](grpc::ServerContext* context, proto::PingRequest* request,
                    decltype(ping_)::Writer* writer, grpc::ServerCompletionQueue* queue,
                    void* tag) { RequestPing(context, request, writer, queue, queue, tag); },
             AnswerBy(this, &GameService::AnswerPing),
             &calls_,
             refused,
             &callers,
             false,
             &traffic_};
}

// Awaits each of the four methods on each queue: 3 queues make 12 waits. gRPC accepts such
// requests only once the server is built, so GameServer calls this after BuildAndStart and before
// it starts the queues.
void GameService::Serve(const CallQueues& queues) {
    for (std::size_t i = 0; i < queues.Count(); ++i) {
        grpc::ServerCompletionQueue* queue = queues.Queue(i);
        LatestStream::Await(update_, queues, queue);
        UnaryCall<proto::ReportInGameRequest, proto::ReportInGameResponse>::Await(report_, queues,
                                                                                  queue);
        UnaryCall<proto::CreateCharacterRequest, proto::CreateCharacterResponse>::Await(
            create_, queues, queue);
        UnaryCall<proto::PingRequest, proto::PingResponse>::Await(ping_, queues, queue);
    }
}

grpc::Status GameService::Report(const Caller& caller, const proto::ReportInGameRequest& request,
                                 proto::ReportInGameResponse& /*response*/) {
    if (!caller.Known()) {
        return kConnectionClosing;
    }
    // The clock is read under the lock so that the world sees time in order.
    return world_.With([&](GameWorld& w) {
        return w.Report(request, caller.connection, clock_(),
                        ReportTiming{std::nullopt, caller.round_trip});
    });
}

grpc::Status GameService::Create(const Caller& caller, const proto::CreateCharacterRequest& request,
                                 proto::CreateCharacterResponse& response) {
    // A caller that is not known is turned away without taking the world's lock. As in Report, the
    // clock is read inside the lock.
    const grpc::Status status = caller.Known() ? world_.With([&](GameWorld& w) {
        return w.CreateCharacter(request, caller.connection, clock_(), caller.address);
    })
                                               : kConnectionClosing;
    response.set_return_enum(status.ok() ? proto::RETURN_OK : proto::RETURN_REJECTED);
    return status;
}

grpc::Status GameService::AnswerPing(const Caller& /*caller*/, const proto::PingRequest& request,
                                     proto::PingResponse& response) {
    // Clients count a zero answer as no answer.
    if (request.value() == 0) {
        return {grpc::StatusCode::INVALID_ARGUMENT, "a ping carries a non-zero value"};
    }
    response.set_value(request.value());
    // Read outside the world's lock, so a ping does not wait for a tick; the clock must therefore
    // bear being called from several threads at once.
    response.set_time(clock_());
    *response.mutable_player_parameter() = player_parameter_;
    return grpc::Status::OK;
}

}  // namespace velorin::server
