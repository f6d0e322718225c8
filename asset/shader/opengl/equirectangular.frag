#version 450 core

// Samples an equirectangular panorama (rows bottom to top, longitude along s,
// latitude along t) for the cube position being drawn.
in vec3 cube_position;

uniform sampler2D Equirectangular;

layout(location = 0) out vec4 frag_color;

const float kPi = 3.14159265358979;

void main() {
    // The face views look away from the face they fill and keep +y (or +z)
    // up, so the cube map's own direction for this texel is the drawn position
    // mirrored in x and y.
    vec3 direction = normalize(vec3(-cube_position.x, -cube_position.y, cube_position.z));
    vec2 uv = vec2(atan(direction.z, direction.x) / (2.0 * kPi) + 0.5,
                   asin(clamp(direction.y, -1.0, 1.0)) / kPi + 0.5);
    frag_color = texture(Equirectangular, uv);
}
