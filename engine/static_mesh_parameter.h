#pragma once

#include <cstdint>
#include <set>

#include "engine/object_id.h"
#include "engine/proto/scene.pb.h"

namespace vessa {

// Attributes a mesh makes up itself when their buffer id is 0.
enum class GenerateEnum : std::int32_t {
    GENERATE_COLOR = 0,
    GENERATE_INDEX = 1,
    GENERATE_TEXTURE = 2,
    GENERATE_NORMAL = 3,
};

// Everything a static mesh is created from: buffer ids of the level with the
// number of components per vertex of each.
struct StaticMeshParameter {
    ObjectId point_buffer_id = 0;
    std::int32_t point_buffer_size = 0;
    ObjectId color_buffer_id = 0;
    std::int32_t color_buffer_size = 0;
    ObjectId normal_buffer_id = 0;
    std::int32_t normal_buffer_size = 0;
    ObjectId texture_buffer_id = 0;
    std::int32_t texture_buffer_size = 0;
    ObjectId index_buffer_id = 0;
    proto::SceneStaticMesh::RenderPrimitiveEnum render_primitive_enum =
        proto::SceneStaticMesh::TRIANGLE;
    std::set<GenerateEnum> generate;
};

}  // namespace vessa
