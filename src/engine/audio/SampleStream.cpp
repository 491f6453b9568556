/*
 * Reads sound in blocks from a decoder or from memory, and walks a whole stream with a mono mix
 * beside the original channels. Pass rewinds first, then pulls blocks through the virtual Read
 * until one comes back empty. A file stream rewinds by replacing its decoder, a memory stream by
 * resetting its position in samples it does not own, which must outlive it.
 */
#include "engine/audio/SampleStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/audio/AudioDecoder.h"

namespace engine {

int64_t SampleStream::Pass(const std::function<void(const float*, const float*, int64_t)>& each) {
    if (!Rewind()) return 0;
    const int ch = channels();
    if (ch < 1) return 0;
    constexpr int64_t block = 1 << 15;
    std::vector<float> buffer(static_cast<size_t>(block) * static_cast<size_t>(ch)), mono(static_cast<size_t>(block));
    int64_t total = 0;
    for (;;) {
        const int64_t got = Read(buffer.data(), block);
        // A short block does not end the pass; only zero or less does.
        if (got <= 0) break;
        for (int64_t i = 0; i < got; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < ch; ++c) sum += buffer[static_cast<size_t>(i * ch + c)];
            // The average, not the sum, so the mono stays within the channels' range: 0.5 and -0.1
            // give 0.2.
            mono[static_cast<size_t>(i)] = sum / static_cast<float>(ch);
        }
        // Both buffers are reused for the next block, so `each` must copy what it wants to keep.
        each(buffer.data(), mono.data(), got);
        total += got;
    }
    return total;
}

std::unique_ptr<FileSampleStream> FileSampleStream::Open(const std::string& path, std::string& error) {
    auto decoder = AudioDecoder::Open(path, error);
    if (!decoder) return nullptr;
    std::unique_ptr<FileSampleStream> s(new FileSampleStream());
    s->path = path;
    s->decoder = std::move(decoder);
    return s;
}

FileSampleStream::~FileSampleStream() = default;

int FileSampleStream::frequency() const { return decoder->frequency(); }

int FileSampleStream::channels() const { return decoder->channels(); }

int64_t FileSampleStream::Read(float* out, int64_t frames) { return decoder ? decoder->Read(out, frames) : 0; }

bool FileSampleStream::Rewind() {
    // Opened again rather than sought: a damaged stream seeks badly, and a fresh decoder reads
    // exactly what the first pass read.
    std::string error;
    auto again = AudioDecoder::Open(path, error);
    // Callers size their buffers by the channel count they asked for earlier, so a file that
    // changed format is refused. The old decoder then stays in place.
    if (!again || again->frequency() != decoder->frequency() || again->channels() != decoder->channels()) return false;
    decoder = std::move(again);
    return true;
}

int64_t MemorySampleStream::Read(float* out, int64_t frames) {
    // With 1000 frames and the position at 900, a request for 256 gives 100 and the next one 0. A
    // negative request gives 0.
    const int64_t n = std::clamp<int64_t>(audio.Frames() - position, 0, std::max<int64_t>(frames, 0));
    if (n > 0)
        std::memcpy(out, audio.interleaved.data() + position * audio.channels,
                    static_cast<size_t>(n * audio.channels) * sizeof(float));
    position += n;
    return n;
}

}  // namespace engine
