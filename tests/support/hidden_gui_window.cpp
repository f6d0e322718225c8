/*
 * Drives a GUI plugin on a hidden window: synthetic SDL events go to the plugin's PollEvent, a
 * frame counter serves as the clock, and results are read back from ImGui's draw data or from the
 * framebuffer. An event shows its effect only in a later frame, so Click and PressKey run frames
 * between their events. Texts, Images and the lookups built on them describe the last frame drawn,
 * so at least one frame has to run before there is something to find or click.
 */
#include "tests/support/hidden_gui_window.h"

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <GL/glew.h>
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "engine/camera.h"
#include "engine/level.h"
#include "engine/node_camera.h"
#include "engine/node_lookup.h"
#include "engine/opengl/built_in_mesh.h"
#include "engine/opengl/gui/create_draw_gui.h"
#include "engine/opengl/window_factory.h"
#include "engine/texture_parameter.h"

namespace velorin::test {

namespace {

// Mesa's driver keeps memory in its statics. SDL_Quit (when the window closes)
// unloads the driver, and LeakSanitizer (in sanitized runs) would then report
// that memory as leaked; marked as never to be unloaded, the driver stays.
void KeepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t /*size*/, void* /*data*/) {
            // Only libraries already in memory are visited. RTLD_NOLOAD loads nothing new, so the
            // call merely adds RTLD_NODELETE to the driver found.
            if (std::strstr(info->dlpi_name, "_dri.so") != nullptr) {
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            // Zero tells dl_iterate_phdr to go on to the next library; another value would end the
            // search.
            return 0;
        },
        nullptr);
}

}  // namespace

HiddenGuiWindow::HiddenGuiWindow(glm::uvec2 size, const std::filesystem::path& font_file,
                                 float font_size)
    : window_(vessa::opengl::CreateSDLWindow(vessa::WindowEnum::NONE, vessa::DeviceEnum::OPENGL,
                                             size)) {
    if (!window_) throw std::runtime_error("The hidden window has no OpenGL context.");
    // Has to wait for the window and its context, since the driver can only be found once it is
    // loaded.
    KeepGlDriverLoaded();
    auto gui = vessa::opengl::gui::CreateDrawGui(*window_, font_file, font_size);
    // Taken before the move below hands the plugin to the device; gui_ is a plain pointer that
    // owns nothing.
    gui_ = gui.get();
    Device().AddPlugin(std::move(gui));
    gui_->Startup(size);
}

// The device, and with it the plugin, goes while the context still exists.
HiddenGuiWindow::~HiddenGuiWindow() = default;

void HiddenGuiWindow::ShowTextures(const std::vector<SolidTexture>& textures,
                                   const std::string& default_name) {
    auto level = std::make_unique<vessa::Level>();
    for (const SolidTexture& solid : textures) {
        vessa::TextureParameter parameter;
        parameter.pixel_element_size.set_value(vessa::proto::PixelElementSize::BYTE);
        parameter.pixel_structure.set_value(vessa::proto::PixelStructure::RGB_ALPHA);
        parameter.size = solid.size;
        if (solid.cube_map) parameter.map_type = vessa::TextureTypeEnum::TEXTURE_CUBE;
        auto texture = Device().CreateTexture(parameter);
        texture->SetName(solid.name);
        texture->Clear(solid.colour);
        level->AddTexture(std::move(texture));
    }
    level->SetDefaultTextureName(default_name);
    // The quad on which the device shows the default texture.
    level->SetQuadMeshId(vessa::opengl::CreateQuadStaticMesh(*level));
    // The functor is made from the Level object itself. Moving the unique_ptr into Startup later
    // leaves that object at the same address.
    auto camera = std::make_unique<vessa::NodeCamera>(
        vessa::proto::GetFunctor(*level),
        vessa::Camera({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 60.0f, 1.0f,
                      0.1f, 10.0f, 1));
    // The level is told its camera by name, so this name and the one passed to SetCameraName must
    // be the same.
    camera->SetName("camera");
    level->AddSceneNode(std::move(camera));
    level->SetCameraName("camera");
    Device().Startup(std::move(level));
}

bool HiddenGuiWindow::Frame() {
    // The clear must hit the window, whatever framebuffer was bound before.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Counted before use, so the first frame is at 1/60 s rather than 0; frame 30 is at 0.5 s.
    ++frame_;
    return gui_->Update(Device(), frame_ / 60.0);
}

// Shares the frame count with Frame, so a test can mix both without time running backwards. The
// device goes first because the GUI has to land on top of its picture.
bool HiddenGuiWindow::FrameAsTheGame() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ++frame_;
    Device().Display(frame_ / 60.0);
    return gui_->Update(Device(), frame_ / 60.0);
}

