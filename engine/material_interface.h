#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/name_interface.h"
#include "engine/object_id.h"

namespace vessa {

class LevelInterface;

// Binds a program to textures, each sampled in the shader under its inner name.
class MaterialInterface : public NameInterface {
  public:
    // Resolves the program name in the level on first use.
    virtual ObjectId GetProgramId(const LevelInterface& level) = 0;
    virtual void SetProgramId(ObjectId id) = 0;
    virtual void SetProgramName(const std::string& name) = 0;
    virtual bool AddTextureId(ObjectId id, const std::string& inner_name) = 0;
    virtual bool HasTextureId(ObjectId id) const = 0;
    virtual bool RemoveTextureId(ObjectId id) = 0;
    // Texture ids in ascending order.
    virtual std::vector<ObjectId> GetIds() const = 0;
    // Gives the texture the lowest free texture unit: (inner name, unit).
    virtual std::pair<std::string, int> EnableTextureId(ObjectId id) = 0;
    virtual void DisableTextureId(ObjectId id) = 0;
    virtual void DisableAll() = 0;
};

}  // namespace vessa
