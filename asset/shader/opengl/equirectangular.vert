#version 450 core

// Draws the unit cube around the origin into one face of a cube map.
layout(location = 0) in vec3 position;

uniform mat4 projection;
uniform mat4 view;

out vec3 cube_position;

void main() {
    cube_position = position;
    gl_Position = projection * view * vec4(position, 1.0);
}
