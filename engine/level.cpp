/*
 * Stores a level's objects in one map per kind and keeps shared tables from name to id, id to name
 * and id to kind. The Add methods funnel into AddObject, which fills these tables, and Unregister
 * undoes the entries when a buffer is removed or a texture extracted. Failed name lookups log a
 * warning and give 0, an id no object has, whereas adding, removing or replacing with bad
 * arguments throws. Destroying a static mesh calls back into the level, which dictates the order
 * in the destructor and in ReplaceMesh.
 */
#include "engine/level.h"

#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "engine/map_at.h"
#include "engine/node_camera.h"

namespace vessa {

Level::Level(Logger& logger) : logger_(logger) {}

// Leaving this to member destruction would be too late: the name and kind tables are declared
// after static_meshes_, so they would already be gone when RemoveBuffer reaches Unregister.
Level::~Level() {
    // A static mesh removes its buffers from this level when it is destroyed,
    // so the meshes go one at a time while every table is still intact.
    while (!static_meshes_.empty()) {
        // Extracting first takes the entry out of the map, so the map is not in the middle of an
        // erase while the mesh's destructor calls back.
        auto static_mesh = static_meshes_.extract(static_meshes_.begin());
        static_mesh.mapped().reset();
    }
}

void Level::Warn(const char* text) const {
    logger_.GetLogger()->warn(text);
}

NodeInterface& Level::GetSceneNodeFromId(ObjectId id) const {
    return *MapAt(nodes_, id);
}

TextureInterface& Level::GetTextureFromId(ObjectId id) const {
    return *MapAt(textures_, id);
}

ProgramInterface& Level::GetProgramFromId(ObjectId id) const {
    return *MapAt(programs_, id);
}

MaterialInterface& Level::GetMaterialFromId(ObjectId id) const {
    return *MapAt(materials_, id);
}

BufferInterface& Level::GetBufferFromId(ObjectId id) const {
    return *MapAt(buffers_, id);
}

StaticMeshInterface& Level::GetStaticMeshFromId(ObjectId id) const {
    return *MapAt(static_meshes_, id);
}

// An empty name gives 0 even if an unnamed object was registered.
ObjectId Level::GetIdFromName(const std::string& name) const {
    if (name.empty()) {
        Warn("name is empty.");
        return 0;
    }
    const auto it = name_to_id_.find(name);
    if (it == name_to_id_.end()) {
        Warn(kInvalidMapKey);
        return 0;
    }
    return it->second;
}

std::optional<std::string> Level::GetNameFromId(ObjectId id) const {
    const auto it = id_to_name_.find(id);
    if (it == id_to_name_.end()) {
        Warn(kInvalidMapKey);
        return std::nullopt;
    }
    return it->second;
}

// The name is resolved at each call, so it may be set before the texture is added. Until both
// exist the result is 0 with a warning; the root node and camera work the same way.
ObjectId Level::GetDefaultTextureId() const {
    return GetIdFromName(default_texture_name_);
}

ObjectId Level::GetRootNodeId() const {
    return GetIdFromName(root_node_name_);
}

ObjectId Level::GetCameraId() const {
    return GetIdFromName(camera_name_);
}

// Children are not stored: each call scans all nodes for those whose parent name equals this
// node's current name. The result is in ascending id order, and it is empty for a leaf but nullopt
// for an unknown id.
std::optional<std::vector<ObjectId>> Level::GetChildIds(ObjectId id) const {
    const auto it = nodes_.find(id);
    if (it == nodes_.end()) {
        Warn(kInvalidMapKey);
        return std::nullopt;
    }
    const std::string name = it->second->GetName();
    std::vector<ObjectId> child_ids;
    for (const auto& [child_id, node] : nodes_) {
        // An empty parent name means "no parent", even below an unnamed node.
        const std::string& parent_name = node->GetParentName();
        if (!parent_name.empty() && parent_name == name) {
            child_ids.push_back(child_id);
        }
    }
    return child_ids;
}

ObjectId Level::GetParentId(ObjectId id) const {
    const auto it = nodes_.find(id);
    if (it == nodes_.end()) {
        Warn(kInvalidMapKey);
        return 0;
    }
    // A node without a parent has an empty parent name, so it also gives 0 and logs a warning.
    return GetIdFromName(it->second->GetParentName());
}

// Shared path of all Add methods. Names are checked against taken_names_ only, so order matters:
// after a texture "A", a program "A" throws. After a program "A" with id 1, a texture "A" is
// accepted as id 2, yet looking up "A" still gives 1.
template <typename Object>
ObjectId Level::AddObject(std::map<ObjectId, std::unique_ptr<Object>>& objects,
                          std::unique_ptr<Object>&& object, LevelObjectEnum kind,
                          ReserveName reserve_name) {
    // The id is taken first: a failed add still consumes it.
    const ObjectId id = ++counter_;
    if (!object) {
        throw std::runtime_error(fmt::format("Cannot add an empty object as #{}.", id));
    }
    // The name is copied at registration; renaming the object later does not change the tables.
    const std::string name = object->GetName();
    if (taken_names_.contains(name)) {
        throw std::runtime_error("Name: " + name + " is already in!");
    }
    if (reserve_name == ReserveName::YES) {
        taken_names_.insert(name);
    }
    // Nothing was stored before the checks passed, so a rejected object leaves the tables as they
    // were.
    objects.emplace(id, std::move(object));
    id_to_name_.emplace(id, name);
    // The first registration of a name keeps it.
    name_to_id_.emplace(name, id);
    id_to_kind_.emplace(id, kind);
    return id;
}

ObjectId Level::AddSceneNode(std::unique_ptr<NodeInterface>&& node) {
    return AddObject(nodes_, std::move(node), LevelObjectEnum::SCENE_NODE, ReserveName::YES);
}

ObjectId Level::AddTexture(std::unique_ptr<TextureInterface>&& texture) {
    return AddObject(textures_, std::move(texture), LevelObjectEnum::TEXTURE, ReserveName::YES);
}

ObjectId Level::AddProgram(std::unique_ptr<ProgramInterface>&& program) {
    return AddObject(programs_, std::move(program), LevelObjectEnum::PROGRAM, ReserveName::NO);
}

ObjectId Level::AddMaterial(std::unique_ptr<MaterialInterface>&& material) {
    return AddObject(materials_, std::move(material), LevelObjectEnum::MATERIAL, ReserveName::NO);
}

ObjectId Level::AddBuffer(std::unique_ptr<BufferInterface>&& buffer) {
    return AddObject(buffers_, std::move(buffer), LevelObjectEnum::BUFFER, ReserveName::NO);
}

ObjectId Level::AddStaticMesh(std::unique_ptr<StaticMeshInterface>&& static_mesh) {
    return AddObject(static_meshes_, std::move(static_mesh), LevelObjectEnum::STATIC_MESH,
                     ReserveName::YES);
}

// With a program "A" as id 1 and a buffer "A" as id 2, dropping 2 keeps "A" pointing to 1.
// Dropping 1 removes the name entry, and it is not handed on to 2.
void Level::Unregister(ObjectId id) {
    const auto name = id_to_name_.find(id);
    if (name != id_to_name_.end()) {
        // Only this object's own entry goes: a program registered earlier under
        // the same name must stay findable.
        const auto entry = name_to_id_.find(name->second);
        if (entry != name_to_id_.end() && entry->second == id) {
            name_to_id_.erase(entry);
        }
        // Erased last because the lookup above still reads the name through this iterator.
        id_to_name_.erase(name);
    }
    id_to_kind_.erase(id);
}

// Static meshes reach this from their destructors, so buffers_ and the name tables must still be
// alive then. A second removal of the same id throws.
void Level::RemoveBuffer(ObjectId id) {
    const auto it = buffers_.find(id);
    if (it == buffers_.end()) {
        throw std::runtime_error(fmt::format("No buffer with id #{}.", id));
    }
    buffers_.erase(it);
    Unregister(id);
}

void Level::AddMeshMaterial(ObjectId node_id, ObjectId material_id,
                            proto::SceneStaticMesh::RenderTimeEnum render_time) {
    // The entry's order is node, render time, material, unlike the parameters. Ids are not checked
    // and repeated entries are kept, in the order they were added.
    mesh_materials_.push_back({node_id, render_time, material_id});
}

std::vector<ObjectId> Level::GetTextureIds() const {
    std::vector<ObjectId> ids;
    ids.reserve(textures_.size());
    for (const auto& [id, texture] : textures_) {
        ids.push_back(id);
    }
    return ids;
}

std::unique_ptr<TextureInterface> Level::ExtractTexture(ObjectId id) {
    const auto it = textures_.find(id);
    if (it == textures_.end()) {
        return nullptr;
    }
    // The pointer is moved out before the erase, which would otherwise destroy the texture. A
    // second call with the same id returns null.
    std::unique_ptr<TextureInterface> texture = std::move(it->second);
    textures_.erase(it);
    // The name stays in taken_names_: it cannot be given to a new object.
    Unregister(id);
    return texture;
}

Camera& Level::GetCamera() const {
    return dynamic_cast<NodeCamera&>(GetSceneNodeFromId(GetCameraId())).GetCamera();
}

LevelObjectEnum Level::GetKindFromId(ObjectId id) const {
    return MapAt(id_to_kind_, id);
}

void Level::UpdateTexture(std::vector<std::uint8_t>&& pixels, glm::uvec2 size,
                          std::uint8_t bytes_per_pixel, ObjectId id) {
    const auto it = textures_.find(id);
    if (it == textures_.end()) {
        throw std::runtime_error(fmt::format("trying to replace {} but no texture there yet?", id));
    }
    if (!it->second) {
        throw std::runtime_error(fmt::format("Invalid texture tried to be updated {}.", id));
    }
    // The pixel memory is handed over as an rvalue, so the caller should not count on its vector
    // afterwards.
    it->second->Update(std::move(pixels), size, bytes_per_pixel);
}

// The checks come before the old mesh is touched, so a failed call leaves it in place. The id,
// kind and registered name stay as they were; the new mesh's own name is not entered in the
// tables.
void Level::ReplaceMesh(std::unique_ptr<StaticMeshInterface>&& static_mesh, ObjectId id) {
    if (!static_mesh) {
        throw std::runtime_error(fmt::format("Cannot replace mesh #{} by an empty mesh.", id));
    }
    const auto it = static_meshes_.find(id);
    if (it == static_meshes_.end()) {
        throw std::runtime_error(fmt::format("trying to replace {} by {} but no mesh there yet?",
                                             static_mesh->GetName(), id));
    }
    // The old mesh removes its buffers from the level as it goes.
    it->second.reset();
    it->second = std::move(static_mesh);
}

}  // namespace vessa
