// A song's cover drawn from its title and category (colours, rings and the title's initial),
// at an opacity its owner sets (the top cover fades it).
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Component.h"
#include "game/audio/Song.h"

namespace game {

class SongCover : public engine::ComponentT<SongCover> {
    BEATROLL_COMPONENT(SongCover)
    std::string title;
    PossibleTypes category = PossibleTypes::Pop;
    float alpha = 1.0f;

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
    void SetAlpha(float a);
    void ResetColorToOne() { SetAlpha(1.0f); }
    void Reflect(engine::Reflector& r) override;

private:
    void ApplyAlpha();
};

}  // namespace game
