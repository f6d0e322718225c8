#pragma once

#include "proto/vector_math.pb.h"

// Arithmetic on the protocol's double-precision vectors. The operators live in the
// message's namespace so that argument-dependent lookup finds them everywhere.
namespace proto {

Vector3 operator+(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& a);
Vector3 operator*(const Vector3& a, double s);
Vector3 operator*(double s, const Vector3& a);
Vector3 operator/(const Vector3& a, double s);

}  // namespace proto

namespace velorin {

proto::Vector3 MakeVector3(double x, double y, double z);
double Dot(const proto::Vector3& a, const proto::Vector3& b);
proto::Vector3 Cross(const proto::Vector3& a, const proto::Vector3& b);
double Length(const proto::Vector3& a);
// Divides by the length; a zero vector gives NaN components.
proto::Vector3 Normalize(const proto::Vector3& a);
bool HasNaN(const proto::Vector3& a);

}  // namespace velorin
