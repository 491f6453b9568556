/*
 * Keeps one table of layer names, indexed by layer number, and answers lookups both ways. Masks
 * are built from the same table, and renaming is refused where a name is fixed or already taken.
 */
#include "engine/physics/Layers.h"

#include <array>

namespace engine {
namespace {
constexpr int kBuiltInCount = 12;  // layers 0 … 11 carry fixed names (or stay unnamed, like 10)

std::array<std::string, LayerMask::kLayerCount>& Names() {
    // Filled on the first call, so lookups during static start-up already find the built-in names.
    static std::array<std::string, LayerMask::kLayerCount> names = [] {
        std::array<std::string, LayerMask::kLayerCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        n[8] = "PlayerRoll";
        n[9] = "PlayerPath";
        n[11] = "Collectable";
        return n;
    }();
    return names;
}

bool BuiltIn(int layer) {
    // Layer 10 has no name, so the name test alone would treat it as free; kRoad is listed to keep
    // it reserved.
    return layer < kBuiltInCount && (!Names()[static_cast<size_t>(layer)].empty() || layer == LayerMask::kRoad);
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // An empty name would otherwise match the first unnamed layer.
    if (name.empty()) return -1;
    for (int i = 0; i < kLayerCount; ++i)
        if (Names()[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return Names()[static_cast<size_t>(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    // An unknown name gives -1, for which Bit returns 0. "Default" and "UI" give 1 | 32 = 33.
    for (std::string_view n : names) mask |= Bit(NameToLayer(n));
    return mask;
}

bool LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount || BuiltIn(layer)) return false;
    // An empty name skips the uniqueness test, since many layers may be unnamed.
    if (!name.empty()) {
        int existing = NameToLayer(name);
        if (existing >= 0 && existing != layer) return false;  // names stay unique
    }
    Names()[static_cast<size_t>(layer)] = std::move(name);
    return true;
}

}  // namespace engine
