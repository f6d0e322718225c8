#version 450 core

in vec3 ray;

uniform samplerCube Skybox;

layout(location = 0) out vec4 frag_color;

void main() {
    frag_color = vec4(texture(Skybox, normalize(ray)).rgb, 1.0);
}
