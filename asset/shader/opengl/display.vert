#version 450 core

// The built-in quad covers clip space from -1 to 1; its corners give the
// texture coordinates of the picture shown on screen.
layout(location = 0) in vec3 in_position;

out vec2 vert_texcoord;

void main() {
    vert_texcoord = in_position.xy * 0.5 + 0.5;
    gl_Position = vec4(in_position.xy, 0.0, 1.0);
}
