#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/buffer_interface.h"
#include "engine/camera.h"
#include "engine/material_interface.h"
#include "engine/name_interface.h"
#include "engine/node_interface.h"
#include "engine/object_id.h"
#include "engine/program_interface.h"
#include "engine/proto/scene.pb.h"
#include "engine/static_mesh_interface.h"
#include "engine/texture_interface.h"

namespace vessa {

// Kind of the object behind an id.
enum class LevelObjectEnum : std::int32_t {
    NONE = 0,
    SCENE_NODE = 1,
    TEXTURE = 2,
    PROGRAM = 3,
    MATERIAL = 4,
    BUFFER = 5,
    STATIC_MESH = 6,
};

// One drawable mesh node and the material it is drawn with (0: the node only
// clears its target).
struct MeshMaterialEntry {
    ObjectId node_id = 0;
    proto::SceneStaticMesh::RenderTimeEnum render_time = proto::SceneStaticMesh::PER_FRAME;
    ObjectId material_id = 0;

    bool operator==(const MeshMaterialEntry&) const = default;
};

// The registry owning every rendering object of a scene. Objects are found by
// id at each use; nobody else keeps pointers to them across frames.
//
// Lookups by id raise std::out_of_range "invalid map<K, T> key" for an id that
// is not of the asked kind. Lookups by name return 0 (or no value) and log a
// warning. The lookups are const: they do not change the registry, but hand out
// the objects it owns for use.
class LevelInterface : public NameInterface {
  public:
    virtual NodeInterface& GetSceneNodeFromId(ObjectId id) const = 0;
    virtual TextureInterface& GetTextureFromId(ObjectId id) const = 0;
    virtual ProgramInterface& GetProgramFromId(ObjectId id) const = 0;
    virtual MaterialInterface& GetMaterialFromId(ObjectId id) const = 0;
    virtual BufferInterface& GetBufferFromId(ObjectId id) const = 0;
    virtual StaticMeshInterface& GetStaticMeshFromId(ObjectId id) const = 0;
    virtual std::vector<MeshMaterialEntry> GetMeshMaterialList() const = 0;
    virtual ObjectId GetIdFromName(const std::string& name) const = 0;
    virtual std::optional<std::string> GetNameFromId(ObjectId id) const = 0;
    virtual ObjectId GetDefaultTextureId() const = 0;
    virtual void SetRootNodeName(const std::string& name) = 0;
    virtual ObjectId GetRootNodeId() const = 0;
    virtual void SetCameraName(const std::string& name) = 0;
    virtual void SetDefaultTextureName(const std::string& name) = 0;
    virtual ObjectId GetCameraId() const = 0;
    // Scene nodes whose parent is node id, ascending; no value if id is not a node.
    virtual std::optional<std::vector<ObjectId>> GetChildIds(ObjectId id) const = 0;
    virtual ObjectId GetParentId(ObjectId id) const = 0;
    virtual ObjectId GetQuadMeshId() const = 0;
    virtual void SetQuadMeshId(ObjectId id) = 0;
    virtual ObjectId GetCubeMeshId() const = 0;
    virtual void SetCubeMeshId(ObjectId id) = 0;
    // The add operations take the object over only when they succeed; a failed
    // add still consumes its id.
    virtual ObjectId AddSceneNode(std::unique_ptr<NodeInterface>&& node) = 0;
    virtual ObjectId AddTexture(std::unique_ptr<TextureInterface>&& texture) = 0;
    virtual ObjectId AddProgram(std::unique_ptr<ProgramInterface>&& program) = 0;
    virtual ObjectId AddMaterial(std::unique_ptr<MaterialInterface>&& material) = 0;
    virtual ObjectId AddBuffer(std::unique_ptr<BufferInterface>&& buffer) = 0;
    virtual void RemoveBuffer(ObjectId id) = 0;
    virtual ObjectId AddStaticMesh(std::unique_ptr<StaticMeshInterface>&& static_mesh) = 0;
    virtual void AddMeshMaterial(ObjectId node_id, ObjectId material_id,
                                 proto::SceneStaticMesh::RenderTimeEnum render_time) = 0;
    virtual std::vector<ObjectId> GetTextureIds() const = 0;
    // Hands a texture over to the caller; its name stays reserved.
    virtual std::unique_ptr<TextureInterface> ExtractTexture(ObjectId id) = 0;
    // The camera of the node named by the camera name.
    virtual Camera& GetCamera() const = 0;
    virtual LevelObjectEnum GetKindFromId(ObjectId id) const = 0;
    virtual void UpdateTexture(std::vector<std::uint8_t>&& pixels, glm::uvec2 size,
                               std::uint8_t bytes_per_pixel, ObjectId id) = 0;
    // Destroys the mesh of id and stores mesh under the same id and name.
    virtual void ReplaceMesh(std::unique_ptr<StaticMeshInterface>&& static_mesh, ObjectId id) = 0;
};

}  // namespace vessa
