#pragma once

#include <cstddef>

#include "engine/name_interface.h"
#include "engine/object_id.h"
#include "engine/proto/scene.pb.h"

namespace vessa {

// Ties the buffers of one mesh (registered in the level) into something to draw.
class StaticMeshInterface : public NameInterface {
  public:
    // Buffer ids in the level, 0 when absent.
    virtual ObjectId GetPointBufferId() const = 0;
    virtual ObjectId GetColorBufferId() const = 0;
    virtual ObjectId GetNormalBufferId() const = 0;
    virtual ObjectId GetTextureBufferId() const = 0;
    virtual ObjectId GetIndexBufferId() const = 0;
    // Bytes of the index buffer that are drawn.
    virtual std::size_t GetIndexSize() const = 0;
    virtual void SetIndexSize(std::size_t index_size) = 0;
    // True when the renderer clears the depth buffer after drawing the mesh.
    virtual bool IsClearDepthBuffer() const = 0;
    virtual void SetRenderPrimitive(
        proto::SceneStaticMesh::RenderPrimitiveEnum render_primitive_enum) = 0;
    virtual proto::SceneStaticMesh::RenderPrimitiveEnum GetRenderPrimitive() const = 0;
};

}  // namespace vessa
