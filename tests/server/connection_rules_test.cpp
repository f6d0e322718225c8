// The rules on connections and addresses, played against a server on loopback
// by clients from addresses of their own (127.0.0.1, 127.0.0.2, ... are each an
// address of their own).
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/create_channel_posix.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "rules/vector_math.h"
#include "server/game_server.h"
#include "server/transport/health.grpc.pb.h"
#include "tests/client/test_log.h"
#include "tests/server/hostile_client.h"
#include "tests/server/server_test_util.h"
#include "tests/support/case_name.h"

namespace velorin::server {
namespace {

using grpc::health::v1::HealthCheckRequest;
using grpc::health::v1::HealthCheckResponse;
using test::MakeCreateRequest;
using test::WaitUntil;

std::unique_ptr<proto::VelorinService::Stub> StubFrom(const std::string& source,
                                                      const std::string& host, int port) {
    auto channel = test::InsecureChannelFrom(source, host, port);
    return channel ? proto::VelorinService::NewStub(channel) : nullptr;
}

grpc::Status Ping(proto::VelorinService::Stub& stub) {
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    proto::PingRequest request;
    request.set_value(1);
    proto::PingResponse response;
    return stub.Ping(&context, request, &response);
}

grpc::Status Create(proto::VelorinService::Stub& stub, const std::string& name) {
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    proto::CreateCharacterResponse response;
    return stub.CreateCharacter(&context, MakeCreateRequest(name), &response);
}

// An open server stream of a connection of its own; cancelled when it goes.
class OpenStream {
  public:
    template <typename Stub, typename Message>
    OpenStream(std::shared_ptr<Stub> stub, std::unique_ptr<grpc::ClientContext> context,
               std::unique_ptr<grpc::ClientReader<Message>> reader)
        : stub_(std::move(stub)), context_(std::move(context)) {
        std::shared_ptr<grpc::ClientReader<Message>> shared = std::move(reader);
        read_ = [shared] {
            Message message;
            return shared->Read(&message);
        };
        finish_ = [shared] { return shared->Finish(); };
    }
    OpenStream(OpenStream&&) = default;
    ~OpenStream() {
        if (context_ && !finished_) {
            context_->TryCancel();
            finish_();
        }
    }

    // OK when the stream brought its first message; else how it ended.
    grpc::Status First() {
        if (read_()) {
            return grpc::Status::OK;
        }
        finished_ = true;
        return finish_();
    }

  private:
    std::shared_ptr<void> stub_;
    std::unique_ptr<grpc::ClientContext> context_;
    std::function<bool()> read_;
    std::function<grpc::Status()> finish_;
    bool finished_ = false;
};

// What a test keeps open: connections (by their stubs) and streams.
struct Held {
    std::vector<std::shared_ptr<void>> stubs;
    std::vector<OpenStream> streams;
};

// A server of its own world on host, ticking by itself.
class ConnectionRulesTest : public testing::Test {
  protected:
    void Start(WorldFile world, const std::string& host = "127.0.0.1") {
        GameServerOptions options;
        options.address = host + ":0";
        options.seed = 3;
        server_ = std::make_unique<GameServer>(std::move(world), options, log_.Logger());
    }

    grpc::Status Report(proto::VelorinService::Stub& stub, const std::string& name) {
        const auto character =
            server_->WithWorld([&](GameWorld& w) { return w.FindCharacter(name); });
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
        proto::ReportInGameResponse response;
        return stub.ReportInGame(
            &context,
            test::MakeReport(name, character ? character->physic().position() : proto::Vector3{}),
            &response);
    }

    // The lines about cutting off peers whose names start with prefix, once
    // there is one: each is written just after its connection was shut, so a
    // client may see the hang-up first.
    std::vector<std::string> CutOffLines(const std::string& prefix) const {
        const std::string start = "cut off " + prefix;
        WaitUntil([&] { return !log_.StartingWith(start).empty(); }, std::chrono::seconds(5));
        return log_.StartingWith(start);
    }

