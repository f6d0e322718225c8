// What the rest of the engine relies on in the shape of the interfaces: they
// are abstract, named where they should be, and destroyed through their base
// only where ownership passes through it.
#include <type_traits>

#include "engine/bind_interface.h"
#include "engine/buffer_interface.h"
#include "engine/device_interface.h"
#include "engine/input_interface.h"
#include "engine/level_interface.h"
#include "engine/material_interface.h"
#include "engine/name_interface.h"
#include "engine/node_interface.h"
#include "engine/plugin_interface.h"
#include "engine/program_interface.h"
#include "engine/renderer_interface.h"
#include "engine/static_mesh_interface.h"
#include "engine/texture_interface.h"
#include "engine/uniform_interface.h"
#include "engine/window_interface.h"

namespace vessa {
namespace {

template <typename... Interfaces>
constexpr bool kAbstractWithVirtualDestructor = ((std::is_abstract_v<Interfaces> &&
                                                  std::has_virtual_destructor_v<Interfaces>)&&...);

template <typename... Interfaces>
constexpr bool kNamed = (std::is_base_of_v<NameInterface, Interfaces> && ...);

static_assert(
    kAbstractWithVirtualDestructor<
        NameInterface, LevelInterface, NodeInterface, TextureInterface, ProgramInterface,
        MaterialInterface, StaticMeshInterface, BufferInterface, UniformInterface, DeviceInterface,
        WindowInterface, InputInterface, PluginInterface, RendererInterface>);
static_assert(kNamed<LevelInterface, NodeInterface, TextureInterface, ProgramInterface,
                     MaterialInterface, StaticMeshInterface, BufferInterface, PluginInterface>);
static_assert(!std::is_base_of_v<NameInterface, UniformInterface> &&
              !std::is_base_of_v<NameInterface, DeviceInterface> &&
              !std::is_base_of_v<NameInterface, WindowInterface>);

// GPU objects are never destroyed through their binding interface.
static_assert(std::is_abstract_v<BindInterface>);
static_assert(!std::is_destructible_v<BindInterface>);
static_assert(!std::has_virtual_destructor_v<BindInterface>);

// Numbers shared with files and with the back ends.
static_assert(static_cast<int>(LevelObjectEnum::STATIC_MESH) == 6);
static_assert(static_cast<int>(WindowEnum::SDL2) == 1 && static_cast<int>(DeviceEnum::VULKAN) == 1);
static_assert(static_cast<int>(FullScreenEnum::FULLSCREEN_DESKTOP) == 2);
static_assert(static_cast<int>(StereoEnum::SIDE_BY_SIDE_QUARTER) == 3);
static_assert(static_cast<int>(TextureTypeEnum::TEXTURE_CUBE) == 2);
static_assert(static_cast<int>(GenerateEnum::GENERATE_NORMAL) == 3);

}  // namespace
}  // namespace vessa
