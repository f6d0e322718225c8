#pragma once

#include "bench/server_attacks/attack.h"

// Each attack starts a server of its own, attacks it for a bounded time and
// prints what it cost.
namespace velorin::attacks {

void Memory(const Options& options);
void Descriptors(const Options& options);
void Slots(const Options& options);
void Logging(const Options& options);
void Ipv6(const Options& options);
void Resets(const Options& options);
void Watches(const Options& options);
void Handshakes(const Options& options);
void Shares(const Options& options);
void Idle(const Options& options);
void Takeover(const Options& options);
void Speed(const Options& options);
void Refusal(const Options& options);
void States(const Options& options);
void SelfEat(const Options& options);
void Names(const Options& options);
void Food(const Options& options);

}  // namespace velorin::attacks
