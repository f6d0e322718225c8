/*
 * Assembles the client, runs its frame loop and turns an exception into an exit code. The
 * constructor builds the parts in order of dependence, handing the GUI to the window's device and
 * the window to the application. In each frame the window's loop calls back into the state
 * machine, which does the game's work. The key callbacks act outside the states, so they work the
 * same in each of them.
 */
#include "client/velorin_app.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include <SDL.h>
#include <imgui.h>

#include "client/modal/modal_stats.h"
#include "client/network/grpc_log_hook.h"
#include "engine/file.h"
#include "engine/logger.h"
#include "engine/opengl/gui/create_draw_gui.h"
#include "engine/opengl/gui/window_logger.h"
#include "engine/opengl/window_factory.h"

namespace velorin {

namespace {

constexpr char kParameterFile[] = "asset/json/client_parameter.json";
constexpr char kAudioFile[] = "asset/json/client_audio.json";
constexpr char kGuiFontFile[] = "asset/font/axaxax/axaxax_bd.otf";
constexpr float kGuiFontSize = 24.0f;
constexpr char kLevelFile[] = "asset/json/velorin_client.json";
// SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP
constexpr Uint32 kDesktopFullScreen = 4097;

// F1 switches between the game and the windowed (inspection) view. Showing the
// windowed view frees the mouse. Hiding it leaves the mouse free: the play state
// takes it again in its next frame, and a dialog's pointer stays usable.
void RegisterGuiToggle(vessa::WindowInterface& window, vessa::gui::DrawGuiInterface& gui) {
    window.AddKeyCallback(SDLK_F1, [&gui] {
        // Read once before the switch, so that the mouse and the visibility are decided from the
        // same old value.
        const bool visible = gui.IsVisible();
        if (!visible) SDL_SetRelativeMouseMode(SDL_FALSE);
        gui.SetVisible(!visible);
        return true;
    });
}

void RegisterQuit(vessa::WindowInterface& window) {
    window.AddKeyCallback(SDLK_ESCAPE, [] {
        // Escape does not stop the loop directly but queues a quit event, as SDL does when the
        // last window is closed. SDL copies the event, so a local one is enough.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        return true;
    });
}

void RegisterFullScreenToggle(vessa::common::Application& application) {
    application.GetWindow().AddKeyCallback(SDLK_F11, [&application] {
        vessa::WindowInterface& window = application.GetWindow();
        // Anything but windowed goes back to windowed, so repeated presses alternate between the
        // two modes. The size is passed on as it is.
        const vessa::FullScreenEnum next =
            window.GetFullScreenEnum() == vessa::FullScreenEnum::WINDOW
                ? vessa::FullScreenEnum::FULLSCREEN_DESKTOP
                : vessa::FullScreenEnum::WINDOW;
        application.Resize(window.GetSize(), next);
        return true;
    });
}

}  // namespace

VelorinApp::VelorinApp(const ClientOptions& options) {
    InstallGrpcLogHook();
    std::unique_ptr<vessa::WindowInterface> window = vessa::opengl::CreateSDLWindow(
        vessa::WindowEnum::SDL2, vessa::DeviceEnum::OPENGL, options.size);
    if (!window) throw std::runtime_error("The window has no OpenGL context.");
    if (options.desktop_full_screen) {
        // Straight through SDL: the window still records itself as windowed, so
        // the first F11 asks for the full screen it already shows.
        SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window->GetWindowContext()),
                                kDesktopFullScreen);
    }
    parameter_ = vessa::file::LoadProtoFromJsonFile<proto::ClientParameter>(
        vessa::file::FindFile(kParameterFile));
    // Has to come before the state machine is built from parameter_ below, or the title screen
    // would start on the unadjusted values.
    if (options.adjust_parameters) options.adjust_parameters(parameter_);
    audio_description_ =
        vessa::file::LoadProtoFromJsonFile<proto::ClientAudio>(vessa::file::FindFile(kAudioFile));

    std::unique_ptr<vessa::gui::DrawGuiInterface> gui = vessa::opengl::gui::CreateDrawGui(
        *window, vessa::file::FindFile(kGuiFontFile), kGuiFontSize);
    if (!gui) throw std::runtime_error("No draw gui interface plugin found?");
    gui->AddWindow(std::make_unique<vessa::gui::WindowLogger>("Logger"));
    gui->AddWindow(std::make_unique<modal::ModalStats>("Stats", statistics_));
    // The game presentation, and the GUI never keeps an event from the key
    // bindings and the input handler.
    gui->SetVisible(false);
    gui->SetKeyboardPassthrough(true);
    ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0.0f, 0.0f, 0.0f, 0.5f);
    RegisterGuiToggle(*window, *gui);
    RegisterQuit(*window);
    // Taken before the move, which leaves gui empty. The pointer is good only as long as the
    // device keeps the plugin, thus no longer than application_.
    gui_ = gui.get();
    window->GetDevice().AddPlugin(std::move(gui));

    // Takes the window, so the bindings that use the local pointer come before this line, while
    // F11 needs the application and comes after.
    application_ = std::make_unique<vessa::common::Application>(std::move(window));
    RegisterFullScreenToggle(*application_);
    application_->Startup(vessa::file::FindFile(kLevelFile));
    vessa::Logger::GetInstance();
    audio_ = std::make_unique<Audio>(audio_description_);
    machine_ = std::make_unique<state::StateMachine>(
        std::make_unique<state::StateTitle>(*application_, *audio_, options.title_clock),
        parameter_);
}

VelorinApp::~VelorinApp() {
    // The states work on the application and the audio player, so the machine goes before both.
    machine_.reset();
    audio_.reset();
    application_.reset();
}

void VelorinApp::Run(const std::function<void()>& after_frame) {
    // Capturing after_frame by reference works because this call returns only when the loop has
    // ended.
    application_->Run([this, &after_frame] {
        machine_->Update();
        if (after_frame) after_frame();
    });
}

int RunClient(const std::function<void(const std::string&)>& report) {
    try {
        // If the constructor throws, ~VelorinApp does not run; the members built so far are then
        // destroyed in reverse order of declaration.
        VelorinApp app;
        app.Run();
        return 0;
    } catch (const std::exception& e) {
        // app is already gone here, since it lives inside the try block.
        report(e.what());
        return -2;
    }
}

}  // namespace velorin
