// The running screen's song progress: a rounded bar under the score that fills with the song,
// and under it the endless-mode label with the speed text of every speed-up.
#pragma once
#include <memory>

namespace engine {
class AnimatorController;
}

namespace game {

class AudioHandler;

struct ProgressHud {
    // Makes the bar on a canvas of its own and hands its parts to the beat clock. The bar's
    // "In" and "Out" come from `animation`; without one (unit tests) it shows and hides at once.
    static void Build(AudioHandler& audio, std::shared_ptr<const engine::AnimatorController> animation);
    // The bar's animation from the asset folder (ui/progress.json), or null when there is none.
    static std::shared_ptr<const engine::AnimatorController> LoadAnimation();
};

}  // namespace game
