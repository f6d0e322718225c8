/*
 * Runs the network client against a test server in the same process and checks both ends: what the
 * server received and what the client's world holds. A snapshot pushed into the update stream is
 * merged into the world, and the client then sends a report; Push() takes that report as the sign
 * that the snapshot has been taken on. A created character starts from the server's copy and keeps
 * its local motion afterwards. Other tests let calls fail or hang, and check that a client being
 * destroyed cancels what is under way instead of waiting for the deadline.
 */
#include "client/network/velorin_client.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "rules/vector_math.h"
#include "tests/client/client_test_util.h"
#include "tests/client/test_log.h"
#include "tests/client/test_server.h"

namespace velorin {
namespace {

using test::LogMark;
using test::MakeCharacter;
using test::MakeElement;
using test::MakeParameter;
using test::MakeSnapshot;
using test::WaitUntil;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The limit for things that should happen at once, and the margin added to the deadline where a
// call has to run into it.
constexpr auto kPrompt = std::chrono::seconds(5);
// For what must not wait for a call the server never answers: well under the
// deadline that would end such a call anyway, so that waiting for it fails.
constexpr auto kWellUnderTheDeadline =
    std::chrono::duration_cast<std::chrono::milliseconds>(VelorinClient::kCallDeadline) / 3;

// A port on which nothing listens: connections are refused at once.
constexpr char kRefusingAddress[] = "127.0.0.1:1";

// Compares whole messages, including which parts are set: a submessage that is set but empty gives
// other bytes than one never set.
std::string Bytes(const google::protobuf::Message& message) {
    return message.SerializeAsString();
}

class VelorinClientTest : public testing::Test {
  protected:
    // Returns once the server has the client's update stream, so that the next
    // snapshot goes to this client.
    std::unique_ptr<VelorinClient> Connect() {
        // The client connects to the first address. The one in the parameter would serve only if
        // the first were empty, so it need not exist.
        auto client =
            std::make_unique<VelorinClient>(server_.Address(), MakeParameter("unused:1", false));
        // The server counts the streams of all clients of a test, so the wait is for the total. A
        // second client waits for two.
        ++clients_;
        EXPECT_EQ(service_.WaitForUpdateRequests(clients_).size(), clients_);
        return client;
    }

    // Creates the character "me" and lets the first snapshot bring its server copy.
    std::unique_ptr<VelorinClient> ConnectAsMe(const proto::Character& first_copy) {
        auto client = Connect();
        // The creation comes before the snapshot because it empties the world. The copy passed in
        // has to be named "me" to be taken as the own character.
        EXPECT_TRUE(client->CreateCharacter("me", MakeVector3(1, 0, 0)));
        Push(MakeSnapshot(1, {first_copy}));
        return client;
    }

    // Sends a snapshot and returns once the client has reported after it.
    proto::ReportInGameRequest Push(const proto::UpdateResponse& snapshot) {
        service_.PushSnapshot(snapshot);
        // The server counts every report since the test began, and this counter only the snapshots
        // sent through here. A test that pushes a snapshot or sends a report by itself has to wait
        // for its own total, and cannot rely on Push() afterwards.
        ++snapshots_;
        const auto reports = service_.WaitForReports(snapshots_);
        EXPECT_EQ(reports.size(), snapshots_);
        // After a wait that ran out, the empty report lets the test go on to its failed checks
        // instead of reading the back of an empty list.
        return reports.empty() ? proto::ReportInGameRequest{} : reports.back();
    }

    test::TestServer server_;
    // Refers into server_, so it has to be declared after it.
    test::TestService& service_ = server_.Service();
    std::size_t snapshots_ = 0;
    std::size_t clients_ = 0;
};

TEST_F(VelorinClientTest, UpdateStreamCarriesTheAddressAndFallsBackToTheServerName) {
    // The parameter names an address that refuses connections, so being connected shows that the
    // first argument won.
    auto direct =
        std::make_unique<VelorinClient>(server_.Address(), MakeParameter(kRefusingAddress, false));
    ASSERT_EQ(service_.WaitForUpdateRequests(1).size(), 1u);
    // With an empty address the client uses the parameter's server name, and sends that as its
    // name too.
    auto fallback = std::make_unique<VelorinClient>("", MakeParameter(server_.Address(), false));
    const auto requests = service_.WaitForUpdateRequests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].name(), server_.Address());
    EXPECT_EQ(requests[1].name(), server_.Address());
    EXPECT_TRUE(direct->IsConnected());
    EXPECT_TRUE(fallback->IsConnected());
}

struct StreamEnd {
    const char* name;
    grpc::Status status;
    const char* logged;  // nullptr: nothing logged
};

void PrintTo(const StreamEnd& end, std::ostream* out) {
    *out << end.name;
}

class StreamEndTest : public VelorinClientTest, public testing::WithParamInterface<StreamEnd> {};

TEST_P(StreamEndTest, EndOfTheStreamDisconnectsAndKeepsTheLastSnapshot) {
    LogMark log;
    const auto snapshot = MakeSnapshot(3, {MakeCharacter("a", 2, MakeVector3(0, 0, 11))},
                                       {MakeElement("gem", MakeVector3(0, 1, 11))});
    // Both are set up before there is a client, so the stream delivers the snapshot and then its
    // end as soon as it opens. The client has to store the one before it acts on the other.
    service_.PushSnapshot(snapshot);
    service_.EndStreams(GetParam().status);
    auto client = Connect();
    ASSERT_TRUE(WaitUntil([&] { return !client->IsConnected(); }));
    EXPECT_EQ(client->GetWorld().GetCharacters().size(), 1u);
    EXPECT_EQ(client->GetWorld().GetElements().size(), 1u);
    EXPECT_EQ(client->GetServerTime(), 3);
    // Once the client is gone its threads are too, so no line can follow after the log is read.
    client.reset();
    const auto lines = log.StartingWith("Update stream failed");
    if (GetParam().logged == nullptr) {
        EXPECT_TRUE(lines.empty());
    } else {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, GetParam().logged);
        // spdlog's level for warnings.
        EXPECT_EQ(lines[0].level, 3);
    }
    EXPECT_EQ(log.Count("Force exiting..."), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, StreamEndTest,
    testing::Values(StreamEnd{"Ok", grpc::Status::OK, nullptr},
                    StreamEnd{"Unavailable",
                              grpc::Status(grpc::StatusCode::UNAVAILABLE, "going away"),
                              "Update stream failed: going away"},
                    StreamEnd{"Internal", grpc::Status(grpc::StatusCode::INTERNAL, "boom"),
                              "Update stream failed: boom"}),
    [](const testing::TestParamInfo<StreamEnd>& param) { return std::string(param.param.name); });

