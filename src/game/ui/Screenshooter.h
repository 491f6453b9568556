// A one-shot picture of the main camera's next frame, handed to every receiver that asked
// for it before that frame was drawn (transitions, the still picture behind the menus).
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "game/core/ScreenPictures.h"

namespace engine {
class Texture;  // (its header clashes with the UI image's name, so UI code sees it opaque)
}

namespace game {

class Screenshooter : public engine::ComponentT<Screenshooter>, public ScreenPictures {
    BEATROLL_COMPONENT(Screenshooter)
    using Receiver = std::function<void(std::shared_ptr<engine::Texture>)>;
    static inline Screenshooter* instance = nullptr;

    bool shouldShootScreen = false;
    bool mayBeSameFrame = false;
    bool doRequest = false;
    std::vector<Receiver> callback;
    engine::Handle<engine::Camera> cam;
    // screenshottingFrame (the interface's): the frame that must not deliver (the world picture's request frame); -1 none.
    int shots = 0;  // captures delivered (state dumps)

    int ExecutionOrder() const override { return -70; }  // ready before the first still picture is asked for
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void OnPostRender() override;
    void Reflect(engine::Reflector& r) override;

    bool Published() const override { return instance == this; }
    void RequestScreenshot(Receiver receiver, bool addCallback = true) override;
    void ScreenshotTaken(std::shared_ptr<engine::Texture> texture);
    // The renderer id a raw image shows the picture by (0 for none).
    static uint32_t TextureId(const std::shared_ptr<engine::Texture>& texture);

private:
    engine::Camera* Cam();
    std::shared_ptr<engine::RenderTexture> target;
};

}  // namespace game
