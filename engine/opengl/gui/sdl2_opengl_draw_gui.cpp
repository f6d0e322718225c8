#include "engine/opengl/gui/sdl2_opengl_draw_gui.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include <GL/glew.h>
#include <SDL.h>
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>
#include <glm/common.hpp>

#include "engine/bind_interface.h"
#include "engine/opengl/gui/docking_stand_ins.h"
#include "engine/opengl/gui/gui_font.h"
#include "engine/opengl/gui/picture_fit.h"
#include "engine/opengl/gui/window_grid.h"
#include "engine/opengl/texture.h"

namespace vessa::opengl::gui {

namespace {

constexpr const char* kNamelessWindow = "Cannot create a sub window without a name!";

constexpr ImGuiWindowFlags kGameViewFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
    ImGuiWindowFlags_NoCollapse;

constexpr ImGuiWindowFlags kOverlayFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMouseInputs |
    ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;

// The library must be the version its headers describe; the layout check
// below can only stop the program.
void CheckImGuiVersion() {
    if (std::strcmp(ImGui::GetVersion(), IMGUI_VERSION) != 0) {
        throw std::runtime_error(fmt::format("Dear ImGui {} does not match its headers ({}).",
                                             ImGui::GetVersion(), IMGUI_VERSION));
    }
    IMGUI_CHECKVERSION();
}

// The largest size of the picture's aspect ratio that fits into available.
ImVec2 FitImage(ImVec2 available, glm::vec2 picture_size) {
    const glm::vec2 fitted = FitPicture({available.x, available.y}, picture_size);
    return {fitted.x, fitted.y};
}

// The texture's shown region, as the part of it a picture of it shows: its
// size in pixels, and the texture coordinates of its corners (flipped
// vertically). A part short of the whole stops half a texel inside its edge,
// so that the filter never blends in what lies beyond it.
struct ShownPicture {
    glm::vec2 size;
    ImVec2 uv0;
    ImVec2 uv1;
};

ShownPicture PictureOf(const TextureInterface& texture) {
    const glm::vec2 region = ShownRegionOf(texture);
    const glm::vec2 size = glm::vec2(texture.GetSize());
    const glm::vec2 inset =
        glm::vec2(region.x < 1.0f ? 0.5f : 0.0f, region.y < 1.0f ? 0.5f : 0.0f) /
        glm::max(size, glm::vec2(1.0f));
    return {size * region, ImVec2(0.0f, region.y - inset.y), ImVec2(region.x - inset.x, 0.0f)};
}

}  // namespace

void SDL2OpenGLDrawGui::ContextDeleter::operator()(ImGuiContext* context) const {
    ImGui::DestroyContext(context);
}

SDL2OpenGLDrawGui::SDL2OpenGLDrawGui(WindowInterface& window, std::filesystem::path font_file,
                                     float font_size)
    : font_file_(std::move(font_file)),
      window_(window),
      device_(window.GetDevice()),
      font_size_(font_size) {
    CheckImGuiVersion();
    context_.reset(ImGui::CreateContext());
    MakeCurrent();

    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | compat::kDockingConfigFlags;
    // No "imgui.ini" in whatever directory the program runs from: window
    // places are not remembered between runs.
    io.IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 5.0f;

    LoadGuiFont(font_file_, font_size_);

    ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window_.GetWindowContext()),
                                 device_.GetDeviceContext());
    ImGui_ImplOpenGL3_Init("#version 450");
}

SDL2OpenGLDrawGui::~SDL2OpenGLDrawGui() {
    MakeCurrent();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    context_.reset();
}

void SDL2OpenGLDrawGui::MakeCurrent() const {
    ImGui::SetCurrentContext(context_.get());
}

void SDL2OpenGLDrawGui::AddWindow(std::unique_ptr<vessa::gui::GuiWindowInterface>&& window) {
    const std::string name = window->GetName();
    if (name.empty()) throw std::runtime_error(kNamelessWindow);
    windows_.try_emplace(name, WindowEntry{std::move(window)});
}

void SDL2OpenGLDrawGui::AddOverlayWindow(glm::vec2 position, glm::vec2 size,
                                         std::unique_ptr<vessa::gui::GuiWindowInterface>&& window) {
    const std::string name = window->GetName();
    if (name.empty()) throw std::runtime_error(kNamelessWindow);
    overlays_.try_emplace(name, WindowEntry{std::move(window), position, size});
}

