/*
 * Filters out the dead, ranks the player by counting who comes before them, then sorts only the
 * part of the list that is shown. Heavier decides both, so rank and list order agree, and the rank
 * holds even when the player is below the last shown place.
 */
#include "client/overlay/leaders.h"

#include <algorithm>

namespace velorin::overlay {

namespace {

// Heavier first; a mass that is not a number after every number, so that the
// order stays strict; the name settles ties.
bool Heavier(const proto::Character* a, const proto::Character* b) {
    const double mass_a = a->physic().mass();
    const double mass_b = b->physic().mass();
    if (mass_a > mass_b) return true;
    if (mass_a < mass_b) return false;
    // Only NaN differs from itself, so this tells numbers from non-numbers.
    const bool a_number = mass_a == mass_a;
    const bool b_number = mass_b == mass_b;
    if (a_number != b_number) return a_number;
    return a->name() < b->name();
}

}  // namespace

Leaders RankLeaders(const std::vector<proto::Character>& characters, const std::string& player,
                    std::size_t count) {
    std::vector<const proto::Character*> living;
    living.reserve(characters.size());
    const proto::Character* own = nullptr;
    for (const proto::Character& character : characters) {
        if (character.status_enum() == proto::STATUS_DEAD) continue;
        living.push_back(&character);
        if (own == nullptr && character.name() == player) own = &character;
    }
    Leaders leaders;
    if (own != nullptr) {
        // Heavier is false for own against itself, so the heaviest gets 1 + 0.
        leaders.player_rank =
            1 + static_cast<int>(std::count_if(living.begin(), living.end(),
                                               [own](const auto* c) { return Heavier(c, own); }));
    }
    // Capped at the number of living, so a larger count cannot run past the end.
    const auto shown = living.begin() + static_cast<std::ptrdiff_t>(std::min(count, living.size()));
    std::partial_sort(living.begin(), shown, living.end(), Heavier);
    leaders.heaviest.assign(living.begin(), shown);
    return leaders;
}

}  // namespace velorin::overlay