// A server that knows no service: it records the path of every call it gets
// and refuses it.
class PathRecordingService final : public grpc::CallbackGenericService {
  public:
    grpc::ServerGenericBidiReactor* CreateReactor(
        grpc::GenericCallbackServerContext* context) override {
        {
            // gRPC calls this on its own threads, possibly several at once, while the test may be
            // reading the paths.
            std::lock_guard<std::mutex> lock(mutex_);
            // A set: a path called twice counts once, and the order of the calls does not matter.
            paths_.insert(context->method());
        }
        return grpc::CallbackGenericService::CreateReactor(context);
    }
    std::set<std::string> Paths() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return paths_;
    }

  private:
    mutable std::mutex mutex_;
    std::set<std::string> paths_;
};

// The default generic service answers every call UNIMPLEMENTED: the client
// tries the play stream, then plays on VelorinService; told to use it alone,
// it never tries the play stream.
TEST(VelorinClientPathTest, CallsReachTheServicesMethodPaths) {
    const std::set<std::string> service_paths = {
        "/proto.VelorinService/Update", "/proto.VelorinService/Ping",
        "/proto.VelorinService/CreateCharacter", "/proto.VelorinService/ReportInGame"};
    for (const bool service_only : {false, true}) {
        PathRecordingService service;
        grpc::ServerBuilder builder;
        int port = 0;
        // Port 0 lets the system choose a free one. The number is written to port by
        // BuildAndStart(), so it can be checked only after that call.
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterCallbackGenericService(&service);
        const auto server = builder.BuildAndStart();
        ASSERT_NE(port, 0);
        proto::ClientParameter parameter = MakeParameter("", false);
        parameter.set_velorin_service_only(service_only);
        {
            // The block destroys the client before the paths are read, so no call of its can still
            // be added.
            VelorinClient client("127.0.0.1:" + std::to_string(port), parameter);
            ASSERT_TRUE(WaitUntil([&] { return !client.IsConnected(); }));  // Update refused
            EXPECT_FALSE(client.OnPlayStream());
            EXPECT_EQ(client.Ping(45323), 0);
            EXPECT_FALSE(client.CreateCharacter("me", MakeVector3(1, 0, 0)));
            client.ReportInGame();
        }
        std::set<std::string> expected = service_paths;
        // With service_only false five paths are expected, with true four.
        if (!service_only) expected.insert("/proto.VelorinPlay/Play");
        EXPECT_EQ(service.Paths(), expected) << "service only: " << service_only;
        server->Shutdown();
    }
}

TEST(VelorinClientRefusedTest, EveryCallFailsWithoutThrowing) {
    LogMark log;
    VelorinClient client(kRefusingAddress, MakeParameter("", false));
    // The client gives up the connection on a thread of its own; the calls below are made once it
    // is known to be refused.
    ASSERT_TRUE(WaitUntil([&] { return !client.IsConnected(); }));
    EXPECT_EQ(client.Ping(45323), 0);
    EXPECT_FALSE(client.CreateCharacter("me", MakeVector3(1, 1, 1)));
    EXPECT_EQ(client.GetCharacterName(), "");
    EXPECT_NO_THROW(client.ReportInGame());
    EXPECT_TRUE(client.GetColorParameters().empty());
    EXPECT_EQ(client.GetServerTime(), 0);
    // The play stream is the first the client tries.
    EXPECT_TRUE(WaitUntil([&] { return log.StartingWith("Play stream failed: ").size() == 1; }));
    EXPECT_EQ(log.StartingWith("Ping failed: ").size(), 1u);
    EXPECT_EQ(log.StartingWith("Create character failed: ").size(), 1u);
    EXPECT_EQ(log.StartingWith("ReportInGame failed: ").size(), 1u);
}

TEST_F(VelorinClientTest, SnapshotsBeforeACharacterExistAreStoredWholeAndReportedNameless) {
    auto client = Connect();
    // One element has an empty position: it has to be kept as it is, not dropped or filled in.
    const auto snapshot =
        MakeSnapshot(7.25,
                     {MakeCharacter("a", 2, MakeVector3(0, 0, 11)),
                      MakeCharacter("b", 3, MakeVector3(0, 11, 0))},
                     {MakeElement("gem", MakeVector3(1, 0, 11)), MakeElement("rock", {})});
    // The same snapshot twice: the second replaces the first, so the counts below stay at two
    // instead of growing to four.
    for (int i = 0; i < 2; ++i) {
        const auto report = Push(snapshot);
        EXPECT_EQ(report.name(), "");
        EXPECT_EQ(report.physic().ByteSizeLong(), 0u);
        EXPECT_EQ(report.status_enum(), proto::STATUS_UNKNOWN);
        EXPECT_EQ(report.potential_hit(), "");
    }
    const auto characters = client->GetWorld().GetCharacters();
    ASSERT_EQ(characters.size(), 2u);
    EXPECT_EQ(Bytes(characters[0]), Bytes(snapshot.characters(0)));
    EXPECT_EQ(Bytes(characters[1]), Bytes(snapshot.characters(1)));
    const auto elements = client->GetWorld().GetElements();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(Bytes(elements[1]), Bytes(snapshot.elements(1)));
    EXPECT_EQ(client->GetServerTime(), 7.25);
    EXPECT_EQ(client->GetWorld().GetTime(), 7.25);
    EXPECT_TRUE(client->IsConnected());
}

