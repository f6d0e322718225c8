/*
 * Wraps an OpenGL program object from creation to deletion. Shaders are attached, then LinkShader
 * links them and records the active uniforms; that record decides which values Use(uniform) passes
 * to the Uniform setters, which share one cache of locations. The setters write to the program in
 * use, so the order is link, use, then set. Texture, scene and mesh references are only stored
 * here for callers and touch no OpenGL state.
 */
#include "engine/opengl/program.h"

#include <algorithm>
#include <stdexcept>

#include <GL/glew.h>
#include <GL/glu.h>
#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

namespace vessa::opengl {

namespace {

std::string GluErrorText(GLenum error) {
    const GLubyte* text = gluErrorString(error);
    // gluErrorString gives null for a code it does not know, and a std::string must not be built
    // from null.
    if (text == nullptr) return fmt::format("unknown error {}", error);
    return reinterpret_cast<const char*>(text);
}

bool Contains(const std::vector<ObjectId>& ids, ObjectId id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// An absent id is ignored. One erase is enough, as CheckTextureIdIsNew keeps duplicates out; the
// remaining ids keep their order, which for outputs decides the colour attachment.
void EraseFirst(std::vector<ObjectId>& ids, ObjectId id) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it != ids.end()) ids.erase(it);
}

}  // namespace

// Needs a current OpenGL context, because the program object is created right here.
Program::Program(const std::string& name)
    : logger_(&Logger::GetInstance()), name_(name), program_id_(glCreateProgram()) {}

Program::~Program() {
    // OpenGL puts off the deletion while the program is still in use. Copying is disabled so that
    // no second object deletes the same name.
    glDeleteProgram(program_id_);
}

// A texture read and written by the same program would be undefined, hence
// both lists are checked whichever is added to.
void Program::CheckTextureIdIsNew(ObjectId id) const {
    if (Contains(input_texture_ids_, id)) {
        throw std::runtime_error("Texture: [" + std::to_string(id) +
                                 " is already in input texture ids.");
    }
    if (Contains(output_texture_ids_, id)) {
        throw std::runtime_error("Texture: [" + std::to_string(id) +
                                 "] is already in output texture ids.");
    }
}

void Program::AddInputTextureId(ObjectId id) {
    CheckTextureIdIsNew(id);
    input_texture_ids_.push_back(id);
}

void Program::RemoveInputTextureId(ObjectId id) {
    EraseFirst(input_texture_ids_, id);
}

void Program::AddOutputTextureId(ObjectId id) {
    CheckTextureIdIsNew(id);
    output_texture_ids_.push_back(id);
}

void Program::RemoveOutputTextureId(ObjectId id) {
    EraseFirst(output_texture_ids_, id);
}

ObjectId Program::GetInputSceneMeshId() const {
    // 0 means that no mesh was set.
    if (input_scene_mesh_id_ == 0) {
        throw std::runtime_error("Should not be null!");
    }
    return input_scene_mesh_id_;
}

void Program::AttachShader(std::uint32_t shader_id) {
    glAttachShader(program_id_, shader_id);
    // Remembered so that LinkShader can detach it again.
    shader_ids_.push_back(shader_id);
}

void Program::LinkShader() {
    glLinkProgram(program_id_);
    // Read before the status query, so that an error of the query itself is not taken for one of
    // the link. The flag may also stem from an earlier call, which is why an error with a good
    // link status only warns.
    const GLenum error = glGetError();
    GLint status = GL_FALSE;
    glGetProgramiv(program_id_, GL_LINK_STATUS, &status);
    if (error != GL_NO_ERROR) {
        const std::string text =
            fmt::format("Failed to link program [{}], ", name_) + GluErrorText(error);
        if (status != GL_TRUE) {
            throw std::runtime_error(text + "and GL_LINK_STATUS is GL_FALSE!");
        }
        logger_->GetLogger()->warn("{}", text + "but GL_LINK_STATUS is GL_TRUE?");
    } else if (status != GL_TRUE) {
        // A failed link sets no GL error; without this check an unusable
        // program would pass for a good one.
        GLint length = 0;
        glGetProgramiv(program_id_, GL_INFO_LOG_LENGTH, &length);
        // The reported length counts the terminating null, the written one does not: a log of 20
        // characters gives length 21 and written 20, and the resize below drops the extra
        // character.
        std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
        GLsizei written = 0;
        glGetProgramInfoLog(program_id_, length, &written, log.data());
        log.resize(static_cast<std::size_t>(written));
        throw std::runtime_error(fmt::format("Failed to link program [{}]: {}", name_, log));
    }
    for (const std::uint32_t shader_id : shader_ids_) {
        // The linked program no longer needs its shaders, and a shader already marked for deletion
        // is freed only once it is detached.
        glDetachShader(program_id_, shader_id);
    }
    shader_ids_.clear();
    // Comes after the link, since only a linked program has active uniforms to list.
    DiscoverUniforms();
}

void Program::DiscoverUniforms() {
    // A repeated link starts the list afresh instead of appending to it.
    uniforms_.clear();
    GLint count = 0;
    glGetProgramiv(program_id_, GL_ACTIVE_UNIFORMS, &count);
    logger_->GetLogger()->info("Uniform [{}] count: {}", name_, count);
    for (GLint index = 0; index < count; ++index) {
        // Holds names of up to 255 characters plus the null; OpenGL cuts longer ones. The returned
        // length leaves out the null, so it is the exact string length.
        char buffer[256] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program_id_, static_cast<GLuint>(index), sizeof(buffer), &length, &size,
                           &type, buffer);
        ActiveUniform uniform{length, size, type,
                              std::string(buffer, static_cast<std::size_t>(length))};
        logger_->GetLogger()->info("Uniform: {}, type {}, size [{}].", uniform.name, type, size);
        uniforms_.push_back(std::move(uniform));
    }
}