void SDL2OpenGLDrawGui::AddModalWindow(std::unique_ptr<vessa::gui::GuiWindowInterface>&& window) {
    // ImGui cannot open a popup without a title.
    if (window->GetName().empty()) throw std::runtime_error(kNamelessWindow);
    modal_ = std::move(window);
}

vessa::gui::GuiWindowInterface& SDL2OpenGLDrawGui::GetWindow(const std::string& name) {
    if (const auto it = windows_.find(name); it != windows_.end()) return *it->second.window;
    if (const auto it = overlays_.find(name); it != overlays_.end()) return *it->second.window;
    throw std::runtime_error("Cannot find the window with the name: " + name);
}

std::vector<std::string> SDL2OpenGLDrawGui::GetWindowTitles() const {
    std::vector<std::string> titles;
    titles.reserve(windows_.size());
    for (const auto& [name, entry] : windows_) titles.push_back(name);
    return titles;
}

void SDL2OpenGLDrawGui::DeleteWindow(const std::string& name) {
    windows_.erase(name);
    overlays_.erase(name);
}

bool SDL2OpenGLDrawGui::PollEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) return false;
    MakeCurrent();
    ImGui_ImplSDL2_ProcessEvent(&event);
    mouse_position_.ProcessEvent(event);
    // The game view under the mouse: the game gets the input.
    if (hovered_) return false;
    const ImGuiIO& io = ImGui::GetIO();
    return !passthrough_ && (io.WantCaptureMouse || io.WantCaptureKeyboard);
}

void SDL2OpenGLDrawGui::PreRender(UniformInterface& /*uniform*/, DeviceInterface& /*device*/,
                                  StaticMeshInterface& /*static_mesh*/,
                                  MaterialInterface& /*material*/) {}

bool SDL2OpenGLDrawGui::Update(DeviceInterface& device, double /*time*/) {
    MakeCurrent();
    hovered_ = false;
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    mouse_position_.Apply(io);
    ImGui::NewFrame();
    bool result = true;
    try {
        result = DrawWindows(device.GetLevel());
    } catch (...) {
        // Close what the failed frame left open, or ImGui's checks would stop
        // the program at the next frame.
        ImGui::ErrorCheckEndFrameRecover(nullptr);
        ImGui::EndFrame();
        throw;
    }
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (visible_) ClearBehindWindows();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (compat::MultiViewportsEnabled(io)) {
        compat::RenderPlatformWindows();
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_.GetWindowContext()),
                           device_.GetDeviceContext());
    }
    return result;
}

