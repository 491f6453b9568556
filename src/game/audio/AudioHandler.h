// The beat clock and the run's sound: plays the chosen song, turns its tempo into the beat
// every part runs on, drives the song's progress, the win and the endless speed-up, and owns
// the effect sounds, the volumes, and the music's fade and rewind around a death and a revive.
//
// Sections of AudioHandler.cpp: start and song timing · the per-frame clock · music, pitch and
// volume · speed-up · effect sounds · death fade and revive.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/Song.h"
#include "game/audio/SongTimingFollower.h"
#include "game/core/Link.h"
#include "game/core/MusicPitch.h"
#include "game/core/RunMusic.h"

namespace game {

class AudioHandler : public engine::ComponentT<AudioHandler>, public MusicPitch, public RunMusic {
    BEATROLL_COMPONENT(AudioHandler)

    static inline AudioHandler* instance = nullptr;

    static constexpr float maximumTimePerPause = 4.0f;
    static constexpr float pauseTimeAddition = 0.3f;
    static constexpr float maxMusicVolumeAdditionPercentage = 0.42f;
    // The sliders' values on a fresh install.
    static constexpr float defaultSoundVolume = 0.8f;
    static constexpr float defaultMusicVolume = 0.6f;
    static constexpr float fireworkInterval = 0.2f;

    // Set in the scene.
    engine::Handle<engine::AudioSource> musicSource;
    // Told each chosen song's timing in this order (the placement, then the path follower).
    std::vector<Link<SongTimingFollower>> timingFollowers;
    std::shared_ptr<engine::AudioMixerGroup> mixer;  // exposes "pitchShift"
    std::shared_ptr<engine::AudioClip> clickSound, coinSound, gemSound, dieSound, fireworkSound, treasureSound;
    // Whether the placement puts objects on every second beat only (even beat counts).
    bool everySecond = true;
    // The options screen's music slider (0 … 1).
    float musicSliderValue = 0.6f;
    // The options screen's audio offset: the music starts this many real milliseconds early,
    // so that it is heard on the clock's beat despite the output's delay.
    static constexpr float maxAudioOffsetMs = 300.0f;
    float audioOffsetMs = 0.0f;

    // The song's timing.
    float beat = 2.0f;  // beats per second
    float delay = 0.0f;
    float songDuration = 0.0f;
    int beatsPerSong = 0;
    int beatsPerWait = 0;
    float pauseTime = 0.0f;
    float timeToCount = 0.0f;
    // The clock.
    float currTimeWaiting = 0.0f;
    // The game time (the engine's scaled time) at which this run's clock stood at 0: the start
    // of the first frame it counts. The path follower starts moving there too.
    double runStartTime = -1e300;
    float t = 0.0f;
    bool endlessMode = false;
    int difficultyStep = 0;
    bool speeding = false;
    bool sentSongEnd = false;
    bool shouldResetPauseTime = false;

    // Set in the scene: the song's progress bar (its parent object is the whole bar, with an
    // animator for "In" and "Out"), the endless-mode label (an object with a text) and the
    // speed text beside it. Any of them may be missing; the state below is kept regardless.
    engine::Handle<engine::Image> progressFiller;
    engine::Handle<engine::GameObject> endlessModeText;
    engine::Handle<engine::Text> acceleratorText;

    // What the run's screen shows of the clock: the progress bar, the endless label and the
    // speed text with its scale and height.
    bool progressBarShown = false;
    float progressFill = 0.0f;
    bool endlessModeTextActive = false;
    bool endlessModeLabelShown = false;
    std::string speedText;  // what the speed text shows ("1.23x Speed")
    float acceleratorScale = 1.0f;
    float acceleratorY = 0.0f;

    // Effect players, made by CreateSources.
    engine::Handle<engine::AudioSource> clickSource, coinSource, gemSource, dieSource, fireworkSource, treasureSource;

    // Death fade and revive.
    bool fadeMusic = false;
    float fadingTime = 0.0f;
    float currFadingTime = 0.0f;
    float initialVolume = 0.0f;
    bool isReviving = false;
    float currRevivingTime = 0.0f;
    float startedVolume = 0.0f;

    int ExecutionOrder() const override { return -80; }
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    void OnSongChanged(const Song& song);
    void Clear() override;
    void StartMe() { Clear(); }
    void PlayStart() override;
    void PlayRestart() override;
    void PlayMusic();
    void SetPitch();
    void SetMusicVolume(float sliderValue);
    // Clamped to ±maxAudioOffsetMs; takes effect at the music's next start or rewind.
    void SetAudioOffset(float ms);
    // Clip seconds the music runs ahead of the clock: the offset at the current pitch.
    float MusicLead() const;
    void SpeedUp();
    static float DifficultyCurve(int x);
    // The speed text of a factor: two decimals, or one when the second is 0 ("1.4x Speed").
    static std::string SpeedText(float factor);
    void OnBeatChanged(int bpm) { beat = static_cast<float>(bpm) / 60.0f; }

    void CreateSources();
    // An effect made after the sources were: "click", "coin", "gem", "die", "firework" or
    // "treasure" plays `clip` from now on (its player too, not only the field).
    void UseEffect(const std::string& name, std::shared_ptr<engine::AudioClip> clip);
    void SetSoundVolumes(float volume);
    void PlayClick() override { PlayEffect(clickSource); }
    void PlayCoin() { PlayEffect(coinSource); }
    void PlayGem() { PlayEffect(gemSource); }
    void PlayTreasure() { PlayEffect(treasureSource); }
    void PlayDie() { PlayEffect(dieSource); }
    // Three bursts 0.2 s apart, as a routine on the caller (the fireworks object).
    static engine::Routine PlayFireworks();
    void PlayEnd(float timeForFade) override;
    void InitializeRevival();
    void Revive();
    void RevivalCompleted();

    // The pitch the music plays at (the time multiplier sets it).
    void SetMusicPitch(float pitch) override;
    bool Published() const override { return instance == this; }
    void PauseMusic(bool pause) override;
    std::string MusicClipName() const override;
    float MusicVolume() const;
    // The whole progress bar (the filler's parent) and its animator, or null.
    engine::GameObject* ProgressBarParent() const override;
    float Beat() const override { return beat; }
    engine::Animator* ProgressBarAnimator() const;

private:
    void Clock(float speededDelta);
    // The frame whose update last ran, and clock seconds the music starts ahead of the clock's
    // value (a run started by the frame's input: the clock still counts that frame).
    int updatedFrame = -1;
    float musicAhead = 0.0f;
    void FadeStep(float dt);
    void ReviveStep(float dt);
    void PlayEffect(const engine::Handle<engine::AudioSource>& source);
    float Multiplier() const;
};

}  // namespace game
