/*
 * Plays one character as a state machine with four phases: connect, ping, create and play. Control
 * enters through Step, which first sits out any retry delay, then drops a lost connection, and
 * only then runs the handler of the current phase, so a frame runs at most one handler. A handler
 * that fails calls Retry with the phase to resume. While playing, the world held by the client is
 * the shared state: it is read to judge death or victory, steered, ticked, and then searched for
 * something to eat.
 */
#include "bot/bot.h"

#include <algorithm>

#include "bot/bot_steering.h"
#include "engine/logger.h"
#include "rules/physics.h"
#include "rules/vector_math.h"

namespace velorin::bot {

namespace {

// The value the game's client pings with.
constexpr std::int32_t kPingValue = 45323;
// Seconds between attempts after a failed call or a lost connection, and before a
// new life.
constexpr double kRetryDelay = 1.0;
// Chances per second of starting a jump and a boost, and how long a boost is held.
constexpr double kJumpsPerSecond = 0.1;
constexpr double kBoostsPerSecond = 0.1;
constexpr double kBoostSeconds = 0.5;

}  // namespace

Bot::Bot(std::string server, bool ssl, std::string name, std::uint64_t seed)
    : server_(std::move(server)), ssl_(ssl), name_(std::move(name)), random_(seed) {}

Bot::~Bot() = default;

// The phase alone does not settle it: after Create the character is absent until a snapshot brings
// it, and a lookup that found nothing shows by a name that differs from name_.
bool Bot::IsPlaying() const {
    return phase_ == Phase::kPlay && client_ &&
           client_->GetWorld().GetCharacter(name_).name() == name_;
}

// With a delay of 1.0, a failure at 12.0 is tried again by the first frame at 13.0 or later;
// frames before that return at the top of Step.
void Bot::Retry(Phase phase, double now) {
    phase_ = phase;
    wait_until_ = now + kRetryDelay;
}

void Bot::Step(double now) {
    // step_clock_ reads this member through its lambda, so it must hold the frame's time before
    // Play reaches the control step.
    now_ = now;
    if (now < wait_until_) {
        return;
    }
    // client_ can be null in kConnect only, so the phase has to be tested before the pointer is
    // used.
    if (phase_ != Phase::kConnect && !client_->IsConnected()) {
        client_.reset();
        Retry(Phase::kConnect, now);
        return;
    }
    switch (phase_) {
        case Phase::kConnect:
            Connect(now);
            break;
        case Phase::kPing:
            Ping(now);
            break;
        case Phase::kCreate:
            Create(now);
            break;
        case Phase::kPlay:
            Play(now);
            break;
    }
}

void Bot::Connect(double /*now*/) {
    proto::ClientParameter parameter;
    parameter.set_server_name(server_);
    parameter.set_is_ssl_enable(ssl_);
    parameter.set_velorin_service_only(velorin_service_only_);
    client_ = std::make_unique<VelorinClient>(server_, parameter);
    // The observer belongs to a client, so it has to be handed over again to each one made after a
    // lost connection.
    if (snapshot_observer_) {
        client_->SetSnapshotObserver(snapshot_observer_);
    }
    // Not reached when making the client throws, which leaves the phase at kConnect.
    phase_ = Phase::kPing;
}

void Bot::Ping(double now) {
    if (client_->Ping(kPingValue) == 0) {
        Retry(Phase::kPing, now);
        return;
    }
    phase_ = Phase::kCreate;
}

void Bot::Create(double now) {
    const auto colors = client_->GetColorParameters();
    // Without colors the bot goes back to the ping instead of repeating this phase. The test also
    // protects the range below, where size() - 1 would wrap around to a huge index for an empty
    // list.
    if (colors.empty()) {
        Retry(Phase::kPing, now);
        return;
    }
    std::uniform_int_distribution<std::size_t> pick(0, colors.size() - 1);
    if (!client_->CreateCharacter(name_, colors[pick(random_)].color())) {
        Retry(Phase::kCreate, now);
        return;
    }
    ++statistics_.lives;
    phase_ = Phase::kPlay;
    // A boost from the last life must not run on into this one, and the time between lives must
    // not count as the first frame's dt.
    boost_until_ = 0.0;
    last_steer_ = now;
}

void Bot::EndLife(double now) {
    // As the game's client does: forget the character, so that the next one of
    // this name is taken whole from the server.
    client_->GetWorld().RemoveCharacter(name_);
    client_->ForgetCharacter(name_);
    client_->ReportInGame();
    Retry(Phase::kCreate, now);
}

void Bot::Play(double now) {
    WorldSimulator& world = client_->GetWorld();
    // A copy from before the tick: the mass checks and Steer work on it, while EdibleTouch below
    // looks the character up again to get its predicted state.
    const proto::Character own = world.GetCharacter(name_);
    if (own.name() != name_) {
        return;  // not in a snapshot yet
    }
    const double mass = own.physic().mass();
    statistics_.heaviest = std::max(statistics_.heaviest, mass);
    // A mass of exactly 1.0 already counts as death.
    if (mass <= 1.0) {
        ++statistics_.deaths;
        EndLife(now);
        return;
    }
    if (mass >= world.GetPlayerParameter().victory_size()) {
        ++statistics_.victories;
        EndLife(now);
        return;
    }
    // In the play state's order: control, prediction, then what it touches.
    Steer(own, now);
    world.Tick();
    const std::string touched =
        EdibleTouch(world.GetElements(), world.GetCharacters(), world.GetCharacter(name_));
    if (!touched.empty()) {
        client_->SetPotentialHit(touched);
    }
}

void Bot::Steer(const proto::Character& own, double now) {
    const proto::Vector3& position = own.physic().position();
    // NearestFood returns a pointer into this vector, so the vector has to stay alive while food
    // is used.
    const auto elements = client_->GetWorld().GetElements();
    const proto::Element* food = NearestFood(elements, position);
    // With no food about, a new random offset is drawn each frame and the bot wanders.
    const proto::Vector3 target = food ? food->physic().position() : position + RandomVector();
    const proto::Vector3 toward = GroundDirection(position, own.normal(), target);
    const double speed = client_->GetWorld().GetPlayerParameter().horizontal_speed();
    const proto::Vector3 direction =
        SteeringDirection(own.physic().position_dt(), own.normal(), toward, speed);
    // The direction is either of unit length or exactly zero, so this comparison needs no
    // tolerance.
    const bool moving = Length(direction) > 0.0;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // Turns the rates per second into a chance for this frame: at 30 frames per second dt is about
    // 0.033, which gives a boost a chance of about 0.0033. The clamp limits a long stall to the
    // chance of one second, 0.1.
    const double dt = std::clamp(now - last_steer_, 0.0, 1.0);
    last_steer_ = now;
    if (now >= boost_until_ && chance(random_) < kBoostsPerSecond * dt) {
        boost_until_ = now + kBoostSeconds;
    }
    auto hold = [this](char key, bool held) {
        held ? input_.KeyPressed(key, 0.0) : input_.KeyReleased(key, 0.0);
    };
    hold(InputAcquisition::kKeyForward, moving);
    // Drawn anew each frame, so the key is normally released again on the next one.
    hold(InputAcquisition::kKeyJump, chance(random_) < kJumpsPerSecond * dt);
    if (moving && now < boost_until_) {
        input_.MousePressed(InputAcquisition::kButtonBoost, 0.0);
    } else {
        input_.MouseReleased(InputAcquisition::kButtonBoost, 0.0);
    }
    const glm::vec3 move(direction.x(), direction.y(), direction.z());
    ControlOwnCharacter(own, input_, move, client_->GetWorld(), step_clock_,
                        vessa::Logger::GetInstance());
}

}  // namespace velorin::bot
