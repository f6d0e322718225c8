#version 450 core

// Benchmark only: the world view's scene found the naive way, by marching a
// distance field with a fixed budget of steps, every step measuring the
// distance to every sphere. It takes the world view's uniforms and shades with
// plain light and a sky gradient (less work than the world view's shading), so
// the benchmark's ratio is what the exact intersection saves at the least.

#define SPHERE_CAPACITY 1024
#define MAX_STEPS 128

uniform int sphere_size;
uniform vec4 sphere_pos[SPHERE_CAPACITY];
uniform vec4 sphere_col[SPHERE_CAPACITY];
uniform vec3 camera_pos;
uniform vec3 camera_up;
uniform vec3 camera_target;
uniform mat4 projection;
uniform float time_s;

in vec2 texcoord;

layout(location = 0) out vec4 frag_color;

const float kFar = 2000.0;

float SceneDistance(vec3 point, int count, out int nearest) {
    float best = kFar;
    nearest = -1;
    for (int i = 0; i < count; ++i) {
        float distance = length(point - sphere_pos[i].xyz) - sphere_pos[i].w;
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return best;
}

void main() {
    int count = clamp(sphere_size, 0, SPHERE_CAPACITY);
    vec3 forward = normalize(camera_target - camera_pos);
    // The screen's axes as the game's world view takes them.
    vec3 right = normalize(cross(camera_up, forward));
    vec3 up = cross(forward, right);
    vec2 screen = texcoord * 2.0 - 1.0;
    vec3 ray = normalize(forward + right * (screen.x / projection[0][0]) +
                         up * (screen.y / projection[1][1]));

    float t = 0.0;
    int hit = -1;
    for (int step = 0; step < MAX_STEPS && t < kFar; ++step) {
        int nearest;
        float distance = SceneDistance(camera_pos + ray * t, count, nearest);
        if (distance < 1e-3 * max(t, 1.0)) {
            hit = nearest;
            break;
        }
        t += distance;
    }

    float elevation = dot(ray, normalize(camera_up));
    vec3 colour = mix(vec3(0.72, 0.85, 0.97), vec3(0.10, 0.30, 0.75), clamp(elevation, 0.0, 1.0));
    if (hit >= 0) {
        vec3 normal = normalize(camera_pos + ray * t - sphere_pos[hit].xyz);
        vec3 light = normalize(camera_up + 0.55 * right - 0.35 * forward);
        colour = sphere_col[hit].rgb * (0.3 + 0.7 * max(dot(normal, light), 0.0));
    }
    frag_color = vec4(colour, 1.0);
}
