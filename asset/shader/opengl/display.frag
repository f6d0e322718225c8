#version 450 core

// The level's default texture, shown as it is.
uniform sampler2D Display;

in vec2 vert_texcoord;

out vec4 frag_color;

void main() {
    frag_color = texture(Display, vert_texcoord);
}
