/*
 * Draws the frame: the enabled cameras' meshes, the screen effect and the UI, then the copy into
 * the window. Init needs a current OpenGL context and builds the programs and shared buffers.
 * Render brings the targets to the screen's size, draws the cameras into a multisampled target,
 * resolves it, blurs and dims if asked, lays the UI on top and times itself for the automatic
 * quality. Meshes and textures are uploaded when first drawn and again when their version changes.
 * All of it shares one State, and Shutdown must run while the context still lives.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PostProcessLayer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shaders.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Layout of a mesh's vertex buffer, read by attributes 0 to 3 as UploadMesh sets them up; a
// changed field needs a changed pointer there. The colour is packed into four bytes, so a vertex
// takes 36 bytes.
struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::u8vec4 color;
};

// One copy's data in the instance buffer: its model matrix and the normals' matrix (the
// inverse transpose of its upper 3 × 3), worked out once per copy instead of per vertex.
struct Instance {
    // Four columns for attributes 4 to 7, then three vectors for 8 to 10, which DrawBatch points
    // into the buffer.
    glm::mat4 model;
    glm::vec3 normal0, normal1, normal2;
};

// One corner of a UI quad. Position is the corner after rotation and local its unrotated offset
// from the quad's centre; the values that hold for the whole quad repeat on all four corners, so
// that one draw can take many different quads. The fields are all floats, as Init's attribute loop
// assumes.
struct UiVertex {
    glm::vec2 position;
    glm::vec2 local;
    glm::vec2 half;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec4 params;
    glm::vec4 extra;  // softness, fill, shape, unused
};

// The pointers are borrowed from the renderers and are good for one DrawCamera call, since the
// lists are rebuilt for each camera.
struct DrawItem {
    Mesh* mesh;
    Material* material;
    glm::mat4 model;
    float depth;  // along the view axis, for transparent sorting
    float nearDepth;  // of the bounds' nearest reach along it, for opaque ordering
};

// A run of opaque items drawn together: one mesh with one material.
struct DrawRun {
    size_t begin, end;
    int queue;
    float nearDepth;
};

// A colour texture with its framebuffer, optionally with a depth renderbuffer, or a
// multisampled colour and depth renderbuffer pair.
struct Target {
    // Plain names with no destructor: copies share them, and the holder must call Release or hand
    // them on.
    int width = 0;
    int height = 0;
    int samples = 0;
    GLuint fbo = 0;
    GLuint color = 0;  // texture (samples 0) or renderbuffer
    GLuint depth = 0;
    void Release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        // samples tells which kind of object color names, so it has to stay as it was when the
        // target was made.
        if (color) (samples > 0 ? glDeleteRenderbuffers(1, &color) : glDeleteTextures(1, &color));
        if (depth) glDeleteRenderbuffers(1, &depth);
        *this = Target{};
    }
};

// Returns 0 after logging if the source does not compile. The defines go between header and body,
// so that the body is compiled with them set.
GLuint Compile(GLenum kind, const char* body, const char* what, const char* defines = "") {
    GLuint s = glCreateShader(kind);
    const char* parts[] = {shaders::kDesktopHeader, defines, body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        Log::Info("Renderer: shader {} does not compile: {}", what, info);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The defines reach the fragment stage alone. Returns 0 if a stage or the link fails, and then
// leaves no shader or program behind.
GLuint Link(const char* vertex, const char* fragment, const char* what, const char* fragmentDefines = "") {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, what);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, what, fragmentDefines);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetProgramInfoLog(p, sizeof info, nullptr, info);
        Log::Info("Renderer: program {} does not link: {}", what, info);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The six planes of a view-projection matrix, normals pointing inwards.
std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& m) {
    // glm indexes columns, so the transpose gives the matrix's rows. A point is inside when -w <=
    // x <= w in clip space, and likewise for y and z; row 3 plus row 0 is the left plane, row 3
    // minus row 0 the right.
    const glm::mat4 t = glm::transpose(m);
    std::array<glm::vec4, 6> planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // Unit normals make the plane equation a distance in world units, which Visible compares with
    // the box's size.
    for (auto& p : planes) p /= glm::length(glm::vec3(p));
    return planes;
}

// Tests the box against one plane at a time. r is how far the box reaches along the normal: with
// normal (1, 0, 0) through the origin and an x extent of 2, a centre at x -3 is outside and one at
// -1 is kept. A box beyond a corner of the frustum can pass though nothing of it shows, which
// costs a draw but loses no picture.
bool Visible(const std::array<glm::vec4, 6>& planes, const Bounds& b) {
    for (const auto& p : planes) {
        const glm::vec3 n(p);
        const float r = glm::dot(glm::abs(n), b.extents);
        if (glm::dot(n, b.center) + p.w < -r) return false;
    }
    return true;
}

struct MeshUniforms {
    // A location is -1 where the program does not use the uniform, as can happen in programs built
    // for fewer features; GL ignores writes to -1.
    GLint viewProj, view, color, flags, tex, texScale, toSun, sunColor, ambient, cameraPos, gloss, specular, fogColor,
        fogRange, bandCount, bandColors, bandStarts, bandBlends, heightRange;
};

// The mesh program built for one material kind: its flags and band count fixed at compile time.
struct MeshProgram {
    // Flags 5 with 3 bands give 773, and the two parts come back as 773 & 255 and 773 >> 8. The
    // flags must fit into eight bits. Real keys are not negative, so -1 matches none of them.
    int key = 0;  // flags | band count << 8; -1 for the general program that reads them as uniforms
    GLuint program = 0;
    MeshUniforms mu{};
    uint64_t cameraSerial = 0;  // the camera whose uniforms it holds
};

MeshUniforms MeshUniformsOf(GLuint p) {
    MeshUniforms mu{};
    mu.viewProj = glGetUniformLocation(p, "uViewProj");
    mu.view = glGetUniformLocation(p, "uView");
    mu.color = glGetUniformLocation(p, "uColor");
    mu.flags = glGetUniformLocation(p, "uFlags");
    mu.tex = glGetUniformLocation(p, "uTex");
    mu.texScale = glGetUniformLocation(p, "uTexScale");
    mu.toSun = glGetUniformLocation(p, "uToSun");
    mu.sunColor = glGetUniformLocation(p, "uSunColor");
    mu.ambient = glGetUniformLocation(p, "uAmbient");
    mu.cameraPos = glGetUniformLocation(p, "uCameraPos");
    mu.gloss = glGetUniformLocation(p, "uGloss");
    mu.specular = glGetUniformLocation(p, "uSpecular");
    mu.fogColor = glGetUniformLocation(p, "uFogColor");
    mu.fogRange = glGetUniformLocation(p, "uFogRange");
    mu.bandCount = glGetUniformLocation(p, "uBandCount");
    mu.bandColors = glGetUniformLocation(p, "uBandColors");
    mu.bandStarts = glGetUniformLocation(p, "uBandStarts");
    mu.bandBlends = glGetUniformLocation(p, "uBandBlends");
    mu.heightRange = glGetUniformLocation(p, "uHeightRange");
    return mu;
}

// Meshes with a distant look draw it past this fraction of the fog's end (the far plane
// without fog): there a plant is a few pixels tall and fading into the fog.
constexpr float kDistantReach = 0.35f;

}  // namespace

struct Renderer::State {
    bool live = false;
    RendererOptions options;
    // The quality's samples limited by the driver; quality keeps the wish itself.
    int samples = 1;
    int maxSamples = 1;
    RenderQuality quality;
    bool qualityChosen = false;  // SetQuality or SetAutoQuality ran; Init keeps their choice
    bool autoQuality = false;
    QualityLevel autoLevel = QualityLevel::High;
    std::vector<double> renderMs;  // the automatic choice's measured frames since its last step
    std::string glRenderer;

    GLuint blurProgram = 0, copyProgram = 0;
    std::vector<MeshProgram> meshPrograms;  // [0] the general one, then one per material kind met
    size_t meshProgram = 0;                 // the one in use while a camera draws
    uint64_t cameraSerial = 0;              // counts camera passes
    struct {
        glm::mat4 view{1.0f}, viewProj{1.0f};
        glm::vec3 cameraPos{0.0f}, toSun{0.0f, 1.0f, 0.0f};
    } pass;  // the drawing camera's uniforms, given to each program as it comes into use
    // Relies on Icon being the last shape in the enum.
    static constexpr size_t kUiShapes = static_cast<size_t>(UiShape::Icon) + 1;
    std::array<GLuint, kUiShapes> uiPrograms{};  // one per shape
    std::array<GLint, kUiShapes> uiScreen{}, uiTex{}, uiAtlas{};
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    size_t instanceBytes = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    size_t uiVboBytes = 0;
    size_t uiQuadCapacity = 0;
    GLuint whiteTexture = 0;
    GLuint atlasTexture = 0;
    const std::vector<uint8_t>* atlasSource = nullptr;
    uint32_t atlasVersion = ~0u;

    Target screenMsaa;     // cameras draw here, at the quality's scale of the screen
    Target worldResolved;  // a scaled multisampled picture resolves here before it is stretched
    Target screen;         // resolved; effect and UI land here; read back from here
    Target offscreenMsaa;  // render-texture cameras draw here
    Target blur[2];        // half-size ping-pong for the effect
    bool screenDrawn = false;

    GLint blurSource = -1, blurStep = -1, copySource = -1, copyDim = -1;

    UiDrawList uiList;
    RenderStats frameStats;

    // Per-frame scratch, kept to avoid allocations.
    std::vector<Camera*> cameras;
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> transparent;
    std::vector<DrawItem> sortScratch;
    std::vector<DrawRun> runs;
    std::vector<Instance> instances;
    std::vector<Vertex> vertexScratch;
    std::vector<UiVertex> uiVertices;
    std::vector<glm::u8vec4> readScratch;

    void MakeTarget(Target& t, int w, int h, int wantSamples, bool withDepth);
    void ApplyQuality(const RenderQuality& q);
    void MeasureForAuto(double ms);
    float detailDistance = 0.0f;  // this camera's reach for detail materials; 0 draws all
    float distantDistance = 0.0f;  // past it meshes with a distant look draw that
    void UploadMesh(Mesh& m);
    GLuint TextureName(Texture* t);
    void DrawCamera(Camera& camera, Target& into);
    void Resolve(const Target& from, const Target& to);
    void ApplyEffect(const Target& target, float radiusPixels, float dim);
    void DrawUi();
    void DrawBatch(const std::vector<DrawItem>& items, size_t begin, size_t end, size_t instanceBase,
                   const glm::mat4& view, const glm::mat4& viewProj, glm::vec3 cameraPos);
    void SetMaterial(const Material& m, bool meshNormals);
    size_t MeshProgramFor(int key);
    void UseMeshProgram(size_t index);
};

Renderer& Renderer::Get() {
    static Renderer renderer;
    return renderer;
}

Renderer::Renderer() : state(std::make_unique<State>()) {}
Renderer::~Renderer() = default;  // the context is gone by now; nothing to delete

bool Renderer::IsInitialised() const { return state->live; }
UiDrawList& Renderer::ui() { return state->uiList; }
const RenderStats& Renderer::stats() const { return state->frameStats; }

// Returns false and leaves the renderer not live if the context is too old or a program does not
// build; Render, Resize and the reads then do nothing or give blank pictures. A second call shuts
// the first state down, but a quality chosen through the setters is kept.
bool Renderer::Init(const RendererOptions& options) {
    if (state->live) Shutdown();
    State& s = *state;
    s.options = options;
    if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) {
        Log::Info("Renderer: needs OpenGL 3.3 core, the context offers {}.{}", epoxy_gl_version() / 10,
                  epoxy_gl_version() % 10);
        return false;
    }
    // Names that meshes and textures still hold from an earlier context stop matching from here
    // on, so they are uploaded again instead of used.
    ++gl::contextGeneration;
    gl::contextLive = true;

    const GLuint general = Link(shaders::kMeshVertex, shaders::kMeshFragment, "mesh");
    s.meshPrograms.clear();
    // Must be entry 0: MeshProgramFor falls back to it and Shutdown compares with it.
    if (general) s.meshPrograms.push_back({-1, general, MeshUniformsOf(general), 0});
    s.blurProgram = Link(shaders::kFullscreenVertex, shaders::kBlurFragment, "blur");
    s.copyProgram = Link(shaders::kFullscreenVertex, shaders::kCopyFragment, "copy");
    bool uiOk = true;
    for (size_t k = 0; k < State::kUiShapes; ++k) {
        // Each shape gets a program with its number compiled in; the number must match the enum
        // value that DrawUi indexes with.
        const std::string define = "#define UI_SHAPE " + std::to_string(k) + "\n";
        s.uiPrograms[k] = Link(shaders::kUiVertex, shaders::kUiFragment, "ui", define.c_str());
        uiOk = uiOk && s.uiPrograms[k];
        s.uiScreen[k] = glGetUniformLocation(s.uiPrograms[k], "uScreen");
        s.uiTex[k] = glGetUniformLocation(s.uiPrograms[k], "uTex");
        s.uiAtlas[k] = glGetUniformLocation(s.uiPrograms[k], "uAtlas");
    }
    if (!general || !s.blurProgram || !s.copyProgram || !uiOk) {
        gl::contextLive = false;
        return false;
    }
    s.blurSource = glGetUniformLocation(s.blurProgram, "uSource");
    s.blurStep = glGetUniformLocation(s.blurProgram, "uStep");
    s.copySource = glGetUniformLocation(s.copyProgram, "uSource");
    s.copyDim = glGetUniformLocation(s.copyProgram, "uDim");

    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    s.maxSamples = std::max(1, static_cast<int>(maxSamples));
    const GLubyte* name = glGetString(GL_RENDERER);
    s.glRenderer = name ? reinterpret_cast<const char*>(name) : "";
    // An automatic choice starts again from this renderer's name, a quality set by hand stays, and
    // with neither the options give the sample count.
    if (s.autoQuality) {
        s.autoLevel = RenderQuality::StartLevel(s.glRenderer);
        s.quality = RenderQuality::Of(s.autoLevel);
        s.renderMs.clear();
    } else if (!s.qualityChosen) {
        s.quality.msaaSamples = options.msaaSamples;
    }
    s.quality = s.quality.Clamped();
    s.samples = std::clamp(s.quality.msaaSamples, 1, s.maxSamples);

    // A core context draws nothing without a vertex array, even for the full-screen triangle that
    // reads no attributes.
    glGenVertexArrays(1, &s.emptyVao);
    glGenBuffers(1, &s.instanceVbo);

    // UI: one vertex array; quads are four vertices and six indices each.
    glGenVertexArrays(1, &s.uiVao);
    glGenBuffers(1, &s.uiVbo);
    glGenBuffers(1, &s.uiIbo);
    // The index buffer binding is stored in the bound vertex array, so the array comes first;
    // DrawUi then reaches uiIbo by binding uiVao alone.
    glBindVertexArray(s.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.uiIbo);
    const GLsizei stride = sizeof(UiVertex);
    const size_t offsets[] = {offsetof(UiVertex, position), offsetof(UiVertex, local), offsetof(UiVertex, half),
                              offsetof(UiVertex, uv),       offsetof(UiVertex, color), offsetof(UiVertex, params),
                              offsetof(UiVertex, extra)};
    const int sizes[] = {2, 2, 2, 2, 4, 4, 4};
    for (GLuint i = 0; i < 7; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsets[i]));
    }
    glBindVertexArray(0);

    // Stands in where there is no texture: sampling it gives 1, which leaves a multiplied colour
    // unchanged.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &s.whiteTexture);
    glBindTexture(GL_TEXTURE_2D, s.whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenTextures(1, &s.atlasTexture);
    glBindTexture(GL_TEXTURE_2D, s.atlasTexture);
    const uint8_t none = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &none);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    s.atlasSource = nullptr;
    s.atlasVersion = ~0u;

    // Before Resize, which returns at once while the renderer is not live.
    s.live = true;
    Resize(Screen::width, Screen::height);
    return true;
}

// Deletes the renderer's own GL objects, so the context must still be current. Quality choices and
// the UI list stay for a later Init.
void Renderer::Shutdown() {
    State& s = *state;
    if (!s.live) return;
    s.screenMsaa.Release();
    s.worldResolved.Release();
    s.screen.Release();
    s.offscreenMsaa.Release();
    s.blur[0].Release();
    s.blur[1].Release();
    // Kinds that did not build hold the general program's name, which may be deleted just once.
    for (size_t i = 0; i < s.meshPrograms.size(); ++i)
        if (i == 0 || s.meshPrograms[i].program != s.meshPrograms[0].program) glDeleteProgram(s.meshPrograms[i].program);
    s.meshPrograms.clear();
    s.meshProgram = 0;
    for (GLuint* p : {&s.blurProgram, &s.copyProgram}) {
        if (*p) glDeleteProgram(*p);
        *p = 0;
    }
    for (GLuint& p : s.uiPrograms) {
        if (p) glDeleteProgram(p);
        p = 0;
    }
    glDeleteVertexArrays(1, &s.emptyVao);
    glDeleteVertexArrays(1, &s.uiVao);
    glDeleteBuffers(1, &s.instanceVbo);
    glDeleteBuffers(1, &s.uiVbo);
    glDeleteBuffers(1, &s.uiIbo);
    glDeleteTextures(1, &s.whiteTexture);
    glDeleteTextures(1, &s.atlasTexture);
    s.emptyVao = s.uiVao = s.instanceVbo = s.uiVbo = s.uiIbo = s.whiteTexture = s.atlasTexture = 0;
    // The next buffers are new and empty, so the remembered sizes must not skip their allocation.
    s.instanceBytes = s.uiVboBytes = s.uiQuadCapacity = 0;
    s.live = false;
    s.screenDrawn = false;
    // Names still held by meshes and textures belong to this generation and are now stale.
    gl::contextLive = false;
}

// Runs at the start of each Render as well, so it compares sizes first and remakes a target only
// when something changed. A 1080 x 1920 screen at scale 0.75 gives a world picture of 810 x 1440,
// while screen itself keeps the full size for the UI.
void Renderer::Resize(int width, int height) {
    State& s = *state;
    if (!s.live) return;
    width = std::max(1, width);
    height = std::max(1, height);
    const int worldW = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * s.quality.renderScale)));
    const int worldH = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * s.quality.renderScale)));
    // Targets store 0 for a single sample, so the comparison has to use 0 too, or the target would
    // be remade every frame.
    const int wantSamples = s.samples > 1 ? s.samples : 0;
    if (s.screenMsaa.width != worldW || s.screenMsaa.height != worldH || s.screenMsaa.samples != wantSamples)
        s.MakeTarget(s.screenMsaa, worldW, worldH, s.samples, true);
    // Multisampled pictures resolve only at their own size; a scaled one goes through this.
    const bool stretched = worldW != width || worldH != height;
    // Needed just for a scaled multisampled picture; without samples the scaled target can be
    // stretched directly.
    if (stretched && wantSamples > 0) {
        if (s.worldResolved.width != worldW || s.worldResolved.height != worldH) s.MakeTarget(s.worldResolved, worldW, worldH, 0, false);
    } else if (s.worldResolved.fbo) {
        s.worldResolved.Release();
    }
    // A change of scale or samples alone leaves the finished picture readable; a new size makes it
    // unreadable until the next Render.
    if (s.screen.width == width && s.screen.height == height) return;
    s.MakeTarget(s.screen, width, height, 0, false);
    s.screenDrawn = false;
}

// Works before Init too: the choice is stored, and Init then keeps it. Ends automatic quality.
void Renderer::SetQuality(const RenderQuality& quality) {
    State& s = *state;
    s.qualityChosen = true;
    s.autoQuality = false;
    s.ApplyQuality(quality);
}

void Renderer::SetAutoQuality() {
    State& s = *state;
    s.qualityChosen = true;
    s.autoQuality = true;
    // The name is unknown before Init, which repeats this choice once it has read it.
    s.autoLevel = s.live ? RenderQuality::StartLevel(s.glRenderer) : QualityLevel::High;
    s.renderMs.clear();
    s.ApplyQuality(RenderQuality::Of(s.autoLevel));
}

bool Renderer::AutoQuality() const { return state->autoQuality; }
const RenderQuality& Renderer::Quality() const { return state->quality; }
QualityLevel Renderer::AutoLevel() const { return state->autoLevel; }
const std::string& Renderer::GlRenderer() const { return state->glRenderer; }

void Renderer::State::ApplyQuality(const RenderQuality& q) {
    quality = q.Clamped();
    if (!live) return;
    // The driver may allow fewer samples than the quality asks for, so the count in use is
    // compared, not the wish.
    const int want = std::clamp(quality.msaaSamples, 1, maxSamples);
    if (want != samples) {
        samples = want;
        offscreenMsaa.Release();  // remade at its texture's size with the new samples
    }
    // Resize remakes the world's targets at the new scale and samples.
    Renderer::Get().Resize(Screen::width, Screen::height);
}

// One level down once the median of a window of frames is slow; never up again, so that a
// level that only just holds does not swing back and forth.
void Renderer::State::MeasureForAuto(double ms) {
    // Low has no level below it, so measuring stops there and the list does not grow.
    if (!autoQuality || autoLevel == QualityLevel::Low) return;
    renderMs.push_back(ms);
    if (renderMs.size() < static_cast<size_t>(autoWindow)) return;
    // Puts the middle value in place without sorting the rest. With a median, a few long frames,
    // such as ones that upload meshes, do not lower the level.
    std::nth_element(renderMs.begin(), renderMs.begin() + autoWindow / 2, renderMs.end());
    const double median = renderMs[autoWindow / 2];
    // Each decision uses fresh frames, including the first one after a step down.
    renderMs.clear();
    if (median <= autoSlowMs) return;
    autoLevel = autoLevel == QualityLevel::High ? QualityLevel::Medium : QualityLevel::Low;
    Log::Info("Renderer: frames take {:.1f} ms to draw; quality down to {}", median,
              autoLevel == QualityLevel::Medium ? "medium" : "low");
    ApplyQuality(RenderQuality::Of(autoLevel));
}

// Frees what the target held, so its names must be from the current context. Leaves the new
// framebuffer bound; callers bind the one they want afterwards.
void Renderer::State::MakeTarget(Target& t, int w, int h, int wantSamples, bool withDepth) {
    t.Release();
    t.width = w;
    t.height = h;
    // One sample needs no resolve step: draw straight into a texture.
    t.samples = wantSamples > 1 ? wantSamples : 0;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (t.samples > 0) {
        glGenRenderbuffers(1, &t.color);
        glBindRenderbuffer(GL_RENDERBUFFER, t.color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    } else {
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    }
    if (withDepth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        if (t.samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_DEPTH_COMPONENT24, w, h);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Info("Renderer: a {} x {} framebuffer is incomplete", w, h);
}

// Brings the mesh's buffers up to its current version and returns at once when they already are.
// Uses vertexScratch to interleave the separate channels.
void Renderer::State::UploadMesh(Mesh& m) {
    MeshGpu& g = m.gpu;
    if (g.vao && g.generation == gl::contextGeneration && g.uploadedVersion == m.version()) return;
    // Forgotten, not deleted: in this context the same numbers may belong to other objects.
    if (g.generation != gl::contextGeneration) g = MeshGpu{};  // names of a lost context
    if (!g.vao) {
        g.generation = gl::contextGeneration;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        const GLsizei stride = sizeof(Vertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(Vertex, color)));
        // Model and normal matrices come from the shared instance buffer, one per instance.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // Attributes 4 to 10 advance once per copy. Their pointers are left to DrawBatch, since
        // the place in the instance buffer differs from draw to draw.
        for (GLuint i = 0; i < 7; ++i) {
            glEnableVertexAttribArray(4 + i);
            glVertexAttribDivisor(4 + i, 1);
        }
    } else {
        // Needed before the index upload below, which goes to the buffer of the bound array.
        glBindVertexArray(g.vao);
    }
    const auto& positions = m.vertices();
    const bool normals = m.HasNormals(), uvs = m.HasUVs(), colors = m.HasColors();
    vertexScratch.resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        Vertex& v = vertexScratch[i];
        v.position = positions[i];
        v.normal = normals ? m.normals()[i] : glm::vec3(0.0f);
        v.uv = uvs ? m.uv()[i] : glm::vec2(0.0f);
        // Adding 0.5 rounds to the nearest step: 0.5 becomes 128. The clamp keeps values above 1
        // from overflowing the byte.
        v.color = colors ? glm::u8vec4(glm::clamp(m.colors()[i], 0.0f, 1.0f) * 255.0f + 0.5f) : glm::u8vec4(255);
    }
    const size_t vboBytes = vertexScratch.size() * sizeof(Vertex);
    const size_t iboBytes = m.triangles().size() * sizeof(uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // Same size: overwrite in place (the road's and terrain's edits); else reallocate.
    if (vboBytes == g.vboBytes && vboBytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vboBytes), vertexScratch.data());
    else glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes), vertexScratch.data(), GL_STATIC_DRAW);
    if (iboBytes == g.iboBytes && iboBytes > 0) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(iboBytes), m.triangles().data());
    else glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboBytes), m.triangles().data(), GL_STATIC_DRAW);
    g.vboBytes = vboBytes;
    g.iboBytes = iboBytes;
    g.indexCount = static_cast<uint32_t>(m.triangles().size());
    g.uploadedVersion = m.version();
}

// Returns a name ready to bind, uploading the image if it is new, changed or from an earlier
// context. Null or empty textures give the white one. An upload binds to the active texture unit,
// so callers select unit 0 first.
GLuint Renderer::State::TextureName(Texture* t) {
    if (!t || t->width() <= 0 || t->height() <= 0) return whiteTexture;
    if (t->glName && t->glGeneration == gl::contextGeneration && t->uploadedVersion == t->version()) return t->glName;
    if (t->glGeneration != gl::contextGeneration) t->glName = 0;
    if (!t->glName) glGenTextures(1, &t->glName);
    t->glGeneration = gl::contextGeneration;
    glBindTexture(GL_TEXTURE_2D, t->glName);
    // Set again because the atlas upload uses 1; rows of four-byte pixels fit 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->image().rgba.data());
    if (t->smooth) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->smooth ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t->uploadedVersion = t->version();
    return t->glName;
}

// The program for a material kind, built the first time the kind is drawn; the general one
// where it does not build.
size_t Renderer::State::MeshProgramFor(int key) {
    // The general entry's key -1 does not match, so a kind gets an entry of its own even when it
    // shares that program.
    for (size_t i = 0; i < meshPrograms.size(); ++i)
        if (meshPrograms[i].key == key) return i;
    const std::string defines =
        "#define MESH_FLAGS " + std::to_string(key & 0xff) + "\n#define MESH_BANDS " + std::to_string(key >> 8) + "\n";
    const GLuint p = Link(shaders::kMeshVertex, shaders::kMeshFragment, "mesh", defines.c_str());
    // A kind whose program does not build keeps the general one, so it is not tried each frame.
    meshPrograms.push_back({key, p ? p : meshPrograms[0].program, p ? MeshUniformsOf(p) : meshPrograms[0].mu, 0});
    return meshPrograms.size() - 1;
}

// Puts a program in use with this camera pass's uniforms.
void Renderer::State::UseMeshProgram(size_t index) {
    MeshProgram& m = meshPrograms[index];
    // The same index and serial mean the program is still in use. A new pass binds it again, since
    // the effect and the UI may have used other programs in between.
    if (index != meshProgram || m.cameraSerial != cameraSerial) glUseProgram(m.program);
    meshProgram = index;
    // Uniform values stay with their program, so coming back to it in the same pass needs no new
    // upload.
    if (m.cameraSerial == cameraSerial) return;
    m.cameraSerial = cameraSerial;
    const MeshUniforms& mu = m.mu;
    glUniformMatrix4fv(mu.viewProj, 1, GL_FALSE, glm::value_ptr(pass.viewProj));
    glUniformMatrix4fv(mu.view, 1, GL_FALSE, glm::value_ptr(pass.view));
    glUniform1i(mu.tex, 0);
    glUniform3fv(mu.toSun, 1, glm::value_ptr(pass.toSun));
    glUniform3fv(mu.sunColor, 1, glm::value_ptr(RenderSettings::sunColor));
    glUniform3fv(mu.ambient, 1, glm::value_ptr(RenderSettings::ambientLight));
    glUniform3fv(mu.cameraPos, 1, glm::value_ptr(pass.cameraPos));
    glUniform4fv(mu.fogColor, 1, glm::value_ptr(RenderSettings::fogColor));
    glUniform2f(mu.fogRange, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance);
}

// Works out the material's kind, puts its program in use and sets what belongs to the material.
// Whether the mesh has normals is part of the kind, so the same material on a mesh without them
// needs another call.
void Renderer::State::SetMaterial(const Material& m, bool meshNormals) {
    int flags = 0;
    if (meshNormals) flags |= shaders::kNormals;
    if (m.lit) flags |= shaders::kLit;
    if (m.useVertexColor) flags |= shaders::kVertexColor;
    if (m.texture) flags |= shaders::kTextured;
    if (m.fog && RenderSettings::fog) flags |= shaders::kFog;
    if (m.doubleSided) flags |= shaders::kDoubleSided;
    // The colours decide how many bands there are, up to 8; without colours a banded material is
    // drawn as an ordinary one.
    const int bandCount = m.heightBanded ? std::min<int>(static_cast<int>(m.bands.colors.size()), HeightBands::kMaxBands) : 0;
    if (bandCount > 0) flags |= shaders::kBanded;
    if (m.lit && m.specular > 0.0f) flags |= shaders::kSpecular;
    // Before the uniforms below, which go to the program in use.
    UseMeshProgram(MeshProgramFor(flags | bandCount << 8));
    const MeshUniforms& mu = meshPrograms[meshProgram].mu;
    glUniform1i(mu.flags, flags);
    glUniform4fv(mu.color, 1, glm::value_ptr(m.color));
    glUniform1f(mu.gloss, m.glossiness);
    glUniform1f(mu.specular, m.lit ? m.specular : 0.0f);
    glUniform2fv(mu.texScale, 1, glm::value_ptr(m.textureScale));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureName(m.texture.get()));
    if (bandCount > 0) {
        std::array<glm::vec3, HeightBands::kMaxBands> colors{};
        std::array<float, HeightBands::kMaxBands> starts{}, blends{};
        for (int i = 0; i < bandCount; ++i) {
            const size_t k = static_cast<size_t>(i);
            colors[k] = m.bands.colors[k];
            // Missing starts and blends read as 0: a hard edge at the bottom of the range.
            starts[k] = k < m.bands.startHeights.size() ? m.bands.startHeights[k] : 0.0f;
            blends[k] = k < m.bands.blends.size() ? m.bands.blends[k] : 0.0f;
        }
        glUniform1i(mu.bandCount, bandCount);
        glUniform3fv(mu.bandColors, bandCount, glm::value_ptr(colors[0]));
        glUniform1fv(mu.bandStarts, bandCount, starts.data());
        glUniform1fv(mu.bandBlends, bandCount, blends.data());
        glUniform2f(mu.heightRange, m.bands.minHeight, m.bands.maxHeight);
    }
    if (m.doubleSided) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
}

// Draws the items from begin up to end, which must share one mesh, with the program and material
// already set. instanceBase is the index of the first one's data in the instance buffer.
void Renderer::State::DrawBatch(const std::vector<DrawItem>& items, size_t begin, size_t end, size_t instanceBase,
                                const glm::mat4&, const glm::mat4&, glm::vec3) {
    Mesh& mesh = *items[begin].mesh;
    UploadMesh(mesh);
    glBindVertexArray(mesh.gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // OpenGL 3.3 has no first-instance argument, so the attribute pointers are moved instead. With
    // 100 bytes per Instance, instanceBase 5 reads from byte 500.
    const size_t base = instanceBase * sizeof(Instance);
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + offsetof(Instance, model) + i * sizeof(glm::vec4)));
    for (GLuint i = 0; i < 3; ++i)
        glVertexAttribPointer(8 + i, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + offsetof(Instance, normal0) + i * sizeof(glm::vec3)));
    const GLsizei count = static_cast<GLsizei>(end - begin);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh.gpu.indexCount), GL_UNSIGNED_INT, nullptr, count);
    frameStats.drawCalls += 1;
    frameStats.instances += count;
    frameStats.triangles += static_cast<int>(mesh.gpu.indexCount / 3) * count;
}

// Clears as the camera asks, gathers the visible meshes, sorts them, uploads all matrices at once
// and draws opaque before transparent. Does not resolve the target, so that several cameras can
// draw into one picture.
void Renderer::State::DrawCamera(Camera& camera, Target& into) {
    glBindFramebuffer(GL_FRAMEBUFFER, into.fbo);
    glViewport(0, 0, into.width, into.height);
    // Clearing obeys the depth mask and the scissor, so both are reset first.
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        const glm::vec4 c = camera.backgroundColor;
        glClearColor(c.r, c.g, c.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (camera.clearFlags == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    const glm::mat4 view = camera.worldToCameraMatrix();
    const glm::mat4 viewProj = camera.projectionMatrix() * view;
    const auto planes = FrustumPlanes(viewProj);
    // Without a transform the camera stands at the origin looking along +z, the same as
    // worldToCameraMatrix assumes.
    const glm::vec3 cameraPos = camera.transform() ? camera.transform()->position() : glm::vec3(0.0f);
    const glm::vec3 forward = camera.transform() ? camera.transform()->forward() : glm::vec3(0, 0, 1);
    // At Medium with fog ending at 300 the reach is 0.7 x 300 = 210. A reach of 1 becomes 0, which
    // the test below takes as no limit.
    detailDistance = quality.detailReach >= 1.0f
                         ? 0.0f
                         : quality.detailReach * (RenderSettings::fog ? RenderSettings::fogEndDistance : camera.farClipPlane);
    distantDistance = kDistantReach * (RenderSettings::fog ? RenderSettings::fogEndDistance : camera.farClipPlane);

    opaque.clear();
    transparent.clear();
    static Material fallback;  // renderers without a material draw plain white
    for (MeshRenderer* r : MeshRenderer::Active()) {
        if (!r->isActiveAndEnabled()) continue;
        GameObject* go = r->gameObject();
        // The layer's bit must be set in the mask. Masking with 31 keeps the shift below 32, so
        // layer 33 tests bit 1.
        if (!(camera.cullingMask & (1u << (static_cast<unsigned>(go->layer) & 31u)))) continue;
        Mesh* mesh = r->mesh();
        if (!mesh || mesh->triangles().empty()) continue;
        const glm::mat4& model = r->transform()->localToWorldMatrix();
        const Bounds world = mesh->bounds().Transformed(model);
        if (!Visible(planes, world)) {
            ++frameStats.culled;
            continue;
        }
        Material* material = r->sharedMaterial ? r->sharedMaterial.get() : &fallback;
        // Measured to the near side of a sphere around the box: a centre 220 away with a radius of
        // 20 counts as 200, so at a reach of 210 it is drawn.
        if (material->detail && detailDistance > 0.0f &&
            glm::length(world.center - cameraPos) - glm::length(world.extents) > detailDistance) {
            ++frameStats.culled;
            continue;
        }
        // Far away a mesh's coarser look covers the same pixels with fewer triangles.
        if (mesh->distant && !mesh->distant->triangles().empty() &&
            glm::length(world.center - cameraPos) - glm::length(world.extents) > distantDistance)
            mesh = mesh->distant.get();
        const float depth = glm::dot(world.center - cameraPos, forward);
        (material->transparent ? transparent : opaque).push_back({mesh, material, model, depth, depth - glm::length(world.extents)});
    }
    // Opaque: by queue, material and mesh so copies share one instanced draw, near to far within
    // it; then the runs near to far, so that the depth test spares the shading of hidden pixels.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
        // Addresses serve to bring equal materials and meshes together; their order means nothing,
        // and the second sort replaces it.
        if (a.material != b.material) return a.material < b.material;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.nearDepth < b.nearDepth;
    });
    runs.clear();
    // Sorting near to far within a group makes a run's first item its nearest, so that one stands
    // for the run. Materials without instancing get a run per item.
    for (size_t i = 0; i < opaque.size();) {
        size_t j = i + 1;
        if (opaque[i].material->enableInstancing)
            while (j < opaque.size() && opaque[j].mesh == opaque[i].mesh && opaque[j].material == opaque[i].material) ++j;
        runs.push_back({i, j, opaque[i].material->renderQueue, opaque[i].nearDepth});
        i = j;
    }
    std::sort(runs.begin(), runs.end(), [](const DrawRun& a, const DrawRun& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.nearDepth != b.nearDepth) return a.nearDepth < b.nearDepth;
        return a.begin < b.begin;
    });
    sortScratch.clear();
    for (const DrawRun& r : runs) sortScratch.insert(sortScratch.end(), opaque.begin() + static_cast<long>(r.begin), opaque.begin() + static_cast<long>(r.end));
    opaque.swap(sortScratch);
    // Transparent: far to near.
    std::sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
        // Blending needs what lies behind to be there first; a queue number still goes before
        // distance.
        return a.depth > b.depth;
    });
    // After the clears, so that an empty view still shows the background.
    if (opaque.empty() && transparent.empty()) return;

    instances.clear();
    const auto add = [this](const glm::mat4& model) {
        // Inverse transpose keeps normals upright under non-uniform scale.
        const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(model)));
        instances.push_back({model, n[0], n[1], n[2]});
    };
    // Opaque first, then transparent: the draws below count on opaque item i at i and transparent
    // item k at opaque.size() + k.
    for (const auto& d : opaque) add(d.model);
    for (const auto& d : transparent) add(d.model);
    const size_t bytes = instances.size() * sizeof(Instance);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // At least doubles, so a slowly growing scene does not reallocate each frame: room for 10000
    // bytes and a need of 12000 gives 20000.
    if (bytes > instanceBytes) {
        instanceBytes = std::max(bytes, instanceBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());

    const glm::vec3 sun = RenderSettings::sunDirection;
    pass.view = view;
    pass.viewProj = viewProj;
    pass.cameraPos = cameraPos;
    // Turned round to point towards the sun; a zero direction cannot be normalised and gives
    // straight up.
    pass.toSun = glm::length(sun) > 1e-6f ? -glm::normalize(sun) : glm::vec3(0, 1, 0);
    // Makes the pass that each program holds out of date, so UseMeshProgram sends the values above
    // when the program next comes into use.
    ++cameraSerial;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The game's triangles turn clockwise seen from the front.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    // Remembers what SetMaterial last set; null at the start makes the first item of a pass set
    // it.
    const Material* current = nullptr;
    bool currentNormals = false;
    size_t i = 0;
    // Finds the same runs again in their new order. Two instancing runs with the same mesh and
    // material cannot meet, as the first grouping had already joined them.
    while (i < opaque.size()) {
        size_t j = i + 1;
        if (opaque[i].material->enableInstancing)
            while (j < opaque.size() && opaque[j].mesh == opaque[i].mesh && opaque[j].material == opaque[i].material) ++j;
        const bool normals = opaque[i].mesh->HasNormals();
        if (opaque[i].material != current || normals != currentNormals) {
            current = opaque[i].material;
            currentNormals = normals;
            SetMaterial(*current, normals);
        }
        DrawBatch(opaque, i, j, i, view, viewProj, cameraPos);
        i = j;
    }
    if (!transparent.empty()) {
        glEnable(GL_BLEND);
        // Colour mixes by source alpha. The separate alpha factors leave an opaque target opaque:
        // a + 1 x (1 - a) = 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent meshes are tested against the opaque ones but do not hide each other.
        glDepthMask(GL_FALSE);
        // One draw per item, since joining copies could break the far to near order.
        for (size_t k = 0; k < transparent.size(); ++k) {
            const bool normals = transparent[k].mesh->HasNormals();
            if (transparent[k].material != current || normals != currentNormals) {
                current = transparent[k].material;
                currentNormals = normals;
                SetMaterial(*current, normals);
            }
            DrawBatch(transparent, k, k + 1, opaque.size() + k, view, viewProj, cameraPos);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
}

// Copies colour alone, merging the samples of a multisampled source; for that the two must be of
// equal size.
void Renderer::State::Resolve(const Target& from, const Target& to) {
    if (from.fbo == to.fbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
    glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void Renderer::State::ApplyEffect(const Target& target, float radiusPixels, float dim) {
    // Blur at half size: cheaper, and the picture behind a panel needs no detail.
    const int w = std::max(1, target.width / 2), h = std::max(1, target.height / 2);
    // The pair serves the screen and render textures alike and is remade when the half size
    // differs.
    for (Target& b : blur)
        if (b.width != w || b.height != h) MakeTarget(b, w, h, 0, false);
    // State left by the mesh or UI draws could hide, cut or mix the full-screen triangle.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(emptyVao);
    glActiveTexture(GL_TEXTURE0);
    // Downsample.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blur[0].fbo);
    glBlitFramebuffer(0, 0, target.width, target.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Passes of separable blur; each pass spreads about 3.2 texels, so repeat for the radius.
    glUseProgram(blurProgram);
    glUniform1i(blurSource, 0);
    glViewport(0, 0, w, h);
    // At half size the radius halves too: 8 pixels give 4 / 3.2 = 1.25, so 2 passes. The limit of
    // 8 bounds the cost of a large radius.
    const int passes = std::clamp(static_cast<int>(std::ceil(radiusPixels * 0.5f / 3.2f)), 1, 8);
    for (int p = 0; p < passes; ++p) {
        glBindFramebuffer(GL_FRAMEBUFFER, blur[1].fbo);
        glBindTexture(GL_TEXTURE_2D, blur[0].color);
        glUniform2f(blurStep, 1.0f / static_cast<float>(w), 0.0f);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindFramebuffer(GL_FRAMEBUFFER, blur[0].fbo);
        glBindTexture(GL_TEXTURE_2D, blur[1].color);
        glUniform2f(blurStep, 0.0f, 1.0f / static_cast<float>(h));
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    // Back to full size, dimmed.
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, target.width, target.height);
    glUseProgram(copyProgram);
    glUniform1i(copySource, 0);
    glUniform1f(copyDim, std::clamp(dim, 0.0f, 1.0f));
    glBindTexture(GL_TEXTURE_2D, blur[0].color);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

// Draws the quads in list order over the finished world picture; the caller has bound the target
// and set the viewport. It uploads the atlas if that changed, turns each quad into four vertices,
// then draws them in runs.
void Renderer::State::DrawUi() {
    const UiDrawList& list = uiList;
    frameStats.uiQuads = static_cast<int>(list.quads.size());
    if (list.quads.empty()) return;
    // Glyph atlas.
    if (list.atlasPixels && (list.atlasPixels != atlasSource || list.atlasVersion != atlasVersion)) {
        // Negative sizes become 0 and are refused, instead of wrapping round to a huge size.
        const size_t need = static_cast<size_t>(std::max(0, list.atlasWidth)) * static_cast<size_t>(std::max(0, list.atlasHeight));
        if (need > 0 && list.atlasPixels->size() >= need) {
            glBindTexture(GL_TEXTURE_2D, atlasTexture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, list.atlasWidth, list.atlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                         list.atlasPixels->data());
        } else {
            Log::Info("Renderer: the glyph atlas holds {} bytes for {} x {}; text not drawn", list.atlasPixels->size(),
                      list.atlasWidth, list.atlasHeight);
        }
        // Noted even when the atlas was refused, so one bad version logs one line; the texture
        // then keeps its earlier content.
        atlasSource = list.atlasPixels;
        atlasVersion = list.atlasVersion;
    }

    uiVertices.resize(list.quads.size() * 4);
    for (size_t q = 0; q < list.quads.size(); ++q) {
        const UiQuad& u = list.quads[q];
        const glm::vec2 centre = (u.min + u.max) * 0.5f;
        const glm::vec2 half = glm::abs(u.max - u.min) * 0.5f;
        // A shape's soft edge reaches past its rectangle; grow the quad to hold it. A glyph's
        // cell already holds its distance field's margin, and past the cell lie the atlas's
        // neighbouring glyphs, which a grown quad would draw faintly around a blurred one.
        const glm::vec2 pad(u.shape == UiShape::Glyph ? 0.0f : std::max(1.0f, u.softness));
        const glm::vec2 corner[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const float c = std::cos(u.rotation), s = std::sin(u.rotation);
        for (int k = 0; k < 4; ++k) {
            UiVertex& v = uiVertices[q * 4 + static_cast<size_t>(k)];
            v.local = corner[k] * (half + pad);
            // Rotation moves the position alone; local stays upright, so the shape can be worked
            // out in the quad's own frame.
            v.position = centre + glm::vec2(c * v.local.x - s * v.local.y, s * v.local.x + c * v.local.y);
            // uv runs on at the same rate into the padding: half 10 and pad 1 give 11 / 10 x 0.5 +
            // 0.5 = 1.05. The lower bound of 1e-4 avoids dividing by zero for an empty rectangle.
            const glm::vec2 t = (corner[k] * (half + pad) / glm::max(half, glm::vec2(1e-4f))) * 0.5f + 0.5f;
            v.uv = glm::mix(u.uvMin, u.uvMax, t);
            v.half = half;
            v.color = u.color;
            v.params = u.params;
            v.extra = {u.softness, u.fill, static_cast<float>(u.shape), 0.0f};
        }
    }
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    const size_t bytes = uiVertices.size() * sizeof(UiVertex);
    if (bytes > uiVboBytes) {
        uiVboBytes = std::max(bytes, uiVboBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVboBytes), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uiVertices.data());
    // The indices depend on the quad's number alone, so they are written again just when the
    // capacity grows.
    if (list.quads.size() > uiQuadCapacity) {
        uiQuadCapacity = std::max(list.quads.size(), uiQuadCapacity * 2);
        std::vector<uint32_t> indices(uiQuadCapacity * 6);
        for (size_t q = 0; q < uiQuadCapacity; ++q) {
            const uint32_t b = static_cast<uint32_t>(q * 4);
            const uint32_t pattern[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::memcpy(&indices[q * 6], pattern, sizeof pattern);
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
    }

    // The screen size may have changed, and uniforms are kept per program, so each shape's program
    // gets it.
    for (size_t k = 0; k < kUiShapes; ++k) {
        glUseProgram(uiPrograms[k]);
        glUniform2f(uiScreen[k], static_cast<float>(screen.width), static_cast<float>(screen.height));
        glUniform1i(uiTex[k], 0);
        glUniform1i(uiAtlas[k], 1);
    }
    // The atlas stays on unit 1 throughout, and unit 0 is left active for the quads' own textures.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Consecutive quads with the same shape, texture and clip go in one draw.
    size_t i = 0;
    GLuint program = 0;
    while (i < list.quads.size()) {
        const UiQuad& first = list.quads[i];
        // Other shapes count as texture 0, so a leftover texture value does not split a run.
        const uint32_t tex = first.shape == UiShape::Texture ? first.texture : 0;
        size_t j = i + 1;
        // Only neighbours are joined, as later quads must cover earlier ones.
        while (j < list.quads.size() && list.quads[j].clip == first.clip && list.quads[j].shape == first.shape &&
               (list.quads[j].shape == UiShape::Texture ? list.quads[j].texture : 0) == tex)
            ++j;
        const GLuint wanted = uiPrograms[std::min(static_cast<size_t>(first.shape), kUiShapes - 1)];
        if (wanted != program) glUseProgram(program = wanted);
        GLuint name = whiteTexture;
        if (tex != 0) {
            if (auto t = Texture::Find(tex)) name = TextureName(t.get());
        }
        glBindTexture(GL_TEXTURE_2D, name);
        // A clip index outside the list means no clip. The rectangle is rounded outwards, so 10.4
        // to 20.2 becomes 10 to 21; a reversed one gets size 0, as glScissor refuses negative
        // sizes.
        if (first.clip >= 0 && static_cast<size_t>(first.clip) < list.clips.size()) {
            const glm::vec4 r = list.clips[static_cast<size_t>(first.clip)];
            const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
            const int x1 = static_cast<int>(std::ceil(r.z)), y1 = static_cast<int>(std::ceil(r.w));
            glEnable(GL_SCISSOR_TEST);
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // Six indices of four bytes per quad: a run from quad 3 starts at byte 72.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((j - i) * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(i * 6 * sizeof(uint32_t)));
        ++frameStats.drawCalls;
        i = j;
    }
    // The window clear and copy that follow would otherwise be cut to the last clip.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void Renderer::Render() {
    State& s = *state;
    if (!s.live) return;
    const auto began = std::chrono::steady_clock::now();
    s.frameStats = RenderStats{};
    Resize(Screen::width, Screen::height);

    // The world's picture is cleared, drawn and resolved only when a camera draws to the screen:
    // a menu over a still picture costs its UI alone.
    bool worldDrawn = false;
    // Runs before the first screen camera, so that one which clears just depth or nothing still
    // starts on black instead of the last frame.
    const auto clearWorld = [&s] {
        glBindFramebuffer(GL_FRAMEBUFFER, s.screenMsaa.fbo);
        glViewport(0, 0, s.screenMsaa.width, s.screenMsaa.height);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };

    Camera::AllCameras(s.cameras);
    bool screenEffect = false;
    float screenBlur = 0.0f, screenDim = 0.0f;
    // Cameras come in drawing order, so later ones draw over earlier ones. Each render texture is
    // finished within its camera's turn; screen cameras share one target that is resolved after
    // the loop.
    for (Camera* camera : s.cameras) {
        const PostProcessLayer* effect = camera->gameObject()->GetComponent<PostProcessLayer>();
        const bool effectOn = effect && effect->isActiveAndEnabled();
        if (RenderTexture* rt = camera->targetTexture.get()) {
            if (!rt->glFramebuffer || rt->glGeneration != gl::contextGeneration) {
                Target t;
                s.MakeTarget(t, rt->width(), rt->height(), 0, false);
                // The texture takes over the names and frees them in ReleaseGpu, so t must not be
                // released.
                rt->glFramebuffer = t.fbo;
                rt->glColor = t.color;
                rt->glGeneration = gl::contextGeneration;
            }
            // One multisampled target serves all render textures, so cameras with differently
            // sized ones remake it in turn.
            if (s.offscreenMsaa.width != rt->width() || s.offscreenMsaa.height != rt->height())
                s.MakeTarget(s.offscreenMsaa, rt->width(), rt->height(), s.samples, true);
            s.DrawCamera(*camera, s.offscreenMsaa);
            // Borrows the texture's names for the calls below; it must not be released.
            Target resolved{rt->width(), rt->height(), 0, rt->glFramebuffer, rt->glColor, 0};
            s.Resolve(s.offscreenMsaa, resolved);
            if (effectOn)
                s.ApplyEffect(resolved, effect->blurRadius * static_cast<float>(rt->width()) / 1080.0f, effect->dim);
        } else {
            if (!worldDrawn) clearWorld();
            worldDrawn = true;
            s.DrawCamera(*camera, s.screenMsaa);
            // Effects of screen cameras are merged by their strongest values and run once after
            // the resolve.
            if (effectOn) {
                screenEffect = true;
                screenBlur = std::max(screenBlur, effect->blurRadius);
                screenDim = std::max(screenDim, effect->dim);
            }
        }
    }
    // Without a world picture the screen is cleared itself, so the UI does not pile up on the last
    // frame.
    if (!worldDrawn) {
        glBindFramebuffer(GL_FRAMEBUFFER, s.screen.fbo);
        glViewport(0, 0, s.screen.width, s.screen.height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    } else if (s.screenMsaa.width == s.screen.width && s.screenMsaa.height == s.screen.height) {
        s.Resolve(s.screenMsaa, s.screen);
    } else {
        // The scaled picture is stretched to the screen; the UI then draws at full size.
        const Target& source = s.screenMsaa.samples > 0 ? s.worldResolved : s.screenMsaa;
        // A multisampled picture cannot be resolved and scaled in one blit, so it is resolved at
        // its own size first.
        if (s.screenMsaa.samples > 0) s.Resolve(s.screenMsaa, s.worldResolved);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.screen.fbo);
        glBlitFramebuffer(0, 0, source.width, source.height, 0, 0, s.screen.width, s.screen.height, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
    }
    if (s.uiList.dimAndBlurWorld) {
        screenEffect = true;
        screenBlur = std::max(screenBlur, 8.0f);
        screenDim = std::max(screenDim, s.uiList.dimAmount);
    }
    // Radii are meant for a screen 1080 pixels wide: 8 becomes about 10.7 at 1440. This runs
    // before the UI, which stays sharp.
    if (screenEffect) s.ApplyEffect(s.screen, screenBlur * static_cast<float>(s.screen.width) / 1080.0f, screenDim);
    glBindFramebuffer(GL_FRAMEBUFFER, s.screen.fbo);
    glViewport(0, 0, s.screen.width, s.screen.height);
    s.DrawUi();
    s.screenDrawn = true;

    // The game's area goes to its place in the window; the bands beside it take their colour.
    if (s.options.presentToWindow) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (s.screen.width != Screen::windowWidth || s.screen.height != Screen::windowHeight) {
            glViewport(0, 0, Screen::windowWidth, Screen::windowHeight);
            glClearColor(Screen::bandColor.r, Screen::bandColor.g, Screen::bandColor.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.screen.fbo);
        glBlitFramebuffer(0, 0, s.screen.width, s.screen.height, Screen::areaX, Screen::areaY, Screen::areaX + s.screen.width,
                          Screen::areaY + s.screen.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Measures the time spent in this call; the driver may still be working on the commands
    // afterwards. It comes last because a step down remakes the targets.
    s.MeasureForAuto(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
}

namespace {
void Blank(Bitmap& out, int w, int h) {
    out.Resize(w, h);
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
}
}  // namespace

// Copies the last finished frame, UI included, bottom row first as OpenGL gives it. Without one it
// returns false and a blank picture of the screen's size. The read waits for the GPU to finish
// drawing.
bool Renderer::ReadScreen(Bitmap& out) {
    State& s = *state;
    if (!s.live || !s.screenDrawn) {
        Blank(out, Screen::width, Screen::height);
        return false;
    }
    out.Resize(s.screen.width, s.screen.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.screen.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, s.screen.width, s.screen.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

// Gives a blank picture of the texture's size if no camera has drawn into it in this context.
bool Renderer::ReadPixels(const RenderTexture& texture, Bitmap& out) {
    State& s = *state;
    if (!s.live || !texture.glFramebuffer || texture.glGeneration != gl::contextGeneration) {
        Blank(out, texture.width(), texture.height());
        return false;
    }
    out.Resize(texture.width(), texture.height());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, texture.glFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

}  // namespace engine
