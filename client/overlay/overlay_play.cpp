/*
 * Hands the player, the characters nearby and the leaderboard to the page as named variables, then
 * draws it. The setters store the latest state; DrawCallback looks up the player in characters_,
 * fills the entries and rows from the same vector and ends with Draw. Draw forgets the variables,
 * so each value is set again every frame. Pointers to characters refer into characters_, so none
 * may be kept across SetCharacters.
 */
#include "client/overlay/overlay_play.h"

#include <array>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "client/overlay/leaders.h"
#include "client/overlay/nearby_characters.h"
#include "engine/logger.h"

namespace velorin::overlay {

namespace {

// Entries 0 to 10; the eleventh reads "and more..." when there are more.
constexpr int kEntries = 11;
// The leaderboard's rows.
constexpr int kLeaders = 10;

// The variable names of one entry, made once.
struct EntryNames {
    std::string name;
    std::string mass;
    std::array<std::string, 3> colour;
};

// Built on the first call and shared by all overlays, so that drawing a frame formats no names.
// Entries()[2].mass is "character[2].mass".
const std::array<EntryNames, kEntries>& Entries() {
    static const std::array<EntryNames, kEntries> entries = [] {
        std::array<EntryNames, kEntries> made;
        for (int i = 0; i < kEntries; ++i) {
            made[i] = {
                fmt::format("character[{}].name", i),
                fmt::format("character[{}].mass", i),
                {fmt::format("character[{}].color[0]", i), fmt::format("character[{}].color[1]", i),
                 fmt::format("character[{}].color[2]", i)}};
        }
        return made;
    }();
    return entries;
}

struct LeaderNames {
    std::string name;
    // The variable's name, while rank_text is the value it gets: row 0 has "leader[0].rank" and
    // "1".
    std::string rank;
    std::string rank_text;
    std::string mass;
    std::string own;
    std::array<std::string, 3> colour;
};

const std::array<LeaderNames, kLeaders>& LeaderEntries() {
    static const std::array<LeaderNames, kLeaders> entries = [] {
        std::array<LeaderNames, kLeaders> made;
        for (int i = 0; i < kLeaders; ++i) {
            made[i] = {
                fmt::format("leader[{}].name", i),
                fmt::format("leader[{}].rank", i),
                fmt::format("{}", i + 1),
                fmt::format("leader[{}].mass", i),
                fmt::format("leader[{}].own", i),
                {fmt::format("leader[{}].color[0]", i), fmt::format("leader[{}].color[1]", i),
                 fmt::format("leader[{}].color[2]", i)}};
        }
        return made;
    }();
    return entries;
}

}  // namespace

OverlayPlay::OverlayPlay(const std::string& name, const proto::ClientParameter& parameter,
                         const proto::PageDescription& page)
    : PageOverlay(name, parameter, page) {}

void OverlayPlay::SetCharacters(std::vector<proto::Character> characters) {
    characters_ = std::move(characters);
}

void OverlayPlay::SetWorldResolution(int percent, int frames_per_second) {
    render_percent_ = std::to_string(percent);
    frames_per_second_ = std::to_string(frames_per_second);
}

// Returns the first character with the name, as a pointer into characters_, or null when there is
// none.
const proto::Character* OverlayPlay::FindPlayer() const {
    for (const proto::Character& character : characters_) {
        if (character.name() == character_name_) return &character;
    }
    return nullptr;
}

// The entry must be from 0 to kEntries - 1, as the array is indexed without a check.
void OverlayPlay::SetEntry(int entry, const std::string& name, double mass,
                           const proto::Vector3& colour) {
    const EntryNames& names = Entries()[entry];
    Page().SetText(names.name, name);
    Page().SetVariable(names.mass, mass);
    Page().SetVariable(names.colour[0], colour.x());
    Page().SetVariable(names.colour[1], colour.y());
    Page().SetVariable(names.colour[2], colour.z());
}

// The player must be an element of characters_ and not a copy, because the own row is found by
// comparing addresses.
void OverlayPlay::SetLeaders(const proto::Character& player) {
    PageRenderer& page = Page();
    const Leaders leaders = RankLeaders(characters_, player.name(), kLeaders);
    int row = 0;
    for (const proto::Character* leader : leaders.heaviest) {
        // The array has kLeaders rows, the same limit that is passed to RankLeaders.
        const LeaderNames& names = LeaderEntries()[row++];
        page.SetText(names.name, leader->name());
        page.SetText(names.rank, names.rank_text);
        page.SetVariable(names.mass, leader->physic().mass());
        page.SetVariable(names.own, leader == &player ? 1.0 : 0.0);
        page.SetVariable(names.colour[0], leader->color().x());
        page.SetVariable(names.colour[1], leader->color().y());
        page.SetVariable(names.colour[2], leader->color().z());
    }
    page.SetVariable("leader_count", row);
    page.SetText("player_rank",
                 std::to_string(server_rank_ > 0 ? server_rank_ : leaders.player_rank));
}

bool OverlayPlay::DrawCallback() {
    PageRenderer& page = Page();
    page.SetText("character_name", character_name_);
    page.SetText("render_percent", render_percent_);
    page.SetText("frames_per_second", frames_per_second_);
    // An empty name is not searched for, since it would match a character that has no name.
    const proto::Character* player = character_name_.empty() ? nullptr : FindPlayer();
    if (player == nullptr) {
        vessa::Logger::GetInstance().GetLogger()->warn(
            "No character name or player_character has no name.");
        return true;
    }
    page.SetText("player_character.name", player->name());
    page.SetVariable("player_character.mass", player->physic().mass());
    page.SetVariable("player_character.color[0]", player->color().x());
    page.SetVariable("player_character.color[1]", player->color().y());
    page.SetVariable("player_character.color[2]", player->color().z());

    int count = 0;
    for (const proto::Character* character : NearbyCharacters(*player, characters_)) {
        // Reached only by a twelfth character. With 15 nearby, entries 0 to 10 are filled first,
        // then entry 10 is overwritten and the loop ends with count still 11, so the page never
        // gets an index beyond its last entry.
        if (count == kEntries) {
            SetEntry(kEntries - 1, "and more...", 0.0, proto::Vector3());
            break;
        }
        SetEntry(count++, character->name(), character->physic().mass(), character->color());
    }
    page.SetVariable("character_count", count);
    // Has to come before Draw, which reads the variables and then clears them.
    SetLeaders(*player);
    return page.Draw();
}

}  // namespace velorin::overlay
