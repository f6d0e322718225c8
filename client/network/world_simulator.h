#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <google/protobuf/repeated_ptr_field.h>

#include "client/network/draw_smoothing.h"
#include "client/play/spheres.h"
#include "proto/world_parameter.pb.h"

namespace velorin {

// The client's copy of the world: the last snapshot of the server, with the
// player's own character as the client predicts it. The network client writes it
// from its update task while the play state reads and extrapolates it, so every
// operation takes the world lock unless it says otherwise.
class WorldSimulator {
  public:
    using Elements = google::protobuf::RepeatedPtrField<proto::Element>;
    using Characters = google::protobuf::RepeatedPtrField<proto::Character>;

    WorldSimulator() = default;
    WorldSimulator(const WorldSimulator&) = delete;
    WorldSimulator& operator=(const WorldSimulator&) = delete;

    std::vector<proto::Character> GetCharacters() const;
    std::vector<proto::Element> GetElements() const;
    // The first character with that name, or a default character.
    proto::Character GetCharacter(const std::string& name) const;
    // Replaces the first character with the same name; never adds one.
    void SetCharacter(const proto::Character& character);
    void RemoveCharacter(const std::string& name);
    // The physic of the first ground element, or a default physic.
    proto::Physic GetGroundPhysic() const;
    proto::PlayerParameter GetPlayerParameter() const;
    void SetPlayerParameter(const proto::PlayerParameter& player_parameter);
    void SetOwnName(const std::string& name);
    std::string GetOwnName() const;
    // Takes a whole snapshot: elements, characters and world time; stamps the
    // wall-clock time of the update.
    void Update(std::vector<proto::Element> elements, std::vector<proto::Character> characters,
                double time);
    // The same without copying: the lists are swapped in under the lock, and
    // come back holding the world's previous elements and characters.
    void SwapSnapshot(Elements& elements, Characters& characters, double time);
    // Empties the elements and characters (a new character is being created).
    void Clear();
    // The own character's place among the living as the server counts it, from
    // 1; 0 when the server did not say. A snapshot may hold only part of the
    // world, so the characters at hand cannot tell it.
    void SetPlayerRank(int rank);
    int GetPlayerRank() const;
    bool HasData() const;
    // World time in seconds: the last snapshot's, advanced by Tick.
    double GetTime() const;
    // Wall-clock seconds (SystemClockSeconds) of the last Update.
    double GetUpdateTime() const;

    // Advances the world time by the monotonic time since the previous tick and
    // steps the own character. Does nothing before the first snapshot.
    void Tick();
    // The same, at a monotonic time given in nanoseconds (SteadyClockNanoseconds).
    void Tick(std::int64_t now_nanoseconds);
    // Ground elements in world order. The caller holds the world lock.
    std::vector<proto::Element> GetGroundElements() const;
    // Gravity, integration and ground contact of the own character over dt
    // seconds; nothing for dt below 1e-4 or above 1. The caller holds the world lock.
    void StepOwnCharacter(const std::vector<proto::Element>& ground, double dt);
    // Name of the first element, else of the first other character not heavier
    // than own, that touches own; "" when none does.
    std::string GetPotentialHit(const proto::Character& own) const;
    // 2 when the character called name grew since the previous call, 1 when it lost
    // more than 0.1, 0 otherwise. Each call remembers the character's current copy
    // for the next one, so a change is reported once.
    int CheckMassChange(const std::string& name);
    // The visible spheres, elements first; view is the unit direction from the
    // world centre to the own character, dt the seconds since the last snapshot.
    // Characters are drawn where DrawnPosition has them.
    Spheres BuildSpheres(const proto::Vector3& view, double dt) const;
    // Where the character called name is drawn dt seconds after the last
    // snapshot: another player moved on by its velocity, the own character
    // where the client predicts it; each with what is left of its last change
    // of place to glide through (DrawSmoothing). The origin when there is none.
    proto::Vector3 DrawnPosition(const std::string& name, double dt) const;
    // The own character takes the server's copy at position: its drawn place
    // glides there when the correction is small. Returns how far the predicted
    // position was from it (0 when there was no own character).
    double CorrectOwn(const proto::Vector3& position);

    // Mass changes smaller than this are not reported as a loss.
    static constexpr double kMassLossThreshold = 0.1;

  private:
    // DrawnPosition's, with the world lock held.
    proto::Vector3 DrawnAt(const proto::Character& character, double dt) const;

    std::string own_name_;
    bool has_data_ = false;
    mutable std::mutex mutex_;
    // In the form a received snapshot has them, so that it can be swapped in.
    Elements elements_;
    Characters characters_;
    proto::Character reference_character_;
    DrawSmoothing smoothing_;
    double time_ = 0.0;
    std::int64_t last_tick_ = 0;
    proto::PlayerParameter player_parameter_;
    double update_time_ = 0.0;
    int player_rank_ = 0;
};

}  // namespace velorin
