#version 450 core

// The built-in quad spans clip space. The world texture may be smaller than the
// window (the level's render scale) while the viewport is the whole window, so
// the quad is shrunk onto the part of the viewport the texture covers; the
// client sets render_scale to texture size over window size.
layout(location = 0) in vec3 in_position;

uniform vec2 render_scale = vec2(1.0);

out vec2 texcoord;

void main() {
    texcoord = in_position.xy * 0.5 + 0.5;
    gl_Position = vec4(texcoord * render_scale * 2.0 - 1.0, 0.0, 1.0);
}
