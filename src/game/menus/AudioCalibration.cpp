/*
 * Plays a series of metronome clicks, times the player's taps against them and offers the result
 * as an audio offset. Build creates the panel hidden, and Open shows it and calls Begin, which
 * resets the round. Update then advances elapsed, the one timeline that both the click schedule
 * and the tap lags use, until enough taps or the end of the clicks leads to Finish. Finish runs
 * Measure and shows the choices; Keep hands a valid offset to the options menu.
 */
#include "game/menus/AudioCalibration.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/Shadow.h"
#include "game/audio/AudioHandler.h"
#include "game/menus/OptionsMenu.h"
#include "game/ui/KeyControl.h"
#include "game/ui/UiBuild.h"

namespace game {
namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Transform;

using UiBuild::accent;
using UiBuild::ink;
using UiBuild::soft;

// A rect centred on its parent's centre.
RectTransform* Rect(const std::string& name, Transform* parent, glm::vec2 pos, glm::vec2 size) {
    return UiBuild::Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
}
using UiBuild::Img;
using UiBuild::Stretch;
using UiBuild::Txt;
// The returned button has no action yet; the caller gives it one through StartMe.
ButtonField* Pill(const std::string& name, Transform* parent, glm::vec2 pos, glm::vec2 size, const std::string& text,
                  glm::vec4 color, glm::vec4 textColor) {
    RectTransform* rt = Rect(name, parent, pos, size);
    Img(rt, engine::UiSprite::Panel(size.y / 2), color, true);
    rt->gameObject()->AddComponent<engine::Shadow>()->blur = 14.0f;
    Txt(Stretch("Label", rt), text, size.y * 0.48f, textColor);
    return rt->gameObject()->AddComponent<ButtonField>();
}

// Needs at least one value, since an empty list has no middle to index. The copy leaves the
// caller's order alone. For 10, 20, 40 it gives 20; for 10, 20, 30, 40 it gives 25.
float Median(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

// ---- The measurement --------------------------------------------------------------------

AudioCalibration::Estimate AudioCalibration::Measure(const std::vector<float>& lagsMs) {
    // Takes the median twice, so that stray taps cannot pull the result. Lags of 20, 25, 30 and
    // 400 have a first median of 27.5; if 400 lies beyond outlierMs it is dropped, and the offset
    // becomes 25.
    Estimate e;
    std::vector<float> finite;
    // A NaN would break the ordering that the sort in Median relies on.
    for (float lag : lagsMs)
        if (std::isfinite(lag)) finite.push_back(lag);
    if (finite.empty()) return e;
    const float first = Median(finite);
    std::vector<float> kept;
    for (float lag : finite)
        if (std::fabs(lag - first) <= outlierMs) kept.push_back(lag);
    e.kept = static_cast<int>(kept.size());
    // An even count split in two far groups has its median between them, near no tap at all.
    if (kept.empty()) return e;
    e.offsetMs = Median(kept);
    // The spread is the root mean square distance from the median, not from the mean: 20, 25 and
    // 30 give about 4.1.
    double sum = 0.0;
    for (float lag : kept) sum += (lag - e.offsetMs) * (lag - e.offsetMs);
    e.spreadMs = static_cast<float>(std::sqrt(sum / static_cast<double>(kept.size())));
    // The offset and spread stay filled in when this is false, so callers must test it first.
    e.valid = e.kept >= minKeptTaps && std::fabs(e.offsetMs) <= AudioHandler::maxAudioOffsetMs;
    return e;
}

float AudioCalibration::LagMs(double seconds) {
    const double sinceFirst = seconds - leadInSeconds;
    // Picks the nearest click, and the first one for taps made before it. If beats were 0.5 s
    // apart, a tap 1.06 s after the first click would belong to beat 2 with a lag of 60 ms, and
    // one at 0.95 s would give -50 ms. A delay of more than half a beat therefore counts as early
    // for the next click.
    const double beat = std::max(0.0, std::round(sinceFirst / beatSeconds));
    return static_cast<float>((sinceFirst - beat * beatSeconds) * 1000.0);
}

// ---- The screen -------------------------------------------------------------------------

AudioCalibration* AudioCalibration::Build(Transform* canvas) {
    RectTransform* root = Stretch("AudioCalibration", canvas);
    // The dim takes every pointer press, so the taps reach no menu behind it.
    Img(Stretch("Dim", root), engine::UiSprite::Panel(0.0f), glm::vec4(0.05f, 0.07f, 0.15f, 0.6f), true);
    RectTransform* panel = Rect("Panel", root, {0, 0}, {900, 1300});
    Img(panel, engine::UiSprite::Panel(56.0f), glm::vec4(1.0f));
    panel->gameObject()->AddComponent<engine::Shadow>();
    auto* cal = root->gameObject()->AddComponent<AudioCalibration>();
    Txt(Rect("Title", panel, {0, 540}, {800, 110}), "Calibrate", 80.0f, ink);
    Txt(Rect("Hint", panel, {0, 430}, {820, 70}), "Tap on the clicks you hear", 46.0f, ink);
    RectTransform* ring = Rect("Ring", panel, {0, 80}, {420, 420});
    Img(ring, engine::UiSprite::RingOf(22.0f), accent);
    cal->ring = ring;
    cal->status = Txt(Rect("Status", ring, {0, 0}, {380, 110}), "", 70.0f, ink);
    cal->result = Txt(Rect("Result", panel, {0, -240}, {820, 120}), "", 52.0f, ink);
    // After a result: Keep (a steady result only) and Try again in a row over Close; the panel
    // can always be closed, and each row sits centred on what it shows.
    RectTransform* choice = Rect("Choice", panel, {0, -395}, {820, 150});
    cal->choice = choice->gameObject();
    cal->keep = Pill("Keep", choice, {-205, 0}, {380, 130}, "Keep", accent, glm::vec4(1.0f));
    cal->tryAgain = Pill("TryAgain", choice, {205, 0}, {380, 130}, "Try again", soft, ink);
    cal->close = Pill("Close", panel, {0, -555}, {380, 120}, "Close", soft, ink);
    // The callbacks hold a handle and test it before they call into the screen.
    engine::Handle<AudioCalibration> self(cal);
    cal->keep->StartMe([self](int) { if (self) self->Keep(); }, 0);
    cal->tryAgain->StartMe([self](int) { if (self) self->Begin(); }, 0);
    cal->close->StartMe([self](int) { if (self) self->Close(); }, 0);
    KeyControl::Bind(cal->keep.Get(), KeyRole::Confirm);
    KeyControl::Bind(cal->close.Get(), KeyRole::Back);
    // Published here without waiting for Start, because the screen is hidden on the next line.
    instance = cal;
    root->gameObject()->SetActive(false);
    return cal;
}

void AudioCalibration::Start() { instance = this; }

void AudioCalibration::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void AudioCalibration::Open() {
    gameObject()->SetActive(true);
    Begin();
}

void AudioCalibration::PickUpClick() {
    const AudioHandler* audio = AudioHandler::instance;
    // Without a handler or a new sound the current clip stays, and an unchanged clip is not set
    // again.
    if (!audio || !audio->clickSound || audio->clickSound == clickSound) return;
    clickSound = audio->clickSound;
    if (auto* s = clickSource.Get()) s->SetClip(clickSound);
}

void AudioCalibration::Begin() {
    // The source is made once and reused when the player tries again.
    if (!clickSource) {
        auto* s = gameObject()->AddComponent<engine::AudioSource>();
        s->playOnAwake = false;
        s->SetClip(clickSound);
        clickSource = s;
    }
    PickUpClick();
    // Cuts off a click that the previous round had queued.
    if (auto* s = clickSource.Get()) s->Stop();
    tapping = true;
    elapsed = 0.0;
    scheduledBeats = 0;
    // One second after a tap the pulse is down to exp(-10), so the ring starts at its resting
    // size.
    sinceTap = 1.0f;
    lagsMs.clear();
    estimate = {};
    if (choice) choice->SetActive(false);
    if (close) close->gameObject()->SetActive(true);
    LayOut();
    if (result) result->text = "";
    ShowProgress();
}

void AudioCalibration::Update() {
    // Unscaled: the calibration keeps the metronome's time whatever the game's speed.
    const float dt = engine::Time::unscaledDeltaTime;
    sinceTap += dt;
    // The ring jumps to 1.18 on a tap and is near 1.07 after 0.1 s. This comes before the tapping
    // test so that it still settles after the last tap.
    if (ring) ring->SetLocalScale(glm::vec3(1.0f + 0.18f * std::exp(-10.0f * sinceTap)));
    if (!tapping) return;
    elapsed += dt;
    // A tap is judged against the clicks as played; it lands on the frame it is seen.
    if (TappedThisFrame()) Tap();
    // Tap may have ended the round, and then no further click may be queued.
    if (!tapping) return;
    while (scheduledBeats < maxBeats) {
        // Worked out from the count rather than summed, so rounding does not build up. The loop
        // lets a long frame catch up, and a click already overdue gets a delay of zero.
        const double due = leadInSeconds + scheduledBeats * static_cast<double>(beatSeconds);
        if (due > elapsed + scheduleAhead) break;
        // Between clicks (the last one has started): the rendered click takes over once made.
        PickUpClick();
        if (auto* s = clickSource.Get()) s->PlayDelayed(static_cast<float>(std::max(0.0, due - elapsed)));
        ++scheduledBeats;
    }
    // The player stopped tapping: judge what there is once the last click has had its time.
    if (elapsed > leadInSeconds + (maxBeats - 0.5) * static_cast<double>(beatSeconds)) Finish();
}

// Gives one answer per frame, so a press seen both as mouse and as touch counts as a single tap.
bool AudioCalibration::TappedThisFrame() const {
    if (engine::Input::GetKeyDown(engine::Key::Space) || engine::Input::GetMouseButtonDown()) return true;
    for (int i = 0; i < engine::Input::touchCount(); ++i)
        if (engine::Input::GetTouch(i).phase == engine::TouchPhase::Began) return true;
    return false;
}

void AudioCalibration::Tap() {
    if (!tapping) return;
    sinceTap = 0.0f;
    // Positive when the tap came after its click, negative when before.
    lagsMs.push_back(LagMs(elapsed));
    ShowProgress();
    if (static_cast<int>(lagsMs.size()) >= tapCount) Finish();
}

void AudioCalibration::ShowProgress() {
    if (status) status->text = fmt::format("{} / {}", lagsMs.size(), tapCount);
}

void AudioCalibration::Finish() {
    // Cleared first, so Update queues no more clicks and further taps are ignored.
    tapping = false;
    estimate = Measure(lagsMs);
    if (result) {
        if (estimate.valid)
            result->text = fmt::format("{:+.0f} ms (spread {:.0f} ms)", estimate.offsetMs, estimate.spreadMs);
        else
            result->text = "Too few steady taps";
    }
    if (choice) choice->SetActive(true);
    // An unsteady result hides Keep and leaves Try again alone in the row.
    if (keep) keep->gameObject()->SetActive(estimate.valid);
    if (tryAgain) tryAgain->gameObject()->SetActive(true);
    if (close) close->gameObject()->SetActive(true);
    // Must follow the visibility changes, since LayOut places the buttons that are active.
    LayOut();
}

void AudioCalibration::LayOut() {
    // The row's shown buttons side by side, 30 apart, centred on the panel.
    constexpr float width = 380.0f, gap = 30.0f;
    std::vector<engine::RectTransform*> shown;
    for (ButtonField* b : {keep.Get(), tryAgain.Get()})
        if (b && b->gameObject()->activeSelf())
            if (auto* rt = dynamic_cast<engine::RectTransform*>(b->transform())) shown.push_back(rt);
    // Two buttons span 2 * 380 + 30 = 790, which puts them at -205 and 205; a single one lands at
    // 0. The size test keeps the unsigned subtraction from wrapping when none is shown.
    const float span = static_cast<float>(shown.size()) * width + static_cast<float>(shown.size() > 1 ? shown.size() - 1 : 0) * gap;
    float x = -span / 2 + width / 2;
    for (engine::RectTransform* rt : shown) {
        rt->SetAnchoredPosition({x, 0.0f});
        x += width + gap;
    }
}

void AudioCalibration::Keep() {
    // Checked here too, so that no caller can store an unsteady offset. Without an options menu
    // the value is dropped and the panel still closes.
    if (!estimate.valid) return;
    if (OptionsMenu* o = OptionsMenu::instance) o->ChooseAudioOffset(estimate.offsetMs);
    Close();
}

void AudioCalibration::Close() {
    // Ends the round without a result; stopping the source also silences a click still waiting to
    // play.
    tapping = false;
    if (auto* s = clickSource.Get()) s->Stop();
    gameObject()->SetActive(false);
}

void AudioCalibration::Reflect(engine::Reflector& r) {
    r.Field("tapping", tapping);
    // Kept as a double for timing and narrowed here just for the report.
    r.Field("elapsed", static_cast<float>(elapsed));
    r.Field("scheduledBeats", scheduledBeats);
    r.Field("taps", static_cast<int>(lagsMs.size()));
    r.Field("valid", estimate.valid);
    r.Field("offsetMs", estimate.offsetMs);
    r.Field("spreadMs", estimate.spreadMs);
    r.Field("kept", estimate.kept);
    r.Ref("keep", keep);
    r.Ref("tryAgain", tryAgain);
    r.Ref("close", close);
}

}  // namespace game
