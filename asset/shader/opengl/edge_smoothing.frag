#version 450 core

// Smooths the edges of a picture drawn at a lower resolution than the screen,
// at the picture's own size, just before the display stretches it. Drawn with
// one sample a pixel, a slanted edge is a staircase; stretched four times, its
// steps are four screen pixels high and the horizon reads as stairs. Here each
// pixel beside an edge finds which way the edge runs, follows it both ways to
// where it steps, and takes on some of the colour across the edge the nearer
// it lies to a step of its own row (or column): the staircase becomes a ramp,
// which the stretch draws as a smooth line.
//
// All of this runs once a pixel of the small picture, a sixteenth of the
// screen's pixels at a quarter of its width, so that the stretch itself stays a
// single bilinear sample a screen pixel: on a software rasteriser every sample
// of a full-screen pass costs a large part of the frame. Such a rasteriser also
// runs every instruction for every pixel of a block, whatever the branches, so
// the search is a few steps written out rather than a loop (which cost more
// there than its samples).
//
// Reads the shown region of Picture only (shown_size pixels from its lower-left
// corner) and writes as many pixels, from the lower-left corner of its output.
uniform sampler2D Picture;
uniform vec2 shown_size = vec2(1.0);

out vec4 frag_color;

// An edge is a step in luma of at least this, and of at least this share of
// the brightest pixel around (dark areas keep their detail).
const float kLeastContrast = 0.05;
const float kLeastRelativeContrast = 0.125;
// The edge ends where the mean of its two sides moves off the edge's own luma
// by this share of the step across it.
const float kEndShare = 0.25;
// How much of its neighbours' mean a pixel unlike all of them takes at most (a
// dot, or a corner of a steep staircase, whose edge the search along it cannot
// follow).
const float kLonePixelBlend = 0.75;

vec2 texel_size;
ivec2 last_pixel;

float Luma(vec4 colour) {
    return dot(colour.rgb, vec3(0.299, 0.587, 0.114));
}

vec4 PixelAt(ivec2 at) {
    return texelFetch(Picture, clamp(at, ivec2(0), last_pixel), 0);
}

float LumaAt(ivec2 at) {
    return Luma(PixelAt(at));
}

// A bilinear sample at a position in pixels (pixel centres at half-integers),
// kept within the shown region.
vec4 Between(vec2 position) {
    // An explicit level: the samples are taken where only some pixels go.
    return textureLod(Picture, clamp(position, vec2(0.5), vec2(last_pixel) + 0.5) * texel_size,
                      0.0);
}

// The search along the edge, both ways from this pixel: how far it went, how
// the mean changed at its last sample, and whether it is still on the edge.
vec2 on_edge;
vec2 edge_along;
float end_luma;
float end_change;
float back = 0.0;
float ahead = 0.0;
float back_change = 0.0;
float ahead_change = 0.0;
bool back_open;
bool ahead_open;

void SearchBothWays(float step) {
    if (back_open) {
        back += step;
        back_change = Luma(Between(on_edge - edge_along * back)) - end_luma;
        back_open = abs(back_change) < end_change;
    }
    if (ahead_open) {
        ahead += step;
        ahead_change = Luma(Between(on_edge + edge_along * ahead)) - end_luma;
        ahead_open = abs(ahead_change) < end_change;
    }
}