TEST_F(VelorinClientTest, EmptySnapshotEmptiesTheWorld) {
    auto client = Connect();
    Push(MakeSnapshot(1, {MakeCharacter("a", 2, MakeVector3(0, 0, 11))},
                      {MakeElement("gem", MakeVector3(1, 0, 11))}));
    Push(MakeSnapshot(2, {}));
    EXPECT_TRUE(client->GetWorld().GetCharacters().empty());
    EXPECT_TRUE(client->GetWorld().GetElements().empty());
    EXPECT_EQ(client->GetWorld().GetTime(), 2);
}

// The world as a list of message bytes, for exact comparisons.
template <typename Message>
std::vector<std::string> AllBytes(const std::vector<Message>& messages) {
    std::vector<std::string> bytes;
    // Keeps the order of the list, so a world with the right entries in another order fails the
    // comparison.
    for (const Message& message : messages) bytes.push_back(Bytes(message));
    return bytes;
}

TEST_F(VelorinClientTest, EachSnapshotReadIntoTheReusedMessageReplacesTheWholeWorld) {
    // As the update task does: every snapshot is parsed into one message, whose
    // lists the world takes; the world must hold exactly the last snapshot.
    auto client = Connect();
    ASSERT_TRUE(client->CreateCharacter("me", MakeVector3(1, 0, 0)));
    // Nothing is pushed through the stream in this test, so the world is fed only by the calls
    // made here on the test's own thread.
    proto::UpdateResponse received;
    const auto receive = [&](const proto::UpdateResponse& snapshot) {
        // Parsing clears the message first, so nothing left over from the snapshot before is part
        // of the new one.
        ASSERT_TRUE(received.ParseFromString(snapshot.SerializeAsString()));
        client->IngestSnapshot(received);
    };
    const auto expect_world = [&](const std::vector<proto::Element>& elements,
                                  const std::vector<proto::Character>& characters, double time) {
        EXPECT_EQ(AllBytes(client->GetWorld().GetElements()), AllBytes(elements));
        EXPECT_EQ(AllBytes(client->GetWorld().GetCharacters()), AllBytes(characters));
        EXPECT_EQ(client->GetWorld().GetTime(), time);
        EXPECT_EQ(client->GetServerTime(), time);
    };

    const std::vector<proto::Element> three = {MakeElement("e1", MakeVector3(1, 0, 11)),
                                               MakeElement("e2", MakeVector3(2, 0, 11)),
                                               MakeElement("e3", MakeVector3(3, 0, 11))};
    const auto me = MakeCharacter("me", 5, MakeVector3(0, 0, 11));
    const auto b = MakeCharacter("b", 3, MakeVector3(0, 11, 0));
    auto first = MakeSnapshot(1, {me, b}, three);
    // The next snapshot carries no rank, which shows below whether an old rank would linger.
    first.set_player_rank(7);
    receive(first);
    SCOPED_TRACE("first snapshot");
    expect_world(three, {me, b}, 1);
    EXPECT_EQ(client->GetWorld().GetPlayerRank(), 7);

    // The play state moves its character; the next, smaller snapshot keeps that
    // motion and takes the mass from the server, and nothing of the first stays.
    auto local = me;
    *local.mutable_physic()->mutable_position() = MakeVector3(0, 0, 30);
    client->GetWorld().SetCharacter(local);
    const std::vector<proto::Element> one = {MakeElement("e4", MakeVector3(4, 0, 11))};
    const auto b_moved = MakeCharacter("b", 4, MakeVector3(0, 12, 0));
    // The server places "me" at (5, 5, 5) with mass 6. The world keeps the local z of 30 and takes
    // only the mass, so the place sent is ignored. "b" has no local claim and is replaced whole.
    receive(MakeSnapshot(2, {b_moved, MakeCharacter("me", 6, MakeVector3(5, 5, 5))}, one));
    auto merged = local;
    merged.mutable_physic()->set_mass(6);
    merged.mutable_special_effect_boost();  // the server's, empty
    SCOPED_TRACE("smaller snapshot");
    expect_world(one, {b_moved, merged}, 2);
    EXPECT_EQ(client->GetWorld().GetPlayerRank(), 0);  // not said: not known

    // The own character goes as well when a snapshot does not name it.
    receive(MakeSnapshot(3, {}));
    SCOPED_TRACE("empty snapshot");
    expect_world({}, {}, 3);

    // With no local copy left, the own character comes whole from the server.
    const auto c = MakeCharacter("c", 2, MakeVector3(11, 0, 0));
    receive(MakeSnapshot(4, {c, b, me}, three));
    SCOPED_TRACE("larger snapshot again");
    expect_world(three, {c, b, me}, 4);
}

