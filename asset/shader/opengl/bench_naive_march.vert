#version 450 core

// Benchmark only: the built-in quad over the whole output.
layout(location = 0) in vec3 in_position;

out vec2 texcoord;

void main() {
    texcoord = in_position.xy * 0.5 + 0.5;
    gl_Position = vec4(in_position.xy, 0.0, 1.0);
}
