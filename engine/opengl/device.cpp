/*
 * Draws a level frame by frame and holds the state that outlives a single renderer. Startup and
 * Resize both end in BuildRenderer, which makes a renderer for the current level and size and
 * hooks the plugins into its mesh draws. Display then moves a copy of the camera by its node,
 * renders the meshes once or once per eye at the device's size, and has the renderer show the
 * picture at the window's size. The renderer refers to the level, so it is destroyed before the
 * level is replaced or its textures change size.
 */
#include "engine/opengl/device.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include <GL/glew.h>
#include <SDL.h>
#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "engine/camera.h"
#include "engine/image.h"
#include "engine/opengl/buffer.h"
#include "engine/opengl/renderer.h"
#include "engine/opengl/static_mesh.h"
#include "engine/opengl/texture.h"
#include "engine/opengl/texture_conversion.h"
#include "engine/opengl/texture_cube_map.h"

namespace vessa::opengl {

namespace {

// The size of what the current context draws to the screen, or fallback
// without a window. A window may differ from the device's size (until its loop
// resizes the device to it, or always for a device driven without that loop),
// and the picture is stretched over all of it.
glm::uvec2 ScreenSize(glm::uvec2 fallback) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (window == nullptr) return fallback;
    int width = 0;
    int height = 0;
    // The drawable size is in pixels and can exceed the window's size in desktop coordinates on
    // high-density displays.
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width <= 0 || height <= 0) return fallback;
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// One eye of a stereo pair: moved sideways along the camera's right vector by
// half the interocular distance (side -1 left, +1 right) and turned towards the
// focus point, which is given relative to the camera.
Camera StereoEye(const Camera& eye, float side, float interocular_distance,
                 const glm::vec3& focus_point) {
    Camera stereo_eye = eye;
    // With a distance of 0.06 each eye moves 0.03 from the centre, so the two end up 0.06 apart.
    stereo_eye.SetPosition(eye.GetPosition() + side * eye.GetRight() * interocular_distance * 0.5f);
    // The focus point is added to the unshifted position, so both eyes turn to the same spot. That
    // spot must differ from the shifted position, since a zero-length vector cannot be normalised.
    stereo_eye.SetFront(glm::normalize(eye.GetPosition() + focus_point - stereo_eye.GetPosition()));
    return stereo_eye;
}

}  // namespace

Device::Device(void* context, glm::uvec2 size)
    : context_(context), size_(size), logger_(&Logger::GetInstance()) {
    glDisable(GL_CULL_FACE);
    // Lets vertex shaders set the point size through gl_PointSize.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes too, so something drawn exactly at the far plane (depth 1.0) still shows
    // over a depth buffer cleared to 1.0.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
}

Device::~Device() {
    renderer_.reset();
    // A vector does not promise the order in which it destroys its elements, so the loop fixes it.
    for (auto& plugin : plugins_) {
        plugin.reset();
    }
    plugins_.clear();
    level_.reset();
}

