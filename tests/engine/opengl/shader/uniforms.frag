#version 450 core

// One uniform of each kind a program can set. Every element of every array
// contributes to the output, so the driver keeps them all active.
uniform float time_s;
uniform float scale;
uniform float weights[4];
uniform float triple[3];
uniform vec2 pair;
uniform vec3 colour;
uniform vec4 tint;
uniform mat2 matrix2;
uniform mat3 matrix3;
uniform mat4 matrix4;
uniform vec2 pairs[2];
uniform vec3 colours[2];
uniform vec4 tints[2];
uniform int count;
uniform int counts[2];
uniform ivec3 cell;
uniform bool flag;

out vec4 frag_color;

void main() {
    float sum = time_s + scale + float(count) + (flag ? 1.0 : 0.0);
    for (int i = 0; i < 4; ++i) sum += weights[i];
    for (int i = 0; i < 3; ++i) sum += triple[i];
    for (int i = 0; i < 2; ++i) {
        sum += pairs[i].x + pairs[i].y + colours[i].z + tints[i].w + float(counts[i]);
    }
    vec3 mixed = matrix3 * vec3(matrix2 * pair, sum) + colour + vec3(cell);
    frag_color = matrix4 * vec4(mixed, 1.0) + tint + vec4(tints[0].xyz + colours[1], 0.0);
}
