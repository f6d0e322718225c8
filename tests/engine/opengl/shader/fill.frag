#version 450 core

// A colour the test chooses per draw.
uniform vec4 colour;

out vec4 frag_colour;

void main() {
    frag_colour = colour;
}
