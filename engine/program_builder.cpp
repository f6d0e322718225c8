/*
 * Turns a program description from a level into a configured rendering program. The shader pair is
 * compiled first, then texture names and the built-in mesh are resolved to ids through the level,
 * and the fixed uniform values are written last, while the program is in use. A name that does not
 * resolve ends the work with null, whereas an unknown scene type or uniform kind throws.
 */
#include "engine/program_builder.h"

#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "engine/math_conversion.h"
#include "engine/opengl/create_program.h"

namespace vessa::proto {

namespace {

// Converts a repeated field to a vector in the same order; an empty field gives an empty vector.
// The element type is what convert returns, found inside decltype without running the conversion.
template <typename Message, typename Convert>
auto ToVector(const google::protobuf::RepeatedPtrField<Message>& values, Convert convert) {
    std::vector<decltype(convert(Message{}))> result;
    result.reserve(static_cast<std::size_t>(values.size()));
    for (const Message& value : values) result.push_back(convert(value));
    return result;
}

// Picks the Uniform overload from the value set in the message. Expects the program to be in use,
// which the caller arranges. A parameter with no value set reaches the default case and throws.
void SetParameter(ProgramInterface& program, const Uniform& parameter) {
    const std::string& name = parameter.name();
    switch (parameter.value_oneof_case()) {
        case Uniform::kUniformInt:
            program.Uniform(name, static_cast<int>(parameter.uniform_int()));
            return;
        case Uniform::kUniformFloat:
            program.Uniform(name, parameter.uniform_float());
            return;
        case Uniform::kUniformVec2:
            program.Uniform(name, ToVec2(parameter.uniform_vec2()));
            return;
        case Uniform::kUniformVec3:
            program.Uniform(name, ToVec3(parameter.uniform_vec3()));
            return;
        case Uniform::kUniformVec4:
            program.Uniform(name, ToVec4(parameter.uniform_vec4()));
            return;
        case Uniform::kUniformMat4:
            program.Uniform(name, ToMat4(parameter.uniform_mat4()));
            return;
        case Uniform::kUniformVec2S:
            program.Uniform(name, ToVector(parameter.uniform_vec2s().values(), ToVec2));
            return;
        case Uniform::kUniformVec3S:
            program.Uniform(name, ToVector(parameter.uniform_vec3s().values(), ToVec3));
            return;
        case Uniform::kUniformVec4S:
            program.Uniform(name, ToVector(parameter.uniform_vec4s().values(), ToVec4));
            return;
        case Uniform::kUniformEnum:
        case Uniform::kUniformFloatPlugin:
        case Uniform::kUniformIntPlugin:
            // Supplied at draw time through the uniform record.
            return;
        default:
            throw std::runtime_error(fmt::format("No handle for parameter {}#?",
                                                 static_cast<int>(parameter.value_oneof_case())));
    }
}

}  // namespace

std::unique_ptr<ProgramInterface> CreateProgramFromProto(const Program& program,
                                                         const LevelInterface& level) {
    auto result = opengl::CreateProgramFromFile(program.shader());
    if (!result) return nullptr;
    for (const std::string& name : program.input_texture_names()) {
        const ObjectId id = level.GetIdFromName(name);
        // Id 0 stands for a name that the level does not know. Returning here also destroys the
        // program built so far.
        if (id == 0) return nullptr;
        result->AddInputTextureId(id);
    }
    for (const std::string& name : program.output_texture_names()) {
        const ObjectId id = level.GetIdFromName(name);
        if (id == 0) return nullptr;
        result->AddOutputTextureId(id);
    }
    // The SCENE case sets a root name and no mesh, so the id stays 0 there; QUAD and CUBE replace
    // it with their mesh.
    result->SetInputSceneMeshId(0);
    switch (program.input_scene_type().value()) {
        case SceneType::QUAD: {
            const ObjectId id = level.GetQuadMeshId();
            if (id == 0) return nullptr;
            result->SetInputSceneMeshId(id);
            break;
        }
        case SceneType::CUBE: {
            const ObjectId id = level.GetCubeMeshId();
            if (id == 0) return nullptr;
            result->SetInputSceneMeshId(id);
            break;
        }
        case SceneType::SCENE:
            result->SetInputSceneRootName(program.input_scene_root_name());
            break;
        default:
            throw std::runtime_error(
                fmt::format("No way {}?", static_cast<int>(program.input_scene_type().value())));
    }
    // Comes after everything that can return null or throw for a scene type, so those exits have
    // no program to take out of use.
    result->Use();
    try {
        for (const Uniform& parameter : program.parameters()) {
            SetParameter(*result, parameter);
        }
    } catch (...) {
        // Leave no half-configured program in use behind the error.
        result->UnUse();
        // Rethrows the original exception unchanged; unwinding then destroys the program.
        throw;
    }
    result->UnUse();
    return result;
}

}  // namespace vessa::proto
