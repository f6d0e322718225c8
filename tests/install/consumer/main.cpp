// Links the installed engine: parses a level description, registers an object
// in a level and makes a log window, without a window.
#include <cstdio>

#include "engine/file.h"
#include "engine/level.h"
#include "engine/logger.h"
#include "engine/opengl/gui/window_logger.h"
#include "engine/opengl/material.h"
#include "engine/proto/level.pb.h"

int main() {
    const auto description = vessa::file::LoadProtoFromJsonString<vessa::proto::Level>(
        R"({"name": "consumer", "defaultTextureName": "Output"})");
    vessa::Level level;
    level.SetName(description.name());
    auto material = std::make_unique<vessa::opengl::Material>();
    material->SetName("Material");
    const vessa::ObjectId id = level.AddMaterial(std::move(material));
    vessa::Logger logger(vessa::Logger::GUI_SINK);
    const vessa::gui::WindowLogger log_window(logger, "Logger");
    std::printf("%s %s %lld %s\n", level.GetName().c_str(),
                description.default_texture_name().c_str(), static_cast<long long>(id),
                log_window.GetName().c_str());
    return id == 1 ? 0 : 1;
}
