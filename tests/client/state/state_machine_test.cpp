// The machine alone, with states that only record what is done to them.
#include "client/state/state_machine.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/error_of.h"

namespace velorin::state {
namespace {

using Journal = std::vector<std::string>;

// Records its calls, and the server name of the parameters it was entered
// with; hands over to next on its second update.
class RecordingState : public StateInterface {
  public:
    RecordingState(std::string name, Journal& journal)
        : name_(std::move(name)), journal_(journal) {}
    ~RecordingState() override { journal_.push_back(name_ + " destroyed"); }

    void Enter(const proto::ClientParameter& parameter) override {
        journal_.push_back(name_ + " enter " + parameter.server_name());
    }
    void Update(StateMachine& machine) override {
        journal_.push_back(name_ + " update");
        if (++updates_ == 2 && next_) machine.ChangeState(std::move(next_));
    }
    void Exit() override { journal_.push_back(name_ + " exit"); }

    std::unique_ptr<StateInterface> next_;

  private:
    std::string name_;
    Journal& journal_;
    int updates_ = 0;
};

proto::ClientParameter Parameter(const std::string& server) {
    proto::ClientParameter parameter;
    parameter.set_server_name(server);
    return parameter;
}

TEST(StateMachineTest, EntersUpdatesHandsOverAndExitsInOrder) {
    Journal journal;
    auto first = std::make_unique<RecordingState>("title", journal);
    first->next_ = std::make_unique<RecordingState>("server", journal);
    proto::ClientParameter parameter = Parameter("a:1");
    {
        StateMachine machine(std::move(first), parameter);
        // The machine keeps its own copy.
        parameter.set_server_name("changed:2");
        machine.Update();
        machine.Update();
        machine.Update();
    }
    EXPECT_EQ(journal, (Journal{"title enter a:1", "title update", "title update", "title exit",
                                "title destroyed", "server enter a:1", "server update",
                                "server exit", "server destroyed"}));
}

TEST(StateMachineTest, RefusesToRunWithoutAState) {
    EXPECT_EQ(test::ErrorOf([] { StateMachine machine(nullptr, Parameter("a:1")); }),
              "The state machine needs a first state.");
}

}  // namespace
}  // namespace velorin::state
