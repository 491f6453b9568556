// The tutorial intro's arrows, which fade out and in with the intro.
#pragma once

namespace game {

class IntroArrows {
public:
    virtual ~IntroArrows() = default;
    // True once the arrows have started (starting resets their fade).
    virtual bool Published() const = 0;
    // The fade's rate: +1 / fade time fades out, -1 / fade time fades in.
    virtual void SetFadeMultiplier(float multiplier) = 0;
};

}  // namespace game