TEST_F(VelorinClientTest, CreatedCharacterTakesTheServerCopyFirstThenKeepsItsOwnMotion) {
    LogMark log;
    proto::CreateCharacterResponse rejected;
    // The call itself succeeds while its answer says rejected. The creation below still counts as
    // done, so the client goes by the call's status and not by this field.
    rejected.set_return_enum(proto::RETURN_REJECTED);
    service_.SetCreateCharacterAnswer(grpc::Status::OK, rejected);
    auto client = Connect();
    ASSERT_TRUE(client->CreateCharacter("me", MakeVector3(1, 0.5, 0)));
    EXPECT_EQ(client->GetCharacterName(), "me");
    EXPECT_EQ(log.Count("Create character: me"), 1u);
    const auto requests = service_.CreateCharacterRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name(), "me");
    EXPECT_EQ(requests[0].color().y(), 0.5);

    // The first copy is taken whole, and the first report already sends it back: the merge is over
    // before the report is built.
    const auto first = MakeCharacter("me", 5, MakeVector3(0, 0, 11));
    const auto report1 =
        Push(MakeSnapshot(1, {first, MakeCharacter("b", 3, MakeVector3(0, 11, 0))}));
    EXPECT_EQ(Bytes(client->GetWorld().GetCharacter("me")), Bytes(first));
    EXPECT_EQ(report1.name(), "me");
    EXPECT_EQ(Bytes(report1.physic()), Bytes(first.physic()));
    EXPECT_EQ(report1.status_enum(), proto::STATUS_ON_GROUND);

    // The play state predicts the character locally...
    auto local = first;
    *local.mutable_physic()->mutable_position() = MakeVector3(0, 0, 12);
    *local.mutable_physic()->mutable_position_dt() = MakeVector3(1, 2, 3);
    *local.mutable_normal() = MakeVector3(0, 1, 0);
    *local.mutable_g_force() = MakeVector3(0, -1, 0);
    // Every field is set to something the server's next copy does not have, so the comparison
    // shows for each one which side it came from.
    local.mutable_physic()->set_mass(99);
    local.mutable_physic()->set_radius(9);
    local.set_status_enum(proto::STATUS_JUMPING);
    local.mutable_special_effect_boost()->set_special_state_enum(proto::SPECIAL_STATE_WAIT);
    client->GetWorld().SetCharacter(local);

    // ...and the server's next copy only decides mass, radius and boost.
    auto second = MakeCharacter("me", 6, MakeVector3(5, 5, 5));
    *second.mutable_physic()->mutable_position_dt() = MakeVector3(9, 9, 9);
    second.mutable_physic()->set_radius(1.25);
    second.mutable_special_effect_boost()->set_special_state_enum(proto::SPECIAL_STATE_COOLDOWN);
    second.mutable_special_effect_boost()->set_counter(3);
    const auto other = MakeCharacter("b", 4, MakeVector3(0, 12, 0));
    // The server now lists "b" first. The world follows the order of the snapshot, not that of the
    // copies it held, so "me" moves to the second place.
    const auto report2 = Push(MakeSnapshot(2, {other, second}));

    // The local copy with three things replaced: mass 99 becomes 6, radius 9 becomes 1.25, and the
    // boost goes from waiting to the cooldown with counter 3. Position, velocity, normal, force
    // and status stay local.
    auto expected = local;
    expected.mutable_physic()->set_mass(6);
    expected.mutable_physic()->set_radius(1.25);
    *expected.mutable_special_effect_boost() = second.special_effect_boost();
    const auto characters = client->GetWorld().GetCharacters();
    ASSERT_EQ(characters.size(), 2u);
    EXPECT_EQ(Bytes(characters[0]), Bytes(other));
    EXPECT_EQ(Bytes(characters[1]), Bytes(expected));
    // The report carries the merged character, so the server gets the local position together with
    // its own mass and radius.
    EXPECT_EQ(Bytes(report2.physic()), Bytes(expected.physic()));
    EXPECT_EQ(report2.status_enum(), proto::STATUS_JUMPING);
    EXPECT_EQ(Bytes(report2.special_effect_boost()), Bytes(second.special_effect_boost()));
    EXPECT_EQ(client->GetWorld().GetOwnName(), "me");
}

TEST_F(VelorinClientTest, LoadingCharacterIsTakenWholeAndReportedAsJumping) {
    auto client = ConnectAsMe(MakeCharacter("me", 5, MakeVector3(0, 0, 11)));
    auto local = client->GetWorld().GetCharacter("me");
    *local.mutable_physic()->mutable_position() = MakeVector3(0, 0, 30);
    client->GetWorld().SetCharacter(local);

    auto loading = MakeCharacter("me", 5, MakeVector3(0, 11, 0));
    // This status is what makes the server's copy win over the local one: the character goes from
    // z = 30 to y = 11 although it had local motion.
    loading.set_status_enum(proto::STATUS_LOADING);
    const auto report = Push(MakeSnapshot(2, {loading}));
    EXPECT_EQ(Bytes(client->GetWorld().GetCharacter("me")), Bytes(loading));
    // Only the report says jumping; the world's copy, compared above, keeps the loading status.
    EXPECT_EQ(report.status_enum(), proto::STATUS_JUMPING);
    EXPECT_EQ(report.physic().position().y(), 11);
    // A correction of about 32 is too large to glide through: drawn at once.
    const VelorinClient::Corrections corrections = client->GetCorrections();
    EXPECT_EQ(corrections.count, 1u);
    // The distance from the local place (0, 0, 30) to the server's (0, 11, 0).
    EXPECT_NEAR(corrections.largest_distance, std::hypot(30.0, 11.0), 1e-9);
    EXPECT_EQ(Length(client->GetWorld().DrawnPosition("me", 0) - loading.physic().position()), 0.0);
}

TEST_F(VelorinClientTest, NothingIsReportedOfACharacterBeforeItsFirstSnapshot) {
    auto client = Connect();
    ASSERT_TRUE(client->CreateCharacter("me", MakeVector3(1, 0, 0)));
    // Set while the client has a name but no copy of its character.
    client->SetPotentialHit("gem");
    const auto before = Push(MakeSnapshot(1, {}));
    // The creation has succeeded, but with no copy in the world there is no body to send, so the
    // report leaves the name out too.
    EXPECT_EQ(before.name(), "");
    EXPECT_FALSE(before.has_physic());
    // The hit waits for a report that has the character.
    const auto after = Push(MakeSnapshot(2, {MakeCharacter("me", 5, MakeVector3(0, 11, 0))}));
    EXPECT_EQ(after.name(), "me");
    EXPECT_EQ(after.physic().position().y(), 11);
    EXPECT_EQ(after.potential_hit(), "gem");
}

