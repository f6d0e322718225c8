#version 450 core

in float height;

uniform vec3 top_color;
uniform vec3 bottom_color;

layout(location = 0) out vec4 frag_color;

void main() {
    frag_color = vec4(mix(bottom_color, top_color, height), 1.0);
}
