/*
 * Hands background-made songs and effects to the game through two callbacks, keeping each song's
 * readiness up to date on the way. Priming marks the pending songs and lays out the headless
 * schedule, so the list of pending work must be filled before it. Each update then takes what is
 * due or done, and both routes end in the same hand-over step, which retires the job.
 */
#include "game/scene/SongPreparation.h"

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "game/core/MusicShop.h"
#include "game/core/SongReadiness.h"

namespace game {

void SongPreparation::Prime() {
    SongReadiness::Reset();
    // Headless turns: one song each, the effects with the song after them.
    dueFrames.clear();
    int turn = 1;
    for (const auto& l : later) {
        // With a song, an effect and a song pending, the due frames are 60, 120 and 120: an effect
        // does not use up a turn.
        dueFrames.push_back(turn * headlessFrames);
        if (l.song >= 0) {
            SongReadiness::Set(l.song, false, 0.0f);
            ++turn;
        }
    }
}

void SongPreparation::Update() {
    if (!soundtrack) return;
    if (headless) {
        // On the schedule, whatever the workers' pace; the ring fills with the time to its turn.
        for (; taken < later.size() && frame >= dueFrames[taken]; ++taken) {
            soundtrack->WaitJob(later[taken].job);
            Take(taken);
        }
        // Due frames never decrease, so those left lie ahead of this frame and the fraction stays
        // below 1: frame 30 of 120 shows 0.25.
        for (size_t k = taken; k < later.size(); ++k)
            if (later[k].song >= 0)
                SongReadiness::Set(later[k].song, false, static_cast<float>(frame) / static_cast<float>(dueFrames[k]));
    } else {
        for (size_t k = 0; k < later.size(); ++k) {
            // This marks an entry already handed over; its job must not be asked about or taken
            // again.
            if (later[k].job == SIZE_MAX) continue;
            if (soundtrack->JobDone(later[k].job)) Take(k);
            else if (later[k].song >= 0) SongReadiness::Set(later[k].song, false, soundtrack->JobProgress(later[k].job));
        }
    }
    ++frame;
}

void SongPreparation::Take(size_t k) {
    Soundtrack::Result::Later& l = later[k];
    if (l.import) {
        Song song;
        const bool ok = soundtrack->TakeImport(l.job, song);
        if (ok) SongReadiness::Set(l.song, true, 1.0f);
        else SongReadiness::Drop(l.song);
        // The song is a local, so the callback must copy what it wants to keep.
        if (applyImport) applyImport(l, ok ? &song : nullptr);
    } else {
        std::shared_ptr<engine::AudioClip> clip = soundtrack->JobClip(l.job);
        if (l.song >= 0) {
            if (!clip) engine::Log::Warning("song {}: its music could not be made; it cannot be played", l.song);
            SongReadiness::Set(l.song, clip != nullptr, 0.0f, !clip);
        }
        if (apply) apply(l, clip);
    }
    // Retired only after the callback, which still sees the real job number in the entry.
    l.job = SIZE_MAX;
    if (++handedOver == later.size())
        engine::Log::Info("soundtrack: everything made after {} frames, {} in memory", frame, soundtrack->InMemory());
}

void SongPreparation::OnDestroy() {
    // A newer instance may have taken the slot, and must not be cleared by an older one going.
    if (instance == this) instance = nullptr;
    SongReadiness::Reset();
}

void SongPreparation::Reflect(engine::Reflector& r) {
    std::vector<bool> ready;
    std::vector<float> progress;
    for (int s = 0; s < songCount; ++s) {
        ready.push_back(SongReadiness::Ready(s));
        progress.push_back(SongReadiness::Progress(s));
    }
    r.Field("ready", ready);
    r.Field("progress", progress);
    r.Field("allReady", SongReadiness::AllReady());
    const MusicShop* shop = MusicShop::Current();
    // Before the song list has started (the first frame) the current song is not known yet.
    r.Field("currentReady", shop ? SongReadiness::Ready(shop->CurrItem()) : SongReadiness::AllReady());
}

}  // namespace game
