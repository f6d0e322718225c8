#version 450 core

// As cheap as a shader gets while still writing every pixel of the output.
in vec2 texcoord;

layout(location = 0) out vec4 frag_color;

void main() {
    frag_color = vec4(texcoord, 0.5, 1.0);
}
