// The run's heads-up display: the score, the coin and gem balances, the win pop and the
// fireworks, on a canvas of their own.
#pragma once

namespace game {

class ScoreText;

struct GameplayHud {
    // Makes the HUD in the scene being built; returns the score display.
    static ScoreText* Build();
};

}  // namespace game
