// The renderer's shaders also compile as GLSL ES 3.00 (phones), on an OpenGL ES context.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "RenderScene.h"
#include "engine/render/Shaders.h"

namespace {

// Returns an empty string on success, so callers can compare against "". A failure with an empty
// driver log returns "failed"; otherwise it would look like a successful compile.
std::string CompileEs(GLenum kind, const char* body) {
    GLuint s = glCreateShader(kind);
    const char* parts[] = {engine::shaders::kEsHeader, body};
    // GL joins the two strings in order, so the ES header's text comes before the shader body.
    // Null lengths mean both strings end at their terminator.
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    std::string log;
    if (!ok) {
        char info[2048] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        log = info[0] ? info : "failed";
    }
    glDeleteShader(s);
    return log;
}

}  // namespace

TEST(RenderShaders, CompileAsGlslEs300) {
    // SDL_GL_CreateContext makes the new context current, so the one in use before is remembered
    // here and put back at the end.
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
    // SDL reads these attributes when the window and context are created, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("es", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        if (window) SDL_DestroyWindow(window);
        GTEST_SKIP() << "no OpenGL ES 3.0 context: " << SDL_GetError();
    }
    using namespace engine::shaders;
    struct Case {
        const char* name;
        GLenum kind;
        const char* body;
    };
    const Case cases[] = {
        {"mesh vertex", GL_VERTEX_SHADER, kMeshVertex},     {"mesh fragment", GL_FRAGMENT_SHADER, kMeshFragment},
        {"fullscreen", GL_VERTEX_SHADER, kFullscreenVertex}, {"blur", GL_FRAGMENT_SHADER, kBlurFragment},
        {"copy", GL_FRAGMENT_SHADER, kCopyFragment},         {"ui vertex", GL_VERTEX_SHADER, kUiVertex},
        {"ui fragment", GL_FRAGMENT_SHADER, kUiFragment},
    };
    // EXPECT rather than ASSERT lets the remaining shaders compile after a failure and still
    // reaches the clean-up below.
    for (const Case& c : cases) EXPECT_EQ(CompileEs(c.kind, c.body), "") << c.name;
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    if (previous) SDL_GL_MakeCurrent(previousWindow, previous);
    // The attributes are process-wide: left at ES 3.0, they would shape the windows and contexts
    // created later.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
}
