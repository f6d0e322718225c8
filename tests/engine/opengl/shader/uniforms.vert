#version 450 core

// Every matrix the uniform record carries.
layout(location = 0) in vec3 in_position;

uniform mat4 projection;
uniform mat4 view;
uniform mat4 model;

void main() {
    gl_Position = projection * view * model * vec4(in_position, 1.0);
}
