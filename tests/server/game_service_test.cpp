// The service over gRPC on a loopback port, with a clock the test sets and ticks
// only when the test asks.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "client/network/velorin_client.h"
#include "rules/vector_math.h"
#include "server/game_server.h"
#include "server/transport/health.grpc.pb.h"
#include "tests/client/client_test_util.h"
#include "tests/client/test_log.h"
#include "tests/server/server_test_util.h"
#include "tests/support/case_name.h"

namespace velorin::server {
namespace {

using test::MakeCreateRequest;
using test::WaitUntil;

// Each test gets a server of its own inside the test process, on a port the system picks. Game
// time stands still until a test sets clock_, and a tick runs when TickAt is called, so the
// snapshots a test reads follow from its own steps.
class GameServiceTest : public testing::Test {
  protected:
    GameServiceTest() {
        GameServerOptions options;
        options.address = "127.0.0.1:0";
        options.tick_automatically = false;
        // The server calls this from its own threads while the test changes the time, which is why
        // clock_ is atomic.
        options.clock = [this] { return clock_.load(); };
        options.seed = 3;
        server_ = std::make_unique<GameServer>(test::SmallWorld(), options, log_.Logger());
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(server_->Port()); }
    // own_connection: a channel with a connection of its own, as another
    // program's would be.
    std::shared_ptr<grpc::Channel> Channel(bool own_connection = false) const {
        grpc::ChannelArguments arguments;
        if (own_connection) {
            // gRPC may let channels with the same target and arguments share one connection. A
            // local subchannel pool prevents that, which matters wherever the server tells players
            // apart by connection.
            arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        }
        return grpc::CreateCustomChannel(Address(), grpc::InsecureChannelCredentials(), arguments);
    }
    // The clock is set before the tick, so the snapshot of this tick carries the given time.
    void TickAt(double time) {
        clock_ = time;
        server_->Tick();
    }

