/*
 * Serialises one tick's entries once into a single byte buffer and joins copies of them into the
 * snapshot each stream receives. The Add calls append encoded entries and record where they lie.
 * Finish then ranks the living characters, gathers the caps per owner and builds the shared
 * whole-world slice. After that Select picks entries by index. Assemble turns the pick into bytes
 * through Join, while SelectPlay turns the same pick into things for a play stream. Those later
 * calls only read the members, so they rely on Finish having run and on nothing being added since.
 */
#include "server/world/tick_snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

namespace velorin::server {

namespace {

using google::protobuf::internal::WireFormatLite;

// UpdateResponse's field numbers.
constexpr int kCharactersField = 1;
constexpr int kElementsField = 2;
constexpr int kTimeField = 3;
constexpr int kPlayerRankField = 4;
// The time and the rank at their longest: two tags, a double and a varint.
constexpr std::size_t kMostTailBytes = 2 + 8 + 10;

// Whether a unit direction lies within a cap, as the client tests it: a
// direction that is not a number (a body at the centre) is within every cap.
bool Within(const ViewCap& cap, const double (&direction)[3], double cosine) {
    // Written as a negated less-than because a comparison with NaN is false: the result is then
    // true, where a plain >= would leave the body out.
    return !(cap.Cosine(direction) < cosine);
}

// The snapshot's last fields, as protobuf writes them: proto3 leaves out a zero
// time (its bits all zero) and a zero rank.
std::size_t WriteTail(double time, int rank, std::uint8_t* out) {
    std::uint8_t* const start = out;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &time, sizeof bits);
    // Tests the bits rather than the value, so a time of -0.0, whose sign bit is set, is still
    // written.
    if (bits != 0) {
        out = WireFormatLite::WriteDoubleToArray(kTimeField, time, out);
    }
    if (rank != 0) {
        out = WireFormatLite::WriteInt32ToArray(kPlayerRankField, rank, out);
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace

TickSnapshot::TickSnapshot(std::uint64_t sequence, double time, double max_speed)
    : sequence_(sequence), time_(time), max_speed_(max_speed) {}

TickSnapshot::Piece TickSnapshot::Append(int field, const google::protobuf::MessageLite& message) {
    // This call also caches the sizes of nested messages, which SerializeWithCachedSizesToArray
    // below relies on, so the message must not change in between.
    const std::size_t body = message.ByteSizeLong();
    // Holding both to 2^31 - 1 keeps the offset, and the body plus its few bytes of head, within
    // Piece's 32-bit fields.
    if (body > std::numeric_limits<std::uint32_t>::max() / 2 ||
        bytes_.size() > std::numeric_limits<std::uint32_t>::max() / 2) {
        throw std::length_error("a snapshot larger than 2 GiB");
    }
    const auto size32 = static_cast<std::uint32_t>(body);
    // The head is the tag and the length prefix. For field 2 with a 300-byte body that is 1 + 2
    // bytes, so the piece is 303 bytes long.
    const std::size_t head = WireFormatLite::TagSize(field, WireFormatLite::TYPE_MESSAGE) +
                             google::protobuf::io::CodedOutputStream::VarintSize32(size32);
    Piece piece{static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(head + body)};
    bytes_.resize(bytes_.size() + head + body);
    // Taken only after the resize, which may move the buffer. For the same reason a Piece keeps an
    // offset and not a pointer.
    auto* out = reinterpret_cast<std::uint8_t*>(bytes_.data()) + piece.offset;
    out = WireFormatLite::WriteTagToArray(field, WireFormatLite::WIRETYPE_LENGTH_DELIMITED, out);
    out = google::protobuf::io::CodedOutputStream::WriteVarint32ToArray(size32, out);
    message.SerializeWithCachedSizesToArray(out);
    return piece;
}

void TickSnapshot::AddFood(const proto::Element& food, std::uint64_t identity) {
    Food entry;
    entry.thing = play::ThingOfElement(food, identity);
    // Clients read an element's position and radius, and the mass only of the
    // ground (its gravity).
    proto::Element sent = food;
    // Only the copy loses its mass; entry.thing was made from the untouched element.
    sent.mutable_physic()->clear_mass();
    entry.piece = Append(kElementsField, sent);
    DirectionOf(food.physic().position(), entry.direction);
    food_.push_back(entry);
}

void TickSnapshot::AddGround(const proto::Element& ground, std::uint64_t identity) {
    // No direction is kept, since ground is never tested against a cap: Join and SelectPlay
    // include all of it.
    ground_.push_back(Append(kElementsField, ground));
    ground_things_.push_back(play::ThingOfElement(ground, identity));
}

void TickSnapshot::AddCharacter(const proto::Character& character, const std::string& owner,
                                std::uint64_t identity) {
    Character entry;
    entry.thing = play::ThingOfCharacter(character, identity);
    entry.full = Append(kCharactersField, character);
    // Other players' clients get only the fields copied here, so a new field they need must be
    // added to this list as well.
    proto::Character lean;
    lean.set_name(character.name());
    *lean.mutable_color() = character.color();
    *lean.mutable_physic() = character.physic();
    lean.set_status_enum(character.status_enum());
    lean.set_character_type(character.character_type());
    entry.lean = Append(kCharactersField, lean);
    DirectionOf(character.physic().position(), entry.direction);
    entry.cap = CapAround(character.physic().position(), max_speed_);
    // An owner met before keeps its number, and a new one takes the next: owners A, B, A give 0,
    // 1, 0.
    entry.owner =
        owners_.try_emplace(owner, static_cast<std::uint32_t>(owners_.size())).first->second;
    // Living as the client counts it: everything but the dead.
    entry.living = character.status_enum() != proto::STATUS_DEAD;
    entry.mass = character.physic().mass();
    characters_.push_back(entry);
    // Kept at the same index as characters_, which the sort in Finish depends on.
    names_.push_back(character.name());
}

void TickSnapshot::Finish() {
    // An owner whose characters are all dead still gets a Viewer, with no caps and rank 0, which
    // Select treats like an unknown connection.
    viewers_.resize(owners_.size());
    std::vector<std::uint32_t> living;
    for (std::uint32_t i = 0; i < characters_.size(); ++i) {
        if (characters_[i].living) {
            living.push_back(i);
            viewers_[characters_[i].owner].caps.push_back(characters_[i].cap);
        }
    }
    // Heavier first, then by name; a mass that is not a number last.
    std::sort(living.begin(), living.end(), [this](std::uint32_t a, std::uint32_t b) {
        const double mass_a = characters_[a].mass;
        const double mass_b = characters_[b].mass;
        if (mass_a > mass_b) return true;
        if (mass_a < mass_b) return false;
        // Reached when the masses are equal or one is NaN. Without this step NaN would tie with
        // every mass while those masses differ among themselves, which is not an ordering
        // std::sort accepts.
        const bool a_number = !std::isnan(mass_a);
        const bool b_number = !std::isnan(mass_b);
        if (a_number != b_number) return a_number;
        return names_[a] < names_[b];
    });
    for (std::size_t place = 0; place < living.size(); ++place) {
        Character& character = characters_[living[place]];
        character.leader = place < kLeaders;
        Viewer& viewer = viewers_[character.owner];
        // Places are visited best first, so the first one found is the owner's best: characters at
        // places 2 and 6 give rank 3.
        if (viewer.rank == 0) viewer.rank = static_cast<int>(place) + 1;
    }
    // player_rank stays 0, so WriteTail leaves it out and the same bytes suit every stream that
    // shares them.
    Selection whole;
    whole.whole_world = true;
    for (std::uint32_t i = 0; i < food_.size(); ++i) whole.food.push_back(i);
    for (std::uint32_t i = 0; i < characters_.size(); ++i) {
        whole.characters.push_back({i, true, false});
    }
    whole_world_ = Join(whole);
}

TickSnapshot::Selection TickSnapshot::Select(const std::string& connection) const {
    Selection selection;
    const auto owner = owners_.find(connection);
    // viewers_ gets its size in Finish; before that, this index would lie past its end.
    const Viewer* viewer = owner == owners_.end() ? nullptr : &viewers_[owner->second];
    if (viewer == nullptr || viewer->caps.empty()) {
        selection.whole_world = true;
        for (std::uint32_t i = 0; i < food_.size(); ++i) selection.food.push_back(i);
        for (std::uint32_t i = 0; i < characters_.size(); ++i) {
            selection.characters.push_back({i, true, false});
        }
        return selection;
    }
    selection.player_rank = viewer->rank;
    for (std::uint32_t i = 0; i < food_.size(); ++i) {
        for (const ViewCap& cap : viewer->caps) {
            if (Within(cap, food_[i].direction, cap.food_cosine)) {
                selection.food.push_back(i);
                // One cap is enough; going on would list food twice where two caps overlap.
                break;
            }
        }
    }
    for (std::uint32_t i = 0; i < characters_.size(); ++i) {
        const Character& character = characters_[i];
        // Own characters skip the cap test, so they are sent whole wherever they are, dead ones
        // included.
        if (character.owner == owner->second) {
            selection.characters.push_back({i, true, false});
            continue;
        }
        bool within = false;
        for (const ViewCap& cap : viewer->caps) {
            within = within || Within(cap, character.direction, cap.character_cosine);
        }
        if (within || character.leader) {
            // A leader outside every cap is added with far true; a character inside one has far
            // false, leader or not.
            selection.characters.push_back({i, false, !within});
        }
    }
    return selection;
}

void TickSnapshot::SelectPlay(const std::string& owner, std::vector<play::Seen>& seen,
                              int& rank) const {
    const Selection selection = Select(owner);
    rank = selection.player_rank;
    seen.clear();
    seen.reserve(selection.food.size() + ground_things_.size() + selection.characters.size());
    for (const std::uint32_t food : selection.food) {
        // The entries point at things held by this snapshot, so it must outlive their use.
        seen.push_back({&food_[food].thing, play::Sight::kInView});
    }
    for (const play::TickThing& ground : ground_things_) {
        seen.push_back({&ground, play::Sight::kInView});
    }
    for (const auto& character : selection.characters) {
        seen.push_back({&characters_[character.index].thing, character.full ? play::Sight::kOwn
                                                             : character.far
                                                                 ? play::Sight::kFar
                                                                 : play::Sight::kInView});
    }
}

grpc::ByteBuffer TickSnapshot::Assemble(const std::string& connection) const {
    const Selection selection = Select(connection);
    if (selection.whole_world) {
        grpc::Slice shared = whole_world_;
        return grpc::ByteBuffer(&shared, 1);
    }
    grpc::Slice bytes = Join(selection);
    return grpc::ByteBuffer(&bytes, 1);
}

grpc::Slice TickSnapshot::Join(const Selection& selection) const {
    // Encoded first because its length, which varies with the time and rank, is part of the size
    // to allocate.
    std::uint8_t tail[kMostTailBytes];
    const std::size_t tail_size = WriteTail(time_, selection.player_rank, tail);
    const auto piece_of = [this](const Selection::Character& c) {
        return c.full ? characters_[c.index].full : characters_[c.index].lean;
    };
    std::size_t size = tail_size;
    for (const auto& character : selection.characters) size += piece_of(character).size;
    for (const std::uint32_t food : selection.food) size += food_[food].piece.size;
    for (const Piece& ground : ground_) size += ground.size;
    // The slice takes over the only reference to the new memory, so nothing else can see it while
    // it is filled through the const_cast below.
    grpc::Slice slice(grpc_slice_malloc(size), grpc::Slice::STEAL_REF);
    auto* out = const_cast<std::uint8_t*>(slice.begin());
    const auto copy = [&](const Piece& piece) {
        std::memcpy(out, bytes_.data() + piece.offset, piece.size);
        out += piece.size;
    };
    // These loops must visit the same pieces as the sums above, or the copies would not match the
    // allocated size.
    for (const auto& character : selection.characters) copy(piece_of(character));
    for (const std::uint32_t food : selection.food) copy(food_[food].piece);
    for (const Piece& ground : ground_) copy(ground);
    std::memcpy(out, tail, tail_size);
    return slice;
}

}  // namespace velorin::server
