#pragma once

#include <random>
#include <vector>

#include "proto/world_parameter.pb.h"

namespace velorin::load {

// Where a player's character walks: along a great circle of the earth at the
// walking speed, lifted over any other ground it meets, as the client's own
// contact rule does.
class Walk {
  public:
    Walk(const proto::Character& own, std::vector<proto::Element> ground, double speed,
         std::mt19937_64& random);

    // The character after walking for dt seconds.
    const proto::Physic& Advance(double dt);

  private:
    void Place(const proto::Vector3& up);

    std::vector<proto::Element> ground_;
    proto::Element earth_;
    double speed_;
    proto::Physic physic_;
    proto::Vector3 heading_;
};

}  // namespace velorin::load
