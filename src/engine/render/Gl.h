// The one place the renderer reaches OpenGL: libepoxy's loader and the context's lifetime.
// Only files of engine/render include this header.
#pragma once
#include <epoxy/gl.h>

#include <cstdint>

namespace engine::gl {

// Bumps whenever a context is created or destroyed: a GPU name made under another
// generation is stale and must not be deleted.
inline uint32_t contextGeneration = 0;
inline bool contextLive = false;

inline bool Owns(uint32_t generation) { return contextLive && generation == contextGeneration; }

}  // namespace engine::gl
