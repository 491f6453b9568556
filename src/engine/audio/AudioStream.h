// Reads a long clip from disk in one-second blocks, decoded ahead of the play position on a
// worker thread, so a song starts at once and the audio thread never waits on the disk.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
class AudioDecoder;

class AudioStream {
public:
    static constexpr int slotCount = 6;
    static constexpr int blocksAhead = 4;  // wanted: the block being read, three after it, and block 0

    // Opens its own handle on the clip's file (or its bytes in memory); on failure logs one
    // line and reads silence.
    explicit AudioStream(const AudioClip& clip);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Reader side (audio thread, or the main thread for the virtual device). Lock around a run
    // of Frame calls; the worker holds the lock only to swap a finished block in.
    void Lock() { mutex.lock(); }
    void Unlock() { mutex.unlock(); }
    // Frame `index` into out[0..storedChannels). A block not decoded yet reads as silence,
    // or, when `wait` is set, is waited for (deterministic headless runs).
    void Frame(int64_t index, bool wait, float* out);
    // Where reading goes next; the worker decodes from there on.
    void Want(int64_t index);
    int64_t Underruns() const { return underruns.load(std::memory_order_relaxed); }

    // Worker side: decodes one missing wanted block; false when nothing was missing.
    bool FillOne();
    bool Broken() const { return file == nullptr; }

private:
    struct Slot {
        int64_t block = -1;
        int frames = 0;
        std::vector<float> data;
    };
    bool IsWanted(int64_t block, int64_t firstWanted) const;
    const Slot* Find(int64_t block);

    std::mutex mutex;
    std::condition_variable loaded;
    std::array<Slot, slotCount> slots;
    Slot spare;
    std::vector<float> scratch;  // file channels, worker only
    const Slot* last = nullptr;
    std::atomic<int64_t> wantFrame{0};
    std::atomic<int64_t> underruns{0};
    std::unique_ptr<AudioDecoder> file;  // worker only after construction
    int fileChannels = 1;
    int channels = 1;
    int blockFrames = 48000;
    int64_t totalFrames = 0;
    int64_t blockCount = 0;
};

// The one decoding worker shared by every stream.
class AudioStreamer {
public:
    static void Register(const std::shared_ptr<AudioStream>& stream);
    static void Unregister(const AudioStream* stream);
    static void Wake();
    static void StartWorker();  // if there is no worker yet
    static void StopWorker();   // joins the worker; streams stay registered for the next start
    static bool WorkerRunning();
};

}  // namespace engine