void main() {
    texel_size = 1.0 / vec2(textureSize(Picture, 0));
    last_pixel = max(ivec2(shown_size + 0.5) - 1, ivec2(0));
    ivec2 at = ivec2(gl_FragCoord.xy);

    vec4 centre = PixelAt(at);
    float luma = Luma(centre);
    vec4 north_pixel = PixelAt(at + ivec2(0, 1));
    vec4 south_pixel = PixelAt(at + ivec2(0, -1));
    vec4 east_pixel = PixelAt(at + ivec2(1, 0));
    vec4 west_pixel = PixelAt(at + ivec2(-1, 0));
    float north = Luma(north_pixel);
    float south = Luma(south_pixel);
    float east = Luma(east_pixel);
    float west = Luma(west_pixel);
    float brightest = max(luma, max(max(north, south), max(east, west)));
    float darkest = min(luma, min(min(north, south), min(east, west)));
    float contrast = brightest - darkest;
    bool is_edge = contrast >= max(kLeastContrast, brightest * kLeastRelativeContrast);
    if (!is_edge) {
        frag_color = centre;
        return;
    }

    float north_east = LumaAt(at + ivec2(1, 1));
    float north_west = LumaAt(at + ivec2(-1, 1));
    float south_east = LumaAt(at + ivec2(1, -1));
    float south_west = LumaAt(at + ivec2(-1, -1));

    // Which way the edge runs: the luma bends more from row to row than from
    // column to column where the edge runs along the rows.
    float across_rows = 2.0 * abs(north + south - 2.0 * luma) +
                        abs(north_east + south_east - 2.0 * east) +
                        abs(north_west + south_west - 2.0 * west);
    float across_columns = 2.0 * abs(east + west - 2.0 * luma) +
                           abs(north_east + north_west - 2.0 * north) +
                           abs(south_east + south_west - 2.0 * south);
    bool along_rows = across_rows >= across_columns;

    // The neighbour across the edge is the one on the side of the larger step.
    float before = along_rows ? south : west;
    float after = along_rows ? north : east;
    bool toward_after = abs(after - luma) >= abs(before - luma);
    float neighbour = toward_after ? after : before;
    float step_across = abs(neighbour - luma);
    float edge_luma = 0.5 * (luma + neighbour);
    vec2 across = (along_rows ? vec2(0.0, 1.0) : vec2(1.0, 0.0)) * (toward_after ? 1.0 : -1.0);
    vec2 along = along_rows ? vec2(1.0, 0.0) : vec2(0.0, 1.0);

    // Follow the line between this pixel's row and the neighbour's, where a
    // bilinear sample is the mean of both sides, until that mean leaves the
    // edge's luma: there the edge steps (or ends).
    on_edge = vec2(at) + 0.5 + 0.5 * across;
    edge_along = along;
    end_luma = edge_luma;
    end_change = kEndShare * step_across;
    back_open = true;
    ahead_open = true;
    // Steps of whole pixels, so that a sample lies on the pixels of the two
    // rows (or columns) and on no third; 17 pixels each way in all, the steps
    // of a shallow horizon at a quarter of the width.
    SearchBothWays(1.0);
    SearchBothWays(1.0);
    SearchBothWays(1.0);
    SearchBothWays(2.0);
    SearchBothWays(4.0);
    SearchBothWays(8.0);

    // Only a step of this pixel's own row matters: past it the row takes the
    // neighbour's side, so the mean there moves away from this pixel's luma,
    // and the row's pixel there looks like the neighbour. (A lone dark pixel
    // on the other row, as a ray-marched outline leaves at the corners of its
    // steps, moves the mean too, and would otherwise grow a spike out of the
    // edge.) The nearer the step, the more of the neighbour's colour; half of
    // it right at the step, none half the edge's length away.
    bool back_nearer = back < ahead;
    float nearest = back_nearer ? back : ahead;
    float change_there = back_nearer ? back_change : ahead_change;
    bool found_there = back_nearer ? !back_open : !ahead_open;
    float own_row_there =
        Luma(Between(vec2(at) + 0.5 + along * (back_nearer ? -nearest : nearest)));
    bool own_step = found_there && ((change_there < 0.0) != (luma < edge_luma)) &&
                    abs(own_row_there - neighbour) < abs(own_row_there - luma);
    float along_edge = own_step ? 0.5 - nearest / (back + ahead) : 0.0;

    // A pixel unlike all its neighbours (a dot, a corner of a steep
    // staircase) is blended towards their mean.
    float around = (2.0 * (north + south + east + west) + north_east + north_west +
                    south_east + south_west) / 12.0;
    float lone = smoothstep(0.0, 1.0, clamp(abs(around - luma) / contrast, 0.0, 1.0));
    vec4 neighbours = 0.25 * (north_pixel + south_pixel + east_pixel + west_pixel);
    frag_color = mix(Between(vec2(at) + 0.5 + across * along_edge), neighbours,
                     lone * lone * kLonePixelBlend);
}
