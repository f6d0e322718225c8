/*
 * Keeps the program and textures of a draw and hands out texture units. A caller adds textures,
 * walks GetIds, enables each id to learn its sampler name and unit, and disables them after the
 * draw so that the units are free for the next one.
 */
#include "engine/opengl/material.h"

#include <algorithm>
#include <stdexcept>

namespace vessa::opengl {

namespace {

std::runtime_error NoTextureId(ObjectId id) {
    return std::runtime_error("No texture id: " + std::to_string(id));
}

}  // namespace

ObjectId Material::GetProgramId(const LevelInterface& level) {
    // A non-zero id wins over the name, whether it was looked up earlier or set directly.
    if (program_id_ != 0) return program_id_;
    const ObjectId id = level.GetIdFromName(program_name_);
    if (id == 0) {
        throw std::runtime_error("No valid program!");
    }
    program_id_ = id;
    return program_id_;
}

void Material::SetProgramId(ObjectId id) {
    if (id == 0) {
        throw std::runtime_error("Not a valid program id.");
    }
    program_id_ = id;
}

bool Material::AddTextureId(ObjectId id, const std::string& inner_name) {
    // emplace would keep an existing entry and its old name, so that entry goes first.
    RemoveTextureId(id);
    return textures_.emplace(id, inner_name).second;
}

bool Material::RemoveTextureId(ObjectId id) {
    return textures_.erase(id) != 0;
}

std::vector<ObjectId> Material::GetIds() const {
    std::vector<ObjectId> ids;
    // The map yields ascending ids: 7 and 3 come out as 3, 7, so enabling them in turn on empty
    // slots gives units 0 and 1.
    ids.reserve(textures_.size());
    for (const auto& [id, inner_name] : textures_) {
        ids.push_back(id);
    }
    return ids;
}

std::pair<std::string, int> Material::EnableTextureId(ObjectId id) {
    const auto texture = textures_.find(id);
    if (texture == textures_.end()) throw NoTextureId(id);
    if (std::find(slots_.begin(), slots_.end(), id) != slots_.end()) {
        throw std::runtime_error("Already in?");
    }
    // 0 marks a free slot: with units 0 and 2 taken, the next texture gets unit 1.
    const auto free_slot = std::find(slots_.begin(), slots_.end(), ObjectId{0});
    if (free_slot == slots_.end()) {
        throw std::runtime_error("No free slots!");
    }
    *free_slot = id;
    return {texture->second, static_cast<int>(free_slot - slots_.begin())};
}

void Material::DisableTextureId(ObjectId id) {
    if (!textures_.contains(id)) throw NoTextureId(id);
    const auto slot = std::find(slots_.begin(), slots_.end(), id);
    if (slot == slots_.end()) {
        throw std::runtime_error("Texture id: " + std::to_string(id) +
                                 " was not bind to any slots.");
    }
    *slot = 0;
}

void Material::DisableAll() {
    for (const ObjectId id : slots_) {
        if (id != 0) DisableTextureId(id);
    }
}

}  // namespace vessa::opengl
