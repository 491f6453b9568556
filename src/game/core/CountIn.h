// The count-in after a pause: once the pause panel has left, three clicks a beat apart with
// "3", "2", "1" on screen; a beat after the last one the run goes on. Counts unscaled time.
#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"

namespace game {

class CountIn : public engine::ComponentT<CountIn> {
    BEATROLL_COMPONENT(CountIn)
    static inline CountIn* instance = nullptr;
    static constexpr int clicks = 3;
    // How long it waits at most for the panels to leave (their way out takes 0.2–0.3 s).
    static constexpr float maxPanelWait = 1.0f;

    engine::Handle<engine::Text> text;  // the number on screen; its object shows while counting

    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    // Waits until `panelsGone` holds, then counts `clicks` beats of `beatSeconds`; `done` runs a
    // beat after the last click. A count already running is replaced.
    void Begin(float beatSeconds, std::function<bool()> panelsGone, std::function<void()> done,
               std::function<void()> click = nullptr);
    // Stops without running `done` (a pause or restart during the count).
    void Cancel();
    bool Running() const { return waiting || counting; }

private:
    void Click();
    void Show(bool on);

    bool waiting = false, counting = false;
    float elapsed = 0.0f;  // unscaled seconds since the wait or the first click began
    float beatSeconds = 0.5f;
    int clicked = 0;
    std::function<bool()> panelsGone;
    std::function<void()> done;
    std::function<void()> clickSound;  // one click of the count
};

}  // namespace game
