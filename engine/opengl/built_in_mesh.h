#pragma once

#include "engine/level_interface.h"
#include "engine/object_id.h"

namespace vessa::opengl {

// The meshes every level receives. Both register four buffers and a mesh named
// with a process-wide counter of their own, the first one with 1:
// "CubePoint.1", "CubeNormal.1", "CubeTexture.1", "CubeIndex.1", "CubeMesh.1"
// (and "Quad..." alike). Attributes: points 0, normals 1, texture coordinates 2.
// They return the mesh id, or 0 when the level refused one of the buffers.

// A unit cube centred on the origin, 36 vertices, faces -Z, +Z, -X, +X, -Y, +Y.
ObjectId CreateCubeStaticMesh(LevelInterface& level);
// The full-screen quad (-1..1 in x and y, at z = 0) textures are shown with.
ObjectId CreateQuadStaticMesh(LevelInterface& level);

}  // namespace vessa::opengl
