/*
 * Reads an OBJ or PLY file and makes its shapes drawable in a level. Each shape passes through the
 * same chain: vertex arrays are uploaded into buffers, a static mesh is built from the buffer ids,
 * a node is built from the mesh id, and the node id is registered with a material. The order is
 * fixed because each step needs the id returned by the one before, and the level owns what is
 * added along the way.
 */
#include "engine/mesh_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include <GL/glew.h>
#include <fmt/format.h>

#include "engine/file.h"
#include "engine/logger.h"
#include "engine/mesh_file_reader.h"
#include "engine/node_static_mesh.h"
#include "engine/opengl/buffer.h"
#include "engine/opengl/static_mesh.h"

namespace vessa::file {

namespace {

// The lookup the nodes of mesh files resolve their parents with.
NodeLookup MeshNodeLookup(const LevelInterface& level) {
    // The level is captured by reference, so the lookup must not be used after the level is gone.
    // An unknown name throws instead of giving null, and the name of something other than a node
    // fails in GetSceneNodeFromId with std::out_of_range.
    return [&level](const std::string& name) -> NodeInterface* {
        const ObjectId id = level.GetIdFromName(name);
        if (id == 0) {
            throw std::runtime_error(fmt::format("no id for name: {}", name));
        }
        return &level.GetSceneNodeFromId(id);
    };
}

// Uploads values into a new buffer owned by the level and returns its id. The size passed on is in
// bytes: 4 points flattened to 12 floats make 48 bytes. An empty vector gives a buffer of 0 bytes
// that still takes up its name.
template <typename Value>
ObjectId AddStaticBuffer(LevelInterface& level, GLenum target, const std::vector<Value>& values,
                         const std::string& name) {
    auto buffer = std::make_unique<opengl::Buffer>(target, GL_STATIC_DRAW);
    buffer->Bind();
    buffer->Copy(values.size() * sizeof(Value), values.data());
    buffer->UnBind();
    buffer->SetName(name);
    return level.AddBuffer(std::move(buffer));
}

// Lays the components end to end, as a vertex buffer expects them: (1,2,3) and (4,5,6) become
// 1,2,3,4,5,6. The vector type's own length sets the stride, so the same code serves two- and
// three-component vectors.
template <typename Vector>
std::vector<float> Flatten(const std::vector<Vector>& vectors) {
    std::vector<float> values;
    values.reserve(vectors.size() * Vector::length());
    for (const Vector& vector : vectors) {
        for (int i = 0; i < Vector::length(); ++i) values.push_back(vector[i]);
    }
    return values;
}

// Drawing reads a vertex for every index: one past the points would be read
// beyond the end of the buffers.
void CheckIndices(const PlyMesh& mesh, const std::filesystem::path& path) {
    for (const std::uint32_t index : mesh.indices) {
        // Indices count from 0, so with 4 points 3 is the last valid one and 4 already throws.
        if (index >= mesh.points.size()) {
            throw std::runtime_error(fmt::format("PLY: index {} of {} is past its {} points.",
                                                 index, path.string(), mesh.points.size()));
        }
    }
}

}  // namespace

std::vector<ObjectId> LoadStaticMeshesFromFile(LevelInterface& level,
                                               const std::filesystem::path& path,
                                               const std::string& name,
                                               const std::string& material_name) {
    // The extension is compared as written, so ".OBJ" matches neither branch. The search for the
    // file runs first, even for an extension that is then turned down.
    const std::filesystem::path extension = path.extension();
    const std::filesystem::path found = FindFile(path);
    if (extension == ".obj") {
        return LoadStaticMeshesFromObjFile(level, found, name, material_name);
    }
    if (extension == ".ply") {
        return {LoadStaticMeshFromPlyFile(level, found, name, material_name)};
    }
    return {};
}

std::vector<ObjectId> LoadStaticMeshesFromObjFile(LevelInterface& level,
                                                  const std::filesystem::path& path,
                                                  const std::string& name,
                                                  const std::string& material_name) {
    const std::vector<ObjMesh> meshes = ReadObjFile(path);
    std::vector<ObjectId> material_ids;
    // The list ends up with one id or none. An empty or unknown material name leaves it empty, and
    // the nodes are then registered with material 0.
    if (!material_name.empty()) {
        if (const ObjectId id = level.GetIdFromName(material_name); id != 0) {
            material_ids.push_back(id);
        }
    }
    Logger::GetInstance().GetLogger()->info("Found in obj<{}> : {} meshes.", path.string(),
                                            meshes.size());
    std::vector<ObjectId> node_ids;
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        const ObjMesh& mesh = meshes[k];
        std::vector<float> points;
        std::vector<float> normals;
        std::vector<float> texture_coordinates;
        points.reserve(mesh.vertices.size() * 3);
        normals.reserve(mesh.vertices.size() * 3);
        texture_coordinates.reserve(mesh.vertices.size() * 2);
        // Each vertex adds to all three arrays, so they stay in step and one index addresses them
        // all: vertex 5 has its position at floats 15 to 17 and its texture coordinate at 10 and
        // 11.
        for (const ObjVertex& vertex : mesh.vertices) {
            points.insert(points.end(), {vertex.position.x, vertex.position.y, vertex.position.z});
            normals.insert(normals.end(), {vertex.normal.x, vertex.normal.y, vertex.normal.z});
            texture_coordinates.insert(texture_coordinates.end(),
                                       {vertex.texture_coordinate.x, vertex.texture_coordinate.y});
        }

        StaticMeshParameter parameter;
        parameter.point_buffer_id =
            AddStaticBuffer(level, GL_ARRAY_BUFFER, points, fmt::format("{}.{}.point", name, k));
        // The sizes here are components per vertex, not bytes or vertex counts, and must match
        // what was pushed into the arrays above.
        parameter.point_buffer_size = 3;
        parameter.color_buffer_size = 3;
        parameter.normal_buffer_id =
            AddStaticBuffer(level, GL_ARRAY_BUFFER, normals, fmt::format("{}.{}.normal", name, k));
        parameter.normal_buffer_size = 3;
        parameter.texture_buffer_id = AddStaticBuffer(level, GL_ARRAY_BUFFER, texture_coordinates,
                                                      fmt::format("{}.{}.texture", name, k));
        parameter.texture_buffer_size = 2;
        parameter.index_buffer_id = AddStaticBuffer(level, GL_ELEMENT_ARRAY_BUFFER, mesh.indices,
                                                    fmt::format("{}.{}.index", name, k));
        parameter.render_primitive_enum = proto::SceneStaticMesh::TRIANGLE;
        auto static_mesh = std::make_unique<opengl::StaticMesh>(level, parameter);

        ObjectId material_id = 0;
        if (material_ids.size() == 1) {
            material_id = material_ids.front();
        } else if (material_ids.size() > 1) {
            throw std::runtime_error("should only have 1 material here.");
        }

        static_mesh->SetName(fmt::format("{}.{}", name, k));
        const ObjectId mesh_id = level.AddStaticMesh(std::move(static_mesh));
        // A failed add ends the whole load with an empty list, even when earlier shapes are
        // already in the level.
        if (mesh_id == 0) return {};
        auto node = std::make_unique<NodeStaticMesh>(MeshNodeLookup(level), mesh_id);
        // Names of all kinds are looked up through the same GetIdFromName, so the "Node." prefix
        // keeps the node apart from its mesh, and k keeps the shapes of one file apart.
        node->SetName(fmt::format("Node.{}.{}", name, k));
        const ObjectId node_id = level.AddSceneNode(std::move(node));
        if (node_id == 0) return {};
        level.AddMeshMaterial(node_id, material_id, proto::SceneStaticMesh::PER_FRAME);
        node_ids.push_back(node_id);
    }
    return node_ids;
}

