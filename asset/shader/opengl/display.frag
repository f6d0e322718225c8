#version 450 core

// The level's default texture, shown over the whole screen. Only its shown
// region (from the lower-left corner, in fractions of its size) holds the
// picture when the level draws at a lower resolution; the region is stretched
// over the screen, and never sampled beyond its last texel.
//
// A picture drawn at a lower resolution than its texture (the shown region a
// part of it) is filtered, stretched, with regard to its edges. Plain bilinear
// filtering turns a slanted edge drawn at a quarter of the screen's width into
// a staircase of four-pixel steps. Where the four texels around a pixel differ
// (an edge passes near), the luma gradient gives the edge's direction, and the
// pixel becomes an average of bilinear samples along the edge rather than
// across it: the steps of a slanted edge blend into a line, while the edge
// itself stays as sharp as bilinear filtering leaves it. Flat areas, the most
// of a picture, cost five bilinear samples and no more.
uniform sampler2D Display;
uniform vec2 display_region = vec2(1.0);

in vec2 vert_texcoord;

out vec4 frag_color;

// The gradient's samples lie this many texels to each side.
const float kReach = 0.75;
// A luma gradient below this is no edge; the filter along the edge takes over
// fully at four times it.
const float kFlat = 0.04;
// The along-edge samples: distances in texels and weights (the centre's is
// kCentreWeight).
const float kNear = 0.75;
const float kFar = 1.75;
const float kNearWeight = 2.0;
const float kFarWeight = 1.0;
const float kCentreWeight = 2.0;

vec2 texture_size;
vec2 lowest_uv;
vec2 highest_uv;

float Luma(vec4 colour) {
    return dot(colour.rgb, vec3(0.299, 0.587, 0.114));
}

// Bilinear at a position in texels (texel centres at half-integers), kept
// within the shown region.
vec4 Bilinear(vec2 position) {
    return texture(Display, clamp(position / texture_size, lowest_uv, highest_uv));
}

void main() {
    texture_size = vec2(textureSize(Display, 0));
    lowest_uv = 0.5 / texture_size;
    highest_uv = display_region - lowest_uv;
    vec2 uv = min(vert_texcoord * display_region, highest_uv);
    vec2 position = uv * texture_size;

    // A picture shown at its own size or smaller has nothing to upscale; a
    // texture shown whole has the size its level chose for it, and is
    // stretched as it is.
    vec2 texels_per_pixel = fwidth(position);
    bool whole = all(equal(display_region, vec2(1.0)));
    if (whole || max(texels_per_pixel.x, texels_per_pixel.y) > 0.75) {
        frag_color = texture(Display, uv);
        return;
    }

    // The luma gradient from bilinear samples a little to each side: it
    // changes smoothly from pixel to pixel, and so do the edge's direction and
    // the weight of the filter along it.
    vec4 bilinear = Bilinear(position);
    vec2 gradient = vec2(Luma(Bilinear(position + vec2(kReach, 0.0))) -
                             Luma(Bilinear(position - vec2(kReach, 0.0))),
                         Luma(Bilinear(position + vec2(0.0, kReach))) -
                             Luma(Bilinear(position - vec2(0.0, kReach))));
    float strength = length(gradient);
    if (strength < kFlat) {
        frag_color = bilinear;
        return;
    }
    vec2 normal = gradient / strength;
    vec2 along = vec2(-normal.y, normal.x);
    vec4 smooth_edge = kCentreWeight * bilinear +
                       kNearWeight * (Bilinear(position + along * kNear) +
                                      Bilinear(position - along * kNear)) +
                       kFarWeight * (Bilinear(position + along * kFar) +
                                     Bilinear(position - along * kFar));
    smooth_edge /= kCentreWeight + 2.0 * (kNearWeight + kFarWeight);
    frag_color = mix(bilinear, smooth_edge, smoothstep(kFlat, 4.0 * kFlat, strength));
}
