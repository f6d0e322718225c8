// Bots and the client's network layer playing against a running server, each for
// a few seconds. Deadlines are generous; the tests wait for what must happen.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bot/bot.h"
#include "client/network/velorin_client.h"
#include "rules/vector_math.h"
#include "server/game_server.h"
#include "tests/client/client_test_util.h"
#include "tests/client/test_certificates.h"
#include "tests/client/test_log.h"
#include "tests/server/server_test_util.h"
#include "tests/support/temp_dir.h"

namespace velorin::server {
namespace {

using test::WaitUntil;

constexpr auto kDeadline = std::chrono::seconds(60);

class PlayTest : public testing::Test {
  protected:
    void Start(WorldFile world = test::PlayWorld(),
               std::shared_ptr<grpc::ServerCredentials> credentials = nullptr) {
        GameServerOptions options;
        options.address = "127.0.0.1:0";
        options.credentials = std::move(credentials);
        server_ = std::make_unique<GameServer>(std::move(world), options, log_.Logger());
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(server_->Port()); }

    void AddBots(int count, bool ssl = false) {
        for (int i = 0; i < count; ++i) {
            bots_.push_back(
                std::make_unique<bot::Bot>(Address(), ssl, "bot-" + std::to_string(i), 100 + i));
        }
    }
    // Plays the bots at about 30 frames a second until done holds or the deadline.
    bool PlayUntil(const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < kDeadline) {
            const double now =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (auto& bot : bots_) {
                bot->Step(now);
            }
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
        return done();
    }
    WorldStatistics Statistics() {
        return server_->WithWorld([](GameWorld& w) { return w.GetStatistics(); });
    }
    // What the server and the bots saw, for a failure's message.
    std::string Summary() {
        const WorldStatistics s = Statistics();
        std::string text = "server: " + std::to_string(s.reports) + " reports, " +
                           std::to_string(s.refused_reports) + " refused, " +
                           std::to_string(s.elements_eaten) + " eaten";
        for (const auto& bot : bots_) {
            const auto character = ServerCharacter(bot->Name());
            text += "; " + bot->Name() + ": " + std::to_string(bot->Statistics().lives) +
                    " lives, heaviest " + std::to_string(bot->Statistics().heaviest);
            if (character) {
                text += ", status " + std::to_string(character->status_enum()) + " at " +
                        character->physic().position().ShortDebugString();
            }
        }
        return text;
    }
    std::optional<proto::Character> ServerCharacter(const std::string& name) {
        return server_->WithWorld([&](GameWorld& w) { return w.FindCharacter(name); });
    }

    test::CapturedLog log_;
    std::unique_ptr<GameServer> server_;
    // Declared after the server, so that the bots leave first.
    std::vector<std::unique_ptr<bot::Bot>> bots_;
};

TEST_F(PlayTest, BotsEatAndGrow) {
    Start();
    AddBots(3);
    const bool grew = PlayUntil([&] {
        for (const auto& bot : bots_) {
            const auto character = ServerCharacter(bot->Name());
            // Each bot's motion is taken by the server, and somebody grew.
            if (!character || character->status_enum() == proto::STATUS_LOADING) {
                return false;
            }
        }
        // A bot may first grow by eating another bot, so wait for food eaten too.
        return Statistics().elements_eaten > 0 &&
               std::any_of(bots_.begin(), bots_.end(),
                           [](const auto& bot) { return bot->Statistics().heaviest > 10.5; });
    });
    EXPECT_TRUE(grew) << Summary();
    const WorldStatistics statistics = Statistics();
    EXPECT_EQ(statistics.joins, 3u);
    EXPECT_EQ(log_.StartingWith("join: bot-").size(), 3u);
}

TEST_F(PlayTest, StarvingBotsDieAndComeBack) {
    WorldFile world = test::PlayWorld();
    world.mutable_world()->mutable_player_parameter()->set_living_cost(4);
    world.mutable_food()->clear_kinds();
    Start(world);
    AddBots(2);
    EXPECT_TRUE(PlayUntil([&] {
        return std::all_of(bots_.begin(), bots_.end(), [](const auto& bot) {
            return bot->Statistics().deaths >= 1 && bot->Statistics().lives >= 2;
        });
    })) << Summary();
    EXPECT_GE(log_.StartingWith("death: bot-0 (starved)").size(), 1u);
    EXPECT_GE(log_.StartingWith("join: bot-0").size(), 2u);
}

TEST_F(PlayTest, WinningBotPlaysAgain) {
    WorldFile world = test::PlayWorld();
    world.mutable_world()->mutable_player_parameter()->set_victory_size(11);
    Start(world);
    AddBots(1);
    EXPECT_TRUE(PlayUntil([&] {
        return bots_[0]->Statistics().victories >= 1 && bots_[0]->Statistics().lives >= 2;
    })) << Summary();
    // At 11 or a little more, when two bites came close together.
    EXPECT_GE(log_.StartingWith("victory: bot-0 (mass 11").size(), 1u);
}

TEST_F(PlayTest, NetworkClientTakesTheServersCopyOfAnImpossibleMove) {
    Start();
    VelorinClient client(Address(), test::MakeParameter(Address(), false));
    ASSERT_EQ(client.Ping(45323), 45323);
    ASSERT_TRUE(client.CreateCharacter("zoe", MakeVector3(1, 0, 0)));
    WorldSimulator& world = client.GetWorld();
    // The reports of the server's own copy are taken.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto zoe = ServerCharacter("zoe");
            return world.GetCharacter("zoe").name() == "zoe" && zoe &&
                   zoe->status_enum() != proto::STATUS_LOADING;
        },
        kDeadline));
    const auto refused_before = Statistics().refused_reports;
    // A hacked client: far off in space, and heavy.
    proto::Character cheat = world.GetCharacter("zoe");
    *cheat.mutable_physic()->mutable_position() = cheat.physic().position() * 10.0;
    cheat.mutable_physic()->set_mass(1000);
    world.SetCharacter(cheat);
    // The server sends its own copy as STATUS_LOADING, which the client takes
    // whole: back near the earth of radius 20.
    EXPECT_TRUE(WaitUntil(
        [&] { return Length(world.GetCharacter("zoe").physic().position()) < 30.0; }, kDeadline));
    EXPECT_GT(Statistics().refused_reports, refused_before);
    EXPECT_EQ(ServerCharacter("zoe")->physic().mass(), 10.0);
    EXPECT_LT(Length(ServerCharacter("zoe")->physic().position()), 30.0);
}

TEST_F(PlayTest, BotsPlayOverTls) {
    test::TempDir keys("velorin-keys");
    const auto certificates = test::MakeTestCertificates(keys.Path());
    grpc::SslServerCredentialsOptions options;
    options.pem_key_cert_pairs.push_back(
        {certificates.server_key_pem, certificates.server_certificate_pem});
    Start(test::PlayWorld(), grpc::SslServerCredentials(options));
    // The client finds the authority as "asset/txt/cert.pem" from its working
    // directory when GRPC_DEFAULT_SSL_ROOTS_FILE_PATH is not set.
    test::TempDir work("velorin-work");
    work.WriteFile("asset/txt/cert.pem", certificates.ca_pem);
    test::ScopedWorkingDirectory cwd(work.Path());
    const test::ScopedUnsetVariable roots("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH");
    AddBots(1, true);
    EXPECT_TRUE(PlayUntil([&] { return ServerCharacter("bot-0").has_value(); }));
    bots_.clear();
}

}  // namespace
}  // namespace velorin::server