ObjectId LoadStaticMeshFromPlyFile(LevelInterface& level, const std::filesystem::path& path,
                                   const std::string& name, const std::string& material_name) {
    const PlyMesh mesh = ReadPlyFile(path);
    // Checked before the first buffer is created, so a bad index throws while the level is still
    // unchanged.
    CheckIndices(mesh, path);
    // Testing for an empty name first avoids a pointless lookup, which would log a warning. A name
    // that is given but unknown also ends as 0.
    const ObjectId material_id = material_name.empty() ? 0 : level.GetIdFromName(material_name);

    const ObjectId point_id = AddStaticBuffer(level, GL_ARRAY_BUFFER, Flatten(mesh.points),
                                              fmt::format("{}.point", name));
    const ObjectId color_id = AddStaticBuffer(level, GL_ARRAY_BUFFER, Flatten(mesh.colors),
                                              fmt::format("{}.color", name));
    const ObjectId normal_id = AddStaticBuffer(level, GL_ARRAY_BUFFER, Flatten(mesh.normals),
                                               fmt::format("{}.normal", name));
    const ObjectId texture_id = AddStaticBuffer(
        level, GL_ARRAY_BUFFER, Flatten(mesh.texture_coordinates), fmt::format("{}.texture", name));
    const ObjectId index_id = AddStaticBuffer(level, GL_ELEMENT_ARRAY_BUFFER, mesh.indices,
                                              fmt::format("{}.index", name));

    StaticMeshParameter parameter;
    parameter.point_buffer_id = point_id;
    parameter.point_buffer_size = 3;
    // A PLY file may lack colors, normals or texture coordinates. The buffer was added above all
    // the same, but with no data in it, so the mesh is given id 0 in its place.
    parameter.color_buffer_id = mesh.colors.empty() ? 0 : color_id;
    parameter.color_buffer_size = 3;
    parameter.normal_buffer_id = mesh.normals.empty() ? 0 : normal_id;
    parameter.normal_buffer_size = 3;
    parameter.texture_buffer_id = mesh.texture_coordinates.empty() ? 0 : texture_id;
    parameter.texture_buffer_size = 2;
    parameter.index_buffer_id = index_id;
    parameter.render_primitive_enum = proto::SceneStaticMesh::TRIANGLE;
    auto static_mesh = std::make_unique<opengl::StaticMesh>(level, parameter);
    static_mesh->SetName(name);
    const ObjectId mesh_id = level.AddStaticMesh(std::move(static_mesh));
    if (mesh_id == 0) return 0;

    auto node = std::make_unique<NodeStaticMesh>(MeshNodeLookup(level), mesh_id);
    node->SetName(fmt::format("Node.{}", name));
    const ObjectId node_id = level.AddSceneNode(std::move(node));
    // Only a node that was really added is registered for drawing; otherwise the 0 goes back to
    // the caller as the sign of failure.
    if (node_id != 0) {
        level.AddMeshMaterial(node_id, material_id, proto::SceneStaticMesh::PER_FRAME);
    }
    return node_id;
}

}  // namespace vessa::file
