// The two Uniform overloads that take a values vector with a shape (x, y).

#include <stdexcept>
#include <type_traits>

#include <GL/glew.h>
#include <fmt/format.h>

#include "engine/opengl/program.h"

namespace vessa::opengl {

namespace {

// The kind of uniform a size stands for; it decides both how many values are needed and which
// OpenGL call is made.
enum class Shape { SCALAR, ARRAY, VECTOR, MATRIX };

// Throws for a shape no uniform of this value type has. (0, 0) is handled by
// the caller.
template <typename Value>
Shape ShapeOf(glm::uvec2 size) {
    const std::uint32_t x = size.x;
    const std::uint32_t y = size.y;
    // Tested first, so any x is accepted with y = 1: (5, 1) is an array of 5 and (0, 1) an array
    // that needs no values.
    if (y == 1) return x == 1 ? Shape::SCALAR : Shape::ARRAY;
    if (y >= 2 && y <= 4) {
        if (x == 1) return Shape::VECTOR;
        // (3, 3) is a matrix for floats but throws for integers, as GLSL has no integer matrices;
        // (2, 3) throws for both.
        if (x == y && std::is_same_v<Value, float>) return Shape::MATRIX;
    }
    throw std::runtime_error(
        fmt::format("Unknown size doesn't know that size equivalent: < {}, {} >.", x, y));
}

std::size_t ValueCount(Shape shape, glm::uvec2 size) {
    switch (shape) {
        case Shape::SCALAR:
            return 1;
        case Shape::ARRAY:
            return size.x;
        case Shape::VECTOR:
            return size.y;
        case Shape::MATRIX:
            // A matrix is square, so (3, 3) needs 9 values.
            return std::size_t{size.y} * size.y;
    }
    // Not reached for the four shapes above; it gives the function a result on every path.
    return 0;
}

// Relies on the caller having checked that values holds at least ValueCount elements, since
// nothing here tests the length.
void Set(GLint location, Shape shape, glm::uvec2 size, const std::vector<float>& values) {
    const float* v = values.data();
    switch (shape) {
        case Shape::SCALAR:
            glUniform1f(location, v[0]);
            return;
        case Shape::ARRAY:
            glUniform1fv(location, static_cast<GLsizei>(size.x), v);
            return;
        case Shape::VECTOR:
            // ShapeOf lets only y = 2, 3 or 4 through, so exactly one of the three calls runs.
            if (size.y == 2) glUniform2f(location, v[0], v[1]);
            if (size.y == 3) glUniform3f(location, v[0], v[1], v[2]);
            if (size.y == 4) glUniform4f(location, v[0], v[1], v[2], v[3]);
            return;
        case Shape::MATRIX:
            // The values are read column by column: for (2, 2), the first two fill the first
            // column.
            if (size.y == 2) glUniformMatrix2fv(location, 1, GL_FALSE, v);
            if (size.y == 3) glUniformMatrix3fv(location, 1, GL_FALSE, v);
            if (size.y == 4) glUniformMatrix4fv(location, 1, GL_FALSE, v);
            return;
    }
}

void Set(GLint location, Shape shape, glm::uvec2 size, const std::vector<std::int32_t>& values) {
    const std::int32_t* v = values.data();
    switch (shape) {
        case Shape::SCALAR:
            glUniform1i(location, v[0]);
            return;
        case Shape::ARRAY:
            glUniform1iv(location, static_cast<GLsizei>(size.x), v);
            return;
        case Shape::VECTOR:
            if (size.y == 2) glUniform2i(location, v[0], v[1]);
            if (size.y == 3) glUniform3i(location, v[0], v[1], v[2]);
            if (size.y == 4) glUniform4i(location, v[0], v[1], v[2], v[3]);
            return;
        case Shape::MATRIX:
            return;  // ShapeOf gives no integer matrices.
    }
}

}  // namespace

// Defined in this source file rather than the header, which works because its only uses are the
// two overloads below. Shape and length are checked before the location is looked up, so a bad
// size throws without touching the uniform.
template <typename Value>
void Program::ShapedUniform(const std::string& name, const std::vector<Value>& values,
                            glm::uvec2 size) {
    // Without a shape, values cannot be interpreted and raise an error; an empty list is merely
    // skipped with a warning.
    if (size == glm::uvec2(0, 0)) {
        if (!values.empty()) {
            throw std::runtime_error(
                fmt::format("Unknown size doesn't know that size equivalent: {}", values.size()));
        }
        WarnWithoutSize(name);
        return;
    }
    const Shape shape = ShapeOf<Value>(size);
    // OpenGL would read past the end of a shorter vector.
    const std::size_t needed = ValueCount(shape, size);
    // Only too few values are refused: size (1, 3) with 5 values uses the first 3.
    if (values.size() < needed) {
        throw std::runtime_error(
            fmt::format("Uniform [{}] of size < {}, {} > needs {} values, got {}.", name, size.x,
                        size.y, needed, values.size()));
    }
    // The element type of values picks the float or the integer Set.
    Set(GetUniformLocation(name), shape, size, values);
}

void Program::Uniform(const std::string& name, const std::vector<std::int32_t>& values,
                      glm::uvec2 size) {
    ShapedUniform(name, values, size);
}

void Program::Uniform(const std::string& name, const std::vector<float>& values, glm::uvec2 size) {
    ShapedUniform(name, values, size);
}

}  // namespace vessa::opengl