TEST_F(VelorinClientTest, ForgottenCharacterIsTakenWholeFromTheNextSnapshot) {
    auto client = ConnectAsMe(MakeCharacter("me", 5, MakeVector3(0, 0, 11)));
    auto local = client->GetWorld().GetCharacter("me");
    *local.mutable_physic()->mutable_position() = MakeVector3(0, 0, 30);
    client->GetWorld().SetCharacter(local);
    // The world still holds the local copy at z = 30. Forgetting only makes the client treat the
    // next server copy as the first one again.
    client->ForgetCharacter("me");

    const auto server = MakeCharacter("me", 5, MakeVector3(0, 11, 0));
    Push(MakeSnapshot(2, {server}));
    EXPECT_EQ(Bytes(client->GetWorld().GetCharacter("me")), Bytes(server));
    // Seen again: the local copy is kept from now on.
    client->GetWorld().SetCharacter(local);
    // The server still says (0, 11, 0), but the local z of 30 stays: forgetting lasts for one
    // snapshot.
    Push(MakeSnapshot(3, {server}));
    EXPECT_EQ(client->GetWorld().GetCharacter("me").physic().position().z(), 30);
}

TEST_F(VelorinClientTest, CharacterSeenBeforeItsCreationStillStartsFromTheServerCopy) {
    auto client = Connect();
    // The server shows the character before the creation call returns.
    Push(MakeSnapshot(1, {MakeCharacter("me", 5, MakeVector3(0, 0, 11))}));
    ASSERT_TRUE(client->CreateCharacter("me", MakeVector3(1, 0, 0)));
    // The creation throws away what was seen before. If the copy at (0, 0, 11) stayed, the next
    // snapshot would take it for local motion and keep it over the server's (0, 11, 0).
    EXPECT_TRUE(client->GetWorld().GetCharacters().empty());
    const auto server = MakeCharacter("me", 5, MakeVector3(0, 11, 0));
    Push(MakeSnapshot(2, {server}));
    EXPECT_EQ(Bytes(client->GetWorld().GetCharacter("me")), Bytes(server));
}

TEST_F(VelorinClientTest, PotentialHitIsSentWithOneReportAndClearedEvenWhenItFails) {
    LogMark log;
    auto client = Connect();
    client->SetPotentialHit("gem");
    // This client has created no character, so its report goes out without a name and takes the
    // hit along at once. Only a character created but not yet seen holds a hit back.
    EXPECT_EQ(Push(MakeSnapshot(1, {})).potential_hit(), "gem");
    EXPECT_EQ(Push(MakeSnapshot(2, {})).potential_hit(), "");

    service_.SetReportStatus(grpc::Status(grpc::StatusCode::INTERNAL, "nope"));
    client->SetPotentialHit("rock");
    // The server records the report and then refuses it. The hit is not kept for another try, as
    // the next report shows.
    EXPECT_EQ(Push(MakeSnapshot(3, {})).potential_hit(), "rock");
    service_.SetReportStatus(grpc::Status::OK);
    EXPECT_EQ(Push(MakeSnapshot(4, {})).potential_hit(), "");
    EXPECT_EQ(log.Count("ReportInGame failed: nope."), 1u);
    // A failed report is logged and nothing more; the update stream goes on.
    EXPECT_TRUE(client->IsConnected());
}

TEST_F(VelorinClientTest, ReportFromThePlayStateSendsTheOwnCharacter) {
    auto client = ConnectAsMe(MakeCharacter("me", 5, MakeVector3(0, 0, 11)));
    auto local = client->GetWorld().GetCharacter("me");
    // Changed in the world only. No snapshot comes between, so nothing merges the server's mass of
    // 5 back in.
    local.mutable_physic()->set_mass(0.5);
    client->GetWorld().SetCharacter(local);
    client->SetPotentialHit("b");
    client->ReportInGame();
    // The first report belongs to the snapshot of ConnectAsMe(), the second to the direct call.
    const auto reports = service_.WaitForReports(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].name(), "me");
    EXPECT_EQ(reports[1].physic().mass(), 0.5);
    EXPECT_EQ(reports[1].potential_hit(), "b");
}

TEST_F(VelorinClientTest, NaNInTheLocalCopyIsRepairedFromTheServerAndLogged) {
    LogMark log;
    auto client = ConnectAsMe(MakeCharacter("me", 5, MakeVector3(0, 0, 11)));
    // Each of the four vectors has its NaN in another place, so a check of the x component alone
    // would miss some of them.
    auto broken = client->GetWorld().GetCharacter("me");
    *broken.mutable_physic()->mutable_position() = MakeVector3(kNaN, 0, 0);
    *broken.mutable_physic()->mutable_position_dt() = MakeVector3(0, kNaN, 0);
    *broken.mutable_normal() = MakeVector3(0, 0, kNaN);
    *broken.mutable_g_force() = MakeVector3(kNaN, kNaN, kNaN);
    client->GetWorld().SetCharacter(broken);

    auto server = MakeCharacter("me", 5, MakeVector3(1, 2, 3));
    *server.mutable_physic()->mutable_position_dt() = MakeVector3(0, 3, 4);
    *server.mutable_normal() = MakeVector3(0, 0, 2);
    *server.mutable_g_force() = MakeVector3(0, 0, -7);
    const auto report = Push(MakeSnapshot(2, {server}));
    const auto me = client->GetWorld().GetCharacter("me");
    EXPECT_EQ(Bytes(me.physic().position()), Bytes(server.physic().position()));
    // Position and force are copied as they are, while velocity and normal come back with length
    // 1: (0, 3, 4) / 5 gives (0, 0.6, 0.8), and (0, 0, 2) gives (0, 0, 1).
    EXPECT_EQ(Bytes(me.physic().position_dt()), Bytes(MakeVector3(0, 0.6, 0.8)));
    EXPECT_EQ(Bytes(me.normal()), Bytes(MakeVector3(0, 0, 1)));
    EXPECT_EQ(Bytes(me.g_force()), Bytes(server.g_force()));
    // The repair comes before the report, so no NaN reaches the server.
    EXPECT_EQ(Bytes(report.physic().position()), Bytes(server.physic().position()));

    Push(MakeSnapshot(3, {server}));  // nothing left to repair
    for (const char* line : {"Character [me].position() is not a number.",
                             "Character [me].position_dt() is not a number.",
                             "Character [me].normal() is not a number.",
                             "Character [me].g_force() is not a number."}) {
        // Exactly once: the second snapshot repairs and logs, and the third finds sound numbers.
        EXPECT_EQ(log.Count(line), 1u) << line;
    }
    for (const auto& line : log.StartingWith("Character [me]")) {
        EXPECT_EQ(line.level, 4);  // error
    }
}

