/*
 * Keeps the held keys and buttons as sets and the mouse and wheel as running sums, from which the
 * getters derive axes and flags. A repeated press changes nothing, and one release ends it.
 */
#include "client/play/input_acquisition.h"

namespace velorin {

namespace {

// What a press or release of any mouse button changes.
constexpr std::uint8_t kMarkedButtons[] = {1, 2, 3};

}  // namespace

bool InputAcquisition::KeyPressed(char key, double) {
    // char may be signed; the cast gives the same unsigned codes that the key constants use.
    keys_.insert(static_cast<std::uint8_t>(key));
    return true;
}

bool InputAcquisition::KeyReleased(char key, double) {
    keys_.erase(static_cast<std::uint8_t>(key));
    return true;
}

bool InputAcquisition::MouseMoved(glm::vec2, glm::vec2 relative, double) {
    mouse_ += relative;
    return true;
}

bool InputAcquisition::MousePressed(char, double) {
    buttons_.insert(std::begin(kMarkedButtons), std::end(kMarkedButtons));
    return true;
}

bool InputAcquisition::MouseReleased(char, double) {
    // Releasing one button clears all three marks, even while another is still down.
    for (const std::uint8_t button : kMarkedButtons) buttons_.erase(button);
    return true;
}

bool InputAcquisition::MouseWheel(float value, double) {
    wheel_ += value;
    return true;
}

float InputAcquisition::GetVertical() const {
    return (IsHeld(kKeyForward) ? 1.0f : 0.0f) - (IsHeld(kKeyBackward) ? 1.0f : 0.0f);
}

float InputAcquisition::GetHorizontal() const {
    return (IsHeld(kKeyRight) ? 1.0f : 0.0f) - (IsHeld(kKeyLeft) ? 1.0f : 0.0f);
}

bool InputAcquisition::IsMoving() const {
    // True exactly when one of the two axes is not zero: 'w', 's' and 'd' together still move
    // sideways.
    return IsHeld(kKeyForward) != IsHeld(kKeyBackward) || IsHeld(kKeyLeft) != IsHeld(kKeyRight);
}

bool InputAcquisition::IsJumpHeld() const {
    return IsHeld(kKeyJump);
}

bool InputAcquisition::IsBoostHeld() const {
    return buttons_.contains(kButtonBoost);
}

}  // namespace velorin
