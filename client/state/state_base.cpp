/*
 * Holds the entry steps and overlay helpers the states share. The constructor keeps plain pointers
 * to the application and the audio player, which must outlive the state, and leaves the GUI
 * pointer null. EnterCommon finds the plugin and copies the parameters, so it must run before
 * either overlay helper, since both use them unchecked.
 */
#include "client/state/state_base.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

#include <glm/vec2.hpp>

#include "client/overlay/overlay_state.h"

namespace velorin::state {

vessa::gui::DrawGuiInterface& FindDrawGui(vessa::DeviceInterface& device, vessa::Logger& logger) {
    vessa::gui::DrawGuiInterface* gui = nullptr;
    for (vessa::PluginInterface* plugin : device.GetPluginPtrs()) {
        logger.GetLogger()->info("\tPlugin: [{}] {}", reinterpret_cast<std::uint64_t>(plugin),
                                 plugin->GetName());
        // The first plugin that casts is kept, but the loop goes on so that the rest are logged
        // too.
        if (gui == nullptr) gui = dynamic_cast<vessa::gui::DrawGuiInterface*>(plugin);
    }
    if (gui == nullptr) throw std::runtime_error("No draw gui interface plugin found?");
    return *gui;
}

StateBase::StateBase(vessa::common::Application& application, Audio& audio)
    : application_(&application), audio_(&audio), logger_(&vessa::Logger::GetInstance()) {}

void StateBase::EnterCommon(const std::string& entry_line, proto::AudioMusicEnum music,
                            const proto::ClientParameter& parameter) {
    Log(entry_line);
    audio_->PlayMusic(music);
    parameter_ = parameter;
    // This may throw, and by then the entry line is logged and the music requested.
    gui_ = &FindDrawGui(application_->GetWindow().GetDevice(), *logger_);
}

void StateBase::AddOverlay(std::unique_ptr<vessa::gui::GuiWindowInterface> overlay) {
    const glm::vec2 size = application_->GetWindow().GetDevice().GetSize();
    gui_->AddOverlayWindow({0.0f, 0.0f}, size, std::move(overlay));
}

void StateBase::AddStateOverlay(const std::string& text) {
    auto overlay = std::make_unique<overlay::OverlayState>(kOverlayStateName, parameter_,
                                                           parameter_.overlay_state(), *audio_);
    overlay->SetStateText(text);
    AddOverlay(std::move(overlay));
}

// Derived states move client_ into the next state, after which it is null here and must not be
// used.
StateWithClient::StateWithClient(vessa::common::Application& application, Audio& audio,
                                 std::unique_ptr<VelorinClient> client)
    : StateBase(application, audio), client_(std::move(client)) {}

}  // namespace velorin::state
