// The still pictures of the screen the run screens lay over the world and their transitions.
#pragma once
#include <functional>
#include <memory>

namespace engine {
class Texture;
}

namespace game {

class ScreenPictures {
public:
    using Receiver = std::function<void(std::shared_ptr<engine::Texture>)>;
    // The frame a still picture of the world is taken in (-1: none asked).
    static inline int screenshottingFrame = -1;

    virtual ~ScreenPictures() = default;
    virtual bool Published() const = 0;
    virtual void RequestScreenshot(Receiver receiver, bool addCallback) = 0;
};

}  // namespace game
