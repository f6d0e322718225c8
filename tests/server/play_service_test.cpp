// The play stream against a running server: whose a character made on it is,
// what it costs a client that floods it, and a client's way back to
// VelorinService when a server does not offer it.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "client/network/velorin_client.h"
#include "play_stream/frame_decoder.h"
#include "proto/velorin_play.grpc.pb.h"
#include "rules/vector_math.h"
#include "server/game_server.h"
#include "tests/client/client_test_util.h"
#include "tests/client/test_log.h"
#include "tests/server/server_test_util.h"

namespace velorin::server {
namespace {

using test::MakeCreateRequest;
using test::WaitUntil;

constexpr auto kDeadline = std::chrono::seconds(20);

// One play stream on a connection of its own, and the world its frames build.
class PlayStream {
  public:
    explicit PlayStream(const std::shared_ptr<grpc::Channel>& channel)
        : stub_(proto::VelorinPlay::NewStub(channel)), stream_(stub_->Play(&context_)) {}
    ~PlayStream() {
        if (!finished_) {
            context_.TryCancel();
            stream_->Finish();
        }
    }

    bool Write(const proto::PlayUp& up) { return stream_->Write(up); }
    // Reads frames until one answers a create; its answer.
    std::optional<proto::Created> Create(const std::string& name) {
        proto::PlayUp up;
        *up.mutable_create() = MakeCreateRequest(name);
        if (!Write(up)) return std::nullopt;
        proto::PlayDown frame;
        while (stream_->Read(&frame)) {
            EXPECT_FALSE(decoder_.Apply(frame).has_value());
            if (frame.has_created()) return frame.created();
        }
        return std::nullopt;
    }
    // Reads frames until the stream ends; how it ended.
    grpc::Status End() {
        proto::PlayDown frame;
        while (stream_->Read(&frame)) {
        }
        finished_ = true;
        return stream_->Finish();
    }

  private:
    grpc::ClientContext context_;
    std::unique_ptr<proto::VelorinPlay::Stub> stub_;
    std::unique_ptr<grpc::ClientReaderWriter<proto::PlayUp, proto::PlayDown>> stream_;
    play::FrameDecoder decoder_;
    bool finished_ = false;
};

class PlayServiceTest : public testing::Test {
  protected:
    void Start(bool offer_play_stream = true) {
        GameServerOptions options;
        options.address = "127.0.0.1:0";
        options.seed = 3;
        options.offer_play_stream = offer_play_stream;
        server_ = std::make_unique<GameServer>(test::PlayWorld(), options, log_.Logger());
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(server_->Port()); }
    std::shared_ptr<grpc::Channel> Connection() const {
        grpc::ChannelArguments arguments;
        arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        return grpc::CreateCustomChannel(Address(), grpc::InsecureChannelCredentials(), arguments);
    }
    proto::Vector3 Where(const std::string& name) {
        return server_->WithWorld(
            [&](GameWorld& w) { return w.FindCharacter(name)->physic().position(); });
    }
    std::uint64_t Reports() {
        return server_->WithWorld([](GameWorld& w) { return w.GetStatistics().reports; });
    }

    test::CapturedLog log_;
    std::unique_ptr<GameServer> server_;
};

// Only the stream that made a character may report it: not another stream of
// the same connection, nor the connection's ReportInGame calls.
TEST_F(PlayServiceTest, ACharacterMadeOnAStreamBelongsToTheStream) {
    Start();
    const auto connection = Connection();
    PlayStream maker(connection);
    PlayStream other(connection);
    const auto created = maker.Create("zoe");
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->code(), grpc::StatusCode::OK) << created->message();
    EXPECT_EQ(log_.StartingWith("join: zoe from ipv4:127.0.0.1:").size(), 1u);

    const proto::Vector3 start = Where("zoe");
    proto::PlayUp far;
    *far.mutable_report() = test::MakeReport("zoe", start * 1.05);
    ASSERT_TRUE(other.Write(far));
    auto unary = proto::VelorinService::NewStub(connection);
    grpc::ClientContext context;
    proto::ReportInGameResponse response;
    EXPECT_EQ(unary->ReportInGame(&context, far.report(), &response).error_code(),
              grpc::StatusCode::PERMISSION_DENIED);
    // The maker's own report is taken; the others were not.
    proto::PlayUp mine;
    *mine.mutable_report() = test::MakeReport("zoe", Where("zoe"));
    ASSERT_TRUE(maker.Write(mine));
    EXPECT_TRUE(WaitUntil([&] { return Reports() == 1; }, kDeadline));
    EXPECT_LT(Length(Where("zoe") - start), 1.0);
}

// A name the world refuses is answered on the stream with why.
TEST_F(PlayServiceTest, ARefusedCharacterIsAnsweredWithWhy) {
    Start();
    PlayStream stream(Connection());
    ASSERT_EQ(stream.Create("zoe")->code(), grpc::StatusCode::OK);
    const auto again = stream.Create("zoe");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->code(), grpc::StatusCode::ALREADY_EXISTS);
    EXPECT_EQ(again->message(), "zoe is already playing");
}

// A client that writes far more than one message a frame has its stream ended,
// and the server plays on.
TEST_F(PlayServiceTest, AStreamThatWritesTooFastIsEnded) {
    Start();
    PlayStream stream(Connection());
    proto::PlayUp up;
    *up.mutable_report() = test::MakeReport("nobody", MakeVector3(0, 30, 0));
    for (int i = 0; i < 1000 && stream.Write(up); ++i) {
    }
    const grpc::Status ended = stream.End();
    EXPECT_EQ(ended.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
    EXPECT_EQ(ended.error_message(), "more than 200 messages a second on a play stream");
    PlayStream next(Connection());
    EXPECT_EQ(next.Create("zoe")->code(), grpc::StatusCode::OK);
}

// The client takes the play stream where the server offers it, and plays on
// VelorinService where it does not.
TEST_F(PlayServiceTest, TheClientFallsBackToVelorinServiceWhereThereIsNoPlayStream) {
    for (const bool offered : {true, false}) {
        Start(offered);
        VelorinClient client(Address(), test::MakeParameter(Address(), false));
        ASSERT_EQ(client.Ping(45323), 45323);
        ASSERT_TRUE(client.CreateCharacter("zoe", MakeVector3(1, 0, 0))) << offered;
        EXPECT_EQ(client.OnPlayStream(), offered);
        EXPECT_TRUE(WaitUntil(
            [&] { return client.GetWorld().GetCharacter("zoe").name() == "zoe" && Reports() > 10; },
            kDeadline))
            << offered;
        EXPECT_FALSE(client.GetWorld().GetElements().empty());
        server_->Stop();
    }
}

}  // namespace
}  // namespace velorin::server
