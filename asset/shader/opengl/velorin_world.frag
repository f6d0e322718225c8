#version 450 core

// The game world seen from the follow camera. Every pixel's ray meets the
// spheres by an exact ray-sphere intersection (no distance-field marching), and
// the sphere it meets first is lit by a key light above the player and by the
// sky, with soft shadows and contact shading from the other spheres. Ground
// spheres (radius above 50) are planets with a patterned surface and a glowing
// atmosphere; characters are glossy, outlined and have eyes; food glows softly.
// Where no sphere is, the sky.
//
// The loops over the spheres are plain arithmetic and selects: a software
// rasteriser runs both sides of every branch for a whole block of pixels, so a
// branch inside a loop costs as much as if it were always taken.

// The most spheres the client sends (kSphereCapacity in client/play/world_view.h).
#define SPHERE_CAPACITY 1024

uniform int sphere_size;
uniform vec4 sphere_pos[SPHERE_CAPACITY];  // centre, radius
uniform vec4 sphere_col[SPHERE_CAPACITY];  // colour, kind: 1 element, 2 character
uniform vec3 camera_pos;
uniform vec3 camera_up;
uniform vec3 camera_target;
// The level camera's projection gives the field of view and the aspect ratio.
uniform mat4 projection;
uniform float time_s;

in vec2 texcoord;

layout(location = 0) out vec4 frag_color;

const float kGroundRadius = 50.0;
const float kCharacterKind = 1.5;  // kinds above this are characters
const float kNoHit = 1e30;

const vec3 kZenith = vec3(0.10, 0.30, 0.75);
const vec3 kHorizon = vec3(0.58, 0.76, 0.97);
const vec3 kBelowHorizon = vec3(0.36, 0.54, 0.86);
const vec3 kSunColour = vec3(1.00, 0.93, 0.80);

struct Frame {
    vec3 forward;
    vec3 right;
    vec3 up;
};

// What a ray met: the first sphere (hit, -1 for none, at distance t); the food
// it passed closest to relative to the food's radius (glow, with the squared
// ratio of miss distance to radius and the distance of closest approach); and
// the same for the ground spheres it missed, for their atmospheres.
struct Trace {
    int hit;
    float t;
    int glow;
    float glow_miss;
    float glow_t;
    float air_miss;
};

int SphereCount() {
    return clamp(sphere_size, 0, SPHERE_CAPACITY);
}

// The camera's axes; a camera that was never set looks down -z. The screen's
// right is up x forward, the side the D key walks to (the control step's
// sideways direction is normal x forward) and the side a rightward mouse turns
// the camera to: keys, mouse and picture agree.
Frame CameraFrame() {
    vec3 forward = camera_target - camera_pos;
    forward = dot(forward, forward) > 1e-12 ? normalize(forward) : vec3(0.0, 0.0, -1.0);
    vec3 right = cross(camera_up, forward);
    if (dot(right, right) < 1e-12) {
        right = cross(abs(forward.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0), forward);
    }
    right = normalize(right);
    return Frame(forward, right, cross(forward, right));
}

// The local up: away from the ground under the player.
vec3 WorldUp(Frame frame) {
    return dot(camera_up, camera_up) > 1e-12 ? normalize(camera_up) : frame.up;
}

// The key light comes from above the player, a little from the right and from
// behind the camera, so the faces the player sees are lit wherever it turns.
vec3 LightDirection(Frame frame, vec3 up) {
    return normalize(up + 0.55 * frame.right - 0.35 * frame.forward);
}

// Colours are lit in linear light; squaring is close enough to the display curve.
vec3 ToLinear(vec3 colour) {
    colour = clamp(colour, 0.0, 1.0);
    return colour * colour;
}

float Hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

float ValueNoise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(Hash(i + vec3(0, 0, 0)), Hash(i + vec3(1, 0, 0)), f.x),
                   mix(Hash(i + vec3(0, 1, 0)), Hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(Hash(i + vec3(0, 0, 1)), Hash(i + vec3(1, 0, 1)), f.x),
                   mix(Hash(i + vec3(0, 1, 1)), Hash(i + vec3(1, 1, 1)), f.x), f.y),
               f.z);
}

// Octaves finer than a pixel at this distance fade out instead of shimmering.
float Fbm(vec3 p, float pixel_size) {
    float sum = 0.0;
    float amplitude = 0.5;
    float scale = 1.0;
    for (int octave = 0; octave < 4; ++octave) {
        float fade = clamp(1.5 - pixel_size * scale * 2.0, 0.0, 1.0);
        sum += amplitude * fade * (ValueNoise(p * scale) - 0.5);
        amplitude *= 0.5;
        scale *= 2.07;
    }
    return sum;
}

