/*
 * Runs a small state machine from Update: idle, waiting for the panels, then counting. Begin arms
 * the wait, Click advances the number, and the stored callback runs when the last beat is over.
 * The elapsed time serves both phases, so it restarts between them.
 */
#include "game/core/CountIn.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {

void CountIn::Start() { instance = this; }

void CountIn::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// A callback left from an earlier count is overwritten without being run.
void CountIn::Begin(float beat, std::function<bool()> gone, std::function<void()> then, std::function<void()> click) {
    clickSound = std::move(click);
    // A beat of zero or less would make every click due at once, so half a second stands in.
    beatSeconds = beat > 0.0f ? beat : 0.5f;
    panelsGone = std::move(gone);
    done = std::move(then);
    waiting = true;
    counting = false;
    elapsed = 0.0f;
    clicked = 0;
    Show(false);
}

void CountIn::Cancel() {
    waiting = counting = false;
    done = nullptr;
    Show(false);
}

void CountIn::Show(bool on) {
    if (engine::Text* t = text.Get()) t->gameObject()->SetActive(on);
}

void CountIn::Click() {
    ++clicked;
    if (engine::Text* t = text.Get()) {
        // The first click shows 3 + 1 - 1 = 3, the third shows 1.
        t->text = std::to_string(clicks + 1 - clicked);
        t->gameObject()->SetActive(true);
        t->transform()->SetLocalScale(glm::vec3(1.3f));
    }
    if (clickSound) clickSound();
}

// Frame time stands still in the background, so the count holds there too.
void CountIn::Update() {
    if (!waiting && !counting) return;
    const float dt = engine::Time::unscaledDeltaTime;
    elapsed += dt;
    if (waiting) {
        // A missing check counts as panels gone.
        if (!(panelsGone ? panelsGone() : true) && elapsed < maxPanelWait) return;
        waiting = false;
        counting = true;
        // Click n falls due n - 1 beats from here: at 0, 0.5 and 1 s for a half-second beat.
        elapsed = 0.0f;
        Click();
        return;
    }
    while (clicked < clicks && elapsed + 1e-5f >= beatSeconds * static_cast<float>(clicked)) Click();
    // Each number shrinks from its pop back to rest over a fifth of a beat.
    if (engine::Text* t = text.Get()) {
        const float since = elapsed - beatSeconds * static_cast<float>(clicked - 1);
        // For a half-second beat, 0.05 s after a click k is 0.5 and the scale 1.15.
        const float k = std::min(since / (0.2f * beatSeconds), 1.0f);
        t->transform()->SetLocalScale(glm::vec3(1.3f - 0.3f * k));
    }
    // The small tolerance keeps rounding in the summed frame times from delaying the end by a
    // frame.
    if (elapsed + 1e-5f < beatSeconds * static_cast<float>(clicks)) return;
    counting = false;
    Show(false);
    // Moved out and cleared before the call, so a callback that calls Begin again keeps its new
    // state.
    auto then = std::move(done);
    done = nullptr;
    if (then) then();
}

void CountIn::Reflect(engine::Reflector& r) {
    r.Field("waiting", waiting);
    r.Field("counting", counting);
    r.Field("clicked", clicked);
    r.Field("beatSeconds", beatSeconds);
    r.Field("elapsed", elapsed);
    r.Field("shown", text && text->gameObject()->activeSelf() ? text->text : std::string());
}

}  // namespace game
