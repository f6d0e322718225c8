#version 450 core

// A full-screen quad; each pixel looks along its own view ray.
layout(location = 0) in vec3 position;

uniform mat4 projection;
uniform mat4 view;

out vec3 ray;

void main() {
    vec4 eye = inverse(projection) * vec4(position.xy, 1.0, 1.0);
    ray = (inverse(view) * vec4(eye.xyz / eye.w, 0.0)).xyz;
    gl_Position = vec4(position.xy, 0.999, 1.0);
}
