/*
 * Tells whether a file is still as it was when sealed, by a small record beside it holding size,
 * modification time and checksum. Seal writes the record once the file is complete. Quick compares
 * only size and time and so never reads the content; Full reads it all and settles the cases Quick
 * leaves open. The checksum must come out the same from memory and from disk, since Seal may use
 * either.
 */
#include "engine/core/CachedFile.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>

namespace engine {
namespace fs = std::filesystem;
namespace {

// Part of the record format in effect: another multiplier would make existing records fail in
// Full.
constexpr uint64_t prime = 1099511628211ull;

using Facts = CachedFile::Facts;

std::optional<Facts> StatOf(const fs::path& file) { return CachedFile::FactsOf(file); }

fs::path SideOf(const fs::path& file) {
    fs::path side = file;
    // Appends to the whole name instead of replacing the extension, so files differing only in
    // extension keep separate records.
    side += CachedFile::suffix;
    return side;
}

struct Record {
    Facts facts;
    uint64_t checksum = 0;
};

// "beatroll-sum 1 <length> <mtime ns> <checksum hex>"; anything else is no record.
std::optional<Record> ReadRecord(const fs::path& file) {
    std::FILE* f = std::fopen(SideOf(file).c_str(), "rb");
    if (!f) return std::nullopt;
    char text[128] = {};
    // One byte is left for the terminator, so sscanf stays inside the buffer.
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    Record r;
    int version = 0;
    int used = 0;
    if (std::sscanf(text, "beatroll-sum %d %lld %lld %" SCNx64 "%n", &version, &r.facts.size, &r.facts.mtimeNs,
                    &r.checksum, &used) != 4 ||
        version != 1 || r.facts.size < 0)
        return std::nullopt;
    return r;
}

bool WriteRecord(const fs::path& file, const Facts& facts, uint64_t checksum, DurableFile::Failure* failure) {
    return DurableFile::Write(SideOf(file), fmt::format("beatroll-sum 1 {} {} {:016x}\n", facts.size, facts.mtimeNs, checksum),
                              failure);
}

}  // namespace

std::optional<CachedFile::Facts> CachedFile::FactsOf(const fs::path& file) {
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Seconds and nanoseconds in one number: 5 s and 250 ns give 5000000250.
    return Facts{static_cast<long long>(st.st_size),
                 static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec};
}

uint64_t CachedFile::Checksum(std::string_view bytes, uint64_t h) {
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t w;
        // Copied because the bytes need not be aligned for a 64-bit read. Words are taken in the
        // machine's byte order.
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * prime;
    }
    // The rest goes byte by byte: 20 bytes are two words and four single steps. Chaining calls
    // through `h` thus matches one call only if the earlier pieces are multiples of 8 long.
    for (; i < bytes.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * prime;
    return h;
}

std::optional<uint64_t> CachedFile::ChecksumOfFile(const fs::path& file) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer before the check for a
    // regular file could reject it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Blocks of a whole number of words keep the result the same as over the file at once.
    std::vector<char> buffer(1 << 20);
    // Must equal the value Checksum starts from by default, or sums made from memory and from the
    // file would differ.
    uint64_t h = 1469598103934665603ull;
    std::string carry;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        carry.append(buffer.data(), static_cast<size_t>(n));
        // A read may end inside a word: of 1003 bytes, 1000 are summed and 3 wait for the next
        // block.
        const size_t whole = carry.size() / 8 * 8;
        h = Checksum(std::string_view(carry).substr(0, whole), h);
        carry.erase(0, whole);
    }
    ::close(fd);
    return Checksum(carry, h);
}

CachedFile::State CachedFile::Quick(const fs::path& file) {
    auto facts = StatOf(file);
    // An empty file counts as missing, even with a matching record.
    if (!facts || facts->size == 0) return State::Missing;
    auto r = ReadRecord(file);
    if (!r || r->facts.size != facts->size || r->facts.mtimeNs != facts->mtimeNs) return State::Verify;
    return State::Good;
}

bool CachedFile::Full(const fs::path& file) {
    auto r = ReadRecord(file);
    auto facts = StatOf(file);
    if (!r || !facts || facts->size != r->facts.size) return false;
    auto sum = ChecksumOfFile(file);
    if (!sum || *sum != r->checksum) return false;
    // Same content under a new time, as after a copy: the record is renewed so that Quick answers
    // Good next time. A failed write does not change the result.
    if (facts->mtimeNs != r->facts.mtimeNs) WriteRecord(file, *facts, *sum, nullptr);
    return true;
}

bool CachedFile::Seal(const fs::path& file, std::string_view bytes, DurableFile::Failure* failure) {
    // Taken before the sum, so a later write that alters size or time makes Quick ask for
    // verification.
    auto facts = StatOf(file);
    if (!facts) {
        if (failure) *failure = {ENOENT, file.string() + ": missing"};
        return false;
    }
    std::optional<uint64_t> sum;
    // Bytes of the file's length spare reading it back; with none given, or another length, the
    // file itself is summed.
    if (!bytes.empty() && static_cast<long long>(bytes.size()) == facts->size) sum = Checksum(bytes);
    else sum = ChecksumOfFile(file);
    if (!sum) {
        if (failure) *failure = {EIO, file.string() + ": cannot be read back"};
        return false;
    }
    return WriteRecord(file, *facts, *sum, failure);
}

void CachedFile::Remove(const fs::path& file) {
    std::error_code ec;
    // The file goes first: a record left alone still reads as Missing in Quick. Errors are
    // ignored.
    fs::remove(file, ec);
    fs::remove(SideOf(file), ec);
}

// Says only that a readable record exists, not that it matches the file.
bool CachedFile::HasRecord(const fs::path& file) { return ReadRecord(file).has_value(); }

}  // namespace engine
