#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "proto/world_parameter.pb.h"

namespace velorin::overlay {

// The leaderboard of the head-up display: the heaviest living characters and
// where the player stands among all the living.
struct Leaders {
    // At most the count asked for, heaviest first; of equal masses the name
    // that sorts first comes first. Dead characters are left out.
    std::vector<const proto::Character*> heaviest;
    // The player's place among the living, from 1; 0 when the player is not
    // among them.
    int player_rank = 0;
};

// Ranks the characters by mass for the player of that name. The pointers point
// into characters.
Leaders RankLeaders(const std::vector<proto::Character>& characters, const std::string& player,
                    std::size_t count);

}  // namespace velorin::overlay
