// The drawing quality rows of the options panel: the level (Auto, Low, Medium, High, or Custom
// once a row below is changed) and what it sets: multisampling, render scale and plant distance.
// The choice is saved under keys of its own and handed to the renderer; --quality chooses the
// level for one launch without saving it. Only the picture changes, never the game.
#pragma once
#include <array>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/RenderQuality.h"
#include "engine/ui/Text.h"
#include "game/ui/ButtonField.h"

namespace platform {
class KeyValueStore;
}

namespace game {

class QualityOptions : public engine::ComponentT<QualityOptions> {
    BEATROLL_COMPONENT(QualityOptions)
    enum class Level { Auto, Low, Medium, High, Custom };
    enum Row { LevelRow, MsaaRow, ScaleRow, PlantsRow, RowCount };
    static constexpr const char* levelKey = "qualityLevel";
    static constexpr const char* msaaKey = "qualityMsaa";
    static constexpr const char* scaleKey = "qualityScale";
    static constexpr const char* plantsKey = "qualityPlants";
    static constexpr std::array<const char*, RowCount> rowNames = {"Quality", "Multisampling", "Render scale", "Plants"};
    static constexpr std::array<float, 5> scales = {0.5f, 0.6f, 0.75f, 0.9f, 1.0f};
    static constexpr std::array<float, 3> plantReaches = {0.45f, 0.7f, 1.0f};

    struct Choice {
        Level level = Level::Auto;
        engine::RenderQuality custom;  // used by Level::Custom
    };

    // The saved choice (a bad or missing level reads as Auto, bad values are clamped with a
    // warning); a --quality name replaces the level.
    static Choice Load(const platform::KeyValueStore& store, const std::string& flag);
    static void Store(platform::KeyValueStore& store, const Choice& choice);
    // Hands the choice to the renderer.
    static void Apply(const Choice& choice);
    // The settings a choice stands for now (Auto: what the renderer's automatic choice uses).
    static engine::RenderQuality Effective(const Choice& choice);
    // One press on a row: the next value, Custom for the rows below the level.
    static Choice Next(const Choice& choice, Row row);
    static std::string LevelName(Level level);
    static std::string ValueText(const Choice& choice, Row row);
    // Chooses at start-up from the store and the command line (called once the renderer is up);
    // the rows save the player's changes into the same store.
    static void ApplyAtStart(platform::KeyValueStore& store, const std::string& flag);

    static Choice& Current();  // what the renderer was last handed
    static inline platform::KeyValueStore* store = nullptr;

    std::array<engine::Handle<ButtonField>, RowCount> buttons;
    std::array<engine::Handle<engine::Text>, RowCount> values;  // the buttons' labels

    void Start() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;
    void Press(int row);

private:
    void Show();
};

}  // namespace game
