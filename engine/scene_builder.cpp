/*
 * Turns the messages of a level description into nodes registered in a level. BuildSceneTree
 * stores the camera and root names, then passes each element to the Add function of its kind,
 * which creates a node, names it and hands its ownership to the level in exchange for an id, 0
 * being treated as not registered. Parents are given by name and are not looked up here while
 * nodes are added, so the search for cycles runs last, over the registered nodes. Failures either
 * return false or throw, and neither way removes what was registered before.
 */
#include "engine/scene_builder.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/camera.h"
#include "engine/math_conversion.h"
#include "engine/mesh_file.h"
#include "engine/node_camera.h"
#include "engine/node_light.h"
#include "engine/node_lookup.h"
#include "engine/node_matrix.h"
#include "engine/node_static_mesh.h"
#include "engine/opengl/buffer.h"
#include "engine/opengl/static_mesh.h"

namespace vessa::proto {

namespace {

// Names the node, gives it its parent and registers it.
ObjectId AddNode(std::unique_ptr<NodeInterface> node, const std::string& name,
                 const std::string& parent, LevelInterface& level) {
    // Name and parent are set before the move, since node is empty afterwards and the level should
    // receive it complete.
    node->SetName(name);
    node->SetParentName(parent);
    return level.AddSceneNode(std::move(node));
}

// A node drawing the mesh with the material: registered, then listed as drawn.
bool AddMeshNode(const SceneStaticMesh& element, ObjectId mesh_id, ObjectId material_id,
                 LevelInterface& level) {
    // The mesh id is stored in the node itself, while the material is tied to the node afterwards,
    // once the level has given it an id.
    const ObjectId node_id = AddNode(std::make_unique<NodeStaticMesh>(GetFunctor(level), mesh_id),
                                     element.name(), element.parent(), level);
    // AddSceneMatrix, AddSceneCamera and AddSceneLight turn id 0 into false; here it throws,
    // before a 0 could be listed as a drawn node.
    if (node_id == 0) {
        throw std::runtime_error("No scene Id.");
    }
    // The material goes with the node's id rather than the mesh's, so nodes sharing one built-in
    // mesh can each be given their own.
    level.AddMeshMaterial(node_id, material_id, element.render_time_enum());
    return true;
}

// Adds a node that has neither mesh nor material (both ids are 0) and carries only clear flags. It
// is still listed through AddMeshMaterial, with the element's render time, like the nodes that
// draw. The element's parent is not read, which is why ParentNames skips these elements.
bool AddCleanBuffer(const SceneStaticMesh& element, LevelInterface& level) {
    std::int32_t clean_flags = 0;
    for (const int value : element.clean_buffer().values()) {
        // The enumerators serve directly as bit masks, so they must not share bits. Other values
        // are ignored, a repeated one changes nothing, and an empty list leaves the flags at 0.
        if (value == CleanBuffer::CLEAR_COLOR || value == CleanBuffer::CLEAR_DEPTH) {
            clean_flags |= value;
        }
    }
    auto node = std::make_unique<NodeStaticMesh>(GetFunctor(level), 0);
    node->SetCleanFlags(clean_flags);
    node->SetName(element.name());
    const ObjectId node_id = level.AddSceneNode(std::move(node));
    if (node_id == 0) {
        throw std::runtime_error("No scene Id.");
    }
    level.AddMeshMaterial(node_id, 0, element.render_time_enum());
    return true;
}

// Creates only a node, for a cube or quad mesh the level supplies. A level without that mesh gives
// false, whereas an unusable enum value or an unknown material throws.
bool AddBuiltInMesh(const SceneStaticMesh& element, LevelInterface& level) {
    ObjectId mesh_id = 0;
    switch (element.mesh_enum()) {
        case SceneStaticMesh::INVALID:
            throw std::runtime_error("Didn't find any mesh file name or any enum.");
        case SceneStaticMesh::CUBE:
            mesh_id = level.GetCubeMeshId();
            break;
        case SceneStaticMesh::QUAD:
            mesh_id = level.GetQuadMeshId();
            break;
        default:
            throw std::runtime_error(
                fmt::format("unknown mesh enum value: {}", static_cast<int>(element.mesh_enum())));
    }
    // Returning here keeps id 0 from reaching GetStaticMeshFromId.
    if (mesh_id == 0) return false;
    StaticMeshInterface& static_mesh = level.GetStaticMeshFromId(mesh_id);
    // The material is looked up right now, so it must be in the level under its name before the
    // scene is built.
    const ObjectId material_id = level.GetIdFromName(element.material_name());
    if (material_id == 0) {
        throw std::runtime_error(
            fmt::format("Couldn't find any material for this mesh: [{}].", static_mesh.GetName()));
    }
    // The built-in meshes are shared: the last primitive given applies to all.
    static_mesh.SetRenderPrimitive(element.render_primitive_enum());
    return AddMeshNode(element, mesh_id, material_id, level);
}

// The loader registers the nodes itself and returns their ids, since one file may hold several
// meshes. What remains is to give each mesh its primitive and name, and each node its parent. A
// file that yields no node counts as a failure.
bool AddMeshFile(const SceneStaticMesh& element, LevelInterface& level) {
    const std::vector<ObjectId> node_ids = file::LoadStaticMeshesFromFile(
        level, "asset/model/" + element.file_name(), element.name(), element.material_name());
    if (node_ids.empty()) return false;
    for (std::size_t k = 0; k < node_ids.size(); ++k) {
        NodeInterface& node = level.GetSceneNodeFromId(node_ids[k]);
        StaticMeshInterface& static_mesh = level.GetStaticMeshFromId(node.GetLocalMesh());
        static_mesh.SetRenderPrimitive(element.render_primitive_enum());
        // The index keeps the mesh names apart: an element "car" that gives three nodes has meshes
        // "car.0", "car.1" and "car.2".
        static_mesh.SetName(fmt::format("{}.{}", element.name(), k));
        node.SetParentName(element.parent());
    }
    return true;
}

// Registers an empty buffer and returns its id. GL_STREAM_DRAW hints to OpenGL that the content
// will be replaced often.
ObjectId AddStreamBuffer(LevelInterface& level, GLenum target, const std::string& name) {
    auto buffer = std::make_unique<opengl::Buffer>(target, GL_STREAM_DRAW);
    buffer->SetName(name);
    return level.AddBuffer(std::move(buffer));
}

// The buffers start empty; a plugin finds them by name and fills them.
bool AddPluginMesh(const SceneStaticMesh& element, LevelInterface& level) {
    // The steps depend on each other: the buffers must be registered first because the mesh is
    // created from their ids, and the mesh before the node that refers to it. For an element
    // "cloud" the buffers are "point.cloud", "normal.cloud", "index.cloud" and "color.cloud", the
    // mesh is "mesh.cloud" and the node plain "cloud". Changing a prefix breaks any plugin that
    // looks for the old name.
    const std::string& name = element.name();
    StaticMeshParameter parameter;
    parameter.point_buffer_id = AddStreamBuffer(level, GL_ARRAY_BUFFER, "point." + name);
    parameter.point_buffer_size = 3;
    parameter.normal_buffer_id = AddStreamBuffer(level, GL_ARRAY_BUFFER, "normal." + name);
    parameter.normal_buffer_size = 3;
    parameter.index_buffer_id = AddStreamBuffer(level, GL_ELEMENT_ARRAY_BUFFER, "index." + name);
    parameter.color_buffer_id = AddStreamBuffer(level, GL_ARRAY_BUFFER, "color." + name);
    parameter.color_buffer_size = 3;
    // Only the component count is set: no texture buffer is created, so its id stays 0, meaning
    // absent.
    parameter.texture_buffer_size = 2;
    // A starting value only; the element's own primitive replaces it once the material has been
    // found.
    parameter.render_primitive_enum = SceneStaticMesh::POINT;
    auto static_mesh = std::make_unique<opengl::StaticMesh>(level, parameter);
    static_mesh->SetName("mesh." + name);
    const ObjectId mesh_id = level.AddStaticMesh(std::move(static_mesh));
    const ObjectId material_id = level.GetIdFromName(element.material_name());
    if (material_id == 0) return false;
    level.GetStaticMeshFromId(mesh_id).SetRenderPrimitive(element.render_primitive_enum());
    return AddMeshNode(element, mesh_id, material_id, level);
}

// The parent names the scene elements give (clean-buffer nodes take none).
std::set<std::string> ParentNames(const SceneTree& scene_tree) {
    std::set<std::string> names;
    const auto add = [&names](const std::string& name) {
        // An empty name means no parent, so it must not be looked up as a node. The set keeps a
        // parent shared by many elements once.
        if (!name.empty()) names.insert(name);
    };
    for (const auto& element : scene_tree.scene_matrices()) add(element.parent());
    for (const auto& element : scene_tree.scene_static_meshes()) {
        if (!element.has_clean_buffer()) add(element.parent());
    }
    for (const auto& element : scene_tree.scene_cameras()) add(element.parent());
    for (const auto& element : scene_tree.scene_lights()) add(element.parent());
    return names;
}

// Transforms walk up through parent names at every frame, so a node that is its
// own ancestor would recurse until the stack overflows. Every node of such a
// cycle is the parent of the next one, so the walks start from the parent names.
void RefuseParentCycles(const SceneTree& scene_tree, const LevelInterface& level) {
    // Maps a node's name to its parent's name. Names the level doesn't know, or knows as something
    // other than a scene node, are left out, so a walk that arrives at one simply ends there.
    std::map<std::string, std::string> parent_of;
    for (const std::string& name : ParentNames(scene_tree)) {
        const ObjectId id = level.GetIdFromName(name);
        if (id != 0 && level.GetKindFromId(id) == LevelObjectEnum::SCENE_NODE) {
            // The parent is read from the registered node, not from the element, so the check
            // follows the names the level really holds.
            parent_of.emplace(name, level.GetSceneNodeFromId(id).GetParentName());
        }
    }
    // Names whose walk is known to end. Sharing them between starts lets a later walk stop at the
    // first such name instead of repeating the rest of the chain.
    std::set<std::string> reach_the_top;
    for (const auto& [start, unused] : parent_of) {
        std::vector<std::string> path;
        for (auto it = parent_of.find(start);
             it != parent_of.end() && !reach_the_top.contains(it->first);
             it = parent_of.find(it->second)) {
            // Meeting a name already on the path closes a cycle, and only the part from its first
            // occurrence is reported. With a's parent b, b's parent c and c's parent b, the path
            // is a, b, c when b comes up again, so the message shows "b -> c -> b" without a. A
            // node that is its own parent gives "a -> a".
            const auto seen = std::find(path.begin(), path.end(), it->first);
            if (seen != path.end()) {
                std::vector<std::string> cycle(seen, path.end());
                cycle.push_back(it->first);
                throw std::runtime_error(fmt::format("Scene node [{}] is its own ancestor: {}.",
                                                     it->first, fmt::join(cycle, " -> ")));
            }
            path.push_back(it->first);
        }
        // Reached only when the walk left the map or met a known name, so everything on the path
        // ends too.
        reach_the_top.insert(path.begin(), path.end());
    }
}

}  // namespace

// A matrix is preferred, then a quaternion. With neither, the node gets the identity, which leaves
// its children unmoved and makes it useful as a plain group.
bool AddSceneMatrix(const SceneMatrix& scene_matrix, LevelInterface& level) {
    std::unique_ptr<NodeMatrix> node;
    if (scene_matrix.has_matrix()) {
        node = std::make_unique<NodeMatrix>(GetFunctor(level), ToMat4(scene_matrix.matrix()));
    } else if (scene_matrix.has_quaternion()) {
        node = std::make_unique<NodeMatrix>(GetFunctor(level), ToQuat(scene_matrix.quaternion()));
    } else {
        node = std::make_unique<NodeMatrix>(GetFunctor(level), glm::mat4(1.0f));
    }
    return AddNode(std::move(node), scene_matrix.name(), scene_matrix.parent(), level) != 0;
}

bool AddSceneStaticMesh(const SceneStaticMesh& scene_static_mesh, LevelInterface& level) {
    switch (scene_static_mesh.mesh_oneof_case()) {
        case SceneStaticMesh::kCleanBuffer:
            return AddCleanBuffer(scene_static_mesh, level);
        case SceneStaticMesh::kMeshEnum:
            return AddBuiltInMesh(scene_static_mesh, level);
        case SceneStaticMesh::kFileName:
            return AddMeshFile(scene_static_mesh, level);
        case SceneStaticMesh::kMultiPlugin:
            return AddPluginMesh(scene_static_mesh, level);
        // None of the four sources is set; the false makes BuildSceneTree stop.
        default:
            return false;
    }
}

bool AddSceneCamera(const SceneCamera& scene_camera, LevelInterface& level) {
    // Protobuf reads an unset number as 0 when no other default is declared, so the exact
    // comparison catches a forgotten field. The remaining camera values are passed on unchecked.
    if (scene_camera.fov_degrees() == 0.0f) {
        throw std::runtime_error("Need field of view degrees in camera.");
    }
    Camera camera(ToVec3(scene_camera.position()), ToVec3(scene_camera.target()),
                  ToVec3(scene_camera.up()), scene_camera.fov_degrees(),
                  scene_camera.aspect_ratio(), scene_camera.near_clip(), scene_camera.far_clip(),
                  1);
    return AddNode(std::make_unique<NodeCamera>(GetFunctor(level), std::move(camera)),
                   scene_camera.name(), scene_camera.parent(), level) != 0;
}

bool AddSceneLight(const SceneLight& scene_light, LevelInterface& level) {
    std::unique_ptr<NodeLight> node;
    // The vector handed to the node is a position for a point light and a direction for a
    // directional one; the message's other vector is ignored.
    switch (scene_light.light_type()) {
        case SceneLight::POINT:
            node = std::make_unique<NodeLight>(GetFunctor(level), 2, ToVec3(scene_light.position()),
                                               ToVec3(scene_light.color()));
            break;
        case SceneLight::DIRECTIONAL:
            node = std::make_unique<NodeLight>(
                GetFunctor(level), 3, ToVec3(scene_light.direction()), ToVec3(scene_light.color()));
            break;
        default:
            throw std::runtime_error(fmt::format("Unknown scene light type {}",
                                                 static_cast<int>(scene_light.light_type())));
    }
    return AddNode(std::move(node), scene_light.name(), scene_light.parent(), level) != 0;
}

bool BuildSceneTree(const SceneTree& scene_tree, LevelInterface& level) {
    level.SetCameraName(scene_tree.default_camera_name());
    level.SetRootNodeName(scene_tree.default_root_name());
    for (const SceneMatrix& element : scene_tree.scene_matrices()) {
        if (!AddSceneMatrix(element, level)) return false;
    }
    for (const SceneStaticMesh& element : scene_tree.scene_static_meshes()) {
        if (!AddSceneStaticMesh(element, level)) return false;
    }
    for (const SceneCamera& element : scene_tree.scene_cameras()) {
        if (!AddSceneCamera(element, level)) return false;
    }
    for (const SceneLight& element : scene_tree.scene_lights()) {
        if (!AddSceneLight(element, level)) return false;
    }
    // Must follow all four lists, because a cycle can run through nodes of different kinds. It is
    // skipped when an element fails, as the build has returned by then.
    RefuseParentCycles(scene_tree, level);
    return true;
}

}  // namespace vessa::proto
