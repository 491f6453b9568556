// The audio calibration screen: a metronome at 100 bpm; the player taps on the clicks heard,
// and the median lag of the taps becomes the options' audio offset once the player keeps it.
#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/ButtonField.h"

namespace game {

class AudioCalibration : public engine::ComponentT<AudioCalibration> {
    BEATROLL_COMPONENT(AudioCalibration)
    static inline AudioCalibration* instance = nullptr;

    static constexpr float bpm = 100.0f;
    static constexpr float beatSeconds = 60.0f / bpm;
    static constexpr int tapCount = 16;
    // Taps further than this from the first median are dropped as stray.
    static constexpr float outlierMs = 150.0f;
    // Fewer steady taps than this give no offset ("Try again").
    static constexpr int minKeptTaps = 8;
    // Silence before the first click, so the player can get ready.
    static constexpr float leadInSeconds = 1.2f;
    // The metronome gives up after this many clicks when the player stops tapping.
    static constexpr int maxBeats = tapCount + 8;
    // Clicks are handed to the mixer this long before they are due, to the sample.
    static constexpr float scheduleAhead = 0.1f;

    struct Estimate {
        bool valid = false;
        float offsetMs = 0.0f;  // median lag of the kept taps
        float spreadMs = 0.0f;  // standard deviation of the kept taps' lags
        int kept = 0;
    };
    // The median of the lags (ms) after dropping those beyond outlierMs of the first median.
    static Estimate Measure(const std::vector<float>& lagsMs);
    // Lag in ms of a tap `seconds` into the session against the nearest click.
    static float LagMs(double seconds);

    // Set by the scene.
    std::shared_ptr<engine::AudioClip> clickSound;
    engine::Handle<engine::RectTransform> ring;
    engine::Handle<engine::Text> status;
    engine::Handle<engine::Text> result;
    engine::Handle<engine::GameObject> choice;  // holds keep and tryAgain
    engine::Handle<ButtonField> keep;
    engine::Handle<ButtonField> tryAgain;
    engine::Handle<ButtonField> close;

    // The session, on unscaled time.
    bool tapping = false;
    double elapsed = 0.0;
    int scheduledBeats = 0;
    float sinceTap = 1.0f;  // seconds since the last tap (the ring's pulse)
    std::vector<float> lagsMs;
    Estimate estimate;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    // Makes the screen (hidden) under the canvas, over everything built before it.
    static AudioCalibration* Build(engine::Transform* canvas);

    // Shows the screen and starts a session.
    void Open();
    void Begin();
    void Tap();
    void Finish();
    void Keep();
    void Close();

private:
    bool TappedThisFrame() const;
    void ShowProgress();
    // The game's click, once it is rendered (the synthesised one stands in until then).
    void PickUpClick();
    void LayOut();
    engine::Handle<engine::AudioSource> clickSource;
};

}  // namespace game
