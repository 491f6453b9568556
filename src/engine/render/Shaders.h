// The renderer's GLSL sources: one body per program, compiled with a version header for
// desktop GL 3.3 core or GLSL ES 3.00, so the same text runs on phones.
#pragma once

namespace engine::shaders {

inline constexpr const char* kDesktopHeader = "#version 330 core\n";
inline constexpr const char* kEsHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kFullscreenVertex;
extern const char* const kBlurFragment;
extern const char* const kCopyFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

// Material flags shared by the renderer and kMeshFragment.
inline constexpr int kLit = 1;
inline constexpr int kVertexColor = 2;
inline constexpr int kTextured = 4;
inline constexpr int kBanded = 8;
inline constexpr int kFog = 16;
inline constexpr int kDoubleSided = 32;
inline constexpr int kSpecular = 64;  // lit with a highlight
inline constexpr int kNormals = 128;  // the mesh has normals: no faces shaded flat from the slope

}  // namespace engine::shaders
