#pragma once

#include <glm/vec2.hpp>

namespace vessa {

// The application's handler of the events no plugin or key callback took. A
// false result asks the event loop to end after the frame; dt is the duration
// of the previous frame in seconds.
class InputInterface {
  public:
    virtual ~InputInterface() = default;
    // key: the low 8 bits of the key code, printable keys as their characters.
    virtual bool KeyPressed(char key, double dt) = 0;
    virtual bool KeyReleased(char key, double dt) = 0;
    virtual bool MouseMoved(glm::vec2 position, glm::vec2 relative, double dt) = 0;
    // buttons: 1 left, 2 right, 4 middle, 8 and 16 the extra buttons.
    virtual bool MousePressed(char buttons, double dt) = 0;
    virtual bool MouseReleased(char buttons, double dt) = 0;
    virtual bool MouseWheel(float value, double dt) = 0;
    // Once per frame, after the events.
    virtual void NextFrame() = 0;
};

}  // namespace vessa
