#pragma once

#include <string>

#include "client/overlay/page_renderer.h"
#include "engine/opengl/gui/gui_window_interface.h"
#include "proto/client_parameter.pb.h"

namespace velorin::overlay {

// What the overlays share: a window name and the page they draw. Overlays never
// close themselves.
class PageOverlay : public vessa::gui::GuiWindowInterface {
  public:
    PageOverlay(const std::string& name, const proto::ClientParameter& parameter,
                const proto::PageDescription& page)
        : name_(name), page_renderer_(parameter, page) {}

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    bool End() override { return false; }

  protected:
    PageRenderer& Page() { return page_renderer_; }

  private:
    std::string name_;
    PageRenderer page_renderer_;
};

}  // namespace velorin::overlay
