/*
 * Converts OBJ and PLY files into plain vertex and index vectors. On the OBJ path, tinyobjloader
 * parses the file and every triangle corner is expanded into a vertex of its own, so the indices
 * simply count up. On the PLY path, columns of the element "vertex" are gathered by name into
 * vectors and the face lists are joined into one index list. An OBJ parse error is thrown to the
 * caller, whereas a std::runtime_error raised while reading PLY faces is logged and replaced by
 * sequential indices.
 */
#include "engine/mesh_file_reader.h"

#include <array>
#include <numeric>
#include <stdexcept>

#include <fmt/core.h>
#include <tiny_obj_loader.h>

#include "engine/logger.h"
#include "engine/ply_reader.h"

namespace vessa::file {

namespace {

std::shared_ptr<spdlog::logger> Log() {
    return Logger::GetInstance().GetLogger();
}

// The indices count whole elements, so at() multiplies by the width to reach the floats:
// vertex_index 4 reads positions 12, 13 and 14. An index past the array throws std::out_of_range,
// and a negative vertex_index wraps to a huge std::size_t and ends the same way.
ObjVertex MakeObjVertex(const tinyobj::attrib_t& attrib, const tinyobj::index_t& index) {
    ObjVertex vertex;
    auto at = [](const std::vector<tinyobj::real_t>& values, int i, int width, std::size_t k) {
        return static_cast<float>(values.at(static_cast<std::size_t>(i) * width + k));
    };
    vertex.position = {at(attrib.vertices, index.vertex_index, 3, 0),
                       at(attrib.vertices, index.vertex_index, 3, 1),
                       at(attrib.vertices, index.vertex_index, 3, 2)};
    // tinyobjloader marks an absent normal or texture coordinate with -1; the vertex then keeps
    // the zeros ObjVertex starts with.
    if (index.normal_index >= 0) {
        vertex.normal = {at(attrib.normals, index.normal_index, 3, 0),
                         at(attrib.normals, index.normal_index, 3, 1),
                         at(attrib.normals, index.normal_index, 3, 2)};
    }
    if (index.texcoord_index >= 0) {
        vertex.texture_coordinate = {at(attrib.texcoords, index.texcoord_index, 2, 0),
                                     at(attrib.texcoords, index.texcoord_index, 2, 1)};
    }
    return vertex;
}

// One column of floats from a property of "vertex": unsigned bytes are scaled to
// 0..1, floats and doubles are taken as they are, anything else is empty.
std::vector<float> ReadColumn(const PlyElement& vertex, const char* name) {
    std::vector<float> column;
    const PlyProperty* property = vertex.FindProperty(name);
    if (!property || property->is_list) return column;
    const bool is_byte = property->type == PlyType::UINT8;
    if (!is_byte && property->type != PlyType::FLOAT32 && property->type != PlyType::FLOAT64)
        return column;
    column.reserve(property->values.size());
    for (const double value : property->values) {
        // A byte of 51 becomes 51 / 255 = 0.2; the division is done in double, before narrowing to
        // float.
        column.push_back(is_byte ? static_cast<float>(value / 255.0) : static_cast<float>(value));
    }
    return column;
}

// Vectors made of several columns; one vector per value of the first column, and
// none when a later column is shorter (never read past a column's end).
template <typename Vector, std::size_t N>
std::vector<Vector> ReadGroup(const PlyElement& vertex, const std::array<const char*, N>& names) {
    std::array<std::vector<float>, N> columns;
    for (std::size_t c = 0; c < N; ++c) columns[c] = ReadColumn(vertex, names[c]);
    std::vector<Vector> group;
    // Longer columns are cut to the first one's length: 10 x values with 12 y values give 10
    // vectors, but with 8 y values none. A missing first column has size 0, so the group is empty
    // whatever the others hold.
    for (std::size_t c = 1; c < N; ++c) {
        if (columns[c].size() < columns[0].size()) return group;
    }
    group.resize(columns[0].size());
    for (std::size_t i = 0; i < group.size(); ++i) {
        for (std::size_t c = 0; c < N; ++c) group[i][static_cast<int>(c)] = columns[c][i];
    }
    return group;
}

}  // namespace

std::vector<ObjMesh> ReadObjFile(const std::filesystem::path& path) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning;
    std::string error;
    const std::string file_name = path.string();
    const std::string base_directory = path.parent_path().string() + "/";
    tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, file_name.c_str(),
                     base_directory.c_str(), true, true);
    // The outcome is judged by the two texts: a warning is logged and loading goes on, an error
    // stops it.
    if (!warning.empty()) Log()->warn("Warning parsing file {}: {}", file_name, warning);
    if (!error.empty()) {
        Log()->error("Error parsing file {}: {}", file_name, error);
        throw std::runtime_error(error);
    }

    std::vector<ObjMesh> meshes;
    if (shapes.empty()) {
        ObjMesh mesh;
        // Testing i + 2 keeps an incomplete last triple from being read: 7 floats give two
        // vertices. Normals and texture coordinates stay zero here.
        for (std::size_t i = 0; i + 2 < attrib.vertices.size(); i += 3) {
            mesh.vertices.push_back(
                {{attrib.vertices[i], attrib.vertices[i + 1], attrib.vertices[i + 2]}, {}, {}});
        }
        mesh.indices.resize(mesh.vertices.size());
        std::iota(mesh.indices.begin(), mesh.indices.end(), 0u);
        meshes.push_back(std::move(mesh));
        return meshes;
    }
    for (const auto& shape : shapes) {
        ObjMesh mesh;
        std::size_t offset = 0;
        for (const auto face_size : shape.mesh.num_face_vertices) {
            // The offset below moves by three for each face, so a face of another size would shift
            // the corners of all faces after it.
            if (face_size != 3) {
                throw std::runtime_error(
                    fmt::format("The face should be 3 in size now {}.", face_size));
            }
            for (std::size_t k = 0; k < 3; ++k) {
                mesh.vertices.push_back(MakeObjVertex(attrib, shape.mesh.indices.at(offset + k)));
                // The size is taken before the push, so it equals the number of the vertex just
                // added: the first triangle gets 0, 1, 2 and the next 3, 4, 5.
                mesh.indices.push_back(static_cast<std::uint32_t>(mesh.indices.size()));
            }
            offset += 3;
        }
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

PlyMesh ReadPlyFile(const std::filesystem::path& path) {
    Log()->info("Opening file: {}", path.string());
    const PlyReader reader(path);
    const PlyElement& vertex = reader.GetElement("vertex");

    PlyMesh mesh;
    mesh.points = ReadGroup<glm::vec3, 3>(vertex, {"x", "y", "z"});
    mesh.colors = ReadGroup<glm::vec3, 3>(vertex, {"r", "g", "b"});
    // The long names are tried only when r, g and b gave no vectors; the same pattern serves u, v
    // and s, t below.
    if (mesh.colors.empty())
        mesh.colors = ReadGroup<glm::vec3, 3>(vertex, {"red", "green", "blue"});
    mesh.normals = ReadGroup<glm::vec3, 3>(vertex, {"nx", "ny", "nz"});
    mesh.texture_coordinates = ReadGroup<glm::vec2, 2>(vertex, {"u", "v"});
    if (mesh.texture_coordinates.empty())
        mesh.texture_coordinates = ReadGroup<glm::vec2, 2>(vertex, {"s", "t"});

    try {
        for (const auto& face : reader.GetFaceIndices()) {
            // Face boundaries are not kept: {0, 1, 2} and {2, 3, 0} become 0, 1, 2, 2, 3, 0.
            mesh.indices.insert(mesh.indices.end(), face.begin(), face.end());
        }
    } catch (const std::runtime_error& e) {
        Log()->warn("{}", e.what());
        // Indices gathered before the failure are dropped, so the mesh never holds only part of
        // its faces.
        mesh.indices.clear();
    }
    // Reached both without faces and after a failure; three points then get the indices 0, 1, 2.
    if (mesh.indices.empty()) {
        mesh.indices.resize(mesh.points.size());
        std::iota(mesh.indices.begin(), mesh.indices.end(), 0u);
    }
    return mesh;
}

}  // namespace vessa::file
