// A cache file with a side record (<file>.sum) of its length, modification time and checksum,
// so a damaged or half-written file is told from a good one without trusting its name.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/DurableFile.h"

namespace engine {

class CachedFile {
public:
    // A regular file's length and modification time (nanoseconds); none for anything else.
    struct Facts {
        long long size = 0;
        long long mtimeNs = 0;
    };
    static std::optional<Facts> FactsOf(const std::filesystem::path& file);

    enum class State {
        Good,     // the side record matches the file's length and time
        Verify,   // the file is there but the record is missing or out of date: check it in full
        Missing,  // no file, or an empty one
    };
    static constexpr const char* suffix = ".sum";

    // Cheap: two stats and a read of the side record.
    static State Quick(const std::filesystem::path& file);
    // The full check against a side record whose length or time differ: the checksum decides
    // (and a match brings the record up to date). False when there is no record to check against.
    static bool Full(const std::filesystem::path& file);
    // Writes the side record of a file just written from `bytes` (or read back when empty).
    static bool Seal(const std::filesystem::path& file, std::string_view bytes = {},
                     DurableFile::Failure* failure = nullptr);
    // Removes the file and its side record.
    static void Remove(const std::filesystem::path& file);
    static bool HasRecord(const std::filesystem::path& file);
    // 64-bit FNV-1a over 8-byte words (the tail byte by byte).
    static uint64_t Checksum(std::string_view bytes, uint64_t seed = 1469598103934665603ull);
    static std::optional<uint64_t> ChecksumOfFile(const std::filesystem::path& file);
};

}  // namespace engine
