/*
 * Serves a clip's frames from a few cached one-second blocks that one background thread keeps
 * filled. The reader posts its position in wantFrame and copies frames out of the slots while
 * holding the stream's mutex. FillOne picks the first wanted block that is missing, decodes it
 * into `spare` without the lock, then swaps it in for a block no longer wanted. `file`, `scratch`
 * and `spare` have no lock of their own, so FillOne must run on one thread at a time.
 */
#include "engine/audio/AudioStream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/core/Log.h"

namespace engine {

// Sections: stream (reader and worker sides) · streamer (the worker thread)

AudioStream::AudioStream(const AudioClip& clip) {
    channels = clip.storedChannels();
    blockFrames = clip.frequency();
    totalFrames = clip.samples();
    // Rounded up so that a partial last second gets a block: 100000 frames at 48000 Hz make 3
    // blocks, the last holding 4000 frames.
    blockCount = (totalFrames + blockFrames - 1) / blockFrames;
    std::string error;
    file = clip.encoded() ? AudioDecoder::OpenMemory(clip.encoded(), error) : AudioDecoder::Open(clip.path(), error);
    if (!file) {
        Log::Error("audio: cannot stream \"{}\": {}", clip.encoded() ? clip.name() : clip.path(), error);
        return;
    }
    fileChannels = file->channels();
    for (Slot& s : slots) s.data.assign(static_cast<size_t>(blockFrames) * channels, 0.0f);
    spare.data.assign(static_cast<size_t>(blockFrames) * channels, 0.0f);
    scratch.assign(static_cast<size_t>(blockFrames) * fileChannels, 0.0f);
}

AudioStream::~AudioStream() = default;

bool AudioStream::IsWanted(int64_t block, int64_t firstWanted) const {
    // Block 0 stays loaded so that a restart or loop has its beginning ready. At most five blocks
    // are wanted, one fewer than the slots, so FillOne finds one to replace.
    return block == 0 || (block >= firstWanted && block < firstWanted + blocksAhead);
}

const AudioStream::Slot* AudioStream::Find(int64_t block) {
    if (last && last->block == block) return last;
    for (const Slot& s : slots)
        if (s.block == block) return last = &s;
    return nullptr;
}

void AudioStream::Want(int64_t index) { wantFrame.store(std::max<int64_t>(index, 0), std::memory_order_relaxed); }

void AudioStream::Frame(int64_t index, bool wait, float* out) {
    // Silence first, so each early return below leaves valid output.
    for (int c = 0; c < channels; ++c) out[c] = 0.0f;
    if (!file || index < 0 || index >= totalFrames) return;
    const int64_t block = index / blockFrames;
    const Slot* s = Find(block);
    if (!s) {
        // The reader holds `mutex` here (Lock); waiting releases it so the worker can swap in.
        Want(index);
        AudioStreamer::Wake();
        if (!wait || !AudioStreamer::WorkerRunning()) {
            underruns.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // Takes over the mutex the caller already locked; release() below hands it back still
        // locked, or the caller's Unlock would unlock it twice.
        std::unique_lock<std::mutex> lock(mutex, std::adopt_lock);
        // Bounded, so a stopped worker costs silence rather than a hang.
        loaded.wait_for(lock, std::chrono::seconds(2), [&] { return (s = Find(block)) != nullptr; });
        lock.release();
        if (!s) {
            underruns.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    const int64_t offset = index - block * blockFrames;
    if (offset >= s->frames) return;
    for (int c = 0; c < channels; ++c) out[c] = s->data[static_cast<size_t>(offset) * channels + c];
}

bool AudioStream::FillOne() {
    if (!file) return false;
    const int64_t firstWanted = std::min(wantFrame.load(std::memory_order_relaxed) / blockFrames, blockCount - 1);
    int64_t missing = -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Most urgent first: at frame 500000 of a 48000 Hz clip the order is 10, 0, 11, 12, 13.
        // These must be the blocks IsWanted accepts, or a loaded block could be evicted and
        // decoded again and again.
        for (int64_t b : {firstWanted, int64_t{0}, firstWanted + 1, firstWanted + 2, firstWanted + 3}) {
            if (b < 0 || b >= blockCount) continue;
            bool present = std::any_of(slots.begin(), slots.end(), [&](const Slot& s) { return s.block == b; });
            if (!present) {
                missing = b;
                break;
            }
        }
    }
    if (missing < 0) return false;

    // Decode outside the lock; only the swap below is done holding it.
    int64_t got = 0;
    // A failed seek leaves `got` at 0; the block is still stored, as silence, so it counts as
    // present and is not retried on each pass.
    if (file->Seek(missing * blockFrames)) got = file->Read(scratch.data(), blockFrames);
    KeepFirstTwoChannels(scratch.data(), fileChannels, got, spare.data.data());
    for (int64_t i = 0; i < got * channels; ++i)
        if (!std::isfinite(spare.data[static_cast<size_t>(i)])) spare.data[static_cast<size_t>(i)] = 0.0f;
    spare.frames = static_cast<int>(got);
    spare.block = missing;
    if (got < std::min<int64_t>(blockFrames, totalFrames - missing * blockFrames))
        std::fill(spare.data.begin() + got * channels, spare.data.end(), 0.0f);  // short read: silence

    {
        std::lock_guard<std::mutex> lock(mutex);
        // Read again because the reader may have moved during the decode.
        const int64_t nowWanted = std::min(wantFrame.load(std::memory_order_relaxed) / blockFrames, blockCount - 1);
        Slot* victim = nullptr;
        for (Slot& s : slots)
            if (s.block < 0 || !IsWanted(s.block, nowWanted)) {
                victim = &s;
                break;
            }
        if (victim) {
            // Swapping trades buffers of equal size, so nothing is copied or allocated under the
            // lock, and the old block's buffer takes the next decode.
            std::swap(*victim, spare);
            last = nullptr;
        }
    }
    loaded.notify_all();
    return true;
}

namespace {
struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::shared_ptr<AudioStream>> streams;
    std::thread thread;
    bool stop = false;
    bool woken = false;
    std::atomic<bool> running{false};

    void Run() {
        std::vector<std::shared_ptr<AudioStream>> snapshot;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (stop) return;
                snapshot = streams;
            }
            bool did = false;
            // One block per stream in each round, so a stream with many missing does not hold up
            // the others.
            for (auto& s : snapshot) did |= s->FillOne();
            snapshot.clear();  // a stream unregistered meanwhile is freed here, on this thread
            if (did) continue;
            std::unique_lock<std::mutex> lock(mutex);
            // The timeout picks up what no wake announced: a position set by Want alone, or a Wake
            // whose try_lock failed.
            wake.wait_for(lock, std::chrono::milliseconds(5), [&] { return stop || woken; });
            woken = false;
        }
    }
};
Worker& TheWorker() {
    static Worker* w = new Worker;  // never destroyed: a still-running worker must not abort the exit
    return *w;
}
}  // namespace

