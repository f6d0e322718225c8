#version 450 core

// Meshes from OBJ files: positions, then normals, then texture coordinates.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 texture_coordinate;

uniform mat4 projection;
uniform mat4 view;
uniform mat4 model;

out vec3 world_normal;
out vec2 uv;

void main() {
    world_normal = mat3(model) * normal;
    uv = texture_coordinate;
    gl_Position = projection * view * model * vec4(position, 1.0);
}
