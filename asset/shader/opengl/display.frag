#version 450 core

// The level's default texture, shown over the whole screen. Only its shown
// region (from the lower-left corner, in fractions of its size) holds the
// picture when the level draws at a lower resolution; the region is stretched
// over the screen, and never sampled beyond its last texel.
uniform sampler2D Display;
uniform vec2 display_region = vec2(1.0);

in vec2 vert_texcoord;

out vec4 frag_color;

void main() {
    vec2 half_texel = 0.5 / vec2(textureSize(Display, 0));
    vec2 uv = min(vert_texcoord * display_region, display_region - half_texel);
    frag_color = texture(Display, uv);
}
