/*
 * Scripts the in-process server's answers, then takes a client without SSL through ping, player
 * creation and the filling of its world, and throws if either call fails.
 */
#include "bench/playing_client.h"

#include <stdexcept>

#include "bench/play_world.h"
#include "rules/vector_math.h"

namespace velorin::bench {

std::unique_ptr<VelorinClient> PlayingClient(test::TestServer& server, int element_count,
                                             int character_count, double spread_cosine) {
    proto::PingResponse answer;
    answer.set_value(45323);
    proto::PlayerParameter& rules = *answer.mutable_player_parameter();
    rules.set_victory_size(1e9);
    rules.set_friction(0.12);
    rules.set_horizontal_speed(8.0);
    rules.set_vertical_speed(7.0);
    rules.set_boost_speed(14.0);
    // Both answers have to be in place before the client makes the calls that fetch them.
    server.Service().SetPingAnswer(grpc::Status::OK, answer);
    server.Service().SetCreateCharacterAnswer(grpc::Status::OK, {});

    proto::ClientParameter parameter;
    parameter.set_is_ssl_enable(false);
    auto client = std::make_unique<VelorinClient>(server.Address(), parameter);
    if (client->Ping(45323) == 0) throw std::runtime_error("The bench server did not answer.");
    if (!client->CreateCharacter(kPlayerName, MakeVector3(1, 0, 0))) {
        throw std::runtime_error("The bench server refused the player.");
    }
    // FillWorld comes after the ping and hands the world its own rules, such as a victory size of
    // 100 where the answer above says 1e9.
    FillWorld(client->GetWorld(), element_count, character_count, spread_cosine);
    return client;
}

}  // namespace velorin::bench
