// Log lines tell refusals and faults apart from progress by a level at the line's start.
#include <gtest/gtest.h>

#include "engine/core/Log.h"

using engine::Log;

TEST(Log, WarningsAndErrorsCarryTheirLevel) {
    Log::BeginCapture();
    Log::Info("loaded {} songs", 12);
    Log::Warning("{}: field \"bpm\": {} is out of range, using {}", "songs.json", 0, 120);
    Log::Error("cache folder {} cannot be written", "/x");
    const auto lines = Log::EndCapture();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "loaded 12 songs");
    EXPECT_EQ(lines[1], "warning: songs.json: field \"bpm\": 0 is out of range, using 120");
    EXPECT_EQ(lines[2], "error: cache folder /x cannot be written");
}