    test::CapturedLog log_;
    std::unique_ptr<GameServer> server_;
};

// Each kind of address a client comes from: reports go by its connection,
// and a connection that never reads the answers to its flood of calls is cut
// off, which both need the peer named as gRPC names it.
struct AddressKind {
    const char* name;
    friend void PrintTo(const AddressKind& kind, std::ostream* os) { *os << kind.name; }
    const char* listen;
    const char* host;
    const char* peer_prefix;
};

class AddressKindTest : public ConnectionRulesTest,
                        public testing::WithParamInterface<AddressKind> {};

TEST_P(AddressKindTest, ReportsGoByTheConnectionAndAFloodIsCutOff) {
    const AddressKind& kind = GetParam();
    Start(test::SmallWorld(), kind.listen);
    auto stub = StubFrom("", kind.host, server_->Port());
    ASSERT_NE(stub, nullptr);
    ASSERT_TRUE(Create(*stub, "zoe").ok());
    EXPECT_TRUE(Report(*stub, "zoe").ok());
    EXPECT_EQ(log_.StartingWith(std::string("join: zoe from ") + kind.peer_prefix).size(), 1u);

    test::RawGrpcConnection flood(server_->Port(), kind.host);
    proto::PingRequest ping;
    ping.set_value(1);
    EXPECT_TRUE(WaitUntil(
        [&] {
            flood.Flood("/proto.VelorinService/Ping", ping.SerializeAsString(),
                        std::chrono::milliseconds(20));
            return flood.Closed();
        },
        std::chrono::seconds(20)));
    const auto cut = CutOffLines(kind.peer_prefix);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_NE(cut[0].find("more calls in flight than a player makes"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AddressKindTest,
    testing::Values(AddressKind{"Ipv4", "127.0.0.1", "127.0.0.1", "ipv4:127.0.0.1:"},
                    AddressKind{"Ipv6", "[::1]", "::1", "ipv6:%5B::1%5D:"},
                    AddressKind{"Ipv4ToDualStack", "[::]", "127.0.0.1", "ipv4:127.0.0.1:"}),
    test::CaseName());

// One thing an address may hold only so many of: `share` of them from one
// address succeed, the next is refused with `code` (and `message`, when
// given), and another address still gets one.
struct ShareCase {
    const char* name;
    friend void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(ServerRules&)> set;
    int share;
    // Takes one from source, on a connection of its own to the server's port,
    // keeping what must stay open in held.
    std::function<grpc::Status(const std::string& source, int port, Held& held)> take;
    grpc::StatusCode code;
    const char* message;
};

class AddressShareTest : public ConnectionRulesTest,
                         public testing::WithParamInterface<ShareCase> {};

TEST_P(AddressShareTest, OneAddressHoldsOnlyItsShare) {
    const ShareCase& c = GetParam();
    WorldFile world = test::SmallWorld();
    c.set(*world.mutable_rules());
    Start(world);
    Held held;
    for (int i = 0; i < c.share; ++i) {
        const grpc::Status status = c.take("127.0.0.1", server_->Port(), held);
        ASSERT_TRUE(status.ok()) << i << ": " << status.error_message();
    }
    const grpc::Status refused = c.take("127.0.0.1", server_->Port(), held);
    EXPECT_EQ(refused.error_code(), c.code) << refused.error_message();
    if (c.message != nullptr) {
        EXPECT_EQ(refused.error_message(), c.message);
    }
    const grpc::Status other = c.take("127.0.0.2", server_->Port(), held);
    EXPECT_TRUE(other.ok()) << other.error_message();
}

std::shared_ptr<proto::VelorinService::Stub> HeldStub(const std::string& source, int port,
                                                      Held& held) {
    std::shared_ptr<proto::VelorinService::Stub> stub = StubFrom(source, "127.0.0.1", port);
    held.stubs.push_back(stub);
    return stub;
}

grpc::Status TakeCharacter(const std::string& source, int port, Held& held) {
    return Create(*HeldStub(source, port, held), "c" + std::to_string(held.stubs.size()));
}

grpc::Status TakeStream(const std::string& source, int port, Held& held) {
    auto stub = HeldStub(source, port, held);
    auto context = std::make_unique<grpc::ClientContext>();
    auto reader = stub->Update(context.get(), proto::UpdateRequest{});
    held.streams.emplace_back(stub, std::move(context), std::move(reader));
    return held.streams.back().First();
}

grpc::Status TakeWatch(const std::string& source, int port, Held& held) {
    auto channel = test::InsecureChannelFrom(source, "127.0.0.1", port);
    std::shared_ptr<grpc::health::v1::Health::Stub> stub =
        grpc::health::v1::Health::NewStub(channel);
    auto context = std::make_unique<grpc::ClientContext>();
    HealthCheckRequest request;
    auto reader = stub->Watch(context.get(), request);
    held.streams.emplace_back(stub, std::move(context), std::move(reader));
    return held.streams.back().First();
}

grpc::Status TakeConnection(const std::string& source, int port, Held& held) {
    return Ping(*HeldStub(source, port, held));
}

INSTANTIATE_TEST_SUITE_P(
    Shares, AddressShareTest,
    testing::Values(
        ShareCase{"Characters", [](ServerRules& r) { r.set_max_characters_per_address(2); }, 2,
                  TakeCharacter, grpc::StatusCode::RESOURCE_EXHAUSTED,
                  "this address has 2 characters already"},
        ShareCase{"UpdateStreams", [](ServerRules& r) { r.set_max_streams_per_address(2); }, 2,
                  TakeStream, grpc::StatusCode::RESOURCE_EXHAUSTED,
                  "too many update streams from this address"},
        ShareCase{"Watches", [](ServerRules& r) { r.set_max_watches_per_address(2); }, 2, TakeWatch,
                  grpc::StatusCode::RESOURCE_EXHAUSTED,
                  "too many health watches from this address"},
        // A connection past the share is closed at once, before its greeting.
        ShareCase{"Connections", [](ServerRules& r) { r.set_max_connections_per_address(2); }, 2,
                  TakeConnection, grpc::StatusCode::UNAVAILABLE, nullptr},
        ShareCase{"Handshakes", [](ServerRules& r) { r.set_max_handshakes_per_address(3); }, 3,
                  TakeConnection, grpc::StatusCode::UNAVAILABLE, nullptr}),
    test::CaseName());

TEST_F(ConnectionRulesTest, HealthWatchesAreBoundedPerConnectionAndInAll) {
    WorldFile world = test::SmallWorld();
    world.mutable_rules()->set_max_watches(3);
    world.mutable_rules()->set_max_watches_per_connection(2);
    world.mutable_rules()->set_max_watches_per_address(3);
    Start(world);
    auto health = grpc::health::v1::Health::NewStub(
        test::InsecureChannelFrom("127.0.0.1", "127.0.0.1", server_->Port()));
    Held held;
    const auto watch = [&](const std::shared_ptr<grpc::health::v1::Health::Stub>& stub) {
        auto context = std::make_unique<grpc::ClientContext>();
        HealthCheckRequest request;
        request.set_service(std::string(8000, 'x'));
        auto reader = stub->Watch(context.get(), request);
        held.streams.emplace_back(stub, std::move(context), std::move(reader));
        return held.streams.back().First();
    };
    std::shared_ptr<grpc::health::v1::Health::Stub> first = std::move(health);
    ASSERT_TRUE(watch(first).ok());
    ASSERT_TRUE(watch(first).ok());
    EXPECT_EQ(watch(first).error_message(), "too many health watches on this connection");
    std::shared_ptr<grpc::health::v1::Health::Stub> second = grpc::health::v1::Health::NewStub(
        test::InsecureChannelFrom("127.0.0.2", "127.0.0.1", server_->Port()));
    ASSERT_TRUE(watch(second).ok());
    EXPECT_EQ(watch(second).error_message(), "too many health watches");
}

// A connection must start playing (make a character or open an update stream)
// within play_timeout, and is closed once it has played nothing for
// idle_timeout; one that plays stays.
TEST_F(ConnectionRulesTest, ConnectionsThatPlayNothingAreClosed) {
    WorldFile world = test::SmallWorld();
    world.mutable_rules()->set_play_timeout(1);
    world.mutable_rules()->set_idle_timeout(4);
    Start(world);
    auto pinging = StubFrom("127.0.0.1", "127.0.0.1", server_->Port());
    Held held;
    ASSERT_TRUE(TakeStream("127.0.0.2", server_->Port(), held).ok());
    auto playing = StubFrom("127.0.0.3", "127.0.0.1", server_->Port());
    ASSERT_TRUE(Create(*playing, "zoe").ok());
    auto stream_alive = [&] {
        return Ping(*std::static_pointer_cast<proto::VelorinService::Stub>(held.stubs.back())).ok();
    };
    ASSERT_TRUE(Ping(*pinging).ok());
    EXPECT_TRUE(WaitUntil([&] { return !Ping(*pinging).ok(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(stream_alive());
    EXPECT_TRUE(WaitUntil(
        [&] {
            // A report per snapshot, as a player makes them.
            EXPECT_TRUE(Report(*playing, "zoe").ok());
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
            return !stream_alive();
        },
        std::chrono::seconds(15)));
    EXPECT_TRUE(Ping(*playing).ok());
    EXPECT_EQ(CutOffLines("ipv4:127.0.0.1:").size(), 1u);
    EXPECT_EQ(CutOffLines("ipv4:127.0.0.2:").size(), 1u);
    EXPECT_EQ(log_.StartingWith("cut off ipv4:127.0.0.3:"), std::vector<std::string>());
    const ConnectionCounts& counts = *server_->Counts().connections;
    EXPECT_EQ(counts.CutOffs(CutOffCause::kNoPlay), 1u);
    EXPECT_EQ(counts.CutOffs(CutOffCause::kIdle), 1u);
}

// HTTP/2's rapid reset: calls opened and cancelled at once never reach the
// service, but the connection is cut off and its address barred for a while,
// while a player elsewhere plays on.
TEST_F(ConnectionRulesTest, AConnectionThatResetsItsCallsIsCutOff) {
    Start(test::SmallWorld());
    Held held;
    ASSERT_TRUE(TakeStream("127.0.0.2", server_->Port(), held).ok());
    test::RawGrpcConnection flood(server_->Port());
    EXPECT_TRUE(WaitUntil(
        [&] {
            flood.Answer();
            flood.Reset("/proto.VelorinService/Ping", std::chrono::milliseconds(20));
            return flood.Closed();
        },
        std::chrono::seconds(20)));
    const auto cut = CutOffLines("ipv4:127.0.0.1:");
    ASSERT_EQ(cut.size(), 1u);
    // The resets are counted both as calls started and as calls cancelled
    // before their answers; either bound may be the first to be passed.
    EXPECT_NE(cut[0].find(" calls "), std::string::npos) << cut[0];
    EXPECT_NE(cut[0].find(" faster than "), std::string::npos) << cut[0];
    const ConnectionCounts& counts = *server_->Counts().connections;
    EXPECT_EQ(counts.CutOffs(CutOffCause::kCallRate) + counts.CutOffs(CutOffCause::kResets), 1u);
    auto barred = StubFrom("127.0.0.1", "127.0.0.1", server_->Port());
    EXPECT_EQ(Ping(*barred).error_code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_TRUE(held.streams.back().First().ok());
}

// A character belongs to the connection that made it, not to its address and
// port: a later connection from both, after the first was reset, is another.
TEST_F(ConnectionRulesTest, ALaterConnectionFromTheSameAddressAndPortOwnsNothing) {
    Start(test::SmallWorld());
    const int fd = test::ConnectFrom("127.0.0.2", "127.0.0.1", server_->Port());
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    // Closing resets it, so that its address and port are free at once.
    const linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    {
        auto victim = proto::VelorinService::NewStub(
            grpc::CreateCustomInsecureChannelFromFd("127.0.0.1", fd, grpc::ChannelArguments()));
        ASSERT_TRUE(Create(*victim, "zoe").ok());
        ASSERT_TRUE(Report(*victim, "zoe").ok());
    }
    std::unique_ptr<proto::VelorinService::Stub> thief;
    ASSERT_TRUE(WaitUntil(
        [&] {
            auto channel = test::InsecureChannelFrom("127.0.0.2", "127.0.0.1", server_->Port(),
                                                     ntohs(local.sin_port));
            thief = channel ? proto::VelorinService::NewStub(channel) : nullptr;
            return thief != nullptr;
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(Report(*thief, "zoe").error_code(), grpc::StatusCode::PERMISSION_DENIED);
}

}  // namespace
}  // namespace velorin::server
