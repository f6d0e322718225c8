#version 450 core

// A colour the test chooses per draw, plus an input texture the tests keep
// black, so that the material has a sampler to bind.
uniform vec4 colour;
uniform sampler2D Source;

out vec4 frag_colour;

void main() {
    frag_colour = colour + texture(Source, vec2(0.5));
}
