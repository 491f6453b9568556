// One ball of the skin shop's grid: the skin's mesh and material that dress the player's
// ball, the rotation it needs to sit upright, and its identity in saved progress.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

// Forward declarations only: this header is used next to the UI's headers.
namespace engine {
class MeshFilter;
class MeshRenderer;
}  // namespace engine

namespace game {

class BallField : public engine::ComponentT<BallField> {
    BEATROLL_COMPONENT(BallField)
    engine::Handle<engine::MeshFilter> meshFilter;
    engine::Handle<engine::MeshRenderer> meshRenderer;
    float ballXRotation = 0.0f;
    int saveID = 0;

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
