#pragma once

#include <string>
#include <vector>

#include "client/overlay/page_overlay.h"
#include "proto/client_parameter.pb.h"
#include "proto/world_parameter.pb.h"

namespace velorin::overlay {

// The play state's head-up display. Its page gets "character_name" and, of
// the player's character, "player_character.name", "player_character.mass"
// and "player_character.color[0]" to "[2]" (red, green, blue); of the nearby
// characters (NearbyCharacters), entries 0 to 10 "character[N].name",
// "character[N].mass" and "character[N].color[0]" to "[2]", with
// "character_count" entries. With more than eleven, entry 10 reads "and
// more..." with mass and colour 0. Of the leaderboard (RankLeaders), rows 0 to
// 9 "leader[N].name", "leader[N].rank" (the row's place from 1, as text),
// "leader[N].mass", "leader[N].own" (1 on the player's row, else 0) and
// "leader[N].color[0]" to "[2]", with "leader_count" rows, and "player_rank",
// the player's place among the living (text). And "render_percent" and
// "frames_per_second" (SetWorldResolution).
class OverlayPlay : public PageOverlay {
  public:
    OverlayPlay(const std::string& name, const proto::ClientParameter& parameter,
                const proto::PageDescription& page);

    // The play state's character and the world's characters, every frame.
    void SetCharacterName(const std::string& name) { character_name_ = name; }
    void SetCharacters(std::vector<proto::Character> characters);
    // The player's place as the server counts it (WorldSimulator::GetPlayerRank);
    // 0 when unknown, and then "player_rank" is the place among the characters
    // at hand.
    void SetPlayerRank(int rank) { server_rank_ = rank; }
    // The world's resolution, as the page's "render_percent" (the drawn width
    // over the window's, in percent) and "frames_per_second", both texts.
    void SetWorldResolution(int percent, int frames_per_second);

    // Draws the page and returns true; without the player's character among
    // the characters, logs "No character name or player_character has no
    // name." and draws nothing. Throws what PageRenderer::Draw throws.
    bool DrawCallback() override;

  private:
    const proto::Character* FindPlayer() const;
    void SetLeaders(const proto::Character& player);
    void SetEntry(int entry, const std::string& name, double mass, const proto::Vector3& colour);

    std::string character_name_;
    std::vector<proto::Character> characters_;
    int server_rank_ = 0;
    std::string render_percent_ = "100";
    std::string frames_per_second_ = "0";
};

}  // namespace velorin::overlay
