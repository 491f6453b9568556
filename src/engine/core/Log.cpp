/*
 * Messages get their level's prefix, then go under one mutex either to memory, between
 * BeginCapture and EndCapture, or to stderr unless quiet.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
std::mutex logMutex;
bool capturing = false;
bool quiet = false;
std::vector<std::string> captured;
}  // namespace

void Log::Write(Level level, std::string_view text) {
    const std::string_view prefix = level == Level::warning ? "warning: " : level == Level::error ? "error: " : "";
    std::lock_guard lock(logMutex);
    // Tested before quiet, so a quiet log still captures.
    if (capturing) {
        captured.emplace_back(std::string(prefix) + std::string(text));
        return;
    }
    if (!quiet)
        std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(prefix.size()), prefix.data(), static_cast<int>(text.size()),
                     text.data());
}

void Log::BeginCapture() {
    std::lock_guard lock(logMutex);
    capturing = true;
    captured.clear();
}

std::vector<std::string> Log::EndCapture() {
    std::lock_guard lock(logMutex);
    capturing = false;
    // The move leaves the vector's contents unspecified; BeginCapture clears it before reuse.
    return std::move(captured);
}

const std::vector<std::string>& Log::Captured() { return captured; }

bool Log::Contains(std::string_view needle) {
    std::lock_guard lock(logMutex);
    // Stored lines include their prefix, so a needle of "warning: bad" can match, but none matches
    // across two lines.
    for (const auto& line : captured)
        if (line.find(needle) != std::string::npos) return true;
    return false;
}

void Log::SetQuiet(bool q) { quiet = q; }

}  // namespace engine
