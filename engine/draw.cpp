/*
 * Builds a level in Startup from the stored size and path and moves it into the device's own
 * Startup. The per-frame hooks do nothing: PollEvent leaves events unconsumed and Update returns
 * true.
 */
#include "engine/draw.h"

#include <stdexcept>
#include <utility>

#include "engine/level_builder.h"

namespace vessa::common {

Draw::Draw(glm::uvec2 size, std::int32_t level_source, std::filesystem::path level_file,
           DeviceInterface& device)
    : size_(size),
      level_source_(level_source),
      level_file_(std::move(level_file)),
      device_(&device) {}

void Draw::Startup(glm::uvec2 /*size*/) {
    if (level_source_ == LEVEL_FROM_FILE) {
        level_ = proto::LoadLevelFromFile(size_, level_file_);
    }
    // A level_source_ other than LEVEL_FROM_FILE skips the load, so level_ is still null and the
    // start fails here.
    if (!level_) {
        throw std::runtime_error("No level?");
    }
    device_->Startup(std::move(level_));
    level_.reset();
}

bool Draw::PollEvent(const SDL_Event& /*event*/) {
    return false;
}

void Draw::PreRender(UniformInterface& /*uniform*/, DeviceInterface& /*device*/,
                     StaticMeshInterface& /*static_mesh*/, MaterialInterface& /*material*/) {}

bool Draw::Update(DeviceInterface& /*device*/, double /*time*/) {
    return true;
}

}  // namespace vessa::common
