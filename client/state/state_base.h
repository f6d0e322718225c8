#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/audio/audio.h"
#include "client/network/velorin_client.h"
#include "client/state/state_interface.h"
#include "engine/application.h"
#include "engine/logger.h"
#include "engine/opengl/gui/draw_gui_interface.h"
#include "proto/client_audio.pb.h"
#include "proto/client_parameter.pb.h"

namespace velorin::state {

// Names of the overlays the states add and delete.
inline constexpr char kOverlayStateName[] = "overlay_state";
inline constexpr char kOverlayTitleName[] = "overlay_title";
inline constexpr char kOverlayPlayName[] = "overlay_play";

// The GUI plugin among the device's plugins (each is logged); throws "No draw
// gui interface plugin found?" when there is none.
vessa::gui::DrawGuiInterface& FindDrawGui(vessa::DeviceInterface& device, vessa::Logger& logger);

// What every state has: the application, the audio player, the logger, the GUI
// plugin (found on entry) and its copy of the client parameters.
class StateBase : public StateInterface {
  protected:
    StateBase(vessa::common::Application& application, Audio& audio);

    // The entry every state starts with: its entry line, its music, the copy of
    // the parameters and the GUI plugin.
    void EnterCommon(const std::string& entry_line, proto::AudioMusicEnum music,
                     const proto::ClientParameter& parameter);
    // Over the whole window, at (0, 0) with the device's size.
    void AddOverlay(std::unique_ptr<vessa::gui::GuiWindowInterface> overlay);
    // The "overlay_state" line with the state's text.
    void AddStateOverlay(const std::string& text);
    void Log(const std::string& line) { logger_->GetLogger()->info(line); }

    vessa::common::Application* application_;
    Audio* audio_;
    vessa::Logger* logger_;
    vessa::gui::DrawGuiInterface* gui_ = nullptr;
    proto::ClientParameter parameter_;
};

// A state that owns the connection to the server, handed on from state to state.
class StateWithClient : public StateBase {
  protected:
    StateWithClient(vessa::common::Application& application, Audio& audio,
                    std::unique_ptr<VelorinClient> client);

    std::unique_ptr<VelorinClient> client_;
};

}  // namespace velorin::state
