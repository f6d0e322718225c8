#pragma once

#include <memory>

#include "client/network/velorin_client.h"
#include "tests/client/test_server.h"

namespace velorin::bench {

// A client of the in-process server that has pinged it and created the player,
// with its world filled as FillWorld does. The server sends no snapshot, so the
// world stays as made.
std::unique_ptr<VelorinClient> PlayingClient(test::TestServer& server, int element_count,
                                             int character_count, double spread_cosine);

}  // namespace velorin::bench
