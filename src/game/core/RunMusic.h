// What the manager, the run screens and the tutorial ask of the beat clock and its music.
#pragma once
#include <string>

namespace engine {
class GameObject;
}

namespace game {

class RunMusic {
public:
    virtual ~RunMusic() = default;
    // True once the clock has started and is the one the game reaches.
    virtual bool Published() const = 0;
    virtual void Clear() = 0;
    virtual void PlayStart() = 0;
    virtual void PlayRestart() = 0;
    virtual void PlayEnd(float timeForFade) = 0;
    virtual void PlayClick() = 0;
    virtual std::string MusicClipName() const = 0;
    // The song's beats per second.
    virtual float Beat() const = 0;
    // The whole progress bar (the filler's parent), or null.
    virtual engine::GameObject* ProgressBarParent() const = 0;
    // Holds the music where it is (the tutorial's freeze) or lets it go on.
    virtual void PauseMusic(bool pause) = 0;
};

}  // namespace game