void HiddenGuiWindow::Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
}

bool HiddenGuiWindow::Send(const SDL_Event& event) {
    return gui_->PollEvent(event);
}

// SDL's mouse coordinates are whole pixels, so fractions are cut off: a centre at 10.5 becomes 10.
bool HiddenGuiWindow::MoveMouse(glm::vec2 position) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = static_cast<Sint32>(position.x);
    event.motion.y = static_cast<Sint32>(position.y);
    return Send(event);
}

bool HiddenGuiWindow::PressMouse(std::uint8_t button) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = button;
    event.button.state = SDL_PRESSED;
    event.button.clicks = 1;
    return Send(event);
}

bool HiddenGuiWindow::KeyDown(SDL_Scancode key) {
    return SendKey(SDL_KEYDOWN, key);
}

bool HiddenGuiWindow::KeyUp(SDL_Scancode key) {
    return SendKey(SDL_KEYUP, key);
}

// Sets both the physical key and the symbol that the current keyboard layout gives it. The event
// starts zeroed, so it carries no modifier keys.
bool HiddenGuiWindow::SendKey(std::uint32_t type, SDL_Scancode key) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    event.key.keysym.sym = SDL_GetKeyFromScancode(key);
    return Send(event);
}

bool HiddenGuiWindow::TypeText(const std::string& text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The buffer holds 32 bytes including the final zero: 31 bytes of text fit, 32 throw. The
    // limit counts bytes, so accented UTF-8 letters use it up faster.
    if (text.size() >= sizeof(event.text.text)) {
        throw std::invalid_argument("Text input events carry at most 31 bytes.");
    }
    std::memcpy(event.text.text, text.c_str(), text.size() + 1);
    return Send(event);
}

// The pointer gets a frame of its own so that ImGui knows what it hovers before the button goes
// down. No release event is sent; the last frame is the one in which ImGui sees the button up.
void HiddenGuiWindow::Click(glm::vec2 position) {
    MoveMouse(position);
    Frame();
    PressMouse();
    Frame();
    Frame();
}

void HiddenGuiWindow::PressKey(SDL_Scancode key) {
    KeyDown(key);
    Frame();
    KeyUp(key);
    Frame();
}

void HiddenGuiWindow::PlaceWindow(const std::string& name, glm::vec2 position, glm::vec2 size) {
    // ImGui ignores these setters for an unknown name, so without this check a misspelt window
    // would go unnoticed. Texts still reports the old places until another frame is drawn.
    if (ImGui::FindWindowByName(name.c_str()) == nullptr) {
        throw std::runtime_error(fmt::format("No ImGui window \"{}\" was drawn.", name));
    }
    ImGui::SetWindowPos(name.c_str(), ImVec2(position.x, position.y));
    ImGui::SetWindowSize(name.c_str(), ImVec2(size.x, size.y));
}

std::vector<DrawnText> HiddenGuiWindow::Texts() const {
    return ReadDrawnTexts();
}

std::vector<DrawnImage> HiddenGuiWindow::Images() const {
    return ReadDrawnImages();
}

std::vector<DrawnText> HiddenGuiWindow::FindTexts(const std::string& text) const {
    std::vector<DrawnText> found;
    for (DrawnText& line : Texts()) {
        if (line.text == text) found.push_back(std::move(line));
    }
    return found;
}

void HiddenGuiWindow::ClickText(const std::string& text) {
    const std::vector<DrawnText> found = FindTexts(text);
    // No match leaves nothing to click and several leave the target ambiguous, so both throw: a
    // label drawn twice gives "was drawn 2 times, not once".
    if (found.size() != 1) {
        throw std::runtime_error(
            fmt::format("\"{}\" was drawn {} times, not once.", text, found.size()));
    }
    Click(found.front().Centre());
}

// rect is x, y, width and height, with y counted up from the bottom as in OpenGL, whereas mouse
// and text positions count down from the top. In a window 100 pixels high, the top row is y = 99.
std::vector<std::array<std::uint8_t, 4>> HiddenGuiWindow::ReadPixels(glm::uvec4 rect) const {
    // Widened before multiplying, so that the product is not computed in 32 bits.
    std::vector<std::array<std::uint8_t, 4>> pixels(static_cast<std::size_t>(rect.z) * rect.w);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(static_cast<GLint>(rect.x), static_cast<GLint>(rect.y),
                 static_cast<GLsizei>(rect.z), static_cast<GLsizei>(rect.w), GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace velorin::test
