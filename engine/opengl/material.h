#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/level_interface.h"
#include "engine/material_interface.h"
#include "engine/object_id.h"

namespace vessa::opengl {

// A program with the textures it samples. Each texture has an inner name (the
// sampler uniform in the shader) and, while enabled for a draw, one of 32
// texture units: the slot number is the unit.
class Material : public MaterialInterface {
  public:
    static constexpr std::size_t kSlotCount = 32;

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }

    // Resolves the program name in the level on first use, then keeps the id.
    ObjectId GetProgramId(const LevelInterface& level) override;
    void SetProgramId(ObjectId id) override;
    void SetProgramName(const std::string& name) override { program_name_ = name; }

    // Adding an id again replaces its inner name.
    bool AddTextureId(ObjectId id, const std::string& inner_name) override;
    bool HasTextureId(ObjectId id) const override { return textures_.contains(id); }
    // Leaves the unit of an enabled texture occupied.
    bool RemoveTextureId(ObjectId id) override;
    std::vector<ObjectId> GetIds() const override;
    // The lowest free unit; (inner name, unit).
    std::pair<std::string, int> EnableTextureId(ObjectId id) override;
    void DisableTextureId(ObjectId id) override;
    // Disables every occupied unit in unit order.
    void DisableAll() override;

  private:
    std::map<ObjectId, std::string> textures_;
    std::array<ObjectId, kSlotCount> slots_ = {};
    ObjectId program_id_ = 0;
    std::string name_;
    std::string program_name_;
};

}  // namespace vessa::opengl
