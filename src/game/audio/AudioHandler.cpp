/*
 * Keeps the song, its looping clock and the effect sounds in step with the run. OnSongChanged
 * turns the tempo into whole-beat lengths for the song and the pause after it; Clock advances
 * through them in sped-up game time, reports the song's end, then either speeds the run up or
 * shows the winning screen, and restarts the clip at each wrap. Pitch follows the time multiplier,
 * so clip time and game time stay equal. A death fades the music and pauses it, and a revive
 * rewinds it to land where the player died.
 */
#include "game/audio/AudioHandler.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Memory.h"
#include "engine/core/Perf.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "game/core/Mess.h"
#include "game/core/TimeHandler.h"

namespace game {
namespace {

// Whole beats in `beats`, rounded down to an even number when only every second beat counts.
// A hair of tolerance keeps float noise (31.99999) from dropping a whole beat.
int WholeBeats(float beats, bool everySecond) {
    // With every second beat counted, 31.99999 becomes about 32.001, halves to 16.0005 and gives
    // 32, while 33 gives 32 as well.
    const float b = beats + 1e-3f;
    return everySecond ? 2 * static_cast<int>(b * 0.5f) : static_cast<int>(b);
}

// Without a Mess the song counts as not ended.
bool CurrentSongEnded() { return Mess::instance && Mess::instance->SongEnded(Mess::CurrItem()); }

}  // namespace

// ---- Start and song timing --------------------------------------------------------------

void AudioHandler::Start() { instance = this; }

void AudioHandler::PauseMusic(bool pause) {
    if (engine::AudioSource* s = musicSource.Get()) {
        if (pause) s->Pause();
        else s->UnPause();
    }
}

void AudioHandler::OnDestroy() {
    // A newer instance may have registered since, and it must not be cleared.
    if (instance == this) instance = nullptr;
}

void AudioHandler::OnSongChanged(const Song& song) {
    // Beats per second: 120 bpm gives 2, so one beat lasts 0.5 s below. The bpm must be above
    // zero, since its inverse is taken.
    beat = static_cast<float>(song.bpm) / 60.0f;
    if (auto* music = musicSource.Get()) music->SetClip(song.song);
    const float spb = 1.0f / beat;
    // The offset is given in beats and becomes the silence before the clip. At 120 bpm an offset
    // of 2 gives 1 s, so a 60 s clip counts as 61 s and 122 beats.
    delay = song.beatOffset * spb;
    songDuration = (song.song ? song.song->length() : static_cast<float>(song.seconds)) + delay;
    beatsPerSong = WholeBeats(songDuration / spb, everySecond);
    beatsPerWait = WholeBeats(maximumTimePerPause / spb, everySecond);
    // Built from whole beats, so each loop starts on a beat. At 120 bpm a maximum of 5.3 s holds
    // 10 beats and gives a pause of 5 s.
    pauseTime = spb * static_cast<float>(beatsPerWait);
    timeToCount = spb * static_cast<float>(beatsPerWait + beatsPerSong);
    if (!CurrentSongEnded()) {
        // A shorter pause moves the song-end point in Clock later without changing the loop's
        // length. The flag makes the first wrap add the time back.
        shouldResetPauseTime = true;
        pauseTime -= pauseTimeAddition;
    }
    // The placement's song structure and the path follower's speed follow the song.
    for (const Link<SongTimingFollower>& f : timingFollowers)
        if (SongTimingFollower* follower = f.Get()) follower->FollowSongTiming(beatsPerSong, beatsPerWait);
    currTimeWaiting = 0.0f;
}

void AudioHandler::Clear() {
    currTimeWaiting = 0.0f;
    t = 0.0f;
    endlessMode = false;
    difficultyStep = 0;
    fadeMusic = false;
    speeding = false;
    sentSongEnd = false;
    shouldResetPauseTime = false;
    if (auto* music = musicSource.Get()) music->Stop();
    // Takes the time handler's current multiplier, so the pitch returns to 1 only when that one
    // has been reset already.
    SetPitch();
}

void AudioHandler::PlayStart() {
    // A tap starts the run during the frame's input: the path follower already moves through
    // this frame's physics steps and the clock counts this frame in its update, so the music
    // starts where the clock will stand after it, not a frame behind the road.
    runStartTime = engine::Time::time;
    // If Update has not run yet this frame, its Clock call will still add this frame's time. With
    // a 0.016 s frame at multiplier 1 and a delay of 1 s, the music therefore waits 0.984 s.
    if (updatedFrame != engine::Time::frameStamp) {
        const double frame = engine::Time::unscaledDeltaTime * std::max(engine::Time::timeScale, 0.0f);
        musicAhead = static_cast<float>(frame) * Multiplier();
        runStartTime -= frame;
    }
    PlayMusic();
    // Applies to this start only; at later loops the clock has already counted the frame.
    musicAhead = 0.0f;
    progressBarShown = true;
    progressFill = 0.0f;
    if (engine::Image* filler = progressFiller.Get()) filler->fillAmount = 0.0f;
    if (engine::GameObject* bar = ProgressBarParent()) {
        if (!bar->activeSelf()) bar->SetActive(true);
        if (engine::Animator* anim = ProgressBarAnimator()) {
            // A trigger still pending from a quick restart would otherwise send the bar straight
            // out again.
            anim->ResetTrigger("Out");
            anim->SetTrigger("In");
        }
    }
    // A new run starts without the speed text of the last one.
    endlessModeTextActive = false;
    if (engine::GameObject* label = endlessModeText.Get()) label->SetActive(false);
}

void AudioHandler::PlayRestart() {
    progressBarShown = false;
    engine::GameObject* bar = ProgressBarParent();
    if (!bar || !bar->activeSelf()) return;
    if (engine::Animator* anim = ProgressBarAnimator()) {
        anim->ResetTrigger("In");
        anim->SetTrigger("Out");
    } else {
        bar->SetActive(false);  // no animation to take it out: it goes at once
    }
}

engine::GameObject* AudioHandler::ProgressBarParent() const {
    const engine::Image* filler = progressFiller.Get();
    engine::Transform* parent = filler ? filler->transform()->parent() : nullptr;
    return parent ? parent->gameObject() : nullptr;
}

engine::Animator* AudioHandler::ProgressBarAnimator() const {
    engine::GameObject* bar = ProgressBarParent();
    engine::Animator* anim = bar ? bar->GetComponent<engine::Animator>() : nullptr;
    // An animator without a controller counts as none, so PlayRestart hides the bar directly
    // instead of setting a trigger that nothing plays.
    return anim && anim->controller ? anim : nullptr;
}

// ---- The per-frame clock ----------------------------------------------------------------

void AudioHandler::Update() {
    // One mode runs per frame. The fade comes first, so the song clock stands still while the
    // music fades, even if the run still counts as playing.
    if (fadeMusic) FadeStep(engine::Time::deltaTime);
    else if (Mess::instance && Mess::instance->isPlaying) Clock(TimeHandler::speededDeltaTime);
    else if (isReviving) ReviveStep(engine::Time::deltaTime);
    // Tells a PlayStart later in this frame that the clock has had its step.
    updatedFrame = engine::Time::frameStamp;
}

void AudioHandler::Clock(float speededDelta) {
    if (timeToCount <= 0.0f) return;  // no song applied yet
    currTimeWaiting += speededDelta;
    if (!endlessMode) {
        // A song of no length counts as complete, which avoids a division by zero.
        t = songDuration > 0.0f ? currTimeWaiting / songDuration : 1.0f;
        progressFill = std::clamp(t, 0.0f, 1.0f);
        if (engine::Image* filler = progressFiller.Get()) filler->fillAmount = progressFill;
        // Endless mode needs a full pass of a song that counts as ended already; until then the
        // progress bar keeps following `t`.
        if (t >= 1.0f && CurrentSongEnded()) endlessMode = true;
    }
    if (currTimeWaiting >= timeToCount) {
        if (shouldResetPauseTime) {
            pauseTime += pauseTimeAddition;
            shouldResetPauseTime = false;
        }
        speeding = false;
        // Subtracting keeps the overshoot: 70.01 in a loop of 70 leaves 0.01, and PlayMusic starts
        // that much further on, so the loops do not drift.
        currTimeWaiting -= timeToCount;
        // The speed settles first, because SetPitch and PlayMusic both read the multiplier.
        if (TimeHandler::instance) TimeHandler::instance->SettleSpeed();
        SetPitch();
        PlayMusic();
        return;
    }
    // The pause is the loop's last part: with a loop of 70 and a pause of 10 it starts at 60.
    // SpeedUp sets `speeding`, which keeps it to one call per loop until the wrap clears it.
    if (currTimeWaiting >= timeToCount - pauseTime && !speeding) {
        // Only Clear lowers this flag, so the event goes out once per run, however many loops
        // follow.
        if (!sentSongEnd) {
            Mess::SendSongEvent("song_end");
            sentSongEnd = true;
        }
        if (CurrentSongEnded()) SpeedUp();
        else if (Mess::instance) Mess::instance->ShowWinningScreen();
    }
}

// ---- Music, pitch and volume ------------------------------------------------------------

float AudioHandler::Multiplier() const {
    return TimeHandler::instance ? TimeHandler::instance->TimeMultiplier() : 1.0f;
}

void AudioHandler::PlayMusic() {
    auto* music = musicSource.Get();
    if (!music) return;
    // The clip starts where the clock stands: a loop begins up to a frame late, and one clip
    // second is one game second because the pitch follows the multiplier.
    // The audio offset moves the clip ahead of the clock by its lead.
    const float intoLoop = currTimeWaiting + musicAhead;
    // Game seconds until the clip's first sample. A delay of 1 with the clock at 0.2 and no lead
    // leaves 0.8, which at multiplier 1.25 is 0.64 real seconds. A result of -0.3 means the clip
    // should be 0.3 s in already.
    const float wait = delay - intoLoop - MusicLead();
    music->Stop();
    if (wait > 0.0f) {
        music->SetTime(0.0f);
        music->PlayDelayed(wait / Multiplier());
    } else {
        music->SetTime(-wait);
        music->Play();
    }
}

void AudioHandler::SetPitch() {
    const float pitch = Multiplier();
    if (auto* music = musicSource.Get()) {
        music->SetPitch(pitch);
        // A raised pitch speeds the clip up and also makes it sound higher; the mixer shifts the
        // sound back by the inverse, 0.8 for a pitch of 1.25. At normal speed the source bypasses
        // the mixer.
        if (pitch != 1.0f && mixer) {
            music->SetOutputAudioMixerGroup(mixer);
            mixer->SetFloat(engine::AudioMixerGroup::pitchShiftParameter, 1.0f / pitch);
        } else {
            music->SetOutputAudioMixerGroup(nullptr);
        }
    }
    // The volume depends on the pitch, so it is worked out again after the change.
    SetMusicVolume(musicSliderValue);
}

void AudioHandler::SetMusicVolume(float sliderValue) {
    auto* music = musicSource.Get();
    if (!music) return;
    const float pitch = music->pitch();
    // Part of the slider's volume is held back at normal speed and released as the pitch nears 2.
    // With a share of 0.2 and the slider at 0.5, pitch 1 gives 0.4 and pitch 2 gives the full 0.5.
    const float v = (pitch - 1.0f) * maxMusicVolumeAdditionPercentage * sliderValue +
                    sliderValue * (1.0f - maxMusicVolumeAdditionPercentage);
    music->SetVolume(std::clamp(v, 0.0f, 1.0f));
}

void AudioHandler::SetAudioOffset(float ms) {
    // std::clamp would let a NaN through, and it would then spread into every start time.
    audioOffsetMs = std::isfinite(ms) ? std::clamp(ms, -maxAudioOffsetMs, maxAudioOffsetMs) : 0.0f;
}

// Milliseconds of real time as clip seconds: 100 ms at multiplier 1.5 is 0.15 s of the clip.
float AudioHandler::MusicLead() const { return audioOffsetMs / 1000.0f * Multiplier(); }

// Changes the pitch alone; the mixer routing and the volume stay as SetPitch left them.
void AudioHandler::SetMusicPitch(float pitch) {
    if (auto* music = musicSource.Get()) music->SetPitch(pitch);
}

std::string AudioHandler::MusicClipName() const {
    const auto* music = musicSource.Get();
    return music && music->clip() ? music->clip()->name() : std::string();
}

float AudioHandler::MusicVolume() const {
    const auto* music = musicSource.Get();
    return music ? music->volume() : 0.0f;
}

// ---- Speed-up ---------------------------------------------------------------------------

float AudioHandler::DifficultyCurve(int x) {
    // Step 0 gives 1, step 1 about 1.23 and step 7 gives 1.75. The curve keeps rising by smaller
    // amounts and stays below 2.
    const float a = static_cast<float>(x) / 7.0f + 1.0f;
    return 2.0f - 1.0f / (a * a);
}

std::string AudioHandler::SpeedText(float factor) {
    std::string s = fmt::format("{:.2f}", factor);
    // Drops one trailing zero but keeps one decimal: 1.75 stays, 1.50 becomes 1.5 and 2.00 becomes
    // 2.0.
    if (s.back() == '0') s = fmt::format("{:.1f}", factor);
    return s;
}

void AudioHandler::SpeedUp() {
    // Raised before use, so the first speed-up is already about 1.23 and not 1.
    ++difficultyStep;
    const float f = DifficultyCurve(difficultyStep);
    speedText = SpeedText(f) + "x Speed";
    if (TimeHandler::instance) TimeHandler::instance->SpeedTime(f, pauseTime);
    // The music takes this pitch at the next loop start; its shift is measured until then.
    if (mixer) mixer->Prepare(engine::AudioMixerGroup::pitchShiftParameter, 1.0f / f);
    // The pause between loops is a quiet point: the heap the terrain left free when the view
    // held fewer chunks than before goes back to the system.
    engine::Memory::ReleaseFreedInBackground();
    endlessModeTextActive = true;
    // On the first speed-up the run is not endless yet, so the label shows with the speed text
    // below it; later ones show the speed text alone, larger and centred on y 0.
    if (endlessMode) {
        endlessModeLabelShown = false;
        acceleratorScale = 1.3f;
        acceleratorY = 0.0f;
    } else {
        endlessModeLabelShown = true;
        acceleratorScale = 1.0f;
        acceleratorY = -70.0f;
    }
    // The label's object stays on; only its own text hides, so the speed text under it shows.
    if (engine::GameObject* label = endlessModeText.Get()) {
        label->SetActive(true);
        if (auto* text = label->GetComponent<engine::Text>()) text->SetEnabled(endlessModeLabelShown);
    }
    if (engine::Text* text = acceleratorText.Get()) {
        text->text = speedText;
        text->transform()->SetLocalScale(glm::vec3(acceleratorScale));
        if (auto* rt = dynamic_cast<engine::RectTransform*>(text->transform()))
            rt->SetAnchoredPosition({rt->anchoredPosition().x, acceleratorY});
    }
    speeding = true;
}

// ---- Effect sounds ----------------------------------------------------------------------

void AudioHandler::CreateSources() {
    engine::GameObject* go = gameObject();
    // Each effect has its own source, so replaying one does not cut another off.
    auto make = [go](const std::shared_ptr<engine::AudioClip>& clip) {
        auto* s = go->AddComponent<engine::AudioSource>();
        s->playOnAwake = false;
        s->SetClip(clip);
        return engine::Handle<engine::AudioSource>(s);
    };
    clickSource = make(clickSound);
    coinSource = make(coinSound);
    gemSource = make(gemSound);
    dieSource = make(dieSound);
    fireworkSource = make(fireworkSound);
    treasureSource = make(treasureSound);
}

void AudioHandler::UseEffect(const std::string& name, std::shared_ptr<engine::AudioClip> clip) {
    // A missing clip leaves the current sound in place.
    if (!clip) return;
    struct Slot {
        const char* name;
        std::shared_ptr<engine::AudioClip>* sound;
        engine::Handle<engine::AudioSource>* source;
    };
    // The slots point at the members, so a match updates the stored clip and, if it exists, the
    // live source. Before CreateSources has run only the clip changes, and the source picks it up
    // when made. An unknown name changes nothing.
    const Slot slots[] = {{"click", &clickSound, &clickSource},       {"coin", &coinSound, &coinSource},
                          {"gem", &gemSound, &gemSource},             {"die", &dieSound, &dieSource},
                          {"firework", &fireworkSound, &fireworkSource}, {"treasure", &treasureSound, &treasureSource}};
    for (const Slot& slot : slots) {
        if (name != slot.name) continue;
        *slot.sound = clip;
        if (engine::AudioSource* s = slot.source->Get()) s->SetClip(clip);
    }
}

void AudioHandler::SetSoundVolumes(float volume) {
    // The sources are made on the first call here; until then PlayEffect finds empty handles and
    // stays silent.
    if (!clickSource) CreateSources();
    for (auto* h : {&dieSource, &gemSource, &coinSource, &clickSource})
        if (auto* s = h->Get()) s->SetVolume(volume);
}

void AudioHandler::PlayEffect(const engine::Handle<engine::AudioSource>& source) {
    auto* s = source.Get();
    if (!s) return;
    s->Play();
    // The profiler's timeline keeps the frame of each coin (1), gem (2) and death (3) sound, so
    // that a recording of the output can say when each was heard.
    static const int effectEvent = engine::Perf::Counter("effect");
    // The source's identity picks the kind; the others give 0 and record no event.
    const double kind = s == coinSource.Get() ? 1.0 : s == gemSource.Get() ? 2.0 : s == dieSource.Get() ? 3.0 : 0.0;
    if (kind > 0.0) engine::Perf::Event(effectEvent, kind);
}

engine::Routine AudioHandler::PlayFireworks() {
    for (int burst = 0; burst < 3; ++burst) {
        // No wait comes before the first burst, so three bursts span two intervals.
        if (burst > 0) co_await engine::WaitSeconds{fireworkInterval};
        if (instance) instance->PlayEffect(instance->fireworkSource);  // looked up after every wait
    }
}

// ---- Death fade and revive --------------------------------------------------------------

void AudioHandler::PlayEnd(float timeForFade) {
    PlayDie();
    // Read before the fade lowers it, because the revive brings the music back to this level.
    initialVolume = MusicVolume();
    fadeMusic = true;
    fadingTime = timeForFade;
    currFadingTime = 0.0f;
}

void AudioHandler::FadeStep(float dt) {
    currFadingTime += dt;
    auto* music = musicSource.Get();
    // A fade of no length is complete at once. With 0.5 s of a 2 s fade gone, the share is 0.25
    // and 75% of the volume is left.
    const float share = fadingTime > 0.0f ? std::min(1.0f, currFadingTime / fadingTime) : 1.0f;
    if (music) music->SetVolume(initialVolume * (1.0f - share));
    if (currFadingTime >= fadingTime) {
        if (music) {
            music->SetVolume(0.0f);
            // Paused and not stopped, so the clip position survives for Revive to rewind from.
            music->Pause();
        }
        fadeMusic = false;
    }
}

void AudioHandler::InitializeRevival() {
    if (auto* music = musicSource.Get()) music->Pause();
    // Ends a fade midway; `currFadingTime` keeps how long the music ran on after the death, which
    // Revive needs.
    fadeMusic = false;
}

void AudioHandler::Revive() {
    currRevivingTime = 0.0f;
    isReviving = true;
    // The volume may be anywhere between the full level and zero, depending on how far the fade
    // got.
    startedVolume = MusicVolume();
    auto* music = musicSource.Get();
    if (!music) return;
    if (!music->isPlaying()) music->UnPause();
    const float revivingTime = Mess::instance ? Mess::instance->revivingTime : Mess::reviveSeconds;
    const float multiplier = Multiplier();
    // Steps back over the fade and the coming revive, so the music reaches the point of death as
    // the revive ends. At 30 s with a 1 s fade, a 3 s revive and multiplier 1 it goes to 26, and
    // three seconds later it stands at 29, where the player died.
    const float p = music->time() - (currFadingTime + revivingTime) * multiplier;
    if (p >= 0.0f) {
        music->SetTime(p);
    } else {
        // Not that much music played yet: start it once the missing clip seconds have passed,
        // which at the multiplier's pitch take that many seconds divided by it.
        music->Stop();
        music->SetTime(0.0f);
        music->PlayDelayed(-p / multiplier);
    }
}

void AudioHandler::ReviveStep(float dt) {
    currRevivingTime += dt;
    const float revivingTime = Mess::instance ? Mess::instance->revivingTime : Mess::reviveSeconds;
    const float share = revivingTime > 0.0f ? std::min(1.0f, currRevivingTime / revivingTime) : 1.0f;
    // Moves in a straight line from the volume found at the revive to the one held before the
    // death.
    if (auto* music = musicSource.Get()) music->SetVolume(startedVolume + (initialVolume - startedVolume) * share);
    if (currRevivingTime >= revivingTime) isReviving = false;
}

void AudioHandler::RevivalCompleted() {
    isReviving = false;
    // Sets the final level outright, because once the run plays again Update no longer reaches
    // ReviveStep to finish the rise.
    if (auto* music = musicSource.Get()) music->SetVolume(initialVolume);
}

void AudioHandler::Reflect(engine::Reflector& r) {
    r.Field("beat", beat);
    r.Field("delay", delay);
    r.Field("songDuration", songDuration);
    r.Field("beatsPerSong", beatsPerSong);
    r.Field("beatsPerWait", beatsPerWait);
    r.Field("pauseTime", pauseTime);
    r.Field("timeToCount", timeToCount);
    r.Field("currTimeWaiting", currTimeWaiting);
    r.Field("t", t);
    r.Field("endlessMode", endlessMode);
    r.Field("difficultyStep", difficultyStep);
    r.Field("speeding", speeding);
    r.Field("sentSongEnd", sentSongEnd);
    r.Field("shouldResetPauseTime", shouldResetPauseTime);
    r.Field("maximumTimePerPause", maximumTimePerPause);
    r.Field("pauseTimeAddition", pauseTimeAddition);
    r.Field("maxMusicVolumeAdditionPercentage", maxMusicVolumeAdditionPercentage);
    r.Field("progressBarShown", progressBarShown);
    r.Field("progressFill", progressFill);
    r.Field("endlessModeTextActive", endlessModeTextActive);
    r.Field("endlessModeLabelShown", endlessModeLabelShown);
    r.Field("acceleratorText", speedText);
    r.Field("acceleratorScale", acceleratorScale);
    r.Field("acceleratorY", acceleratorY);
    // The same as the screen shows it.
    const engine::GameObject* bar = ProgressBarParent();
    const engine::Animator* barAnim = ProgressBarAnimator();
    const engine::Image* filler = progressFiller.Get();
    const engine::GameObject* label = endlessModeText.Get();
    const engine::Text* labelText = label ? label->GetComponent<engine::Text>() : nullptr;
    const engine::Text* speed = acceleratorText.Get();
    // Read from the live objects, so these can differ from the fields above: while its Out
    // animation plays, the bar is still active although `progressBarShown` is already false.
    r.Field("progressBarActive", bar && bar->activeInHierarchy());
    r.Field("progressBarState", barAnim ? barAnim->currentStateName() : std::string());
    r.Field("progressBarScale", bar ? bar->transform()->localScale().x : 0.0f);
    r.Field("progressFillShown", filler ? filler->fillAmount : 0.0f);
    r.Field("endlessModeTextShown", label && label->activeInHierarchy());
    // The label's object may be active with its own text switched off, so both are checked.
    r.Field("endlessModeLabelTextShown", label && label->activeInHierarchy() && labelText && labelText->enabled());
    r.Field("acceleratorTextShown", speed && speed->gameObject()->activeInHierarchy() ? speed->text : std::string());
    const auto* speedRect = speed ? dynamic_cast<const engine::RectTransform*>(speed->transform()) : nullptr;
    r.Field("acceleratorTextScale", speed ? speed->transform()->localScale().x : 0.0f);
    r.Field("acceleratorTextY", speedRect ? speedRect->anchoredPosition().y : 0.0f);
    r.Field("fadeMusic", fadeMusic);
    r.Field("fadingTime", fadingTime);
    r.Field("currFadingTime", currFadingTime);
    r.Field("initialVolume", initialVolume);
    r.Field("isReviving", isReviving);
    r.Field("currRevivingTime", currRevivingTime);
    r.Field("startedVolume", startedVolume);
    r.Field("musicSliderValue", musicSliderValue);
    r.Field("audioOffsetMs", audioOffsetMs);
    const auto* music = musicSource.Get();
    r.Field("musicClip", MusicClipName());
    r.Field("musicPlaying", music && music->isPlaying());
    r.Field("musicTime", music ? music->time() : 0.0f);
    r.Field("musicVolume", MusicVolume());
    // Without a source the normal pitch of 1 is reported, not 0.
    r.Field("musicPitch", music ? music->pitch() : 1.0f);
    r.Field("musicThroughMixer", music && music->outputAudioMixerGroup() != nullptr);
    r.Ref("musicSource", musicSource);
}

}  // namespace game
