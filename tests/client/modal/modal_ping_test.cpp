/*
 * Drives the ping dialog frame by frame with a ping function whose answer the test holds back, and
 * checks what ends up in the caller's record. The dialog runs the ping on another thread. A test
 * therefore releases the Gate, waits in TaskLetGo() until the function has been dropped, and only
 * then draws the frame that takes the answer; a frame drawn earlier might find none yet. The last
 * two tests put a real network client and a test server behind the dialog instead of the gated
 * function.
 */
#include "client/modal/modal_ping.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client/network/velorin_client.h"
#include "tests/client/client_test_util.h"
#include "tests/client/modal/dialog_test.h"
#include "tests/client/test_server.h"
#include "tests/support/case_name.h"
#include "tests/support/error_of.h"

namespace velorin::modal {

// For the checks below.
bool operator==(const ModalPingParams& a, const ModalPingParams& b) {
    return a.value == b.value && a.result == b.result;
}

// Lets a failed check print the value and the result instead of the object's raw bytes.
std::ostream& operator<<(std::ostream& out, const ModalPingParams& params) {
    return out << "{" << params.value << ", " << params.result << "}";
}

namespace test {
namespace {

using velorin::test::ErrorOf;
using velorin::test::ThreadCount;

// The value differs from the 45233 of an untouched record, so a check can tell an answer taken
// over from a record left alone.
constexpr ModalPingParams kAnswered{45323, MODAL_RESULT_CONFIRM};
// Pressing "Cancel" leaves this same record, so the caller sees no difference between a failed
// ping and a cancelled one.
constexpr ModalPingParams kCancelled{0, MODAL_RESULT_CANCEL};

// Holds a ping until the test lets it go.
class Gate {
  public:
    // The flag stays set, so a Release() that comes before Wait() is not lost: the waiter finds it
    // true and does not sleep. A second call changes nothing, which lets both a watchdog and the
    // test release the same gate.
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested before sleeping and after every wake-up, so a spurious wake-up
        // does not let the ping through.
        changed_.wait(lock, [this] { return released_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

// A ping function that waits at the gate, then answers. While the ping task
// keeps the function, the gate has a second owner.
std::function<ModalPingParams()> GatedPing(const std::shared_ptr<Gate>& gate,
                                           ModalPingParams answer) {
    // The gate is captured by value: the task can still wait on it after the test has returned,
    // and each copy of the function counts as one more owner.
    return [gate, answer] {
        gate->Wait();
        return answer;
    };
}

// Runs rescue if the test is not over within a limit, so that a frame which
// waits for a hung ping fails the test instead of hanging it.
class Watchdog {
  public:
    explicit Watchdog(std::function<void()> rescue)
        : thread_([this, rescue = std::move(rescue)](std::stop_token stop) {
              std::unique_lock<std::mutex> lock(mutex_);
              // The condition is never true, so the wait returns false in two cases: after 20
              // seconds, or at once when a stop is requested. The check of the stop token tells
              // them apart.
              if (!stopped_.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; })) {
                  if (stop.stop_requested()) return;
                  fired_ = true;
                  // The rescue runs unlocked, so Fired() can answer while it is under way.
                  lock.unlock();
                  rescue();
              }
          }) {}
    // The jthread requests a stop, which wakes the wait, and then joins. Leaving the scope is
    // therefore quick unless the rescue is already running, in which case it waits for its end.
    ~Watchdog() = default;
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool Fired() {
        std::lock_guard<std::mutex> lock(mutex_);
        return fired_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable_any stopped_;
    bool fired_ = false;
    // Last on purpose: the thread starts once the mutex, the condition and the flag exist, and is
    // joined before they are destroyed.
    std::jthread thread_;
};

class ModalPingTest : public DialogTest {
  protected:
    void OpenPing(std::function<ModalPingParams()> ping) {
        Open(std::make_unique<ModalPing>("Select Server", params_, std::move(ping)));
    }

    // True once the ping task has handed over its answer and let go of the
    // ping function.
    bool TaskLetGo(const std::shared_ptr<Gate>& gate) {
        // A count of 1 means that only the test's own pointer is left. Call it after OpenPing(),
        // since the count is 1 before the function is built as well.
        return WaitUntil([&] { return gate.use_count() == 1; });
    }

    // Presses the mouse on "Cancel": the click completes in the next frame.
    void PressCancel() {
        window_.MoveMouse(DialogText("Cancel").Centre());
        window_.Frame();
        window_.PressMouse();
        window_.Frame();
    }

    ModalPingParams params_;
};

TEST_F(ModalPingTest, ShowsPingingUntilThePingAnswers) {
    auto gate = std::make_shared<Gate>();
    OpenPing(GatedPing(gate, kAnswered));
    window_.Frames(3);
    EXPECT_EQ(DialogLines(), (std::vector<std::string>{"Pinging...", "Cancel"}));
    EXPECT_EQ(params_, (ModalPingParams{45233, MODAL_RESULT_NONE}));
    EXPECT_FALSE(log_->done);
    // Without this the ping's thread would wait at the gate for ever.
    gate->Release();
}

struct AnswerCase {
    std::string name;
    ModalPingParams answer;
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
};

class ModalPingAnswerTest : public ModalPingTest, public testing::WithParamInterface<AnswerCase> {};

INSTANTIATE_TEST_SUITE_P(Answers, ModalPingAnswerTest,
                         testing::Values(AnswerCase{"Answered", kAnswered},
                                         AnswerCase{"Failed", kCancelled}),
                         velorin::test::CaseName());

TEST_P(ModalPingAnswerTest, TheAnswerGoesIntoTheRecordAndEndsTheDialog) {
    auto gate = std::make_shared<Gate>();
    OpenPing(GatedPing(gate, GetParam().answer));
    gate->Release();
    ASSERT_TRUE(TaskLetGo(gate));
    window_.Frame();
    EXPECT_EQ(params_, GetParam().answer);
    EXPECT_TRUE(log_->done);
    EXPECT_TRUE(log_->destroyed);
}

TEST_F(ModalPingTest, CancelReturnsAtOnceWhileThePingHangsAndTheLateAnswerIsDropped) {
    auto gate = std::make_shared<Gate>();
    // Taken before the dialog starts its thread, so that the same count at the end means that
    // thread is over.
    const std::size_t threads_before = ThreadCount();
    OpenPing(GatedPing(gate, kAnswered));
    {
        // If the click blocks on the ping, the gate opens after 20 seconds, the click returns and
        // Fired() tells why. The rescue owns a share of the gate, so this block has to end before
        // TaskLetGo(), whose count could not fall to 1 otherwise.
        Watchdog watchdog([gate] { gate->Release(); });
        window_.ClickText("Cancel");
        EXPECT_FALSE(watchdog.Fired()) << "the click waited for the ping";
    }
    EXPECT_EQ(params_, kCancelled);
    EXPECT_TRUE(log_->done);
    EXPECT_TRUE(log_->destroyed);

    gate->Release();
    ASSERT_TRUE(TaskLetGo(gate));
    // The answer has arrived with the dialog gone; these frames give it a chance to reach the
    // record wrongly.
    window_.Frames(2);
    EXPECT_EQ(params_, kCancelled);
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == threads_before; }))
        << "the ping's thread is still running";
}

TEST_F(ModalPingTest, ACancelInTheFrameOfAnAnswerWins) {
    auto gate = std::make_shared<Gate>();
    OpenPing(GatedPing(gate, kAnswered));
    PressCancel();
    gate->Release();
    ASSERT_TRUE(TaskLetGo(gate));
    // The mouse comes up: "Cancel" is clicked in the frame that takes the answer.
    window_.Frame();
    EXPECT_EQ(params_, kCancelled);
    EXPECT_TRUE(log_->destroyed);
}

TEST_F(ModalPingTest, AFailingPingIsRethrownOnceAndCancelStillWorks) {
    auto gate = std::make_shared<Gate>();
    OpenPing([gate]() -> ModalPingParams {
        gate->Wait();
        throw std::runtime_error("no route to host");
    });
    gate->Release();
    ASSERT_TRUE(TaskLetGo(gate));
    // The exception thrown on the ping's thread comes out of the frame that takes the answer. The
    // frames drawn below would fail the test if they threw it again.
    EXPECT_EQ(ErrorOf([&] { window_.Frame(); }), "no route to host");
    EXPECT_EQ(params_, (ModalPingParams{45233, MODAL_RESULT_NONE}));

    window_.Frames(3);
    EXPECT_FALSE(log_->done);
    EXPECT_EQ(DialogLines(), (std::vector<std::string>{"Pinging...", "Cancel"}));
    window_.ClickText("Cancel");
    EXPECT_EQ(params_, kCancelled);
    EXPECT_TRUE(log_->destroyed);
}

// The ping the ping state gives the dialog, on a real network client.
std::function<ModalPingParams()> ClientPing(VelorinClient& client,
                                            const std::shared_ptr<Gate>& token) {
    // The token is never waited on: it only lets TaskLetGo() see when the function is gone. The
    // client is held by reference, so it has to outlive the call.
    return [&client, token] {
        (void)token;
        return client.Ping(45323) != 0 ? kAnswered : kCancelled;
    };
}

TEST_F(ModalPingTest, CancelReturnsAtOnceAgainstAServerThatNeverAnswers) {
    velorin::test::TestServer server;
    server.Service().SetPingsHang(true);
    auto client = std::make_unique<VelorinClient>(
        server.Address(), velorin::test::MakeParameter(server.Address(), false));
    auto token = std::make_shared<Gate>();
    OpenPing(ClientPing(*client, token));
    // The ping has reached the server, so the cancel below meets a call that is really under way.
    ASSERT_EQ(server.Service().WaitForPings(1).size(), 1u);
    {
        Watchdog watchdog([&server] { server.Service().Stop(); });
        window_.ClickText("Cancel");
        EXPECT_FALSE(watchdog.Fired()) << "the click waited for the ping";
    }
    EXPECT_EQ(params_, kCancelled);
    EXPECT_TRUE(log_->destroyed);

    // Going, the client cancels the hung call; the ping's thread then ends
    // with nothing left to answer.
    client.reset();
    EXPECT_TRUE(TaskLetGo(token));
    EXPECT_EQ(params_, kCancelled);
}

TEST_F(ModalPingTest, AServerAnswerReachesTheRecord) {
    velorin::test::TestServer server;
    proto::PingResponse response;
    response.set_value(45323);
    server.Service().SetPingAnswer(grpc::Status::OK, response);
    VelorinClient client(server.Address(), velorin::test::MakeParameter(server.Address(), false));
    auto token = std::make_shared<Gate>();
    OpenPing(ClientPing(client, token));
    ASSERT_TRUE(TaskLetGo(token));
    window_.Frame();
    EXPECT_EQ(params_, kAnswered);
    EXPECT_EQ(server.Service().PingRequests().front().value(), 45323);
}

}  // namespace
}  // namespace test
}  // namespace velorin::modal