TEST_F(VelorinClientTest, NaNVelocityRepairedFromABodyAtRestBecomesZero) {
    auto client = ConnectAsMe(MakeCharacter("me", 5, MakeVector3(0, 0, 11)));
    auto broken = client->GetWorld().GetCharacter("me");
    *broken.mutable_physic()->mutable_position_dt() = MakeVector3(kNaN, kNaN, kNaN);
    *broken.mutable_normal() = MakeVector3(kNaN, 0, 0);
    client->GetWorld().SetCharacter(broken);
    auto at_rest = MakeCharacter("me", 5, MakeVector3(0, 0, 11));
    // With neither a velocity nor a normal on the server's side, both vectors have length zero.
    // Scaling them to length 1 would divide zero by zero and bring the NaN back.
    at_rest.clear_normal();
    Push(MakeSnapshot(2, {at_rest}));
    const auto me = client->GetWorld().GetCharacter("me");
    EXPECT_FALSE(HasNaN(me.physic().position_dt()));
    EXPECT_EQ(Length(me.physic().position_dt()), 0);
    EXPECT_FALSE(HasNaN(me.normal()));
}

TEST_F(VelorinClientTest, ElementCountIsLoggedOnlyWhenItChangesAcrossClients) {
    LogMark log;
    const auto with_elements = [](int count, double time) {
        std::vector<proto::Element> elements;
        for (int i = 0; i < count; ++i) elements.push_back(MakeElement("e", MakeVector3(i, 0, 1)));
        return MakeSnapshot(time, {}, elements);
    };
    auto client = Connect();
    // No other test in this file has so many elements. The last count is remembered from one
    // client to the next, so a test that ended on 17 would swallow the first line expected here.
    Push(with_elements(17, 1));
    Push(with_elements(17, 2));
    Push(with_elements(18, 3));
    client.reset();
    auto second = Connect();
    // A new client with the count of the old one: nothing is logged, so the line for 18 stays at
    // one.
    Push(with_elements(18, 4));
    EXPECT_EQ(log.Count("Update response elements size: 17"), 1u);
    EXPECT_EQ(log.Count("Update response elements size: 18"), 1u);
    EXPECT_EQ(log.StartingWith("Update response elements size: ").size(), 2u);
}

TEST_F(VelorinClientTest, PingKeepsTheGameRulesOnlyFromAnAnswer) {
    LogMark log;
    auto client = Connect();
    proto::PingResponse answer;
    answer.set_value(7);
    answer.set_time(12.5);
    answer.mutable_player_parameter()->set_victory_size(100);
    answer.mutable_player_parameter()->add_color_parameters()->set_name("red");
    answer.mutable_player_parameter()->add_color_parameters()->set_name("blue");
    service_.SetPingAnswer(grpc::Status::OK, answer);
    // The return value is the server's, not the number sent: 45323 goes out and 7 comes back.
    EXPECT_EQ(client->Ping(45323), 7);
    ASSERT_EQ(service_.PingRequests().size(), 1u);
    EXPECT_EQ(service_.PingRequests()[0].value(), 45323);
    EXPECT_EQ(log.Count("Ping response server time: 12.5"), 1u);
    EXPECT_EQ(client->GetServerTime(), 12.5);
    const auto colors = client->GetColorParameters();
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[1].name(), "blue");
    EXPECT_EQ(client->GetWorld().GetPlayerParameter().victory_size(), 100);

    // The first kind of failure, by status. The time and the colours of the earlier answer stay in
    // use.
    service_.SetPingAnswer(grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"), {});
    EXPECT_EQ(client->Ping(45323), 0);
    EXPECT_EQ(log.Count("Ping failed: down"), 1u);
    EXPECT_EQ(client->GetServerTime(), 12.5);
    EXPECT_EQ(client->GetColorParameters().size(), 2u);

    // A zero answer with an OK status is a failure too: the caller sees 0 and
    // the rules and time it carries are not kept.
    proto::PingResponse zero;
    zero.set_time(13);
    zero.mutable_player_parameter()->set_victory_size(5);
    zero.mutable_player_parameter()->add_color_parameters()->set_name("green");
    service_.SetPingAnswer(grpc::Status::OK, zero);
    EXPECT_EQ(client->Ping(45323), 0);
    // This failure has no status text to quote, so the log names the zero itself.
    EXPECT_EQ(log.Count("Ping failed: the server answered 0"), 1u);
    EXPECT_EQ(log.Count("Ping response server time: 13"), 0u);
    EXPECT_EQ(client->GetServerTime(), 12.5);
    EXPECT_EQ(client->GetColorParameters().size(), 2u);
    EXPECT_EQ(client->GetWorld().GetPlayerParameter().victory_size(), 100);
}

TEST_F(VelorinClientTest, FailedCreationLeavesNoCharacterAndAnEmptyWorld) {
    LogMark log;
    auto client = ConnectAsMe(MakeCharacter("me", 5, MakeVector3(0, 0, 11)));
    service_.SetCreateCharacterAnswer(grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "taken"), {});
    grpc::StatusCode code = grpc::StatusCode::OK;
    // Another name than the one in play. The failure gives up "me" as well, so the client is left
    // with no character at all.
    EXPECT_FALSE(client->CreateCharacter("you", MakeVector3(0, 1, 0), &code));
    EXPECT_EQ(code, grpc::StatusCode::ALREADY_EXISTS);
    EXPECT_EQ(log.Count("Create character failed: taken"), 1u);
    EXPECT_EQ(client->GetCharacterName(), "");
    EXPECT_TRUE(client->GetWorld().GetCharacters().empty());
    // The server still lists "me", but the client no longer claims it, so the report is nameless.
    EXPECT_EQ(Push(MakeSnapshot(2, {MakeCharacter("me", 5, MakeVector3(0, 0, 11))})).name(), "");
}