// Spheres holding the camera are looked through.
Trace TraceRay(vec3 origin, vec3 ray) {
    Trace trace = Trace(-1, kNoHit, -1, kNoHit, kNoHit, kNoHit);
    int count = SphereCount();
    for (int i = 0; i < count; ++i) {
        vec4 sphere = sphere_pos[i];
        vec3 offset = origin - sphere.xyz;
        float along = dot(offset, ray);
        // Closest approach of the ray to the centre; stable for large spheres.
        vec3 across = offset - along * ray;
        float miss2 = dot(across, across);
        float radius2 = sphere.w * sphere.w;
        float t = -along - sqrt(max(radius2 - miss2, 0.0));
        bool nearer = miss2 < radius2 && t > 0.0 && t < trace.t;
        trace.t = nearer ? t : trace.t;
        trace.hit = nearer ? i : trace.hit;
        float closeness = miss2 / radius2;
        bool ahead = along < 0.0;
        bool glows = sphere_col[i].w < kCharacterKind && sphere.w <= kGroundRadius && ahead &&
                     closeness < trace.glow_miss;
        trace.glow_miss = glows ? closeness : trace.glow_miss;
        trace.glow = glows ? i : trace.glow;
        trace.glow_t = glows ? -along : trace.glow_t;
        // Behind its start the ray is closest to a sphere at the camera itself.
        float air_closeness = ahead ? closeness : dot(offset, offset) / radius2;
        bool air = sphere.w > kGroundRadius && air_closeness < trace.air_miss;
        trace.air_miss = air ? air_closeness : trace.air_miss;
    }
    return trace;
}

// The soft halo around the food the ray passes close to, unless that food is a
// character or hidden behind what the ray meets.
vec3 Halo(Trace trace) {
    if (trace.glow < 0 || trace.glow_miss < 1.0 || trace.glow_t > trace.t) return vec3(0.0);
    vec4 tint = sphere_col[trace.glow];
    if (tint.w > kCharacterKind) return vec3(0.0);
    float edge = sqrt(trace.glow_miss) - 1.0;
    return ToLinear(tint.rgb) * (0.45 * exp(-4.0 * edge));
}

// Soft shadow toward the light and ambient occlusion from every other sphere.
void Occlusion(vec3 point, vec3 normal, vec3 light, int self, out float shadow,
               out float ambient) {
    shadow = 1.0;
    float occluded = 0.0;
    int count = SphereCount();
    for (int i = 0; i < count; ++i) {
        vec4 sphere = sphere_pos[i];
        vec3 to_centre = sphere.xyz - point;
        float distance2 = dot(to_centre, to_centre);
        float inv_distance = inversesqrt(distance2);
        float radius2 = sphere.w * sphere.w;
        // Cosine-weighted solid angle of a sphere above the surface.
        float cosine = max(dot(normal, to_centre) * inv_distance, 0.0);
        float along = dot(to_centre, light);
        float miss = sqrt(max(distance2 - along * along, 0.0));
        float penumbra = 0.18 * along + 0.02 * sphere.w;
        float lit = clamp((miss - sphere.w) / penumbra * 0.5 + 0.5, 0.0, 1.0);
        bool other = i != self;
        occluded += other ? cosine * radius2 * inv_distance * inv_distance : 0.0;
        shadow = other && along > 0.0 ? min(shadow, lit) : shadow;
    }
    shadow = shadow * shadow * (3.0 - 2.0 * shadow);
    ambient = clamp(1.0 - 0.85 * occluded, 0.15, 1.0);
}

vec3 Sky(vec3 ray, vec3 up, vec3 light) {
    float elevation = dot(ray, up);
    vec3 colour = mix(kHorizon, kZenith, smoothstep(0.0, 0.75, elevation));
    colour = mix(colour, kBelowHorizon, smoothstep(0.0, 0.35, -elevation));
    // Soft clouds drifting by, thinning toward the horizon.
    vec3 cloud_point = ray * 3.5 + vec3(time_s * 0.01, 0.0, 0.0);
    float cloud = smoothstep(0.08, 0.28, Fbm(cloud_point, 0.0));
    colour = mix(colour, vec3(1.0), cloud * (0.45 + 0.3 * smoothstep(0.0, 0.5, abs(elevation))));
    colour += kSunColour * (0.35 * pow(max(dot(ray, light), 0.0), 12.0));
    return ToLinear(colour);
}

// White eyes with dark pupils. Characters look at the camera, the player's
// own character (the one the camera looks at) looks where the camera looks.
float EyeShade(vec3 normal, vec4 sphere, Frame frame, vec3 up) {
    // The camera's target is the own character's place at the start of the
    // frame; a walking character has moved on a little since.
    bool own = distance(sphere.xyz, camera_target) < 0.5 * sphere.w;
    vec3 look = own ? frame.forward : normalize(camera_pos - sphere.xyz);
    look = look - up * dot(look, up);
    if (dot(look, look) < 1e-6) return 1.0;
    look = normalize(look);
    vec3 side = cross(up, look);
    float shade = 1.0;
    for (int eye = -1; eye <= 1; eye += 2) {
        vec3 centre = normalize(look + side * (0.36 * float(eye)) + up * 0.3);
        float cosine = dot(normal, centre);
        shade = cosine > 0.955 ? 2.6 : shade;
        vec3 pupil = normalize(centre + look * 0.12);
        shade = dot(normal, pupil) > 0.99 ? 0.05 : shade;
    }
    return shade;
}

