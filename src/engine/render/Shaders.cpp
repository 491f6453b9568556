/*
 * Holds the GLSL sources for three kinds of drawing: lit meshes, full-screen passes and UI quads.
 * Each vertex stage hands its fragment stage varyings matched by name and type, so an out and its
 * in must change together; the blur and copy fragments share one vertex stage that builds its
 * triangle from gl_VertexID without attributes. The strings carry no #version line, so one has to
 * lead the assembled source, with MESH_FLAGS and MESH_BANDS, or UI_SHAPE, defined after it and
 * before the text. With those defines a choice becomes a constant; without them the same code
 * reads it from uniforms or from the quad.
 */
#include "engine/render/Shaders.h"

namespace engine::shaders {

// The model matrix arrives as four columns in locations 4 to 7, so aModel3 holds the translation.
// Normals need the inverse transpose to stay perpendicular under uneven scale: with x stretched by
// 2, the normal (1, 1, 0) becomes (0.5, 1, 0). Its length changes, and interpolation changes it
// again, so the fragment stage normalises. A zero normal stays zero here, which is how the
// fragment stage recognises a mesh without normals. The view looks down negative z, so a point at
// view z -10 gets vDepth 10 for the fog. uView and uViewProj must come from the same camera, or
// fog and position disagree.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
layout(location = 8) in vec3 aNormalMatrix0;  // the model's inverse transpose, per instance
layout(location = 9) in vec3 aNormalMatrix1;
layout(location = 10) in vec3 aNormalMatrix2;
uniform mat4 uViewProj;
uniform mat4 uView;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vDepth;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(aNormalMatrix0, aNormalMatrix1, aNormalMatrix2) * aNormal;
    vUv = aUv;
    vColor = aColor;
    vDepth = -(uView * world).z;
    gl_Position = uViewProj * world;
}
)";

// Flag bits: 1 lighting, 2 vertex colour, 4 texture, 8 height bands, 16 fog, 32 flip normals on
// back faces, 64 specular, 128 skip the flat-normal fallback. The order matters: surface colours
// multiply first, light acts on their product, and fog mixes last so it is not lit itself. Each
// band blends over the ones before it, centred on its start: start 0.5 with blend 0.2 gives 0 at
// height 0.4, half at 0.5 and full at 0.6. Band 0 is the base, so its start and blend go unread.
// Fog range 10 to 50 leaves half the colour at depth 30. MESH_FLAGS needs MESH_BANDS defined too.
const char* const kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vDepth;
layout(location = 0) out vec4 fragColor;
uniform vec4 uColor;
uniform int uFlags;
uniform sampler2D uTex;
uniform vec2 uTexScale;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform float uGloss;
uniform float uSpecular;
uniform vec4 uFogColor;
uniform vec2 uFogRange;
uniform int uBandCount;
uniform vec3 uBandColors[8];
uniform float uBandStarts[8];
uniform float uBandBlends[8];
uniform vec2 uHeightRange;

// A program per material kind (MESH_FLAGS and MESH_BANDS set) keeps only the code that kind
// runs: a software renderer runs every branch of a choice for every pixel. Without them the
// material's flags and band count come in as uniforms.
#ifdef MESH_FLAGS
#define FLAG(f) ((MESH_FLAGS & (f)) != 0)
#define BAND_COUNT MESH_BANDS
#else
#define FLAG(f) ((uFlags & (f)) != 0)
#define BAND_COUNT uBandCount
#endif

vec3 BandColor(float worldHeight) {
    float span = max(uHeightRange.y - uHeightRange.x, 1e-5);
    float h = clamp((worldHeight - uHeightRange.x) / span, 0.0, 1.0);
    vec3 c = uBandColors[0];
    for (int i = 1; i < 8; ++i) {
        if (i >= BAND_COUNT) break;
        float halfBlend = uBandBlends[i] * 0.5;
        float s = clamp((h - uBandStarts[i] + halfBlend) / max(uBandBlends[i], 1e-4), 0.0, 1.0);
        c = mix(c, uBandColors[i], s);
    }
    return c;
}