    test::CapturedLog log_;
    std::atomic<double> clock_{0.0};
    // Declared last and so destroyed first: the server uses the log and reads the clock until it
    // is gone.
    std::unique_ptr<GameServer> server_;
};

TEST_F(GameServiceTest, PingAnswersNonZeroValuesWithTimeAndRules) {
    auto stub = proto::VelorinService::NewStub(Channel());
    clock_ = 12.5;
    // A negative value is echoed like a positive one; just zero, the value of a request with
    // nothing set, is refused below.
    for (const int value : {45323, -7}) {
        grpc::ClientContext context;
        proto::PingRequest request;
        request.set_value(value);
        proto::PingResponse response;
        ASSERT_TRUE(stub->Ping(&context, request, &response).ok());
        EXPECT_EQ(response.value(), value);
        EXPECT_EQ(response.time(), 12.5);
        EXPECT_EQ(response.player_parameter().start_mass(), 10.0);
        ASSERT_EQ(response.player_parameter().color_parameters_size(), 1);
        EXPECT_EQ(response.player_parameter().color_parameters(0).name(), "red");
    }
    grpc::ClientContext context;
    proto::PingResponse response;
    EXPECT_EQ(stub->Ping(&context, proto::PingRequest{}, &response).error_code(),
              grpc::StatusCode::INVALID_ARGUMENT);
}

TEST_F(GameServiceTest, NetworkClientPingsAndCreatesItsCharacter) {
    VelorinClient client(Address(), test::MakeParameter(Address(), false));
    EXPECT_EQ(client.Ping(45323), 45323);
    EXPECT_EQ(client.GetColorParameters().size(), 1u);
    EXPECT_FALSE(client.CreateCharacter("", MakeVector3(1, 0, 0)));
    EXPECT_FALSE(client.CreateCharacter("earth", MakeVector3(1, 0, 0)));
    EXPECT_TRUE(client.CreateCharacter("zoe", MakeVector3(1, 0, 0)));
    EXPECT_FALSE(client.CreateCharacter("zoe", MakeVector3(1, 0, 0)));
    // Creating a character does not by itself give the client a character name.
    EXPECT_EQ(client.GetCharacterName(), "");
    // Of the four attempts above, the one that succeeded leaves a join line; the refused ones
    // leave none. The text is matched up to the client's port, which differs from run to run.
    EXPECT_EQ(log_.StartingWith("join: zoe from ipv4:127.0.0.1:").size(), 1u);
}

// Sends bytes as the request of method and returns the call's status.
grpc::Status CallWithBytes(const std::shared_ptr<grpc::Channel>& channel, const std::string& method,
                           const std::string& bytes) {
    // The generic stub sends the bytes as they are, without building a message first, so a request
    // that no generated stub would produce can reach the server.
    grpc::GenericStub stub(channel);
    grpc::CompletionQueue queue;
    grpc::ClientContext context;
    // A server that never answers ends the call with DEADLINE_EXCEEDED after 20 seconds, which
    // callers can tell from a real refusal, instead of hanging the test.
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
    auto call = stub.PrepareCall(&context, method, &queue);
    // Starts one operation and blocks until the queue reports it done. With a single operation
    // under way at a time, the tag need not tell them apart and can be null. The result is false
    // when the operation failed or, for a read, when nothing more comes.
    auto step = [&queue](auto&& start) {
        start(&queue);
        void* tag = nullptr;
        bool ok = false;
        queue.Next(&tag, &ok);
        return ok;
    };
    step([&](void*) { call->StartCall(&queue); });
    grpc::Slice slice(bytes);
    step([&](void*) { call->Write(grpc::ByteBuffer(&slice, 1), &queue); });
    // Tells the server that no more requests follow. A failed write or close is not checked here,
    // because a server may refuse the call early; the final status says how it went.
    step([&](void*) { call->WritesDone(&queue); });
    grpc::ByteBuffer response;
    // Takes whatever the server sends, none for a refused call, one for a unary one, until the
    // server ends the call and Finish can deliver the status.
    while (step([&](void*) { call->Read(&response, &queue); })) {
    }
    grpc::Status status;
    step([&](void*) { call->Finish(&status, &queue); });
    // A completion queue has to be shut down and then emptied before it is destroyed.
    queue.Shutdown();
    void* tag = nullptr;
    bool ok = false;
    while (queue.Next(&tag, &ok)) {
    }
    return status;
}

// One open Update call. The context is declared before the reader because the call uses it from
// its start to its end: it is built first and destroyed last. Once Read returns false, Finish
// tells why the stream ended.
class Stream {
  public:
    explicit Stream(proto::VelorinService::Stub& stub)
        : reader_(stub.Update(&context_, proto::UpdateRequest{})) {}
    bool Read(proto::UpdateResponse& snapshot) { return reader_->Read(&snapshot); }
    grpc::Status Finish() { return reader_->Finish(); }
    grpc::ClientContext& Context() { return context_; }

