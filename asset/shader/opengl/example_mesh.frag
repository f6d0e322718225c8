#version 450 core

in vec3 world_normal;
in vec2 uv;

uniform sampler2D Albedo;
uniform vec3 light_direction;
uniform vec3 light_color;
uniform float ambient;

layout(location = 0) out vec4 frag_color;

void main() {
    vec3 albedo = texture(Albedo, uv).rgb;
    float diffuse = max(dot(normalize(world_normal), -normalize(light_direction)), 0.0);
    frag_color = vec4(albedo * (ambient + diffuse * light_color), 1.0);
}