void main() {
    vec4 color = uColor;
    if (FLAG(8)) color.rgb *= BandColor(vWorld.y);
    if (FLAG(2)) color *= vColor;
    if (FLAG(4)) color *= texture(uTex, vUv * uTexScale);
    if (FLAG(1)) {
        vec3 n = vNormal;
        // Meshes without normals are shaded flat from the face's slope.
        if (!FLAG(128) && dot(n, n) < 1e-8) n = cross(dFdy(vWorld), dFdx(vWorld));
        n = normalize(n);
        if (FLAG(32) && !gl_FrontFacing) n = -n;
        float diffuse = max(dot(n, uToSun), 0.0);
        vec3 light = uAmbient + uSunColor * diffuse;
        vec3 lit = color.rgb * light;
        if (FLAG(64) && uSpecular > 0.0) {
            vec3 toEye = normalize(uCameraPos - vWorld);
            vec3 halfway = normalize(toEye + uToSun);
            float power = mix(8.0, 256.0, clamp(uGloss, 0.0, 1.0));
            lit += uSunColor * uSpecular * pow(max(dot(n, halfway), 0.0), power) * step(0.0, diffuse);
        }
        color.rgb = lit;
    }
    if (FLAG(16) && uFogRange.y > uFogRange.x) {
        float visible = clamp((uFogRange.y - vDepth) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
        color.rgb = mix(uFogColor.rgb, color.rgb, visible);
    }
    fragColor = color;
}
)";

// A triangle that covers the screen, with uvs 0..1 over it.
const char* const kFullscreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Nine-tap Gaussian along one axis, using bilinear taps between texels.
const char* const kBlurFragment = R"(
in vec2 vUv;
layout(location = 0) out vec4 fragColor;
uniform sampler2D uSource;
uniform vec2 uStep;
void main() {
    vec4 c = texture(uSource, vUv) * 0.2270270270;
    c += texture(uSource, vUv + uStep * 1.3846153846) * 0.3162162162;
    c += texture(uSource, vUv - uStep * 1.3846153846) * 0.3162162162;
    c += texture(uSource, vUv + uStep * 3.2307692308) * 0.0702702703;
    c += texture(uSource, vUv - uStep * 3.2307692308) * 0.0702702703;
    fragColor = c;
}
)";

const char* const kCopyFragment = R"(
in vec2 vUv;
layout(location = 0) out vec4 fragColor;
uniform sampler2D uSource;
uniform float uDim;
void main() {
    vec4 c = texture(uSource, vUv);
    fragColor = vec4(c.rgb * (1.0 - uDim), 1.0);
}
)";

