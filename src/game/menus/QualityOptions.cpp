/*
 * Turns a saved or flagged graphics choice into renderer settings and lets the player step through
 * it row by row. ApplyAtStart loads the choice and applies it; a press derives the next choice
 * from the current one, stores it, applies it and redraws the texts. The choice lives in one
 * static object behind Current, which the panel, its texts and Reflect read. A choice is a level
 * plus custom numbers, and the numbers count only when the level is Custom; Effective resolves
 * either kind to actual settings.
 */
#include "game/menus/QualityOptions.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/render/Renderer.h"
#include "game/audio/AudioHandler.h"
#include "platform/KeyValueStore.h"

namespace game {

namespace {

// Matches lower-case names exactly. "custom", the capitalised names from LevelName and
// misspellings all give back `otherwise`.
QualityOptions::Level LevelOfName(const std::string& name, QualityOptions::Level otherwise) {
    if (name == "auto") return QualityOptions::Level::Auto;
    if (name == "low") return QualityOptions::Level::Low;
    if (name == "medium") return QualityOptions::Level::Medium;
    if (name == "high") return QualityOptions::Level::High;
    return otherwise;
}

// The step after `value` in `steps` (the first after the last, or for a value between steps the
// next one up).
template <size_t N>
float NextStep(const std::array<float, N>& steps, float value) {
    // Relies on ascending steps. The small margin stops a value that float rounding left just
    // under a step from being given that same step again. With steps 0.5, 0.75 and 1, for
    // instance, 0.6 gives 0.75 and 1 wraps to 0.5.
    for (float s : steps)
        if (s > value + 1e-3f) return s;
    return steps.front();
}

}  // namespace

QualityOptions::Choice QualityOptions::Load(const platform::KeyValueStore& store, const std::string& flag) {
    Choice c;
    const int level = store.GetInt(levelKey, 0);
    // The range is checked before the cast so no unknown number becomes a Level; on failure the
    // level keeps Choice's initial value.
    if (level < 0 || level > static_cast<int>(Level::Custom)) {
        engine::Log::Warning("quality: stored level {} is unknown, using auto", level);
    } else {
        c.level = static_cast<Level>(level);
    }
    // The renderer's own defaults stand in for absent keys, so a first launch reads a complete set
    // of numbers.
    engine::RenderQuality q;
    q.msaaSamples = store.GetInt(msaaKey, q.msaaSamples);
    q.renderScale = store.GetFloat(scaleKey, q.renderScale);
    q.detailReach = store.GetFloat(plantsKey, q.detailReach);
    c.custom = q.Clamped();
    if (!(c.custom == q))
        engine::Log::Warning("quality: stored settings {} / {} / {} are out of range, using {} / {} / {}", q.msaaSamples,
                             q.renderScale, q.detailReach, c.custom.msaaSamples, c.custom.renderScale, c.custom.detailReach);
    // Overrides the level in memory only, and an unknown name keeps the stored one. A later press
    // steps from the overridden level and stores the result.
    if (!flag.empty()) c.level = LevelOfName(flag, c.level);
    return c;
}

void QualityOptions::Store(platform::KeyValueStore& store, const Choice& c) {
    store.SetInt(levelKey, static_cast<int>(c.level));
    // Under a preset the custom keys keep their older numbers. They do no harm, as entering Custom
    // through Next starts from the settings in effect and writes all three again.
    if (c.level != Level::Custom) return;
    store.SetInt(msaaKey, c.custom.msaaSamples);
    store.SetFloat(scaleKey, c.custom.renderScale);
    store.SetFloat(plantsKey, c.custom.detailReach);
}

QualityOptions::Choice& QualityOptions::Current() {
    static Choice current;
    return current;
}

void QualityOptions::Apply(const Choice& c) {
    Current() = c;
    engine::Renderer& renderer = engine::Renderer::Get();
    switch (c.level) {
    case Level::Auto: renderer.SetAutoQuality(); break;
    case Level::Low: renderer.SetQuality(engine::RenderQuality::Of(engine::QualityLevel::Low)); break;
    case Level::Medium: renderer.SetQuality(engine::RenderQuality::Of(engine::QualityLevel::Medium)); break;
    case Level::High: renderer.SetQuality(engine::RenderQuality::Of(engine::QualityLevel::High)); break;
    case Level::Custom: renderer.SetQuality(c.custom); break;
    }
}

engine::RenderQuality QualityOptions::Effective(const Choice& c) {
    switch (c.level) {
    // Auto has no fixed numbers, so they come from the renderer while it is choosing for itself;
    // otherwise default settings are shown.
    case Level::Auto: return engine::Renderer::Get().AutoQuality() ? engine::Renderer::Get().Quality() : engine::RenderQuality{};
    case Level::Low: return engine::RenderQuality::Of(engine::QualityLevel::Low);
    case Level::Medium: return engine::RenderQuality::Of(engine::QualityLevel::Medium);
    case Level::High: return engine::RenderQuality::Of(engine::QualityLevel::High);
    case Level::Custom: break;
    }
    return c.custom;
}

QualityOptions::Choice QualityOptions::Next(const Choice& c, Row row) {
    Choice n = c;
    if (row == LevelRow) {
        // Cycles Auto, Low, Medium, High and back to Auto. Custom also goes to Auto and is entered
        // only by pressing one of the other rows.
        n.level = c.level == Level::Auto ? Level::Low
                  : c.level == Level::Low ? Level::Medium
                  : c.level == Level::Medium ? Level::High
                                             : Level::Auto;
        return n;
    }
    // Starts from what is in effect, so changing one row under a preset keeps that preset's other
    // two values. The level then becomes Custom.
    n.custom = Effective(c);
    n.level = Level::Custom;
    engine::RenderQuality& q = n.custom;
    // Doubles 1 to 2 to 4, then returns to 1, which ValueText shows as "Off".
    if (row == MsaaRow) q.msaaSamples = q.msaaSamples >= 4 ? 1 : q.msaaSamples * 2;
    else if (row == ScaleRow) q.renderScale = NextStep(scales, q.renderScale);
    else if (row == PlantsRow) q.detailReach = NextStep(plantReaches, q.detailReach);
    q = q.Clamped();
    return n;
}

std::string QualityOptions::LevelName(Level level) {
    switch (level) {
    case Level::Auto: return "Auto";
    case Level::Low: return "Low";
    case Level::Medium: return "Medium";
    case Level::High: return "High";
    case Level::Custom: break;
    }
    return "Custom";
}

std::string QualityOptions::ValueText(const Choice& c, Row row) {
    const engine::RenderQuality q = Effective(c);
    switch (row) {
    case LevelRow: return LevelName(c.level);
    case MsaaRow: return q.msaaSamples <= 1 ? "Off" : fmt::format("{}×", q.msaaSamples);
    case ScaleRow: return fmt::format("{:.0f} %", q.renderScale * 100.0f);
    // A reach of 0.7 up to just under 1 reads "Far", and anything lower reads "Near".
    case PlantsRow: return q.detailReach >= 1.0f ? "All" : q.detailReach >= 0.7f ? "Far" : "Near";
    case RowCount: break;
    }
    return "";
}

void QualityOptions::ApplyAtStart(platform::KeyValueStore& into, const std::string& flag) {
    // Only the address is kept, so the store must outlive every later press. Until this has run, a
    // press applies its choice without saving it.
    store = &into;
    Apply(Load(into, flag));
}

void QualityOptions::Start() {
    engine::Handle<QualityOptions> self(this);
    for (int i = 0; i < RowCount; ++i)
        if (ButtonField* b = buttons[static_cast<size_t>(i)].Get()) b->StartMe([self](int row) { if (self) self->Press(row); }, i);
    Show();
}

void QualityOptions::Update() {
    // The automatic choice may step down while the panel is open; the start-up choice comes
    // after the panel was built.
    Show();
}

void QualityOptions::Press(int row) {
    if (row < 0 || row >= RowCount) return;
    // The number is checked above because it is cast to Row here. Apply must come before Show,
    // which reads Current and, for Auto, the renderer's state.
    const Choice choice = Next(Current(), static_cast<Row>(row));
    if (store) Store(*store, choice);
    Apply(choice);
    Show();
    if (AudioHandler* audio = AudioHandler::instance) audio->PlayClick();
}

void QualityOptions::Show() {
    for (int i = 0; i < RowCount; ++i)
        if (engine::Text* t = values[static_cast<size_t>(i)].Get()) {
            std::string text = ValueText(Current(), static_cast<Row>(i));
            // Show runs every frame from Update, so the text is assigned only when it differs.
            if (t->text != text) t->text = std::move(text);
        }
}

void QualityOptions::Reflect(engine::Reflector& r) {
    const Choice& choice = Current();
    r.Field("level", LevelName(choice.level));
    // Reports the settings in effect, so under a preset these are the preset's numbers, not the
    // custom ones held in the choice.
    const engine::RenderQuality q = Effective(choice);
    r.Field("msaa", q.msaaSamples);
    r.Field("renderScale", q.renderScale);
    r.Field("plants", q.detailReach);
    r.Ref("buttons", std::vector<engine::Handle<ButtonField>>(buttons.begin(), buttons.end()));
}

}  // namespace game