void AudioStreamer::Register(const std::shared_ptr<AudioStream>& stream) {
    {
        Worker& w = TheWorker();
        std::lock_guard<std::mutex> lock(w.mutex);
        w.streams.push_back(stream);
        w.woken = true;
    }
    // Called after the lock is released, since StartWorker takes the same non-recursive mutex.
    StartWorker();
    TheWorker().wake.notify_one();
}

void AudioStreamer::StartWorker() {
    Worker& w = TheWorker();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.thread.joinable()) return;
    // Left set by an earlier StopWorker, it would end the new thread at once.
    w.stop = false;
    w.thread = std::thread([&w] { w.Run(); });
    w.running.store(true);
}

bool AudioStreamer::WorkerRunning() { return TheWorker().running.load(std::memory_order_relaxed); }

void AudioStreamer::Unregister(const AudioStream* stream) {
    Worker& w = TheWorker();
    std::lock_guard<std::mutex> lock(w.mutex);
    // The worker's snapshot may still hold the stream, so FillOne can run on it for the rest of
    // that round.
    std::erase_if(w.streams, [&](const auto& s) { return s.get() == stream; });
}

void AudioStreamer::Wake() {
    Worker& w = TheWorker();
    // try_lock: the audio thread never blocks on the worker's bookkeeping; the worker polls anyway.
    if (w.mutex.try_lock()) {
        w.woken = true;
        w.mutex.unlock();
    }
    w.wake.notify_one();
}

void AudioStreamer::StopWorker() {
    Worker& w = TheWorker();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.stop = true;
    }
    w.wake.notify_one();
    // Joined without the mutex, which Run needs to see `stop`; a round already under way finishes
    // first.
    if (w.thread.joinable()) w.thread.join();
    w.running.store(false);
}

}  // namespace engine
