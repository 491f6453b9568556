/*
 * Registers each texture in a process-wide map under a fresh id when it is constructed and removes
 * it on destruction, so Find can turn a plain number back into a shared owner. One mutex guards
 * the map and the id counter. SetImage changes only the CPU pixels and raises the change count,
 * which can then be compared with uploadedVersion.
 */
#include "engine/render/Texture.h"

#include <mutex>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"

namespace engine {

namespace {
// id → texture, so that plain-data UI quads can name a texture.
struct Registry {
    std::mutex lock;
    std::unordered_map<uint32_t, Texture*> live;
    uint32_t next = 1;
};
Registry& Textures() {
    static Registry r;
    return r;
}
}  // namespace

Texture::Texture() {
    Registry& r = Textures();
    std::lock_guard guard(r.lock);
    textureId = r.next++;
    r.live[textureId] = this;
}

Texture::Texture(Bitmap image) : Texture() { pixels = std::move(image); }

Texture::~Texture() {
    ReleaseGpu();
    Registry& r = Textures();
    std::lock_guard guard(r.lock);
    r.live.erase(textureId);
}

std::shared_ptr<Texture> Texture::FromImage(Bitmap image) {
    return std::make_shared<Texture>(std::move(image));
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    Bitmap image;
    if (!image.Load(path)) return nullptr;
    auto t = FromImage(std::move(image));
    t->name = path;
    return t;
}

std::shared_ptr<Texture> Texture::Find(uint32_t id) {
    Registry& r = Textures();
    std::lock_guard guard(r.lock);
    auto it = r.live.find(id);
    if (it == r.live.end()) return nullptr;
    // Reads empty while the texture is being destroyed.
    return it->second->weak_from_this().lock();
}

void Texture::SetImage(Bitmap image) {
    pixels = std::move(image);
    ++changeCount;
}

void Texture::ReleaseGpu() {
    // A GL name is deleted only if its generation still belongs to the context; otherwise it is
    // just forgotten.
    if (glName && gl::Owns(glGeneration)) glDeleteTextures(1, &glName);
    glName = 0;
    uploadedVersion = ~0u;
}

}  // namespace engine
