// Physics layers: 32 numbered layers, some named. Every object has one (GameObject::layer);
// the collision matrix (Physics::IgnoreLayerCollision) and ray-cast masks are bit sets over them.
//   0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI",
//   8 "PlayerRoll", 9 "PlayerPath", 10 (unnamed: road colliders), 11 "Collectable";
//   3, 6, 7 and 12 … 31 are free and can be named with LayerMask::SetLayerName.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

struct LayerMask {
    static constexpr int kLayerCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kIgnoreRaycast = 2;
    static constexpr int kPlayerRoll = 8;
    static constexpr int kPlayerPath = 9;
    static constexpr int kRoad = 10;
    static constexpr int kCollectable = 11;

    // The layer's number, or −1 for a name no layer has.
    static int NameToLayer(std::string_view name);
    // The layer's name, empty for unnamed or out-of-range layers.
    static std::string LayerToName(int layer);
    // Bit mask of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
    // Names a free layer (or renames one); built-in names cannot be changed.
    static bool SetLayerName(int layer, std::string name);
    static int Bit(int layer) { return layer >= 0 && layer < kLayerCount ? int(1u << layer) : 0; }
};

}  // namespace engine
