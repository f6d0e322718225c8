#version 450 core

// The built-in quad over the whole viewport, moved by the node's model (its z
// decides which of two overlapping quads is in front).
layout(location = 0) in vec3 in_position;

uniform mat4 model;

void main() {
    gl_Position = model * vec4(in_position, 1.0);
}
