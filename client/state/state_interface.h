#pragma once

#include "proto/client_parameter.pb.h"

namespace velorin::state {

class StateMachine;

// One screen of the client: the title, a dialog, the game. Exactly one is
// current; the machine enters it, updates it once per frame and exits it before
// destroying it.
class StateInterface {
  public:
    virtual ~StateInterface() = default;
    // Once, when the state becomes current.
    virtual void Enter(const proto::ClientParameter& parameter) = 0;
    // Once per frame while current. May hand over with machine.ChangeState as
    // its last action: the state is destroyed inside that call.
    virtual void Update(StateMachine& machine) = 0;
    // Once, when the state stops being current, before it is destroyed.
    virtual void Exit() = 0;
};

}  // namespace velorin::state
