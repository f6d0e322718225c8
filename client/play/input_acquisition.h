#pragma once

#include <cstdint>
#include <set>

#include <glm/vec2.hpp>

#include "engine/input_interface.h"

namespace velorin {

// Gathers the keyboard and the mouse while the player is in the game. The sums
// and sets only grow and shrink with the events; nothing is reset per frame, so
// the play state reads the mouse and wheel as totals.
class InputAcquisition : public vessa::InputInterface {
  public:
    static constexpr std::uint8_t kKeyJump = ' ';
    static constexpr std::uint8_t kKeyForward = 'w';
    static constexpr std::uint8_t kKeyBackward = 's';
    static constexpr std::uint8_t kKeyLeft = 'a';
    static constexpr std::uint8_t kKeyRight = 'd';
    // Every mouse button marks the buttons 1, 2 and 3 as held; 1 boosts.
    static constexpr std::uint8_t kButtonBoost = 1;

    bool KeyPressed(char key, double dt) override;
    bool KeyReleased(char key, double dt) override;
    bool MouseMoved(glm::vec2 position, glm::vec2 relative, double dt) override;
    bool MousePressed(char buttons, double dt) override;
    bool MouseReleased(char buttons, double dt) override;
    bool MouseWheel(float value, double dt) override;
    void NextFrame() override {}

    // +1 for 'w', -1 for 's', their sum.
    float GetVertical() const;
    // +1 for 'd', -1 for 'a', their sum.
    float GetHorizontal() const;
    // False when 'w' and 's' are alike (both held or both not) and so are 'a' and 'd'.
    bool IsMoving() const;
    bool IsJumpHeld() const;
    bool IsBoostHeld() const;
    glm::vec2 GetMouse() const { return mouse_; }
    float GetWheel() const { return wheel_; }

  private:
    bool IsHeld(std::uint8_t key) const { return keys_.contains(key); }

    glm::vec2 mouse_{0.0f, 0.0f};
    float wheel_ = 0.0f;
    std::set<std::uint8_t> keys_;
    std::set<std::uint8_t> buttons_;
};

}  // namespace velorin
