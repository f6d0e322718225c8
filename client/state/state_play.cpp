#include "client/state/state_play.h"

#include <cstdint>
#include <string>
#include <utility>

#include <SDL.h>

#include "client/network/clock.h"
#include "client/play/control_step.h"
#include "client/play/follow_camera.h"
#include "client/play/world_view.h"
#include "client/state/state_disconnected.h"
#include "client/state/state_game_over.h"
#include "client/state/state_machine.h"
#include "rules/vector_math.h"

namespace velorin::state {

namespace {

// The element players stand on; touching it is no hit worth reporting.
constexpr char kGroundName[] = "earth";

// The server time the play states saw last; it carries over from one game to
// the next, so a respawn without a new snapshot does not re-stamp the world.
double last_server_time = 0.0;

}  // namespace

StatePlay::StatePlay(vessa::common::Application& application, Audio& audio,
                     std::unique_ptr<VelorinClient> client)
    : StateWithClient(application, audio, std::move(client)), world_(&client_->GetWorld()) {}

void StatePlay::Enter(const proto::ClientParameter& parameter) {
    EnterCommon("Entered play state", proto::AUDIO_MUSIC_PLAY, parameter);
    resolution_ = &PlayWorldResolution(parameter_);
    auto input = std::make_unique<InputAcquisition>();
    input_ = input.get();
    application_->GetWindow().SetInputInterface(std::move(input));

    AddStateOverlay("state play");
    AddOverlay(std::make_unique<overlay::OverlayPlay>(kOverlayPlayName, parameter_,
                                                      parameter_.overlay_play()));
    // The plugin keeps an overlay already there under that name, so the one to
    // feed is the one it holds.
    overlay_play_ = dynamic_cast<overlay::OverlayPlay*>(&gui_->GetWindow(kOverlayPlayName));

    for (const std::string& name : gui_->GetWindowTitles()) {
        Log("\tWindow: " + name);
        if (stats_ == nullptr) stats_ = dynamic_cast<modal::ModalStats*>(&gui_->GetWindow(name));
    }
    if (stats_ != nullptr) {
        logger_->GetLogger()->info("\tStats window [{}]: {}", stats_->GetName(),
                                   reinterpret_cast<std::uint64_t>(stats_));
    }
    SDL_SetRelativeMouseMode(SDL_TRUE);
}

void StatePlay::FollowServerTime() {
    const double server_time = client_->GetServerTime();
    // Written so that a server time that is not a number counts as new.
    if (server_time == last_server_time) return;
    world_->Update(world_->GetElements(), world_->GetCharacters(), server_time);
    last_server_time = server_time;
}

void StatePlay::Update(StateMachine& machine) {
    // The game holds the mouse while the game view shows; the windowed view
    // (F1) frees it for its windows.
    SDL_SetRelativeMouseMode(gui_->IsVisible() ? SDL_FALSE : SDL_TRUE);
    if (stats_ != nullptr) stats_->SetCharacters(world_->GetCharacters());
    const std::string name = client_->GetCharacterName();
    switch (world_->CheckMassChange(name)) {
        case 2:
            audio_->PlaySound(proto::AUDIO_SOUND_GOOD);
            break;
        case 1:
            audio_->PlaySound(proto::AUDIO_SOUND_BAD);
            break;
        default:
            break;
    }
    const proto::PlayerParameter rules = world_->GetPlayerParameter();
    if (!client_->IsConnected()) {
        machine.ChangeState(
            std::make_unique<StateDisconnected>(*application_, *audio_, std::move(client_)));
        return;
    }
    FollowServerTime();
    const double now = SystemClockSeconds();

    // The view, the hit and the end of the game are judged on the character as
    // it was before this frame's control and tick.
    const proto::Character own = world_->GetCharacter(name);
    const ControlResult control =
        ControlOwnCharacter(own, *input_, move_direction_, *world_, ControlStepClock(), *logger_);
    if (control.jumped) audio_->PlaySound(proto::AUDIO_SOUND_JUMP);
    world_->Tick();

    const std::string hit = world_->GetPotentialHit(own);
    if (!hit.empty() && hit != kGroundName) client_->SetPotentialHit(hit);
    if (overlay_play_ != nullptr) {
        overlay_play_->SetCharacterName(name);
        overlay_play_->SetCharacters(world_->GetCharacters());
        overlay_play_->SetPlayerRank(world_->GetPlayerRank());
    }

    const double dt = now - world_->GetUpdateTime();
    const Spheres spheres = world_->BuildSpheres(Normalize(own.physic().position()), dt);
    vessa::DeviceInterface& device = application_->GetWindow().GetDevice();
    vessa::LevelInterface& level = device.GetLevel();
    vessa::ProgramInterface& program =
        level.GetProgramFromId(level.GetIdFromName(kWorldViewProgramName));
    program.Use();
    SetSphereUniforms(program, spheres);
    const WorldResolutionShown resolution = resolution_->Apply(program, level, device.GetSize());
    if (overlay_play_ != nullptr) {
        overlay_play_->SetWorldResolution(resolution.percent, resolution.frames_per_second);
    }

    if (own.name() != name) {
        Log("Character " + name + " not found");
        program.UnUse();
        return;
    }
    // The camera follows the sphere as it is drawn, gliding through corrections.
    proto::Character drawn_own = own;
    *drawn_own.mutable_physic()->mutable_position() = world_->DrawnPosition(name, dt);
    const CameraView camera = UpdateCamera(
        drawn_own, input_->GetMouse(), input_->GetWheel(),
        {yaw_degrees_, pitch_degrees_, distance_, forward_, move_direction_, last_wheel_});
    SetCameraUniforms(program, camera);
    program.UnUse();

    // Death is judged first: a character at mass 1 has not won, whatever the rules say.
    if (own.physic().mass() <= 1.0) {
        world_->RemoveCharacter(name);
        client_->ForgetCharacter(name);
        client_->ReportInGame();
        machine.ChangeState(
            std::make_unique<StateDeath>(*application_, *audio_, std::move(client_)));
    } else if (own.physic().mass() >= rules.victory_size()) {
        world_->RemoveCharacter(name);
        client_->ForgetCharacter(name);
        machine.ChangeState(
            std::make_unique<StateVictory>(*application_, *audio_, std::move(client_)));
    }
}

void StatePlay::RestWorldResolution() {
    if (resolution_ == nullptr) return;
    vessa::DeviceInterface& device = application_->GetWindow().GetDevice();
    vessa::LevelInterface& level = device.GetLevel();
    vessa::ProgramInterface& program =
        level.GetProgramFromId(level.GetIdFromName(kWorldViewProgramName));
    program.Use();
    resolution_->Rest(program, level, device.GetSize());
    program.UnUse();
}

void StatePlay::Exit() {
    Log("Exited play state");
    // The menus and dialogs after play show the world at the level's size.
    RestWorldResolution();
    application_->GetWindow().SetInputInterface(nullptr);
    input_ = nullptr;
    gui_->DeleteWindow(kOverlayPlayName);
    gui_->DeleteWindow(kOverlayStateName);
    SDL_SetRelativeMouseMode(SDL_FALSE);
}

}  // namespace velorin::state
