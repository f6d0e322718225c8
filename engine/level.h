#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/level_interface.h"
#include "engine/logger.h"

namespace vessa {

// The level registry. Every object gets the next id of one counter, whatever
// its kind. Names of scene nodes, textures and static meshes are reserved for
// the level's lifetime: no later object of any kind may use them. Programs,
// materials and buffers may share a name among themselves; a name then finds
// the first object registered under it.
class Level : public LevelInterface {
  public:
    explicit Level(Logger& logger = Logger::GetInstance());
    // Static meshes go first, while the buffers they remove are still there.
    ~Level() override;

    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    NodeInterface& GetSceneNodeFromId(ObjectId id) const override;
    TextureInterface& GetTextureFromId(ObjectId id) const override;
    ProgramInterface& GetProgramFromId(ObjectId id) const override;
    MaterialInterface& GetMaterialFromId(ObjectId id) const override;
    BufferInterface& GetBufferFromId(ObjectId id) const override;
    StaticMeshInterface& GetStaticMeshFromId(ObjectId id) const override;
    std::vector<MeshMaterialEntry> GetMeshMaterialList() const override { return mesh_materials_; }
    ObjectId GetIdFromName(const std::string& name) const override;
    std::optional<std::string> GetNameFromId(ObjectId id) const override;
    ObjectId GetDefaultTextureId() const override;
    void SetRootNodeName(const std::string& name) override { root_node_name_ = name; }
    ObjectId GetRootNodeId() const override;
    void SetCameraName(const std::string& name) override { camera_name_ = name; }
    void SetDefaultTextureName(const std::string& name) override { default_texture_name_ = name; }
    ObjectId GetCameraId() const override;
    std::optional<std::vector<ObjectId>> GetChildIds(ObjectId id) const override;
    ObjectId GetParentId(ObjectId id) const override;
    ObjectId GetQuadMeshId() const override { return quad_mesh_id_; }
    void SetQuadMeshId(ObjectId id) override { quad_mesh_id_ = id; }
    ObjectId GetCubeMeshId() const override { return cube_mesh_id_; }
    void SetCubeMeshId(ObjectId id) override { cube_mesh_id_ = id; }
    ObjectId AddSceneNode(std::unique_ptr<NodeInterface>&& node) override;
    ObjectId AddTexture(std::unique_ptr<TextureInterface>&& texture) override;
    ObjectId AddProgram(std::unique_ptr<ProgramInterface>&& program) override;
    ObjectId AddMaterial(std::unique_ptr<MaterialInterface>&& material) override;
    ObjectId AddBuffer(std::unique_ptr<BufferInterface>&& buffer) override;
    void RemoveBuffer(ObjectId id) override;
    ObjectId AddStaticMesh(std::unique_ptr<StaticMeshInterface>&& static_mesh) override;
    void AddMeshMaterial(ObjectId node_id, ObjectId material_id,
                         proto::SceneStaticMesh::RenderTimeEnum render_time) override;
    std::vector<ObjectId> GetTextureIds() const override;
    // An id that is not a texture of the level gives an empty pointer.
    std::unique_ptr<TextureInterface> ExtractTexture(ObjectId id) override;
    // A camera name naming another kind of node raises std::bad_cast.
    Camera& GetCamera() const override;
    LevelObjectEnum GetKindFromId(ObjectId id) const override;
    void UpdateTexture(std::vector<std::uint8_t>&& pixels, glm::uvec2 size,
                       std::uint8_t bytes_per_pixel, ObjectId id) override;
    void ReplaceMesh(std::unique_ptr<StaticMeshInterface>&& static_mesh, ObjectId id) override;

  private:
    enum class ReserveName { NO, YES };

    template <typename Object>
    ObjectId AddObject(std::map<ObjectId, std::unique_ptr<Object>>& objects,
                       std::unique_ptr<Object>&& object, LevelObjectEnum kind,
                       ReserveName reserve_name);
    // Forgets id in the name and kind tables.
    void Unregister(ObjectId id);
    void Warn(const char* text) const;

    // The members are destroyed in the reverse of this order, which is the order
    // the registry's users rely on (after the static meshes, see ~Level).
    Logger& logger_;
    ObjectId counter_ = 0;
    ObjectId quad_mesh_id_ = 0;
    ObjectId cube_mesh_id_ = 0;
    std::string name_;
    std::string default_texture_name_;
    std::string root_node_name_;
    std::string camera_name_;
    std::map<ObjectId, std::unique_ptr<NodeInterface>> nodes_;
    std::map<ObjectId, std::unique_ptr<TextureInterface>> textures_;
    std::map<ObjectId, std::unique_ptr<ProgramInterface>> programs_;
    std::map<ObjectId, std::unique_ptr<MaterialInterface>> materials_;
    std::map<ObjectId, std::unique_ptr<BufferInterface>> buffers_;
    std::map<ObjectId, std::unique_ptr<StaticMeshInterface>> static_meshes_;
    std::set<std::string> taken_names_;
    std::map<std::string, ObjectId> name_to_id_;
    std::map<ObjectId, std::string> id_to_name_;
    std::map<ObjectId, LevelObjectEnum> id_to_kind_;
    std::vector<MeshMaterialEntry> mesh_materials_;
};

}  // namespace vessa
