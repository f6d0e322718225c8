#version 450 core

// Reads the texel under the fragment and swaps red and blue, so that the
// result shows this pass ran.
uniform sampler2D Source;

out vec4 frag_colour;

void main() {
    frag_colour = texelFetch(Source, ivec2(gl_FragCoord.xy), 0).bgra;
}
