// A song's cover drawn from its title and category (colours, rings and the title's initial),
// spinning at `speed` degrees per second, with an eased fade for the top cover's way out and in.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Component.h"
#include "game/audio/Song.h"

namespace game {

class SongCover : public engine::ComponentT<SongCover> {
    BEATROLL_COMPONENT(SongCover)
    static constexpr float fadeTime = 0.3f;

    float speed = 0.0f;  // degrees per second (negative: clockwise)
    std::string title;
    PossibleTypes category = PossibleTypes::Pop;
    float alpha = 1.0f;
    float fadeTarget = 1.0f;
    std::function<void()> onFadedOut;

    // The palette of a cover: background, ring and accent colours from the title's hash.
    struct Palette {
        glm::vec4 background, ring, accent;
    };
    static Palette PaletteOf(const std::string& title, PossibleTypes category);
    // The letter the cover shows: the title's first letter or digit as a whole UTF-8 character
    // (a note or a dash before it is passed over), else its first character, else "?".
    static std::string InitialOf(const std::string& title);

    // Builds (or recolours) the drawing under this object for the song.
    void SetSong(const std::string& title, PossibleTypes category);
    void FadeMyselfOut() { fadeTarget = 0.0f; }
    void FadeMyselfIn() { fadeTarget = 1.0f; }
    void ResetColorToOne();
    void Update() override;
    void Reflect(engine::Reflector& r) override;

private:
    void ApplyAlpha();
};

}  // namespace game
