// A scripted sequence of worlds through the encoder and the decoder: each
// frame must give back the world a snapshot would have carried, within the
// quanta, while costing only what changed.
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "play_stream/frame_decoder.h"
#include "play_stream/frame_encoder.h"
#include "play_stream/quanta.h"
#include "rules/vector_math.h"
#include "tests/support/case_name.h"

namespace velorin::play {
namespace {

// Sends scenes through the frame encoder and decoder and compares the world that comes out with
// the one put in. Element, Character and Start build a scene. Codec turns it into things with a
// sight, encodes them, passes the frame through its serialised form and fills a world, which
// ExpectWorld holds against the scene. Both halves keep state between frames, so a test sends its
// scenes in order through one Codec. BrokenFrameTest drives the halves directly to spoil a frame
// in between, and QuantaTest checks the rounding alone.
proto::Element Element(const std::string& name, proto::TypeEnum type, const proto::Vector3& at,
                       double radius, double mass = 0.0) {
    proto::Element element;
    element.set_name(name);
    element.set_type_enum(type);
    *element.mutable_color() = MakeVector3(0.25, 0.5, 0.75);
    element.mutable_physic()->set_radius(radius);
    element.mutable_physic()->set_mass(mass);
    *element.mutable_physic()->mutable_position() = at;
    return element;
}

// The ground is centred on the origin, so the normal is the direction of the position and gravity
// points the other way with 9.8. The position must therefore not be zero. Normal, gravity and
// boost are set for everyone, which lets ExpectWorld notice when they are left out for other
// players' characters.
proto::Character Character(const std::string& name, const proto::Vector3& at,
                           const proto::Vector3& velocity, double mass) {
    proto::Character character;
    character.set_name(name);
    *character.mutable_color() = MakeVector3(0.9, 0.2, 0.2);
    character.set_character_type(proto::CHARACTER_PLAYER);
    *character.mutable_physic()->mutable_position() = at;
    *character.mutable_physic()->mutable_position_dt() = velocity;
    character.mutable_physic()->set_mass(mass);
    // The radius grows with the cube root of the mass, as for a ball of constant density: mass 8
    // gives radius 1.
    character.mutable_physic()->set_radius(0.5 * std::cbrt(mass));
    character.set_status_enum(proto::STATUS_ON_GROUND);
    *character.mutable_normal() = Normalize(at);
    *character.mutable_g_force() = Normalize(at) * -9.8;
    character.mutable_special_effect_boost()->set_effect_duration(0.6);
    // ExpectWorld compares the decoded cooldown with a literal 3.0, so the two have to change
    // together.
    character.mutable_special_effect_boost()->set_cooldown_duration(3);
    character.mutable_special_effect_boost()->set_special_state_enum(proto::SPECIAL_STATE_ACTIVE);
    character.mutable_special_effect_boost()->set_counter(0.4);
    return character;
}

// One tick's world as a stream sees it, each thing with its identity and
// sight.
struct Scene {
    double time = 0.0;
    int rank = 0;
    // Pairs of identity and element. The identity, not the name, says whether something is still
    // the same thing: berry-0 is 2 at first and 4 once it is placed again.
    std::vector<std::pair<std::uint64_t, proto::Element>> elements;
    // Not the Seen that the encoder takes: that one, used in Codec and BrokenFrameTest, points at
    // a TickThing, while this one owns its character.
    struct Seen {
        std::uint64_t identity;
        proto::Character character;
        Sight sight;
    };
    std::vector<Seen> characters;
};

// Encodes and decodes scenes one after the other, as a stream and its client.
class Codec {
  public:
    // Sends one tick and returns the frame, so that a test can count its entries and bytes; the
    // decoded result is read through World.
    proto::PlayDown Send(const Scene& scene) {
        std::vector<TickThing> things;
        std::vector<Sight> sights;
        for (const auto& [identity, element] : scene.elements) {
            things.push_back(ThingOfElement(element, identity));
            // Elements have no sight of their own in a scene and go out as in view. This list runs
            // parallel to things and is joined with it by index below.
            sights.push_back(Sight::kInView);
        }
        for (const auto& seen : scene.characters) {
            things.push_back(ThingOfCharacter(seen.character, seen.identity));
            sights.push_back(seen.sight);
        }
        std::vector<Seen> seen;
        // Takes pointers into things, so it runs only once that vector is complete: a later
        // push_back could move the elements and leave the pointers dangling.
        for (std::size_t i = 0; i < things.size(); ++i) seen.push_back({&things[i], sights[i]});
        proto::PlayDown frame;
        encoder_.Encode(scene.time, scene.rank, seen, nullptr, frame);
        // On the wire and back.
        proto::PlayDown received;
        // Parsing the bytes again means the decoder sees only what is on the wire, not what the
        // encoder left in memory.
        EXPECT_TRUE(received.ParseFromString(frame.SerializeAsString()));
        // An empty result means the frame was accepted, otherwise it holds the reason. The reason
        // is dereferenced only when the expectation fails, and so only when there is one.
        const auto refused = decoder_.Apply(received);
        EXPECT_FALSE(refused.has_value()) << *refused;
        // The same message is filled after each frame. ExpectWorld compares exact counts, so
        // anything left over from the frame before would show.
        decoder_.Fill(world_);
        return frame;
    }
    const proto::UpdateResponse& World() const { return world_; }

