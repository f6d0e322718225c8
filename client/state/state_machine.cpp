/*
 * Keeps one state current and orders each handover so that the old state's Exit runs before the
 * next one's Enter.
 */
#include "client/state/state_machine.h"

#include <stdexcept>
#include <utility>

namespace velorin::state {

StateMachine::StateMachine(std::unique_ptr<StateInterface> first,
                           const proto::ClientParameter& parameter)
    : current_(std::move(first)), parameter_(parameter) {
    if (!current_) throw std::invalid_argument("The state machine needs a first state.");
    current_->Enter(parameter_);
}

StateMachine::~StateMachine() {
    current_->Exit();
}

void StateMachine::Update() {
    current_->Update(*this);
}

void StateMachine::ChangeState(std::unique_ptr<StateInterface> next) {
    if (!next) throw std::invalid_argument("The state machine cannot change to no state.");
    current_->Exit();
    // This destroys the old state, usually the caller, so next must already own whatever it takes
    // over, such as the client.
    current_ = std::move(next);
    current_->Enter(parameter_);
}

}  // namespace velorin::state