// A server that accepts a creation or a report and never answers it: both are
// made on the main thread, so each gives up at the deadline with the failure
// the caller knows (a creation the state takes as refused, a report logged).
TEST_F(VelorinClientTest, CallsTheServerNeverAnswersEndAtTheDeadline) {
    LogMark log;
    auto client = Connect();
    service_.SetCreatesHang(true);
    service_.SetReportsHang(true);
    VelorinClient& calling = *client;
    // A call without a deadline would run past this limit and fail the check.
    const auto limit = VelorinClient::kCallDeadline + kPrompt;
    grpc::StatusCode code = grpc::StatusCode::OK;
    // The code starts as OK, so the value checked afterwards was written by the failing call.
    EXPECT_TRUE(test::FinishesWithin(
        [&] { EXPECT_FALSE(calling.CreateCharacter("me", MakeVector3(1, 0, 0), &code)); }, limit));
    EXPECT_EQ(code, grpc::StatusCode::DEADLINE_EXCEEDED);
    EXPECT_EQ(log.Count("Create character failed: Deadline Exceeded"), 1u);
    EXPECT_EQ(client->GetCharacterName(), "");

    EXPECT_TRUE(test::FinishesWithin([&] { calling.ReportInGame(); }, limit));
    EXPECT_EQ(log.Count("ReportInGame failed: Deadline Exceeded."), 1u);
}

TEST_F(VelorinClientTest, DestructionCancelsASilentStreamPromptly) {
    LogMark log;
    auto client = Connect();
    ASSERT_EQ(service_.WaitForUpdateRequests(1).size(), 1u);
    EXPECT_TRUE(client->IsConnected());
    // The shared pointer makes the lambda copyable, and the client is destroyed inside it, so the
    // time measured is that of the destructor.
    EXPECT_TRUE(test::FinishesWithin(
        [c = std::shared_ptr<VelorinClient>(std::move(client))]() mutable { c.reset(); }, kPrompt));
    // The server sees the stream cancelled, so the client did not merely stop reading it.
    EXPECT_EQ(service_.WaitForCancelledStreams(1), 1u);
    EXPECT_EQ(log.Count("Force exiting..."), 0u);
}

TEST_F(VelorinClientTest, DestructionCancelsAReportTheServerNeverAnswers) {
    LogMark log;
    service_.SetReportsHang(true);
    auto client = Connect();
    // Not sent through Push(): the test has to know that the report has arrived, not that it was
    // answered.
    service_.PushSnapshot(MakeSnapshot(1, {}));
    ASSERT_EQ(service_.WaitForReports(1).size(), 1u);
    // The limit is a third of the deadline, so a destructor that let the report run into its
    // deadline would fail here.
    EXPECT_TRUE(test::FinishesWithin(
        [c = std::shared_ptr<VelorinClient>(std::move(client))]() mutable { c.reset(); },
        kWellUnderTheDeadline));
    // Cancelling a report under way is logged; cancelling the silent stream in the test before is
    // not.
    EXPECT_EQ(log.Count("Force exiting..."), 1u);
}

