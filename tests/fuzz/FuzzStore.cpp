// The save file parser: any bytes as progress.json load without a crash; a file the loader
// accepts saves and loads back to the same contents, and a rejected one is moved aside.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "platform/FileKeyValueStore.h"

namespace {
std::filesystem::path Dir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("beatroll-fuzz-store-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::SetQuiet(true);
    const auto dir = Dir();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream f(dir / platform::FileKeyValueStore::FileName, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::FileKeyValueStore store(dir);
    const nlohmann::json loaded = store.Snapshot();
    if (!store.MovedAsidePath().empty()) {
        if (!loaded.empty() || std::filesystem::exists(store.Path())) std::abort();
        return 0;
    }
    if (!store.Save()) std::abort();
    platform::FileKeyValueStore again(dir);
    if (!again.MovedAsidePath().empty() || again.Snapshot() != loaded) std::abort();
    return 0;
}
