#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/proto/math.pb.h"

namespace vessa::proto {

// The level format's vectors, quaternions and matrices as glm values.

inline glm::vec2 ToVec2(const UniformVector2& v) {
    return {v.x(), v.y()};
}

inline glm::vec3 ToVec3(const UniformVector3& v) {
    return {v.x(), v.y(), v.z()};
}

inline glm::vec4 ToVec4(const UniformVector4& v) {
    return {v.x(), v.y(), v.z(), v.w()};
}

// The file stores w first, as glm's constructor takes it.
inline glm::quat ToQuat(const UniformQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

// mIJ is column I, row J: the fields are the matrix in column-major order.
inline glm::mat4 ToMat4(const UniformMatrix4& m) {
    return glm::mat4(m.m11(), m.m12(), m.m13(), m.m14(),  //
                     m.m21(), m.m22(), m.m23(), m.m24(),  //
                     m.m31(), m.m32(), m.m33(), m.m34(),  //
                     m.m41(), m.m42(), m.m43(), m.m44());
}

}  // namespace vessa::proto
