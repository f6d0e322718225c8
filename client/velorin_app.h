#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "client/audio/audio.h"
#include "client/modal/records.h"
#include "client/network/clock.h"
#include "client/state/state_machine.h"
#include "client/state/state_title.h"
#include "engine/application.h"
#include "engine/opengl/gui/draw_gui_interface.h"
#include "proto/client_audio.pb.h"
#include "proto/client_parameter.pb.h"

namespace velorin {

// How the client's window starts. The game itself always uses the defaults;
// tests open a smaller window and set the title screen's clock.
struct ClientOptions {
    glm::uvec2 size = {1280, 720};
    // Switch the window to desktop full screen right after opening it.
    bool desktop_full_screen = true;
    state::StateTitle::TickClock title_clock = SystemClockTicks;
    // Changes the client parameters once they are read (benchmarks compare
    // settings); nothing by default.
    std::function<void(proto::ClientParameter&)> adjust_parameters;
};

// The whole client: constructing it starts everything up in order (gRPC's
// logging, the window with its device, the two configuration files, the GUI
// plugin with the "Logger" and "Stats" windows, the key bindings F1, Escape and
// F11, the application on "asset/json/velorin_client.json", the audio player
// and the state machine on the title screen); Run plays until the window's loop
// ends; destruction tears down the state machine, the audio player, then the
// application with the window and SDL.
class VelorinApp {
  public:
    explicit VelorinApp(const ClientOptions& options = {});
    ~VelorinApp();
    VelorinApp(const VelorinApp&) = delete;
    VelorinApp& operator=(const VelorinApp&) = delete;

    // The window's loop; after_frame (for tests) runs after the state machine
    // in every frame.
    void Run(const std::function<void()>& after_frame = {});

    vessa::common::Application& GetApplication() { return *application_; }
    vessa::gui::DrawGuiInterface& GetGui() { return *gui_; }
    Audio& GetAudio() { return *audio_; }
    state::StateMachine& GetStateMachine() { return *machine_; }

  private:
    proto::ClientParameter parameter_;
    proto::ClientAudio audio_description_;
    modal::StatisticsRecord statistics_;
    std::unique_ptr<vessa::common::Application> application_;
    // Owned by the device.
    vessa::gui::DrawGuiInterface* gui_ = nullptr;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<state::StateMachine> machine_;
};

// Runs the client from start-up to tear-down. Returns 0 when the game ends
// normally; any error ends it, is handed to report, and gives -2.
int RunClient(const std::function<void(const std::string&)>& report);

}  // namespace velorin
