// The fifteen ball skins: a UV sphere, a procedural pattern texture and material per skin
// (plain, striped, dotted, checked, metallic, glowing …), and a shaded preview picture.
#pragma once
#include <memory>
#include <string>

#include <cstdint>
#include <glm/glm.hpp>

// Forward declarations only: this header is used next to the UI's headers.
namespace engine {
class GameObject;
class Mesh;
struct Material;
class Texture;
}  // namespace engine

namespace game {

struct BallSkin {
    std::string name;
    std::shared_ptr<engine::Mesh> mesh;
    std::shared_ptr<engine::Material> material;
    std::shared_ptr<engine::Texture> preview;  // a lit sphere on transparent ground
    uint32_t previewId = 0;                    // the preview's id for UI raw images
    float ballXRotation = 0.0f;
    int saveID = 0;
};

class BallSkins {
public:
    static constexpr int count = 15;
    static constexpr int textureWidth = 128, textureHeight = 64;
    static constexpr int previewSize = 160;

    // Skin i (0 … count - 1); the same skin every time.
    static BallSkin Make(int i);
    static std::string Name(int i);
    // The pattern colour of skin i at texture coordinates (u around, v from pole to pole).
    static glm::vec3 Pattern(int i, float u, float v);
    static bool IsMetallic(int i);
    static bool IsGlowing(int i);
    // Gives a ball field's object a hidden model child holding the skin's mesh and material.
    static void AttachModel(engine::GameObject* cell, const BallSkin& skin, class BallField& field);
    // A sphere of radius 0.5 with uvs, shared by every skin.
    static std::shared_ptr<engine::Mesh> SphereMesh();
};

}  // namespace game
