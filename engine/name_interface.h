#pragma once

#include <string>

namespace vessa {

// Every named engine object: levels, scene nodes, GPU objects and plugins.
class NameInterface {
  public:
    virtual ~NameInterface() = default;
    virtual std::string GetName() const = 0;
    virtual void SetName(const std::string& name) = 0;
};

}  // namespace vessa