TEST_F(VelorinClientTest, ReconnectOpensANewStreamToTheSameServer) {
    auto client = Connect();
    service_.EndStreams(grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone"));
    ASSERT_TRUE(WaitUntil([&] { return !client->IsConnected(); }));
    // The old client is still there, disconnected: reconnecting builds a second one and leaves the
    // first to its owner.
    const auto fresh = client->Reconnect();
    const auto requests = service_.WaitForUpdateRequests(2);
    ASSERT_EQ(requests.size(), 2u);
    // The new client was given no address here, so it has to come from the old one.
    EXPECT_EQ(requests[1].name(), server_.Address());
    EXPECT_NE(fresh.get(), client.get());
}

TEST_F(VelorinClientTest, AReportTheServerNeverAnswersHoldsNoCallOfThePlayState) {
    auto client = ConnectAsMe(MakeCharacter("me", 5, MakeVector3(0, 0, 11)));
    // Set after ConnectAsMe(), whose own report needs its answer. That one was the first report,
    // the hanging one is the second.
    service_.SetReportsHang(true);
    service_.PushSnapshot(MakeSnapshot(2, {MakeCharacter("me", 5, MakeVector3(0, 0, 11))}));
    ASSERT_EQ(service_.WaitForReports(2).size(), 2u);
    // What the play state asks and sets every frame answers while the report hangs.
    VelorinClient& playing = *client;
    // Any of these calls would hang here if it needed something the report holds while it waits
    // for its answer.
    EXPECT_TRUE(test::FinishesWithin(
        [&playing] {
            EXPECT_EQ(playing.GetCharacterName(), "me");
            playing.SetPotentialHit("gem");
            playing.ForgetCharacter("somebody");
        },
        kWellUnderTheDeadline));
    // Snapshots are taken on while it hangs.
    service_.PushSnapshot(MakeSnapshot(2.5, {MakeCharacter("me", 5, MakeVector3(0, 0, 11))}));
    // Push() cannot be used, since it waits for a report. The server time shows instead that the
    // snapshot has arrived.
    EXPECT_TRUE(WaitUntil([&] { return client->GetServerTime() == 2.5; }));
    // The hit set during the hanging report goes with the next one.
    service_.SetReportsHang(false);
    service_.PushSnapshot(MakeSnapshot(3, {MakeCharacter("me", 5, MakeVector3(0, 0, 11))}));
    // The first after the hanging one (the snapshots after it may bring more).
    const auto reports = service_.WaitForReports(3);
    ASSERT_GE(reports.size(), 3u);
    // Index 2 is the third report: 0 came from ConnectAsMe() and 1 is the hanging one, which left
    // before the hit was set.
    EXPECT_EQ(reports[2].potential_hit(), "gem");
}

TEST_F(VelorinClientTest, DestructionCancelsAPingOfAnotherThreadAndWaitsForItsEnd) {
    service_.SetPingsHang(true);
    // The cancelled ping logs its failure through the client: the gate holds it
    // there, still inside the client, for a while.
    test::LogGate gate("Ping failed: ", std::chrono::milliseconds(200));
    auto client = Connect();
    // The client is moved into the lambda below, so the pinging thread gets a plain pointer. It
    // stays valid only because the destructor waits for the ping.
    VelorinClient* const pinging = client.get();
    auto ping = std::async(std::launch::async, [pinging] { return pinging->Ping(45323); });
    // The call has to be on the server before the client goes; otherwise the destructor might find
    // nothing to cancel.
    ASSERT_EQ(service_.WaitForPings(1).size(), 1u);
    EXPECT_TRUE(test::FinishesWithin(
        [c = std::shared_ptr<VelorinClient>(std::move(client))]() mutable { c.reset(); }, kPrompt));
    // True only if the log line got through the gate before the destructor returned, that is, if
    // the destructor waited out the 200 milliseconds.
    EXPECT_TRUE(gate.Passed()) << "the client was gone while its ping still ran";
    EXPECT_EQ(ping.get(), 0);
}

// The ping dialog's thread may outlive the client, or start its call only as
// the client goes: the detached ping then fails instead of using a client that
// is gone, and one under way is cancelled like any other call.
TEST_F(VelorinClientTest, DetachedPingAnswersWhileTheClientLivesAndFailsAfter) {
    proto::PingResponse answer;
    answer.set_value(45323);
    answer.set_time(12.5);
    service_.SetPingAnswer(grpc::Status::OK, answer);
    auto client = Connect();
    // Kept in a variable of its own, because it is called again once the client is gone.
    const std::function<std::int32_t()> ping = client->DetachedPing(45323);
    EXPECT_EQ(ping(), 45323);
    // While the client lives, the detached ping updates it as Ping() does.
    EXPECT_EQ(client->GetServerTime(), 12.5);
    client.reset();
    // Counted after the client has gone, so that equal numbers show that the second call never
    // left the process.
    const std::size_t pings = service_.PingRequests().size();
    EXPECT_EQ(ping(), 0);
    EXPECT_EQ(service_.PingRequests().size(), pings) << "a ping went out for a client that is gone";
}

TEST_F(VelorinClientTest, DestructionCancelsADetachedPingUnderWay) {
    service_.SetPingsHang(true);
    auto client = Connect();
    // The new thread gets the function only, with no pointer to the client.
    auto ping = std::async(std::launch::async, client->DetachedPing(45323));
    ASSERT_EQ(service_.WaitForPings(1).size(), 1u);
    EXPECT_TRUE(test::FinishesWithin(
        [c = std::shared_ptr<VelorinClient>(std::move(client))]() mutable { c.reset(); }, kPrompt));
    EXPECT_EQ(ping.get(), 0);
}

// The character dialog's creation likewise: the server's answer while the
// client lives, UNAVAILABLE without a call once it is gone, and one under way
// cancelled well before its deadline.
TEST_F(VelorinClientTest, DetachedCreateAnswersWhileTheClientLivesAndFailsAfter) {
    service_.SetCreateCharacterAnswer(
        grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "me is already playing"), {});
    auto client = Connect();
    const auto create = client->DetachedCreate();
    // The caller gets the server's code and text unchanged, so a dialog can show why a name was
    // refused.
    const grpc::Status refused = create("me", MakeVector3(1, 0, 0));
    EXPECT_EQ(refused.error_code(), grpc::StatusCode::ALREADY_EXISTS);
    EXPECT_EQ(refused.error_message(), "me is already playing");
    service_.SetCreateCharacterAnswer(grpc::Status::OK, {});
    // The same function serves again after a refusal, and success gives the client its name just
    // as CreateCharacter() does.
    EXPECT_TRUE(create("me", MakeVector3(1, 0, 0)).ok());
    EXPECT_EQ(client->GetCharacterName(), "me");
    client.reset();
    const std::size_t creates = service_.CreateCharacterRequests().size();
    const grpc::Status gone = create("me", MakeVector3(1, 0, 0));
    // This status is made up by the client's side: the count below shows that the server was not
    // asked.
    EXPECT_EQ(gone.error_code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_EQ(gone.error_message(), "the client is closing");
    EXPECT_EQ(service_.CreateCharacterRequests().size(), creates)
        << "a creation went out for a client that is gone";
}

TEST_F(VelorinClientTest, DestructionCancelsADetachedCreateUnderWay) {
    service_.SetCreatesHang(true);
    auto client = Connect();
    // The function is made here, while the client surely exists, and moved into the thread. Only
    // the call itself runs over there.
    auto created = std::async(std::launch::async, [create = client->DetachedCreate()] {
        return create("me", MakeVector3(1, 0, 0)).ok();
    });
    // Waits until the creation is on the server, so that the destructor has a call to cancel.
    ASSERT_TRUE(WaitUntil([&] { return service_.CreateCharacterRequests().size() == 1; }));
    EXPECT_TRUE(test::FinishesWithin(
        [c = std::shared_ptr<VelorinClient>(std::move(client))]() mutable { c.reset(); },
        kWellUnderTheDeadline));
    EXPECT_FALSE(created.get());
}

TEST_F(VelorinClientTest, ClientsLeaveNoThreadsBehind) {
    // gRPC starts its own threads on first use; count after that.
    Connect().reset();
    const std::size_t before = test::ThreadCount();
    constexpr int kClients = 8;
    for (int i = 0; i < kClients; ++i) {
        auto client = Connect();
        // A snapshot and its report for each client, so that the reporting side has run as well
        // before the client goes.
        Push(MakeSnapshot(i, {}));
    }
    // Threads of gRPC's pools may come and go; one per client would not.
    EXPECT_TRUE(WaitUntil([&] { return test::ThreadCount() <= before + 2; }))
        << test::ThreadCount() << " threads, " << before << " before";
}

}  // namespace
}  // namespace velorin
