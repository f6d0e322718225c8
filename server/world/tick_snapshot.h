#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/slice.h>

#include "play_stream/frame_encoder.h"
#include "play_stream/tick_thing.h"
#include "proto/velorin_service.pb.h"
#include "server/world/view_cap.h"

namespace velorin::server {

// One tick's world for the update streams, each player's share assembled from
// bytes made once per tick. A repeated field's encoding is the concatenation of
// its entries' encodings, so every food and ground element and every character
// is serialised once, as its entry of UpdateResponse, and a stream's snapshot is
// the entries of what its player gets, followed by the time and the player's
// rank.
//
// A stream whose connection has a living character gets every ground element;
// the food within the food cap of one of its living characters; the
// characters within the character cap; the ten heaviest living characters;
// and its connection's own characters. Its own characters
// are sent whole, the others without what only a character's own client reads
// (g_force, normal, the boost). A stream whose connection has no living
// character gets the whole world, every character whole, as one buffer that
// all such streams share. Food goes without its mass, which no client reads.
//
// The same tick gives the play streams their view of it: every thing with its
// identity and motion in quanta (play::TickThing), made once for all.
//
// Built by one thread (the Add calls, then Finish), then read by many.
class TickSnapshot {
  public:
    // What a stream's snapshot holds, by the order of the Add calls.
    struct Selection {
        bool whole_world = false;
        std::vector<std::uint32_t> food;
        // Characters in order; full when sent whole.
        struct Character {
            std::uint32_t index = 0;
            bool full = false;
            // A leader outside the caps, sent for the leaderboard only.
            bool far = false;
        };
        std::vector<Character> characters;
        int player_rank = 0;
    };

    // max_speed widens the caps (CapAround).
    TickSnapshot(std::uint64_t sequence, double time, double max_speed);

    // In the order of the snapshot: food first, then the ground (clients name
    // the first element they touch, and the ground is always touched), and the
    // characters in their own order. owner is who the character belongs to (a
    // connection, or a play stream); identity is the same for as long as it
    // is the same thing (play::TickThing).
    void AddFood(const proto::Element& food, std::uint64_t identity);
    void AddGround(const proto::Element& ground, std::uint64_t identity);
    void AddCharacter(const proto::Character& character, const std::string& owner,
                      std::uint64_t identity);
    // Ranks the living characters and makes the whole world's snapshot; no Add
    // after it.
    void Finish();

    std::uint64_t Sequence() const { return sequence_; }
    // What the streams of connection get, and its bytes.
    Selection Select(const std::string& connection) const;
    grpc::ByteBuffer Assemble(const std::string& connection) const;
    // What the play stream of owner sees, in the order of the snapshot: its own
    // characters and, when it has none living, every character as its own,
    // as the snapshot sends them whole.
    void SelectPlay(const std::string& owner, std::vector<play::Seen>& seen, int& rank) const;
    double Time() const { return time_; }

  private:
    // An entry's place in bytes_.
    struct Piece {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    struct Food {
        Piece piece;
        double direction[3];
        play::TickThing thing;
    };
    struct Character {
        Piece full;
        Piece lean;
        play::TickThing thing;
        double direction[3];
        // The caps around it, used while it lives.
        ViewCap cap;
        std::uint32_t owner = 0;
        bool living = false;
        bool leader = false;
        double mass = 0.0;
    };
    // A connection with characters: the caps of its living ones and the best
    // rank among them (0 when none lives).
    struct Viewer {
        std::vector<ViewCap> caps;
        int rank = 0;
    };

    Piece Append(int field, const google::protobuf::MessageLite& message);
    grpc::Slice Join(const Selection& selection) const;

    const std::uint64_t sequence_;
    const double time_;
    const double max_speed_;
    std::string bytes_;
    std::vector<Food> food_;
    std::vector<Piece> ground_;
    std::vector<play::TickThing> ground_things_;
    std::vector<Character> characters_;
    // The characters' names, for ranking equal masses.
    std::vector<std::string> names_;
    // Connections with characters, numbered in the order they were met.
    std::map<std::string, std::uint32_t, std::less<>> owners_;
    std::vector<Viewer> viewers_;
    // The characterless streams' snapshot, shared by reference.
    grpc::Slice whole_world_;
};

}  // namespace velorin::server