  private:
    // Encoder and decoder live as long as the Codec, because a frame tells only the changes since
    // the one before it.
    FrameEncoder encoder_;
    FrameDecoder decoder_;
    proto::UpdateResponse world_;
};

// The world the snapshot of VelorinService's Update would carry for scene: food
// before the ground, others' characters without what only their own client
// reads, far leaders by name, colour and mass.
void ExpectWorld(const Scene& scene, const proto::UpdateResponse& world) {
    EXPECT_NEAR(world.time(), scene.time, 1e-6);
    EXPECT_EQ(world.player_rank(), scene.rank);
    ASSERT_EQ(world.elements_size(), static_cast<int>(scene.elements.size()));
    // Looked up by name because the order among food is not checked. Names must be unique within a
    // scene, or entries would fall together here.
    std::map<std::string, proto::Element> elements;
    for (const auto& element : world.elements()) elements[element.name()] = element;
    bool ground_seen = false;
    for (const auto& element : world.elements()) {
        const bool ground = element.type_enum() == proto::TYPE_GROUND;
        // The flag stays set once the ground has been seen, so any later element that is not
        // ground fails. Berry, berry, earth passes; earth, berry does not.
        EXPECT_FALSE(ground_seen && !ground) << "food after the ground: " << element.name();
        ground_seen |= ground;
    }
    for (const auto& [identity, expected] : scene.elements) {
        // Asserted first, because operator[] would insert an empty element for a missing name and
        // the checks below would compare against that.
        ASSERT_TRUE(elements.contains(expected.name())) << expected.name();
        const proto::Element& got = elements[expected.name()];
        // One unit of position is 1/256, as QuantaTest shows, so 0.05 is almost 13 units and
        // leaves room for the rounding on three axes.
        EXPECT_LE(Length(got.physic().position() - expected.physic().position()), 0.05);
        // The ground's radius has to arrive exactly, while food is allowed a rounding error.
        EXPECT_NEAR(got.physic().radius(), expected.physic().radius(),
                    expected.type_enum() == proto::TYPE_GROUND ? 0.0 : 0.001);
        // The mass of food is not sent: a berry goes in with mass 1 and comes out with 0. The
        // ground's mass arrives exactly.
        EXPECT_EQ(got.physic().mass(),
                  expected.type_enum() == proto::TYPE_GROUND ? expected.physic().mass() : 0.0);
        EXPECT_EQ(got.type_enum(), expected.type_enum());
        EXPECT_LE(Length(got.color() - expected.color()), 2e-5);
    }
    ASSERT_EQ(world.characters_size(), static_cast<int>(scene.characters.size()));
    std::map<std::string, proto::Character> characters;
    for (const auto& character : world.characters()) characters[character.name()] = character;
    for (const auto& seen : scene.characters) {
        const proto::Character& expected = seen.character;
        ASSERT_TRUE(characters.contains(expected.name())) << expected.name();
        const proto::Character& got = characters[expected.name()];
        EXPECT_LE(Length(got.color() - expected.color()), 2e-5);
        // A far character's mass may lag behind by up to 0.125, since small changes to it are not
        // sent.
        EXPECT_NEAR(got.physic().mass(), expected.physic().mass(),
                    seen.sight == Sight::kFar ? 0.125 : 0.001);
        // A far character has a coarse position and no velocity. The remaining checks are skipped
        // for it, since its status and radius are not held to the scene.
        if (seen.sight == Sight::kFar) {
            EXPECT_LE(Length(got.physic().position() - expected.physic().position()), 9.0);
            EXPECT_EQ(Length(got.physic().position_dt()), 0.0);
            continue;
        }
        EXPECT_EQ(got.status_enum(), expected.status_enum());
        EXPECT_LE(Length(got.physic().position() - expected.physic().position()), 0.05);
        EXPECT_LE(Length(got.physic().position_dt() - expected.physic().position_dt()), 0.05);
        EXPECT_NEAR(got.physic().radius(), expected.physic().radius(), 0.001);
        if (seen.sight == Sight::kOwn) {
            // Compared exactly, unlike the mass of the others: 10.99995 must not turn into 11 for
            // the player's own character.
            EXPECT_EQ(got.physic().mass(), expected.physic().mass());
            EXPECT_LE(Length(got.normal() - expected.normal()), 1e-4);
            EXPECT_LE(Length(got.g_force() - expected.g_force()), 0.01);
            EXPECT_EQ(got.special_effect_boost().special_state_enum(),
                      expected.special_effect_boost().special_state_enum());
            EXPECT_NEAR(got.special_effect_boost().counter(),
                        expected.special_effect_boost().counter(), 0.001);
            EXPECT_EQ(got.special_effect_boost().cooldown_duration(), 3.0);
        } else {
            // A vector that was not sent reads as zeros, so length 0 means the normal was left
            // out.
            EXPECT_EQ(Length(got.normal()), 0.0);
            EXPECT_FALSE(got.has_special_effect_boost());
        }
    }
}

// Six things covering the kinds and sights: a ground of radius 100, two berries just above its
// surface, and one character each for own, in view and far. Time and rank are not zero, so a field
// lost on the way cannot pass as its default.
Scene Start() {
    Scene scene;
    scene.time = 10.0;
    scene.rank = 2;
    scene.elements = {{1, Element("earth", proto::TYPE_GROUND, MakeVector3(0, 0, 0), 100, 1.5e15)},
                      {2, Element("berry-0", proto::TYPE_GREEN, MakeVector3(0, 100.4, 0), 0.5, 1)},
                      {3, Element("berry-1", proto::TYPE_GREEN, MakeVector3(3, 100.2, 1), 0.5, 1)}};
    scene.characters = {
        // Just below a victory at 11: rounded, it would read as one.
        {100, Character("zoe", MakeVector3(0, 101, 0), MakeVector3(8, 0, 0), 10.99995),
         Sight::kOwn},
        {101, Character("amy", MakeVector3(5, 100.9, 2), MakeVector3(0, 0, -14), 12),
         Sight::kInView},
        {102, Character("max", MakeVector3(-80, 0, 60), MakeVector3(4, 0, 0), 60), Sight::kFar}};
    return scene;
}

TEST(FrameCodecTest, ThingsEnterOnceThenOnlyWhatMovesCosts) {
    Codec codec;
    Scene scene = Start();
    const proto::PlayDown first = codec.Send(scene);
    // Three elements and three characters, all new to the stream.
    EXPECT_EQ(first.entered_size(), 6);
    ExpectWorld(scene, codec.World());

    // Nothing changed but the time: the frame holds no thing.
    scene.time += 1.0 / 30;
    const proto::PlayDown idle = codec.Send(scene);
    // The four lists are summed, so a single entry in any of them fails the check.
    EXPECT_EQ(idle.entered_size() + idle.moved_size() + idle.removed_size() + idle.own_size(), 0);
    EXPECT_LE(idle.ByteSizeLong(), 8u);
    ExpectWorld(scene, codec.World());

    // Two characters move; the food and the ground at rest cost nothing.
    scene.time += 1.0 / 30;
    *scene.characters[0].character.mutable_physic()->mutable_position() = MakeVector3(0.27, 101, 0);
    *scene.characters[1].character.mutable_physic()->mutable_position() =
        MakeVector3(5, 100.9, 1.53);
    const proto::PlayDown moving = codec.Send(scene);
    EXPECT_EQ(moving.entered_size(), 0);
    // zoe moves 0.27 along x and amy 0.47 along z, both far beyond one unit of 1/256. max has not
    // changed and is not in the frame.
    EXPECT_EQ(moving.moved_size(), 2);
    EXPECT_LE(moving.ByteSizeLong(), 40u) << moving.ByteSizeLong();
    // The lower bound keeps the size check honest: a frame that had lost its motions would also be
    // small.
    EXPECT_GT(moving.ByteSizeLong(), 10u) << moving.DebugString();
    ExpectWorld(scene, codec.World());
}

TEST(FrameCodecTest, AFarLeaderSendsItsPositionAndMassOnlyNowAndThen) {
    Codec codec;
    Scene scene = Start();
    codec.Send(scene);
    // A reference into the scene, so the changes below add up: max ends 2, then 8, then 8.5 away
    // from where he started.
    proto::Physic& far = *scene.characters[2].character.mutable_physic();
    *far.mutable_position() = far.position() + MakeVector3(2, 0, 0);
    far.set_mass(far.mass() + 0.05);
    // A shift of 2 and a gain of 0.05 in mass stay within the 9.0 and 0.125 that ExpectWorld
    // allows a far character, so the client simply keeps the old values.
    EXPECT_EQ(codec.Send(scene).moved_size(), 0);
    ExpectWorld(scene, codec.World());
    *far.mutable_position() = far.position() + MakeVector3(6, 0, 0);
    // Another 6 makes 8 since the position was last sent, and now the motion goes out.
    EXPECT_EQ(codec.Send(scene).moved_size(), 1);
    ExpectWorld(scene, codec.World());
    // Into view: its motion as it is.
    scene.characters[2].sight = Sight::kInView;
    *far.mutable_position() = far.position() + MakeVector3(0.5, 0, 0);
    codec.Send(scene);
    // max is the third character of the scene and of the decoded world. The tolerance is now the
    // 0.05 of things in view, and his velocity of 4 arrives where it read 0 before.
    EXPECT_LE(Length(codec.World().characters(2).physic().position() - far.position()), 0.05);
    EXPECT_LE(Length(codec.World().characters(2).physic().position_dt() - far.position_dt()), 0.05);
}

// Things leave, die and come back, names come back as other things, numbers
// are used again, and a frame may cover many ticks.
TEST(FrameCodecTest, LeavingDyingComingBackAndNumbersUsedAgain) {
    Codec codec;
    Scene scene = Start();
    codec.Send(scene);

    // berry-0 is eaten; amy leaves the view.
    scene.elements.erase(scene.elements.begin() + 1);
    // Index 1 is amy. max moves up into her place, which the second erase further down relies on.
    scene.characters.erase(scene.characters.begin() + 1);
    scene.time += 0.1;
    const proto::PlayDown left = codec.Send(scene);
    // To the client, being eaten and leaving the view are the same: a removed number.
    EXPECT_EQ(left.removed_size(), 2);
    ExpectWorld(scene, codec.World());

    // berry-0 is placed again elsewhere (another thing of the same name), and
    // zoe dies and comes back under her name: each enters anew, on the
    // numbers just freed.
    scene.elements.push_back(
        {4, Element("berry-0", proto::TYPE_GREEN, MakeVector3(0, -100.5, 0), 0.5, 1)});
    scene.characters[0] = {103, Character("zoe", MakeVector3(0, 0, 109), MakeVector3(0, 0, 0), 10),
                           Sight::kOwn};
    scene.characters[0].character.set_status_enum(proto::STATUS_LOADING);
    scene.time += 0.1;
    scene.rank = 5;
    const proto::PlayDown back = codec.Send(scene);
    // The one removed is the old zoe, identity 100. Her successor has identity 103, so it enters
    // as a new thing and does not continue the old motion.
    EXPECT_EQ(back.removed_size(), 1);
    ASSERT_EQ(back.entered_size(), 2);
    // Three numbers are free by now: two from the frame before and zoe's old one from this frame.
    // Two things enter, and any of the three will do for them.
    std::set<std::uint32_t> freed(left.removed().begin(), left.removed().end());
    freed.insert(back.removed().begin(), back.removed().end());
    for (const proto::Thing& thing : back.entered()) {
        EXPECT_TRUE(freed.contains(thing.motion().id())) << thing.name();
    }
    ExpectWorld(scene, codec.World());

    // Many ticks later in one frame (a slow reader): amy is back, max died.
    scene.characters.erase(scene.characters.begin() + 1);
    // amy returns with the identity she had before, 101, but had been removed on the client, so
    // her name and colour have to be sent again along with her motion.
    scene.characters.push_back(
        {101, Character("amy", MakeVector3(6, 100.9, -20), MakeVector3(0, 0, -14), 11.5),
         Sight::kInView});
    scene.characters[0].character.set_status_enum(proto::STATUS_ON_GROUND);
    *scene.characters[0].character.mutable_physic()->mutable_position() = MakeVector3(0, 0, 101);
    // Two seconds pass in a single frame. What counts is the difference from the last frame sent,
    // not the number of ticks in between.
    scene.time += 2.0;
    scene.rank = 1;
    codec.Send(scene);
    ExpectWorld(scene, codec.World());
}

// Frames that do not follow from the ones before: the decoder says why and
// changes nothing.
struct BrokenFrame {
    const char* name;
    friend void PrintTo(const BrokenFrame& c, std::ostream* os) { *os << c.name; }
    // Changes a good second frame in place, just before the decoder gets it.
    std::function<void(proto::PlayDown&)> spoil;
    // The full text of the refusal, numbers included.
    const char* why;
};

class BrokenFrameTest : public testing::TestWithParam<BrokenFrame> {};

// Compares the world before and after a refused frame. The first frame is applied as it is, so the
// decoder holds something that a half-applied second one could damage.
TEST_P(BrokenFrameTest, IsRefusedAndTheWorldStays) {
    FrameEncoder encoder;
    FrameDecoder decoder;
    const Scene scene = Start();
    std::vector<TickThing> things;
    // Only the three elements are sent, so few numbers are held: the cases below count on 1 and 2
    // being held and on 7, 9 and 42 being free.
    for (const auto& [identity, element] : scene.elements) {
        things.push_back(ThingOfElement(element, identity));
    }
    std::vector<Seen> seen;
    for (const auto& thing : things) seen.push_back({&thing, Sight::kInView});
    proto::PlayDown frame;
    encoder.Encode(1.0, 1, seen, nullptr, frame);
    ASSERT_FALSE(decoder.Apply(frame).has_value());
    proto::UpdateResponse before;
    decoder.Fill(before);

    // The scene is the same but the time moves from 1.0 to 2.0, so a refused frame that had merely
    // advanced the clock would already show in the comparison.
    encoder.Encode(2.0, 1, seen, nullptr, frame);
    GetParam().spoil(frame);
    const auto refused = decoder.Apply(frame);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, GetParam().why);
    proto::UpdateResponse after;
    decoder.Fill(after);
    // Comparing the serialised worlds covers every field at once, also those that no case touches.
    EXPECT_EQ(after.SerializeAsString(), before.SerializeAsString());
}

// Each case breaks one rule of the otherwise valid frame 2. An entry added without a number reads
// as 0, the protobuf default, and 0 is refused as if it were held.
INSTANTIATE_TEST_SUITE_P(
    Frames, BrokenFrameTest,
    testing::Values(
        BrokenFrame{"OutOfOrder", [](proto::PlayDown& f) { f.set_frame(5); },
                    "frame 5 after frame 1"},
        BrokenFrame{"RemovesWhatItDoesNotHold", [](proto::PlayDown& f) { f.add_removed(42); },
                    "removes thing 42, which it does not hold"},
        BrokenFrame{"RemovesTwice",
                    [](proto::PlayDown& f) {
                        // The first removal is valid and the second is not, so this case also
                        // shows that a frame is refused as a whole: thing 1 is still in the world
                        // afterwards.
                        f.add_removed(1);
                        f.add_removed(1);
                    },
                    "removes thing 1, which it does not hold"},
        BrokenFrame{"EntersAHeldNumber",
                    [](proto::PlayDown& f) { f.add_entered()->mutable_motion()->set_id(2); },
                    "thing 2 enters while it is held"},
        BrokenFrame{"EntersAsNumberZero", [](proto::PlayDown& f) { f.add_entered(); },
                    "thing 0 enters while it is held"},
        BrokenFrame{"MovesWhatItDoesNotHold", [](proto::PlayDown& f) { f.add_moved()->set_id(9); },
                    "moves thing 9, which it does not hold"},
        BrokenFrame{"TellsOwnPartsOfNothing", [](proto::PlayDown& f) { f.add_own()->set_id(7); },
                    "tells own parts of thing 7, which it does not hold"}),
    test::CaseName());

TEST(QuantaTest, NumbersBeyondTheFrameAreHeldAndNotANumberIsZero) {
    // One unit of position is 1/256, so 1.0 becomes 256.
    EXPECT_EQ(Quantise(1.0, kPositionQuantum), 256);
    // -0.3 times 256 is -76.8, which goes to the nearest whole number, -77; cutting off the
    // fraction would give -76.
    EXPECT_EQ(Quantise(-0.3, kPositionQuantum), -77);
    EXPECT_EQ(Quantise(std::nan(""), kPositionQuantum), 0);
    // The limit is 2 to the power of 52, where a double still holds whole numbers exactly.
    // Converting a value as large as 1e300 to an integer without a limit is undefined in C++.
    EXPECT_EQ(Quantise(1e300, kPositionQuantum), 4503599627370496);
    EXPECT_EQ(Quantise(-1e300, kPositionQuantum), -4503599627370496);
}

}  // namespace
}  // namespace velorin::play
