// Crash safety of the saved progress: a writer process saves three known contents in turn
// with the real file store and is killed with SIGKILL at a seeded random moment; the game's
// own loader must then find the last completed save or the one in progress, never damage.
//   store_crash [--runs N] [--seed S] [--dir DIR]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/FileKeyValueStore.h"

namespace {

using platform::FileKeyValueStore;
using platform::KeyValueStore;

constexpr int contentCount = 3;

// Content 0 is what stands on disk before the writer starts; save k writes content 1 + k % 2.
// They differ in values and in their key sets, so a mixed or truncated file cannot pass.
void Fill(KeyValueStore& store, int content) {
    const auto keys = 1500 + 200 * content;
    for (int k = 0; k < 1800; ++k) {
        const std::string key = "highscore" + std::to_string(k);
        if (k < keys) store.SetInt(key, k * 7 + content * 100003);
        else store.DeleteKey(key);
    }
    store.SetInt("coins", 1000 + content);
    store.SetInt("gems", 50 + content);
    store.SetFloat("soundVolume", 0.1f * static_cast<float>(content + 1));
    store.SetFloat("musicVolume", 0.6f + 0.05f * static_cast<float>(content));
}

nlohmann::json Expected(int content) {
    platform::MemoryKeyValueStore store;
    Fill(store, content);
    return store.Snapshot();
}

int ContentOfSave(long save) { return save == 0 ? 0 : 1 + static_cast<int>((save - 1) % 2); }

// The writer: reports "ready", then one byte after every completed save, until killed.
[[noreturn]] void Writer(const std::filesystem::path& dir, int reportFd) {
    FileKeyValueStore store(dir);
    const char ready = 'r';
    if (::write(reportFd, &ready, 1) != 1) std::_Exit(3);
    for (long save = 1;; ++save) {
        Fill(store, ContentOfSave(save));
        if (!store.Save()) std::_Exit(4);
        const char done = 's';
        if (::write(reportFd, &done, 1) != 1) std::_Exit(3);
    }
}

long ReadAll(int fd, bool& ready) {
    long saves = 0;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return saves;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == 'r') ready = true;
            else ++saves;
        }
    }
}

// Milliseconds one save takes on this disk, so the kills can be spread over a few saves.
double TimeOfOneSave(const std::filesystem::path& dir) {
    FileKeyValueStore store(dir);
    Fill(store, 1);
    const auto start = std::chrono::steady_clock::now();
    constexpr int saves = 5;
    for (int i = 0; i < saves; ++i) store.Save();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / saves;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 25;
    unsigned seed = 1;
    std::filesystem::path base = std::filesystem::temp_directory_path() / ("beatroll-store-crash-" + std::to_string(::getpid()));
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--runs") runs = std::atoi(argv[i + 1]);
        else if (flag == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (flag == "--dir") base = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: store_crash [--runs N] [--seed S] [--dir DIR]\n");
            return 2;
        }
    }
    if (runs < 1) {
        std::fprintf(stderr, "store_crash: --runs takes a number >= 1\n");
        return 2;
    }

    nlohmann::json expected[contentCount];
    for (int c = 0; c < contentCount; ++c) expected[c] = Expected(c);

    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    const double saveMs = TimeOfOneSave(base / "timing");
    std::mt19937 random(seed);
    // Up to about four saves' time after the writer is ready: kills land before the first save,
    // inside writes, syncs and renames, and between saves.
    std::uniform_int_distribution<long> delayMicros(0, static_cast<long>(saveMs * 4000.0) + 200);

    int failures = 0, sawOld = 0, sawNew = 0, leftTemp = 0;
    long totalSaves = 0;
    for (int run = 0; run < runs; ++run) {
        const std::filesystem::path dir = base / ("run" + std::to_string(run));
        std::filesystem::create_directories(dir);
        {
            FileKeyValueStore initial(dir);
            Fill(initial, 0);
            if (!initial.Save()) {
                std::fprintf(stderr, "run %d: the initial save failed\n", run);
                return 1;
            }
        }
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return 1;
        const pid_t child = ::fork();
        if (child < 0) return 1;
        if (child == 0) {
            ::close(pipeFds[0]);
            Writer(dir, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        char first = 0;
        while (::read(pipeFds[0], &first, 1) < 0 && errno == EINTR) {}
        const long delay = delayMicros(random);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        bool ready = first == 'r';
        const long saves = ReadAll(pipeFds[0], ready) + (first == 's' ? 1 : 0);
        ::close(pipeFds[0]);
        totalSaves += saves;
        if (!ready || !WIFSIGNALED(status)) {
            std::fprintf(stderr, "run %d: the writer ended on its own (status %d) after %ld saves\n", run, status, saves);
            ++failures;
            continue;
        }

        FileKeyValueStore loaded(dir);
        const nlohmann::json found = loaded.Snapshot();
        const int oldContent = ContentOfSave(saves), newContent = ContentOfSave(saves + 1);
        if (!loaded.MovedAsidePath().empty()) {
            std::fprintf(stderr, "run %d: killed after %ld saves (%ld us): the loader found damage and moved it to %s\n",
                         run, saves, delay, loaded.MovedAsidePath().c_str());
            ++failures;
        } else if (found == expected[oldContent]) {
            ++sawOld;
        } else if (found == expected[newContent]) {
            ++sawNew;
        } else {
            std::fprintf(stderr, "run %d: killed after %ld saves (%ld us): the store holds neither the old nor the new contents\n",
                         run, saves, delay);
            ++failures;
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename() != FileKeyValueStore::FileName) ++leftTemp;
        // The next launch saves over whatever the killed one left behind.
        Fill(loaded, 2);
        if (!loaded.Save() || FileKeyValueStore(dir).Snapshot() != expected[2]) {
            std::fprintf(stderr, "run %d: saving after the crash did not give the saved contents\n", run);
            ++failures;
        }
        std::filesystem::remove_all(dir);
    }
    std::filesystem::remove_all(base);
    std::printf("store_crash: %d runs (seed %u), one save %.2f ms, %ld saves completed in all; "
                "after the kill %d held the last completed save, %d the save in progress, %d left a temp file; %d failed\n",
                runs, seed, saveMs, totalSaves, sawOld, sawNew, leftTemp, failures);
    return failures == 0 ? 0 : 1;
}
