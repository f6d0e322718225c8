#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace vessa::file {

struct ObjVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec2 texture_coordinate{0.0f};
};

// One shape of an OBJ file; vertices are never shared between triangles.
struct ObjMesh {
    std::vector<ObjVertex> vertices;
    std::vector<std::uint32_t> indices;
};

struct PlyMesh {
    std::vector<glm::vec3> points;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec3> colors;
    std::vector<glm::vec2> texture_coordinates;
    std::vector<std::uint32_t> indices;
};

// One mesh per shape, triangulated; a file without shapes gives one mesh of its
// positions.
std::vector<ObjMesh> ReadObjFile(const std::filesystem::path& path);

// Points, colours, normals and texture coordinates of the element "vertex", and
// the face lists concatenated (or 0 ... n - 1 when there are none).
PlyMesh ReadPlyFile(const std::filesystem::path& path);

}  // namespace vessa::file
