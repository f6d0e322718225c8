/*
 * Builds each result as a new Vector3 through MakeVector3 and leaves the arguments unchanged;
 * Length and Normalize rest on Dot and the division.
 */
#include "rules/vector_math.h"

#include <cmath>

namespace proto {

Vector3 operator+(const Vector3& a, const Vector3& b) {
    return velorin::MakeVector3(a.x() + b.x(), a.y() + b.y(), a.z() + b.z());
}

Vector3 operator-(const Vector3& a, const Vector3& b) {
    return velorin::MakeVector3(a.x() - b.x(), a.y() - b.y(), a.z() - b.z());
}

Vector3 operator-(const Vector3& a) {
    return velorin::MakeVector3(-a.x(), -a.y(), -a.z());
}

Vector3 operator*(const Vector3& a, double s) {
    return velorin::MakeVector3(a.x() * s, a.y() * s, a.z() * s);
}

Vector3 operator*(double s, const Vector3& a) {
    return a * s;
}

// Dividing by 0 does not throw; the components become infinite or NaN.
Vector3 operator/(const Vector3& a, double s) {
    return velorin::MakeVector3(a.x() / s, a.y() / s, a.z() / s);
}

}  // namespace proto

namespace velorin {

proto::Vector3 MakeVector3(double x, double y, double z) {
    proto::Vector3 v;
    v.set_x(x);
    v.set_y(y);
    v.set_z(z);
    return v;
}

double Dot(const proto::Vector3& a, const proto::Vector3& b) {
    return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}

// The order matters: (1, 0, 0) and (0, 1, 0) give (0, 0, 1), and swapped they give (0, 0, -1).
proto::Vector3 Cross(const proto::Vector3& a, const proto::Vector3& b) {
    return MakeVector3(a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(),
                       a.x() * b.y() - a.y() * b.x());
}

// The squares can overflow before the root is taken: a component of 1e200 gives an infinite
// length.
double Length(const proto::Vector3& a) {
    return std::sqrt(Dot(a, a));
}

proto::Vector3 Normalize(const proto::Vector3& a) {
    return a / Length(a);
}

// Infinite components do not count as NaN.
bool HasNaN(const proto::Vector3& a) {
    return std::isnan(a.x()) || std::isnan(a.y()) || std::isnan(a.z());
}

}  // namespace velorin