void Device::Clear(const glm::vec4& color) {
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Device::Startup(std::unique_ptr<LevelInterface>&& level) {
    // The old renderer refers to the old level.
    renderer_.reset();
    // An empty pointer is stored as well; BuildRenderer then throws "No level." when the old level
    // is already gone.
    level_ = std::move(level);
    BuildRenderer();
}

void Device::Resize(glm::uvec2 size) {
    renderer_.reset();
    size_ = size;
    if (!level_) return;
    for (const ObjectId id : level_->GetTextureIds()) {
        // Textures of other classes keep their size. This runs before BuildRenderer so that the
        // new renderer starts from the final texture sizes.
        if (auto* texture = dynamic_cast<Texture*>(&level_->GetTextureFromId(id))) {
            texture->FollowWindow(size_);
        }
    }
    BuildRenderer();
}

void Device::Cleanup() {
    // Level and plugins stay, which is why a Resize alone can build the next renderer.
    renderer_.reset();
}

void Device::BuildRenderer() {
    // 1920 x 1080 gives about 1.78. The height must not be 0, or the ratio is not finite.
    GetLevel().GetCamera().SetAspectRatio(static_cast<float>(size_.x) /
                                          static_cast<float>(size_.y));
    // Held by its concrete type until edge smoothing is set, then moved into the interface
    // pointer.
    auto renderer = std::make_unique<Renderer>(GetLevel(), glm::uvec4(0, 0, size_.x, size_.y));
    renderer->SetEdgeSmoothing(edge_smoothing_);
    renderer_ = std::move(renderer);
    // The callback captures this, which stays valid because the device owns the renderer and
    // cannot be copied or moved.
    renderer_->SetDrawCallback(
        [this](UniformInterface& uniform, StaticMeshInterface& mesh, MaterialInterface& material) {
            // A plugin may add or remove plugins while it runs.
            for (PluginInterface* plugin : GetPluginPtrs()) {
                plugin->PreRender(uniform, *this, mesh, material);
            }
        });
}

void Device::SetEdgeSmoothing(bool enable) {
    edge_smoothing_ = enable;
    // The cast gives null while there is no renderer; the stored flag then reaches the next one
    // through BuildRenderer.
    if (auto* renderer = dynamic_cast<Renderer*>(renderer_.get())) {
        renderer->SetEdgeSmoothing(enable);
    }
}

LevelInterface& Device::GetLevel() {
    if (!level_) {
        throw std::runtime_error("No level.");
    }
    return *level_;
}

void Device::AddPlugin(std::unique_ptr<PluginInterface>&& plugin) {
    if (!plugin) {
        throw std::runtime_error("Cannot add an empty plugin.");
    }
    const std::string name = plugin->GetName();
    // Entries can be null after RemovePlugin, hence the test before GetName. With entries A,
    // empty, C, adding a new C replaces the third entry, while adding D fills the second.
    const auto same_name = std::find_if(plugins_.begin(), plugins_.end(), [&](const auto& entry) {
        return entry && entry->GetName() == name;
    });
    if (same_name != plugins_.end()) {
        *same_name = std::move(plugin);
        return;
    }
    const auto empty = std::find(plugins_.begin(), plugins_.end(), nullptr);
    if (empty != plugins_.end()) {
        *empty = std::move(plugin);
        return;
    }
    plugins_.push_back(std::move(plugin));
}

// The pointers are not owned and last only until their plugin is replaced or removed. Empty
// entries are skipped, so positions here may differ from those in plugins_.
std::vector<PluginInterface*> Device::GetPluginPtrs() const {
    std::vector<PluginInterface*> pointers;
    for (const auto& plugin : plugins_) {
        if (plugin) pointers.push_back(plugin.get());
    }
    return pointers;
}

std::vector<std::string> Device::GetPluginNames() const {
    std::vector<std::string> names;
    for (const auto& plugin : plugins_) {
        if (plugin) names.push_back(plugin->GetName());
    }
    return names;
}

void Device::RemovePlugin(const std::string& name) {
    const auto found = std::find_if(plugins_.begin(), plugins_.end(), [&](const auto& entry) {
        return entry && entry->GetName() == name;
    });
    // Only the entry's content goes, so the other plugins keep their order; an unknown name
    // changes nothing.
    if (found != plugins_.end()) found->reset();
}

void Device::Display(double time) {
    if (!renderer_) {
        throw std::runtime_error("No Renderer.");
    }
    glClearColor(0.2f, 0.0f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The camera node's model places the level's camera; the level's own
    // camera stays as it is.
    LevelInterface& level = GetLevel();
    const glm::mat4 inverse_model =
        glm::inverse(level.GetSceneNodeFromId(level.GetCameraId()).GetLocalModel(time));
    Camera eye = level.GetCamera();
    // With the vector on the left, GLM multiplies by the transpose of the matrix. The transposed
    // inverse of a pure rotation is that rotation, so the front turns with the node; w = 0 keeps
    // translation out.
    eye.SetFront(glm::vec3(glm::vec4(eye.GetFront(), 0.0f) * inverse_model));
    eye.SetPosition(glm::vec3(glm::vec4(eye.GetPosition(), 1.0f) * inverse_model));

    const std::uint32_t width = size_.x;
    const std::uint32_t height = size_.y;
    const auto render_two_eyes = [&](glm::uvec4 first_viewport, glm::uvec4 second_viewport) {
        const Camera left = StereoEye(eye, -1.0f, interocular_distance_, focus_point_);
        const Camera right = StereoEye(eye, 1.0f, interocular_distance_, focus_point_);
        // Inverting only swaps which eye gets which viewport; the eye positions are unchanged.
        const Camera& first = invert_left_right_ ? right : left;
        const Camera& second = invert_left_right_ ? left : right;
        renderer_->SetViewport(first_viewport);
        renderer_->RenderAllMeshes(first.ComputeProjection(), first.ComputeView(), time);
        renderer_->SetViewport(second_viewport);
        renderer_->RenderAllMeshes(second.ComputeProjection(), second.ComputeView(), time);
    };
    switch (stereo_) {
        case StereoEnum::NONE:
            renderer_->SetViewport({0, 0, width, height});
            renderer_->RenderAllMeshes(eye.ComputeProjection(), eye.ComputeView(), time);
            break;
        case StereoEnum::SIDE_BY_SIDE_HALF:
            // At 1920 x 1080 each eye gets 960 x 1080. The projection keeps the aspect ratio of
            // the full size, so each picture is squeezed to half its width.
            render_two_eyes({0, 0, width / 2, height}, {width / 2, 0, width / 2, height});
            break;
        case StereoEnum::SIDE_BY_SIDE_QUARTER:
            // At 1920 x 1080 each eye gets 960 x 540, which keeps the proportions and fills the
            // lower half, as OpenGL counts y from the bottom.
            render_two_eyes({0, 0, width / 2, height / 2}, {width / 2, 0, width / 2, height / 2});
            break;
        default:
            throw std::runtime_error(
                fmt::format("Unknown StereoEnum type {}.", static_cast<std::int32_t>(stereo_)));
    }

    const glm::uvec2 screen = ScreenSize(size_);
    renderer_->SetViewport({0, 0, screen.x, screen.y});
    renderer_->Display(time);
    renderer_->SetViewport({0, 0, width, height});
}

void Device::ScreenShot(const std::string& file) {
    LevelInterface& level = GetLevel();
    const ObjectId id = level.GetDefaultTextureId();
    // Id 0 stands for no default texture.
    if (id == 0) {
        throw std::runtime_error("no default texture.");
    }
    const TextureInterface& texture = level.GetTextureFromId(id);
    std::vector<std::uint8_t> pixels = texture.GetPixelsByte();
    // Only the shown region holds the picture: the rows from the bottom and
    // the columns from the left that it covers.
    const glm::uvec2 size = texture.GetSize();
    // A 1280 x 720 texture shown at half its size per axis gives 640 x 360. The lower bound of 1
    // keeps a tiny region from rounding to an empty image.
    const glm::uvec2 shown =
        glm::max(glm::uvec2(glm::round(glm::vec2(size) * ShownRegionOf(texture))), glm::uvec2(1));
    if (shown != size) {
        // Components equal bytes here because the pixels were read as 8-bit values.
        const std::size_t pixel = GetComponentsPerPixel(texture.GetPixelStructure());
        std::vector<std::uint8_t> cropped;
        cropped.reserve(std::size_t{shown.x} * shown.y * pixel);
        for (std::uint32_t row = 0; row < shown.y; ++row) {
            // Rows are stepped by the full texture width but copied at the shown width: with 1280
            // RGB pixels per row, row 2 starts at byte 7680.
            const auto start = pixels.begin() + static_cast<std::ptrdiff_t>(row * size.x * pixel);
            cropped.insert(cropped.end(), start,
                           start + static_cast<std::ptrdiff_t>(shown.x * pixel));
        }
        pixels = std::move(cropped);
    }
    file::Image image(shown, texture.GetPixelElementSize(), texture.GetPixelStructure());
    image.SetData(pixels.data());
    image.SaveImageFile(file);
}

void Device::SetStereo(StereoEnum stereo, float interocular_distance, const glm::vec3& focus_point,
                       bool invert_left_right) {
    // Takes effect at the next Display without a new renderer, since the eyes are computed afresh
    // for every frame.
    stereo_ = stereo;
    interocular_distance_ = interocular_distance;
    focus_point_ = focus_point;
    invert_left_right_ = invert_left_right;
}

std::unique_ptr<BufferInterface> Device::CreatePointBuffer(std::vector<float>&& points) {
    auto buffer = std::make_unique<Buffer>(GL_ARRAY_BUFFER, GL_STATIC_DRAW);
    buffer->Copy(points);
    return buffer;
}

std::unique_ptr<BufferInterface> Device::CreateIndexBuffer(std::vector<std::uint32_t>&& indices) {
    auto buffer = std::make_unique<Buffer>(GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW);
    buffer->Copy(indices);
    return buffer;
}

std::unique_ptr<StaticMeshInterface> Device::CreateStaticMesh(
    const StaticMeshParameter& parameter) {
    // The mesh is made against the current level, so this throws before Startup.
    return std::make_unique<StaticMesh>(GetLevel(), parameter);
}

std::unique_ptr<TextureInterface> Device::CreateTexture(const TextureParameter& parameter) {
    switch (parameter.map_type) {
        case TextureTypeEnum::TEXTURE_2D:
            return std::make_unique<Texture>(parameter);
        case TextureTypeEnum::TEXTURE_CUBE:
            return std::make_unique<TextureCubeMap>(parameter);
        case TextureTypeEnum::TEXTURE_3D:
            throw std::runtime_error("No 3D texture implemented yet!");
        default:
            throw std::runtime_error("Unknown texture type?");
    }
}

}  // namespace vessa::opengl