  private:
    grpc::ClientContext context_;
    std::unique_ptr<grpc::ClientReader<proto::UpdateResponse>> reader_;
};

struct MalformedCase {
    const char* name;
    friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }
    const char* method;
    std::string bytes;
};

// Joins the running server of the fixture with a case as parameter, so each malformed request
// meets a fresh server.
class MalformedRequestTest : public GameServiceTest,
                             public testing::WithParamInterface<MalformedCase> {};

// More bad requests than the server has call queues: each queue waits for the
// method's next call whatever became of the last one.
TEST_P(MalformedRequestTest, GetsAnErrorAndTheServerCarriesOn) {
    const MalformedCase& c = GetParam();
    // With 8 hardware threads this makes 17 calls, two for each thread and one more.
    // hardware_concurrency may return 0 when it does not know, and then 3 calls are made.
    const unsigned repeats = 2 * std::max(1u, std::thread::hardware_concurrency()) + 1;
    for (unsigned i = 0; i < repeats; ++i) {
        const grpc::Status status = CallWithBytes(Channel(), c.method, c.bytes);
        EXPECT_FALSE(status.ok());
        // Running into the deadline would also be a failed status, but it would mean that the
        // server left the call unanswered.
        EXPECT_NE(status.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED)
            << status.error_message();
    }
    // A stream is let go just after its client has heard how it ended.
    EXPECT_TRUE(test::WaitUntil([&] { return server_->StreamCount() == 0u; }));
    // A request that could not be read must leave no trace in the world, such as a character made
    // from half a message.
    EXPECT_EQ(server_->WithWorld([](GameWorld& w) { return w.CharacterCount(); }), 0u);
    VelorinClient client(Address(), test::MakeParameter(Address(), false));
    EXPECT_EQ(client.Ping(1), 1);
    // The same method still answers a well-formed request.
    const std::string method = c.method;
    if (method == "/proto.VelorinService/Update") {
        auto stub = proto::VelorinService::NewStub(Channel());
        Stream stream(*stub);
        proto::UpdateResponse snapshot;
        EXPECT_TRUE(stream.Read(snapshot));
        // An Update stream goes on for as long as the server runs, so the client has to cancel it
        // to be done with it.
        stream.Context().TryCancel();
    } else if (method == "/proto.VelorinPlay/Play") {
        auto stub = proto::VelorinPlay::NewStub(Channel());
        grpc::ClientContext context;
        auto stream = stub->Play(&context);
        // Play streams in both directions: the client writes an empty message first and then waits
        // for a frame from the server.
        EXPECT_TRUE(stream->Write(proto::PlayUp{}));
        proto::PlayDown frame;
        EXPECT_TRUE(stream->Read(&frame));
        context.TryCancel();
        // The status after a cancellation says nothing about the server, so it is dropped.
        stream->Finish();
    } else if (method != "/proto.VelorinService/Teleport") {
        // No bytes at all are a valid message with every field at its default. The method may
        // still refuse it, as Ping refuses the value 0, so the check is that some answer comes in
        // time.
        const grpc::Status status = CallWithBytes(Channel(), c.method, "");
        EXPECT_NE(status.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED)
            << status.error_message();
    }
}

// Field 1, length-delimited, with a length far beyond the message.
const std::string kTruncated("\x0a\xff\xff\xff\xff\x0f", 6);
// CreateCharacterRequest.name holding bytes that are not UTF-8.
const std::string kNotUtf8("\x0a\x02\xff\xfe", 4);

// Each case but the last sends bytes that do not parse to a method that exists. The last sends an
// empty message to a method the service does not have, so there the name is what has to be
// refused.
INSTANTIATE_TEST_SUITE_P(
    Methods, MalformedRequestTest,
    testing::Values(
        MalformedCase{"Update", "/proto.VelorinService/Update", kTruncated},
        MalformedCase{"ReportInGame", "/proto.VelorinService/ReportInGame", kTruncated},
        MalformedCase{"CreateCharacter", "/proto.VelorinService/CreateCharacter", kTruncated},
        MalformedCase{"CreateCharacterNotUtf8", "/proto.VelorinService/CreateCharacter", kNotUtf8},
        MalformedCase{"Ping", "/proto.VelorinService/Ping", kTruncated},
        MalformedCase{"Play", "/proto.VelorinPlay/Play", kTruncated},
        MalformedCase{"UnknownMethod", "/proto.VelorinService/Teleport", ""}),
    test::CaseName());

TEST_F(GameServiceTest, OversizedRequestIsRefused) {
    auto stub = proto::VelorinService::NewStub(Channel());
    grpc::ClientContext context;
    proto::CreateCharacterResponse response;
    // The name alone takes 20000 bytes, which puts the request over the size the server accepts.
    // The refusal concerns the size of the message and not the name in it.
    const auto status =
        stub->CreateCharacter(&context, MakeCreateRequest(std::string(20000, 'x')), &response);
    EXPECT_EQ(status.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
}

TEST_F(GameServiceTest, EveryStreamGetsEachTicksSnapshotBuiltOnce) {
    auto stub = proto::VelorinService::NewStub(Channel());
    // The character is put straight into the world without a tick, so the snapshot that exists
    // already does not show it: the first read below finds no characters and the reads after a
    // tick find one.
    ASSERT_TRUE(server_
                    ->WithWorld([](GameWorld& w) {
                        return w.CreateCharacter(MakeCreateRequest("zoe"), "a", 0);
                    })
                    .ok());
    std::vector<std::unique_ptr<Stream>> streams;
    for (int i = 0; i < 3; ++i) {
        streams.push_back(std::make_unique<Stream>(*stub));
    }
    // The snapshot of the server's start comes first; then one per tick.
    proto::UpdateResponse snapshot;
    // Reading the first snapshot from each stream before any tick makes sure that all three are
    // open, so that each later read belongs to the tick just made.
    for (auto& stream : streams) {
        ASSERT_TRUE(stream->Read(snapshot));
        EXPECT_EQ(snapshot.time(), 0.0);
        EXPECT_EQ(snapshot.characters_size(), 0);
    }
    const std::uint64_t built_before = server_->SnapshotsBuilt();
    for (const double time : {1.0, 2.0, 3.0}) {
        TickAt(time);
        std::string first;
        for (auto& stream : streams) {
            ASSERT_TRUE(stream->Read(snapshot));
            EXPECT_EQ(snapshot.time(), time);
            ASSERT_EQ(snapshot.characters_size(), 1);
            EXPECT_EQ(snapshot.characters(0).name(), "zoe");
            EXPECT_EQ(snapshot.elements_size(), 3);
            const std::string bytes = snapshot.SerializeAsString();
            // The first stream's bytes become the measure for the other two in the same tick.
            if (first.empty()) first = bytes;
            EXPECT_EQ(bytes, first);
        }
    }
    // Three ticks for three streams build 3 snapshots, not 9, since the streams share the one
    // built for a tick. The count was taken after the opening snapshot, which is therefore left
    // out.
    EXPECT_EQ(server_->SnapshotsBuilt() - built_before, 3u);
    // The server counts a snapshot once its write is done, which it learns a
    // moment after the client may have read it.
    EXPECT_TRUE(WaitUntil([&] {
        const auto delivered = server_->DeliveredCounts();
        // Each of the three streams has had the opening snapshot and three ticks, which makes 4.
        return delivered.size() == 3 && std::all_of(delivered.begin(), delivered.end(),
                                                    [](const auto& d) { return d.second == 4; });
    }));
}

TEST_F(GameServiceTest, AStreamIsKnownByTheConnectionOfItsCharacter) {
    auto mine = proto::VelorinService::NewStub(Channel(true));
    auto theirs = proto::VelorinService::NewStub(Channel(true));
    // Both characters are made over separate connections, zoe on the one that opens the stream
    // below and abe on the other, so that the server can tell whose stream it is.
    for (auto* stub : {mine.get(), theirs.get()}) {
        grpc::ClientContext context;
        proto::CreateCharacterResponse response;
        const char* name = stub == mine.get() ? "zoe" : "abe";
        ASSERT_TRUE(stub->CreateCharacter(&context, MakeCreateRequest(name), &response).ok());
    }
    Stream own(*mine);
    Stream characterless(*proto::VelorinService::NewStub(Channel(true)));
    TickAt(1.0);
    // Equal masses rank by name: abe first, zoe second; a stream of a
    // connection without a character has no place.
    for (auto [stream, rank] : {std::pair{&own, 2}, std::pair{&characterless, 0}}) {
        proto::UpdateResponse snapshot;
        // A stream may first hand over the snapshot from before the tick, at time 0, so reading
        // goes on until the one of time 1 arrives.
        do {
            ASSERT_TRUE(stream->Read(snapshot));
        } while (snapshot.time() != 1.0);
        EXPECT_EQ(snapshot.player_rank(), rank);
        ASSERT_EQ(snapshot.characters_size(), 2);
        // The own character whole; the other player's without what only its
        // own client reads, except in the whole world of a characterless stream.
        EXPECT_EQ(snapshot.characters(0).name(), "abe");
        // A rank of 0 marks the characterless stream here. It sees abe with the boost field, while
        // zoe's stream gets abe without it and finds the field on zoe alone.
        EXPECT_EQ(snapshot.characters(0).has_special_effect_boost(), rank == 0);
        EXPECT_EQ(snapshot.characters(1).name(), "zoe");
        EXPECT_TRUE(snapshot.characters(1).has_special_effect_boost());
    }
}

TEST_F(GameServiceTest, StreamsBeyondTheLimitAreRefused) {
    // Four from each of two connections fill the world's eight.
    auto first = proto::VelorinService::NewStub(Channel(true));
    auto second = proto::VelorinService::NewStub(Channel(true));
    std::vector<std::unique_ptr<Stream>> streams;
    proto::UpdateResponse snapshot;
    for (int i = 0; i < 8; ++i) {
        streams.push_back(std::make_unique<Stream>(i < 4 ? *first : *second));
        // Reading a snapshot shows that the server has taken the stream in, so it is counted
        // before the next one is opened.
        ASSERT_TRUE(streams.back()->Read(snapshot));
    }
    // A third connection holds no streams yet, so what refuses it is the limit of the whole world
    // and not the share of one connection. Both refusals have the same code; the message tells
    // them apart.
    auto third = proto::VelorinService::NewStub(Channel(true));
    Stream extra(*third);
    EXPECT_FALSE(extra.Read(snapshot));
    const grpc::Status status = extra.Finish();
    EXPECT_EQ(status.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
    EXPECT_EQ(status.error_message(), "too many update streams");
    // The refused stream must not stay in the count, or it would take a place from a later player.
    EXPECT_EQ(server_->StreamCount(), 8u);
}

TEST_F(GameServiceTest, OneConnectionHoldsOnlyItsShareOfTheStreams) {
    auto greedy = proto::VelorinService::NewStub(Channel(true));
    std::vector<std::unique_ptr<Stream>> streams;
    proto::UpdateResponse snapshot;
    for (int i = 0; i < 4; ++i) {
        streams.push_back(std::make_unique<Stream>(*greedy));
        ASSERT_TRUE(streams.back()->Read(snapshot));
    }
    Stream extra(*greedy);
    // The world still has room for four more streams at this point, so the refusal comes from the
    // connection's share of four.
    EXPECT_FALSE(extra.Read(snapshot));
    const grpc::Status status = extra.Finish();
    EXPECT_EQ(status.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
    EXPECT_EQ(status.error_message(), "too many update streams on this connection");
    // The next player's stream is served.
    auto next = proto::VelorinService::NewStub(Channel(true));
    // A new connection starts with a share of its own, and four of the world's eight places are
    // free.
    Stream served(*next);
    EXPECT_TRUE(served.Read(snapshot));
}

TEST_F(GameServiceTest, CancelledStreamIsFreed) {
    auto stub = proto::VelorinService::NewStub(Channel());
    Stream stream(*stub);
    proto::UpdateResponse snapshot;
    ASSERT_TRUE(stream.Read(snapshot));
    EXPECT_EQ(server_->StreamCount(), 1u);
    stream.Context().TryCancel();
    // The client cancels on its side and the server hears of it a little later, so the count is
    // awaited instead of read once.
    EXPECT_TRUE(WaitUntil([&] { return server_->StreamCount() == 0; }));
    // Ticks go on without it.
    TickAt(1);
    EXPECT_EQ(server_->StreamCount(), 0u);
}

TEST_F(GameServiceTest, StoppingEndsOpenStreams) {
    auto stub = proto::VelorinService::NewStub(Channel());
    Stream stream(*stub);
    proto::UpdateResponse snapshot;
    ASSERT_TRUE(stream.Read(snapshot));
    // A stream that stayed open could keep the server from finishing, so the stop is given a limit
    // of 20 seconds and runs into a failed check when it takes longer.
    EXPECT_TRUE(test::FinishesWithin([&] { server_->Stop(); }, std::chrono::seconds(20)));
    // Snapshots sent before the stop may still be waiting to be read; the status can be had once
    // they are through.
    while (stream.Read(snapshot)) {
    }
    const grpc::Status status = stream.Finish();
    EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_EQ(status.error_message(), "the server is stopping");
    EXPECT_EQ(server_->StreamCount(), 0u);
    // Nor does a stopped world take new characters.
    const grpc::Status create = server_->WithWorld(
        [](GameWorld& w) { return w.CreateCharacter(MakeCreateRequest("late"), "a", 1); });
    // The stopped world can still be reached through WithWorld, but it answers a new character
    // with UNAVAILABLE.
    EXPECT_EQ(create.error_code(), grpc::StatusCode::UNAVAILABLE);
}

// The health service as an orchestrator asks it: the whole server ("") and the
// game's service are known, anything else is not; a watch hears of the stop.
TEST_F(GameServiceTest, HealthKnowsTheServerAndTheGameService) {
    using grpc::health::v1::HealthCheckRequest;
    using grpc::health::v1::HealthCheckResponse;
    auto health = grpc::health::v1::Health::NewStub(Channel());
    // A client context serves for a single call, so each check makes a new one.
    const auto check = [&](const std::string& service, HealthCheckResponse& response) {
        grpc::ClientContext context;
        HealthCheckRequest request;
        request.set_service(service);
        return health->Check(&context, request, &response);
    };
    for (const std::string service : {"", "proto.VelorinService"}) {
        HealthCheckResponse response;
        const grpc::Status status = check(service, response);
        ASSERT_TRUE(status.ok()) << service << ": " << status.error_message();
        EXPECT_EQ(response.status(), HealthCheckResponse::SERVING) << service;
    }
    HealthCheckResponse unknown;
    EXPECT_EQ(check("proto.Other", unknown).error_code(), grpc::StatusCode::NOT_FOUND);

    grpc::ClientContext unknown_context;
    HealthCheckRequest other;
    other.set_service("proto.Other");
    auto unknown_watch = health->Watch(&unknown_context, other);
    HealthCheckResponse watched;
    ASSERT_TRUE(unknown_watch->Read(&watched));
    // A watch of an unknown service is not an error, unlike the check above: it reports
    // SERVICE_UNKNOWN and stays open, as the gRPC health protocol has it. The client therefore
    // cancels it.
    EXPECT_EQ(watched.status(), HealthCheckResponse::SERVICE_UNKNOWN);
    unknown_context.TryCancel();

    grpc::ClientContext context;
    HealthCheckRequest game;
    game.set_service("proto.VelorinService");
    auto watch = health->Watch(&context, game);
    // The first status is read before the stop, so the next message can be told apart as the
    // change the stop brings.
    ASSERT_TRUE(watch->Read(&watched));
    EXPECT_EQ(watched.status(), HealthCheckResponse::SERVING);
    EXPECT_TRUE(test::FinishesWithin([&] { server_->Stop(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(watch->Read(&watched));
    EXPECT_EQ(watched.status(), HealthCheckResponse::NOT_SERVING);
    // NOT_SERVING comes as a message of its own before the stream ends, so a watcher learns of the
    // stop from the status and not just from a broken call.
    EXPECT_FALSE(watch->Read(&watched));
    EXPECT_EQ(watch->Finish().error_message(), "the server is stopping");
}

TEST_F(GameServiceTest, OnlyTheConnectionThatMadeACharacterReportsIt) {
    auto mine = proto::VelorinService::NewStub(Channel(true));
    auto theirs = proto::VelorinService::NewStub(Channel(true));
    {
        grpc::ClientContext context;
        proto::CreateCharacterResponse response;
        ASSERT_TRUE(mine->CreateCharacter(&context, MakeCreateRequest("zoe"), &response).ok());
        EXPECT_EQ(response.return_enum(), proto::RETURN_OK);
    }
    const proto::Vector3 start = server_->WithWorld(
        [](GameWorld& w) { return w.FindCharacter("zoe")->physic().position(); });
    clock_ = 1;
    auto report = [&](proto::VelorinService::Stub& stub) {
        grpc::ClientContext context;
        proto::ReportInGameResponse response;
        // The report names zoe whichever stub sends it, at a position one percent farther from the
        // origin than the start. The connection is thus the one thing that differs between the two
        // calls.
        return stub.ReportInGame(&context, test::MakeReport("zoe", start * 1.01), &response);
    };
    EXPECT_EQ(report(*theirs).error_code(), grpc::StatusCode::PERMISSION_DENIED);
    // The refused report is turned away before it is counted, so the count stays at 0 and reaches
    // 1 with the owner's report.
    EXPECT_EQ(server_->WithWorld([](GameWorld& w) { return w.GetStatistics().reports; }), 0u);
    EXPECT_TRUE(report(*mine).ok());
    EXPECT_EQ(server_->WithWorld([](GameWorld& w) { return w.GetStatistics().reports; }), 1u);
}

}  // namespace
}  // namespace velorin::server
