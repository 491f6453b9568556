// The quality rows' choice: what the store and the command line give, how a press steps it,
// what it saves and shows. Headless: the renderer only keeps the choice.
#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "game/menus/QualityOptions.h"
#include "platform/MemoryKeyValueStore.h"

using game::QualityOptions;
using Level = QualityOptions::Level;

// Follows one quality choice along its path: loaded from a key-value store and a command-line
// flag, stepped by presses on the rows, shown as text, saved again and handed to the renderer. A
// choice is a level plus a set of custom settings, which count only while the level is Custom. A
// stored level outside the known numbers, such as 9 or -7, loads as Auto. A flag with text in it
// wins over the stored level: 4 with "medium" loads as Medium.
TEST(QualityOptions, LoadsTheSavedChoiceAndTheFlagOverridesItsLevel) {
    struct Case {
        int storedLevel;  // -1: none stored
        const char* flag;
        Level level;
    };
    for (const Case c : {Case{-1, "", Level::Auto}, Case{1, "", Level::Low}, Case{3, "", Level::High}, Case{4, "", Level::Custom},
                         Case{9, "", Level::Auto}, Case{-7, "", Level::Auto}, Case{4, "medium", Level::Medium},
                         Case{-1, "low", Level::Low}, Case{2, "auto", Level::Auto}}) {
        platform::MemoryKeyValueStore store;
        if (c.storedLevel != -1) store.SetInt(QualityOptions::levelKey, c.storedLevel);
        EXPECT_EQ(QualityOptions::Load(store, c.flag).level, c.level) << c.storedLevel << " " << c.flag;
    }
}

TEST(QualityOptions, BadStoredSettingsAreClamped) {
    platform::MemoryKeyValueStore store;
    store.SetInt(QualityOptions::levelKey, 4);
    // Each setting lies outside its range and comes back at the nearest end: 64 samples drop to 4,
    // scale 0.01 rises to 0.5 and reach 3.0 drops to 1.0.
    store.SetInt(QualityOptions::msaaKey, 64);
    store.SetFloat(QualityOptions::scaleKey, 0.01f);
    store.SetFloat(QualityOptions::plantsKey, 3.0f);
    const QualityOptions::Choice c = QualityOptions::Load(store, "");
    EXPECT_EQ(c.custom, (engine::RenderQuality{.msaaSamples = 4, .renderScale = 0.5f, .detailReach = 1.0f}));
}

TEST(QualityOptions, PressesStepTheRowsAndAnyLowerRowMakesItCustom) {
    QualityOptions::Choice c;
    c.level = Level::Low;
    // The level row goes round: Low, Medium, High, Auto, Low.
    std::vector<Level> seen;
    // The result goes back into c, so each press starts from the level before it. Custom isn't
    // part of the round. The fourth press lands on Low again, which the lower rows below need as
    // their start.
    for (int i = 0; i < 4; ++i) seen.push_back((c = QualityOptions::Next(c, QualityOptions::LevelRow)).level);
    EXPECT_EQ(seen, (std::vector<Level>{Level::Medium, Level::High, Level::Auto, Level::Low}));
    // A lower row starts from what the level sets (Low: no multisampling, half scale, near plants).
    struct Step {
        QualityOptions::Row row;
        engine::RenderQuality after;
        std::string shown;
    };
    // The steps share c, so their order matters: each expected set carries the changes of the
    // steps before it. The first press takes Low's 1 sample to 2 and copies its 0.5 and 0.45
    // unchanged.
    for (const Step& s : {Step{QualityOptions::MsaaRow, {2, 0.5f, 0.45f}, "2×"}, Step{QualityOptions::MsaaRow, {4, 0.5f, 0.45f}, "4×"},
                          Step{QualityOptions::MsaaRow, {1, 0.5f, 0.45f}, "Off"}, Step{QualityOptions::ScaleRow, {1, 0.6f, 0.45f}, "60 %"},
                          Step{QualityOptions::ScaleRow, {1, 0.75f, 0.45f}, "75 %"}, Step{QualityOptions::PlantsRow, {1, 0.75f, 0.7f}, "Far"},
                          Step{QualityOptions::PlantsRow, {1, 0.75f, 1.0f}, "All"}, Step{QualityOptions::PlantsRow, {1, 0.75f, 0.45f}, "Near"}}) {
        c = QualityOptions::Next(c, s.row);
        EXPECT_EQ(c.level, Level::Custom);
        EXPECT_EQ(c.custom, s.after) << s.shown;
        EXPECT_EQ(QualityOptions::ValueText(c, s.row), s.shown);
    }
    EXPECT_EQ(QualityOptions::ValueText(c, QualityOptions::LevelRow), "Custom");
    for (int i = 0; i < 3; ++i) c = QualityOptions::Next(c, QualityOptions::ScaleRow);
    EXPECT_EQ(c.custom.renderScale, 0.5f);  // 0.9, 1, then round to the smallest
}

TEST(QualityOptions, SavesUnderItsOwnKeysAndReadsBackTheSame) {
    platform::MemoryKeyValueStore store;
    QualityOptions::Choice c;
    c.level = Level::Custom;
    c.custom = {.msaaSamples = 2, .renderScale = 0.6f, .detailReach = 0.7f};
    QualityOptions::Store(store, c);
    const QualityOptions::Choice back = QualityOptions::Load(store, "");
    EXPECT_EQ(back.level, Level::Custom);
    EXPECT_EQ(back.custom, c.custom);
    // A level without custom settings leaves the saved custom ones alone.
    c.level = Level::High;
    QualityOptions::Store(store, c);
    // The level is saved as its enum number, the same numbers the load test reads (3 is High), so
    // renumbering Level would change what saved choices mean.
    EXPECT_EQ(store.GetInt(QualityOptions::levelKey), static_cast<int>(Level::High));
    EXPECT_EQ(store.GetInt(QualityOptions::msaaKey), 2);
}

TEST(QualityOptions, TheRendererGetsTheChoice) {
    engine::Renderer& r = engine::Renderer::Get();
    struct Case {
        Level level;
        bool automatic;
        engine::RenderQuality quality;
    };
    QualityOptions::Choice c;
    c.custom = {.msaaSamples = 2, .renderScale = 0.9f, .detailReach = 0.45f};
    // The custom settings stay in c for every case, so Low, Auto and High also show that they are
    // ignored there. The renderer is shared and keeps its state from case to case: automatic must
    // switch on for Auto and off again for High.
    for (const Case k : {Case{Level::Low, false, engine::RenderQuality::Of(engine::QualityLevel::Low)},
                         Case{Level::Custom, false, c.custom},
                         // Headless nothing is measured: the automatic choice stands at High.
                         Case{Level::Auto, true, engine::RenderQuality::Of(engine::QualityLevel::High)},
                         Case{Level::High, false, engine::RenderQuality::Of(engine::QualityLevel::High)}}) {
        c.level = k.level;
        QualityOptions::Apply(c);
        EXPECT_EQ(r.AutoQuality(), k.automatic);
        EXPECT_EQ(r.Quality(), k.quality);
        EXPECT_EQ(QualityOptions::Effective(c), k.quality);
    }
}
