#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "proto/client_parameter.pb.h"
#include "proto/velorin_service.pb.h"

namespace velorin::test {

proto::ClientParameter MakeParameter(const std::string& server_name, bool ssl);

proto::Character MakeCharacter(const std::string& name, double mass,
                               const proto::Vector3& position);
proto::Element MakeElement(const std::string& name, const proto::Vector3& position);
proto::UpdateResponse MakeSnapshot(double time, const std::vector<proto::Character>& characters,
                                   const std::vector<proto::Element>& elements = {});

// Runs work on a thread of its own and says whether it ended within limit. A
// work that hangs is left behind (and fails the test).
bool FinishesWithin(std::function<void()> work, std::chrono::milliseconds limit);

std::size_t ThreadCount();

}  // namespace velorin::test