void Program::Use() {
    glUseProgram(program_id_);
}

void Program::Use(const UniformInterface& uniform) {
    // Must come before the setters below, as glUniform calls write to the current program.
    glUseProgram(program_id_);
    // Each value is tested first because a shader may not declare it, or the compiler may have
    // dropped it as unused, and the setter would then throw.
    if (HasUniform("projection")) Uniform("projection", uniform.GetProjection());
    if (HasUniform("view")) Uniform("view", uniform.GetView());
    if (HasUniform("model")) Uniform("model", uniform.GetModel());
    if (HasUniform("time_s")) Uniform("time_s", static_cast<float>(uniform.GetTime()));
    // Named values follow the built-in ones, so a named value that repeats one of those names is
    // written last.
    for (const std::string& name : uniform.GetFloatNames()) {
        if (HasUniform(name)) {
            Uniform(name, uniform.GetFloatValues(name), uniform.GetFloatSize(name));
        }
    }
    for (const std::string& name : uniform.GetIntNames()) {
        if (HasUniform(name)) {
            Uniform(name, uniform.GetIntValues(name), uniform.GetIntSize(name));
        }
    }
}

void Program::UnUse() {
    glUseProgram(0);
}

std::vector<std::string> Program::GetUniformNameList() const {
    std::vector<std::string> names;
    names.reserve(uniforms_.size());
    for (const ActiveUniform& uniform : uniforms_) {
        names.push_back(uniform.name);
    }
    return names;
}

bool Program::HasUniform(const std::string& name) const {
    // Drivers list an array under its first element: "weights" is found as "weights[0]", while
    // "weights[2]" is not found here.
    const std::string first_element = name + "[0]";
    return std::any_of(uniforms_.begin(), uniforms_.end(), [&](const ActiveUniform& uniform) {
        return uniform.name == name || uniform.name == first_element;
    });
}

std::int32_t Program::GetUniformLocation(const std::string& name) {
    const auto it = uniform_locations_.find(name);
    if (it != uniform_locations_.end()) return it->second;
    const GLint location = glGetUniformLocation(program_id_, name.c_str());
    // OpenGL silently ignores writes to location -1, so the exception is what makes a wrong name
    // visible. It is thrown before the cache is filled, hence a failed name is looked up again
    // next time.
    if (location == -1) {
        throw std::runtime_error(fmt::format("Could not get a location for uniform [{}] error: {}.",
                                             name, GluErrorText(glGetError())));
    }
    uniform_locations_.emplace(name, location);
    return location;
}

void Program::WarnWithoutSize(const std::string& name) const {
    logger_->GetLogger()->warn("Entered a uniform [{}] without size.", name);
}

void Program::Uniform(const std::string& name, const std::vector<glm::vec4>& values) {
    // front() on an empty vector is undefined, so this check has to come first.
    if (values.empty()) {
        WarnWithoutSize(name);
        return;
    }
    // The count is in vectors, not floats: 3 values make OpenGL read 12 consecutive floats,
    // starting at the first component of the first vector.
    glUniform4fv(GetUniformLocation(name), static_cast<GLsizei>(values.size()),
                 glm::value_ptr(values.front()));
}

void Program::Uniform(const std::string& name, const std::vector<glm::vec3>& values) {
    if (values.empty()) {
        WarnWithoutSize(name);
        return;
    }
    glUniform3fv(GetUniformLocation(name), static_cast<GLsizei>(values.size()),
                 glm::value_ptr(values.front()));
}

void Program::Uniform(const std::string& name, const std::vector<glm::vec2>& values) {
    if (values.empty()) {
        WarnWithoutSize(name);
        return;
    }
    glUniform2fv(GetUniformLocation(name), static_cast<GLsizei>(values.size()),
                 glm::value_ptr(values.front()));
}

void Program::Uniform(const std::string& name, const glm::mat4& value) {
    // GL_FALSE means no transposing: glm stores matrices column by column, as OpenGL expects.
    glUniformMatrix4fv(GetUniformLocation(name), 1, GL_FALSE, glm::value_ptr(value));
}

void Program::Uniform(const std::string& name, const glm::vec4& value) {
    glUniform4f(GetUniformLocation(name), value.x, value.y, value.z, value.w);
}

void Program::Uniform(const std::string& name, const glm::vec3& value) {
    glUniform3f(GetUniformLocation(name), value.x, value.y, value.z);
}

void Program::Uniform(const std::string& name, glm::vec2 value) {
    glUniform2f(GetUniformLocation(name), value.x, value.y);
}

void Program::Uniform(const std::string& name, float value) {
    glUniform1f(GetUniformLocation(name), value);
}

void Program::Uniform(const std::string& name, int value) {
    // Also the way to point a sampler at a texture unit, which is set as an int.
    glUniform1i(GetUniformLocation(name), value);
}

void Program::Uniform(const std::string& name, bool value) {
    // OpenGL has no bool setter; a GLSL bool takes 0 as false and other values as true.
    glUniform1i(GetUniformLocation(name), value ? 1 : 0);
}

}  // namespace vessa::opengl
