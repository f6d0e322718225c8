/*
 * Builds a cube and a quad from constant vertex tables and registers them with a level. Each
 * public function computes its table once, takes the next number from its own counter and hands
 * both to CreateBuiltInMesh. That uploads four buffers, adds them to the level and finally adds a
 * mesh that refers to them by id. The uploads need a current OpenGL context.
 */
#include "engine/opengl/built_in_mesh.h"

#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/opengl/buffer.h"
#include "engine/opengl/static_mesh.h"

namespace vessa::opengl {

namespace {

// Raised before use and shared by all levels, so a second level gets the number 2; a call that
// fails on a refused buffer uses up its number as well.
std::int64_t cube_counter = 0;
std::int64_t quad_counter = 0;

// Flat arrays, with three floats per point and normal and two per texture coordinate; entry i of
// each attribute belongs to vertex i.
struct MeshData {
    std::vector<float> points;
    std::vector<float> normals;
    std::vector<float> texture_coordinates;
    std::vector<std::uint32_t> indices;
};

// Six vertices of one face: its two triangles share a normal.
void AddCubeFace(MeshData& data, const std::vector<float>& points, const std::vector<float>& normal,
                 const std::vector<float>& texture_coordinates) {
    data.points.insert(data.points.end(), points.begin(), points.end());
    // The single normal is repeated for each vertex so that normals and points keep the same
    // count.
    for (int vertex = 0; vertex < 6; ++vertex) {
        data.normals.insert(data.normals.end(), normal.begin(), normal.end());
    }
    data.texture_coordinates.insert(data.texture_coordinates.end(), texture_coordinates.begin(),
                                    texture_coordinates.end());
}

MeshData CubeData() {
    constexpr float h = 0.5f;
    MeshData data;
    // Texture corners in the same order as the points below, so the two must be changed together.
    // On Z faces they are (x + 0.5, y + 0.5), on X faces (y + 0.5, 0.5 - z) and on Y faces (x +
    // 0.5, 0.5 - z); the Z face corner (-0.5, 0.5) thus gets (0, 1).
    const std::vector<float> side_z = {0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0};
    const std::vector<float> side_x = {1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0};
    const std::vector<float> side_y = {0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1};
    AddCubeFace(data, {-h, -h, -h, h, -h, -h, h, h, -h, h, h, -h, -h, h, -h, -h, -h, -h},
                {0, 0, -1}, side_z);
    AddCubeFace(data, {-h, -h, h, h, -h, h, h, h, h, h, h, h, -h, h, h, -h, -h, h}, {0, 0, 1},
                side_z);
    AddCubeFace(data, {-h, h, h, -h, h, -h, -h, -h, -h, -h, -h, -h, -h, -h, h, -h, h, h},
                {-1, 0, 0}, side_x);
    AddCubeFace(data, {h, h, h, h, h, -h, h, -h, -h, h, -h, -h, h, -h, h, h, h, h}, {1, 0, 0},
                side_x);
    AddCubeFace(data, {-h, -h, -h, h, -h, -h, h, -h, h, h, -h, h, -h, -h, h, -h, -h, -h},
                {0, -1, 0}, side_y);
    AddCubeFace(data, {-h, h, -h, h, h, -h, h, h, h, h, h, h, -h, h, h, -h, h, -h}, {0, 1, 0},
                side_y);
    // Six faces of six vertices, none shared because normals differ between faces, so the indices
    // are just 0 to 35.
    data.indices.resize(36);
    std::iota(data.indices.begin(), data.indices.end(), 0u);
    return data;
}

MeshData QuadData() {
    // Corners run top left, top right, bottom left, bottom right. The triangles 0, 1, 2 and 1, 3,
    // 2 share the diagonal from 1 to 2, and both run clockwise seen from +Z.
    return {
        {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0},
        {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
        {0, 1, 1, 1, 0, 0, 1, 0},
        {0, 1, 2, 1, 3, 2},
    };
}

template <typename Value>
std::unique_ptr<Buffer> MakeBuffer(GLenum target, const std::string& name,
                                   const std::vector<Value>& values) {
    auto buffer = std::make_unique<Buffer>(target, GL_STATIC_DRAW);
    buffer->Copy(values);
    buffer->SetName(name);
    return buffer;
}

// Registers the buffers and the mesh "<prefix>Mesh.<number>".
ObjectId CreateBuiltInMesh(LevelInterface& level, const MeshData& data, const std::string& prefix,
                           std::int64_t number) {
    auto name = [&](const char* kind) { return fmt::format("{}{}.{}", prefix, kind, number); };
    std::unique_ptr<BufferInterface> buffers[] = {
        MakeBuffer(GL_ARRAY_BUFFER, name("Point"), data.points),
        MakeBuffer(GL_ARRAY_BUFFER, name("Normal"), data.normals),
        MakeBuffer(GL_ARRAY_BUFFER, name("Texture"), data.texture_coordinates),
        MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, name("Index"), data.indices),
    };
    ObjectId ids[4] = {};
    for (int i = 0; i < 4; ++i) {
        ids[i] = level.AddBuffer(std::move(buffers[i]));
        // Buffers added so far stay with the level, while those not yet moved are destroyed with
        // the array.
        if (ids[i] == 0) return 0;
    }
    StaticMeshParameter parameter;
    parameter.point_buffer_id = ids[0];
    parameter.point_buffer_size = 3;
    // Only the size is set for colours, as no colour buffer is made.
    parameter.color_buffer_size = 3;
    parameter.normal_buffer_id = ids[1];
    parameter.normal_buffer_size = 3;
    parameter.texture_buffer_id = ids[2];
    parameter.texture_buffer_size = 2;
    parameter.index_buffer_id = ids[3];
    parameter.render_primitive_enum = proto::SceneStaticMesh::TRIANGLE;
    // The mesh comes last because its parameter needs the ids the level gave the buffers.
    auto mesh = std::make_unique<StaticMesh>(level, parameter);
    mesh->SetName(name("Mesh"));
    return level.AddStaticMesh(std::move(mesh));
}

}  // namespace

ObjectId CreateCubeStaticMesh(LevelInterface& level) {
    // Built on the first call and reused; only the buffers and the mesh are made anew each time.
    static const MeshData data = CubeData();
    return CreateBuiltInMesh(level, data, "Cube", ++cube_counter);
}

ObjectId CreateQuadStaticMesh(LevelInterface& level) {
    static const MeshData data = QuadData();
    return CreateBuiltInMesh(level, data, "Quad", ++quad_counter);
}

}  // namespace vessa::opengl
