// Hands the songs and effects that render in the background to the game as each is made: the
// song list's clip (its ring goes), the current song's music, the effect sounds. Windowed, each
// as soon as its worker is done. Headless, the k-th song on frame k × headlessFrames of the
// scene (an effect with the song after it), waiting for its worker there if need be, so what a
// run sees repeats exactly.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "game/audio/Soundtrack.h"

namespace game {

class SongPreparation : public engine::ComponentT<SongPreparation> {
    BEATROLL_COMPONENT(SongPreparation)
    static constexpr int headlessFrames = 60;
    static inline SongPreparation* instance = nullptr;

    Soundtrack* soundtrack = nullptr;
    std::vector<Soundtrack::Result::Later> later;  // still being made, in the order they are made
    int songCount = 0;
    bool headless = false;
    // Takes a made song (its index in the list) or effect (song -1, its name); a null clip
    // when its music could not be made.
    std::function<void(const Soundtrack::Result::Later&, std::shared_ptr<engine::AudioClip>)> apply;
    // Takes an import analysed in the background: its song, or null when its entry goes.
    std::function<void(const Soundtrack::Result::Later&, const Song*)> applyImport;

    // Marks the songs still being made as not ready; called as the scene is built, so the
    // scene's first frame sees them so.
    void Prime();
    void Awake() override { instance = this; }
    void Update() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

private:
    void Take(size_t k);
    std::vector<int> dueFrames;  // headless: the frame each of `later` is handed over on
    int frame = 0;
    size_t taken = 0;  // headless: later[0 … taken) are handed over
    size_t handedOver = 0;
};

}  // namespace game