vec3 Shade(Trace trace, vec3 origin, vec3 ray, Frame frame, vec3 up, vec3 light) {
    vec4 sphere = sphere_pos[trace.hit];
    vec4 tint = sphere_col[trace.hit];
    vec3 point = origin + ray * trace.t;
    vec3 normal = normalize(point - sphere.xyz);
    vec3 to_eye = -ray;
    bool ground = sphere.w > kGroundRadius;
    bool character = tint.w > kCharacterKind;

    float shadow;
    float ambient;
    Occlusion(point + normal * (1e-3 * sphere.w), normal, light, trace.hit, shadow, ambient);

    vec3 albedo = ToLinear(tint.rgb);
    if (ground) {
        // Meadows and patches in lighter and darker shades of the planet's colour.
        vec3 local = (point - sphere.xyz) * 0.12;
        float patches = Fbm(local, trace.t * 0.0025 * 0.12);
        albedo *= 0.85 + 1.6 * patches;
        albedo = mix(albedo, albedo * vec3(1.15, 1.05, 0.7), smoothstep(0.05, 0.2, patches));
    }

    float facing = max(dot(normal, to_eye), 0.0);
    float n_dot_l = dot(normal, light);
    // Wrapped light keeps the small spheres soft and round.
    float diffuse = ground ? max(n_dot_l, 0.0) : clamp((n_dot_l + 0.35) / 1.35, 0.0, 1.0);
    float sky_side = dot(normal, up) * 0.5 + 0.5;
    vec3 sky_light = mix(vec3(0.30, 0.26, 0.22), ToLinear(kZenith) * 1.8 + 0.15, sky_side);
    vec3 colour = albedo * (kSunColour * (1.15 * diffuse * shadow) + sky_light * (0.55 * ambient));

    vec3 half_way = normalize(light + to_eye);
    float n_dot_h = max(dot(normal, half_way), 0.0);
    float fresnel = pow(1.0 - facing, 3.0);
    if (character) {
        float eyes = EyeShade(normal, sphere, frame, up);
        colour = eyes > 1.0 ? vec3(0.9) * (0.45 + 0.55 * diffuse * shadow) : colour * eyes;
        // Glossy, with a bright rim and a dark outline against the world.
        colour += kSunColour * (0.9 * pow(n_dot_h, 80.0) * shadow);
        colour += mix(albedo, vec3(1.0), 0.5) * (0.6 * fresnel * ambient);
        colour *= smoothstep(0.08, 0.22, facing) * 0.85 + 0.15;
    } else if (ground) {
        // The atmosphere brightens the planet toward its edge.
        colour = mix(colour, ToLinear(kHorizon), 0.6 * fresnel);
    } else {
        // Food: soft sheen and a gentle glow of its own, pulsing.
        colour += kSunColour * (0.25 * pow(n_dot_h, 20.0) * shadow);
        float pulse = 0.8 + 0.2 * sin(time_s * 3.0 + float(trace.hit) * 1.7);
        colour += albedo * (0.35 * pulse) + albedo * (0.4 * fresnel);
    }
    // Haze toward the horizon colour far away.
    return mix(colour, ToLinear(kHorizon), 1.0 - exp(-trace.t * 0.0012));
}

void main() {
    Frame frame = CameraFrame();
    vec3 up = WorldUp(frame);
    vec3 light = LightDirection(frame, up);

    vec2 screen = texcoord * 2.0 - 1.0;
    // projection[0][0] and [1][1] are the cotangents of the half fields of view.
    float tan_x = projection[0][0] != 0.0 ? 1.0 / projection[0][0] : 1.0;
    float tan_y = projection[1][1] != 0.0 ? 1.0 / projection[1][1] : 1.0;
    vec3 ray = normalize(frame.forward + frame.right * (screen.x * tan_x) +
                         frame.up * (screen.y * tan_y));

    Trace trace = TraceRay(camera_pos, ray);
    vec3 colour;
    if (trace.hit >= 0) {
        colour = Shade(trace, camera_pos, ray, frame, up, light);
    } else {
        // The sky, brightened around the ground spheres by their atmospheres.
        float air = trace.air_miss < kNoHit ? exp(-14.0 * (sqrt(trace.air_miss) - 1.0)) : 0.0;
        colour = mix(Sky(ray, up, light), ToLinear(kHorizon) * 1.15, 0.85 * air);
    }
    colour += Halo(trace);

    // Gentle tone curve, then back to display colours.
    colour = colour / (1.0 + 0.25 * colour);
    colour = sqrt(max(colour, 0.0));
    float vignette = 1.0 - 0.18 * dot(screen * 0.75, screen * 0.75);
    frag_color = vec4(colour * vignette, 1.0);
}