// aPos is in the same units as uScreen with the origin at the bottom left: x 600 on a width of 800
// gives 0.5 in clip space. aLocal runs across the quad from its centre, while aHalf, aColor,
// aParams and aExtra pass through, so half size, params and extras should match at all corners or
// interpolation bends the shape. The fragment stage reads aExtra as edge softness, fill and shape
// number; aParams.x is a corner radius, ring thickness or icon index. Coverage is 0.5 - d /
// softness, so softness 1 gives half alpha on the outline and full alpha half a pixel inside. A
// bar of half width 50 filled to 0.25 ends at local x -25.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aHalf;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aParams;
layout(location = 6) in vec4 aExtra;
uniform vec2 uScreen;
out vec2 vLocal;
out vec2 vHalf;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;
out vec4 vExtra;
void main() {
    vLocal = aLocal;
    vHalf = aHalf;
    vUv = aUv;
    vColor = aColor;
    vParams = aParams;
    vExtra = aExtra;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Signed distances in pixels (negative inside) for every UI shape; icons are drawn in a
// unit square scaled to the quad.
const char* const kUiFragment = R"(
in vec2 vLocal;
in vec2 vHalf;
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
in vec4 vExtra;
layout(location = 0) out vec4 fragColor;
uniform sampler2D uTex;
uniform sampler2D uAtlas;

const float PI = 3.14159265;

float RoundBox(vec2 p, vec2 b, float r) {
    r = min(r, min(b.x, b.y));
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float Segment(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h) - r;
}
float Plane(vec2 p, vec2 n, float c) { return dot(p, normalize(n)) - c; }
float Triangle(vec2 p, vec2 a, vec2 b, vec2 c) {
    vec2 e0 = b - a, e1 = c - b, e2 = a - c;
    vec2 v0 = p - a, v1 = p - b, v2 = p - c;
    vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
    vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
    vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
    float s = sign(e0.x * e2.y - e0.y * e2.x);
    vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                     vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                 vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -sqrt(d.x) * sign(d.y);
}
float Star(vec2 p, float r, float inner) {
    // Five points, one up.
    float a = atan(p.x, p.y);
    float seg = 2.0 * PI / 5.0;
    a = mod(a + seg * 0.5, seg) - seg * 0.5;
    vec2 q = length(p) * vec2(abs(sin(a)), cos(a));
    vec2 tip = vec2(0.0, r);
    vec2 valley = inner * vec2(sin(seg * 0.5), cos(seg * 0.5));
    vec2 e = valley - tip;
    vec2 w = q - tip;
    float h = clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
    float d = length(w - e * h);
    return (e.x * w.y - e.y * w.x) > 0.0 ? -d : d;
}
float Arc(vec2 p, float r, float t, float gapFrom, float gapTo) {
    float a = atan(p.x, p.y);
    float d = abs(length(p) - r) - t;
    if (a > gapFrom && a < gapTo) {
        vec2 e0 = r * vec2(sin(gapFrom), cos(gapFrom));
        vec2 e1 = r * vec2(sin(gapTo), cos(gapTo));
        d = min(length(p - e0), length(p - e1)) - t;
    }
    return d;
}

// Unit-square icons (p in [-1, 1]) by index: 0 coin, 1 gem, 2 ad, 3 play, 4 pause, 5 home,
// 6 restart, 7 settings, 8 lock, 9 check, 10 cross, 11 star, 12 music, 13 arrow left,
// 14 arrow right, 15 plus, 16 heart.
float Icon(int index, vec2 p) {
    if (index == 0) {  // coin
        float disc = length(p) - 0.95;
        float groove = abs(length(p) - 0.66) - 0.07;
        return max(disc, -groove);
    }
    if (index == 1) {  // gem
        vec2 q = vec2(abs(p.x), p.y);
        float d = p.y - 0.5;
        d = max(d, Plane(q, vec2(1.0, 0.45), 0.78));
        d = max(d, Plane(q, vec2(0.8, -1.0), 0.55));
        return d;
    }
    if (index == 2) {  // ad: a play sign in a rounded frame
        float frame = abs(RoundBox(p, vec2(0.95, 0.7), 0.25)) - 0.09;
        float play = Triangle(p, vec2(-0.25, 0.38), vec2(-0.25, -0.38), vec2(0.4, 0.0));
        return min(frame, play);
    }
    if (index == 3) return Triangle(p, vec2(-0.6, 0.8), vec2(-0.6, -0.8), vec2(0.85, 0.0)) - 0.05;  // play
    if (index == 4) {  // pause
        return min(RoundBox(p - vec2(-0.38, 0.0), vec2(0.2, 0.8), 0.1),
                   RoundBox(p - vec2(0.38, 0.0), vec2(0.2, 0.8), 0.1));
    }
    if (index == 5) {  // home
        float roof = Triangle(p, vec2(-0.95, 0.05), vec2(0.95, 0.05), vec2(0.0, 0.9)) - 0.04;
        float body = RoundBox(p - vec2(0.0, -0.4), vec2(0.62, 0.48), 0.06);
        float door = RoundBox(p - vec2(0.0, -0.6), vec2(0.18, 0.3), 0.05);
        return max(min(roof, body), -door);
    }
    if (index == 6) {  // restart: an open circle with an arrow head
        float arc = Arc(p, 0.68, 0.12, -0.1, 0.9);
        float head = Triangle(p, vec2(-0.05, 0.98), vec2(-0.05, 0.38), vec2(0.42, 0.68));
        return min(arc, head);
    }
    if (index == 7) {  // settings: a gear
        float a = atan(p.y, p.x);
        float r = 0.72 + 0.16 * clamp(cos(a * 8.0) * 3.0, -1.0, 1.0);
        float gear = (length(p) - r) * 0.8;
        return max(gear, -(length(p) - 0.3));
    }
    if (index == 8) {  // lock
        float body = RoundBox(p - vec2(0.0, -0.3), vec2(0.72, 0.55), 0.14);
        vec2 s = p - vec2(0.0, 0.25);
        float shackle = abs(length(s) - 0.42) - 0.12;
        if (s.y < 0.0) shackle = abs(abs(s.x) - 0.42) - 0.12;
        return min(body, max(shackle, -(p.y + 0.1)));
    }
    if (index == 9) return min(Segment(p, vec2(-0.7, 0.0), vec2(-0.2, -0.5), 0.14),
                               Segment(p, vec2(-0.2, -0.5), vec2(0.75, 0.55), 0.14));  // check
    if (index == 10) return min(Segment(p, vec2(-0.65, -0.65), vec2(0.65, 0.65), 0.15),
                                Segment(p, vec2(-0.65, 0.65), vec2(0.65, -0.65), 0.15));  // cross
    if (index == 11) return Star(p, 0.98, 0.42);  // star
    if (index == 12) {  // music note
        float head = length((p - vec2(-0.3, -0.55)) * vec2(1.0, 1.3)) - 0.3;
        float stem = RoundBox(p - vec2(-0.03, 0.15), vec2(0.07, 0.7), 0.03);
        float flag = Segment(p, vec2(-0.03, 0.8), vec2(0.5, 0.35), 0.1);
        return min(min(head, stem), flag);
    }
    if (index == 13) return min(Segment(p, vec2(0.35, 0.7), vec2(-0.35, 0.0), 0.15),
                                Segment(p, vec2(-0.35, 0.0), vec2(0.35, -0.7), 0.15));  // arrow left
    if (index == 14) return min(Segment(p, vec2(-0.35, 0.7), vec2(0.35, 0.0), 0.15),
                                Segment(p, vec2(0.35, 0.0), vec2(-0.35, -0.7), 0.15));  // arrow right
    if (index == 15) return min(RoundBox(p, vec2(0.8, 0.15), 0.08), RoundBox(p, vec2(0.15, 0.8), 0.08));  // plus
    if (index == 16) {  // heart
        vec2 q = vec2(abs(p.x), p.y);
        float lobe = length(q - vec2(0.42, 0.35)) - 0.45;
        float tip = Triangle(q, vec2(0.0, -0.9), vec2(0.0, 0.5), vec2(0.84, 0.16));
        return min(lobe, tip);
    }
    return RoundBox(p, vec2(0.9), 0.2);
}

// A program per shape (UI_SHAPE set) leaves only that shape's code: a software renderer runs
// every branch of a per-quad choice for every pixel. Without it the quad's own shape is used.
#ifndef UI_SHAPE
#define UI_SHAPE -1
#endif
void main() {
#if UI_SHAPE < 0
    int shape = int(vExtra.z + 0.5);
#else
    const int shape = UI_SHAPE;
#endif
    float softness = max(vExtra.x, 1e-3);
    float fill = vExtra.y;
    vec2 p = vLocal;
    vec4 color = vColor;
    float d = 0.0;
    if (shape == 0) {
        d = RoundBox(p, vHalf, vParams.x);
    } else if (shape == 1) {
        d = length(p) - min(vHalf.x, vHalf.y);
    } else if (shape == 2) {
        float r = min(vHalf.x, vHalf.y);
        float t = min(vParams.x, r);
        d = abs(length(p) - (r - t * 0.5)) - t * 0.5;
    } else if (shape == 3) {
        // Distance field glyph: 0.5 is the outline; fwidth keeps it sharp at any size.
        float sd = texture(uAtlas, vUv).r;
        float w = max(fwidth(sd), 1e-4) * 0.5 * softness;
        color.a *= smoothstep(0.5 - w, 0.5 + w, sd);
        d = -1e5;
    } else if (shape == 4) {
        color *= texture(uTex, vUv);
        d = RoundBox(p, vHalf, vParams.x);
    } else {
        float s = min(vHalf.x, vHalf.y);
        d = Icon(int(vParams.x + 0.5), p / s) * s;
    }
    if (shape != 3) color.a *= clamp(0.5 - d / softness, 0.0, 1.0);
    if (fill < 1.0) {
        if (shape == 1 || shape == 2) {
            // Radial: clockwise from the top.
            float a = atan(p.x, p.y);
            if (a < 0.0) a += 2.0 * PI;
            if (a > fill * 2.0 * PI) color.a = 0.0;
        } else if ((p.x + vHalf.x) > fill * 2.0 * vHalf.x) {
            color.a = 0.0;
        }
    }
    if (color.a <= 0.0) discard;
    fragColor = color;
}
)";

}  // namespace engine::shaders