void SDL2OpenGLDrawGui::ClearBehindWindows() const {
    const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glDisable(GL_SCISSOR_TEST);
    glClearColor(background.x, background.y, background.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

bool SDL2OpenGLDrawGui::DrawWindows(LevelInterface& level) {
    const std::vector<ShownTexture> textures = TexturesToShow(level);
    // The windowed presentation's windows: sub-windows, then textures.
    const int window_count = static_cast<int>(windows_.size() + textures.size());
    const bool result = visible_ ? DrawSubWindows(window_count) : true;
    std::optional<std::string> game_view;
    int grid_index = static_cast<int>(windows_.size());
    for (const ShownTexture& shown : textures) {
        if (visible_) PlaceNextWindowInGrid(grid_index++, window_count);
        DrawTexture(*shown.texture, shown.title, shown.is_default);
        if (shown.is_default) game_view = shown.title;
    }
    if (!visible_) DrawOverlays();
    if (game_view && modal_) DrawModal(*game_view);
    return result;
}

bool SDL2OpenGLDrawGui::DrawSubWindows(int window_count) {
    compat::DockSpaceOverMainViewport();
    bool result = true;
    int grid_index = 0;
    for (auto& [name, entry] : windows_) {
        PlaceNextWindowInGrid(grid_index++, window_count);
        ImGui::Begin(name.c_str());
        // Every window is drawn, even after one asked to stop.
        if (!entry.window->DrawCallback()) result = false;
        ImGui::End();
    }
    return result;
}

std::vector<SDL2OpenGLDrawGui::ShownTexture> SDL2OpenGLDrawGui::TexturesToShow(
    LevelInterface& level) const {
    std::vector<ShownTexture> shown;
    const ObjectId default_id = level.GetDefaultTextureId();
    for (const ObjectId id : level.GetTextureIds()) {
        const TextureInterface& texture = level.GetTextureFromId(id);
        if (texture.IsCubeMap()) continue;
        std::string name = texture.GetName();
        // ImGui cannot open a window without a title (and such a texture
        // cannot be the default one, which is found by name).
        if (name.empty()) continue;
        const bool is_default = level.GetIdFromName(name) == default_id;
        if (visible_) {
            shown.push_back({&texture, std::move(name), is_default});
        } else if (is_default) {
            shown.push_back({&texture, fmt::format("{} - <fullscreen>", name), true});
        }
    }
    return shown;
}

void SDL2OpenGLDrawGui::DrawTexture(const TextureInterface& texture, const std::string& title,
                                    bool is_default) {
    const ShownPicture picture = PictureOf(texture);
    // The device has already shown the default texture over the whole window:
    // where that picture fills the game view it is not drawn a second time (on
    // a software rasteriser a full-window image costs milliseconds), and the
    // game view's window draws no background behind it either. Only a picture
    // of another shape is drawn here, fitted, with the background as bars.
    bool drawn = true;
    if (is_default) ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    if (visible_) {
        ImGui::Begin(title.c_str());
    } else {
        // The game view covers the main window's work area.
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_Always, ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(viewport->WorkSize);
        compat::SetNextWindowViewport(viewport);
        drawn = !FillsView({viewport->WorkSize.x, viewport->WorkSize.y},
                           glm::vec2(texture.GetSize()), ShownRegionOf(texture));
        ImGui::Begin(
            title.c_str(), nullptr,
            kGameViewFlags | (drawn ? ImGuiWindowFlags_None : ImGuiWindowFlags_NoBackground));
    }
    if (is_default && ImGui::IsWindowHovered()) hovered_ = true;
    if (drawn) {
        const ImVec2 image_size = FitImage(ImGui::GetContentRegionAvail(), picture.size);
        const std::uint32_t texture_name = dynamic_cast<const BindInterface&>(texture).GetId();
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture_name)),
                     image_size, picture.uv0, picture.uv1, ImVec4(1.0f, 1.0f, 1.0f, 1.0f),
                     ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    }
    ImGui::End();
    if (is_default) ImGui::PopStyleVar();
}

void SDL2OpenGLDrawGui::DrawModal(const std::string& game_view) {
    // The popup belongs to the game view's window, entered a second time this
    // frame: ImGui 1.86 stops the program when a window appears after a modal
    // popup in the popup's first frame, so the popup comes after every other
    // window.
    const ImVec2 dialog_padding = ImGui::GetStyle().WindowPadding;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::Begin(game_view.c_str());
    const std::string modal_name = modal_->GetName();
    // A popup belongs to the window that opened it, and the game view's window
    // has another title in each presentation: after a switch the popup opened
    // in the other one is not open here, so it is opened again.
    if (!modal_opened_ || !ImGui::IsPopupOpen(modal_name.c_str())) {
        ImGui::OpenPopup(modal_name.c_str());
        modal_opened_ = true;
    }
    // The dialog keeps the usual padding around its widgets (the game view's
    // zero padding would put them against its border), and is never narrower
    // than its title: an auto-sized popup is sized by its contents alone.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, dialog_padding);
    const float title_width = ImGui::CalcTextSize(modal_name.c_str(), nullptr, true).x +
                              2.0f * ImGui::GetStyle().FramePadding.x;
    ImGui::SetNextWindowSizeConstraints(ImVec2(title_width, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    const bool open = ImGui::BeginPopupModal(
        modal_name.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar();
    if (open) {
        modal_->DrawCallback();
        if (modal_->End()) {
            modal_opened_ = false;
            ImGui::CloseCurrentPopup();
            modal_.reset();
        }
        ImGui::EndPopup();
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

void SDL2OpenGLDrawGui::DrawOverlays() {
    for (auto& [name, entry] : overlays_) {
        ImGui::SetNextWindowPos(ImVec2(entry.position.x, entry.position.y), ImGuiCond_Always,
                                ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(entry.size.x, entry.size.y));
        ImGui::Begin(name.c_str(), nullptr, kOverlayFlags);
        entry.window->DrawCallback();
        ImGui::End();
    }
}

}  // namespace vessa::opengl::gui
