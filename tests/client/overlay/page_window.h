#pragma once

#include <functional>
#include <string>
#include <utility>

#include "client/overlay/page_renderer.h"
#include "engine/file.h"
#include "engine/opengl/gui/gui_window_interface.h"
#include "proto/client_parameter.pb.h"

namespace velorin::test {

// A page description from its JSON form.
inline proto::PageDescription Page(const std::string& json) {
    return vessa::file::LoadProtoFromJsonString<proto::PageDescription>(json);
}

// A page renderer as an overlay window; before each Draw, the variables
// callback (if any) sets what the frame shows.
class PageWindow : public vessa::gui::GuiWindowInterface {
  public:
    using Variables = std::function<void(overlay::PageRenderer&)>;

    PageWindow(std::string name, const proto::ClientParameter& parameter,
               const proto::PageDescription& page, Variables variables = {})
        : name_(std::move(name)), renderer_(parameter, page), variables_(std::move(variables)) {}

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    bool DrawCallback() override {
        if (variables_) variables_(renderer_);
        return renderer_.Draw();
    }
    bool End() override { return false; }

    void SetVariables(Variables variables) { variables_ = std::move(variables); }

  private:
    std::string name_;
    overlay::PageRenderer renderer_;
    Variables variables_;
};

}  // namespace velorin::test
