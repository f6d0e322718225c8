#version 450 core

// The built-in quad already spans the screen in clip space.
layout(location = 0) in vec3 position;

out vec2 texcoord;

void main() {
    texcoord = position.xy * 0.5 + 0.5;
    gl_Position = vec4(position.xy, 0.0, 1.0);
}
